// The core's own event posting: thread, service, object, system and
// application events, and the release trigger that keeps an object alive
// until every listener has let go of an event about it.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"

// Releases its object when the trigger event that owns it goes. The poster
// hands over one reference to the object.
class YOSReleaseTriggerImpl final : public YOSEventTriggerCallback
{
public:
    explicit YOSReleaseTriggerImpl(YOSInterface* object) : m_pObject(object) {}
    ~YOSReleaseTriggerImpl() override;
    // Deletes the trigger, which releases the object.
    void OnTrigger() override;

private:
    YOSInterface* m_pObject;
};

// Codes of the core's thread and service events (group 1 on the object's
// own source), and of the thread manager's events.
constexpr uint32_t YOS_CORE_EVENT_GROUP = 1;
constexpr uint32_t YOS_THREAD_EVENT_ADDED = 0;
constexpr uint32_t YOS_THREAD_EVENT_REMOVED = 1;
constexpr uint32_t YOS_STATE_EVENT_CHANGED = 0;
constexpr uint32_t YOS_STATE_EVENT_RUNNING_CHANGED = 1;
constexpr uint32_t YOS_SERVICE_EVENT_STARTED = 2;
constexpr uint32_t YOS_SERVICE_EVENT_STOPPED = 3;
constexpr uint32_t YOS_THREAD_EVENT_ENDED = 3;
constexpr uint32_t YOS_THREAD_EVENT_STARTED = 4;
constexpr uint32_t YOS_THREAD_EVENT_PRIORITY = 6;

// Each makes an event from a record on the stack, hands it to the poster and
// releases its own reference; the answer is the post's or cast's. With
// `withTrigger` the event owns one reference to `object` (handed over by the
// caller) and releases it after delivery; without a poster or an event
// factory that reference is released at once.

// (thread type << 16) | code; sender the poster, data the object.
YOSBOOL YOSPostThreadObjectEvent(uint32_t code, YOSEventSource* poster, YOSInterface* object, bool withTrigger);
// (service type << 16) | 0x100 | code; data the value.
YOSBOOL YOSPostServiceEvent(uint32_t code, YOSEventSource* poster, void* value);
// The caller's whole id; sender the poster, data the object.
YOSBOOL YOSPostObjectEvent(YOS_EVENT_ID id, YOSEventSource* poster, YOSInterface* object, bool withTrigger);
// (system type << 16) | code, short record without sender, cast.
YOSBOOL YOSPostSystemEvent(YOSEventCasterControl* poster, uint32_t code);
// (application type << 16) | code, no sender, data the instance, cast.
YOSBOOL YOSPostApplicationEvent(YOSEventCasterControl* poster, uint32_t code, YOSInterface* instance);
