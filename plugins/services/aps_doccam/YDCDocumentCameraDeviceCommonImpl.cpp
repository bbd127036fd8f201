/*
 * Keeps the platform-independent state of a camera and passes its stream between processes. A
 * client posts an open request on the message source, the bus host stops its own stream and
 * answers that the camera is released, and the client then starts and wakes its waiting Open; a
 * closed message sends the camera back to the host. Timer ticks and these messages arrive at the
 * same listener callback, which tells them apart by event type. The derived class supplies the
 * video start, stop and status read, so it begins sharing once it is built and ends sharing before
 * it is torn down.
 */
#include "YDCDocumentCameraDeviceImpl.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOSApplication.h"
#include "YOSObject.h"

YDCDocumentCameraDeviceCommonImpl::YDCDocumentCameraDeviceCommonImpl(uint32_t productId, const wchar_t* path,
                                                                     bool busHost)
    : m_nProductId(productId), m_bBusHost(busHost), m_path(path != nullptr ? path : L""),
      m_words(YDCCommandWordsFor(productId))
{
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, 1, &m_openEvent);
    if (!g_oEventFactory.IsNull())
    {
        m_nEventType = g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_CAMERA);
        m_nPollType = g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_STATUS_POLL);
        g_oEventFactory->CreateEventSource(static_cast<YDCDocumentCameraDevice*>(this), nullptr, &m_events);
    }
}

YDCDocumentCameraDeviceCommonImpl::~YDCDocumentCameraDeviceCommonImpl()
{
    // The derived destructor has already done this while its overrides still existed; the second
    // call finds the pointers null and has nothing left to detach.
    _StopSharing();
}

void YDCDocumentCameraDeviceCommonImpl::_StartSharing(bool shared)
{
    if (g_oEventFactory.IsNull())
        return;
    // Sources the device's own host listens to have no owner: each queue
    // on a source holds its owner, and the device leaves its host only when
    // it goes.
    g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_internal);
    YOS_EVENT_RECORD tick = {};
    tick.size = YOS_EVENT_RECORD_SHORT_SIZE;
    tick.id = YOSMakeEventId(m_nPollType, 0, 0);
    tick.senderAccessor = YOSEventValueAccessor;
    YDKPtr<YOSEvent> target;
    if (g_oEventFactory->CreateEvent(&tick, &target))
        g_oEventFactory->CreateTimerEventSource(nullptr, m_words.pollIntervalMs, 1, target, &m_statusTimer);
    // Leaving here means no message object is made, so m_messageSource stays null and a client's
    // Open starts the stream itself instead of asking the host.
    if (!g_oEventFactory->CreateEventListener(this, 0, &m_listener) || !g_oEventFactory->CreateEventHost(&m_eventHost))
        return;
    // One object per camera: a release for one camera leaves the others.
    if (shared && !g_oMessageFactory.IsNull() &&
        g_oMessageFactory->CreateMessageObject(YDCMessageBusName(m_path).c_str(),
                                               m_bBusHost ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT, this, nullptr, 0,
                                               &m_message) &&
        !m_message.IsNull())
        m_message->GetEventSource(&m_messageSource);
    if (!m_messageSource.IsNull())
        m_eventHost->AddSource(m_messageSource, m_listener);
    if (!m_internal.IsNull())
        m_eventHost->AddSource(m_internal, m_listener);
    if (!m_statusTimer.IsNull())
    {
        m_eventHost->AddSource(m_statusTimer, m_listener);
        m_statusTimer->Start();
    }
}

void YDCDocumentCameraDeviceCommonImpl::_StopSharing()
{
    if (!m_statusTimer.IsNull())
        m_statusTimer->Stop();
    if (!m_eventHost.IsNull())
        for (YOSEventSource* source : {static_cast<YOSEventSource*>(m_statusTimer.Get()), m_messageSource.Get(),
                                       m_internal.Get()})
            if (source != nullptr)
                m_eventHost->RemoveSource(source, m_listener);
    // The object's last release waits for a callback under way.
    m_messageSource.Release();
    m_message.Release();
    m_eventHost.Release();
    m_listener.Release();
    m_statusTimer.Release();
    m_internal.Release();
}

