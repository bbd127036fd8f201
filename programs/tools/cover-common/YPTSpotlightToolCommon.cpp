/*
 * Keeps the hole's centre, size, shape and opacity and turns pointer events and menu commands into
 * changes of them. A press starts a resize or a move depending on HitTest, motion is routed by the
 * state that press set, and a release returns to idle. Sizes are fractions of the screen's shorter
 * side, so the screen extent has to be set before a layout or a resize. A size or shape change
 * runs UpdateLayout and then UpdateHole, which is given the extents from before.
 */
#include "YPTSpotlightToolCommon.h"

#include <algorithm>
#include <cmath>

#include "YDKRegistryKey.h"
#include "YPTSpotlightPainters.h"

namespace
{
const double kMinSize = 0.1;
const double kMaxSize = 0.9;
// The user registry's Applications folder.
const uint32_t kUserScope = 1;
const uint32_t kApplications = 2;
const wchar_t kSettingsKey[] = L"Spotlight";

// Only these two shapes keep separate width and height; the others use one size for both.
bool IsRectangle(uint32_t shape)
{
    return shape == 5 || shape == 6;
}

double ClampSize(double size)
{
    return std::min(kMaxSize, std::max(kMinSize, size));
}

// The size for twice a half extent less the ring, in screen fractions.
double SizeFor(double half, uint32_t border, double shorter)
{
    // Undoes UpdateLayout: a half extent of 172 with a ring of 10 on a side of 1080 gives 324 /
    // 1080 = 0.3. A half extent smaller than the ring gives 0, not a negative size.
    return std::max(0.0, std::trunc(2 * half - 2.0 * border)) / shorter;
}
} // namespace

YPTSpotlightToolCommon::YPTSpotlightToolCommon()
{
    YDKRegistryKey key(kUserScope, kApplications, kSettingsKey);
    YPTSpotlightStored stored;
    int32_t value = 0;
    if (key.GetInt(L"Shape", &value))
        stored.shape = value;
    if (key.GetInt(L"SizeX", &value))
        stored.sizeX = value;
    if (key.GetInt(L"SizeY", &value))
        stored.sizeY = value;
    if (key.GetInt(L"Transparency", &value))
        stored.transparency = value;
    // This only sets fields. A layout here would call RebuildShape, which has no override yet
    // while the base is being built.
    LoadStored(stored);
}

YPTSpotlightToolCommon::~YPTSpotlightToolCommon()
{
    YDKRegistryKey key(kUserScope, kApplications, kSettingsKey);
    if (key.IsNull())
        return;
    // MakeStored fills all four values, so they can be dereferenced below without a check.
    const YPTSpotlightStored stored = MakeStored();
    key.SetInt(L"SizeX", *stored.sizeX);
    key.SetInt(L"SizeY", *stored.sizeY);
    key.SetInt(L"Shape", *stored.shape);
    key.SetInt(L"Transparency", *stored.transparency);
}

void YPTSpotlightToolCommon::LoadStored(const YPTSpotlightStored& stored)
{
    if (stored.shape && *stored.shape >= 1 && *stored.shape <= 6)
        m_nShape = static_cast<uint32_t>(*stored.shape);
    // A size of several screens could not be drawn: sizes stay within the
    // range the tool itself keeps.
    if (stored.sizeX)
        m_fSizeX = std::clamp(*stored.sizeX, 10, 90) / 100.0;
    if (stored.sizeY)
        m_fSizeY = std::clamp(*stored.sizeY, 10, 90) / 100.0;
    // The value holds the opacity, read back to tenths.
    if (stored.transparency && *stored.transparency >= 0 && *stored.transparency <= 255)
        m_fOpacity = std::trunc(*stored.transparency / 255.0 * 10 + 0.5) / 10;
}

YPTSpotlightStored YPTSpotlightToolCommon::MakeStored() const
{
    YPTSpotlightStored stored;
    stored.shape = static_cast<int32_t>(m_nShape);
    stored.sizeX = static_cast<int32_t>(m_fSizeX * 100);
    stored.sizeY = static_cast<int32_t>(m_fSizeY * 100);
    // The fraction is dropped, so 0.9 is stored as 229; LoadStored rounds 229 / 255 to the nearest
    // tenth and gets 0.9 back.
    stored.transparency = static_cast<int32_t>(m_fOpacity * 255);
    return stored;
}

bool YPTSpotlightToolCommon::Exit()
{
    Close();
    return true;
}

void YPTSpotlightToolCommon::SetCentre(float x, float y)
{
    m_fCentreX = x;
    m_fCentreY = y;
}

// Only records the extent; the pixel sizes stay as they were until UpdateLayout runs.
void YPTSpotlightToolCommon::SetScreenExtent(float width, float height)
{
    m_fScreenWidth = width;
    m_fScreenHeight = height;
}

