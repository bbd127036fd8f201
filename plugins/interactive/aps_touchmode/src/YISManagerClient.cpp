/*
 * Mirrors the host's shared values in a local cache and turns each change into an event on the
 * client's own source. Incoming data is decoded, stored under the mutex and announced after the
 * mutex is free; reads answer from the cache alone. Requests go the other way, as events on the
 * message object's source, while a mode change is stored here and then offered through GetData.
 * Start must succeed before requests can be posted, and Stop drops the connection and the device
 * but leaves the other cached values.
 */
#include "YISManagerClient.h"

#include <cmath>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YISEventTypes.h"
#include "YISSettings.h"

namespace
{
// A received scale replaces the cached one only from this difference on.
constexpr float kScaleStep = 0.1f;

} // namespace

YISManagerClient::YISManagerClient()
{
    if (!g_oEventFactory.IsNull())
        // No owner: a source keeps its owner, and the client keeps the source.
        g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_notify);
}

YISManagerClient::~YISManagerClient()
{
    Stop();
}

int32_t YISManagerClient::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

int32_t YISManagerClient::Release()
{
    // The decision rests on the value this call's own decrement returned, so only one thread can
    // see zero and delete.
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YISManagerClient::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YISManager>(static_cast<YISManager*>(this), id, out);
}

bool YISManagerClient::Start()
{
    // A repeated start first lets go of the former message object, so two never feed the cache at
    // once.
    Stop();
    if (g_oMessageFactory.IsNull())
        return false;
    YDKPtr<YOSMessageObject> object;
    // Made without our lock: the host's values arrive meanwhile.
    if (!g_oMessageFactory->CreateMessageObject(L"YISManager", YOS_MSGOBJ_CLIENT, this, nullptr, 0, &object) ||
        object.IsNull())
        return false;
    YDKPtr<YOSEventSource> source;
    object->GetEventSource(&source);
    std::lock_guard<std::mutex> guard(m_lock);
    m_object = object;
    m_objectSource = source;
    return true;
}

void YISManagerClient::Stop()
{
    YDKPtr<YOSMessageObject> object;
    YDKPtr<YOSEventSource> source;
    YDKPtr<YCSDevice> device;
    {
        // The members are only moved out under the lock; the references themselves are dropped
        // after it is free.
        std::lock_guard<std::mutex> guard(m_lock);
        object = std::move(m_object);
        source = std::move(m_objectSource);
        device = std::move(m_device);
    }
    // The last release waits for callbacks, which take the lock.
    source = nullptr;
    object = nullptr;
}

YDKPtr<YOSEventSource> YISManagerClient::_SharedSource()
{
    // The caller gets its own reference, so it can post without the lock even if Stop runs
    // meanwhile.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_objectSource;
}

void YISManagerClient::_Notify(uint32_t group, uint32_t code)
{
    YISPostEvent(m_notify, g_oYISEventTypes.notify, group, code);
}

// ---- reads

YOSBOOL YISManagerClient::GetDevice(YCSDevice** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    // The device pointer can outlive a style value that clears the enabled bit, so the bit is
    // checked as well. When the bit returns, the same device is handed out again.
    if ((m_cache.style & YIS_STYLE_ENABLED) == 0 || m_device.IsNull())
        return 0;
    // Retained while the lock is held; otherwise another thread could replace m_device and drop
    // the last reference first.
    m_device->Retain();
    *out = m_device.Get();
    return 1;
}

int32_t YISManagerClient::GetDisplay()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cache.display;
}

YOSBOOL YISManagerClient::IsEnabled()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return (m_cache.style & YIS_STYLE_ENABLED) != 0 ? 1 : 0;
}

uint32_t YISManagerClient::GetStyle()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cache.style;
}

uint8_t YISManagerClient::GetMode()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cache.mode;
}

float YISManagerClient::GetScale()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cache.scale;
}

bool YISManagerClient::IsCalibrating()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bCalibrating;
}

YOSBOOL YISManagerClient::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_notify.Get();
    if (*out == nullptr)
        return 0;
    m_notify->Retain();
    return 1;
}

// ---- requests

YOSBOOL YISManagerClient::Calibrate()
{
    YDKPtr<YOSEventSource> shared = _SharedSource();
    // Success means only that the request was posted. IsCalibrating changes when the host's
    // notification arrives in DeserializeEvent.
    return YISPostEvent(shared, g_oYISEventTypes.request, YIS_GROUP_CLIENT_REQUEST, YIS_REQUEST_CALIBRATE) ? 1 : 0;
}

YOSBOOL YISManagerClient::Enable(YOSBOOL on)
{
    YDKPtr<YOSEventSource> shared = _SharedSource();
    YISPostEvent(shared, g_oYISEventTypes.request, YIS_GROUP_CLIENT_REQUEST,
                 on != 0 ? YIS_REQUEST_ENABLE : YIS_REQUEST_DISABLE);
    if (on != 0)
    {
        // The host's answer arrives as values; this says whether it can.
        for (const YDKPtr<YCSDevice>& device : YISListDevices())
            if (YDKIsDeviceAvailable(device, true))
                return 1;
        return 0;
    }
    // Declared before the guard and so destroyed after it: the device reference is dropped with
    // the lock already released.
    YDKPtr<YCSDevice> released;
    std::lock_guard<std::mutex> guard(m_lock);
    // Disabling shows in the cache at once, without waiting for the host's answer.
    m_cache.style &= ~YIS_STYLE_ENABLED;
    released = std::move(m_device);
    return 1;
}

