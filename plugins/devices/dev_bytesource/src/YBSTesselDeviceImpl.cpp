/*
 * Pulls tablet reports from a protocol object on a worker thread and posts them as pen and
 * pad-button records to the device's event source. Start launches the thread, and Run feeds each
 * ReadEvent result to Handle until Handle returns false or m_abandoned is set. Run then detaches
 * from the device, drops its references, passes connection and protocol to the release callback
 * and sets m_ended last. Requests such as SetMode go the other way, directly from the caller to
 * the protocol. The buttons of the last pen report are remembered between calls, so that strokes
 * begin and end in pairs.
 */
#include "YBSTesselDeviceImpl.h"

#include "YBSHubBridge.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"

// Maps a 1-based button number to its posted value through an 18-entry table, so button 10 reads
// index 9 and gives 21. Outside 1 to 18 it returns false and leaves *value untouched.
bool YBSTabletPadValue(uint32_t button, uint32_t* value)
{
    static const uint32_t kValues[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 21, 13, 14, 15, 16, 23, 18, 10, 11};
    // Zero must be rejected here, because button - 1 would wrap to a huge unsigned index.
    if (button < 1 || button > sizeof(kValues) / sizeof(kValues[0]))
        return false;
    *value = kValues[button - 1];
    return true;
}

YBSTesselDeviceImpl::YBSTesselDeviceImpl(YBSConnection* connection, YBSTesselProtocol* protocol, YTDDevice* device,
                                         YOSList* firmware, Release release)
    : m_connection(connection), m_protocol(protocol), m_device(device), m_release(std::move(release))
{
    if (!g_oEventFactory.IsNull())
        m_eventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
    // Without a device m_events stays null, which turns both post methods into no-ops.
    if (m_device.IsNull())
        return;
    m_device->GetEventSource(&m_events);
    YBSMakeHubDeviceRecord(connection, m_device->GetProductId(), m_device->GetDeviceId(), firmware, &m_hubRecord);
}

YBSTesselDeviceImpl::~YBSTesselDeviceImpl()
{
    // The thread works on this object's members, so it has to be stopped before they are
    // destroyed.
    Join();
}

bool YBSTesselDeviceImpl::Start()
{
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(this, L"Byte Stream Tablet Device", 6, 0, &m_thread) || m_thread.IsNull() ||
        !m_thread->Start())
    {
        m_thread.Release();
        // Run will not get to set the flag when the start fails, so it is set here for whoever
        // waits on it.
        m_ended.store(true);
        return false;
    }
    return true;
}

void YBSTesselDeviceImpl::Join()
{
    // A second call finds m_thread null and does nothing, so an explicit Join followed by the
    // destructor is fine.
    if (!m_thread.IsNull())
        m_thread->Stop();
    m_thread.Release();
}

void YBSTesselDeviceImpl::_PostPen(uint32_t code, const YOSPOINT& point, uint32_t penIndex, uint32_t buttons)
{
    if (m_events.IsNull())
        return;
    YTD_TABLET_PEN_RECORD record = {};
    record.header.size = sizeof(record);
    record.header.id = YOSMakeEventId(m_eventType, YTD_GROUP_PEN, code);
    record.header.sender = m_events.Get();
    record.header.senderAccessor = YOSEventValueAccessor;
    record.device = m_device.Get();
    record.deviceAccessor = YOSEventValueAccessor;
    record.x = point.x;
    record.y = point.y;
    record.penIndex = penIndex;
    record.buttons = buttons;
    YDKPostEventRecord(m_events, &record.header);
}

void YBSTesselDeviceImpl::_PostButton(uint32_t value)
{
    if (m_events.IsNull())
        return;
    YTD_TABLET_BUTTON_RECORD record = {};
    record.header.size = sizeof(record);
    // Pad buttons share the pen group and differ from pen records by the code alone.
    record.header.id = YOSMakeEventId(m_eventType, YTD_GROUP_PEN, YTD_PAD_BUTTON);
    record.header.sender = m_events.Get();
    record.header.senderAccessor = YOSEventValueAccessor;
    record.device = m_device.Get();
    record.deviceAccessor = YOSEventValueAccessor;
    record.value = value;
    YDKPostEventRecord(m_events, &record.header);
}

