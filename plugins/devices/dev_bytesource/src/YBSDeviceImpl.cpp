#include "YBSDeviceImpl.h"

#include "YBSCaptureReports.h"
#include "YBSDeviceSourceImpl.h"
#include "YBSHubBridge.h"
#include "YDKGlobals.h"
#include "YOSObject.h"

YBSDeviceImpl::YBSDeviceImpl(YBSDeviceSourceImpl* source, YBSConnection* connection, YBSProtocol* protocol,
                             YCSDevice* device, YOSList* firmware)
    : m_source(source), m_connection(connection), m_protocol(protocol), m_device(device), m_firmware(firmware)
{
    if (!g_oEventFactory.IsNull())
        m_nEventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    if (m_device.IsNull())
        return;
    m_device->GetEventSource(&m_events);
    // The pens are looked up once: nothing is allocated per report.
    YDKPtr<YCSDeviceClass> deviceClass;
    YDKPtr<YOSArray> pens;
    if (m_device->GetOwner(&deviceClass) && !deviceClass.IsNull() && deviceClass->GetPens(&pens) && !pens.IsNull())
        for (uint32_t i = 0; i < pens->GetCount(); ++i)
        {
            YOSInterface* item = nullptr;
            YDKPtr<YCSPen> pen;
            if (pens->GetAt(i, &item) && item != nullptr)
                item->QueryInterface(IID_YCSPen, pen.Receive());
            m_pens.push_back(pen);
        }
    if (!deviceClass.IsNull())
        YBSMakeHubDeviceRecord(connection, deviceClass->GetProductID(), m_device->GetDeviceID(), firmware, &m_hubRecord);
}

YBSDeviceImpl::~YBSDeviceImpl()
{
    Join();
}

bool YBSDeviceImpl::Start()
{
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(this, L"Byte Stream Capture Device", 6, 0, &m_thread) || m_thread.IsNull() ||
        !m_thread->Start())
    {
        m_thread.Release();
        m_ended.store(true);
        return false;
    }
    return true;
}

void YBSDeviceImpl::Join()
{
    if (!m_thread.IsNull())
        m_thread->Stop();
    m_thread.Release();
}

void YBSDeviceImpl::_PostPen(uint32_t code, uint32_t pen, const YOSPOINT& point, uint32_t value)
{
    YCS_DEVICE_DATA_RECORD record = {};
    record.header.size = sizeof(record);
    record.header.id = YCSMakeEventId(m_nEventType, YCS_DEVICE_DATA_DOWN + code);
    record.header.sender = m_events.Get();
    record.header.senderAccessor = YOSEventValueAccessor;
    record.header.data = m_device.Get();
    record.header.dataAccessor = YOSEventValueAccessor;
    record.pen = m_pens[pen].Get();
    record.penAccessor = YOSEventValueAccessor;
    record.x = point.x;
    record.y = point.y;
    record.extra = value;
    YDKPtr<YOSEvent> event;
    if (!m_events.IsNull() && g_oEventFactory->CreateEvent(&record.header, &event))
        m_events->Post(event);
}

void YBSDeviceImpl::_PostButton(uint32_t value)
{
    YCS_DEVICE_BUTTON_RECORD record = {};
    record.header.size = sizeof(record);
    record.header.id = YCSMakeEventId(m_nEventType, YCS_DEVICE_DATA_BUTTON);
    record.header.sender = m_events.Get();
    record.header.senderAccessor = YOSEventValueAccessor;
    record.header.data = m_device.Get();
    record.header.dataAccessor = YOSEventValueAccessor;
    record.value = value;
    YDKPtr<YOSEvent> event;
    if (!m_events.IsNull() && g_oEventFactory->CreateEvent(&record.header, &event))
        m_events->Post(event);
}

void YBSDeviceImpl::Run()
{
    const bool device = !m_device.IsNull();
    if (device)
        m_device->Connect(m_protocol);
    YBSCaptureReports reports(device ? uint32_t(m_pens.size()) : 0, device);
    while (!m_abandoned.load())
    {
        uint32_t index = 0, value = 0;
        YOSPOINT point{0, 0};
        const int32_t code = m_protocol->ReadEvent(&index, &value, &point);
        if (code == YBS_REPORT_NONE)
            m_thread->Yield(1);
        const YBSCaptureAction action = reports.Handle(code, index, value, point);
        if (action.kind == YBSCaptureAction::End)
            break;
        switch (action.kind)
        {
        case YBSCaptureAction::Pen:
            _PostPen(action.code, action.pen, action.point, action.value);
            break;
        case YBSCaptureAction::Button:
            _PostButton(action.value);
            break;
        case YBSCaptureAction::Flags:
            m_device->ModifyFlags(action.remove, action.add);
            break;
        default:
            break;
        }
        // No yield after a report: the core's Yield(0) sleeps for the timer
        // slack (some 50 us) and even a bare yield hands a busy machine's
        // processor away, either pacing every report. Empty reads pause
        // above.
    }
    if (device)
        m_device->Disconnect();
    m_events.Release();
    m_device.Release();
    m_hubRecord.Release();
    m_source->ReleaseConnection(m_connection, m_protocol);
    m_ended.store(true);
}
