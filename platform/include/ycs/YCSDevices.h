// The capture device system's services as the kit's device facility binds
// them, and the objects they hand out: capture devices, device classes,
// mounting styles and pens. The managers answer in every process that loads
// the system; the factories are registered only in the process that hosts
// the message bus (the owner process, which drives the hardware and writes
// the device and pen records).
//
// Threads: devices, pens and the managers may be used from any thread.
// Device state is read and written under one lock shared by all devices;
// listeners of the event sources run on their hosts' threads. Objects handed
// out through out-parameters are new copies or carry one reference for the
// caller, except the pictures of device classes and the icons of pens, which
// stay owned by their holder. Pictures are the graphics service's image
// objects, reached as YOSObject.
#pragma once

#include <cstddef>

#include "YOSEvents.h"
#include "YOSGeometry.h"

class YOSArray;
class YOSList;
class YOSString;
class YGSGraphics;
class YCSDeviceClass;
class YCSMountingStyle;

// ---- devices

// State word of a device.
constexpr uint32_t YCS_DEVICE_ENABLED = 0x01;
// NetID 0: connected directly, not behind a hub. Locked: ModifyFlags refuses
// it.
constexpr uint32_t YCS_DEVICE_DIRECT = 0x02;
// Kept by Connect and Disconnect (for a group, derived from its relatives).
constexpr uint32_t YCS_DEVICE_CONNECTED = 0x04;
// Point events outside the device shape are delivered too.
constexpr uint32_t YCS_DEVICE_UNCLIPPED = 0x08;
// The device keeps a record in the global registry.
constexpr uint32_t YCS_DEVICE_PERSISTENT = 0x10;
// Free for callers; stored with the record.
constexpr uint32_t YCS_DEVICE_USER = 0x20;

// Relationship of a child to its parent.
constexpr uint32_t YCS_RELATION_DOWNWARD = 0x01;
constexpr uint32_t YCS_RELATION_BUTTONS = 0x02;
constexpr uint32_t YCS_RELATION_POINTS = 0x04;
constexpr uint32_t YCS_RELATION_EXCLUSIVE = 0x08;
// SetParent's relationship that detaches and stores the record.
constexpr uint32_t YCS_RELATION_DETACH_AND_STORE = 0xFFFFFFFFu;

// Device events: (type number << 16) | group and code below, the type number
// being this process's number of YCS_EVENT_TYPE_DEVICE.
constexpr uint32_t YCS_DEVICE_ADDED = 0x0000;   // on the manager's source
constexpr uint32_t YCS_DEVICE_REMOVED = 0x0001; // on the manager's source, a trigger event
constexpr uint32_t YCS_DEVICE_CHANGED_STATE = 0x0100;
constexpr uint32_t YCS_DEVICE_CHANGED_NAME = 0x0101;
constexpr uint32_t YCS_DEVICE_CHANGED_DESCRIPTION = 0x0102;
constexpr uint32_t YCS_DEVICE_CHANGED_CONNECTION = 0x0103;
constexpr uint32_t YCS_DEVICE_CHANGED_SHAPE = 0x0104;
// Parent, relationship or placement.
constexpr uint32_t YCS_DEVICE_CHANGED_PLACEMENT = 0x0105;
// Posted on the parent.
constexpr uint32_t YCS_DEVICE_CHANGED_CHILDREN = 0x0106;
constexpr uint32_t YCS_DEVICE_CHANGED_MOUNTING_STYLE = 0x0110;
constexpr uint32_t YCS_DEVICE_DATA_DOWN = 0x0200;
constexpr uint32_t YCS_DEVICE_DATA_UP = 0x0201;
constexpr uint32_t YCS_DEVICE_DATA_MOVE = 0x0202;
constexpr uint32_t YCS_DEVICE_DATA_BUTTON = 0x0203;

