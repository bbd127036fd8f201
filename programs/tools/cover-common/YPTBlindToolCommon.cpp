/*
 * Keeps the shade's state and turns pointer input into one signed offset, from which the strip,
 * grip, buttons and arrows are computed. A press starts a drag, motion first picks a direction and
 * then moves the offset, and a release ends the drag. At most one of the two offsets is nonzero:
 * DragTo moves the axis of the chosen direction, and SetDragging forgets that direction only when
 * both are 0. The geometry methods change nothing and can be called at any time. Changes reach the
 * window through the virtual UpdateReveal, Redraw and SetCursor.
 */
#include "YPTBlindToolCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// A first drag must travel more than this to choose its direction.
const int32_t kWobble = 4;
// Equals the depth of the grip, whose dark line ends 12 pixels from the strip, so arrows and
// buttons start clear of it.
const float kInset = 12;
const float kButtonMargin = 25;
} // namespace

bool YPTBlindToolCommon::Exit()
{
    Close();
    return true;
}

bool YPTBlindToolCommon::SetOpacity(double value)
{
    if (value < 0 || value > 1)
        return false;
    // Stored before it is applied, so GetOpacity reports the new value even if ApplyOpacity fails.
    // A value outside 0 to 1 leaves the old one in place.
    m_fOpacity = value;
    return ApplyOpacity(value);
}

void YPTBlindToolCommon::OnMenuCommand(uint32_t id)
{
    static const double opacities[] = {1.0, 0.9, 0.8, 0.7};
    if (id == 100)
        Close();
    else if (id >= 200 && id <= 203)
        SetOpacity(opacities[id - 200]);
}

void YPTBlindToolCommon::SetDragging(bool start, const YOSPOINT& point)
{
    const bool closed = m_nHorizontal == 0 && m_nVertical == 0;
    // The one place where the direction is forgotten. An open shade keeps its direction, so the
    // next drag continues along the same axis.
    if (closed)
        m_nDirection = YPT_SHADE_UNCHOSEN;
    if (start && m_nState != YPT_SHADE_DRAGGING)
    {
        m_nState = YPT_SHADE_DRAGGING;
        OnDragStart();
        m_fLastX = point.x;
        m_fLastY = point.y;
    }
    else if (!start && m_nState == YPT_SHADE_DRAGGING)
    {
        m_nState = YPT_SHADE_IDLE;
        // A shade left open keeps the hand cursor of its drag until a crossing or a resize sets
        // another.
        if (closed)
            SetCursor(1);
        OnDragEnd();
    }
    OnShadeChanged();
    Redraw();
}

void YPTBlindToolCommon::DragTo(const YOSPOINT& point)
{
    const int32_t dx = static_cast<int32_t>(std::trunc(point.x - m_fLastX));
    const int32_t dy = static_cast<int32_t>(std::trunc(point.y - m_fLastY));
    if (m_nDirection == YPT_SHADE_UNCHOSEN)
    {
        // Returns without moving the last point, so small steps add up from the press: 3 pixels
        // and then 3 more give dx = 6, which chooses a direction and moves the shade by all 6.
        if (std::abs(dx) <= kWobble && std::abs(dy) <= kWobble)
            return;
        // A tie goes to the vertical axis: dx = 5, dy = 5 picks up or down.
        if (std::abs(dy) < std::abs(dx))
        {
            if (m_nHorizontal != 0)
                m_nDirection = m_nHorizontal < 0 ? YPT_SHADE_LEFT : YPT_SHADE_RIGHT;
            else
                m_nDirection = dx < 1 ? YPT_SHADE_LEFT : YPT_SHADE_RIGHT;
            SetCursor(3);
        }
        else
        {
            if (m_nVertical != 0)
                m_nDirection = m_nVertical < 0 ? YPT_SHADE_UP : YPT_SHADE_DOWN;
            else
                m_nDirection = dy < 1 ? YPT_SHADE_UP : YPT_SHADE_DOWN;
            SetCursor(2);
        }
        OnShadeChanged();
    }
    const int32_t mx = static_cast<int32_t>(std::trunc(0.9 * m_fScreenWidth));
    const int32_t my = static_cast<int32_t>(std::trunc(0.9 * m_fScreenHeight));
    const int32_t oldHorizontal = m_nHorizontal;
    const int32_t oldVertical = m_nVertical;
    // The shade stays on its side: pulled back past closed it stops there.
    switch (m_nDirection)
    {
    case YPT_SHADE_RIGHT:
        // On a screen 1920 wide mx is 1728: offset 1700 with dx = 50 stops at 1728, and offset 20
        // with dx = -50 stops at 0.
        m_nHorizontal = std::min(mx, std::max(0, m_nHorizontal + dx));
        break;
    case YPT_SHADE_LEFT:
        m_nHorizontal = std::max(-mx, std::min(0, m_nHorizontal + dx));
        break;
    case YPT_SHADE_DOWN:
        m_nVertical = std::min(my, std::max(0, m_nVertical + dy));
        break;
    case YPT_SHADE_UP:
        m_nVertical = std::max(-my, std::min(0, m_nVertical + dy));
        break;
    default:
        break;
    }
    // Follows the pointer even when the offset is held at a limit, so the shade moves as soon as
    // the pointer turns back.
    m_fLastX = point.x;
    m_fLastY = point.y;
    if (m_nHorizontal != oldHorizontal || m_nVertical != oldVertical)
    {
        UpdateReveal(oldHorizontal, oldVertical);
        Redraw();
    }
}

