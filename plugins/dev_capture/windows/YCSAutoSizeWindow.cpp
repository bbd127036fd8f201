/*
 * Measures how large a device's surface is from one touch: a modal dialog shows the surface with a
 * target on one corner, and the point where the user lifts off there gives width and height.
 * Device events come in through a hook that lives from window initialization to the end of the
 * dialog. The up event is converted from the device's current mapping to the pending record's,
 * stored under a lock and followed by a posted OK, which ends the dialog. The caller reads the
 * size after DoModal returns OK.
 */
#include "YCSAutoSizeWindow.h"

#include <algorithm>
#include <cmath>

#include "YCSCaptureGlobals.h"
#include "YCSExclusiveEventHook.h"
#include "YDKFacilities.h"
#include "ygs/YGSGraphics.h"

namespace ycsautosize
{
constexpr wchar_t kLayout[] = L"LAYOUT_AUTO_SIZE";
constexpr wchar_t kDisplay[] = L"WINDOW_AUTO_SIZE_DISPLAY";
// Room around the surface in the display: its size divided by this.
constexpr float kFitMargin = 1.2f;
constexpr YGSCOLOR kSurface = 0xFFFFFFFF;
constexpr YGSCOLOR kOutline = 0xFF000000;
constexpr YGSCOLOR kRed = 0xFFFF0000;
constexpr YGSCOLOR kWhite = 0xFFFFFFFF;
} // namespace ycsautosize

// The target reaches half its size past the surface's corner, and the real edge may lie further
// out still, so the device is switched to unclipped for the life of this object. The flags are
// read before the change so that the destructor clears the bit only if it was clear before.
YCSAutoSizeWindow::YCSAutoSizeWindow(const YCSDeviceData& record) : m_record(record)
{
    if (m_record.device.IsNull())
        return;
    m_nSavedFlags = m_record.device->GetFlags();
    m_record.device->ModifyFlags(0, YCS_DEVICE_UNCLIPPED);
}

YCSAutoSizeWindow::~YCSAutoSizeWindow()
{
    if (!m_record.device.IsNull() && (m_nSavedFlags & YCS_DEVICE_UNCLIPPED) == 0)
        m_record.device->ModifyFlags(YCS_DEVICE_UNCLIPPED, 0);
}

uint32_t YCSAutoSizeWindow::DoModal(YWSWindow* parent)
{
    // The drawing and measuring code uses the device and the shape without a null check and relies
    // on this one.
    if (m_record.device.IsNull() || m_record.shape.IsNull())
        return YWS_RESULT_CANCEL;
    return RunDialog(ycsautosize::kLayout, parent, [this] {
        // The hook goes first: no event of the device reaches the dialog after it.
        if (m_pHook != nullptr)
        {
            m_pHook->Detach();
            m_pHook->Release();
            m_pHook = nullptr;
        }
        if (m_pDisplay != nullptr)
        {
            m_pDisplay->RemoveCallback(m_pListener, 1);
            m_pDisplay->Release();
            m_pDisplay = nullptr;
        }
    });
}

void YCSAutoSizeWindow::GetMeasuredSize(float* width, float* height)
{
    // Both values are read under one lock, so they belong to the same touch. Either pointer may be
    // null.
    std::lock_guard<std::mutex> guard(m_lock);
    if (width != nullptr)
        *width = m_fWidth;
    if (height != nullptr)
        *height = m_fHeight;
}

void YCSAutoSizeWindow::OnDeviceEvent(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr)
        return;
    const uint32_t groupAndCode = event->GetCode() & 0xFFFFu;
    if (groupAndCode == YCS_DEVICE_CHANGED_CONNECTION)
    {
        YCSDevice* device = static_cast<YCSDevice*>(YOSEventData(record));
        if (device == nullptr)
            device = m_record.device;
        // A connection event that leaves the device connected is ignored; losing the device
        // cancels the dialog, as no touch can come any more.
        if (!device->IsConnected())
            PostCommand(YWS_ID_CANCEL);
    }
    else if (groupAndCode == YCS_DEVICE_DATA_UP && record->size >= sizeof(YCS_DEVICE_DATA_RECORD))
    {
        const YCS_DEVICE_DATA_RECORD* point = reinterpret_cast<const YCS_DEVICE_DATA_RECORD*>(record);
        _Measure(point->x, point->y);
    }
}

void YCSAutoSizeWindow::_Measure(float x, float y)
{
    YCSDeviceData current;
    if (!YCSReadCurrentDeviceData(m_record.device, current))
    {
        PostCommand(YWS_ID_CANCEL);
        return;
    }
    // Back to the device's own coordinates (the device mapped the point
    // before posting it), then forward through the pending style and shape.
    YOSPOINT point = {x, y};
    // A null mapping means that the coordinates are the same on both sides, so the step is left
    // out.
    if (YDKPtr<YOSTransform> own = YCSRecordMapping(current))
        own->InverseTransformPoint(point);
    if (YDKPtr<YOSTransform> pending = YCSRecordMapping(m_record))
        pending->TransformPoint(point);
    const uint32_t alignment = m_record.mountingStyle.IsNull() ? 0 : m_record.mountingStyle->GetAlignment();
    const YOSRECT bounds = m_record.shape->GetBounds();
    // The size runs from the aligned edge to the touched point and is rounded up. With right
    // alignment, bounds.right = 1600 and a touch at x = -200.5, the width is 1600 + 200.5 =
    // 1800.5, rounded to 1801. Without a style the alignment is 0 and the point itself is the
    // size.
    const float height = std::ceil((alignment & YCS_ALIGN_BOTTOM) != 0 ? bounds.bottom - point.y : point.y);
    const float width = std::ceil((alignment & YCS_ALIGN_RIGHT) != 0 ? bounds.right - point.x : point.x);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_fWidth = width;
        m_fHeight = height;
    }
    // Posted after the size is stored, so whoever acts on the OK finds the finished values.
    PostCommand(YWS_ID_OK);
}

