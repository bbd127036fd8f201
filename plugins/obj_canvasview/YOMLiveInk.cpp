/*
 * Turns presses, moves and releases into strokes held in m_live, paints the ink among them into
 * m_image, and copies that image to the window on an expose. SetPage has to come first, because it
 * fixes the window, the transforms and the image size. Both forms of PenDown end in _Start, which
 * stores the stroke; PenMove and PenUp find it by the same input key. Ink goes through _DrawInk
 * and _RedrawInk, which rebuild a rectangle from m_before, while other tools stay out of the image
 * until release and are drawn by Paint. Changes reach the screen through _Flush, once the image
 * and m_live are up to date.
 */
#include "YOMLiveInk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCodes.h"
#include "YOMObjectView.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMInteraction.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// The four fields together identify a stroke. A move or release that differs from its press in one
// of them, flags included, finds no stroke.
std::vector<int32_t> KeyOf(const YWS_INPUT_INFO& input)
{
    return {input.kind, input.id, input.device, input.flags};
}

// An empty rectangle adds nothing. Without that rule the initial bounds {0, 0, 0, 0} joined with
// {50, 60, 70, 80} would give {0, 0, 70, 80} and repaint far too much.
YOSRECT Union(const YOSRECT& a, const YOSRECT& b)
{
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool IsEmpty(const YOSRECT& r)
{
    // Written as a negated test so that a NaN edge also counts as empty.
    return !(r.right > r.left && r.bottom > r.top);
}
} // namespace

YOMLiveInk::YOMLiveInk(YOMEditorToolsManager* manager) : m_manager(manager) {}

YOMLiveInk::~YOMLiveInk() = default;

bool YOMLiveInk::SetPage(YOMObject* page, YOSTransform* transform, YWSWindow* window)
{
    return SetPage(page, transform, window, nullptr);
}

bool YOMLiveInk::SetPage(YOMObject* page, YOSTransform* transform, YWSWindow* window, const YOSRECT* area)
{
    if (window == nullptr || g_oGeometryFactory.IsNull())
        return false;
    float left = 0, top = 0, width = 0, height = 0;
    // An area with an infinite or NaN edge is ignored like a null one, and the whole client area
    // is used with origin (0, 0).
    if (area != nullptr && std::isfinite(area->left) && std::isfinite(area->top) && std::isfinite(area->right) &&
        std::isfinite(area->bottom))
    {
        // The origin is rounded down and the size up, so that whole pixels cover the area: left
        // 10.6 and right 110.2 give origin 10, width 100.2 and an image 101 pixels wide.
        left = std::floor(area->left);
        top = std::floor(area->top);
        width = area->right - left;
        height = area->bottom - top;
    }
    else
        window->GetClientSize(&width, &height);
    // At least one pixel each way, even for a window without size; a width of 0 is left to mean
    // that no size has been set yet.
    const uint32_t w = static_cast<uint32_t>(std::max(1.0f, std::ceil(width)));
    const uint32_t h = static_cast<uint32_t>(std::max(1.0f, std::ceil(height)));
    const bool sameOrigin = left == m_fOriginX && top == m_fOriginY;
    bool sameTransform = false;
    if (!m_transform.IsNull() && transform != nullptr)
    {
        YOSMATRIX a, b;
        m_transform->GetMatrix(a);
        transform->GetMatrix(b);
        // Compares the matrices bit by bit, so even a tiny change of zoom or scroll leads to a new
        // page image.
        sameTransform = std::memcmp(&a, &b, sizeof(YOSMATRIX)) == 0;
    }
    else
        sameTransform = m_transform.IsNull() && transform == nullptr;
    // Nothing changed, so the image is kept. It may still be marked stale; _EnsureImage then
    // redraws it at its next use.
    if (page == m_page.Get() && window == m_window.Get() && sameTransform && sameOrigin && w == m_nWidth &&
        h == m_nHeight && !m_image.IsNull())
        return true;
    m_fOriginX = left;
    m_fOriginY = top;
    m_page = YDKPtr<YOMObject>(page);
    m_window = YDKPtr<YWSWindow>(window);
    m_transform.Release();
    m_inverse.Release();
    m_imageTransform.Release();
    // Copies: the caller may change its transform afterwards.
    g_oGeometryFactory->CreateTransform(&m_transform);
    g_oGeometryFactory->CreateTransform(&m_inverse);
    g_oGeometryFactory->CreateTransform(&m_imageTransform);
    if (m_transform.IsNull() || m_inverse.IsNull() || m_imageTransform.IsNull())
        return false;
    if (transform != nullptr)
    {
        m_transform->Assign(transform);
        // The inverse takes pen positions back to page units in _ToPage.
        m_inverse->SetInverse(transform);
        m_imageTransform->Assign(transform);
    }
    m_imageTransform->Translate(-m_fOriginX, -m_fOriginY);
    // m_image and m_before must have the same size, since _RedrawInk copies a rectangle between
    // them at the same position. They are therefore dropped together, and kept together when only
    // the page or the transform changes.
    if (w != m_nWidth || h != m_nHeight)
    {
        m_image.Release();
        m_before.Release();
        m_nWidth = w;
        m_nHeight = h;
    }
    m_bStale = true;
    return _EnsureImage();
}