double YPTSpotlightToolCommon::ShorterSide() const
{
    return std::min(m_fScreenWidth, m_fScreenHeight);
}

// Derives the pixel geometry from the sizes, shape and screen. On a 1920 x 1080 screen a size of
// 0.3 gives 324 / 2 = 162, the ring is 10, and the half extent ends as 172.
void YPTSpotlightToolCommon::UpdateLayout()
{
    const double shorter = ShorterSide();
    m_nHalfWidth = static_cast<uint32_t>(static_cast<int64_t>(shorter * m_fSizeX) / 2);
    m_nHalfHeight = static_cast<uint32_t>(static_cast<int64_t>(shorter * m_fSizeY) / 2);
    m_nBorder = static_cast<uint32_t>(shorter * 0.01);
    // A hole too small for its ring has none.
    if (m_nBorder >= std::min(m_nHalfWidth, m_nHalfHeight))
        m_nBorder = 0;
    // This shape has a wider ring: 8 becomes 22. Scaling after the test above keeps a ring of 0 at
    // 0.
    if (m_nShape == 4)
        m_nBorder = static_cast<uint32_t>(m_nBorder * 2.8);
    // From here on the half extents reach to the outside of the ring, which SizeFor and RingZone
    // rely on.
    m_nHalfWidth += m_nBorder;
    m_nHalfHeight += m_nBorder;
    RebuildShape();
}

bool YPTSpotlightToolCommon::SetSize(double value)
{
    if (value < kMinSize || value > kMaxSize)
        return false;
    if (value == GetMeanSize())
        return true;
    // Taken before UpdateLayout overwrites them, since UpdateHole needs the old extents. The null
    // centre says that the hole has not moved.
    const uint32_t oldWidth = m_nHalfWidth;
    const uint32_t oldHeight = m_nHalfHeight;
    m_fSizeX = m_fSizeY = value;
    UpdateLayout();
    UpdateHole(nullptr, oldWidth, oldHeight);
    return true;
}

bool YPTSpotlightToolCommon::SetShape(uint32_t shape)
{
    if (shape == m_nShape)
        return true;
    // The painter is chosen first, so a refusal leaves the shape, sizes and layout as they were.
    const bool selected = SelectPainter(shape);
    if (!selected)
        return false;
    m_nShape = shape;
    // Going from a rectangle of 0.5 by 0.3 to a single-size shape gives 0.4 for both; between the
    // two rectangles the sizes stay.
    if (!IsRectangle(shape))
        m_fSizeX = m_fSizeY = GetMeanSize();
    const uint32_t oldWidth = m_nHalfWidth;
    const uint32_t oldHeight = m_nHalfHeight;
    UpdateLayout();
    UpdateHole(nullptr, oldWidth, oldHeight);
    return selected;
}

bool YPTSpotlightToolCommon::SetOpacity(double value)
{
    if (value < 0 || value > 1)
        return false;
    m_fOpacity = value;
    return ApplyOpacity();
}

void YPTSpotlightToolCommon::OnMenuCommand(uint32_t id)
{
    static const double sizes[] = {0.1, 0.3, 0.5, 0.7, 0.9};
    static const double opacities[] = {1.0, 0.9, 0.8, 0.7};
    // Each range matches its table's length: 200 to 205 select shapes 1 to 6, 302 selects size 0.5
    // and 403 opacity 0.7.
    if (id == 100)
        Exit();
    else if (id >= 200 && id <= 205)
        SetShape(id - 199);
    else if (id >= 300 && id <= 304)
        SetSize(sizes[id - 300]);
    else if (id >= 400 && id <= 403)
        SetOpacity(opacities[id - 400]);
}

// Tells which part of the ring the point is on: 2 above or below the centre, 3 beside it, 4 and 5
// the two diagonals.
uint32_t YPTSpotlightToolCommon::RingZone(const YOSPOINT& point) const
{
    const double dx = point.x - m_fCentreX;
    const double dy = point.y - m_fCentreY;
    // On an axis through the centre the zone stays what it was.
    if (std::fabs(dx) < 0.0001 || std::fabs(dy) < 0.0001)
        return m_nZone;
    if (IsRectangle(m_nShape))
    {
        const int64_t smaller = std::min(m_nHalfWidth, m_nHalfHeight);
        const int64_t border = m_nBorder;
        // The reach of a corner along each side. With half extents of 172 and a ring of 10 it is
        // 20 for shape 5 and 10 + 162 / 4 = 50 for the other. The signed type keeps the
        // subtractions below from wrapping.
        const int64_t f = m_nShape == 5 ? border + border : border + (smaller - border) / 4;
        if (m_nHalfWidth - f > std::fabs(dx))
            return 2;
        if (m_nHalfHeight - f > std::fabs(dy))
            return 3;
        // Screen y grows downwards, so equal signs mean the upper left or lower right corner.
        return (dx <= 0 && dy < 0) || (dx > 0 && dy >= 0) ? 5 : 4;
    }
    // Negating dy makes angles grow anticlockwise. The circle is split into eight sectors of 45
    // degrees, opposite ones sharing a zone: a point to the lower right is at -45 degrees and
    // gives 5.
    const double a = std::atan2(-dy, dx);
    const double e = YPT_PI / 8;
    if ((a >= -e && a < e) || a >= 7 * e || a < -7 * e)
        return 3;
    if ((a >= -3 * e && a < -e) || (a >= 5 * e && a < 7 * e))
        return 5;
    if ((a >= -5 * e && a < -3 * e) || (a >= 3 * e && a < 5 * e))
        return 2;
    return 4;
}

