// The screen capture window: freezes the desktop into an image, covers every
// monitor with it under a grey veil, offers a tab bar per monitor to pick the
// clip shape (rectangle, ellipse, freehand polygon, or a whole monitor) and
// hands what the user clips to its listeners as object-view events: status
// (group 1: 0 started, 1 ended, 2 delivery failed) and result (group 0:
// kind 0 an image object for the current page, kind 2 a new page).
//
// GTK thread only, except the caster's reference count. The object lives as
// long as its document manager, which ends a running capture (FinishCapture
// with cancel) before letting go; the destructor leaves full screen in any
// case.
#pragma once

#include <atomic>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSEvents.h"
#include "YOSGeometry.h"
#include "ygs/YGSGraphics.h"

class YOSShape;

// Commands of the window (YWSWindowSystem::PostCommand with flags 3).
constexpr uint16_t YSA_CAPTURE_START = 0;
constexpr uint16_t YSA_CAPTURE_CANCEL = 1;
constexpr uint16_t YSA_CAPTURE_REDRAW = 2;

// Shapes.
constexpr uint32_t YSA_CAPTURE_RECTANGLE = 0;
constexpr uint32_t YSA_CAPTURE_ELLIPSE = 1;
constexpr uint32_t YSA_CAPTURE_POLYGON = 2;

// A freehand outline keeps at most this many points; later points replace
// the last one, so a long drag costs neither memory nor repaint time.
constexpr size_t YSA_CAPTURE_MAX_POINTS = 10000;
// The drag that makes a press a capture, in window units.
constexpr float YSA_CAPTURE_DRAG_THRESHOLD = 16.0f;
// The veil: grey at three quarters opacity.
constexpr uint32_t YSA_CAPTURE_VEIL = 0xC0C0C0C0u;

// Whether a desktop rectangle can be captured: at least 1 x 1 and at most
// 32767 in each direction (a monitor reported as 0 x 0 or a layout beyond
// X11's coordinates makes no bitmap; the capture fails instead).
bool YSACanCaptureDesktop(const YOSRECT& desktop);

class YSAScreenCaptureWindow final : public YDKWindow<YWSWindow>, public YOSEventCaster
{
public:
    YSAScreenCaptureWindow();

    int32_t Retain() override;
    int32_t Release() override;
    // Answers only the id of YOSInterface itself.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;

    // The window of the window system (not retained); null without a display.
    YWSWindow* GetWindow() const { return m_pWindow; }
    bool IsActive() const { return m_bActive; }
    bool IsStarted() const { return m_bStarted; }
    uint32_t GetShape() const { return m_nShape; }
    size_t GetPointCount() const { return m_points.size(); }
    // The area of the last redraw sent for a move (window units), for checks.
    YOSRECT GetLastFlush() const { return m_lastFlush; }
    // The tab and button rectangles of the last layout (button k of screen s
    // at 4s + k).
    const std::vector<YOSRECT>& GetTabRects() const { return m_tabs; }
    const std::vector<YOSRECT>& GetButtonRects() const { return m_buttons; }

    // Ends a running capture: with cancel nothing is captured.
    void FinishCapture(bool cancel);

    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t button, float x, float y, int32_t kind, int32_t id,
                           int32_t device, int32_t flags, uint32_t value) override;
    void OnWindowMouseMove(YWSWindow* sender, uint8_t button, float x, float y, int32_t kind, int32_t id,
                           int32_t device, int32_t flags, uint32_t value) override;
    void OnWindowMouseUp(YWSWindow* sender, uint8_t button, float x, float y, int32_t kind, int32_t id,
                         int32_t device, int32_t flags, uint32_t value) override;
    void OnWindowKeyDown(YWSWindow* sender, uint8_t key) override;
    void OnWindowClose(YWSWindow* sender, uint8_t* answer) override;
    void OnWindowSize(YWSWindow* sender) override;

private:
    ~YSAScreenCaptureWindow() override;

    void _StartCapture();
    // False when the desktop cannot be captured (no monitor, an empty or a
    // giant desktop): the capture then ends at once.
    bool _Layout();
    bool _SameInput(int32_t kind, int32_t id, int32_t device, int32_t flags) const;
    // Adds the point (a full polygon replaces its last one).
    void _AddPoint(float x, float y);
    // Bounds of the current shape; false with fewer than two points.
    bool _ShapeBounds(YOSRECT* out) const;
    YDKPtr<YOSShape> _CurrentShape() const;
    YDKPtr<YGSBitmapImage> _ClippedImage() const;
    void _AddDirty(const YOSRECT& rect);
    void _Cast(uint32_t group, uint32_t code, YOSInterface* object);
    void _Hide();

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YOSEventCasterControl> m_caster;
    YDKPtr<YGSBitmapImage> m_screenshot;
    bool m_bPressed = false;
    int32_t m_input[4] = {1, -1, -1, 1};
    uint32_t m_nShape = YSA_CAPTURE_RECTANGLE;
    std::vector<YOSPOINT> m_points;
    // The polygon's bounds, grown point by point.
    YOSRECT m_polygonBounds{};
    YOSRECT m_dirty{};
    YOSRECT m_lastFlush{};
    bool m_bActive = false;
    bool m_bStarted = false;
    bool m_bScreen = false;
    std::vector<YOSRECT> m_tabs;
    std::vector<YOSRECT> m_separators;
    std::vector<YOSRECT> m_buttons;
    // Screens relative to the desktop's top-left corner.
    std::vector<YOSRECT> m_screens;
    enum Picture
    {
        kRectangle,
        kRectangleActive,
        kEllipse,
        kEllipseActive,
        kPolygon,
        kPolygonActive,
        kPage,
        kSeparator,
        kTabLeft,
        kTabMiddle,
        kTabRight,
        kPictureCount
    };
    YDKPtr<YGSBitmapImage> m_pictures[kPictureCount];
};
