/*
 * Runs one colour pick from start to end over a still copy of the desktop. StartPicking captures
 * the screens, announces the start and shows the window full screen; pointer moves then go through
 * _TrackPoint, which samples the copy and moves the swatch; EndPicking hides the window, drops the
 * copy and posts the outcome. Sampling and painting share m_snapshot and one coordinate system,
 * window coordinates, which are desktop coordinates less the origin stored at the start. The
 * window callbacks drop calls for other windows through _Mine, and m_bActive decides whether there
 * is a pick to end.
 */
#include "YSAColorPickerWindow.h"

#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YSAToolsGlobals.h"
#include "ygs/YGSGraphics.h"

namespace
{
// Borderless, on no taskbar; shown only while picking.
constexpr uint32_t kPickerStyle = 0x118020 | YWS_STYLE_TOOL_WINDOW;
// Near and far edges of the swatch, measured from the pointer. With the pointer at (100, 100) the
// swatch spans x 114 to 138 and y 62 to 86, a 24 by 24 circle.
constexpr float kSwatchNear = 14.0f;
constexpr float kSwatchFar = 38.0f;
// Added around the swatch when invalidating, because the outline and its smoothed edge can reach
// past the swatch's own rectangle.
constexpr float kRepaintMargin = 4.0f;
constexpr YGSCOLOR kSwatchOutline = 0xFF323232;
} // namespace

// A failing step leaves its member null instead of making the object unusable: with no window
// StartPicking returns at once, with no caster events are dropped, with no sampler the colour
// stays as it is. The reference count starts at 1, so the creator owns the first reference.
YSAColorPickerWindow::YSAColorPickerWindow()
{
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventCasterControl(&m_caster);
    if (g_oWindowFactory.IsNull() ||
        !g_oWindowFactory->CreateWindow(L"", 0, 0, 100, 100, kPickerStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return;
    YDKPtr<YGSBitmapImage> cursor;
    if (YDKGetImage(L"IMAGE_CURSOR_COLOR_PICKER", &cursor))
        m_pWindow->SetCursor(cursor, YSA_COLOR_PICKER_HOT_X, YSA_COLOR_PICKER_HOT_Y);
    else
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSEventCaster*>(this), L"The image IMAGE_CURSOR_COLOR_PICKER is missing");
    m_pWindow->SetFocusable(1);
    // One pixel is enough: _SampleColor draws the wanted pixel over this whole target and reads it
    // back.
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->CreateBitmapImage(1, 1, &m_sampler);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
}

YSAColorPickerWindow::~YSAColorPickerWindow()
{
    // Listeners still hear that a running pick ended.
    EndPicking(true);
    if (m_pWindow == nullptr)
        return;
    if (m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    // The window may already be destroyed, and then there is nothing to close, but the reference
    // held in this raw pointer still has to be released by hand.
    if (!m_pWindow->IsDestroyed())
        m_pWindow->Close();
    m_pWindow->Release();
    m_pWindow = nullptr;
}

int32_t YSAColorPickerWindow::Retain()
{
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YSAColorPickerWindow::Release()
{
    // The release half publishes this thread's writes and the acquire half lets the deleting
    // thread see those of the others. The result is kept in a local because the member is gone
    // after the delete.
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

// Answers IID_YOSInterface alone; another id returns 0 with *out set to null. The pointer handed
// out is the YOSInterface of the YOSEventCaster base and carries a reference that the caller must
// release.
YOSBOOL YSAColorPickerWindow::QueryInterface(const YOSIID& id, void** out)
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

YOSBOOL YSAColorPickerWindow::AddListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->AddListener(listener);
}

YOSBOOL YSAColorPickerWindow::RemoveListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->RemoveListener(listener);
}

YOSBOOL YSAColorPickerWindow::HasListener(YOSEventListener* listener)
{
    return m_caster.IsNull() ? 0 : m_caster->HasListener(listener);
}

// Compares ids rather than pointers, and a null on either side is never a match.
bool YSAColorPickerWindow::_Mine(YWSWindow* window) const
{
    return window != nullptr && m_pWindow != nullptr && window->GetId() == m_pWindow->GetId();
}

void YSAColorPickerWindow::StartPicking()
{
    if (m_pWindow == nullptr || g_oWindowSystem.IsNull())
        return;
    // Holds a reference until the method returns, since a listener that hears the start event may
    // drop its own.
    YDKPtr<YSAColorPickerWindow> self(this);
    // A fresh snapshot every start; the one of the last pick went with its end.
    m_snapshot.Release();
    YOSRECT desktop{};
    // The capture has to come before Show, or the picker would photograph itself. A failure is
    // only logged: the pick goes on, and without a snapshot _SampleColor keeps the previous
    // colour.
    if (!g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_ALL_SCREENS, &desktop) ||
        !g_oWindowSystem->CaptureScreen(desktop.left, desktop.top, desktop.right - desktop.left,
                                        desktop.bottom - desktop.top, &m_snapshot))
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSEventCaster*>(this), L"The desktop could not be captured");
    // The desktop need not begin at 0. With a monitor to the left of the main one and desktop.left
    // at -1920, a pointer at screen x -1900 is at window x 20.
    m_originX = desktop.left;
    m_originY = desktop.top;
    _Post(YSA_COLOR_PICKER_STARTED);
    m_pWindow->SetFullScreen(1, YWS_AREA_ALL_SCREENS);
    m_pWindow->Show(1);
    m_pWindow->Activate();
    float x = 0, y = 0;
    // Gives the swatch a place and a colour at once, without waiting for the first mouse move.
    if (g_oWindowSystem->GetPointerPosition(&x, &y))
        _TrackPoint(x - m_originX, y - m_originY);
    // Set last: until here mouse moves, button releases and EndPicking are ignored, and painting
    // leaves the swatch out.
    m_bActive = true;
}

