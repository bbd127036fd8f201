/*
 * Lets the user clip a piece of the desktop out of a screenshot and hands it to listeners as an
 * image object, or as a page when a whole screen is chosen. A start command takes the screenshot,
 * lays out a button bar for each screen and shows the window full screen; mouse events then
 * collect points, and FinishCapture cuts the picture and casts it. Points, bars and screenshot
 * share one coordinate system with its origin at the desktop's top left corner. The active flag
 * gates the input, and status events tell listeners when a capture begins and ends.
 */
#include "YSAScreenCaptureWindow.h"

#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMEvents.h"
#include "YOMObjectGeometry.h"
#include "yom/YOMObjectModel.h"

namespace
{
// The order must match the picture indices used below. Each active picture directly follows its
// normal one, because OnWindowDraw adds 1 to get it.
constexpr const wchar_t* kCapturePictureNames[] = {
    L"IMAGE_SCREEN_CLIP_RECTANGLE", L"IMAGE_SCREEN_CLIP_RECTANGLE_ACTIVE", L"IMAGE_SCREEN_CLIP_ELLIPSE",
    L"IMAGE_SCREEN_CLIP_ELLIPSE_ACTIVE", L"IMAGE_SCREEN_CLIP_POLYGON", L"IMAGE_SCREEN_CLIP_POLYGON_ACTIVE",
    L"IMAGE_SCREEN_CLIP_PAGE", L"IMAGE_SCREEN_CLIP_SEPARATOR", L"IMAGE_SCREEN_CLIP_TAB_LEFT_END",
    L"IMAGE_SCREEN_CLIP_TAB_MIDDLE", L"IMAGE_SCREEN_CLIP_TAB_RIGHT_END"};

// The all-screens and the own-monitor selectors of full screen.
constexpr uint32_t kAllScreens = 0xFFFF0002u;
constexpr uint32_t kOwnMonitor = 0xFFFF0003u;
// Beyond this a desktop is no desktop (X11 coordinates are 16-bit).
constexpr float kLargestDesktop = 32767.0f;
// Code 0 in this group announces a capture about to start, code 1 its end, with or without a
// picture.
constexpr uint32_t kCaptureStatusGroup = 1;
// Code 0 in this group carries a clipped image object, code 2 a page made from a whole screen.
constexpr uint32_t kCaptureResultGroup = 0;

// A missing picture counts as zero wide, so the layout goes on without it. A button of no size
// can't be hit, since CaptureContains leaves out the right and bottom edges.
float CapturePictureWidth(YGSBitmapImage* image)
{
    return image != nullptr ? float(image->GetWidth()) : 0.0f;
}

float CapturePictureHeight(YGSBitmapImage* image)
{
    return image != nullptr ? float(image->GetHeight()) : 0.0f;
}

// Empty means the all-zero reset value, not a lack of area: {5, 5, 5, 5} is not empty.
bool CaptureRectEmpty(const YOSRECT& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Expects upright rectangles, as it takes the smaller left and top and the larger right and
// bottom: {10, 10, 50, 50} with {40, 0, 60, 20} gives {10, 0, 60, 50}.
YOSRECT CaptureUnion(const YOSRECT& a, const YOSRECT& b)
{
    return YOSRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

// Needs at least one point, as the first one seeds the result. The rectangle comes out upright
// whatever the order of the points.
YOSRECT CaptureBoundsOf(std::initializer_list<YOSPOINT> points)
{
    YOSRECT r{points.begin()->x, points.begin()->y, points.begin()->x, points.begin()->y};
    for (const YOSPOINT& p : points)
        r = CaptureUnion(r, YOSRECT{p.x, p.y, p.x, p.y});
    return r;
}

// Left and top edges belong to the rectangle, right and bottom do not, so two boxes that touch
// never both claim a point.
bool CaptureContains(const YOSRECT& r, const YOSPOINT& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
} // namespace

// Only the size counts, not the position: a desktop from -1920 to 1920 is 3840 wide and passes. A
// NaN size fails too, because each comparison with it is false.
bool YSACanCaptureDesktop(const YOSRECT& desktop)
{
    const float width = desktop.right - desktop.left;
    const float height = desktop.bottom - desktop.top;
    return width >= 1.0f && height >= 1.0f && width <= kLargestDesktop && height <= kLargestDesktop;
}

// A null m_pWindow means there is no window to capture with; _StartCapture and FinishCapture then
// return at once. Icon and cursor are optional, and a missing picture just leaves them unset.
YSAScreenCaptureWindow::YSAScreenCaptureWindow()
{
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventCasterControl(&m_caster);
    for (int i = 0; i < kPictureCount; ++i)
        YDKGetImage(kCapturePictureNames[i], &m_pictures[i]);
    if (g_oWindowFactory.IsNull())
        return;
    const wchar_t* name = YDKGetModuleString(L"STR_SCREEN_CAPTURE_WINDOW_NAME");
    if (!g_oWindowFactory->CreateWindow(name != nullptr ? name : L"Screen Capture", 0, 0, 100.0f, 100.0f, 0x18000, 0,
                                        nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    YDKPtr<YGSBitmapImage> icon;
    if (YDKGetImage(L"IMAGE_TOOL_SCREEN_CLIPPING", &icon))
        m_pWindow->SetIcon(icon);
    YDKPtr<YGSBitmapImage> cursor;
    if (YDKGetImage(L"IMAGE_CURSOR_CROSSHAIR", &cursor))
        m_pWindow->SetCursor(cursor, 10.0f, 10.0f);
    m_pWindow->SetFocusable(1);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
}

YSAScreenCaptureWindow::~YSAScreenCaptureWindow()
{
    if (m_pWindow == nullptr)
        return;
    // Whoever let go of us mid-capture, the desktop is given back.
    if (m_pWindow->IsFullScreen())
        m_pWindow->SetFullScreen(0, kOwnMonitor);
    // The callback goes before Destroy, so that tearing the window down does not call into an
    // object that is itself being destroyed.
    if (m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
}

int32_t YSAScreenCaptureWindow::Retain()
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YSAScreenCaptureWindow::Release()
{
    // Acquire and release ordering lets the thread that drops the last reference see what the
    // others wrote before it deletes. The count is kept in a local because no member may be
    // touched after the delete.
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

// Answers only to the base interface id. The output is cleared first, so a refused caller finds
// null, and a successful one gets a reference of its own to release.
YOSBOOL YSAScreenCaptureWindow::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    *out = static_cast<YOSInterface*>(static_cast<YOSEventCaster*>(this));
    Retain();
    return 1;
}

// Listeners live in the caster control; if the event factory gave none, this and the next two
// methods answer 0.
YOSBOOL YSAScreenCaptureWindow::AddListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->AddListener(listener);
}

YOSBOOL YSAScreenCaptureWindow::RemoveListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->RemoveListener(listener);
}

YOSBOOL YSAScreenCaptureWindow::HasListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->HasListener(listener);
}

void YSAScreenCaptureWindow::_Cast(uint32_t group, uint32_t code, YOSInterface* object)
{
    // Listeners may let go of us while they run.
    YDKPtr<YSAScreenCaptureWindow> self(this);
    CastObjectViewEvent(m_caster.Get(), static_cast<YOSEventCaster*>(this), group, code, object);
}

void YSAScreenCaptureWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender != m_pWindow)
        return;
    switch (id)
    {
    case YSA_CAPTURE_START: _StartCapture(); break;
    case YSA_CAPTURE_CANCEL: FinishCapture(true); break;
    case YSA_CAPTURE_REDRAW:
        // Several changes may gather in m_dirty before a redraw command arrives. The first command
        // repaints them together and resets the rectangle, so later ones find it empty and do
        // nothing.
        if (!CaptureRectEmpty(m_dirty))
        {
            NormalizeRect(m_dirty);
            // The outline's stroke reaches a little past its points, hence the margin of 2: {10,
            // 10, 50, 50} is repainted as {8, 8, 52, 52}.
            const YOSRECT area = YDKInflateRect(m_dirty.left, m_dirty.top, m_dirty.right, m_dirty.bottom, 2.0f);
            m_pWindow->Invalidate(2, &area);
            m_dirty = YOSRECT{};
        }
        break;
    default: break; // other commands are not ours
    }
}

void YSAScreenCaptureWindow::_StartCapture()
{
    if (m_pWindow == nullptr)
        return;
    // Holds a reference for the whole method, since a listener may drop the last outside one
    // during a cast and members are still used afterwards.
    YDKPtr<YSAScreenCaptureWindow> self(this);
    // A window still on show is put away first. Listeners thus see the old capture end before the
    // new one begins, and the window stays out of its own screenshot.
    if (m_pWindow->IsVisible())
    {
        _Hide();
        _Cast(kCaptureStatusGroup, 1, nullptr);
    }
    m_bActive = false;
    m_bPressed = false;
    // Cast before _Layout takes the screenshot, so whatever listeners change on screen in response
    // comes first.
    _Cast(kCaptureStatusGroup, 0, nullptr);
    if (!_Layout())
    {
        // The start was already announced, so the failure has to cast the end as well.
        m_screenshot.Release();
        _Cast(kCaptureStatusGroup, 1, nullptr);
        return;
    }
    m_nShape = YSA_CAPTURE_RECTANGLE;
    m_dirty = YOSRECT{};
    m_pWindow->SetFullScreen(1, kAllScreens);
    m_pWindow->Show(1);
    m_pWindow->Activate();
    // Set last: size events that arrive while the window goes full screen then return early
    // instead of taking a second screenshot.
    m_bActive = true;
}

// Drops everything left from the last capture, then takes a new screenshot and places the bars. It
// returns false when the desktop can't be measured or captured, and both callers then end the
// capture.
bool YSAScreenCaptureWindow::_Layout()
{
    m_points.clear();
    m_bStarted = false;
    m_bScreen = false;
    m_tabs.clear();
    m_separators.clear();
    m_buttons.clear();
    m_screens.clear();
    m_screenshot.Release();
    if (g_oWindowSystem.IsNull())
        return false;
    YOSRECT desktop{};
    if (!g_oWindowSystem->GetScreenRect(0, kAllScreens, &desktop))
        return false;
    const float width = desktop.right - desktop.left;
    const float height = desktop.bottom - desktop.top;
    if (!YSACanCaptureDesktop(desktop))
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YOSEventCaster*>(this), L"Desktop (%f, %f, %f, %f) cannot be captured",
                double(desktop.left), double(desktop.top), double(desktop.right), double(desktop.bottom));
        return false;
    }
    if (!g_oWindowSystem->CaptureScreen(desktop.left, desktop.top, width, height, &m_screenshot) ||
        m_screenshot.IsNull())
        return false;
    YGSBitmapImage* left = m_pictures[kTabLeft];
    YGSBitmapImage* separator = m_pictures[kSeparator];
    const float tabWidth = CapturePictureWidth(left) + CapturePictureWidth(m_pictures[kTabMiddle]) +
                           CapturePictureWidth(m_pictures[kTabRight]);
    const float tabHeight = CapturePictureHeight(left);
    const float b = CapturePictureWidth(m_pictures[kRectangle]);
    const float k = CapturePictureHeight(m_pictures[kRectangle]);
    const uint32_t count = g_oWindowSystem->GetScreenCount();
    for (uint32_t s = 0; s < count; ++s)
    {
        YOSRECT screen{};
        // A skipped screen adds to none of the lists. That keeps one entry per screen in
        // m_screens, m_tabs and m_separators and four in m_buttons, which the index arithmetic in
        // the mouse and draw code relies on.
        if (!g_oWindowSystem->GetScreenRect(0, s, &screen))
            continue;
        // Screen coordinates become screenshot coordinates: if the desktop starts at -1920, a
        // screen whose left edge is 0 begins at 1920 in the picture.
        const float l = screen.left - desktop.left;
        const float t = screen.top - desktop.top;
        const float r = screen.right - desktop.left;
        m_screens.push_back(YOSRECT{l, t, r, screen.bottom - desktop.top});
        // Centres the bar on its screen: a 300 wide bar on a 1920 wide screen starts 960 - 150 =
        // 810 from the left edge.
        const float x = l + (r - l) / 2.0f - tabWidth / 2.0f;
        m_tabs.push_back(YOSRECT{x, t, x + tabWidth, t + tabHeight});
        const float y = t + 7.0f;
        // The row starts 4 inside the left end piece. With buttons 30 wide the shapes sit at
        // offsets 0, 34 and 68 and the separator at 3 * 34 + 4 = 106; if that is 2 wide, the page
        // button follows at 116.
        const float x1 = x + CapturePictureWidth(left) - 4.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float bx = x1 + float(i) * (b + 4.0f);
            m_buttons.push_back(YOSRECT{bx, y, bx + b, y + k});
        }
        const float sx = x1 + 3.0f * (b + 4.0f) + 4.0f;
        m_separators.push_back(
            YOSRECT{sx, y, sx + CapturePictureWidth(separator), y + CapturePictureHeight(separator)});
        const float px = sx + CapturePictureWidth(separator) + 8.0f;
        // Pushed after the three shapes, so within each group of four the page button has index 3.
        m_buttons.push_back(YOSRECT{px, y, px + b, y + k});
    }
    return true;
}

