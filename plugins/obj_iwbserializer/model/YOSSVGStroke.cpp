/*
 * Keeps the outline of a shape and fills it from a packed colour or from attribute texts. Both
 * ways pass the width through one rule. Cap and join are stored as positions in two name tables,
 * searched when reading and indexed when naming. The dash style is worked out from the lengths at
 * each call.
 */
#include "YOSSVGStroke.h"

#include <cmath>
#include <cwchar>

#include "YOSIWBText.h"

namespace
{
// The position is the stored number, so the order is fixed, and the counts 6 and 5 below go with
// the table lengths.
const wchar_t* const kCaps[] = {L"", L"butt", L"circle", L"square", L"inherit", L"round"};
const wchar_t* const kJoins[] = {L"", L"miter", L"round", L"bevel", L"inherit"};

bool IsEmpty(const wchar_t* text)
{
    return text == nullptr || text[0] == 0;
}

// The index of the name among names 1..count-1; 0 for none.
int32_t NameIndex(const wchar_t* text, const wchar_t* const* names, int32_t count)
{
    for (int32_t i = 1; i < count; ++i)
    {
        if (std::wcscmp(text, names[i]) == 0)
            return i;
    }
    return 0;
}
} // namespace

YOSBOOL YOSSVGStroke::Clone(YOSObject** out)
{
    if (out != nullptr)
        *out = new YOSSVGStroke(*this);
    return 0;
}

float YOSSVGStroke::ApplyWidthRule(float width)
{
    // NaN fails every comparison and so needs its own test; -2 gives 1, while -1 itself stays.
    if (!std::isfinite(width) || width < -1.0f)
        return 1.0f;
    if (width > -0.001f && width < 0.001f)
        return 0.0f;
    return width;
}

YOSBOOL YOSSVGStroke::SetWidthAndColor(float width, uint32_t argb)
{
    m_width = ApplyWidthRule(width);
    m_color.SetARGB(argb);
    return 1;
}

YOSBOOL YOSSVGStroke::SetFromText(float width, const wchar_t* stroke, const wchar_t* opacity, const wchar_t* linecap,
                                  const wchar_t* linejoin, const wchar_t* dasharray)
{
    m_width = ApplyWidthRule(width);
    // Zero width overrides the given opacity.
    if (m_width == 0.0f)
        opacity = L"0";
    else if (IsEmpty(opacity))
        opacity = L"1.0";
    if (IsEmpty(stroke) || std::wcscmp(stroke, L"none") == 0)
    {
        // Invisible: black from the table at opacity 0.
        stroke = L"undefinedstroke";
        opacity = L"0";
    }
    if (!m_color.Parse(stroke, opacity))
        return 0;

    if (!IsEmpty(linecap))
    {
        m_cap = NameIndex(linecap, kCaps, 6);
        if (m_cap == 0)
            return 0;
    }
    if (!IsEmpty(linejoin))
    {
        m_join = NameIndex(linejoin, kJoins, 5);
        if (m_join == 0)
            return 0;
    }
    if (!IsEmpty(dasharray))
    {
        // Commas separate; a token that starts with no number adds nothing.
        const wchar_t* p = dasharray;
        const wchar_t* end = dasharray + std::wcslen(dasharray);
        // An empty token is skipped: "5,,3" adds 5 and 3.
        while (p < end)
        {
            const wchar_t* comma = std::wmemchr(p, L',', static_cast<size_t>(end - p));
            const wchar_t* tokenEnd = comma != nullptr ? comma : end;
            const wchar_t* q = p;
            int64_t value = 0;
            if (tokenEnd > p && YOSIWBReadInt(q, tokenEnd, &value))
                m_dashes.push_back(static_cast<int32_t>(value));
            p = comma != nullptr ? comma + 1 : end;
        }
    }
    return 1;
}

YDKString YOSSVGStroke::GetLineCapName() const
{
    return YDKString(m_cap >= 0 && m_cap < 6 ? kCaps[m_cap] : L"");
}

YDKString YOSSVGStroke::GetLineJoinName() const
{
    return YDKString(m_join >= 0 && m_join < 5 ? kJoins[m_join] : L"");
}

int32_t YOSSVGStroke::GetDashStyle() const
{
    const std::vector<int32_t>& d = m_dashes;
    if (d.size() < 2)
        return 0;
    // Lengths 4,4 give 2 and 8,4 gives 1.
    if (d.size() == 2)
        return d[0] == d[1] ? 2 : 1;
    // Looks at three lengths only, so 8,3,8,3 is 3 as well as 8,3,8.
    if (d[0] == d[2] && d[1] < d[2])
        return 3;
    if (d.size() == 3)
        return 0;
    // Lengths 8,3,3,8 give 4.
    return d[0] == d[3] && d[1] == d[2] && d[2] < d[3] ? 4 : 0;
}