void YDCDocumentCameraDeviceCommonImpl::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) == m_nPollType)
    {
        PollStatus();
        return;
    }
    const YOS_EVENT_RECORD* record = event->GetData();
    // The device's own events carry the same type and group, so the sender decides: only what came
    // through the message source is part of the hand-over.
    if (YOSEventTypeNumber(id) != m_nEventType || record == nullptr || m_messageSource.IsNull() ||
        YOSEventSender(record) != static_cast<void*>(m_messageSource.Get()) ||
        ((id >> 8) & 0xFFu) != YDC_CAMERA_EVENT_GROUP)
        return;
    // Each side acts on the other side's codes only: its own come back to
    // it on the same source.
    const uint32_t code = id & 0xFFu;
    if (m_bBusHost && code == YDC_CAMERA_OPEN_REQUEST)
    {
        // The stream must be down before the answer goes out, since the client opens the same node
        // as soon as it hears it.
        UnInitializeVideo();
        PostMessage(YDC_CAMERA_RELEASED);
    }
    else if (m_bBusHost && code == YDC_CAMERA_CLOSED)
    {
        if (!m_bGone)
            InitializeVideo();
    }
    else if (!m_bBusHost && code == YDC_CAMERA_RELEASED)
    {
        // A start that fails gives the camera back to the host and reports the close to local
        // listeners. The event is set in either case, so Open returns at once and judges the
        // result by the stream descriptor.
        if (m_bGone || !InitializeVideo())
        {
            PostMessage(YDC_CAMERA_CLOSED);
            PostEvent(YDC_CAMERA_CLOSED, 1);
        }
        if (!m_openEvent.IsNull())
            m_openEvent->Set();
    }
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::GetData(int32_t, YOSData** out)
{
    // The camera shares events only, no state.
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::SerializeEvent(YOSEvent* event, YOSData** out)
{
    if (event == nullptr || out == nullptr || g_oObjectFactory.IsNull())
        return 0;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t group = (id >> 8) & 0xFFu, code = id & 0xFFu;
    if (YOSEventTypeNumber(id) != m_nEventType || group != YDC_CAMERA_EVENT_GROUP)
        return 0;
    // Codes this side merely receives are refused, so a message that arrived on the shared source
    // is not sent out again.
    const bool leaves = m_bBusHost ? code == YDC_CAMERA_RELEASED
                                   : code == YDC_CAMERA_CLOSED || code == YDC_CAMERA_OPEN_REQUEST;
    if (!leaves)
        return 0;
    uint8_t message[YDC_BUS_MESSAGE_SIZE];
    YDCEncodeBusMessage(group, code, message);
    return g_oObjectFactory->CreateData(message, YDC_BUS_MESSAGE_SIZE, 0, out);
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    uint32_t code = 0;
    if (out == nullptr || g_oEventFactory.IsNull() || !YDCDecodeBusMessage(bytes, length, m_bBusHost, &code))
        return 0;
    // Type numbers differ between processes: ours is used.
    YOS_EVENT_RECORD record = {};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(m_nEventType, YDC_CAMERA_EVENT_GROUP, code);
    record.senderAccessor = YOSEventValueAccessor;
    return g_oEventFactory->CreateEvent(&record, out);
}

void YDCDocumentCameraDeviceCommonImpl::PollStatus()
{
    if (!m_bStreaming)
        return;
    uint8_t status = 0;
    {
        // The lock covers the device request only; the viewer launch and the events below run
        // without it.
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        status = ReadStatus();
    }
    const int last = m_nLastStatus.load();
    // A failed request reads as 0. With 0x81 as the last status it would differ in the view bit
    // and toggle the viewer, so a byte without the valid bit is dropped and the last status kept.
    if (status == last || (status & YDC_STATUS_VALID) == 0)
        return;
    // The button bits are treated as toggles that flip with a press, so a change in either
    // direction counts: 0x80 to 0x82 and later 0x82 to 0x80 each post one freeze.
    const uint8_t changed = uint8_t(status ^ last);
    if ((changed & YDC_STATUS_VIEW) != 0)
        _ToggleViewer();
    if ((changed & YDC_STATUS_FREEZE) != 0)
        PostEvent(YDC_CAMERA_BUTTON, YDC_BUTTON_FREEZE);
    if ((changed & YDC_STATUS_ROTATE) != 0)
        PostEvent(YDC_CAMERA_BUTTON, YDC_BUTTON_ROTATE);
    m_nLastStatus = status;
}

// Ends the first running viewer instance if one is listed, else the one launched by an earlier
// press if it still runs, else launches a new one.
void YDCDocumentCameraDeviceCommonImpl::_ToggleViewer()
{
    YDKPtr<YOSApplicationManager> applications = g_oApplicationManager;
    if (applications.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YOSApplicationManager, applications.Receive());
    YDKPtr<YOSApplication> viewer;
    if (applications.IsNull() || !applications->FindApplication(L"bus:view", &viewer) || viewer.IsNull())
        return;
    YDKPtr<YOSList> instances;
    YOSInterface* first = nullptr;
    if (viewer->GetInstances(&instances) && !instances.IsNull() && instances->PopHead(&first) && first != nullptr)
    {
        YDKPtr<YOSInterface> held;
        held.Attach(first);
        YDKPtr<YOSApplicationInstance> instance;
        if (first->QueryInterface(IID_YOSApplicationInstance, instance.Receive()) && !instance.IsNull())
            instance->Terminate(1);
        else
            viewer->Terminate(1);
        m_launchedViewer.Release();
        return;
    }
    // Started by the last press but not yet announced on the bus (its start
    // takes a while on a busy machine): ended too, as a second launch would
    // only hand an empty command line to it.
    YDKPtr<YOSApplicationInstance> launched;
    launched.Attach(m_launchedViewer.Detach());
    if (!launched.IsNull() && !launched->Wait(1))
    {
        launched->Terminate(1);
        return;
    }
    viewer->Launch(nullptr, &m_launchedViewer);
}

void YDCDocumentCameraDeviceCommonImpl::MarkGone()
{
    // The flag is set before the event: an Open woken by it reads the flag to decide its answer.
    m_bGone = true;
    if (!m_openEvent.IsNull())
        m_openEvent->Set();
}

void YDCDocumentCameraDeviceCommonImpl::PostMessage(uint32_t code)
{
    YDCPostEvent(m_messageSource, m_nEventType, YDC_CAMERA_EVENT_GROUP, code, false, nullptr);
}
int32_t YDCDocumentCameraDeviceCommonImpl::Retain()
{
    return m_nReferences.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YDCDocumentCameraDeviceCommonImpl::Release()
{
    // The release half publishes this thread's writes and the acquire half lets the last holder
    // see them before the delete. The count is kept in a local because the member is gone by the
    // return.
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
    // Used by the next InitializeVideo; descriptors already open and the message object's name
    // keep the earlier path.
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
    // Both results are taken before they are combined, so a refused brightness does not keep
    // contrast from being reset.
    const YOSBOOL brightness = SetBrightness(0.0f, 1);
    const YOSBOOL contrast = SetContrast(0.0f, 1);
    return brightness && contrast ? 1 : 0;
}

YOSBOOL YDCDocumentCameraDeviceCommonImpl::SetRotation(int32_t degrees)
{
    // Into 0-359 (in 64 bits: no overflow at either end).
    int64_t turned = int64_t(degrees) % 360;
    // The remainder keeps the sign of the dividend: -90 % 360 is -90 and becomes 270, while 450
    // has already become 90.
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
    // Only the flag changes. If the capture thread is still running, its next frame finds the flag
    // clear and goes through the start sequence again.
    m_bStreaming = false;
    return 1;
}

// The payload travels as a pointer-sized number in the data field, so a listener must read it as a
// value and not follow it.
void YDCDocumentCameraDeviceCommonImpl::PostEvent(uint32_t code, uint32_t payload)
{
    // Listeners reach the device as the source's owner.
    YDCPostEvent(m_events, m_nEventType, YDC_CAMERA_EVENT_GROUP, code, true, reinterpret_cast<void*>(uintptr_t(payload)));
}
