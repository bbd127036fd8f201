/*
 * Wraps bus frames, status changes and private object-carrying notices in event records, posts
 * them on an event source, and reads the private ones back. Frames and statuses share one path
 * that lays out header and payload in a single block; private events take their own path and hold
 * a reference to their object through a trigger. A status can also be posted with a wait, where a
 * trigger counts the delivery in state shared with the waiting thread.
 */
#include "YOSMessageBusEvents.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "YOSMessageBusPacket.h"

namespace yosmessagebusevents
{
// Limits header and payload together: a record of 512 bytes in all stays on the stack, one of 513
// goes to malloc.
constexpr size_t kLocalRecordBytes = 512;

// Posts a MESSAGE record built on the heap; the event copies it. The trigger
// (deleting itself) runs once every listener is done with the event.
YOSBOOL PostMessage(YOSEventSource* caster, int32_t source, int32_t destination, int32_t flags,
                    const uint8_t* payload, uint32_t length,
                    YOSEventTriggerCallback* trigger)
{
    YOSEventFactory* factory = g_pYOSEventFactory.Get();
    if (caster == nullptr || factory == nullptr)
        return 0;
    const size_t size = sizeof(YOS_MSGBUS_MESSAGE_RECORD) + length;
    // Most frames are small: their record is built on the stack.
    alignas(std::max_align_t) uint8_t local[kLocalRecordBytes];
    void* memory = size <= sizeof(local) ? static_cast<void*>(local) : std::malloc(size);
    if (memory == nullptr)
        return 0;
    YOS_MSGBUS_MESSAGE_RECORD* record = static_cast<YOS_MSGBUS_MESSAGE_RECORD*>(memory);
    record->size = static_cast<uint32_t>(size);
    record->id = YOSMakeEventId(g_nYOSEventTypeMessage, 0, 0);
    record->sender = caster;
    record->senderAccessor = &YOSEventValueAccessor;
    record->source = source;
    record->destination = destination;
    record->flags = flags;
    record->payloadLength = length;
    // Status events pass a null payload with length 0, and memcpy must not be given a null pointer
    // even for zero bytes.
    if (length != 0)
        std::memcpy(static_cast<uint8_t*>(memory) + sizeof(YOS_MSGBUS_MESSAGE_RECORD), payload, length);
    const YOS_EVENT_RECORD* asRecord = static_cast<const YOS_EVENT_RECORD*>(memory);
    YOSEvent* event = nullptr;
    const YOSBOOL made = trigger != nullptr ? factory->CreateTriggerEvent(asRecord, trigger, &event)
                                            : factory->CreateEvent(asRecord, &event);
    YOSBOOL posted = 0;
    if (made && event != nullptr)
    {
        posted = caster->Post(event);
        event->Release();
    }
    else if (trigger != nullptr)
    {
        // No event exists to run the trigger, so it is run here; otherwise PostAndWait would wait
        // for a delivery that cannot come.
        trigger->OnTrigger();
    }
    if (memory != local)
        std::free(memory);
    return posted;
}
} // namespace yosmessagebusevents

YOSMessageBusTrigger::YOSMessageBusTrigger(YOSInterface* object) : m_pObject(object)
{
    if (m_pObject != nullptr)
        m_pObject->Retain();
}

YOSMessageBusTrigger::~YOSMessageBusTrigger()
{
    YOSSafeRelease(m_pObject);
}

void YOSMessageBusTrigger::OnTrigger()
{
    // Needs a trigger made with new, and no member may be touched afterwards.
    delete this;
}