// Returns false just to end Run's loop; reports it does not know are ignored and return true.
bool YBSTesselDeviceImpl::Handle(int32_t code, uint32_t penIndex, uint32_t buttons, const YOSPOINT& point)
{
    switch (code)
    {
    case YBS_REPORT_PEN_DOWN:
    case YBS_REPORT_PEN_UP:
    case YBS_REPORT_PEN_MOVE:
        if (code == YBS_REPORT_PEN_DOWN)
            _PostPen(YTD_PEN_DOWN, point, penIndex, buttons);
        else if (code == YBS_REPORT_PEN_UP)
            _PostPen(YTD_PEN_UP, point, penIndex, buttons);
        else
        {
            // A move whose tip changed ends or begins the stroke first.
            if (m_previousButtons == 2 && buttons == 0)
                _PostPen(YTD_PEN_UP, point, penIndex, 0);
            else if (m_previousButtons == 0 && buttons == 2)
                _PostPen(YTD_PEN_DOWN, point, penIndex, 2);
            // The move is posted in every case: buttons going from 0 to 2 give DOWN then MOVE,
            // from 2 to 0 UP then MOVE, and from 2 to 1 just MOVE.
            _PostPen(YTD_PEN_MOVE, point, penIndex, buttons);
        }
        m_padButtons = 0;
        // Stored after the comparisons above, which need the value of the preceding report.
        m_previousButtons = buttons;
        return true;
    case YBS_TABLET_PAD_BUTTON:
    {
        uint32_t value = 0;
        // In this report penIndex carries the pad button number. Numbers outside the table, or
        // buttons other than 1, post nothing.
        if (YBSTabletPadValue(penIndex, &value) && buttons == 1)
        {
            // A released pad button ends a stroke in progress.
            if (m_previousButtons == 2)
            {
                _PostPen(YTD_PEN_UP, point, 0, 0);
                // Cleared so that a following move with buttons 0 does not post a second UP for
                // the same stroke.
                m_previousButtons = 0;
            }
            _PostButton(value);
        }
        m_padButtons = buttons;
        return true;
    }
    case YBS_TABLET_STATUS_10:
        _PostButton(10);
        return true;
    case YBS_TABLET_STATUS_11:
        _PostButton(11);
        return true;
    case YBS_REPORT_DISCONNECTED:
        // A disconnect stops the loop only when penIndex is 0; with another value reading goes on.
        return penIndex != 0;
    default:
        return true;
    }
}

void YBSTesselDeviceImpl::Run()
{
    if (!m_device.IsNull())
        m_device->AttachHandler(this, m_protocol);
    while (!m_abandoned.load())
    {
        // Reset on each pass, so nothing from the preceding report carries over.
        uint32_t penIndex = 0, buttons = 0;
        YOSPOINT point{0, 0};
        const int32_t code = m_protocol->ReadEvent(&penIndex, &buttons, &point);
        if (code == YBS_REPORT_NONE)
            m_thread->Yield(1);
        if (!Handle(code, penIndex, buttons, point))
            break;
    }
    // Detached while the device reference and the protocol are still held; the release callback
    // below comes after this.
    if (!m_device.IsNull())
        m_device->DetachHandler();
    m_hubRecord.Release();
    m_events.Release();
    m_device.Release();
    if (m_release)
        m_release(m_connection, m_protocol);
    m_ended.store(true);
}

YOSBOOL YBSTesselDeviceImpl::SetMode(uint32_t mode)
{
    // Modes other than 0 and 1 are refused before anything reaches the protocol.
    if (mode > 1)
        return 0;
    return m_protocol->SetTeacher(mode == 1 ? 1 : 0);
}

YOSBOOL YBSTesselDeviceImpl::SetPadNumber(uint32_t number)
{
    // Only the low byte is sent, so 300 becomes 44.
    return m_protocol->SetTabletNumber(uint8_t(number & 0xFF));
}

YOSBOOL YBSTesselDeviceImpl::SetEnabled(uint32_t enabled, uint32_t interactive, uint32_t collaborateState)
{
    // A nonzero interactive wins outright; otherwise enabled counts only while collaborateState is
    // 0 or 1. For example, enabled 1, interactive 0 and state 2 send 0.
    return m_protocol->SendEnabled(interactive != 0 || (enabled != 0 && collaborateState < 2) ? 1 : 0);
}