// Groups of device and pen events.
constexpr uint32_t YCS_EVENT_GROUP_LIFETIME = 0;
constexpr uint32_t YCS_EVENT_GROUP_CHANGE = 1;
constexpr uint32_t YCS_EVENT_GROUP_DATA = 2;

inline YOS_EVENT_ID YCSMakeEventId(uint32_t typeNumber, uint32_t groupAndCode)
{
    return YOSMakeEventId(typeNumber, groupAndCode >> 8, groupAndCode & 0xFF);
}

// Records of device events. Every record starts with the core's long record,
// whose data value is the device (YCSDevice*) the event is about; the size
// word is the record's real size. Lifetime and change events carry the
// header alone.
typedef YOS_EVENT_RECORD YCS_DEVICE_EVENT_RECORD;

// YCS_DEVICE_DATA_BUTTON: the button value, passed on unchanged.
struct YCS_DEVICE_BUTTON_RECORD
{
    YOS_EVENT_RECORD header;
    uint32_t value;
};

// YCS_DEVICE_DATA_DOWN, _UP and _MOVE: the pen (YCSPen*) that made the point,
// the point and one further value from the protocol, passed on unchanged.
struct YCS_DEVICE_DATA_RECORD
{
    YOS_EVENT_RECORD header;
    void* pen;
    YOSEventAccessor penAccessor;
    float x;
    float y;
    uint32_t extra;
};

// A writing surface: a physical product (simple device, with its device
// class as owner) or a group of devices without hardware (virtual device).
class YCSDevice : public YOSInterface
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    // Posts YCS_DEVICE_CHANGED_NAME.
    virtual void SetName(const wchar_t* name) = 0;
    virtual YOSBOOL GetDescription(YOSString** out) = 0;
    // Posts YCS_DEVICE_CHANGED_DESCRIPTION.
    virtual void SetDescription(const wchar_t* description) = 0;
    virtual uint32_t GetFlags() = 0;
    // Sets the add bits and clears the remove bits among ENABLED, UNCLIPPED,
    // PERSISTENT and USER, posting one YCS_DEVICE_CHANGED_STATE per bit that
    // changes; false when either mask names a locked bit (DIRECT). With
    // (-1, -1) it first reads its parent link again from its record (and then
    // answers false).
    virtual YOSBOOL ModifyFlags(uint32_t remove, uint32_t add) = 0;
    // The device class of a simple device; false for a virtual device.
    virtual YOSBOOL GetOwner(YCSDeviceClass** out) = 0;
    virtual uint32_t GetInstanceNumber() = 0;
    virtual uint32_t GetDeviceID() = 0;
    virtual uint32_t GetNetID() = 0;
    // One connection fewer; false while others remain. A virtual device
    // accepts connections only while it has children and no parent.
    virtual YOSBOOL Disconnect() = 0;
    virtual YOSBOOL Connect(YOSInterface* connection) = 0;
    virtual YOSBOOL IsConnected() = 0;
    // Asks the attached hardware connection; false without one.
    virtual YOSBOOL QueryHardwareInterface(const YOSIID& id, void** out) = 0;
    // Keeps a copy when it differs (posts YCS_DEVICE_CHANGED_SHAPE).
    virtual YOSBOOL SetShape(YOSShape* shape) = 0;
    virtual YOSBOOL GetShape(YOSShape** out) = 0;
    virtual YOSBOOL HasParent() = 0;
    virtual YOSBOOL GetParent(YCSDevice** out) = 0;
    // Null detaches. A relationship of YCS_RELATION_DETACH_AND_STORE counts
    // as 0 and stores the record afterwards. Refused (the device stays
    // detached) for the device itself or one of its descendants, and for a
    // simple device as parent unless this is a virtual device attached
    // downward.
    virtual YOSBOOL SetParent(YCSDevice* parent, uint32_t relationship, YOSTransform* placement) = 0;
    virtual uint32_t GetRelationship() = 0;
    virtual YOSBOOL SetRelationship(uint32_t relationship) = 0;
    // A copy of the transform that maps this device into its parent; false
    // when there is none.
    virtual YOSBOOL GetPlacement(YOSTransform** out) = 0;
    virtual YOSBOOL SetPlacement(YOSTransform* placement) = 0;
    virtual YOSBOOL HasChildren() = 0;
    // A new array of the child devices in order of attachment.
    virtual YOSBOOL GetChildren(YOSArray** out) = 0;
    virtual void Draw(YGSGraphics* graphics, uint32_t value) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;

    // ModifyFlags by name: these bits set, or these bits cleared.
    YOSBOOL SetFlags(uint32_t bits) { return ModifyFlags(0, bits); }
    YOSBOOL ClearFlags(uint32_t bits) { return ModifyFlags(bits, 0); }
};

