#include "YSAFileEntries.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

namespace
{
int YSAHexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// YSAOpenCommandLine's encoding loop spells out the same set again, and the two must agree: a
// character listed only here would lead to a URI that still holds it bare. The percent sign is in
// the set because the decoder reads it as the start of an escape.
bool YSANeedsUri(const std::wstring& path)
{
    for (wchar_t c : path)
        if (c == L'"' || c == L'<' || c == L'>' || c == L'%' || c < 0x20 || c == 0x7F)
            return true;
    return false;
}
} // namespace

std::wstring YSADecodeFileEntry(const std::wstring& entry)
{
    static const std::wstring kScheme = L"file://";
    // An entry shorter than the prefix also compares unequal, so plain paths come back unchanged.
    if (entry.compare(0, kScheme.size(), kScheme) != 0)
        return entry;
    // Escapes stand for bytes, not characters, so all bytes are gathered before decoding: %C3%A9
    // is two bytes that only together make U+00E9.
    std::string bytes;
    for (size_t i = kScheme.size(); i < entry.size(); ++i)
    {
        const wchar_t c = entry[i];
        if (c == L'%')
        {
            // Both digits must lie inside the entry; "%4" at the end is rejected.
            if (i + 2 >= entry.size())
                return std::wstring();
            const int hi = YSAHexValue(entry[i + 1]);
            const int lo = YSAHexValue(entry[i + 2]);
            if (hi < 0 || lo < 0)
                return std::wstring();
            bytes.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
            continue;
        }
        if (c < 0x80)
        {
            bytes.push_back(static_cast<char>(c));
            continue;
        }
        // Characters beyond ASCII stand for themselves: encode them as UTF-8.
        const uint32_t u = static_cast<uint32_t>(c);
        // U+00E9 comes here: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits, 0x29, give 0xA9.
        if (u < 0x800)
        {
            bytes.push_back(static_cast<char>(0xC0 | (u >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
        else if (u < 0x10000)
        {
            bytes.push_back(static_cast<char>(0xE0 | (u >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
        else
        {
            bytes.push_back(static_cast<char>(0xF0 | (u >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return YSAWideFromUtf8(bytes);
}

std::wstring YSAWideFromUtf8(const std::string& bytes)
{
    // Decoded by hand so that the locale plays no part.
    std::wstring out;
    for (size_t i = 0; i < bytes.size();)
    {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        uint32_t u = 0;
        size_t extra = 0;
        if (b < 0x80)
            u = b;
        else if ((b & 0xE0) == 0xC0)
            u = b & 0x1F, extra = 1;
        else if ((b & 0xF0) == 0xE0)
            u = b & 0x0F, extra = 2;
        else if ((b & 0xF8) == 0xF0)
            u = b & 0x07, extra = 3;
        else
            return std::wstring();
        // A sequence cut off by the end of the input rejects the whole string.
        if (i + extra >= bytes.size())
            return std::wstring();
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned char n = static_cast<unsigned char>(bytes[i + k]);
            if ((n & 0xC0) != 0x80)
                return std::wstring();
            u = (u << 6) | (n & 0x3F);
        }
        // An entry with %00 ends here and decodes to nothing.
        if (u == 0)
            return std::wstring();
        out.push_back(static_cast<wchar_t>(u));
        i += extra + 1;
    }
    return out;
}

std::wstring YSAOpenCommandLine(const std::wstring& path)
{
    std::wstring absolute = path;
    if (absolute.empty() || absolute[0] != L'/')
    {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)) != nullptr)
        {
            absolute = YSAWideFromUtf8(cwd) + L"/" + absolute;
        }
    }
    if (!YSANeedsUri(absolute))
        return L"\"" + absolute + L"\"";
    std::wstring uri = L"file://";
    for (wchar_t c : absolute)
    {
        if (c == L'"' || c == L'<' || c == L'>' || c == L'%' || c < 0x20 || c == 0x7F)
        {
            // Room for the percent sign, two digits and the terminator: each character encoded
            // here is below 0x80, so a quote gives %22 and a tab %09.
            wchar_t code[4];
            std::swprintf(code, 4, L"%%%02X", static_cast<unsigned>(c));
            uri += code;
        }
        else
            uri.push_back(c);
    }
    return L"\"" + uri + L"\"";
}