// True only for the pointer that made the press; moves and releases of another one must not end up
// in its outline.
bool YSAScreenCaptureWindow::_SameInput(int32_t kind, int32_t id, int32_t device, int32_t flags) const
{
    return m_input[0] == kind && m_input[1] == id && m_input[2] == device && m_input[3] == flags;
}

// Non-finite coordinates are dropped, as they would spoil the bounds. Once the limit is reached
// the last point is replaced, so the outline still follows the pointer without growing.
void YSAScreenCaptureWindow::_AddPoint(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const YOSPOINT point{x, y};
    if (m_points.size() >= YSA_CAPTURE_MAX_POINTS)
        m_points.back() = point;
    else
        m_points.push_back(point);
    const YOSRECT one{x, y, x, y};
    // The first point restarts the bounds, so clearing m_points is enough to begin a new outline.
    // After that they only grow, even when a point is replaced.
    m_polygonBounds = m_points.size() == 1 ? one : CaptureUnion(m_polygonBounds, one);
}

// Each move is stored, but for a rectangle or ellipse only the first and last points count: (10,
// 10), (90, 5), (60, 40) gives {10, 10, 60, 40}. Fewer than two points make no shape.
bool YSAScreenCaptureWindow::_ShapeBounds(YOSRECT* out) const
{
    if (m_points.size() < 2)
        return false;
    if (!m_bScreen && m_nShape == YSA_CAPTURE_POLYGON)
        *out = m_polygonBounds;
    else
        *out = CaptureBoundsOf({m_points.front(), m_points.back()});
    return true;
}

