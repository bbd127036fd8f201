// The hub model: hubs (radio hubs and the wired hub, the parent of every
// device attached directly to the computer), the devices behind them, the
// manager that lists the hubs of the process and the factory that finds or
// makes hubs and devices. All of it lives in dev_relayunit and is reached
// through the root by interface id.
//
// A hub is named by (product id, hub id), a device behind it by (product
// id, device id). The wired hub has product id and hub id 0xFFFFFFFF; a
// device id of 0xFFFFFFFF means none. A device or hub leaves the model as
// soon as its last outside holder releases it; its removal event then keeps
// it alive until every listener has let the event go.
#pragma once

#include <cstdint>

#include "YBSDevices.h"
#include "YOSEvents.h"

class YGSBitmapImage;
class YOSList;
class YOSString;

constexpr uint32_t YHD_WIRED_HUB = 0xFFFFFFFFu;
constexpr uint32_t YHD_NO_DEVICE_ID = 0xFFFFFFFFu;

// One entry of a firmware list: a YOSData of these 16 bytes.
struct YHD_FIRMWARE_VERSION
{
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t fourth;
};

// Event groups and codes under YHD_EVENT_TYPE.
constexpr uint32_t YHD_GROUP_MANAGER = 0;
constexpr uint32_t YHD_GROUP_HUB = 1;
constexpr uint32_t YHD_GROUP_DEVICE = 2;
// Manager source.
constexpr uint32_t YHD_EVENT_HUB_ADDED = 0;
constexpr uint32_t YHD_EVENT_HUB_REMOVED = 1;
// Hub source, relayed on the manager source.
constexpr uint32_t YHD_EVENT_HUB_NAME_CHANGED = 0;
constexpr uint32_t YHD_EVENT_HUB_CONNECTION_CHANGED = 1;
// Hub source.
constexpr uint32_t YHD_EVENT_BIND_REQUEST = 0;
constexpr uint32_t YHD_EVENT_DEVICE_ADDED = 1;
constexpr uint32_t YHD_EVENT_DEVICE_REMOVED = 2;
constexpr uint32_t YHD_EVENT_WIRED_UPGRADE_REQUIRED = 3;
constexpr uint32_t YHD_EVENT_FIRMWARE_STARTED = 4;
constexpr uint32_t YHD_EVENT_FIRMWARE_WAITING = 5;
constexpr uint32_t YHD_EVENT_FIRMWARE_FINISHED = 6;
constexpr uint32_t YHD_EVENT_FIRMWARE_PROGRESS = 7;
constexpr uint32_t YHD_EVENT_DEVICE_DEFECTIVE = 8;
// A device's firmware list was given after it was made (YHDDeviceVersions);
// a device record.
constexpr uint32_t YHD_EVENT_DEVICE_VERSIONS_CHANGED = 9;

// Hub added, removed, renamed, connection changed: the core's long record
// whose data value is the hub (YHDHub*).
typedef YOS_EVENT_RECORD YHD_HUB_EVENT_RECORD;

// Device added, removed and versions changed.
struct YHD_DEVICE_EVENT_RECORD
{
    // Data: the hub.
    YOS_EVENT_RECORD header;
    void* device;
    YOSEventAccessor deviceAccessor;
};

// Bind request, wired upgrade required, device defective.
struct YHD_HUB_TWO_VALUES_RECORD
{
    // Data: the hub.
    YOS_EVENT_RECORD header;
    uint32_t productId;
    uint32_t deviceId;
};

// Firmware started, waiting, finished (percent 100; product and device 0
// when the device went away or the hub ended) and progress.
struct YHD_HUB_FOUR_VALUES_RECORD
{
    // Data: the hub.
    YOS_EVENT_RECORD header;
    uint32_t address;
    uint32_t productId;
    uint32_t deviceId;
    uint32_t percent;
};

class YHDHub;

class YHDDevice : public YOSInterface
{
public:
    virtual YOSBOOL GetHub(YHDHub** out) = 0;
    virtual uint32_t GetProductID() = 0;
    virtual uint32_t GetDeviceID() = 0;
    // A copy of the firmware list; false without one.
    virtual YOSBOOL GetFirmwareVersions(YOSList** out) = 0;
    // False when the name is empty.
    virtual YOSBOOL GetName(YOSString** out) = 0;
    // Not retained: the image lives as long as the device. Null without one.
    virtual YOSBOOL GetImage(YGSBitmapImage** out) = 0;
};

// What a device's maker may change later: a device made before its firmware
// answered (a projector asks for its version after it is made, and may never
// answer) takes the list when it comes. Asked for through QueryInterface.
class YHDDeviceVersions : public YOSInterface
{
public:
    // Replaces the list with a copy of `firmware` (none: no list) and posts
    // YHD_EVENT_DEVICE_VERSIONS_CHANGED on the hub's source; false when the
    // copy cannot be made.
    virtual YOSBOOL SetFirmwareVersions(YOSList* firmware) = 0;
};

class YHDHub : public YOSInterface
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    // Stores the name (also in the global registry) and posts a name change.
    virtual YOSBOOL SetName(const wchar_t* name) = 0;
    virtual uint32_t GetProductID() = 0;
    virtual uint32_t GetHubID() = 0;
    virtual YOSBOOL Disconnect() = 0;
    // The callback is not counted; the connection (the hub's protocol) is.
    virtual YOSBOOL Connect(YHDHubCallback* callback, YOSInterface* connection) = 0;
    virtual YOSBOOL IsConnected() = 0;
    virtual YOSBOOL GetDevices(YOSList** out) = 0;
    // False without a callback.
    virtual YOSBOOL BindDevice(uint32_t productId, uint32_t deviceId) = 0;
    virtual YOSBOOL QueryConnection(const YOSIID& id, void** out) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

class YHDHubManager : public YOSInterface
{
public:
    virtual YOSBOOL GetHubs(YOSList** out) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

class YHDHubFactory : public YOSInterface
{
public:
    // Find-or-create; the other arguments count only for a new device.
    virtual YOSBOOL CreateDevice(YHDHub* hub, uint32_t productId, uint32_t deviceId, YOSList* firmware,
                                 const wchar_t* name, YGSBitmapImage* image, YHDDevice** out) = 0;
    // Name and icon from the product's device package; false without one.
    virtual YOSBOOL CreateDeviceFromPackage(YHDHub* hub, uint32_t productId, uint32_t deviceId, YOSList* firmware,
                                            YHDDevice** out) = 0;
    // Find-or-create; the name counts only for a new hub.
    virtual YOSBOOL CreateHub(uint32_t productId, uint32_t hubId, const wchar_t* name, YHDHub** out) = 0;
    virtual YOSBOOL CreateHubFromPackage(uint32_t productId, uint32_t hubId, YHDHub** out) = 0;
};
