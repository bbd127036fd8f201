#include "RtfEscape.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>

#include "YDKString.h"

namespace
{
void AppendEscaped(std::string& out, uint32_t c, bool escapeSemicolon)
{
    char buffer[32];
    if (c < 0x20 || c == '\\' || c == '{' || c == '}' || (escapeSemicolon && c == ';'))
    {
        std::snprintf(buffer, sizeof(buffer), "\\'%02x", static_cast<unsigned>(c));
        out += buffer;
    }
    else if (c < 0x80)
        out += static_cast<char>(c);
    else if (c <= 0xFFFF)
    {
        std::snprintf(buffer, sizeof(buffer), "\\u%u?", static_cast<unsigned>(c));
        out += buffer;
    }
    else
    {
        std::snprintf(buffer, sizeof(buffer), "\\u%u?\\u%u?", 0xD800u | (((c - 0x10000u) >> 10) & 0x3FFu),
                      0xDC00u | (c & 0x3FFu));
        out += buffer;
    }
}
} // namespace

std::string RtfEscape(const std::string& text, bool escapeSemicolon)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end)
    {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2))
        {
            // A byte that starts no character stands for U+FFFD.
            c = 0xFFFD;
            ++p;
        }
        else
            p = g_utf8_next_char(p);
        AppendEscaped(out, c, escapeSemicolon);
    }
    return out;
}

std::string RtfEscapeWide(const wchar_t* text, size_t length, bool escapeSemicolon)
{
    std::string out;
    if (text == nullptr)
        return out;
    out.reserve(length + length / 8);
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t c = static_cast<uint32_t>(text[i]);
        // As in the UTF-8 entry: NUL, no scalar value.
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        AppendEscaped(out, c, escapeSemicolon);
    }
    return out;
}

std::string RtfEscapeWide(const YDKString& text, bool escapeSemicolon)
{
    return RtfEscapeWide(text.GetBuffer(), text.GetLength(), escapeSemicolon);
}