YOSBOOL YOSPostBusEvent(YOSEventSource* source, uint32_t typeNumber, uint32_t group, uint32_t code,
                        YOSInterface* object, int32_t value)
{
    YOSEventFactory* factory = g_pYOSEventFactory.Get();
    if (source == nullptr || factory == nullptr)
        return 0;
    YOS_MSGBUS_EVENT_RECORD record{};
    // The size covers the value behind the base record; YOSBusEventValue checks it before reading
    // that far.
    record.base.size = sizeof(record);
    record.base.id = YOSMakeEventId(typeNumber, group, code);
    record.base.sender = source;
    record.base.senderAccessor = &YOSEventValueAccessor;
    record.base.data = object;
    record.base.dataAccessor = &YOSEventValueAccessor;
    record.value = value;
    YOSEvent* event = nullptr;
    if (object != nullptr)
    {
        YOSMessageBusTrigger* trigger = new YOSMessageBusTrigger(object);
        if (!factory->CreateTriggerEvent(&record.base, trigger, &event) || event == nullptr)
        {
            // Gives back only the reference the trigger took; the caller's own is untouched.
            delete trigger;
            return 0;
        }
    }
    else if (!factory->CreateEvent(&record.base, &event) || event == nullptr)
    {
        return 0;
    }
    const YOSBOOL posted = source->Post(event);
    event->Release();
    return posted;
}

// The pointer is borrowed from the event: retain the object before releasing the event if it is
// needed longer.
YOSInterface* YOSBusEventObject(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    return record != nullptr ? static_cast<YOSInterface*>(YOSEventData(record)) : nullptr;
}

int32_t YOSBusEventValue(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr || record->size < sizeof(YOS_MSGBUS_EVENT_RECORD))
        return YOS_MSGBUS_NO_ID;
    // The cast works because the base record is the first member of the longer one.
    return reinterpret_cast<const YOS_MSGBUS_EVENT_RECORD*>(record)->value;
}

YOSBOOL YOSPostPacketAsMessage(YOSEventSource* caster, const YOSMessageBusPacket* packet)
{
    if (packet == nullptr)
        return 0;
    return yosmessagebusevents::PostMessage(caster, packet->GetSource(), packet->GetDestination(),
                                            packet->GetFlags(), packet->GetPayload(), packet->GetPayloadLength(),
                                            nullptr);
}

YOSBOOL YOSPostBusStatus(YOSEventSource* caster, int32_t destination, int32_t flags)
{
    return yosmessagebusevents::PostMessage(caster, YOS_MSGBUS_HOST_ID, destination, flags, nullptr, 0, nullptr);
}

namespace
{
// Counts one delivery done; holds the shared state, not the waiter.
class DeliveryDone final : public YOSEventTriggerCallback
{
public:
    explicit DeliveryDone(std::shared_ptr<YOSBusStatusDelivery::Shared> shared) : m_shared(std::move(shared)) {}
    void OnTrigger() override
    {
        {
            // Counting under the lock keeps a waiter from missing the change between its check and
            // its sleep.
            std::lock_guard<std::mutex> guard(m_shared->lock);
            ++m_shared->done;
        }
        m_shared->changed.notify_all();
        // Comes last because m_shared is a member; its reference keeps the state alive even if the
        // delivery object has gone.
        delete this;
    }

private:
    std::shared_ptr<YOSBusStatusDelivery::Shared> m_shared;
};
} // namespace

// The result tells whether the event was posted, not whether the wait ended by delivery or by
// GiveUp.
YOSBOOL YOSBusStatusDelivery::PostAndWait(YOSEventSource* caster, int32_t destination, int32_t flags)
{
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        // The ticket is this post's running number: the third post gets 3 and waits until done
        // reaches 3. The lock is dropped before posting because the trigger may run on this same
        // thread and takes it too.
        ticket = ++m_shared->posted;
    }
    const YOSBOOL posted = yosmessagebusevents::PostMessage(caster, YOS_MSGBUS_HOST_ID, destination, flags, nullptr,
                                                            0, new DeliveryDone(m_shared));
    std::unique_lock<std::mutex> guard(m_shared->lock);
    m_shared->changed.wait(guard, [&] { return m_shared->done >= ticket || m_shared->givenUp; });
    return posted;
}

void YOSBusStatusDelivery::GiveUp()
{
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        // The flag stays set, so later waits return at once, though their events are still posted
        // and counted.
        m_shared->givenUp = true;
    }
    m_shared->changed.notify_all();
}

void YOSBusStatusDelivery::Resume()
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    // The counts are not reset: with posted at 3 and done at 2, the next post gets ticket 4 and
    // also waits for the delivery given up on earlier.
    m_shared->givenUp = false;
}
