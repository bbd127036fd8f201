// The pending record of one device in the settings windows: what the user
// chooses for it (mounting style, surface shape) beside what its class
// offers, read from the device ("current") or from its package ("defaults").
// Copying it copies the handles, each retained.
#pragma once

#include "YDKPtr.h"
#include "ycs/YCSDevices.h"
#include "ygs/YGSGraphics.h"

struct YCSDeviceData
{
    YDKPtr<YCSDevice> device;
    // The class's styles (copies); null for a device that is not a simple device.
    YDKPtr<YOSArray> mountingStyles;
    // The chosen style; null for a device that is not a simple device.
    YDKPtr<YCSMountingStyle> mountingStyle;
    // The chosen surface shape, a copy.
    YDKPtr<YOSShape> shape;
    // The class style allows a custom size (YCS_CLASS_SELECTABLE_SHAPE).
    uint8_t sizeSelectable = 0;
    YDKPtr<YGSImage> displayImage;
    // Bounds of the class outline: left, top, right, bottom.
    YOSRECT classBounds = {0, 0, 0, 0};
};

// The device's own style and shape, with its class's styles, flag, picture
// and outline. False (the record emptied) for no device, a device without a
// shape, and a simple device whose style or class cannot be read.
bool YCSReadCurrentDeviceData(YCSDevice* device, YCSDeviceData& out);
// The same with the class's default style and that style's current surface
// shape in place of the device's; a device that is not a simple device
// gives its current record.
bool YCSReadDefaultDeviceData(YCSDevice* device, YCSDeviceData& out);

// The device mapping of the record's style and shape on a rectangle of its
// class bounds; null when there is none.
YDKPtr<YOSTransform> YCSRecordMapping(const YCSDeviceData& record);
// Draws the record's display picture into its class bounds under the
// record's mapping; nothing without a picture.
void YCSDrawRecordImage(YGSGraphics* graphics, const YCSDeviceData& record);
