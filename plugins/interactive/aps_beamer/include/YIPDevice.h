// The interactive-projector plug-in's own interfaces, used only inside it: a
// projector device, the manager that makes one for each projector found, and
// the monitor that watches the USB bus for them. Devices are named by their
// node, "/dev/bus/usb/%03d/%03d".
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

class YIPImage;
class YIPDevice;
class YOSList;
class YOSString;

// Told by a device of what arrives on its reader thread, without the
// device's lock held; it must not wait for that thread.
class YIPDeviceCallback
{
public:
    virtual ~YIPDeviceCallback() {}
    // The device's firmware versions have come (a copy stays with the
    // device, GetVersions).
    virtual void VersionsArrived(YIPDevice* device) = 0;
};

class YIPDevice : public YOSInterface
{
public:
    // The product id and device id under which the capture device system
    // and the hub model know the device.
    virtual uint32_t GetProductID() = 0;
    virtual uint32_t GetDeviceID() = 0;
    // A copy of the firmware versions held now (YHD_FIRMWARE_VERSION
    // records); false while none has come or where the kind has none. Never
    // waits: a projector that does not answer must not stall its caller.
    virtual YOSBOOL GetVersions(YOSList** out) = 0;
    virtual YOSBOOL IsConnected() = 0;
    // Opens the device's stream and starts its reader thread. Runs on the
    // monitor's thread: it waits for nothing that needs the monitor.
    virtual YOSBOOL Connect() = 0;
    // Closes the stream and waits for the reader thread's end.
    virtual YOSBOOL Disconnect() = 0;
    // A new string with the device path.
    virtual YOSBOOL GetName(YOSString** out) = 0;
    // A camera picture; false where the kind has no camera access.
    virtual YOSBOOL CaptureImage(uint32_t unused, uint16_t exposure, YIPImage* out, YOSBOOL restore) = 0;
    // The callback is not counted; set before Connect, cleared (null) when
    // the device is dropped.
    virtual void SetCallback(YIPDeviceCallback* callback) = 0;
};

// What the monitor asks of the manager that registered for a device. Both
// run on the monitor's thread (or the one that unregisters the manager) with
// the monitor's lock held.
class YIPDeviceManager : public YOSInterface
{
public:
    // A new list of every device, in path order.
    virtual YOSBOOL GetDevices(YOSList** out) = 0;
    // True when the manager took the device.
    virtual YOSBOOL DeviceAdded(const wchar_t* path, uint16_t vendorId, uint16_t productId, int32_t interfaceNumber) = 0;
    virtual void DeviceRemoved(const wchar_t* path) = 0;
};

// The process's watch on the USB bus: managers register for the (vendor,
// product, interface) triples they drive; OEM products are only announced
// to the hub model. Registrations and OEM codes are entered before Start.
class YIPDeviceMonitor : public YOSInterface
{
public:
    virtual YOSBOOL RegisterOEMDevice(uint16_t vendorId, uint16_t productId, uint32_t productCode) = 0;
    // False when the triple is registered already.
    virtual YOSBOOL RegisterManager(uint16_t vendorId, uint16_t productId, int32_t interfaceNumber,
                                    YIPDeviceManager* manager) = 0;
    // Removes the manager's first registration, with its devices.
    virtual YOSBOOL UnRegisterManager(YIPDeviceManager* manager) = 0;
    // The scan of the bus and the hot-plug thread "YIP Manager".
    virtual YOSBOOL Start() = 0;
    // Ends the thread, removing every claimed device through its manager.
    virtual YOSBOOL Stop() = 0;
};
