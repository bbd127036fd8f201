// The outline of an interchange shape: width, colour with opacity, line cap,
// line join and dash pattern, filled from the SVG attribute texts of a file
// or from a native object's width and colour.
#pragma once

#include <vector>

#include "YDKString.h"
#include "YOSIWBObject.h"
#include "YOSSVGColor.h"

// Line caps: 0 unset, 1 "butt", 2 "circle", 3 "square", 4 "inherit",
// 5 "round". Line joins: 0 unset, 1 "miter", 2 "round", 3 "bevel",
// 4 "inherit".
class YOSSVGStroke : public YOSIWBObject
{
public:
    YOSSVGStroke() = default;
    YOSSVGStroke(float width, const YOSSVGColor& color, int32_t cap, int32_t join, const std::vector<int32_t>& dashes)
        : m_width(width), m_color(color), m_cap(cap), m_join(join), m_dashes(dashes)
    {
    }
    YOSSVGStroke(const YOSSVGStroke&) = default;
    YOSSVGStroke& operator=(const YOSSVGStroke&) = default;

    YOSBOOL Clone(YOSObject** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGStroke; }

    // Width rule: below -1 (or not finite) 1; strictly between -0.001 and
    // 0.001 0; else as given. -2 is how readers say "no width".
    YOSBOOL SetWidthAndColor(float width, uint32_t argb);
    // The width already read, then the texts of "stroke", "stroke-opacity",
    // "stroke-linecap", "stroke-linejoin" and "stroke-dasharray" (empty or
    // null when absent). False for a colour name the table lacks and for an
    // unknown cap or join; what was set before stays.
    YOSBOOL SetFromText(float width, const wchar_t* stroke, const wchar_t* opacity, const wchar_t* linecap,
                        const wchar_t* linejoin, const wchar_t* dasharray);

    float GetWidth() const { return m_width; }
    const YOSSVGColor& GetColor() const { return m_color; }
    uint32_t GetColorComponent(int32_t component) const { return m_color.GetValue(component); }
    uint8_t GetAlpha() const { return m_color.GetAlpha(); }
    int32_t GetLineCap() const { return m_cap; }
    int32_t GetLineJoin() const { return m_join; }
    // Empty for 0.
    YDKString GetLineCapName() const;
    YDKString GetLineJoinName() const;
    std::vector<int32_t> GetDashArray() const { return m_dashes; }
    int32_t GetDash(uint32_t index) const { return index < m_dashes.size() ? m_dashes[index] : 0; }
    // 0 solid, 1 dash (a,b), 2 dot (a,a), 3 dash-dot (a,b,a with b < a),
    // 4 dash-dot-dot (a,b,b,a with b < a); from the first four lengths.
    int32_t GetDashStyle() const;

private:
    static float ApplyWidthRule(float width);

    float m_width = 0.0f;
    YOSSVGColor m_color;
    int32_t m_cap = 0;
    int32_t m_join = 0;
    std::vector<int32_t> m_dashes;
};