// Gives null for fewer than two points. A rectangle is built in drag order and may run right to
// left, so callers must not assume its edges are sorted.
YDKPtr<YOSShape> YSAScreenCaptureWindow::_CurrentShape() const
{
    YDKPtr<YOSShape> shape;
    if (m_points.size() < 2 || g_oGeometryFactory.IsNull())
        return shape;
    const YOSPOINT& a = m_points.front();
    const YOSPOINT& b = m_points.back();
    // A whole screen is always cut as a rectangle, whichever shape button is active.
    if (m_bScreen || m_nShape == YSA_CAPTURE_RECTANGLE)
    {
        YDKPtr<YOSRectShape> rect;
        g_oGeometryFactory->CreateRectShape(a.x, a.y, b.x, b.y, nullptr, &rect);
        shape = YDKPtr<YOSShape>(rect.Get());
    }
    else if (m_nShape == YSA_CAPTURE_ELLIPSE)
    {
        YDKPtr<YOSEllipticShape> ellipse;
        g_oGeometryFactory->CreateEllipticShape(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                                std::max(a.y, b.y), nullptr, &ellipse);
        shape = YDKPtr<YOSShape>(ellipse.Get());
    }
    else if (m_nShape == YSA_CAPTURE_POLYGON)
    {
        YDKPtr<YOSPolygonShape> polygon;
        g_oGeometryFactory->CreatePolygonShape(m_points.data(), uint32_t(m_points.size()), nullptr, &polygon);
        shape = YDKPtr<YOSShape>(polygon.Get());
    }
    else
        YDK_LOG(YOS_LOG_ERROR, static_cast<const YOSEventCaster*>(this), L"Screen Clipping Capture Type UNDEFINED!\n");
    return shape;
}

