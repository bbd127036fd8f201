/*
 * Turns colour text into four 8-bit channels and back, and maps font words to the values a font
 * stores. Parse settles alpha first, then picks a reader by the shape of the colour text:
 * hexadecimal after "#", numbers after "rgb(", or the keyword table through ParseName. GetValue
 * leads to GetRGB, GetARGB or GetChannel, and ToHexText writes the long form that Parse can read
 * back.
 */
#include "YOSSVGColor.h"

#include <cwchar>

#include "YOSIWBTables.h"
#include "YOSIWBText.h"

namespace
{
// Takes 64 bits so that the range test comes before the narrowing: 300 becomes 255, where a bare
// cast would keep the low byte, 44.
uint8_t Clamp255(int64_t value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// A percentage of 255, cut toward zero; above 100 % is 255.
uint8_t Percent255(int64_t percent)
{
    // Both ends return early, which keeps the product below within 99 * 255 and the cast to
    // unsigned free of negative values; 50 gives 12750 / 100 = 127.
    if (percent <= 0)
        return 0;
    if (percent >= 100)
        return 255;
    return static_cast<uint8_t>(static_cast<uint32_t>(percent) * 255u / 100u);
}

// Two characters read as "%x"; 0 when they start no number.
uint8_t HexPair(const wchar_t* pair)
{
    const wchar_t* p = pair;
    uint32_t value = 0;
    if (!YOSIWBReadHex(p, pair + 2, &value))
        return 0;
    return static_cast<uint8_t>(value);
}
} // namespace

YOSBOOL YOSSVGColor::Clone(YOSObject** out)
{
    if (out != nullptr)
        *out = new YOSSVGColor(*this);
    return 0;
}

uint32_t YOSSVGColor::GetChannel(int32_t index) const
{
    switch (index)
    {
    case 0:
        return m_red;
    case 1:
        return m_green;
    case 2:
        return m_blue;
    case 3:
        return m_alpha;
    default:
        return 0;
    }
}

uint32_t YOSSVGColor::GetValue(int32_t kind) const
{
    if (kind == 4)
        return GetRGB();
    if (kind == 5)
        return GetARGB();
    return GetChannel(kind);
}

YOSBOOL YOSSVGColor::SetARGB(uint32_t argb)
{
    // Each cast keeps the low eight bits of the shifted word, so 0x80FF0000 gives alpha 128, red
    // 255, green 0 and blue 0.
    m_alpha = static_cast<uint8_t>(argb >> 24);
    m_red = static_cast<uint8_t>(argb >> 16);
    m_green = static_cast<uint8_t>(argb >> 8);
    m_blue = static_cast<uint8_t>(argb);
    return 1;
}

uint32_t YOSSVGColor::GetARGB() const
{
    // Alpha is widened to unsigned before the shift; as a promoted int, a value of 128 or more
    // would reach the sign bit.
    return static_cast<uint32_t>(m_alpha) << 24 | GetRGB();
}

uint32_t YOSSVGColor::GetRGB() const
{
    return static_cast<uint32_t>(m_red) << 16 | static_cast<uint32_t>(m_green) << 8 | m_blue;
}

bool YOSSVGColor::ParseName(const wchar_t* name)
{
    uint8_t rgb[3];
    // The table's answer is copied only on success, since rgb is not initialised before the
    // lookup.
    if (YOSIWBLookupColorName(name, rgb))
    {
        m_red = rgb[0];
        m_green = rgb[1];
        m_blue = rgb[2];
        return true;
    }
    m_red = m_green = m_blue = 255;
    return false;
}

bool YOSSVGColor::Parse(const wchar_t* color, const wchar_t* opacity)
{
    float value = 0;
    // Opacity runs from 0 to 1, with a small tolerance at both ends. Text that is missing or
    // unreadable, and numbers outside the range, give 255. Between the ends the product is cut,
    // not rounded: 0.5 gives 127.
    if (opacity == nullptr || opacity[0] == 0 || !YOSIWBReadFloatText(opacity, &value))
        m_alpha = 255;
    else if (value > 0.999f && value < 1.001f)
        m_alpha = 255;
    else if (value > -0.001f && value < 0.001f)
        m_alpha = 0;
    else if (value > 0.0f && value < 1.0f)
        m_alpha = static_cast<uint8_t>(value * 255.0f);
    else
        m_alpha = 255;

    if (color == nullptr || color[0] == 0)
    {
        m_red = m_green = m_blue = 255;
        return true;
    }
    const size_t length = std::wcslen(color);
    const wchar_t* end = color + length;
    if (color[0] == L'#')
    {
        const wchar_t* p = color + 1;
        uint32_t n = 0;
        YOSIWBReadHex(p, end, &n);
        // The length counts the "#", so 4, 7 and 13 stand for 3, 6 and 12 digits. Any other length
        // leaves red, green and blue as they were and still returns true.
        if (length == 4)
        {
            // Multiplying by 17 repeats the digit, so "f" becomes 255 and "8" becomes 0x88, or
            // 136.
            m_red = static_cast<uint8_t>(((n >> 8) & 15) * 17);
            m_green = static_cast<uint8_t>(((n >> 4) & 15) * 17);
            m_blue = static_cast<uint8_t>((n & 15) * 17);
        }
        else if (length == 7)
        {
            m_red = static_cast<uint8_t>(n >> 16);
            m_green = static_cast<uint8_t>(n >> 8);
            m_blue = static_cast<uint8_t>(n);
        }
        else if (length == 13)
        {
            // Each channel fills four digits as two equal pairs, and the second pair is the one
            // read: offsets 3, 7 and 11.
            m_red = HexPair(color + 3);
            m_green = HexPair(color + 7);
            m_blue = HexPair(color + 11);
        }
        return true;
    }
    if (std::wcsstr(color, L"rgb(") != nullptr)
    {
        // The numbers start after "rgb(", where the text is expected to
        // begin with it; each reads until the first that does not.
        const bool percent = std::wcschr(color, L'%') != nullptr;
        // Starting from zero gives a value to channels the text never reaches: "rgb(300,20)" ends
        // as 255, 20, 0.
        int64_t values[3] = {0, 0, 0};
        const wchar_t* p = color + 4;
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
            {
                if (p >= end || *p != L',')
                    break;
                ++p;
            }
            if (!YOSIWBReadInt(p, end, &values[i]))
                break;
            if (percent)
            {
                // A number without its own "%" ends the reading but is kept as a percentage:
                // "rgb(50%,20,30%)" gives 127, 51 and 0.
                if (p >= end || *p != L'%')
                {
                    ++i;
                    for (; i < 3; ++i)
                        values[i] = 0;
                    break;
                }
                ++p;
            }
        }
        for (int i = 0; i < 3; ++i)
        {
            const uint8_t channel = percent ? Percent255(values[i]) : Clamp255(values[i]);
            (i == 0 ? m_red : i == 1 ? m_green : m_blue) = channel;
        }
        return true;
    }
    return ParseName(color);
}