void YOMLiveInk::InvalidatePage()
{
    m_bStale = true;
}

void YOMLiveInk::InvalidateRect(const YOSRECT& rect)
{
    // A missing or stale image gets a full redraw anyway, which covers this rectangle.
    if (m_image.IsNull() || m_bStale || g_oGeometryFactory.IsNull())
        return;
    const YOSRECT image = _ToImage(rect);
    // Rounded outwards to whole pixels, then cut to the image; a rectangle wholly outside it ends
    // at the test below.
    const float left = std::max(0.0f, std::floor(image.left)), top = std::max(0.0f, std::floor(image.top));
    const float right = std::min(static_cast<float>(m_nWidth), std::ceil(image.right));
    const float bottom = std::min(static_cast<float>(m_nHeight), std::ceil(image.bottom));
    if (!(right > left && bottom > top))
        return;
    YDKPtr<YOSRectShape> clip;
    if (!g_oGeometryFactory->CreateRectShape(left, top, right, bottom, nullptr, &clip))
        return;
    m_image->SaveState();
    m_image->SetTransform(nullptr);
    m_image->SetClipPath(clip, YGS_CLIP_REPLACE);
    // The painter expects window coordinates, so the origin is added back: with origin 100, image
    // column 5 is passed as 105.
    if (m_pPainter != nullptr)
        m_pPainter->PaintPageImage(m_image, {left + m_fOriginX, top + m_fOriginY, right + m_fOriginX,
                                             bottom + m_fOriginY}, m_fOriginX, m_fOriginY);
    else
    {
        m_image->SetAntialias(1);
        m_image->FillRectangle(left, top, right, bottom, 0xFFFFFFFFu);
        if (!m_page.IsNull())
        {
            _SetViewTransform(m_image);
            m_page->Draw(m_image, 0);
        }
    }
    m_image->RestoreState();
}

void YOMLiveInk::_SetViewTransform(YGSGraphics* graphics)
{
    graphics->SetTransform(m_imageTransform.IsNull() ? m_transform.Get() : m_imageTransform.Get());
}

// Call this before using m_image: it creates the image if there is none and redraws it if it is
// stale. False means that there is no image to draw on.
bool YOMLiveInk::_EnsureImage()
{
    if (g_oGraphicsFactory.IsNull() || m_nWidth == 0)
        return false;
    if (m_image.IsNull())
    {
        if (!g_oGraphicsFactory->CreateOffScreenGraphics(m_nWidth, m_nHeight, &m_image) || m_image.IsNull())
            return false;
        m_bStale = true;
    }
    if (!m_bStale)
        return true;
    // Cleared before painting, so that an InvalidatePage made while the page is drawn stays in
    // force for the next call.
    m_bStale = false;
    m_image->BeginDraw();
    if (m_pPainter != nullptr)
    {
        m_pPainter->PaintPageImage(m_image, GetArea(), m_fOriginX, m_fOriginY);
        ++m_nPageDraws;
    }
    else
    {
        m_image->SetAntialias(1);
        m_image->FillRectangle(0, 0, static_cast<float>(m_nWidth), static_cast<float>(m_nHeight), 0xFFFFFFFFu);
    }
    if (m_pPainter == nullptr && !m_page.IsNull())
    {
        m_image->SaveState();
        _SetViewTransform(m_image);
        m_page->Draw(m_image, 0);
        m_image->RestoreState();
        ++m_nPageDraws;
    }
    // Running strokes outlive a new page image: it becomes the page before
    // them, and they are drawn over it again.
    if (!_HasLiveInk())
        return true;
    if (m_before.IsNull())
        g_oGraphicsFactory->CreateOffScreenGraphics(m_nWidth, m_nHeight, &m_before);
    if (!m_before.IsNull())
    {
        // CopyFromGraphics copies from the object it is called on into its argument: here the
        // fresh page goes from m_image into m_before.
        m_image->CopyFromGraphics(m_before, 0, 0);
        _RedrawInk({0, 0, static_cast<float>(m_nWidth), static_cast<float>(m_nHeight)});
    }
    return true;
}

