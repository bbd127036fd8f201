/*
 * Fills a pending record from a device and draws the record's picture. Both public readers share
 * one helper, which takes the device's shape first and then, for a simple device, adds the style
 * and the class facts; when they answer false the record has been emptied again. The mapping is
 * not stored but computed from the style, shape and class bounds at each call, so it follows later
 * changes to the record.
 */
#include "YCSDeviceData.h"

#include "YCSDeviceMapping.h"
#include "YDKGlobals.h"

namespace ycsdevicedata
{
// The simple device's class facts, and its own style when `ownStyle`, else
// the class's default style with that style's current shape.
bool ReadSimple(YCSSimpleDevice* device, bool ownStyle, YCSDeviceData& out)
{
    YDKPtr<YCSDeviceClass> deviceClass;
    if (!device->GetOwner(&deviceClass) || deviceClass.IsNull())
        return false;
    if (ownStyle)
    {
        if (!device->GetMountingStyle(&out.mountingStyle) || out.mountingStyle.IsNull())
            return false;
    }
    else
    {
        // Read has already put the device's own shape here; it gives way to the shape of the
        // class's default style.
        out.shape.Release();
        if (!deviceClass->GetDefaultMountingStyle(&out.mountingStyle) || out.mountingStyle.IsNull() ||
            !out.mountingStyle->GetShape(&out.shape) || out.shape.IsNull())
            return false;
    }
    // The list of styles, the picture and the outline are optional: without them the fields stay
    // null or zero and the read still succeeds.
    deviceClass->GetMountingStyles(&out.mountingStyles);
    out.sizeSelectable = (deviceClass->GetStyle() & YCS_CLASS_SELECTABLE_SHAPE) != 0 ? 1 : 0;
    YOSObject* picture = nullptr;
    if (deviceClass->GetDisplayImage(&picture) && picture != nullptr)
        picture->QueryInterface(IID_YGSImage, out.displayImage.Receive());
    YDKPtr<YOSShape> outline;
    if (deviceClass->GetShape(&outline) && !outline.IsNull())
        out.classBounds = outline->GetBounds();
    return true;
}

bool Read(YCSDevice* device, bool ownStyle, YCSDeviceData& out)
{
    out = YCSDeviceData();
    if (device == nullptr || !device->GetShape(&out.shape) || out.shape.IsNull())
    {
        out = YCSDeviceData();
        return false;
    }
    out.device.Assign(device);
    YDKPtr<YCSSimpleDevice> simple;
    // A device without the simple interface skips this step and succeeds with its device and shape
    // alone.
    if (device->QueryInterface(IID_YCSSimpleDevice, simple.Receive()) && !simple.IsNull() &&
        !ReadSimple(simple, ownStyle, out))
    {
        out = YCSDeviceData();
        return false;
    }
    return true;
}
} // namespace ycsdevicedata

bool YCSReadCurrentDeviceData(YCSDevice* device, YCSDeviceData& out)
{
    return ycsdevicedata::Read(device, true, out);
}

bool YCSReadDefaultDeviceData(YCSDevice* device, YCSDeviceData& out)
{
    return ycsdevicedata::Read(device, false, out);
}

YDKPtr<YOSTransform> YCSRecordMapping(const YCSDeviceData& record)
{
    YDKPtr<YOSRectShape> outline;
    if (g_oGeometryFactory.IsNull() ||
        !g_oGeometryFactory->CreateRectShape(record.classBounds.left, record.classBounds.top,
                                             record.classBounds.right, record.classBounds.bottom, nullptr, &outline))
        return YDKPtr<YOSTransform>();
    return YCSComputeMapping(record.mountingStyle, record.shape, outline.Get());
}

void YCSDrawRecordImage(YGSGraphics* graphics, const YCSDeviceData& record)
{
    if (record.displayImage.IsNull())
        return;
    YCSDrawDisplayImage(graphics, record.displayImage, record.classBounds, YCSRecordMapping(record));
}