void YCSAutoSizeWindow::OnWindowInitialize(YWSWindow* sender)
{
    if (sender == nullptr || sender != m_pWindow)
        return;
    if (m_pWindow->GetControl(ycsautosize::kDisplay, 1, &m_pDisplay) && m_pDisplay != nullptr)
        m_pDisplay->AddCallback(m_pListener);
    YDKPtr<YOSEventSource> source;
    if (m_record.device->GetEventSource(&source) && !source.IsNull())
        m_pHook = new YCSExclusiveEventHook(source, m_pListener);
    m_bRunning = true;
}

void YCSAutoSizeWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (m_bRunning && (id == YWS_ID_OK || id == YWS_ID_CANCEL))
        End(id);
}

void YCSAutoSizeWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    if (!m_bRunning || sender == nullptr || graphics == nullptr || m_pDisplay == nullptr ||
        sender->GetId() != m_pDisplay->GetId())
        return;
    float width = 0;
    float height = 0;
    m_pDisplay->GetClientSize(&width, &height);
    _Paint(graphics, width, height);
}

void YCSAutoSizeWindow::_Paint(YGSGraphics* graphics, float width, float height)
{
    graphics->SetAntialias(0);
    graphics->FillRectangle(0, 0, width, height,
                            g_oWindowSystem.IsNull() ? 0 : g_oWindowSystem->GetSystemColor(YWS_COLOR_NEUTRAL));
    const YOSRECT bounds = m_record.shape->GetBounds();
    const float shapeWidth = bounds.right - bounds.left;
    const float shapeHeight = bounds.bottom - bounds.top;
    YDKPtr<YOSTransform> fit;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    // Leaving here is still before SaveState, so no saved state is left behind.
    if (!(shapeWidth > 0) || !(shapeHeight > 0) || g_oGeometryFactory.IsNull() ||
        !g_oGeometryFactory->CreateTranslation(-(bounds.left + bounds.right) / 2.0, -(bounds.top + bounds.bottom) / 2.0,
                                               &fit) ||
        fit.IsNull())
        return;
    // The smaller ratio keeps the whole surface in view. A 1600 x 1200 surface in a 600 x 480
    // display gives 600 / 1920 = 0.3125 and 480 / 1440 = 0.333, so 0.3125 is used and the surface
    // is drawn 500 x 375.
    const float scale = std::min(width / (shapeWidth * ycsautosize::kFitMargin),
                                 height / (shapeHeight * ycsautosize::kFitMargin));
    // The surface's centre is already at the origin, so scaling leaves it there and the move to
    // the display's middle comes last, unscaled.
    fit->Scale(scale, scale);
    fit->Translate(width / 2.0, height / 2.0);
    graphics->SaveState();
    YDKPtr<YOSTransform> current;
    if (graphics->GetTransform(&current) && !current.IsNull())
        fit->Append(current);
    graphics->SetTransform(fit);

    graphics->FillPolygon(m_record.shape, ycsautosize::kSurface);
    graphics->DrawPolygon(m_record.shape, ycsautosize::kOutline, 2, 0, 0);
    if (!m_record.displayImage.IsNull())
    {
        graphics->SetAntialias(1);
        YCSDrawRecordImage(graphics, m_record);
        graphics->SetAntialias(0);
    }

    // The target is centred on the corner away from the alignment.
    const uint32_t alignment = m_record.mountingStyle.IsNull() ? 0 : m_record.mountingStyle->GetAlignment();
    // For a surface of 1600 x 1200 at the origin t is 120 and a is 60. With neither flag set the
    // target spans 1540 to 1660 and 1140 to 1260, centred on the corner (1600, 1200); with both
    // set it is centred on (0, 0).
    const float t = std::min(0.1f * shapeWidth, 0.1f * shapeHeight);
    const float a = t / 2;
    const float y0 = (alignment & YCS_ALIGN_BOTTOM) != 0 ? bounds.top - a : bounds.bottom + a - t;
    const float x0 = (alignment & YCS_ALIGN_RIGHT) != 0 ? bounds.left - a : bounds.right + a - t;
    const float x1 = x0 + t;
    const float y1 = y0 + t;
    graphics->SetAntialias(1);
    graphics->FillEllipse(x0, y0, x1, y1, ycsautosize::kRed);
    const float ring = 0.1f * t;
    graphics->FillEllipse(x0 + ring, y0 + ring, x1 - ring, y1 - ring, ycsautosize::kWhite);
    const float disc = 0.3f * t;
    graphics->FillEllipse(x0 + disc, y0 + disc, x1 - disc, y1 - disc, ycsautosize::kRed);
    graphics->SetAntialias(0);
    graphics->RestoreState();
}
