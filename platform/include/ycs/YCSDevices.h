// The capture device system's services as the kit's device facility binds
// them. The factories are bound only in the process that hosts the message
// bus.
#pragma once

#include "YOSInterface.h"

class YCSDeviceManager : public YOSInterface
{
};

class YCSPenManager : public YOSInterface
{
};

class YCSDeviceFactory : public YOSInterface
{
};

class YCSPenFactory : public YOSInterface
{
};

class YOSArray;

// The hardware behind a device: the kit reads the top byte of its type
// value and bit 3 of its feature word.
class YCSHardware : public YOSInterface
{
public:
    virtual uint32_t GetType() = 0;
    virtual uint32_t GetFeatures() = 0;
};

// A capture device as the kit's device checks see it.
class YCSDevice : public YOSInterface
{
public:
    // Bit 0: the device is usable.
    virtual uint32_t GetFlags() = 0;
    // True while a hardware connection is attached.
    virtual YOSBOOL IsConnected() = 0;
    // The position among the parent's children, from 0.
    virtual uint32_t GetIndex() = 0;
    // The hardware, retained; false for a virtual device.
    virtual YOSBOOL GetOwner(YCSHardware** out) = 0;
    // A new array of the child devices in order.
    virtual YOSBOOL GetChildren(YOSArray** out, uint32_t flags) = 0;
};
