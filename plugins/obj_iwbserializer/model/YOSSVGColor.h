// The colour and font values of the interchange model. Colours read every
// notation the format carries ("#rgb", "#rrggbb", the 13-character form
// this model writes, "rgb(...)" in numbers or percentages, and the colour
// keywords); fonts hold the text style's family, size, weight, style and
// stretch.
#pragma once

#include "YDKString.h"
#include "YOSIWBObject.h"

class YOSSVGColor : public YOSIWBObject
{
public:
    YOSSVGColor() = default;
    YOSSVGColor(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha)
    {
    }
    YOSSVGColor(uint8_t red, uint8_t green, uint8_t blue) : m_red(red), m_green(green), m_blue(blue) {}
    YOSSVGColor(const YOSSVGColor&) = default;
    YOSSVGColor& operator=(const YOSSVGColor&) = default;

    YOSBOOL Clone(YOSObject** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGColor; }

    uint8_t GetRed() const { return m_red; }
    uint8_t GetGreen() const { return m_green; }
    uint8_t GetBlue() const { return m_blue; }
    uint8_t GetAlpha() const { return m_alpha; }
    // 0 red, 1 green, 2 blue, 3 alpha, any other 0.
    uint32_t GetChannel(int32_t index) const;
    // 0-3 as GetChannel, 4 the RGB word, 5 the ARGB word, any other 0.
    uint32_t GetValue(int32_t kind) const;
    uint32_t GetComponent(int32_t kind) const { return GetValue(kind); }
    YOSBOOL SetARGB(uint32_t argb);
    uint32_t GetARGB() const;
    uint32_t GetRGB() const;

    // A colour keyword: red, green and blue from the table and true; white
    // and false for a name the table lacks. Alpha stays.
    bool ParseName(const wchar_t* name);
    // Alpha from the opacity text, then red, green and blue from the colour
    // text; false only for a colour keyword the table lacks. Either text may
    // be null.
    bool Parse(const wchar_t* color, const wchar_t* opacity);
    bool SetFromText(const wchar_t* color, const wchar_t* opacity) { return Parse(color, opacity); }

    // Form 6: "#" and each of red, green and blue written twice in two
    // lower-case hexadecimal digits (13 characters); other forms empty.
    YDKString ToHexText(int32_t form) const;

private:
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    uint8_t m_alpha = 255;
};

// The value kind of the colour-name table.
class YOSSVGColorComponent : public YOSIWBObject
{
public:
    YOSSVGColorComponent(uint8_t red, uint8_t green, uint8_t blue) : red(red), green(green), blue(blue) {}
    const YOSIID* GetTypeId() override { return &IID_YOSSVGColorComponent; }

    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Style: 0 not set, 1 normal, 2 oblique, 3 italic. Stretch: 0 not set,
// 1 condensed, 2 expanded, 3 ultra-condensed. Names compare exactly.
class YOSSVGFont : public YOSIWBObject
{
public:
    YOSSVGFont() = default;
    YOSSVGFont(const YDKString& family, float size, const YDKString& weight, int32_t style, int32_t stretch)
        : m_family(family), m_size(size), m_weight(weight), m_style(style), m_stretch(stretch)
    {
    }
    YOSSVGFont(const YOSSVGFont&) = default;
    YOSSVGFont& operator=(const YOSSVGFont&) = default;

    YOSBOOL Clone(YOSObject** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGFont; }

    YDKString GetFamily() const { return m_family; }
    void SetFamily(const YDKString& family) { m_family = family; }
    float GetSize() const { return m_size; }
    void SetSize(float size) { m_size = size; }
    YDKString GetWeight() const { return m_weight; }
    // "bold" is kept; any other text stores "normal".
    void SetWeight(const YDKString& weight);
    int32_t GetStyle() const { return m_style; }
    // "normal" 1, "italic" 3, "oblique" 2; any other text changes nothing.
    void SetStyle(const YDKString& style);
    void SetStyleValue(int32_t style) { m_style = style; }
    int32_t GetStretch() const { return m_stretch; }
    // "ultra-condensed" 3, "condensed" 1, "expanded" 2; others change nothing.
    void SetStretch(const YDKString& stretch);
    void SetStretchValue(int32_t stretch) { m_stretch = stretch; }

private:
    YDKString m_family;
    float m_size = 0.0f;
    YDKString m_weight = YDKString(L"normal");
    int32_t m_style = 0;
    int32_t m_stretch = 0;
};