class YCSSimpleDevice : public YCSDevice
{
public:
    virtual YOSBOOL SetMountingStyle(YCSMountingStyle* style) = 0;
    virtual YOSBOOL GetMountingStyle(YCSMountingStyle** out) = 0;
};

// ---- mounting styles and device classes

// Alignment of the device outline on the surface; the first bit present in
// each group wins, in this order.
constexpr uint32_t YCS_ALIGN_TOP = 0x01;
constexpr uint32_t YCS_ALIGN_VCENTER = 0x02;
constexpr uint32_t YCS_ALIGN_BOTTOM = 0x04;
constexpr uint32_t YCS_ALIGN_LEFT = 0x10;
constexpr uint32_t YCS_ALIGN_HCENTER = 0x20;
constexpr uint32_t YCS_ALIGN_RIGHT = 0x40;

// How far the alignment moves an outline onto a surface: the device's
// mapping after its style's transform, for live points and stored ink alike.
inline void YCSAlignmentOffset(uint32_t alignment, const YOSRECT& outline, const YOSRECT& surface, double* dx,
                               double* dy)
{
    *dx = 0;
    *dy = 0;
    if ((alignment & YCS_ALIGN_TOP) != 0)
        *dy = surface.top - outline.top;
    else if ((alignment & YCS_ALIGN_VCENTER) != 0)
        *dy = ((surface.bottom - surface.top) - (outline.bottom - outline.top)) / 2.0;
    else if ((alignment & YCS_ALIGN_BOTTOM) != 0)
        *dy = surface.bottom - outline.bottom;
    if ((alignment & YCS_ALIGN_LEFT) != 0)
        *dx = surface.left - outline.left;
    else if ((alignment & YCS_ALIGN_HCENTER) != 0)
        *dx = ((surface.right - surface.left) - (outline.right - outline.left)) / 2.0;
    else if ((alignment & YCS_ALIGN_RIGHT) != 0)
        *dx = surface.right - outline.right;
}

// Class style bits the system reads; others are kept as given.
constexpr uint32_t YCS_CLASS_SELECTABLE_SHAPE = 0x2;
constexpr uint32_t YCS_CLASS_SELECTABLE_STYLE = 0x10000;

// One way of mounting a product: the transform of device coordinates, the
// alignment, the surface shapes to choose from, the current one and the
// smallest and largest surface. Compare ignores the name.
class YCSMountingStyle : public YOSObject
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual void SetName(const wchar_t* name) = 0;
    virtual uint32_t GetAlignment() = 0;
    // Changes nothing: the alignment comes from the product's package.
    virtual void SetAlignment(uint32_t alignment) = 0;
    virtual YOSBOOL GetTransform(YOSTransform** out) = 0;
    // Keeps a copy; null or the identity leaves the style without transform.
    virtual void SetTransform(YOSTransform* transform) = 0;
    virtual YOSSIZE GetMaximumSize() = 0;
    virtual YOSSIZE GetMinimumSize() = 0;
    virtual YOSBOOL GetSurfaceShapes(YOSArray** out) = 0;
    // Replaces the surface shapes with copies; the current shape stays.
    virtual void SetSurfaceShapes(YOSArray* shapes) = 0;
    virtual YOSBOOL GetShape(YOSShape** out) = 0;
    virtual void SetShape(YOSShape* shape) = 0;
};

