#include "YOSSerializerProgress.h"

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "yom/YOMObjectModel.h"

bool YOSSerializerProgress(YOMProgressReceiver* receiver, uint32_t kind, uint32_t total, uint32_t current)
{
    if (receiver == nullptr || g_oEventFactory.IsNull())
        return true;
    YOM_PROGRESS_RECORD record{};
    record.header.size = sizeof(record);
    record.header.id = kYOSSerializerProgressId;
    record.header.senderAccessor = &YOSEventValueAccessor;
    record.percentage = total != 0 ? (current * 100u - 100u) / total : 0;
    record.kind = kind;
    record.total = total;
    record.current = current;
    YDKPtr<YOSEvent> event;
    if (!g_oEventFactory->CreateEvent(&record.header, &event) || event.IsNull())
        return true;
    receiver->OnEvent(event);
    // The receiver answers in the event's own copy of the record.
    const YOS_EVENT_RECORD* after = event->GetData();
    return after == nullptr || after->size < sizeof(YOM_PROGRESS_RECORD) ||
           reinterpret_cast<const YOM_PROGRESS_RECORD*>(after)->cancel == 0;
}
