/*
 * Makes the event objects and numbers the event types. The create methods keep no record of what
 * they make: each passes a pointer to YOSHandOut, which fills the caller's out parameter. Only
 * RegisterEventType uses the factory's own state, the map and the counter, and it does so under
 * m_pLock.
 */
#include "YOSEventFactoryImpl.h"

#include "YOSEventCasterImpl.h"
#include "YOSEventHostImpl.h"
#include "YOSEventHostRegistry.h"
#include "YOSEventImpl.h"
#include "YOSEventSourceImpl.h"
#include "YOSThreadSyncImpl.h"
#include "YOSTimerEventSourceImpl.h"
#include "YOSValueObjects.h"

YOSEventFactoryImpl::YOSEventFactoryImpl() : m_pLock(new YOSThreadSyncImpl()), m_pTypes(new YOSMapImpl())
{
}

YOSEventFactoryImpl::~YOSEventFactoryImpl()
{
    m_pTypes->Release();
    m_pLock->Release();
}

YOSBOOL YOSEventFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventFactory>(this, id, out);
}

uint32_t YOSEventFactoryImpl::RegisterEventType(const YOSGUID* typeId)
{
    // One lock hold covers both lookup and insertion. Otherwise two threads registering the same
    // new id could both miss it and take two numbers.
    m_pLock->Lock();
    // A new key object is made for each call, so a match rests on the id's 16 bytes, not on the
    // object.
    YOSDataImpl* key = new YOSDataImpl(typeId, sizeof(YOSGUID), 0);
    uint32_t number = 0;
    YOSInterface* found = nullptr;
    if (m_pTypes->Lookup(key, &found) && found != nullptr)
    {
        std::memcpy(&number, static_cast<YOSData*>(found)->GetData(), sizeof(number));
    }
    else
    {
        // The first id gets 0 and the next new one 1; registering the first again finds its stored
        // 0 and leaves the counter at 2.
        number = m_nNextType++;
        YOSDataImpl* value = new YOSDataImpl(&number, sizeof(number), 0);
        // Stored as YOSData because the lookup above casts the found interface back to that type.
        m_pTypes->SetAt(key, static_cast<YOSData*>(value));
        value->Release();
    }
    key->Release();
    m_pLock->Unlock();
    return number;
}

YOSBOOL YOSEventFactoryImpl::CreateEventQueue(YOSEventQueue** out)
{
    return YOSHandOut(new YOSEventQueueImpl(), out);
}

YOSBOOL YOSEventFactoryImpl::CreateEventSource(YOSInterface* owner, YOSEventSourceCallback* callback,
                                               YOSEventSource** out)
{
    return YOSHandOut(static_cast<YOSEventSource*>(new YOSEventSourceCoreImpl(owner, callback)), out);
}

YOSBOOL YOSEventFactoryImpl::CreateTimerEventSource(YOSInterface* owner, uint32_t intervalMs, YOSBOOL repeating,
                                                    YOSEvent* target, YOSTimerEventSource** out)
{
    return YOSHandOut(new YOSTimerEventSourceImpl(owner, intervalMs, repeating, target), out);
}

YOSBOOL YOSEventFactoryImpl::CreateEvent(const YOS_EVENT_RECORD* record, YOSEvent** out)
{
    return YOSHandOut(YOSEventImpl::Make(record), out);
}

YOSBOOL YOSEventFactoryImpl::CreateWaitEvent(const YOS_EVENT_RECORD* record, YOSWaitEvent** out)
{
    return YOSHandOut(new YOSWaitEventImpl(record), out);
}

YOSBOOL YOSEventFactoryImpl::CreateTriggerEvent(const YOS_EVENT_RECORD* record, YOSEventTriggerCallback* trigger,
                                                YOSEvent** out)
{
    return YOSHandOut(new YOSTriggerEventImpl(record, trigger), out);
}

YOSBOOL YOSEventFactoryImpl::CreateEventListener(YOSEventListenerCallback* callback, uint32_t flags,
                                                 YOSEventListener** out)
{
    // Only the low byte of the flags counts: 0x01 passes true, 0x100 passes false.
    return YOSHandOut(new YOSEventListenerCoreImpl(callback, (flags & 0xFF) != 0), out);
}

YOSBOOL YOSEventFactoryImpl::CreateEventCasterControl(YOSEventCasterControl** out)
{
    return YOSHandOut(new YOSEventCasterControlImpl(), out);
}

YOSBOOL YOSEventFactoryImpl::CreateEventHost(YOSEventHost** out)
{
    // The constructor also enters the host in the process's registry, so its thread may already be
    // running when the caller gets the pointer.
    return YOSHandOut(new YOSEventHostImpl(), out);
}

YOSBOOL YOSEventFactoryImpl::GetCurrentEventHost(YOSEventHost** out)
{
    // Unlike CreateEventHost, this constructs nothing itself but hands out what
    // YOSGetDefaultEventHost answers.
    return YOSHandOut(YOSGetDefaultEventHost(), out);
}
