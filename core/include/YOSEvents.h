// Events, event sources, hosts, listeners and casters; timers; services.
//
// An event id holds the type number (bits 16-27), a group (8-15) and a code
// (0-7). Type numbers are handed out per process by the event factory; the
// core's own are fixed: 0 message bus, 1 thread, 2 service, 3 system,
// 4 message, 5 application, 6 application manager.
//
// Threads: any thread may post, cast, add or remove. Hooks and a source's
// pre-filter run on the posting thread; host listeners run on their host's
// "Event Host" thread, caster listeners on the casting thread. Neither a host
// nor a caster holds a lock of its own while a listener runs, so a listener
// may wait for another thread that adds or removes listeners. Once
// RemoveSource or a caster's RemoveListener has returned on another thread,
// that listener is not running and is not called again for that source
// (removal waits for a call of that listener in progress, never for others).
//
// Core events (data value: the object concerned):
//   thread's own source:      (thread type << 16) | 0x100 | code; 0,1,4 started,
//                             0,1,3 ended, 0,6 priority changed
//   thread manager's source:  (thread type << 16) | 0 added, | 1 removed
//   service's own source:     (service type << 16) | 0x100 | code; 0,1,2 started,
//                             0,1,3 stopped
//   service manager's source: the whole id is 0 (added) or 1 (removed). These
//                             collide with the message bus type's ids 0 and 1:
//                             filter them by source, never by id alone.
#pragma once

#include "YOSInterface.h"

class YOSString;
class YOSList;
class YOSEventQueue;
class YOSEventListener;
class YOSTimerEventSource;
class YOSWaitEvent;

typedef uint32_t YOS_EVENT_ID;

inline YOS_EVENT_ID YOSMakeEventId(uint32_t typeNumber, uint32_t group, uint32_t code)
{
    return ((typeNumber << 16) & 0x0FFF0000u) | ((group & 0xFFu) << 8) | (code & 0xFFu);
}
inline uint32_t YOSEventTypeNumber(YOS_EVENT_ID id)
{
    return (id >> 16) & 0xFFFu;
}
inline uint32_t YOSEventGroup(YOS_EVENT_ID id)
{
    return (id >> 8) & 0xFFu;
}
inline uint32_t YOSEventCode(YOS_EVENT_ID id)
{
    return id & 0xFFu;
}

// Gives the value for kind 1 and null for any other kind.
typedef void* (*YOSEventAccessor)(void* value, uint32_t kind);

// The record an event is made from: the short form holds the first four
// fields, the long form all six. Readers reach sender and data only through
// the accessors.
struct YOS_EVENT_RECORD
{
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender;
    YOSEventAccessor senderAccessor;
    void* data;
    YOSEventAccessor dataAccessor;
};
constexpr uint32_t YOS_EVENT_RECORD_SHORT_SIZE = offsetof(YOS_EVENT_RECORD, data);
constexpr uint32_t YOS_EVENT_RECORD_LONG_SIZE = sizeof(YOS_EVENT_RECORD);

// The accessor every poster uses: answers the value for kind 1.
inline void* YOSEventValueAccessor(void* value, uint32_t kind)
{
    return kind == 1 ? value : nullptr;
}
inline void* YOSEventSender(const YOS_EVENT_RECORD* record)
{
    return record->senderAccessor != nullptr ? record->senderAccessor(record->sender, 1) : nullptr;
}
inline void* YOSEventData(const YOS_EVENT_RECORD* record)
{
    if (record->size < YOS_EVENT_RECORD_LONG_SIZE || record->dataAccessor == nullptr)
        return nullptr;
    return record->dataAccessor(record->data, 1);
}

class YOSEvent : public YOSInterface
{
public:
    virtual YOS_EVENT_ID GetCode() = 0;
    // The event's own copy of its record.
    virtual YOS_EVENT_RECORD* GetData() = 0;
};

// The only way to post an event. Its listeners are event queues.
class YOSEventSource : public YOSInterface
{
public:
    virtual YOSBOOL AddListener(YOSEventQueue* queue) = 0;
    virtual YOSBOOL RemoveListener(YOSEventQueue* queue) = 0;
    virtual YOSBOOL HasListener(YOSEventQueue* queue) = 0;
    virtual YOSBOOL Post(YOSEvent* event) = 0;
};

class YOSEventHook;
class YOSEventProcessor : public YOSInterface
{
public:
    virtual YOSBOOL AddHook(YOSEventHook* hook) = 0;
    virtual YOSBOOL RemoveHook(YOSEventHook* hook) = 0;
};

// Sees events on the posting thread; false swallows the event.
class YOSEventHook : public YOSInterface
{
public:
    virtual YOSBOOL HookEvent(YOSEvent* event) = 0;
};

class YOSEventQueue : public YOSInterface
{
public:
    virtual YOSBOOL Push(YOSEvent* event) = 0;
    virtual YOSBOOL Pop(YOSEvent** out) = 0;
    virtual YOSBOOL Peek(YOSEvent** out) = 0;
};

