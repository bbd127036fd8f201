// Wireless tablets as the device stack sees them: the tablet protocol the
// device source drives and its control interface, the handler through
// which a tablet device reaches its hardware (or network) side, the tablet
// device with its factory and manager, and the records of the events
// posted on a tablet device's source.
//
// Tablet pen and pad-button events go out under YBS_EVENT_TYPE_TABLET,
// group 2; the tablet device system's own device events under
// YTD_EVENT_TYPE_DEVICE. Ids are T << 16 | group << 8 | code.
#pragma once

#include <cstdint>

#include "YOSEvents.h"
#include "YOSGeometry.h"

#include <string>

class YBSConnection;
class YOMDocument;
class YOSList;
class YOSString;

// What the window showing a tablet's lesson hands the tablet with the
// document: where the lesson file is (empty: none), for a device that
// opens its own copy.
class YTDDevicePropertyCallback
{
public:
    virtual ~YTDDevicePropertyCallback() {}
    virtual bool GetDocumentPath(std::wstring& path) = 0;
};

// ReadEvent codes of the tablet protocol besides the capture ones (0, 256
// down, 257 up, 258 move, 768 gone).
constexpr int32_t YBS_TABLET_PAD_BUTTON = 260;
constexpr int32_t YBS_TABLET_STATUS_10 = 264;
constexpr int32_t YBS_TABLET_STATUS_11 = 271;

// The wireless tablet protocol, one per connection tried.
class YBSTesselProtocol : public YOSInterface
{
public:
    // Identifies the tablet, reads its size, enables it at rate 1 and
    // checks its firmware; hands out the ids, the size (two floats) and the
    // firmware list (16-byte version records).
    virtual YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, float size[2],
                          YOSList** firmware) = 0;
    virtual YOSBOOL Close() = 0;
    // At most one report; the point is in tablet units.
    virtual int32_t ReadEvent(uint32_t* penIndex, uint32_t* buttons, YOSPOINT* point) = 0;
    // 0 to 127; bit 7 set: false, nothing sent.
    virtual YOSBOOL SetTabletNumber(uint8_t number) = 0;
    virtual YOSBOOL SetTeacher(YOSBOOL teacher) = 0;
    virtual YOSBOOL SendEnabled(YOSBOOL enabled) = 0;
    // Rates 1, 2 or 3; any other rate: logged, false, nothing sent.
    virtual YOSBOOL SendDataRate(uint32_t rate) = 0;
    virtual YOSBOOL SendEnabledAndDataRate(YOSBOOL enabled, uint32_t rate) = 0;
    virtual YOSBOOL SendOptions(uint8_t value) = 0;
    virtual YOSBOOL SendBasicEnable(YOSBOOL enabled) = 0;
};

// The tablet protocol's control interface, for the tablet device manager.
class YTDTessel : public YOSInterface
{
public:
    virtual uint32_t GetDataRate() = 0;
    // 1, 2 or 3; any other rate: logged, false.
    virtual YOSBOOL SetDataRate(uint32_t rate) = 0;
    virtual uint32_t GetOptions() = 0;
    virtual YOSBOOL SetOptions(uint32_t value) = 0;
    virtual YOSBOOL SetBasicEnable(uint32_t flag) = 0;

    YOSBOOL Enable(uint8_t flag) { return SetBasicEnable(flag); }
};

// What a tablet device calls on its hardware or network side: not counted,
// no id. Answers are the handler's own.
class YTDDeviceHandler
{
public:
    virtual ~YTDDeviceHandler() {}
    // 0 student, 1 teacher; any other mode: false.
    virtual YOSBOOL SetMode(uint32_t mode) = 0;
    virtual YOSBOOL SetPadNumber(uint32_t number) = 0;
    // Not called by the tablet device; its meaning is the handler's.
    virtual uint32_t Reserved() = 0;
    virtual YOSBOOL SetEnabled(uint32_t enabled, uint32_t interactive, uint32_t collaborateState) = 0;
    virtual uint32_t SupportsDocumentSync() = 0;
    // The lesson a network tablet mirrors (none: stop) and whether it may
    // change it.
    virtual uint32_t SetDocumentSync(YTDDevicePropertyCallback* view, YOMDocument* document, uint8_t sync) = 0;
    virtual uint32_t GetDocumentSyncState() = 0;
    virtual void OnPenInputDown(uint8_t pen, float x, float y, uint32_t tool, float width, uint32_t colour,
                                uint32_t style, uint32_t caps, uint32_t fill, uint8_t transparency) = 0;
    virtual void OnPenInputUp(uint8_t pen, float x, float y) = 0;
    virtual void OnPenInputMove(uint8_t pen, float x, float y) = 0;