// What a product's package says about it, shared by all its devices.
class YCSDeviceClass : public YOSInterface
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL GetDescription(YOSString** out) = 0;
    // The class's own pictures, not retained; false when there is none.
    virtual YOSBOOL GetIcon(YOSObject** out) = 0;
    virtual YOSBOOL GetDisplayImage(YOSObject** out) = 0;
    virtual uint32_t GetProductID() = 0;
    virtual uint32_t GetStyle() = 0;
    // A new array holding the class's pens.
    virtual YOSBOOL GetPens(YOSArray** out) = 0;
    virtual YOSBOOL GetShape(YOSShape** out) = 0;
    virtual YOSBOOL GetBounds(YOSShape** out) = 0;
    // A new array of copies of the styles.
    virtual YOSBOOL GetMountingStyles(YOSArray** out) = 0;
    virtual YOSBOOL GetDefaultMountingStyle(YCSMountingStyle** out) = 0;
};

class YCSSimpleDeviceClass : public YCSDeviceClass
{
};

// ---- device manager and factory

class YCSDeviceManager : public YOSInterface
{
public:
    // A new list of the registered devices whose state word holds every bit
    // of `required` and none of `excluded`, in order of addition.
    virtual YOSBOOL GetDevices(uint32_t required, uint32_t excluded, YOSList** out) = 0;
    // Whether this machine has known a device: set once a device was
    // registered or a simple device's record exists, and never cleared.
    virtual YOSBOOL HasKnownDevices() = 0;
    // Added and removed events and every change event of every device.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

class YCSDeviceFactory : public YOSInterface
{
public:
    // The registered virtual device of these ids, or a new one; a DeviceID of
    // 0xFFFFFFFF takes the next free id of the machine.
    virtual YOSBOOL CreateVirtualDevice(const wchar_t* name, const wchar_t* description, YOSShape* shape,
                                        uint32_t deviceId, uint32_t netId, uint32_t flags, YCSDevice** out) = 0;
    virtual YOSBOOL CreateSimpleDevice(const wchar_t* name, const wchar_t* description, YCSDeviceClass* deviceClass,
                                       uint32_t deviceId, uint32_t netId, uint32_t flags, YCSDevice** out) = 0;
    // The device of a product, made from its device package.
    virtual YOSBOOL CreateDevice(uint32_t productId, uint32_t deviceId, uint32_t netId, YCSDevice** out) = 0;
    // The registered class of the ProductID, or a new one holding copies of
    // what is given.
    virtual YOSBOOL CreateDeviceClass(uint32_t productId, const wchar_t* name, const wchar_t* description,
                                      YOSObject* icon, YOSObject* displayImage, uint32_t style, YOSShape* shape,
                                      YOSShape* bounds, YOSArray* mountingStyles, YOSArray* pens,
                                      uint32_t defaultStyle, YCSDeviceClass** out) = 0;
    // Sizes whose width and height are both 0 are derived from the surface
    // shapes; a default index of -1 stands for 0.
    virtual YOSBOOL CreateMountingStyle(const wchar_t* name, uint32_t alignment, YOSTransform* transform,
                                        YOSArray* surfaceShapes, int32_t defaultShape, float minimumWidth,
                                        float minimumHeight, float maximumWidth, float maximumHeight,
                                        YCSMountingStyle** out) = 0;
};

// ---- pens

// Pen kinds (YCSPen::GetPenType).
constexpr uint32_t YCS_PEN_GENERIC = 0;
constexpr uint32_t YCS_PEN_STYLUS = 1;
constexpr uint32_t YCS_PEN_ERASER = 2;

// Pen style word. Bits 0x01 and 0x02 are never changed by a stored style.
constexpr uint32_t YCS_PEN_DIRECT = 0x04;
// The pen keeps its style (and a stylus its colour and width) in the global
// registry.
constexpr uint32_t YCS_PEN_PERSISTENT = 0x08;

// Pen events, with the type number of YCS_EVENT_TYPE_PEN; the record is the
// core's long record whose data value is the pen (YCSPen*).
constexpr uint32_t YCS_PEN_ADDED = 0x0000;   // on the pen manager's source
constexpr uint32_t YCS_PEN_REMOVED = 0x0001; // on the pen manager's source, a trigger event
constexpr uint32_t YCS_PEN_CHANGED_FLAGS = 0x0100;
constexpr uint32_t YCS_PEN_CHANGED_COLOR = 0x0101;
constexpr uint32_t YCS_PEN_CHANGED_WIDTH = 0x0102;

class YCSPen : public YOSInterface
{
public:
    // A copy of the display name; false when the pen has none.
    virtual YOSBOOL GetName(YOSString** out) = 0;
    // The pen's own icon, not retained; false when there is none.
    virtual YOSBOOL GetIcon(YOSObject** out) = 0;
    virtual uint32_t GetPenType() = 0;
    virtual uint32_t GetFlags() = 0;
    // Clears and sets bits of the style word, posting YCS_PEN_CHANGED_FLAGS
    // when it changes; false, changing nothing, when a mask names
    // YCS_PEN_DIRECT or YCS_PEN_PERSISTENT, which are fixed at creation.
    virtual YOSBOOL ModifyFlags(uint32_t remove, uint32_t add) = 0;
    virtual uint32_t GetInstanceNumber() = 0;
    virtual uint32_t GetPenID() = 0;
    virtual uint32_t GetSubID() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

class YCSEraser : public YCSPen
{
public:
    virtual float GetSize() = 0;
};

// Colours are ARGB words; widths and sizes are inches.
class YCSStylus : public YCSPen
{
public:
    virtual uint32_t GetStylusID() = 0;
    virtual uint32_t GetColor() = 0;
    // Posts YCS_PEN_CHANGED_COLOR when the colour changes; always true.
    virtual YOSBOOL SetColor(uint32_t color) = 0;
    virtual uint32_t GetDefaultColor() = 0;
    virtual float GetWidth() = 0;
    // Posts YCS_PEN_CHANGED_WIDTH when the width changes (a NaN always
    // does); always true.
    virtual YOSBOOL SetWidth(float width) = 0;
    virtual float GetDefaultWidth() = 0;
    virtual YOSBOOL RestoreDefaults() = 0;
};

class YCSPenManager : public YOSInterface
{
public:
    // A new list of the registered pens whose style holds every bit of
    // `required` and none of `excluded`, in order of registration.
    virtual YOSBOOL GetPens(uint32_t required, uint32_t excluded, YOSList** out) = 0;
    // Added and removed events and every change event of every pen.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

// Each creator hands out the registered pen of the same kind and identity
// with one more reference (the other arguments are then ignored), or a new
// pen.
class YCSPenFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreatePen(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, YCSPen** out) = 0;
    virtual YOSBOOL CreateStylus(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon,
                                 uint32_t stylusId, uint32_t color, float width, YCSStylus** out) = 0;
    virtual YOSBOOL CreateEraser(uint32_t penId, uint32_t subId, uint32_t flags, YOSObject* icon, float size,
                                 YCSEraser** out) = 0;
};

class YOSArray;

// The hardware behind a device, reached through the device's
// QueryHardwareInterface: the kit reads the top byte of its type value and
// bit 3 of its feature word.
class YCSHardware : public YOSInterface
{
public:
    virtual uint32_t GetType() = 0;
    virtual uint32_t GetFeatures() = 0;
};


// A capture device's own ink memory, reached through the device's
// QueryHardwareInterface. Download and Erase act on the hardware; its events
// of YCS_EVENT_TYPE_STORAGE arrive on its event source.
class YCSLocalStorage : public YOSInterface
{
public:
    virtual uint32_t GetCapacity() = 0;
    virtual uint32_t GetUsedSize() = 0;
    // Starts a transfer and returns; its events tell how it goes.
    virtual YOSBOOL StartDownload() = 0;
    virtual YOSBOOL CancelDownload() = 0;
    // Returns when the download has ended; true when it ended with result 1
    // (the stored ink decoded to its end). With a parent window (a YWSWindow)
    // its progress dialog shows, modal over the parent; with none it runs
    // without a window.
    virtual YOSBOOL Download(YOSInterface* parent) = 0;
    virtual uint32_t GetDownloadedSize() = 0;
    // Bytes per second of the running or last transfer.
    virtual uint32_t GetDownloadRate() = 0;
    virtual YOSBOOL Erase() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;

