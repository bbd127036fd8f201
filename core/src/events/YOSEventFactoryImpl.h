// The event factory and the process's registry of event types.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"

class YOSMap;

// Hands out type numbers 0, 1, 2 ... in the order of first registration,
// and makes every object of the event machinery. Every create operation
// answers 1 with one reference.
class YOSEventFactoryImpl final : public YOSEventFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSEventFactoryImpl();
    ~YOSEventFactoryImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateEventQueue(YOSEventQueue** out) override;
    YOSBOOL CreateEventSource(YOSInterface* owner, YOSEventSourceCallback* callback, YOSEventSource** out) override;
    YOSBOOL CreateTimerEventSource(YOSInterface* owner, uint32_t intervalMs, YOSBOOL repeating, YOSEvent* target,
                                   YOSTimerEventSource** out) override;
    YOSBOOL CreateEvent(const YOS_EVENT_RECORD* record, YOSEvent** out) override;
    YOSBOOL CreateWaitEvent(const YOS_EVENT_RECORD* record, YOSWaitEvent** out) override;
    YOSBOOL CreateTriggerEvent(const YOS_EVENT_RECORD* record, YOSEventTriggerCallback* trigger,
                               YOSEvent** out) override;
    // Safe from any thread; the same id always answers the same number.
    uint32_t RegisterEventType(const YOSGUID* typeId) override;
    YOSBOOL CreateEventListener(YOSEventListenerCallback* callback, uint32_t flags, YOSEventListener** out) override;
    YOSBOOL CreateEventCasterControl(YOSEventCasterControl** out) override;
    YOSBOOL CreateEventHost(YOSEventHost** out) override;
    YOSBOOL GetCurrentEventHost(YOSEventHost** out) override;

private:
    YOSThreadSync* m_pLock;
    YOSMap* m_pTypes; // 16-byte type id -> 4-byte type number
    uint32_t m_nNextType = 0;
};
