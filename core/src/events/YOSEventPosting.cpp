/*
 * Builds the core's own events from records on the stack and sends them through a poster, either
 * posted to one source or cast. The public functions differ in the id, the sender and the length
 * of the record; all of them end in Deliver, which makes the event, hands it over and drops its
 * own reference. An object posted with a trigger travels with the event: the last release of the
 * event runs the trigger, whose destructor releases the object.
 */
#include "YOSEventPosting.h"

namespace yoseventposting
{
YOS_EVENT_RECORD MakeRecord(YOS_EVENT_ID id, void* sender, void* data, bool longForm)
{
    // Zero-filled first, so the data fields of a short record are null rather than stack contents.
    YOS_EVENT_RECORD record{};
    record.size = longForm ? YOS_EVENT_RECORD_LONG_SIZE : YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = id;
    record.sender = sender;
    record.senderAccessor = &YOSEventValueAccessor;
    if (longForm)
    {
        record.data = data;
        record.dataAccessor = &YOSEventValueAccessor;
    }
    return record;
}

// Makes the event (with a release trigger owning `object` when asked) and
// hands it to `deliver`.
template <class Fn>
YOSBOOL Deliver(const YOS_EVENT_RECORD& record, YOSInterface* object, bool withTrigger, Fn deliver)
{
    YOSEventFactory* factory = g_pYOSEventFactory.Get();
    YOSEvent* event = nullptr;
    if (factory != nullptr)
    {
        if (withTrigger)
            factory->CreateTriggerEvent(&record, new YOSReleaseTriggerImpl(object), &event);
        else
            factory->CreateEvent(&record, &event);
    }
    if (event == nullptr)
    {
        // Without a factory no trigger was made to own the object, so the reference the caller
        // handed over has to be dropped here.
        if (withTrigger && object != nullptr)
            object->Release();
        return 0;
    }
    const YOSBOOL result = deliver(event);
    // If nobody kept the event, this is its last reference, and a trigger event releases its
    // object here, before the call returns.
    event->Release();
    return result;
}

YOSBOOL PostThrough(YOSEventSource* poster, const YOS_EVENT_RECORD& record, YOSInterface* object, bool withTrigger)
{
    return Deliver(record, object, withTrigger,
                   [poster](YOSEvent* event) -> YOSBOOL { return poster != nullptr ? poster->Post(event) : 0; });
}

YOSBOOL CastThrough(YOSEventCasterControl* poster, const YOS_EVENT_RECORD& record)
{
    return Deliver(record, nullptr, false,
                   [poster](YOSEvent* event) -> YOSBOOL { return poster != nullptr ? poster->Cast(event) : 0; });
}
} // namespace yoseventposting

YOSReleaseTriggerImpl::~YOSReleaseTriggerImpl()
{
    YOSSafeRelease(m_pObject);
}

void YOSReleaseTriggerImpl::OnTrigger()
{
    // The trigger must come from new and cannot be used after this call.
    delete this;
}

YOSBOOL YOSPostThreadObjectEvent(uint32_t code, YOSEventSource* poster, YOSInterface* object, bool withTrigger)
{
    const YOS_EVENT_RECORD record =
        yoseventposting::MakeRecord(YOSMakeEventId(g_nYOSEventTypeThread, 0, code), poster, object, true);
    return yoseventposting::PostThrough(poster, record, object, withTrigger);
}

YOSBOOL YOSPostServiceEvent(uint32_t code, YOSEventSource* poster, void* value)
{
    // The group fills the second byte of the id: code 2 (started) gives 0x0102 in the low 16 bits.
    const YOS_EVENT_RECORD record = yoseventposting::MakeRecord(
        YOSMakeEventId(g_nYOSEventTypeService, YOS_CORE_EVENT_GROUP, code), poster, value, true);
    return yoseventposting::PostThrough(poster, record, nullptr, false);
}

YOSBOOL YOSPostObjectEvent(YOS_EVENT_ID id, YOSEventSource* poster, YOSInterface* object, bool withTrigger)
{
    const YOS_EVENT_RECORD record = yoseventposting::MakeRecord(id, poster, object, true);
    return yoseventposting::PostThrough(poster, record, object, withTrigger);
}

YOSBOOL YOSPostSystemEvent(YOSEventCasterControl* poster, uint32_t code)
{
    const YOS_EVENT_RECORD record =
        yoseventposting::MakeRecord(YOSMakeEventId(g_nYOSEventTypeSystem, 0, code), nullptr, nullptr, false);
    return yoseventposting::CastThrough(poster, record);
}

YOSBOOL YOSPostApplicationEvent(YOSEventCasterControl* poster, uint32_t code, YOSInterface* instance)
{
    const YOS_EVENT_RECORD record = yoseventposting::MakeRecord(
        YOSMakeEventId(g_nYOSEventTypeApplication, 0, code), nullptr, instance, true);
    return yoseventposting::CastThrough(poster, record);
}
