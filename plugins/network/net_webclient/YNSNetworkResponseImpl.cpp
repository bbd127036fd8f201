/*
 * Holds the outcome of one transfer and makes readers on other threads wait for it. The worker
 * adds headers and progress, asks whether to go on, and ends with Complete; each waiting read
 * passes _WaitComplete first and then copies its answer out. m_lock guards the results, m_waitLock
 * only the m_bDone flag, and no method holds both. Cancel only sets a flag for the worker to poll,
 * so waiters stay blocked until Complete runs.
 */
#include "YNSNetworkResponseImpl.h"

#include <chrono>

#include "YDKGlobals.h"

YOSString* YNSNewString(const std::wstring& text)
{
    YOSString* string = nullptr;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text.c_str(), &string);
    return string;
}

YNSNetworkResponseImpl::~YNSNetworkResponseImpl()
{
    YOSSafeRelease(m_pBody);
}

YOSBOOL YNSNetworkResponseImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YNSNetworkResponse>(this, id, out);
}

bool YNSNetworkResponseImpl::_WaitComplete(uint32_t timeout)
{
    std::unique_lock<std::mutex> lock(m_waitLock);
    // Both waits test m_bDone first, so a response already complete answers at once, and a wake-up
    // without completion goes back to waiting.
    if (timeout == 0)
        m_wakeUp.wait(lock, [this] { return m_bDone; });
    else
        // A monotonic deadline: setting the clock neither cuts nor stretches the wait.
        m_wakeUp.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout),
                            [this] { return m_bDone; });
    return m_bDone;
}

YOSBOOL YNSNetworkResponseImpl::_GetEntryText(uint32_t index, bool name, YOSString** out, uint32_t timeout)
{
    // The wait ends before m_lock is taken; held during the wait, it would keep Complete from ever
    // storing the outcome.
    if (!_WaitComplete(timeout))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (out == nullptr)
        return 1;
    *out = nullptr;
    // The index counts in table order, not arrival order: after b=1, a=2, a=3 index 0 is a=2, 1 is
    // a=3 and 2 is b=1. An index of 3 leaves the output null and still answers 1.
    if (index < m_headers.size())
    {
        auto entry = m_headers.begin();
        std::advance(entry, index);
        *out = YNSNewString(name ? entry->first : entry->second);
    }
    return 1;
}

YOSBOOL YNSNetworkResponseImpl::GetHeaderCount(uint32_t* count, uint32_t timeout)
{
    if (!_WaitComplete(timeout))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (count != nullptr)
        *count = static_cast<uint32_t>(m_headers.size());
    return 1;
}

YOSBOOL YNSNetworkResponseImpl::GetHeaderName(uint32_t index, YOSString** out, uint32_t timeout)
{
    return _GetEntryText(index, true, out, timeout);
}

YOSBOOL YNSNetworkResponseImpl::GetHeaderValue(uint32_t index, YOSString** out, uint32_t timeout)
{
    return _GetEntryText(index, false, out, timeout);
}

YOSBOOL YNSNetworkResponseImpl::GetHeader(const wchar_t* name, YOSString** out, uint32_t timeout)
{
    if (!_WaitComplete(timeout))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (out != nullptr)
    {
        *out = nullptr;
        const auto found = name != nullptr ? m_headers.find(name) : m_headers.end();
        if (found != m_headers.end())
            *out = YNSNewString(found->second);
    }
    return 1;
}

YOSBOOL YNSNetworkResponseImpl::GetHeaders(const wchar_t* name, YOSList** out, uint32_t timeout)
{
    if (!_WaitComplete(timeout))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (out == nullptr)
        return 1;
    *out = nullptr;
    // Here 0 comes after completion, when no list could be made; a time-out answers 0 too, but
    // leaves the output untouched.
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    if (name == nullptr)
        return 1;
    // equal_range covers exactly the entries of this name in insertion order; a name that never
    // arrived gives an empty list.
    const auto range = m_headers.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        YOSString* value = YNSNewString(it->second);
        if (value == nullptr)
            continue;
        (*out)->AddTail(value);
        value->Release();
    }
    return 1;
}

YOSBOOL YNSNetworkResponseImpl::GetStatus(int32_t* status, uint32_t timeout)
{
    if (!_WaitComplete(timeout))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (status != nullptr)
        *status = m_nStatus;
    return 1;
}

YOSBOOL YNSNetworkResponseImpl::GetBody(YOSIO** body, YOSString** contentType, uint32_t timeout)
{
    if (!_WaitComplete(timeout))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (body != nullptr)
        *body = nullptr;
    if (contentType != nullptr)
        *contentType = nullptr;
    if (m_pBody == nullptr)
        return 0;
    if (body != nullptr)
    {
        // The caller gets a reference of its own, but the stream and its position are shared by
        // everyone who asks.
        m_pBody->Retain();
        *body = m_pBody;
    }
    if (contentType != nullptr)
        *contentType = YNSNewString(m_contentType);
    return 1;
}

void YNSNetworkResponseImpl::Cancel()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_bContinue = false;
}

YOSBOOL YNSNetworkResponseImpl::IsComplete()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // This can turn 1 a moment before waiters wake: Complete sets m_bComplete first and m_bDone
    // after it.
    return m_bComplete ? 1 : 0;
}

void YNSNetworkResponseImpl::GetProgress(double* downloaded, double* downloadTotal, double* uploaded,
                                         double* uploadTotal)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (downloaded != nullptr)
        *downloaded = m_downloaded;
    if (downloadTotal != nullptr)
        *downloadTotal = m_downloadTotal;
    if (uploaded != nullptr)
        *uploaded = m_uploaded;
    if (uploadTotal != nullptr)
        *uploadTotal = m_uploadTotal;
}

void YNSNetworkResponseImpl::AddReceivedHeader(const std::wstring& name, const std::wstring& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_headers.emplace(name, value);
}

void YNSNetworkResponseImpl::SetProgress(double downloaded, double downloadTotal, double uploaded,
                                         double uploadTotal)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_downloaded = downloaded;
    m_downloadTotal = downloadTotal;
    m_uploaded = uploaded;
    m_uploadTotal = uploadTotal;
}

bool YNSNetworkResponseImpl::ShouldContinue()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_bContinue;
}

void YNSNetworkResponseImpl::Complete(int32_t status, const std::wstring& contentType, YOSIO* body)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The first outcome stands; a later call returns here without touching status, body or
        // waiters.
        if (m_bComplete)
            return;
        m_nStatus = status;
        m_contentType = contentType;
        if (body != nullptr)
            body->Retain();
        YOSSafeRelease(m_pBody);
        m_pBody = body;
        m_bComplete = true;
        // Rewound before m_bDone is set, so no waiter gets the stream at the position where the
        // transfer stopped writing.
        if (m_pBody != nullptr)
            m_pBody->SetPosition(0);
    }
    {
        // Set under m_waitLock, so the change cannot fall between a waiter's test of m_bDone and
        // its going to sleep, which would lose the wake-up.
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_bDone = true;
    }
    // The client still holds the response: waking outside the lock is safe,
    // and the waiters need not wait for it again.
    m_wakeUp.notify_all();
}