    YOSBOOL SetTeacher(uint32_t mode) { return SetMode(mode); }
};

// Enable-flag bits of a tablet device.
constexpr uint32_t YTD_ENABLE_INTERACTIVE = 0x02;
// The device's student takes part in a collaboration (with its collaborate
// state: 0 released, 1 shown, 2 hidden, 3 paused).
constexpr uint32_t YTD_FLAG_COLLABORATING = 0x04;
constexpr uint32_t YTD_ENABLE_TEACHER = 0x10;
// Pad numbers: 0 the teacher's pad, 1 to 99 students', 100 none.
constexpr uint8_t YTD_PAD_NONE = 100;
// Product ids of the tablet devices.
constexpr uint32_t YTD_PRODUCT_WIRELESS_PAD = 0x1050001;
constexpr uint32_t YTD_PRODUCT_MOBILE = 0x1060001;

// One hand-held pad. Every operation runs under the device's lock.
class YTDDevice : public YOSInterface
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual YOSBOOL SetName(const wchar_t* name) = 0;
    virtual uint32_t GetProductID() = 0;
    virtual uint32_t GetDeviceID() = 0;
    virtual YOSBOOL IsConnected() = 0;
    // Drops the handler and releases the connection.
    virtual YOSBOOL Disconnect() = 0;
    // Keeps the handler (not counted) and the connection (retained) and
    // passes the device's mode, pad number and enabling to the handler.
    virtual YOSBOOL Connect(YTDDeviceHandler* handler, YOSInterface* connection) = 0;
    virtual YOSBOOL QueryConnectionInterface(const YOSIID& id, void** out) = 0;
    virtual YOSBOOL IsInteractive() = 0;
    virtual YOSBOOL GetEnabled(uint32_t* flags) = 0;
    virtual YOSBOOL SetEnabled(uint32_t set, uint32_t interactive, uint32_t collaborateState, uint32_t mask) = 0;
    virtual YOSBOOL IsNumbered() = 0;
    virtual uint32_t GetMode() = 0;
    virtual YOSBOOL SetMode(uint32_t mode) = 0;
    virtual uint8_t GetPadNumber() = 0;
    virtual YOSBOOL SetPadNumber(uint8_t number) = 0;
    virtual void GetSize(uint32_t* width, uint32_t* height) = 0;
    virtual uint32_t SupportsDocumentSync() = 0;
    // The lesson a network tablet mirrors (none: stop) and whether it may
    // change it.
    virtual uint32_t SetDocumentSync(YTDDevicePropertyCallback* view, YOMDocument* document, uint8_t sync) = 0;
    virtual uint32_t GetDocumentSyncState() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
    virtual void SendPenDown(uint8_t pen, float x, float y, uint32_t tool, float width, uint32_t colour,
                             uint32_t style, uint32_t caps, uint32_t fill, uint8_t transparency) = 0;
    virtual void SendPenUp(uint8_t pen, float x, float y) = 0;
    virtual void SendPenMove(uint8_t pen, float x, float y) = 0;

    // The names the device stack and the windows use.
    YOSBOOL AttachHandler(YTDDeviceHandler* handler, YOSInterface* transport) { return Connect(handler, transport); }
    YOSBOOL DetachHandler() { return Disconnect(); }
    uint32_t GetProductId() { return GetProductID(); }
    uint32_t GetDeviceId() { return GetDeviceID(); }
    uint32_t GetRole() { return GetMode(); }
    YOSBOOL SetRole(uint32_t role) { return SetMode(role); }
    YOSBOOL CanSwitchRole() { return IsNumbered(); }
    YOSBOOL HasControl() { return IsInteractive(); }
    YOSBOOL SetControl(uint32_t set, uint32_t active, uint32_t value, uint32_t reasons)
    {
        return SetEnabled(set, active, value, reasons);
    }
};