YOSBOOL YISManagerClient::SetMode(uint8_t mode)
{
    if (mode != YIS_MODE_PRIMARY_BUTTON && mode != YIS_MODE_SECONDARY_BUTTON)
        return 0;
    YDKPtr<YOSMessageObject> object;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // An unchanged mode is a success without an event and without marking the value changed.
        if (m_cache.mode == mode)
            return 1;
        m_cache.mode = mode;
        object = m_object;
    }
    // Sent with the lock free, since a listener may read the mode back and the mutex is not
    // recursive.
    _Notify(YIS_GROUP_STATE, YIS_NOTIFY_MODE);
    if (!object.IsNull())
    {
        // The message object calls back under its own lock and GetData then takes m_lock. Calling
        // it with m_lock held would take the two locks in opposite orders and could deadlock.
        object->Lock();
        object->SetChanged(YIS_VALUE_MODE);
        object->Unlock();
    }
    return 1;
}

// ---- message object

YOSBOOL YISManagerClient::GetData(int32_t kind, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The mode is the one value a client supplies; every other kind is refused.
    if (kind != YIS_VALUE_MODE || g_oObjectFactory.IsNull())
        return 0;
    uint8_t mode = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        mode = m_cache.mode;
    }
    return g_oObjectFactory->CreateData(&mode, 1, 1, out) ? 1 : 0;
}

YDKPtr<YCSDevice> YISManagerClient::_FindDevice(const YISDeviceTriple& triple)
{
    // A default triple stands for no device, so the device list is not searched.
    if (triple == YISDeviceTriple())
        return YDKPtr<YCSDevice>();
    for (const YDKPtr<YCSDevice>& device : YISListDevices())
    {
        // Each present device is reduced to the same three fields the host sends, and all three
        // must match.
        const YISLastDevice last = YISToLastDevice(YISIdentifyDevice(device));
        if (last.owner == triple.owner && last.deviceID == triple.deviceID && last.netID == triple.netID)
            return device;
    }
    return YDKPtr<YCSDevice>();
}

void YISManagerClient::ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length)
{
    YISSharedValues received;
    if (!YISDecodeValue(kind, bytes, length, &received))
        return;
    std::vector<uint32_t> codes;
    // Both pointers are declared outside the locked block, so the old device is released after
    // unlocking. The search for the new one also runs before the lock is taken.
    YDKPtr<YCSDevice> released;
    YDKPtr<YCSDevice> found;
    if (kind == YIS_VALUE_DEVICE)
        found = _FindDevice(received.device);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        switch (kind)
        {
        case YIS_VALUE_STYLE:
            if (received.style != m_cache.style)
            {
                m_cache.style = received.style;
                codes.push_back(YIS_NOTIFY_STYLE);
            }
            break;
        case YIS_VALUE_MODE:
            if (received.mode != m_cache.mode)
            {
                m_cache.mode = received.mode;
                codes.push_back(YIS_NOTIFY_MODE);
            }
            break;
        // The difference is taken from the cached scale, so small steps add up: from 1.0, a
        // received 1.06 is ignored but a following 1.12 is stored. No event is queued here.
        case YIS_VALUE_SCALE:
            // Small drifts are not worth a change; a NaN never replaces.
            if (std::fabs(received.scale - m_cache.scale) >= kScaleStep)
                m_cache.scale = received.scale;
            break;
        case YIS_VALUE_DEVICE:
            m_cache.device = received.device;
            released = std::move(m_device);
            m_device = found;
            // Queued even when the same triple arrives again. The device may be null here if this
            // process finds no match, while the triple is still cached.
            codes = {YIS_NOTIFY_DEVICE, YIS_NOTIFY_DISPLAY, YIS_NOTIFY_SCALE, YIS_NOTIFY_STYLE};
            break;
        // Every other kind the decoder accepts is handled as the display.
        default:
            if (received.display != m_cache.display)
            {
                m_cache.display = received.display;
                codes.push_back(YIS_NOTIFY_DISPLAY);
            }
            break;
        }
    }
    for (uint32_t code : codes)
        _Notify(YIS_GROUP_STATE, code);
}

void YISManagerClient::OnDisconnected()
{
    YDKPtr<YCSDevice> released;
    bool calibrating = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        released = std::move(m_device);
        m_cache = YISSharedValues();
        // Read and cleared in one locked step, so a calibration cut off by the disconnect is
        // reported as cancelled once.
        calibrating = m_bCalibrating;
        m_bCalibrating = false;
    }
    for (uint32_t code : {YIS_NOTIFY_DEVICE, YIS_NOTIFY_DISPLAY, YIS_NOTIFY_SCALE, YIS_NOTIFY_STYLE})
        _Notify(YIS_GROUP_STATE, code);
    if (calibrating)
        _Notify(YIS_GROUP_CALIBRATION, YIS_NOTIFY_CALIBRATION_CANCELLED);
}

YOSBOOL YISManagerClient::SerializeEvent(YOSEvent* event, YOSData** out)
{
    return YISSerializeEvent(event, out);
}

YOSBOOL YISManagerClient::DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out)
{
    if (out != nullptr)
        *out = nullptr;
    uint32_t word = 0;
    uint32_t code = 0;
    if (!YISReadBusWord(bytes, length, &word) || !YISIsHostNotification(word, &code))
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only the started code sets the flag; any other host notification clears it.
        m_bCalibrating = code == YIS_NOTIFY_CALIBRATION_STARTED;
    }
    _Notify(YIS_GROUP_CALIBRATION, code);
    // Zero with a null event even on success: the notification has already been posted on the
    // client's own source by _Notify.
    return 0;
}
