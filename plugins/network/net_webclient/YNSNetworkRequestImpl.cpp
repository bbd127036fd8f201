/*
 * Gathers what a caller wants sent and hands it to the client as copied texts and headers or as a
 * retained stream, so a caller may go on changing the request meanwhile. One lock guards the body,
 * its content type, the headers and the parts. The body's reference is given back when another
 * body replaces it; object parts keep theirs until the request is destroyed.
 */
#include "YNSNetworkRequestImpl.h"

YNSNetworkRequestImpl::~YNSNetworkRequestImpl()
{
    YOSSafeRelease(m_pBody);
    for (auto& entry : m_parts)
        YOSSafeRelease(entry.second.object);
}

YOSBOOL YNSNetworkRequestImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YNSNetworkRequest>(this, id, out);
}

void YNSNetworkRequestImpl::AddHeader(const wchar_t* name, const wchar_t* value)
{
    if (name == nullptr || value == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_headers.emplace(name, value);
}

YOSBOOL YNSNetworkRequestImpl::SetBody(const wchar_t* contentType, YOSIO* body)
{
    if (body == nullptr)
        return 0;
    // Retained before the old body is released: setting the same stream again must not drop its
    // last reference in between.
    body->Retain();
    std::lock_guard<std::mutex> lock(m_lock);
    YOSSafeRelease(m_pBody);
    m_pBody = body;
    m_contentType = contentType != nullptr ? contentType : L"";
    return 1;
}

void YNSNetworkRequestImpl::AddTextPart(const wchar_t* name, const wchar_t*, const wchar_t* text)
{
    _AddPart(name, nullptr, text);
}

void YNSNetworkRequestImpl::AddObjectPart(const wchar_t* name, const wchar_t*, const wchar_t*, YOSInterface* object)
{
    _AddPart(name, object, nullptr);
}

void YNSNetworkRequestImpl::_AddPart(const wchar_t* name, YOSInterface* object, const wchar_t* text)
{
    if (name == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    // The first part of a name wins; a refused duplicate leaves before Retain, so no reference is
    // left over.
    if (m_parts.count(name) != 0)
        return;
    if (object != nullptr)
        object->Retain();
    m_parts.emplace(name, Part{name, object, object == nullptr && text != nullptr ? text : L""});
}

std::wstring YNSNetworkRequestImpl::GetContentType()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_contentType;
}

YOSIO* YNSNetworkRequestImpl::GetBody()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Retained under the lock, since a SetBody on another thread could release the stream first.
    if (m_pBody != nullptr)
        m_pBody->Retain();
    return m_pBody;
}

YNSHeaderTable YNSNetworkRequestImpl::GetHeaders()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_headers;
}

size_t YNSNetworkRequestImpl::GetPartCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_parts.size();
}