class YOSEventHost : public YOSInterface
{
public:
    virtual YOSBOOL AddSource(YOSEventSource* source, YOSEventListener* listener) = 0;
    virtual YOSBOOL RemoveSource(YOSEventSource* source, YOSEventListener* listener) = 0;
    virtual YOSBOOL HasSource(YOSEventSource* source, YOSEventListener* listener) = 0;
};

class YOSEventListener : public YOSInterface
{
public:
    virtual YOSBOOL IsSynchronized() = 0;
    virtual void OnEvent(YOSEvent* event) = 0;
};

// Calls its listeners directly on the casting thread.
class YOSEventCaster : public YOSInterface
{
public:
    virtual YOSBOOL AddListener(YOSEventListener* listener) = 0;
    virtual YOSBOOL RemoveListener(YOSEventListener* listener) = 0;
    virtual YOSBOOL HasListener(YOSEventListener* listener) = 0;
};

class YOSEventCasterControl : public YOSEventCaster
{
public:
    virtual YOSBOOL Cast(YOSEvent* event) = 0;
};

// Callback classes: not counted, no id.
class YOSEventSourceCallback
{
public:
    virtual ~YOSEventSourceCallback() {}
    // The pre-filter of a source; false refuses the post.
    virtual YOSBOOL OnPost(YOSEvent* event) = 0;
};

class YOSEventListenerCallback
{
public:
    virtual ~YOSEventListenerCallback() {}
    virtual void OnEvent(YOSEvent* event) = 0;
};

// A source that posts its one target event on the GTK main loop every
// interval. Its ticks only queue the event: timer listeners run on their
// hosts' threads. A running timer keeps itself alive until it is stopped.
class YOSTimerEventSource : public YOSEventSource
{
public:
    virtual uint32_t GetInterval() = 0;
    // On a running timer restarts the interval from now.
    virtual YOSBOOL SetInterval(uint32_t milliseconds) = 0;
    virtual YOSBOOL IsRepeating() = 0;
    virtual YOSBOOL SetRepeating(YOSBOOL repeating) = 0;
    // 1, also when already running.
    virtual YOSBOOL Start() = 0;
    // 1 when it stopped a running timer, 0 when it was not running.
    virtual YOSBOOL Stop() = 0;
    virtual YOSBOOL IsRunning() = 0;
    // Null clears the target; a tick without target posts nothing.
    virtual YOSBOOL SetTarget(YOSEvent* event) = 0;
    virtual YOSBOOL GetTarget(YOSEvent** out) = 0;
};

// An event whose poster can wait until every queue and host that took it has
// let go of it. Never Wait on the thread of a host that is to dispatch it.
class YOSWaitEvent : public YOSEvent
{
public:
    // Returns at once when nobody but the caller holds the event.
    virtual void Wait() = 0;
};

class YOSEventFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateEventQueue(YOSEventQueue** out) = 0;
    virtual YOSBOOL CreateEventSource(YOSInterface* owner, YOSEventSourceCallback* callback,
                                      YOSEventSource** out) = 0;
    virtual YOSBOOL CreateTimerEventSource(YOSInterface* owner, uint32_t intervalMs, YOSBOOL repeating,
                                           YOSEvent* target, YOSTimerEventSource** out) = 0;
    virtual YOSBOOL CreateEvent(const YOS_EVENT_RECORD* record, YOSEvent** out) = 0;
    virtual YOSBOOL CreateWaitEvent(const YOS_EVENT_RECORD* record, YOSWaitEvent** out) = 0;
    virtual YOSBOOL CreateTriggerEvent(const YOS_EVENT_RECORD* record, YOSEventTriggerCallback* trigger,
                                       YOSEvent** out) = 0;
    // The process-local type number of a 16-byte event type id.
    virtual uint32_t RegisterEventType(const YOSGUID* typeId) = 0;
    virtual YOSBOOL CreateEventListener(YOSEventListenerCallback* callback, uint32_t flags,
                                        YOSEventListener** out) = 0;
    virtual YOSBOOL CreateEventCasterControl(YOSEventCasterControl** out) = 0;
    virtual YOSBOOL CreateEventHost(YOSEventHost** out) = 0;
    virtual YOSBOOL GetCurrentEventHost(YOSEventHost** out) = 0;
};

// ---- services

constexpr uint32_t YOS_SERVICE_STATE_RUNNING = 0x1;

class YOSService : public YOSInterface
{
public:
    virtual uint32_t GetState() = 0;
    virtual YOSBOOL SetState(uint32_t clearBits, uint32_t setBits) = 0;
    virtual YOSBOOL Start() = 0;
    virtual YOSBOOL Stop() = 0;
    virtual uint32_t GetId() = 0;
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL GetDescription(YOSString** out) = 0;
    virtual YOSBOOL IsRunning() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

class YOSServiceFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateService(const wchar_t* name, const wchar_t* description, YOSServiceCallback* callback,
                                  uint32_t flags, YOSService** out) = 0;
};

class YOSServiceManager : public YOSInterface
{
public:
    virtual YOSBOOL GetServices(uint32_t requiredBits, uint32_t excludedBits, YOSList** out) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};