void YSAScreenCaptureWindow::_AddDirty(const YOSRECT& rect)
{
    m_dirty = CaptureRectEmpty(m_dirty) ? rect : CaptureUnion(m_dirty, rect);
    m_lastFlush = rect;
    if (!g_oWindowSystem.IsNull() && m_pWindow != nullptr)
        g_oWindowSystem->SendCommand(m_pWindow, YSA_CAPTURE_REDRAW, 3);
}

void YSAScreenCaptureWindow::OnWindowMouseDown(YWSWindow* sender, uint8_t button, float x, float y, int32_t kind,
                                               int32_t id, int32_t device, int32_t flags, uint32_t)
{
    // While one press is held, any further press is ignored; the first pointer owns the outline
    // until it is released.
    if (sender != m_pWindow || !m_bActive || button != YWS_BUTTON_LEFT || m_bPressed)
        return;
    m_bPressed = true;
    m_input[0] = kind;
    m_input[1] = id;
    m_input[2] = device;
    m_input[3] = flags;
    m_points.clear();
    _AddPoint(x, y);
}

void YSAScreenCaptureWindow::OnWindowMouseMove(YWSWindow* sender, uint8_t button, float x, float y, int32_t kind,
                                               int32_t id, int32_t device, int32_t flags, uint32_t)
{
    if (sender != m_pWindow || !m_bPressed || button != YWS_BUTTON_LEFT || !_SameInput(kind, id, device, flags))
        return;
    // Measured before the new point goes in, because the old outline must be repainted as well.
    YOSRECT old{};
    const bool hadShape = _ShapeBounds(&old);
    bool redraw = false;
    YOSRECT region{};
    if (m_bStarted)
    {
        redraw = true;
        if (m_nShape == YSA_CAPTURE_POLYGON && !m_points.empty())
        {
            // Only the new segment and the closing edge change; a full
            // outline moves its last point, whose old segment goes too.
            const YOSPOINT last = m_points.back();
            const YOSPOINT before = m_points.size() >= 2 ? m_points[m_points.size() - 2] : last;
            const bool replaces = m_points.size() >= YSA_CAPTURE_MAX_POINTS;
            _AddPoint(x, y);
            const YOSPOINT now = m_points.back();
            // With the last point at (50, 50), the new one at (60, 55) and the first at (10, 10),
            // the area to repaint is {10, 10, 60, 55}.
            YOSRECT segment = CaptureBoundsOf({replaces ? before : last, now, m_points.front()});
            if (replaces)
                segment = CaptureUnion(segment, CaptureBoundsOf({last}));
            _AddDirty(segment);
            return;
        }
        region = old;
    }
    else if (hadShape)
    {
        NormalizeRect(old);
        const float w = old.right - old.left;
        const float h = old.bottom - old.top;
        // Either direction is enough to turn a press into a drag. The second test also accepts
        // distances within 0.001 of 16, so 15.9995 counts in spite of float rounding. The distance
        // covers the points stored before this move.
        const auto reaches = [](float d) { return d > YSA_CAPTURE_DRAG_THRESHOLD || std::fabs(d - 16.0f) <= 0.001f; };
        if (reaches(w) || reaches(h))
        {
            // The tab bars disappear with the start.
            m_bStarted = true;
            redraw = true;
            region = old;
            for (const YOSRECT& tab : m_tabs)
                region = CaptureUnion(region, tab);
        }
    }
    _AddPoint(x, y);
    if (!redraw)
        return;
    YOSRECT now{};
    // Old and new outlines are joined so that a shrinking shape leaves no trail: going from {10,
    // 10, 90, 90} to {10, 10, 60, 60} still repaints out to 90.
    if (_ShapeBounds(&now))
        region = CaptureUnion(region, NormalizeRect(now));
    _AddDirty(region);
}

