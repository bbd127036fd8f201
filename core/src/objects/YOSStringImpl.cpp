#include <cwchar>

#include "YOSValueObjects.h"

YOSStringImpl::YOSStringImpl(const wchar_t* text) : YOSStringImpl(text, text != nullptr ? std::wcslen(text) : 0)
{
}

YOSStringImpl::YOSStringImpl(const wchar_t* text, size_t length)
{
    m_text.reserve(length + 1);
    if (length != 0)
        m_text.assign(text, text + length);
    m_text.push_back(L'\0');
}

YOSBOOL YOSStringImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSString, YOSObject>(this, id, out);
}

// The copy is made from the buffer as a wide text: it ends at the first 0.
YOSBOOL YOSStringImpl::Clone(YOSObject** out)
{
    *out = new YOSStringImpl(m_text.data());
    return 1;
}

int32_t YOSStringImpl::Compare(YOSObject* other)
{
    int32_t result;
    if (YOSComparePrologue(this, other, result))
        return result;
    const wchar_t* a = m_text.data();
    const wchar_t* b = static_cast<YOSString*>(other)->GetBuffer();
    for (;; ++a, ++b)
    {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

void YOSStringImpl::Clear()
{
    m_text.assign(1, L'\0');
}

void YOSStringImpl::Assign(wchar_t ch)
{
    m_text.assign({ch, L'\0'});
}

void YOSStringImpl::Assign(const wchar_t* text)
{
    // The text may point into this string's own buffer.
    std::vector<wchar_t> copy(text, text + std::wcslen(text) + 1);
    m_text.swap(copy);
}

void YOSStringImpl::Append(wchar_t ch)
{
    m_text.back() = ch;
    m_text.push_back(L'\0');
}

void YOSStringImpl::Append(const wchar_t* text)
{
    const size_t length = std::wcslen(text);
    if (length == 0)
        return;
    std::vector<wchar_t> tail(text, text + length);
    m_text.pop_back();
    m_text.insert(m_text.end(), tail.begin(), tail.end());
    m_text.push_back(L'\0');
}

int YOSStringImpl::_CompareText(const wchar_t* text) const
{
    const size_t length = m_text.size() - 1;
    const size_t otherLength = std::wcslen(text);
    const size_t common = length < otherLength ? length : otherLength;
    for (size_t i = 0; i < common; ++i)
        if (m_text[i] != text[i])
            return m_text[i] < text[i] ? -1 : 1;
    if (length == otherLength)
        return 0;
    return length < otherLength ? -1 : 1;
}

YOSBOOL YOSStringImpl::SubString(uint32_t start, uint32_t count, YOSString** out)
{
    const uint32_t length = GetLength();
    if (start > length)
        start = length;
    uint32_t available = length - start;
    if (count > available)
        count = available;
    std::vector<wchar_t> part(m_text.begin() + start, m_text.begin() + start + count);
    part.push_back(L'\0');
    *out = new YOSStringImpl(part.data());
    return 1;
}

uint32_t YOSStringImpl::FindChar(wchar_t ch, uint32_t start)
{
    const uint32_t length = GetLength();
    for (uint32_t i = start; i < length; ++i)
        if (m_text[i] == ch)
            return i;
    return YOS_NPOS;
}

uint32_t YOSStringImpl::Find(const wchar_t* text, uint32_t start)
{
    const uint32_t length = GetLength();
    const size_t textLength = std::wcslen(text);
    if (start > length || textLength > length - start)
        return YOS_NPOS;
    for (uint32_t i = start; i + textLength <= length; ++i)
        if (std::wmemcmp(&m_text[i], text, textLength) == 0)
            return i;
    return YOS_NPOS;
}

uint32_t YOSStringImpl::ReverseFindChar(wchar_t ch, uint32_t start)
{
    const uint32_t length = GetLength();
    if (length == 0)
        return YOS_NPOS;
    uint32_t i = start >= length ? length - 1 : start;
    for (;; --i)
    {
        if (m_text[i] == ch)
            return i;
        if (i == 0)
            return YOS_NPOS;
    }
}

uint32_t YOSStringImpl::ReverseFind(const wchar_t* text, uint32_t start)
{
    const uint32_t length = GetLength();
    const size_t textLength = std::wcslen(text);
    if (textLength > length)
        return YOS_NPOS;
    uint32_t i = static_cast<uint32_t>(length - textLength);
    if (start < i)
        i = start;
    for (;; --i)
    {
        if (std::wmemcmp(&m_text[i], text, textLength) == 0)
            return i;
        if (i == 0)
            return YOS_NPOS;
    }
}
