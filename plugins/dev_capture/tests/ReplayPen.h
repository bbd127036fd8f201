// The pen of a replayed record: the one of that index among the device
// class's pens. Without the test kit, for the replay-board plug-in.
#pragma once

#include <cstdint>

#include "YDKPtr.h"
#include "ycs/YCSDevices.h"

namespace capturetest
{
// Null when the class has no pen of that index.
inline YDKPtr<YCSPen> ClassPenOf(YCSDevice* device, uint32_t index)
{
    YDKPtr<YCSDeviceClass> deviceClass;
    YDKPtr<YOSArray> pens;
    YDKPtr<YCSPen> pen;
    YOSInterface* item = nullptr;
    if (device != nullptr && device->GetOwner(&deviceClass) && !deviceClass.IsNull() &&
        deviceClass->GetPens(&pens) && !pens.IsNull() && pens->GetAt(index, &item) && item != nullptr)
        item->QueryInterface(IID_YCSPen, pen.Receive());
    return pen;
}
} // namespace capturetest
