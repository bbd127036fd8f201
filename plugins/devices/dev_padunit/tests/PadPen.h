// A pen or pad-button record posted on a pad's own source, as the pad's
// tablet bridge posts it: the tip held except when the pen lifts.
#pragma once

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YTDTablet.h"

namespace padtest
{
// The record of a pen report on the pad's source. The button word: the tip
// (2) held except when the pen lifts, or as given.
inline void FillPadPen(YTD_TABLET_PEN_RECORD& record, YTDDevice* pad, YOSEventSource* source, uint32_t code, float x,
                       float y, int64_t buttons = -1)
{
    record = {};
    record.header.size = sizeof(record);
    record.header.id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET), YTD_GROUP_PEN, code);
    record.header.sender = source;
    record.header.senderAccessor = YOSEventValueAccessor;
    record.device = pad;
    record.deviceAccessor = YOSEventValueAccessor;
    record.x = x;
    record.y = y;
    record.buttons = buttons >= 0 ? static_cast<uint32_t>(buttons) : code == YTD_PEN_UP ? 0 : 2;
}

inline bool PostPadPen(YTDDevice* pad, uint32_t code, float x, float y, int64_t buttons = -1)
{
    YDKPtr<YOSEventSource> source;
    if (g_oEventFactory.IsNull() || !pad->GetEventSource(&source) || source.IsNull())
        return false;
    YTD_TABLET_PEN_RECORD record;
    FillPadPen(record, pad, source, code, x, y, buttons);
    return YDKPostEventRecord(source, &record.header) != 0;
}

inline bool PostPadButton(YTDDevice* pad, uint32_t button)
{
    YDKPtr<YOSEventSource> source;
    if (g_oEventFactory.IsNull() || !pad->GetEventSource(&source) || source.IsNull())
        return false;
    YTD_TABLET_BUTTON_RECORD record = {};
    record.header.size = sizeof(record);
    record.header.id =
        YOSMakeEventId(g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET), YTD_GROUP_PEN, YTD_PAD_BUTTON);
    record.header.sender = source.Get();
    record.header.senderAccessor = YOSEventValueAccessor;
    record.device = pad;
    record.deviceAccessor = YOSEventValueAccessor;
    record.value = button;
    return YDKPostEventRecord(source, &record.header) != 0;
}
} // namespace padtest