void YPTSpotlightToolCommon::UpdateZone(const YOSPOINT& point)
{
    uint32_t zone = m_nZone;
    switch (m_nState)
    {
    case YPT_SPOTLIGHT_OUTSIDE:
        zone = 0;
        break;
    case YPT_SPOTLIGHT_MOVING:
        zone = 1;
        break;
    case YPT_SPOTLIGHT_IDLE:
        zone = HitTest(point) ? RingZone(point) : 1;
        break;
    // While resizing, the zone follows the pointer's direction even when it is off the ring.
    default:
        zone = RingZone(point);
        break;
    }
    if (zone != m_nZone)
    {
        m_nZone = zone;
        SetCursor(zone);
    }
}

void YPTSpotlightToolCommon::SetResizing(bool start, const YOSPOINT& point)
{
    if (!start)
    {
        // Ending a resize that is not running does nothing, so a release can end both kinds of
        // drag without asking which one runs.
        if (m_nState != YPT_SPOTLIGHT_RESIZING)
            return;
        OnDragEnd();
        m_nState = YPT_SPOTLIGHT_IDLE;
        m_fGripX = m_fGripY = 0;
        return;
    }
    if (m_nState == YPT_SPOTLIGHT_RESIZING)
        return;
    // Ends a move first, so that its bounds are lifted. The two methods call each other only to
    // stop, and a stop does not call back.
    SetMoving(false, point);
    m_nState = YPT_SPOTLIGHT_RESIZING;
    OnDragStart();
    m_fLastX = point.x;
    m_fLastY = point.y;
    // Needs the new state, which makes UpdateZone take the ring zone. For a rectangle this zone
    // decides which sides ResizeTo changes.
    UpdateZone(point);
    const double dx = point.x - m_fCentreX;
    const double dy = point.y - m_fCentreY;
    const double distance = std::hypot(dx, dy);
    // At least 1, so that the grips are not divided by zero before a layout has run.
    const double halfWidth = std::max<uint32_t>(m_nHalfWidth, 1);
    const double halfHeight = std::max<uint32_t>(m_nHalfHeight, 1);
    if (IsRectangle(m_nShape))
    {
        m_fStartDistance = distance / ShorterSide();
        m_fStartSizeX = m_fSizeX;
        m_fStartSizeY = m_fSizeY;
        // The grip is the grabbed point's share of the half extent, so the hole does not jump to
        // the pointer. Grabbed at 167 of 172 it is about 0.97; dragged to 200, the new half extent
        // is about 206.
        m_fGripX = std::fabs(dx) / halfWidth;
        m_fGripY = std::fabs(dy) / halfHeight;
    }
    else
    {
        m_fGripX = distance / halfWidth;
        m_fGripY = distance / halfHeight;
    }
}