void YSAColorPickerWindow::EndPicking(bool cancelled)
{
    if (!m_bActive)
        return;
    YDKPtr<YSAColorPickerWindow> self(this);
    // Cleared before anything else, so that a nested or later call stops at the check above. A
    // left release followed by Escape thus posts one picked event and no cancelled one. m_nColor
    // is left alone, so listeners can still read the result.
    m_bActive = false;
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
    {
        m_pWindow->Show(0);
        m_pWindow->SetFullScreen(0, YWS_AREA_NONE);
    }
    // A whole desktop's pixels are not kept between picks.
    m_snapshot.Release();
    _Post(cancelled ? YSA_COLOR_PICKER_CANCELLED : YSA_COLOR_PICKER_PICKED);
}

void YSAColorPickerWindow::_TrackPoint(float x, float y)
{
    _SampleColor(x, y);
    if (m_pWindow == nullptr)
        return;
    // Two areas need repainting: the old place, to wipe the swatch, and the new one, to show it.
    // The old rectangle must be taken before m_swatch is overwritten.
    const YOSRECT old = YDKInflateRect(m_swatch.left, m_swatch.top, m_swatch.right, m_swatch.bottom, kRepaintMargin);
    m_pWindow->Invalidate(1, &old);
    // Right of and above the pointer, so that it never hides the pixel taken.
    m_swatch = YOSRECT{x + kSwatchNear, y - kSwatchFar, x + kSwatchFar, y - kSwatchNear};
    const YOSRECT now = YDKInflateRect(m_swatch.left, m_swatch.top, m_swatch.right, m_swatch.bottom, kRepaintMargin);
    m_pWindow->Invalidate(2, &now);
}

