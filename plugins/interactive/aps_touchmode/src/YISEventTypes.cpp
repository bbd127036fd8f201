/*
 * Registers the interactive event types with the process's event factory, builds and posts events
 * of those types, and packs the shareable ones into four bytes. The numbers in the global are
 * given out at run time, so registration has to come before any code that makes or compares
 * events. Posting goes through the maker, and packing reads the type, group and code back out of
 * the finished id.
 */
#include "YISEventTypes.h"

#include "YDKGlobals.h"
#include "YISBusWord.h"
#include "YOSIds.h"
#include "yis/YISManager.h"

YISEventTypes g_oYISEventTypes;

bool YISRegisterEventTypes()
{
    if (g_oEventFactory.IsNull())
        return false;
    g_oYISEventTypes.notify = g_oEventFactory->RegisterEventType(&YIS_EVENT_TYPE_NOTIFY);
    g_oYISEventTypes.request = g_oEventFactory->RegisterEventType(&YIS_EVENT_TYPE_REQUEST);
    g_oYISEventTypes.device = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    g_oYISEventTypes.window = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    return true;
}

YDKPtr<YOSEvent> YISMakeEvent(YOSEventSource* source, uint32_t type, uint32_t group, uint32_t code)
{
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory.IsNull())
        return event;
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = YOSMakeEventId(type, group, code);
    // Without a source the zeroed record goes to the factory as it is, with no sender and no data.
    if (source != nullptr)
    {
        record.sender = source;
        record.senderAccessor = &YOSEventValueAccessor;
        record.data = source;
        record.dataAccessor = &YOSEventValueAccessor;
    }
    if (!g_oEventFactory->CreateEvent(&record, &event))
        event = nullptr;
    return event;
}

bool YISPostEvent(YOSEventSource* source, uint32_t type, uint32_t group, uint32_t code)
{
    if (source == nullptr)
        return false;
    YDKPtr<YOSEvent> event = YISMakeEvent(source, type, group, code);
    // A null event means the factory was absent or refused the record, and then nothing is posted.
    return !event.IsNull() && source->Post(event);
}

YOSBOOL YISSerializeEvent(YOSEvent* event, YOSData** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (event == nullptr || g_oObjectFactory.IsNull())
        return 0;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    if (type != g_oYISEventTypes.notify && type != g_oYISEventTypes.request)
        return 0;
    const uint32_t word = YISMakeBusWord(type == g_oYISEventTypes.request, YOSEventGroup(id), YOSEventCode(id));
    // Lowest byte first, whatever the processor's own order: a word of 0x01020304 becomes 04 03 02
    // 01.
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    return g_oObjectFactory->CreateData(bytes, 4, 1, out) ? 1 : 0;
}