void YPTSpotlightToolCommon::ResizeTo(const YOSPOINT& point)
{
    const double shorter = ShorterSide();
    const double oldX = m_fSizeX;
    const double oldY = m_fSizeY;
    const double dx = std::fabs(point.x - m_fCentreX);
    const double dy = std::fabs(point.y - m_fCentreY);
    const double distance = std::hypot(dx, dy);
    if (IsRectangle(m_nShape))
    {
        if (IsKeyDown(YPT_PROPORTION_KEY))
        {
            if (m_fStartDistance > 0)
            {
                const double d = distance / shorter;
                // Both sizes grow by the same factor from where the drag began: a distance going
                // from 0.2 to 0.3 makes each 1.5 times its starting size.
                m_fSizeX = m_fStartSizeX * d / m_fStartDistance;
                m_fSizeY = m_fStartSizeY * d / m_fStartDistance;
            }
        }
        else
        {
            // A side grabbed on its axis has no grip there and keeps its size.
            const bool width = m_nZone == 3 || m_nZone == 4 || m_nZone == 5;
            // Zone 2 changes only the height, zone 3 only the width, and the corners change both.
            const bool height = m_nZone == 2 || m_nZone == 4 || m_nZone == 5;
            if (width && m_fGripX > 0)
                m_fSizeX = SizeFor(dx / m_fGripX, m_nBorder, shorter);
            if (height && m_fGripY > 0)
                m_fSizeY = SizeFor(dy / m_fGripY, m_nBorder, shorter);
        }
    }
    else
    {
        // Here the zone only drives the cursor, so it may change as the pointer goes round. A
        // rectangle keeps the zone it was grabbed in.
        UpdateZone(point);
        if (m_fGripY > 0)
            m_fSizeX = m_fSizeY = SizeFor(distance / m_fGripY, m_nBorder, shorter);
    }
    m_fSizeX = ClampSize(m_fSizeX);
    m_fSizeY = ClampSize(m_fSizeY);
    if (m_fSizeX != oldX || m_fSizeY != oldY)
    {
        const uint32_t oldWidth = m_nHalfWidth;
        const uint32_t oldHeight = m_nHalfHeight;
        UpdateLayout();
        UpdateHole(nullptr, oldWidth, oldHeight);
    }
    m_fLastX = point.x;
    m_fLastY = point.y;
}

void YPTSpotlightToolCommon::SetMoving(bool start, const YOSPOINT& point)
{
    if (!start)
    {
        if (m_nState != YPT_SPOTLIGHT_MOVING)
            return;
        SetMoveBounds(nullptr);
        OnDragEnd();
        m_nState = YPT_SPOTLIGHT_IDLE;
        return;
    }
    if (m_nState == YPT_SPOTLIGHT_MOVING)
        return;
    SetResizing(false, point);
    m_nState = YPT_SPOTLIGHT_MOVING;
    OnDragStart();
    m_fLastX = point.x;
    m_fLastY = point.y;
    // The pointer range that keeps the centre on the screen. With the centre at 960 and a press at
    // 1000, the left bound is 40, where the centre would reach 0.
    const YOSRECT bounds{std::max(0.0f, point.x - m_fCentreX), std::max(0.0f, point.y - m_fCentreY),
                         std::min(m_fScreenWidth, point.x + m_fScreenWidth - m_fCentreX),
                         std::min(m_fScreenHeight, point.y + m_fScreenHeight - m_fCentreY)};
    SetMoveBounds(&bounds);
}

void YPTSpotlightToolCommon::MoveTo(const YOSPOINT& point)
{
    if (point.x == m_fLastX && point.y == m_fLastY)
        return;
    const YOSPOINT old{m_fCentreX, m_fCentreY};
    // Half the hole may leave the screen, its centre may not.
    m_fCentreX = std::clamp(m_fCentreX + point.x - m_fLastX, 0.0f, m_fScreenWidth);
    m_fCentreY = std::clamp(m_fCentreY + point.y - m_fLastY, 0.0f, m_fScreenHeight);
    m_fLastX = point.x;
    m_fLastY = point.y;
    // A move leaves the extents alone, so the current ones are also the old ones.
    UpdateHole(&old, m_nHalfWidth, m_nHalfHeight);
}

void YPTSpotlightToolCommon::OnPrimaryPress(const YOSPOINT& point)
{
    if (HitTest(point))
        SetResizing(true, point);
    else
        SetMoving(true, point);
}

void YPTSpotlightToolCommon::OnPrimaryRelease(const YOSPOINT& point)
{
    SetResizing(false, point);
    SetMoving(false, point);
}

void YPTSpotlightToolCommon::OnSecondaryRelease(const YOSPOINT& point)
{
    // Any drag ends before the menu opens, so later motion does not go on changing the hole.
    OnPrimaryRelease(point);
    ShowMenu(point);
}

void YPTSpotlightToolCommon::OnPointerMotion(const YOSPOINT& point)
{
    if (m_nState == YPT_SPOTLIGHT_RESIZING)
        ResizeTo(point);
    else if (m_nState == YPT_SPOTLIGHT_MOVING)
        MoveTo(point);
    else
        UpdateZone(point);
}

void YPTSpotlightToolCommon::OnCrossing(bool leaving, const YOSPOINT& point)
{
    // Leaving counts only when idle: a drag keeps its state when the pointer crosses the edge, and
    // its release still ends it.
    if (leaving && m_nState == YPT_SPOTLIGHT_IDLE)
        m_nState = YPT_SPOTLIGHT_OUTSIDE;
    else if (!leaving && m_nState == YPT_SPOTLIGHT_OUTSIDE)
        m_nState = YPT_SPOTLIGHT_IDLE;
    else if (m_nState == YPT_SPOTLIGHT_RESIZING)
        return;
    UpdateZone(point);
}