// False when the input or the transformed point is not finite, or before SetPage has made the
// inverse. Non-finite input leaves *point untouched, which PenUp relies on.
bool YOMLiveInk::_ToPage(float x, float y, YOSPOINT* point)
{
    if (!std::isfinite(x) || !std::isfinite(y) || m_inverse.IsNull())
        return false;
    *point = {x, y};
    m_inverse->TransformPoint(*point);
    return std::isfinite(point->x) && std::isfinite(point->y);
}

// Window rectangle covering the given points and the line width around them. The width is in page
// units, so it is scaled by the square root of the determinant, and two pixels are added for soft
// edges. With zoom 2 and width 3 the margin is 3 * 2 / 2 + 2 = 5, so a point at window (10.5, 20)
// gives {5, 15, 16, 25}.
YOSRECT YOMLiveInk::_Segment(const YOSPOINT* points, uint32_t count, float width)
{
    YOSRECT bounds = {0, 0, 0, 0};
    if (count == 0 || m_transform.IsNull())
        return bounds;
    const double scale = std::sqrt(std::fabs(m_transform->GetM11() * m_transform->GetM22() -
                                             m_transform->GetM12() * m_transform->GetM21()));
    const float margin = static_cast<float>(width * scale / 2 + 2);
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSPOINT p = points[i];
        m_transform->TransformPoint(p);
        const YOSRECT one = {std::floor(p.x - margin), std::floor(p.y - margin), std::ceil(p.x + margin),
                             std::ceil(p.y + margin)};
        bounds = i == 0 ? one : Union(bounds, one);
    }
    return bounds;
}

// Finish the image, m_live and the stroke's bounds before calling this, because Paint builds the
// window's content from them.
void YOMLiveInk::_Flush(const YOSRECT& rect)
{
    if (m_window.IsNull() || IsEmpty(rect))
        return;
    m_window->Invalidate(1, &rect);
    m_window->Update();
}

bool YOMLiveInk::_HasLiveInk() const
{
    for (const auto& entry : m_live)
        if (entry.second.ink)
            return true;
    return false;
}

void YOMLiveInk::_DrawPath(Live& live)
{
    const uint32_t count = live.tool->GetPointCount();
    const YOSPOINT* points = live.tool->GetPoints();
    if (count == 0 || points == nullptr)
        return;
    // Opaque lines are drawn directly from the points with round caps and joins; brushes and
    // translucent ink are left to the tool's own Draw.
    if (live.opaque)
        m_image->DrawLines(points, count, live.color, live.width, live.style, YGS_LINE_CAP_STYLE_ROUND,
                           YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_JOIN_STYLE_ROUND);
    else
        live.tool->Draw(m_image, 0);
}

void YOMLiveInk::_RedrawInk(const YOSRECT& dirty)
{
    YDKPtr<YOSRectShape> clip;
    const YOSRECT at = _ToImage(dirty);
    if (IsEmpty(dirty) || m_before.IsNull() || g_oGeometryFactory.IsNull() ||
        !g_oGeometryFactory->CreateRectShape(at.left, at.top, at.right, at.bottom, nullptr, &clip))
        return;
    std::vector<Live*> running;
    for (auto& entry : m_live)
        if (entry.second.ink)
            running.push_back(&entry.second);
    // m_live is ordered by input key, not by time. Sorting by started keeps a later stroke on top
    // where two cross, whichever inputs drew them.
    std::sort(running.begin(), running.end(), [](const Live* a, const Live* b) { return a->started < b->started; });
    const YOSRECT image = _ToImage(dirty);
    // The copy removes the running ink inside the rectangle before the paths are drawn again. With
    // no stroke running, this only restores the page.
    m_before->CopyFromGraphics(m_image, image.left, image.top, image.right, image.bottom, image.left, image.top);
    m_image->SaveState();
    m_image->SetClipPath(clip, YGS_CLIP_REPLACE);
    _SetViewTransform(m_image);
    for (Live* live : running)
        _DrawPath(*live);
    m_image->RestoreState();
}

// Keeps m_before current when an object is finished while other strokes run; otherwise their next
// _RedrawInk would wipe that object from the image. A null object is ignored.
void YOMLiveInk::_DrawBefore(YOMObject* made)
{
    if (made == nullptr || m_before.IsNull())
        return;
    m_before->SaveState();
    _SetViewTransform(m_before);
    made->Draw(m_before, 0);
    m_before->RestoreState();
}

