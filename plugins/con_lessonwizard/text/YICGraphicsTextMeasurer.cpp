// Text measuring over the graphics service and Pango.
#include "YICGraphicsTextMeasurer.h"

#include <pango/pango.h>

#include <cwchar>
#include <string>

namespace
{
// UTF-8 of wide text; false for a value that is no Unicode scalar value.
bool ToUTF8(const wchar_t* text, std::string& bytes)
{
    for (const wchar_t* p = text; *p != 0; ++p)
    {
        // Each wide character is taken as one whole code point, so surrogates are not paired up
        // but refused. After a refusal the bytes written so far stay in the output, and the caller
        // drops them.
        const uint32_t c = uint32_t(*p);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c < 0x80)
        {
            bytes += char(c);
        }
        else if (c < 0x800)
        {
            // For é, U+00E9, the top bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x29 =
            // 0xA9.
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
        else
        {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return true;
}
} // namespace

void YICGraphicsTextMeasurer::MeasureText(const wchar_t* text, const wchar_t* face, float size, uint32_t style,
                                          uint32_t flags, float* width, float* height)
{
    // Without graphics both sizes stay 0. Either output pointer may be null.
    float w = 0, h = 0;
    if (!m_oGraphics.IsNull())
        m_oGraphics->MeasureText(text, face, size, style, 0, flags, &w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void YICGraphicsTextMeasurer::GetCursorPositions(const wchar_t* text, std::vector<bool>& positions)
{
    const size_t length = text != nullptr ? std::wcslen(text) : 0;
    // One entry before each character and one for the end, so empty or null text gives a single
    // true. This all-true answer stands if the conversion fails.
    positions.assign(length + 1, true);
    std::string bytes;
    if (length == 0 || !ToUTF8(text, bytes))
        return;
    // Pango fills one entry per character plus one. The wide length is that character count, so
    // the indexes match.
    std::vector<PangoLogAttr> attributes(length + 1);
    pango_get_log_attrs(bytes.c_str(), int(bytes.size()), -1, pango_language_get_default(), attributes.data(),
                        int(attributes.size()));
    for (size_t i = 0; i <= length; ++i)
        positions[i] = attributes[i].is_cursor_position != 0;
}
