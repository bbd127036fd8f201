// The private events by which connections hand frames and state changes to
// the bus thread, and the MESSAGE and status events by which frames reach
// the listeners of a process.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "YOSCoreGlobals.h"
#include "YOSMessageBus.h"

class YOSMessageBusPacket;

// Groups and codes of the private bus events (type YOS_EVENT_TYPE_MSGBUS).
constexpr uint32_t YOS_MSGBUS_GROUP_CONNECTION = 0;
constexpr uint32_t YOS_MSGBUS_CODE_NEW_CONNECTION = 0; // carries the accepted connection
constexpr uint32_t YOS_MSGBUS_CODE_CLOSED = 1;         // carries the failed connection
constexpr uint32_t YOS_MSGBUS_GROUP_FRAME = 1;
constexpr uint32_t YOS_MSGBUS_CODE_INCOMING = 0; // carries the frame; value: the connection's id
constexpr uint32_t YOS_MSGBUS_CODE_OUTGOING = 1; // carries the frame; value: the id to route to, or -1

// A private event's record: the long form with a value behind it.
struct YOS_MSGBUS_EVENT_RECORD
{
    YOS_EVENT_RECORD base;
    int32_t value;
};

// Holds the carried object of a private event until the event is done.
class YOSMessageBusTrigger final : public YOSEventTriggerCallback
{
public:
    // Retains the object.
    explicit YOSMessageBusTrigger(YOSInterface* object);
    ~YOSMessageBusTrigger() override;
    // Deletes the trigger, which releases the object.
    void OnTrigger() override;

private:
    YOSInterface* m_pObject;
};

// Posts a private event of the bus type `typeNumber` on `source`; the event
// keeps `object` alive until every listener is done with it.
YOSBOOL YOSPostBusEvent(YOSEventSource* source, uint32_t typeNumber, uint32_t group, uint32_t code,
                        YOSInterface* object, int32_t value);
// The carried object (not retained) and the value of a private event.
YOSInterface* YOSBusEventObject(YOSEvent* event);
int32_t YOSBusEventValue(YOSEvent* event);

// The frame record of a MESSAGE event of this process, or null for any
// other event.
inline const YOS_MSGBUS_MESSAGE_RECORD* YOSMessageOf(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    if (record == nullptr || YOSEventTypeNumber(event->GetCode()) != g_nYOSEventTypeMessage ||
        record->size < sizeof(YOS_MSGBUS_MESSAGE_RECORD))
        return nullptr;
    return reinterpret_cast<const YOS_MSGBUS_MESSAGE_RECORD*>(record);
}

// Delivers a frame to the listeners of `caster` as a MESSAGE event.
YOSBOOL YOSPostPacketAsMessage(YOSEventSource* caster, const YOSMessageBusPacket* packet);
// A status event (payload length 0, source the host).
YOSBOOL YOSPostBusStatus(YOSEventSource* caster, int32_t destination, int32_t flags);

// Posts status events and waits until every listener is done with them, so
// listeners learn of a loss before anything reconnects. A listener that never
// reads must not hold a stopping client: GiveUp ends the wait in progress and
// every later one until Resume.
class YOSBusStatusDelivery
{
public:
    YOSBOOL PostAndWait(YOSEventSource* caster, int32_t destination, int32_t flags);
    void GiveUp();
    void Resume();

    struct Shared
    {
        std::mutex lock;
        std::condition_variable changed;
        uint64_t posted = 0;
        uint64_t done = 0;
        bool givenUp = false;
    };

private:
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