void YOMLiveInk::_DrawInk(Live& live)
{
    const uint32_t count = live.tool->GetPointCount();
    const YOSPOINT* points = live.tool->GetPoints();
    if (count == 0 || points == nullptr || count == live.drawnPoints)
        return;
    // Only the new segments' bounds change: they come back from the page
    // as it was before the running strokes, and the paths are drawn again
    // clipped to them, so that no pixel takes the ink twice (antialiased
    // edges at the joints, crossings of translucent ink), the pixels are
    // those of the finished stroke drawn in one go, and another input's
    // running stroke keeps its own.
    const uint32_t first = live.drawnPoints == 0 ? 0 : live.drawnPoints - 1;
    const YOSRECT dirty = _Segment(points + first, count - first, live.width);
    _RedrawInk(dirty);
    live.bounds = Union(live.bounds, dirty);
    live.drawnPoints = count;
    _Flush(dirty);
}

bool YOMLiveInk::PenDown(const YWS_INPUT_INFO& input, float x, float y, float, uint32_t tick)
{
    YOSPOINT point;
    if (m_manager.IsNull() || !_EnsureImage() || !_ToPage(x, y, &point))
        return false;
    // Comes after the point was checked, so a press with unusable coordinates leaves the input's
    // earlier stroke running.
    _DropRunning(input);
    YDKPtr<YOMEditorTools> tools;
    if (!m_manager->GetEditorTools(input, &tools) || tools.IsNull())
        return false;
    YDKPtr<YOMToolObject> made;
    const uint32_t tool = tools->CreateToolObject(&made);
    return _Start(input, made, tool, point, tick, 0, 0);
}

bool YOMLiveInk::PenDown(const YWS_INPUT_INFO& input, YOMToolObject* object, uint32_t tool, float x, float y,
                         uint32_t value, uint32_t drawFlags, float grid)
{
    YOSPOINT point;
    if (object == nullptr || !_EnsureImage() || !_ToPage(x, y, &point))
        return false;
    _DropRunning(input);
    return _Start(input, object, tool, point, value, drawFlags, grid);
}

bool YOMLiveInk::_Start(const YWS_INPUT_INFO& input, YOMToolObject* object, uint32_t tool, const YOSPOINT& point,
                        uint32_t value, uint32_t drawFlags, float grid)
{
    Live live;
    live.tool = YDKPtr<YOMToolObject>(object);
    if (live.tool.IsNull() || !live.tool->OnDown(point.x, point.y, value, drawFlags, grid))
        return false;
    // Picks the path for the whole stroke: ink is painted into the image as it grows, while other
    // tools are drawn over the copied image by Paint.
    live.ink = live.tool->GetObjectType() == 0x40;
    live.color = live.tool->GetLineColor();
    live.width = live.tool->GetLineWidth();
    live.style = live.tool->GetLineStyle();
    // The colour's top byte has to be 0xFF as well: 0xFF102030 can be drawn as plain lines,
    // 0x80102030 goes through the tool's Draw.
    live.opaque = live.ink && tool != YOM_TOOL_BRUSH && live.tool->GetTransparency() >= 255 &&
                  (live.color >> 24) == 0xFF;
    live.started = ++m_nStarted;
    if (live.ink)
    {
        // The page before the running strokes, for redrawing their paths
        // over; while others run it is already that.
        if (m_before.IsNull() &&
            (!g_oGraphicsFactory->CreateOffScreenGraphics(m_nWidth, m_nHeight, &m_before) || m_before.IsNull()))
            return false;
        // The new stroke is not in m_live yet, so this asks about the others only. With none
        // running, the image holds just the page and becomes the new m_before.
        if (!_HasLiveInk())
            m_image->CopyFromGraphics(m_before, 0, 0);
    }
    // Stored only now, so that a press failing above leaves no entry behind. The reference is to
    // the stored copy, so the bounds and point count that _DrawInk updates are kept for the next
    // move.
    Live& held = m_live[KeyOf(input)] = live;
    if (held.ink)
        _DrawInk(held);
    else
    {
        held.bounds = held.tool->GetBounds(m_transform);
        _Flush(held.bounds);
    }
    return true;
}

bool YOMLiveInk::PenMove(const YWS_INPUT_INFO& input, float x, float y, float, uint32_t tick)
{
    const auto found = m_live.find(KeyOf(input));
    YOSPOINT point;
    if (found == m_live.end() || !_ToPage(x, y, &point))
        return false;
    Live& live = found->second;
    // When the tool rejects the move nothing is repainted, but the stroke stays in m_live and can
    // go on.
    if (!live.tool->OnMove(point.x, point.y, tick, 0, 0))
        return false;
    if (live.ink)
        _DrawInk(live);
    else
    {
        // The old bounds come back from the image, the shape is drawn anew.
        const YOSRECT now = live.tool->GetBounds(m_transform);
        const YOSRECT dirty = Union(live.bounds, now);
        live.bounds = now;
        _Flush(dirty);
    }
    return true;
}

