// The records of a stroke text and their post on a device's source, as the
// device source's thread makes them; without the test kit, so that the
// benchmarks replay the same records.
//
// Stroke text: ReplayStrokes.h.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ReplayStrokes.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceRecords.h"

namespace capturetest
{
// The class pens of a device, in package order.
inline std::vector<YDKPtr<YCSPen>> PensOf(YCSDevice* device)
{
    std::vector<YDKPtr<YCSPen>> pens;
    YDKPtr<YCSDeviceClass> deviceClass;
    YDKPtr<YOSArray> array;
    if (device == nullptr || !device->GetOwner(&deviceClass) || deviceClass.IsNull() ||
        !deviceClass->GetPens(&array) || array.IsNull())
        return pens;
    for (uint32_t i = 0; i < array->GetCount(); ++i)
    {
        YOSInterface* item = nullptr;
        YDKPtr<YCSPen> pen;
        if (array->GetAt(i, &item) && item != nullptr)
            item->QueryInterface(IID_YCSPen, pen.Receive());
        pens.push_back(pen);
    }
    return pens;
}

// Posts one record on the device's source as the device source's thread
// does; answers the post.
inline YOSBOOL PostReplayRecord(YCSDevice* device, const ReplayRecord& record, YCSPen* pen)
{
    YDKPtr<YOSEventSource> source;
    device->GetEventSource(&source);
    if (record.code == 3)
    {
        YCS_DEVICE_BUTTON_RECORD button = {};
        button.header.size = sizeof(button);
        button.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_BUTTON);
        button.header.sender = source.Get();
        button.header.senderAccessor = YOSEventValueAccessor;
        button.header.data = device;
        button.header.dataAccessor = YOSEventValueAccessor;
        button.value = record.value;
        return YCSPostRecord(source, &button.header);
    }
    YCS_DEVICE_DATA_RECORD point = {};
    point.header.size = sizeof(point);
    point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + record.code);
    point.header.sender = source.Get();
    point.header.senderAccessor = YOSEventValueAccessor;
    point.header.data = device;
    point.header.dataAccessor = YOSEventValueAccessor;
    point.pen = pen;
    point.penAccessor = YOSEventValueAccessor;
    point.x = record.x;
    point.y = record.y;
    point.extra = record.buttons;
    return YCSPostRecord(source, &point.header);
}

} // namespace capturetest
