/*
 * Holds the values that describe how a piece of text looks and converts some of them between
 * spellings. The constructors and the assignment take colour pointers as they are, so copied
 * styles share their colours, while the two colour setters store a separate copy of what they are
 * given. SetAlignment and SetTextAlign write the same field in opposite directions, so the last
 * call decides which spelling is kept.
 */
#include "YOSSVGTextStyle.h"

#include <string>

#include "YOSIWBText.h"

namespace
{
YDKPtr<YOSSVGColor> CopyOf(const YOSSVGColor* color)
{
    // A null source gives a null pointer, which is how the setters clear a colour.
    YDKPtr<YOSSVGColor> copy;
    if (color != nullptr)
        copy.Attach(new YOSSVGColor(*color));
    return copy;
}
} // namespace

YOSSVGTextStyle::YOSSVGTextStyle()
    : m_alignment(L"start"), m_font(YDKString(L"Arial"), 0.0f, YDKString(L"normal"), 0, 0)
{
}

YOSSVGTextStyle::YOSSVGTextStyle(const YDKString& alignment, int32_t decoration, const YOSSVGFont& font,
                                 YOSSVGColor* fill, YOSSVGColor* second, YOSObject* third, int32_t number,
                                 int32_t effects)
    : m_alignment(alignment), m_decoration(decoration), m_font(font), m_fill(fill), m_second(second),
      m_third(third), m_number(number), m_effects(effects)
{
}

YOSSVGTextStyle::YOSSVGTextStyle(const YOSSVGTextStyle& other)
    : YOSIWBObject(other), m_alignment(other.m_alignment), m_decoration(other.m_decoration), m_font(other.m_font),
      m_fill(other.m_fill), m_second(other.m_second), m_third(other.m_third), m_number(other.m_number),
      m_effects(other.m_effects)
{
}

YOSSVGTextStyle& YOSSVGTextStyle::operator=(const YOSSVGTextStyle& other)
{
    // Only the members declared here are copied, the base part stays as it is; both styles then
    // share the colours.
    if (this != &other)
    {
        m_alignment = other.m_alignment;
        m_decoration = other.m_decoration;
        m_font = other.m_font;
        m_fill = other.m_fill;
        m_second = other.m_second;
        m_third = other.m_third;
        m_number = other.m_number;
        m_effects = other.m_effects;
    }
    return *this;
}

YOSBOOL YOSSVGTextStyle::Clone(YOSObject** out)
{
    // Without a place for the result no style is made, and the answer is 0 in both cases.
    if (out != nullptr)
        *out = new YOSSVGTextStyle(*this);
    return 0;
}

void YOSSVGTextStyle::SetAlignment(const YDKString& alignment)
{
    if (alignment == L"left")
        m_alignment = YDKString(L"start");
    else if (alignment == L"right")
        m_alignment = YDKString(L"end");
    else
        m_alignment = alignment;
}

void YOSSVGTextStyle::SetTextAlign(const YDKString& alignment)
{
    // "start" is kept as "left" here; handing that value to SetAlignment turns it back into
    // "start".
    if (alignment == L"start")
        m_alignment = YDKString(L"left");
    else if (alignment == L"end")
        m_alignment = YDKString(L"right");
    else
        m_alignment = alignment;
}

void YOSSVGTextStyle::SetFillColor(const YOSSVGColor* color)
{
    m_fill = CopyOf(color);
}

void YOSSVGTextStyle::SetSecondColor(const YOSSVGColor* color)
{
    m_second = CopyOf(color);
}

YDKString YOSSVGTextStyle::GetFillColorText(bool asName) const
{
    // Tested first, because both spellings below read the colour through the pointer.
    if (m_fill.IsNull())
        return YDKString(L"");
    if (asName)
        return m_fill->ToHexText(6);
    return YDKString(YOSIWBFormatRgb(m_fill->GetRed(), m_fill->GetGreen(), m_fill->GetBlue()).c_str());
}

YDKString YOSSVGTextStyle::GetNumberText() const
{
    return YDKString(std::to_wstring(m_number).c_str());
}