bool YOMLiveInk::PenUp(const YWS_INPUT_INFO& input, float x, float y, float, uint32_t tick, YOMObject** out)
{
    if (out != nullptr)
        *out = nullptr;
    const auto found = m_live.find(KeyOf(input));
    if (found == m_live.end())
        return false;
    // A release at coordinates that are not finite reaches OnUp as NaN, so the stroke still ends
    // and leaves m_live.
    YOSPOINT point = {NAN, NAN};
    _ToPage(x, y, &point);
    YDKPtr<YOMObject> made;
    found->second.tool->OnUp(point.x, point.y, tick, 0, 0, &made);
    if (found->second.ink && found->second.opaque)
        _DrawInk(found->second); // the last segment, from the tool's own points
    // A copy, since the entry is erased before the repaint. From then on _HasLiveInk, _RedrawInk
    // and Paint see only the strokes still running.
    const Live live = found->second;
    m_live.erase(found);
    const bool others = _HasLiveInk();
    if (live.ink && live.opaque)
    {
        // The image already shows this stroke. If no other ink is running, m_before may stay
        // behind, as the next ink press copies the image into it again.
        if (others)
            _DrawBefore(made);
    }
    else if (!made.IsNull() && (live.ink || others))
    {
        // The finished object joins the page before the running strokes,
        // and its bounds come back from there with those strokes over it.
        const YOSRECT bounds = Union(live.bounds, made->GetBoundsAt(m_transform));
        _DrawBefore(made);
        _RedrawInk(bounds);
        _Flush(bounds);
    }
    else if (!made.IsNull())
    {
        // The image takes the finished object; the window shows the image.
        m_image->SaveState();
        _SetViewTransform(m_image);
        made->Draw(m_image, 0);
        m_image->RestoreState();
        _Flush(Union(live.bounds, made->GetBoundsAt(m_transform)));
    }
    else
    {
        // Nothing was made, so live ink has to be taken out of the image. A shape was never in it,
        // and repainting the window is enough.
        if (live.ink)
            _RedrawInk(live.bounds);
        _Flush(live.bounds);
    }
    // The result tells whether an object was made, even if the caller passed no out.
    if (made.IsNull() || out == nullptr)
        return !made.IsNull();
    *out = made.Detach();
    return true;
}

void YOMLiveInk::Paint(YGSGraphics* graphics, const YOSRECT& dirty)
{
    if (graphics == nullptr || !_EnsureImage())
        return;
    const YOSRECT area = GetArea();
    const float left = std::max(area.left, dirty.left), top = std::max(area.top, dirty.top);
    const float right = std::min(area.right, dirty.right);
    const float bottom = std::min(area.bottom, dirty.bottom);
    // The target is in window coordinates, the source in image pixels: with origin 100, window
    // column 130 is read from image column 30.
    if (right > left && bottom > top)
        m_image->CopyFromGraphics(graphics, left, top, right, bottom, left - m_fOriginX, top - m_fOriginY);
    bool shapes = false;
    for (const auto& entry : m_live)
        shapes = shapes || !entry.second.ink;
    if (!shapes)
        return;
    graphics->SaveState();
    graphics->SetAntialias(1);
    // This draws into the window's graphics, so it takes the page-to-window transform and not the
    // image's shifted one.
    graphics->SetTransform(m_transform);
    for (auto& entry : m_live)
        if (!entry.second.ink)
            entry.second.tool->Draw(graphics, 0);
    graphics->RestoreState();
}

bool YOMLiveInk::IsDown(const YWS_INPUT_INFO& input) const
{
    return m_live.find(KeyOf(input)) != m_live.end();
}

void YOMLiveInk::_DropRunning(const YWS_INPUT_INFO& input)
{
    const auto earlier = m_live.find(KeyOf(input));
    if (earlier == m_live.end())
        return;
    // A press whose stroke before it never got its release: that one is
    // dropped, and its pixels with it.
    const Live dropped = earlier->second;
    // Erased before _RedrawInk, which would otherwise draw the dropped stroke again. The copy
    // above keeps its bounds and tool until the repaint is done.
    m_live.erase(earlier);
    if (dropped.ink)
        _RedrawInk(dropped.bounds);
    _Flush(dropped.bounds);
}
