/*
 * Places, measures and draws one cell. SplitName breaks the name in two, and both the measured
 * width and the drawn label come from it, so the layout fits what Draw paints. The launchpad
 * measures all its shortcuts first, then gives each the common width through Update, and Draw uses
 * the rectangles stored there.
 */
#include "YSAShortcut.h"

#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YDKServices.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr float kFontSize = 8.0f;
constexpr uint32_t kCentred = YGS_TEXT_ALIGN_CENTER | YGS_TEXT_ALIGN_VCENTER;
constexpr uint32_t kGrey = 0xFF808080;

// The name's two label lines: split at blank number words / 2 (counted from
// 1), so the first blank for two or three words, the second for four or five.
void SplitName(const std::wstring& name, std::wstring* first, std::wstring* second)
{
    const size_t words = static_cast<size_t>(std::count(name.begin(), name.end(), L' ')) + 1;
    *first = name;
    second->clear();
    if (words < 2)
        return;
    // "one two three four" has 4 words, so the loop stops at the second blank, index 7: "one two"
    // and "three four". Five words give two and three.
    size_t at = std::wstring::npos;
    for (size_t blank = 0; blank < words / 2; ++blank)
        at = name.find(L' ', at == std::wstring::npos ? 0 : at + 1);
    if (at == std::wstring::npos)
        return;
    *first = name.substr(0, at);
    *second = name.substr(at + 1);
}
} // namespace

YSAShortcut::YSAShortcut(YGSBitmapImage* icon) : m_icon(icon)
{
    // Gives both rectangles a place before the first layout.
    Update(YSA_SHORTCUT_ICON, YSA_SHORTCUT_ICON, 0, 0);
}

void YSAShortcut::Update(float width, float, float x, float y)
{
    m_iconRect = {x, y, x + width, y + YSA_SHORTCUT_ICON};
    // The icon is centred in a wider cell: a width of 84 at x = 23 puts it at 33 to 97.
    if (width > YSA_SHORTCUT_ICON)
    {
        m_iconRect.left = x + (width - YSA_SHORTCUT_ICON) / 2;
        m_iconRect.right = m_iconRect.left + YSA_SHORTCUT_ICON;
    }
    m_labelRect = {x, y + YSA_SHORTCUT_ICON, x + width, y + YSA_SHORTCUT_HEIGHT};
}

std::wstring YSAShortcut::GetLabel() const
{
    std::wstring first, second;
    SplitName(m_name, &first, &second);
    // A name ending in its only blank, such as "A ", has an empty second line and gets no line
    // break.
    return second.empty() ? first : first + L"\n" + second;
}

float YSAShortcut::MeasureWidth() const
{
    std::wstring first, second;
    SplitName(m_name, &first, &second);
    // A one-word name keeps the least width, however long it is.
    if (second.empty() && first == m_name)
        return YSA_SHORTCUT_MIN_WIDTH;
    YDKPtr<YGSGraphics> graphics;
    if (g_oGraphicsFactory.IsNull() || !g_oGraphicsFactory->CreateBitmapImage(1, 1, &graphics) || graphics.IsNull())
        return YSA_SHORTCUT_MIN_WIDTH;
    const YDKString font = YDKGetDefaultFontName();
    float width = YSA_SHORTCUT_MIN_WIDTH;
    for (const std::wstring* line : {&first, &second})
    {
        float w = 0, h = 0;
        // Font, size and alignment match those in Draw, or the width would not fit the text.
        graphics->MeasureText(line->c_str(), font.GetBuffer(), kFontSize, 0, 0, kCentred, &w, &h);
        width = std::max(width, std::ceil(w));
    }
    return width;
}

void YSAShortcut::Draw(YGSGraphics* graphics) const
{
    if (graphics == nullptr)
        return;
    const YOSBOOL antialias = graphics->GetAntialias();
    graphics->SetAntialias(1);
    const YOSRECT& r = m_iconRect;
    if (!m_icon.IsNull())
        graphics->DrawImageScaled(m_icon, r.left, r.top, r.right, r.bottom);
    else
    {
        // The crossed box of a program without an icon.
        const YOSPOINT outline[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.top}};
        // The array outline draws the top, the right side and the falling diagonal, back the
        // bottom, the left side and the same diagonal, and cross the rising one.
        const YOSPOINT back[] = {{r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}, {r.right, r.bottom}};
        const YOSPOINT cross[] = {{r.left, r.bottom}, {r.right, r.top}};
        graphics->DrawLines(outline, 4, kGrey, 1, 0, 0, 2, 2);
        graphics->DrawLines(back, 4, kGrey, 1, 0, 0, 2, 2);
        graphics->DrawLines(cross, 2, kGrey, 1, 0, 0, 2, 2);
    }
    graphics->SetAntialias(0);
    const YDKString font = YDKGetDefaultFontName();
    graphics->DrawText(GetLabel().c_str(), m_labelRect.left, m_labelRect.top, m_labelRect.right, m_labelRect.bottom,
                       font.GetBuffer(), kFontSize, 0, 0, kCentred, 0xFFFFFFFF);
    // The launchpad draws all its cells with the same graphics, so the caller's setting is put
    // back.
    graphics->SetAntialias(antialias);
}