void YSAScreenCaptureWindow::OnWindowMouseUp(YWSWindow* sender, uint8_t button, float x, float y, int32_t kind,
                                             int32_t id, int32_t device, int32_t flags, uint32_t)
{
    if (sender != m_pWindow || !m_bPressed || button != YWS_BUTTON_LEFT || !_SameInput(kind, id, device, flags))
        return;
    m_bPressed = false;
    m_input[0] = 1;
    m_input[1] = -1;
    m_input[2] = -1;
    m_input[3] = 1;
    _AddPoint(x, y);
    // Tested before the buttons, so a drag that happened to begin on a button still captures.
    if (m_bStarted)
    {
        FinishCapture(false);
        return;
    }
    if (m_points.empty())
    {
        FinishCapture(false);
        return;
    }
    // The place of the press decides which button is meant, not that of the release, so slipping
    // off a button by a few pixels still counts.
    const YOSPOINT first = m_points.front();
    for (size_t i = 0; i < m_buttons.size(); ++i)
    {
        if (!CaptureContains(m_buttons[i], first))
            continue;
        // Button 6 is 6 / 4 = 1, the second screen, and 6 % 4 = 2, its polygon button. The first
        // three positions double as shape values for m_nShape.
        const size_t screen = i / 4;
        const uint32_t k = uint32_t(i % 4);
        if (k == 3)
        {
            const YOSRECT& r = m_screens[screen];
            // Makes the click look like a finished drag from corner to corner. The flags must be
            // set before FinishCapture, because _ClippedImage returns nothing unless a drag has
            // started.
            m_points.assign({YOSPOINT{r.left, r.top}, YOSPOINT{r.right, r.bottom}});
            m_bScreen = true;
            m_bStarted = true;
            FinishCapture(false);
        }
        else
        {
            m_nShape = k;
            // Without this the press and release points could form a tiny shape, and OnWindowDraw
            // would show that instead of the bars.
            m_points.clear();
            YOSRECT tabs = m_tabs.empty() ? YOSRECT{} : m_tabs.front();
            // The chosen shape is highlighted on each screen's bar, so all the bars need a
            // repaint.
            for (const YOSRECT& tab : m_tabs)
                tabs = CaptureUnion(tabs, tab);
            m_dirty = CaptureRectEmpty(m_dirty) ? tabs : CaptureUnion(m_dirty, tabs);
            if (!g_oWindowSystem.IsNull())
                g_oWindowSystem->SendCommand(m_pWindow, YSA_CAPTURE_REDRAW, 3);
        }
        return;
    }
    // A click beside every button: nothing was drawn, nothing is captured.
    FinishCapture(false);
}

