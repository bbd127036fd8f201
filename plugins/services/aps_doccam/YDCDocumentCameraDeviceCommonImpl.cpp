#include "YDCDocumentCameraDeviceImpl.h"

#include "YDKGlobals.h"
#include "YDKUtils.h"

YDCDocumentCameraDeviceCommonImpl::YDCDocumentCameraDeviceCommonImpl(uint32_t productId, const wchar_t* path,
                                                                     bool busHost)
    : m_nProductId(productId), m_bBusHost(busHost), m_path(path != nullptr ? path : L"")
{
    if (!g_oEventFactory.IsNull())
    {
        m_nEventType = g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_CAMERA);
        g_oEventFactory->CreateEventSource(static_cast<YDCDocumentCameraDevice*>(this), nullptr, &m_events);
    }
}

YDCDocumentCameraDeviceCommonImpl::~YDCDocumentCameraDeviceCommonImpl() = default;

int32_t YDCDocumentCameraDeviceCommonImpl::Retain()
{
    return m_nReferences.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YDCDocumentCameraDeviceCommonImpl::Release()
{
    const int32_t count = m_nReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YDCDocumentCameraDevice) && !YOSIsEqualId(id, IID_YOSInterface))
        return 0;
    Retain();
    *out = static_cast<YDCDocumentCameraDevice*>(this);
    return 1;
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::IsStreaming()
{
    return m_bStreaming.load() ? 1 : 0;
}

YDKString YDCDocumentCameraDeviceCommonImpl::GetDevicePath()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return YDKString(m_path.c_str());
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::SetDevicePath(const wchar_t* path)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_path = path != nullptr ? path : L"";
    return 1;
}

YOSSIZE YDCDocumentCameraDeviceCommonImpl::GetFrameSize()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_frameSize;
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::SetSpareLevel(float value)
{
    m_percents[kSpareLevel] = value;
    return 1;
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::ResetPicture()
{
    const YOSBOOL brightness = SetBrightness(0.0f, 1);
    const YOSBOOL contrast = SetContrast(0.0f, 1);
    return brightness && contrast ? 1 : 0;
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::SetRotation(int32_t degrees)
{
    // Into 0-359 (in 64 bits: no overflow at either end).
    int64_t turned = int64_t(degrees) % 360;
    if (turned < 0)
        turned += 360;
    m_nRotation = int32_t(turned);
    if (!m_bFrozen)
        PostEvent(YDC_CAMERA_FRAME, 2);
    return 1;
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr || m_events.IsNull())
        return 0;
    m_events->Retain();
    *out = m_events.Get();
    return 1;
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::ClearStreaming()
{
    m_bStreaming = false;
    return 1;
}

void YDCDocumentCameraDeviceCommonImpl::PostEvent(uint32_t code, uint32_t payload)
{
    if (m_events.IsNull())
        return;
    YOS_EVENT_RECORD record = {};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = YOSMakeEventId(m_nEventType, YDC_CAMERA_EVENT_GROUP, code);
    // A source takes only events it sends itself; listeners reach the
    // device as the source's owner.
    record.sender = m_events.Get();
    record.senderAccessor = YOSEventValueAccessor;
    record.data = reinterpret_cast<void*>(uintptr_t(payload));
    record.dataAccessor = YOSEventValueAccessor;
    YDKPostEventRecord(m_events, &record);
}