// Leaves m_nColor unchanged whenever a step fails, so GetColor keeps giving the last good sample.
void YSAColorPickerWindow::_SampleColor(float x, float y)
{
    // A NaN would pass through floor and clamp, hence the test for finite values.
    if (m_snapshot.IsNull() || m_sampler.IsNull() || !std::isfinite(x) || !std::isfinite(y))
        return;
    const float width = static_cast<float>(m_snapshot->GetWidth());
    const float height = static_cast<float>(m_snapshot->GetHeight());
    if (width < 1 || height < 1)
        return;
    // Floor finds the pixel that holds the point, so 12.7 is in pixel 12. The clamp keeps points
    // on or past the edge inside the image: with a width of 1920, x 1920 becomes 1919.
    const float sx = std::clamp(std::floor(x), 0.0f, width - 1);
    const float sy = std::clamp(std::floor(y), 0.0f, height - 1);
    m_sampler->DrawImageRect(m_snapshot, sx, sy, sx + 1, sy + 1, 0, 0, 1, 1);
    YGSBitmapImage* bitmap = nullptr;
    uint8_t pixel[4] = {0, 0, 0, 0}; // blue, green, red, alpha
    if (!m_sampler->GetImage(&bitmap) || bitmap == nullptr || !bitmap->GetPixelData(pixel))
        return;
    // Bytes 0x10, 0x20, 0x30, 0xFF (blue, green, red, alpha) become 0xFF302010.
    m_nColor = (uint32_t(pixel[3]) << 24) | (uint32_t(pixel[2]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[0];
}

// The event carries just the code, so a listener fetches the colour with GetColor. Nothing is sent
// while the event type is still 0.
void YSAColorPickerWindow::_Post(uint32_t code)
{
    const uint32_t type = YSAToolsState().colorPickerEvent;
    if (m_caster.IsNull() || g_oEventFactory.IsNull() || type == 0)
        return;
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(type, 0, code);
    record.sender = static_cast<YOSEventCaster*>(this);
    record.senderAccessor = &YOSEventValueAccessor;
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(&record, &event) && !event.IsNull())
        m_caster->Cast(event);
}

void YSAColorPickerWindow::OnWindowActiveChanged(YWSWindow* window)
{
    if (_Mine(window))
        YDK_LOG(YOS_LOG_STATUS, static_cast<YOSEventCaster*>(this), L"YSAColorPickerWindow::OnWindowActiveChanged\n");
}

// The request is answered with 1 even when no pick is running, in which case EndPicking does
// nothing.
void YSAColorPickerWindow::OnWindowClose(YWSWindow* window, uint8_t* answer)
{
    if (!_Mine(window))
        return;
    // A close request takes the colour under the pointer and keeps the window.
    EndPicking(false);
    if (answer != nullptr)
        *answer = 1;
}

void YSAColorPickerWindow::OnWindowMouseMove(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t,
                                             int32_t, int32_t, uint32_t)
{
    if (_Mine(window) && m_bActive)
        _TrackPoint(x, y);
}

void YSAColorPickerWindow::OnWindowMouseUp(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t,
                                           int32_t, int32_t, uint32_t)
{
    if (!_Mine(window) || !m_bActive)
        return;
    if (button == YWS_BUTTON_LEFT)
    {
        // The release point's pixel, moved to or not.
        _TrackPoint(x, y);
        EndPicking(false);
    }
    else
        EndPicking(true);
}

void YSAColorPickerWindow::OnWindowKeyDown(YWSWindow* window, uint8_t key)
{
    if (_Mine(window) && key == YWS_KEY_ESCAPE)
        EndPicking(true);
}

void YSAColorPickerWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top,
                                        int32_t right, int32_t bottom)
{
    if (!_Mine(window) || graphics == nullptr)
        return;
    const float l = static_cast<float>(left), t = static_cast<float>(top);
    const float r = static_cast<float>(right), b = static_cast<float>(bottom);
    // Source and target rectangles are the same numbers, because the snapshot's corner lies on the
    // window's corner. Only the part to be repainted is copied.
    if (!m_snapshot.IsNull())
        graphics->DrawImageRect(m_snapshot, l, t, r, b, l, t, r, b);
    graphics->SetAntialias(1);
    // Outside a pick just the background is painted. The swatch comes after the snapshot, which
    // would otherwise cover it.
    if (!m_bActive)
        return;
    graphics->FillEllipse(m_swatch.left, m_swatch.top, m_swatch.right, m_swatch.bottom, m_nColor);
    graphics->DrawEllipse(m_swatch.left, m_swatch.top, m_swatch.right, m_swatch.bottom, kSwatchOutline, 1.0f, 0, 2);
}

void YSAColorPickerWindow::OnWindowCommand(YWSWindow* window, uint16_t id)
{
    if (!_Mine(window))
        return;
    if (id == YSA_MSG_START_PICKING)
        StartPicking();
    else if (id == YSA_MSG_STOP_PICKING)
        EndPicking(true);
}
