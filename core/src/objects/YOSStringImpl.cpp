#include <algorithm>
#include <cwchar>
#include <functional>
#include <string_view>

#include "YOSValueObjects.h"

YOSStringImpl::YOSStringImpl(const wchar_t* text)
{
    _Set(text, text != nullptr ? std::wcslen(text) : 0);
}

YOSStringImpl::YOSStringImpl(const wchar_t* text, size_t length)
{
    _Set(text, length);
    m_bPlain = std::find(m_pText, m_pText + length, L'\0') == m_pText + length;
}

YOSStringImpl::~YOSStringImpl()
{
    if (m_pText != m_inline)
        delete[] m_pText;
}

YOSBOOL YOSStringImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSString, YOSObject>(this, id, out);
}

// The copy is made from the buffer as a wide text: it ends at the first 0.
YOSBOOL YOSStringImpl::Clone(YOSObject** out)
{
    *out = new YOSStringImpl(m_pText);
    return 1;
}

int32_t YOSStringImpl::Compare(YOSObject* other)
{
    int32_t result;
    if (YOSComparePrologue(this, other, result))
        return result;
    const YOSStringImpl* text = Of(other);
    if (text != nullptr)
        return Compare(*this, *text);
    return CompareTexts(m_pText, static_cast<YOSString*>(other)->GetBuffer());
}

void YOSStringImpl::_Reserve(size_t length)
{
    if (length <= m_nCapacity)
        return;
    const size_t capacity = length > 2 * m_nCapacity ? length : 2 * m_nCapacity;
    wchar_t* text = new wchar_t[capacity + 1];
    std::copy(m_pText, m_pText + m_nLength + 1, text);
    if (m_pText != m_inline)
        delete[] m_pText;
    m_pText = text;
    m_nCapacity = capacity;
}

void YOSStringImpl::_Set(const wchar_t* text, size_t length)
{
    m_nLength = 0;
    m_pText[0] = L'\0';
    _Reserve(length);
    if (length != 0)
        std::copy(text, text + length, m_pText);
    m_nLength = length;
    m_pText[length] = L'\0';
    m_bPlain = true;
}

bool YOSStringImpl::_IsOwnText(const wchar_t* text) const
{
    const std::less<const wchar_t*> before;
    return !before(text, m_pText) && !before(m_pText + m_nLength, text);
}

void YOSStringImpl::Clear()
{
    m_nLength = 0;
    m_pText[0] = L'\0';
    m_bPlain = true;
}

void YOSStringImpl::Assign(wchar_t ch)
{
    m_pText[0] = ch;
    m_pText[1] = L'\0';
    m_nLength = 1;
    m_bPlain = ch != L'\0';
}

void YOSStringImpl::Assign(const wchar_t* text)
{
    const size_t length = std::wcslen(text);
    // The text may lie in this string's own buffer: it moves to the front.
    if (_IsOwnText(text))
    {
        std::copy(text, text + length, m_pText);
        m_nLength = length;
        m_pText[length] = L'\0';
        m_bPlain = true;
        return;
    }
    _Set(text, length);
}

void YOSStringImpl::Append(wchar_t ch)
{
    _Reserve(m_nLength + 1);
    m_pText[m_nLength++] = ch;
    m_pText[m_nLength] = L'\0';
    m_bPlain = m_bPlain && ch != L'\0';
}

void YOSStringImpl::Append(const wchar_t* text)
{
    const size_t length = std::wcslen(text);
    if (length == 0)
        return;
    // The text may lie in this string's own buffer, which can move as it grows.
    const bool own = _IsOwnText(text);
    const size_t offset = own ? static_cast<size_t>(text - m_pText) : 0;
    _Reserve(m_nLength + length);
    if (own)
        text = m_pText + offset;
    std::copy(text, text + length, m_pText + m_nLength);
    m_nLength += length;
    m_pText[m_nLength] = L'\0';
}

int YOSStringImpl::_CompareText(const wchar_t* text) const
{
    const size_t length = m_nLength;
    const size_t otherLength = std::wcslen(text);
    const size_t common = length < otherLength ? length : otherLength;
    for (size_t i = 0; i < common; ++i)
        if (m_pText[i] != text[i])
            return m_pText[i] < text[i] ? -1 : 1;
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
    // Like every copy, the piece ends at a 0 character inside it.
    const wchar_t* begin = m_pText + start;
    *out = new YOSStringImpl(begin, static_cast<size_t>(std::find(begin, begin + count, L'\0') - begin));
    return 1;
}

uint32_t YOSStringImpl::FindChar(wchar_t ch, uint32_t start)
{
    const uint32_t length = GetLength();
    for (uint32_t i = start; i < length; ++i)
        if (m_pText[i] == ch)
            return i;
    return YOS_NPOS;
}

uint32_t YOSStringImpl::Find(const wchar_t* text, uint32_t start)
{
    const size_t found = std::wstring_view(m_pText, m_nLength).find(text, start);
    return found == std::wstring_view::npos ? YOS_NPOS : static_cast<uint32_t>(found);
}

uint32_t YOSStringImpl::ReverseFindChar(wchar_t ch, uint32_t start)
{
    const uint32_t length = GetLength();
    if (length == 0)
        return YOS_NPOS;
    uint32_t i = start >= length ? length - 1 : start;
    for (;; --i)
    {
        if (m_pText[i] == ch)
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
        if (std::wmemcmp(&m_pText[i], text, textLength) == 0)
            return i;
        if (i == 0)
            return YOS_NPOS;
    }
}