// Reads the points and the screenshot, so it must run before FinishCapture drops them. Null means
// there is nothing to deliver.
YDKPtr<YGSBitmapImage> YSAScreenCaptureWindow::_ClippedImage() const
{
    YDKPtr<YGSBitmapImage> result;
    if (!m_bStarted || m_screenshot.IsNull() || g_oGraphicsFactory.IsNull())
        return result;
    YDKPtr<YOSShape> shape = _CurrentShape();
    if (shape.IsNull())
        return result;
    const YOSRECT bounds = shape->GetBounds();
    // Rounds outwards to whole pixels and stays within the screenshot: edges at 10.4 and 50.2
    // become 10 and 51, a width of 41, and a left edge of -3 becomes 0.
    const float left = std::max(0.0f, std::floor(std::min(bounds.left, bounds.right)));
    const float top = std::max(0.0f, std::floor(std::min(bounds.top, bounds.bottom)));
    const float right = std::min(float(m_screenshot->GetWidth()), std::ceil(std::max(bounds.left, bounds.right)));
    const float bottom = std::min(float(m_screenshot->GetHeight()), std::ceil(std::max(bounds.top, bounds.bottom)));
    // A drag flat along a whole pixel line ends here: top and bottom both 20 give a height of 0.
    if (!(right > left && bottom > top))
        return result;
    const uint32_t width = uint32_t(right - left);
    const uint32_t height = uint32_t(bottom - top);
    YDKPtr<YGSGraphics> graphics;
    if (!g_oGraphicsFactory->CreateBitmapImage(width, height, &graphics) || graphics.IsNull())
        return result;
    YDKPtr<YOSTransform> shift;
    if (!g_oGeometryFactory.IsNull())
        g_oGeometryFactory->CreateTranslation(-double(left), -double(top), &shift);
    // The shape is in desktop coordinates but the new bitmap starts at its own 0, 0, so the clip
    // moves by the same amount as the picture part drawn below.
    shape->SetTransform(shift);
    graphics->SetAntialias(0);
    graphics->SetClipPath(shape, YGS_CLIP_REPLACE);
    // Outside the shape the new bitmap stays transparent.
    graphics->DrawImagePart(m_screenshot, left, top, right, bottom, 0, 0);
    YGSBitmapImage* drawn = nullptr;
    if (graphics->GetImage(&drawn) && drawn != nullptr)
        result = YDKPtr<YGSBitmapImage>(drawn);
    return result;
}