void YPTBlindToolCommon::OnPrimaryPress(const YOSPOINT& point)
{
    if (point.y > 0)
        SetDragging(true, point);
}

void YPTBlindToolCommon::OnPrimaryRelease(const YOSPOINT& point)
{
    SetDragging(false, point);
}

void YPTBlindToolCommon::OnSecondaryRelease(const YOSPOINT& point)
{
    SetDragging(false, point);
    ShowMenu(point);
}

void YPTBlindToolCommon::OnPointerMotion(const YOSPOINT& point)
{
    if (m_nState == YPT_SHADE_DRAGGING)
        DragTo(point);
}

void YPTBlindToolCommon::OnCrossing(bool leaving)
{
    // Crossings during a drag are ignored, so the drag survives the pointer passing over the
    // cut-out strip.
    if (leaving && m_nState == YPT_SHADE_IDLE)
    {
        m_nState = YPT_SHADE_OUTSIDE;
        SetCursor(0);
    }
    else if (!leaving && m_nState == YPT_SHADE_OUTSIDE)
    {
        m_nState = YPT_SHADE_IDLE;
        SetCursor(1);
    }
}

void YPTBlindToolCommon::ResizeScreen(float width, float height, const YOSPOINT& pointer)
{
    if (m_nState == YPT_SHADE_DRAGGING)
        SetDragging(false, pointer);
    m_fScreenWidth = width;
    m_fScreenHeight = height;
    // Needed although the offsets are unchanged: with offset -100, a width going from 1920 to 1280
    // moves the strip's left edge from 1820 to 1180.
    UpdateReveal(m_nHorizontal, m_nVertical);
}

YPTPixelRect YPTBlindToolCommon::RevealedStrip() const
{
    const int32_t width = static_cast<int32_t>(m_fScreenWidth);
    const int32_t height = static_cast<int32_t>(m_fScreenHeight);
    const int32_t h = m_nHorizontal;
    const int32_t v = m_nVertical;
    if (h > 0)
        return {0, 0, h, height};
    if (h < 0)
        return {static_cast<int32_t>(std::trunc(h + m_fScreenWidth)), 0, -h, height};
    // Row 0 stays covered, so offset 1 reveals nothing and offset 100 reveals rows 1 to 99.
    if (v > 1)
        return {0, 1, width, v - 1};
    if (v < 0)
        return {0, static_cast<int32_t>(std::trunc(v + m_fScreenHeight)), width, -v};
    return {0, 0, 0, 0};
}

YPTShadeGrip YPTBlindToolCommon::Grip() const
{
    const int32_t h = m_nHorizontal;
    const int32_t v = m_nVertical;
    if (v > 0)
        return {true, true, v, v + 9};
    if (v < 0)
    {
        const int32_t c = static_cast<int32_t>(std::trunc(v + m_fScreenHeight));
        // Both lines lie on the covered side. Height 1080 and offset -100 give c = 980: light on
        // rows 968 to 970, dark on 977 to 979, the strip from 980.
        return {true, true, c - 12, c - 3};
    }
    if (h > 0)
        return {true, false, h, h + 9};
    if (h < 0)
    {
        const int32_t d = static_cast<int32_t>(std::trunc(h + m_fScreenWidth));
        return {true, false, d - 12, d - 3};
    }
    return {false, true, 0, 0};
}

YOSPOINT YPTBlindToolCommon::ButtonsOrigin(float rowWidth) const
{
    const int32_t h = m_nHorizontal;
    const int32_t v = m_nVertical;
    // Keeps the row in the top right corner of what is still covered. Width 1920, offset -100 and
    // a row of 200 give x = 1920 - 100 - 25 - 12 - 200 = 1583.
    const float x = std::trunc(m_fScreenWidth) + std::min(h, 0) - kButtonMargin - (h < 0 ? kInset : 0) - rowWidth;
    const float y = kButtonMargin + std::max(v, 0) + (v > 0 ? kInset : 0);
    return {x, y};
}

YOSPOINT YPTBlindToolCommon::ArrowOrigin(uint32_t bit, int32_t width, int32_t height) const
{
    const float left = kInset + std::max(m_nHorizontal, 0);
    const float right = m_fScreenWidth - kInset + std::min(m_nHorizontal, 0);
    const float top = kInset + std::max(m_nVertical, 0);
    const float bottom = m_fScreenHeight - kInset + std::min(m_nVertical, 0);
    const float cx = (left + right) / 2;
    const float cy = (top + bottom) / 2;
    // An arrow sits at the edge where its drag opens the strip, opposite to where it points: up at
    // the bottom, right at the left edge.
    switch (bit)
    {
    case YPT_SHADE_UP:
        return {cx - width / 2, bottom - height};
    case YPT_SHADE_DOWN:
        return {cx - width / 2, top};
    case YPT_SHADE_LEFT:
        return {right - width, cy - height / 2};
    default:
        return {left, cy - height / 2};
    }
}