    // The same operations by the protocol's names.
    uint32_t GetUsed() { return GetUsedSize(); }
    YOSBOOL Cancel() { return CancelDownload(); }
    YOSBOOL ShowDownloadWindow(YOSInterface* parent) { return Download(parent); }
    uint32_t GetBytesReceived() { return GetDownloadedSize(); }
    uint32_t GetTransferRate() { return GetDownloadRate(); }
    YOSBOOL Clear() { return Erase(); }
};

// Storage events: (type number << 16) | group and code below, the type
// number being this process's number of YCS_EVENT_TYPE_STORAGE.
// A piece of the transfer arrived (YCS_STORAGE_PROGRESS_RECORD).
constexpr uint32_t YCS_STORAGE_TRANSFER_PROGRESS = 0x000;
// The transfer failed or was cancelled (short header).
constexpr uint32_t YCS_STORAGE_TRANSFER_FAILED = 0x001;
// The transfer is complete and decoding starts (short header).
constexpr uint32_t YCS_STORAGE_TRANSFER_COMPLETE = 0x002;
// A button chose a tool (YCS_STORAGE_VALUE_RECORD): 0 a new page, 1 a copy
// of the page.
constexpr uint32_t YCS_STORAGE_TOOL = 0x100;
// A stroke of the pen in the header's data (YCS_STORAGE_STROKE_RECORD).
constexpr uint32_t YCS_STORAGE_STROKE = 0x101;
// The memory was cleared (short header).
constexpr uint32_t YCS_STORAGE_CLEARED = 0x200;
// Decoding progress (YCS_STORAGE_PROGRESS_RECORD).
constexpr uint32_t YCS_STORAGE_DECODE_PROGRESS = 0x300;
// Decoding stopped on damaged data, or finished; the strokes posted so far
// stand. The header's data, when the record carries it, is the run's list
// of the pens of its strokes, held by the event.
constexpr uint32_t YCS_STORAGE_DECODE_FAILED = 0x301;
constexpr uint32_t YCS_STORAGE_DECODE_FINISHED = 0x302;
constexpr uint32_t YCS_STORAGE_GROUP_TRANSFER = 0;
constexpr uint32_t YCS_STORAGE_GROUP_INK = 1;
constexpr uint32_t YCS_STORAGE_GROUP_MEMORY = 2;
constexpr uint32_t YCS_STORAGE_GROUP_END = 3;

// The value after the short header.
struct YCS_STORAGE_VALUE_RECORD
{
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender;
    YOSEventAccessor senderAccessor;
    uint32_t value;
};
// Total and position in bytes after the short header.
struct YCS_STORAGE_PROGRESS_RECORD
{
    uint32_t size;
    YOS_EVENT_ID id;
    void* sender;
    YOSEventAccessor senderAccessor;
    uint32_t total;
    uint32_t position;
};
// The pen in the header's data, then `count` points of x and y as floats.
struct YCS_STORAGE_STROKE_RECORD
{
    YOS_EVENT_RECORD header;
    uint32_t count;
    uint8_t items[8]; // `count` items, at least room for one
};
constexpr uint32_t YCS_STORAGE_ITEM_SIZE = 8;
constexpr size_t YCS_STORAGE_ITEMS_OFFSET = offsetof(YCS_STORAGE_STROKE_RECORD, items);

// A test of the ambient infrared and ultrasound conditions around a capture
// bar, reached by QueryInterface on the bar's protocol. Results: 0 passed,
// 100 failed, -1 none yet. Its events (YCS_EVENT_TYPE_ENVIRONMENT_TEST)
// arrive on the protocol's event source: progress (group 0, code 1) and the
// result (group 0, code 0).
class YCSEnvironmentalTest : public YOSInterface
{
public:
    // True when the start command was sent.
    virtual YOSBOOL StartTest() = 0;
    virtual YOSBOOL StopTest() = 0;
    virtual int32_t GetUltrasoundResult() = 0;
    virtual int32_t GetInfraredResult() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

constexpr uint32_t YCS_ENVIRONMENT_TEST_RESULT = 0x000;
constexpr uint32_t YCS_ENVIRONMENT_TEST_PROGRESS = 0x001;

struct YCS_ENVIRONMENT_PROGRESS_RECORD
{
    YOS_EVENT_RECORD header;
    int32_t progress;
};

struct YCS_ENVIRONMENT_RESULT_RECORD
{
    YOS_EVENT_RECORD header;
    int32_t ultrasound;
    int32_t infrared;
    wchar_t text[256];
};

// A capture bar's identity, versions, stored settings and commands, reached
// by QueryInterface on its protocol. Version words are major << 8 | minor.
// Every operation that sends needs the bar's stream and is false without it.
class YCSRovik : public YOSInterface
{
public:
    virtual uint32_t GetProductId() = 0;
    virtual uint32_t GetScratchpadVersion() = 0;
    virtual uint32_t GetPMVersion() = 0;
    virtual uint32_t GetDSPVersion() = 0;
    virtual YOSBOOL IsDeviceFileNewer() = 0;
    virtual YOSBOOL IsFirmwareNewer() = 0;
    virtual YOSBOOL WriteDeviceMemory(uint32_t productId, uint32_t deviceId) = 0;
    virtual YOSBOOL UpgradeFirmware() = 0;
    virtual YOSBOOL UpgradeFirmwareIfNewer() = 0;
    virtual YOSBOOL SetOptions(uint32_t index, uint32_t a, uint32_t b, YOSBOOL flag) = 0;
    virtual YOSBOOL SetDeviceMode(uint32_t mode) = 0;
    virtual YOSBOOL StartReporting() = 0;
    virtual YOSBOOL StopReporting() = 0;
    // The next read reports the device gone.
    virtual void RequestClose() = 0;
    // Stored setting 0 or 1; -1 when the bar keeps none or does not answer.
    virtual int32_t GetSetting(uint32_t index) = 0;
    virtual YOSBOOL SetSetting(uint32_t index, int32_t value) = 0;
};

// A device's settings dialog, run modally over a parent window.
class YCSDeviceSettings : public YOSInterface
{
public:
    // True when the dialog ended with OK; false without a window system.
    virtual YOSBOOL ShowSettings(YOSInterface* parent) = 0;
};

// Hardware that calibrates itself alongside the interactive system (the
// projector devices), reached through the device's QueryHardwareInterface.
class YCSCalibrationClient : public YOSInterface
{
public:
    virtual void CalibrationStarted() = 0;
    virtual void CalibrationEnded() = 0;
    // The calibration's results: the device points in the units of the pen
    // events, the screen points, the monitor and its size in pixels.
    virtual YOSBOOL SetCalibration(uint32_t count, const YOSPOINT* devicePoints, const YOSPOINT* screenPoints,
                                   int32_t display, int32_t width, int32_t height) = 0;
    // Asked before a calibration starts; true lets the interactive system run its
    // own.
    virtual YOSBOOL RequestStartCalibration() = 0;
};