// Hidden first, so that the change back from full screen is not seen.
void YSAScreenCaptureWindow::_Hide()
{
    m_pWindow->Show(0);
    m_pWindow->SetFullScreen(0, kOwnMonitor);
}

void YSAScreenCaptureWindow::FinishCapture(bool cancel)
{
    if (!m_bActive || m_pWindow == nullptr)
        return;
    YDKPtr<YSAScreenCaptureWindow> self(this);
    // Cleared early because hiding the window or casting an event can lead back here; a nested
    // call then returns at the first test.
    m_bActive = false;
    m_bPressed = false;
    // Without points there is no shape and so no image, which leads to the end status with no
    // result cast.
    if (cancel)
        m_points.clear();
    _Hide();
    YDKPtr<YGSBitmapImage> image = _ClippedImage();
    m_screenshot.Release();
    m_points.clear();
    YDKPtr<YOMObjectFactory> factory = YOMGlobals().objectFactory;
    YDKPtr<YOMObject> object;
    if (image.IsNull() || factory.IsNull() || !factory->CreateImageObject(nullptr, 0, 0, image, &object) ||
        object.IsNull())
    {
        _Cast(kCaptureStatusGroup, 1, nullptr);
        return;
    }
    YOSBOOL delivered = 0;
    // m_bScreen has to survive until here, as it decides the kind of result. A whole screen
    // becomes a page of the picture's size, with the picture as background and an empty layer
    // added on top.
    if (m_bScreen)
    {
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> layer;
        if (!factory->CreatePage(nullptr, float(image->GetWidth()), float(image->GetHeight()), 0xFFFFFFFFu, nullptr,
                                 &page) ||
            page.IsNull())
            delivered = 1; // nothing to deliver
        else
        {
            if (factory->CreateLayer(nullptr, nullptr, &layer) && !layer.IsNull())
                page->AppendChild(layer);
            page->SetActiveChildIndex(0);
            page->SetBackgroundImage(object, 17);
            delivered = 1;
            _Cast(kCaptureResultGroup, 2, static_cast<YOMObject*>(page.Get()));
        }
    }
    else
    {
        delivered = 1;
        _Cast(kCaptureResultGroup, 0, object.Get());
    }
    m_bScreen = false;
    m_bStarted = false;
    // Comes after the result, so listeners have the picture before they are told that the capture
    // is over.
    _Cast(kCaptureStatusGroup, delivered ? 1 : 2, nullptr);
}

void YSAScreenCaptureWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top,
                                          int32_t right, int32_t bottom)
{
    if (sender != m_pWindow || graphics == nullptr || m_screenshot.IsNull() || g_oGeometryFactory.IsNull())
        return;
    // Drawing is limited to the area the window asked for; the screenshot goes down first, then
    // the veil, then the outline or the bars.
    YDKPtr<YOSRectShape> paint;
    g_oGeometryFactory->CreateRectShape(float(left), float(top), float(right), float(bottom), nullptr, &paint);
    graphics->SetClipPath(paint, YGS_CLIP_REPLACE);
    graphics->DrawImagePart(m_screenshot, float(left), float(top), float(right), float(bottom), float(left),
                            float(top));
    YDKPtr<YOSShape> shape = _CurrentShape();
    if (!shape.IsNull())
    {
        const YOSRECT b = shape->GetBounds();
        // A shape with no width or no height counts as none, as there is no area to leave clear of
        // the veil.
        if (std::fabs(b.right - b.left) < 0.0001f || std::fabs(b.bottom - b.top) < 0.0001f)
            shape.Release();
    }
    const bool polygon = !m_bScreen && m_nShape == YSA_CAPTURE_POLYGON;
    // Cuts the shape out of the clip so the veil leaves the selection bright. A polygon under way
    // is not cut out; the veil covers it and only its line is drawn.
    if (!shape.IsNull() && !polygon)
        graphics->SetClipPath(shape, YGS_CLIP_EXCLUDE);
    graphics->FillRectangle(0, 0, float(m_screenshot->GetWidth()), float(m_screenshot->GetHeight()),
                            YSA_CAPTURE_VEIL);
    // Puts the full paint area back; with the shape still excluded, the part of the outline that
    // falls inside it would be lost.
    graphics->SetClipPath(paint, YGS_CLIP_REPLACE);
    if (!shape.IsNull())
    {
        if (polygon)
            graphics->DrawLines(m_points.data(), uint32_t(m_points.size()), 0xFF000000u, 1.0f, 0, 2, 2, 2);
        else
            graphics->DrawPolygon(shape, 0xFF000000u, 0.0f, 0, 2);
    }
    else if (!m_bStarted)
    {
        for (size_t s = 0; s < m_tabs.size(); ++s)
        {
            float x = m_tabs[s].left;
            const float y = m_tabs[s].top;
            // The pieces are laid side by side, and a missing one takes no room, which agrees with
            // the bar width worked out in _Layout.
            for (int part : {int(kTabLeft), int(kTabMiddle), int(kTabRight)})
                if (!m_pictures[part].IsNull())
                {
                    graphics->DrawImage(m_pictures[part], x, y);
                    x += CapturePictureWidth(m_pictures[part]);
                }
            if (!m_pictures[kSeparator].IsNull())
                graphics->DrawImage(m_pictures[kSeparator], m_separators[s].left, m_separators[s].top);
            const int normal[] = {kRectangle, kEllipse, kPolygon, kPage};
            for (uint32_t k = 0; k < 4 && 4 * s + k < m_buttons.size(); ++k)
            {
                // With shape 1 chosen, k = 1 takes the ellipse index plus 1, its active picture.
                // The page button has no active picture, hence the limit k < 3.
                const int picture = k < 3 && k == m_nShape ? normal[k] + 1 : normal[k];
                if (!m_pictures[picture].IsNull())
                    graphics->DrawImage(m_pictures[picture], m_buttons[4 * s + k].left, m_buttons[4 * s + k].top);
            }
        }
    }
    graphics->SetClipPath(nullptr, YGS_CLIP_REPLACE);
}

// Escape discards even a drag under way. With no capture running FinishCapture returns at once.
void YSAScreenCaptureWindow::OnWindowKeyDown(YWSWindow* sender, uint8_t key)
{
    if (sender == m_pWindow && key == YWS_KEY_ESCAPE)
        FinishCapture(true);
}

void YSAScreenCaptureWindow::OnWindowClose(YWSWindow* sender, uint8_t* answer)
{
    if (sender != m_pWindow)
        return;
    // Finishes instead of cancelling, so a drag that has already started is still clipped and
    // delivered.
    FinishCapture(false);
    if (answer != nullptr)
        *answer = 1;
}

void YSAScreenCaptureWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender != m_pWindow || !m_bActive || m_screenshot.IsNull() || g_oWindowSystem.IsNull())
        return;
    // The window's own size passes through steps on its way to full screen;
    // only a desktop of another size (a monitor came or went) is captured
    // and laid out again.
    YOSRECT desktop{};
    if (!g_oWindowSystem->GetScreenRect(0, kAllScreens, &desktop))
        return;
    if (std::fabs(desktop.right - desktop.left - float(m_screenshot->GetWidth())) >= 0.0001f ||
        std::fabs(desktop.bottom - desktop.top - float(m_screenshot->GetHeight())) >= 0.0001f)
    {
        // A new layout throws away the drag in progress, since its points belong to the old
        // screenshot. If it fails, the capture is cancelled, which also takes the window down.
        if (!_Layout())
            FinishCapture(true);
    }
}