class YTDDeviceFactory : public YOSInterface
{
public:
    // Finds the device with this device id or makes one; a numbered device
    // is refused when 100 are numbered already.
    virtual YOSBOOL CreateDevice(const wchar_t* name, uint32_t productId, uint32_t deviceId, uint32_t width,
                                 uint32_t height, uint32_t mode, uint32_t numbered, YTDDevice** out) = 0;
};

class YTDDeviceManager : public YOSInterface
{
public:
    // A new list of every device, teacher-mode devices first, then by name.
    virtual YOSBOOL GetDevices(YOSList** out) = 0;
    virtual YOSBOOL HasDevices() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
    virtual YOSBOOL EnableDevice(uint32_t deviceId, uint8_t value) = 0;
};

// Device events (YTD_EVENT_TYPE_DEVICE): the core's long record, sender the
// posting source, data the device.
constexpr uint32_t YTD_GROUP_MANAGER = 0;
constexpr uint32_t YTD_DEVICE_ADDED = 0;
constexpr uint32_t YTD_DEVICE_REMOVED = 1;
constexpr uint32_t YTD_GROUP_CHANGED = 1;
constexpr uint32_t YTD_DEVICE_CHANGED_NAME = 0;
constexpr uint32_t YTD_DEVICE_CHANGED_CONNECTION = 1;
constexpr uint32_t YTD_DEVICE_CHANGED_PAD_NUMBER = 2;
constexpr uint32_t YTD_DEVICE_CHANGED_MODE = 3;
constexpr uint32_t YTD_DEVICE_CHANGED_ENABLED = 4;

// Tablet pen and pad events (YBS_EVENT_TYPE_TABLET, group 2), posted by the
// device's transport on the device's source.
constexpr uint32_t YTD_GROUP_PEN = 2;
constexpr uint32_t YTD_PEN_DOWN = 0;
constexpr uint32_t YTD_PEN_UP = 1;
constexpr uint32_t YTD_PEN_MOVE = 2;
constexpr uint32_t YTD_PAD_BUTTON = 3;

// The core's long record (sender the device's source, data value reserved
// and null), then the device.
struct YTD_TABLET_PEN_RECORD
{
    YOS_EVENT_RECORD header;
    YTDDevice* device;
    YOSEventAccessor deviceAccessor;
    float x;
    float y;
    uint32_t penIndex;
    uint32_t buttons;
};

struct YTD_TABLET_BUTTON_RECORD
{
    YOS_EVENT_RECORD header;
    YTDDevice* device;
    YOSEventAccessor deviceAccessor;
    uint32_t value;
};

// What only network tablets post besides pen and pad events: the student's
// tool settings (YBS_EVENT_TYPE_TABLET, group 2, code 4) and the state of
// the student's app (group 1, code 5, in the value record of a pad button:
// 1 away). Tool 0 to 3 is selection, pen, highlighter, eraser.
struct YND_TABLET_PROPERTY_RECORD
{
    YOS_EVENT_RECORD header;
    YTDDevice* device;
    YOSEventAccessor deviceAccessor;
    int32_t tool;
    float lineWidth;
    uint32_t lineColour;
    uint32_t lineStyle;
    uint32_t lineCaps;
    uint32_t fillColour;
    uint32_t transparency;
};
// The pen index of a network tablet's pen records.
constexpr uint32_t YND_TABLET_PEN_PRESSURE = 512;
constexpr uint32_t YND_TABLET_PROPERTY = 4;
constexpr uint32_t YND_GROUP_STATE = 1;
constexpr uint32_t YND_TABLET_APP_STATE = 5;