YDKString YOSSVGColor::ToHexText(int32_t form) const
{
    if (form != 6)
        return YDKString(L"");
    static const wchar_t kDigits[] = L"0123456789abcdef";
    wchar_t text[14];
    const uint8_t channels[3] = {m_red, m_green, m_blue};
    text[0] = L'#';
    for (int i = 0; i < 3; ++i)
    {
        for (int twice = 0; twice < 2; ++twice)
        {
            // Red fills positions 1 to 4, green 5 to 8 and blue 9 to 12, each pair written twice;
            // 255, 128, 0 becomes "#ffff80800000".
            text[1 + i * 4 + twice * 2] = kDigits[channels[i] >> 4];
            text[2 + i * 4 + twice * 2] = kDigits[channels[i] & 15];
        }
    }
    text[13] = 0;
    return YDKString(text);
}

YOSBOOL YOSSVGFont::Clone(YOSObject** out)
{
    if (out != nullptr)
        *out = new YOSSVGFont(*this);
    return 0;
}

void YOSSVGFont::SetWeight(const YDKString& weight)
{
    // Unlike style and stretch, an unknown word here replaces the old value: "bold" followed by
    // "700" ends as "normal".
    m_weight = YDKString(weight == L"bold" ? L"bold" : L"normal");
}

void YOSSVGFont::SetStyle(const YDKString& style)
{
    if (style == L"normal")
        m_style = 1;
    else if (style == L"italic")
        m_style = 3;
    else if (style == L"oblique")
        m_style = 2;
}

void YOSSVGFont::SetStretch(const YDKString& stretch)
{
    // A word outside these three, such as "semi-condensed", keeps the number set earlier instead
    // of going back to 0.
    if (stretch == L"ultra-condensed")
        m_stretch = 3;
    else if (stretch == L"condensed")
        m_stretch = 1;
    else if (stretch == L"expanded")
        m_stretch = 2;
}
