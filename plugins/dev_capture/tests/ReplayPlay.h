// Posts the records of a stroke text on a board's event source as a device
// source's protocol thread posts them: points with the class pen of the
// record's index, buttons with their value. Through the capture device
// system's interfaces and an event factory only, for the replay-board
// plug-in and the tests of plug-ins that sit on the capture device system.
//
// Stroke text: ReplayStrokes.h.
#pragma once

#include <string>

#include "ReplayPen.h"
#include "ReplayStrokes.h"
#include "ycs/YCSDevices.h"

namespace capturetest
{
// Fills the record's source and device and posts it; answers the post.
inline YOSBOOL PostBoardRecord(YOSEventFactory* events, YCSDevice* board, YOS_EVENT_RECORD* record)
{
    YDKPtr<YOSEventSource> source;
    YDKPtr<YOSEvent> event;
    board->GetEventSource(&source);
    record->sender = source.Get();
    record->senderAccessor = YOSEventValueAccessor;
    record->data = board;
    record->dataAccessor = YOSEventValueAccessor;
    if (source.IsNull() || events == nullptr || !events->CreateEvent(record, &event) || event.IsNull())
        return 0;
    return source->Post(event);
}

// `type` is the process's number of YCS_EVENT_TYPE_DEVICE.
inline void PlayStrokes(YOSEventFactory* events, uint32_t type, YCSDevice* board, const std::string& strokes,
                        char separator = ';')
{
    for (const ReplayRecord& record : ParseStrokes(strokes, separator))
    {
        if (record.code == 3)
        {
            YCS_DEVICE_BUTTON_RECORD button = {};
            button.header.size = sizeof(button);
            button.header.id = YCSMakeEventId(type, YCS_DEVICE_DATA_BUTTON);
            button.value = record.value;
            PostBoardRecord(events, board, &button.header);
            continue;
        }
        YCS_DEVICE_DATA_RECORD point = {};
        point.header.size = sizeof(point);
        point.header.id = YCSMakeEventId(type, YCS_DEVICE_DATA_DOWN + record.code);
        point.x = record.x;
        point.y = record.y;
        point.extra = record.buttons;
        YDKPtr<YCSPen> pen = ClassPenOf(board, record.value);
        point.pen = pen.Get();
        point.penAccessor = YOSEventValueAccessor;
        PostBoardRecord(events, board, &point.header);
    }
}
} // namespace capturetest
