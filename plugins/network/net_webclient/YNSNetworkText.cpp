/*
 * Turns raw header bytes into wide name and value texts and masks passwords in URLs.
 * YNSSplitHeaderLine cuts the line, trims both sides through YNSTrimmed and decodes each by
 * itself, so a name may be read as UTF-8 and its value as Latin-1. The functions keep no state.
 */
#include "YNSNetworkText.h"

#include <cstring>

#include "YDKPlatform.h"

namespace
{
bool YNSIsHeaderSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void YNSTrimmed(const char* begin, const char* end, const char** first, const char** last)
{
    while (begin < end && YNSIsHeaderSpace(*begin))
        ++begin;
    while (end > begin && YNSIsHeaderSpace(end[-1]))
        --end;
    *first = begin;
    *last = end;
}
} // namespace

std::wstring YNSDecodeHeaderText(const char* data, size_t size)
{
    std::wstring text;
    if (size == 0)
        return text;
    text.reserve(size);
    // The decoder reads up to the terminator of a text, never past it.
    const std::string bytes(data, size);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.c_str());
    for (size_t at = 0; at < size;)
    {
        uint32_t codePoint = 0;
        const uint32_t length = YDKDecodeUTF8(p + at, &codePoint);
        // Zero length means ill-formed, and a sequence reaching past size is cut off. Either way
        // the characters decoded so far are dropped and the whole text is reread byte by byte, so
        // charsets never mix within one text.
        if (length == 0 || at + length > size)
        {
            text.clear();
            for (size_t i = 0; i < size; ++i)
                text.push_back(static_cast<wchar_t>(p[i]));
            return text;
        }
        text.push_back(static_cast<wchar_t>(codePoint));
        at += length;
    }
    return text;
}

std::string YNSUrlForLog(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const size_t authority = scheme + 3;
    const size_t end = url.find_first_of("/?#", authority);
    const size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at == std::string::npos || at < authority)
        return url;
    const size_t colon = url.find(':', authority);
    // A colon after the '@' belongs to the port, and the URL has no password to mask.
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

bool YNSSplitHeaderLine(const char* data, size_t size, std::wstring* name, std::wstring* value)
{
    name->clear();
    value->clear();
    if (data == nullptr)
        return false;
    const char* end = data;
    while (end < data + size && *end != '\r' && *end != '\n')
        ++end;
    const char* colon = static_cast<const char*>(std::memchr(data, ':', static_cast<size_t>(end - data)));
    const char* first = nullptr;
    const char* last = nullptr;
    // Without a colon the whole line becomes the name and the value stays empty, as for "HTTP/1.1
    // 200 OK".
    YNSTrimmed(data, colon != nullptr ? colon : end, &first, &last);
    if (first == last)
        return false;
    *name = YNSDecodeHeaderText(first, static_cast<size_t>(last - first));
    if (colon != nullptr)
    {
        YNSTrimmed(colon + 1, end, &first, &last);
        *value = YNSDecodeHeaderText(first, static_cast<size_t>(last - first));
    }
    return true;
}
