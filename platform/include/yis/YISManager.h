// The interactive system's service: while interactive mode is on it drives
// the desktop pointer from one capture device. The system program holds the
// host, which owns devices, settings and calibrations; every other program
// holds a client that mirrors the host over the message bus "YISManager".
// A document manager that wants the device for its own page asks which
// device the service holds and turns interactive mode off first. Loaded into
// a program by the core on request; absent otherwise, and callers then treat
// interactive mode as off.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

class YCSDevice;
class YCSPen;
class YOSEventSource;
class YOSList;
class YOSString;

YOS_DEFINE_IID(YISManager, 0xFF14BE73, 0x0580, 0x4D37, 0x93, 0x2A, 0xB1, 0xA5, 0x83, 0x36, 0x64, 0x1B);

// The manager's notifications: the id other plug-ins listen for.
#define YIS_EVENT_TYPE_NOTIFY YIS_EVENT_TYPE_MANAGER
#define YIS_EVENT_TYPE_INTERACTIVE YIS_EVENT_TYPE_MANAGER

// Notifications (YIS_EVENT_TYPE_NOTIFY), group 0 on the manager's source.
constexpr uint32_t YIS_GROUP_STATE = 0;
constexpr uint32_t YIS_NOTIFY_DEVICE = 0;
constexpr uint32_t YIS_NOTIFY_DISPLAY = 1;
constexpr uint32_t YIS_NOTIFY_SCALE = 2;
constexpr uint32_t YIS_NOTIFY_STYLE = 3;
constexpr uint32_t YIS_NOTIFY_MODE = 4;
constexpr uint32_t YIS_NOTIFY_COMMANDS = 5;
constexpr uint32_t YIS_NOTIFY_ASSIGNMENTS = 6;
// Group 1, also carried to every program.
constexpr uint32_t YIS_GROUP_CALIBRATION = 1;
constexpr uint32_t YIS_NOTIFY_CALIBRATION_STARTED = 0;
constexpr uint32_t YIS_NOTIFY_CALIBRATION_COMPLETED = 1;
constexpr uint32_t YIS_NOTIFY_CALIBRATION_CANCELLED = 2;

// Requests (YIS_EVENT_TYPE_REQUEST): group 0 the host's own calibration
// steps, group 1 what a client asks of the host.
constexpr uint32_t YIS_GROUP_OWN_REQUEST = 0;
constexpr uint32_t YIS_REQUEST_BEGIN_CALIBRATION = 0;
constexpr uint32_t YIS_REQUEST_END_CALIBRATION = 1;
constexpr uint32_t YIS_GROUP_CLIENT_REQUEST = 1;
constexpr uint32_t YIS_REQUEST_ENABLE = 0;
constexpr uint32_t YIS_REQUEST_DISABLE = 1;
constexpr uint32_t YIS_REQUEST_CALIBRATE = 2;

// Event code of the service's source: it has taken a device.
constexpr uint32_t YIS_EVENT_TARGET_TAKEN = 2;

// Pointer modes: the pen acts as the primary or the secondary button.
constexpr uint8_t YIS_MODE_PRIMARY_BUTTON = 0x93;
constexpr uint8_t YIS_MODE_SECONDARY_BUTTON = 0x94;

// Style word. Bit 0 (mode on) is never stored.
constexpr uint32_t YIS_STYLE_ENABLED = 0x1;
constexpr uint32_t YIS_STYLE_USE_PREVIOUS = 0x2;
constexpr uint32_t YIS_STYLE_ENABLE_ON_CONNECT = 0x4;

// A command another program registers for pen and device buttons.
class YISCommandCallback
{
public:
    virtual ~YISCommandCallback() {}
    // state: the capture device data code of the action (0 down, 1 up,
    // 2 move, 3 function button). Bit 1 of the answer: go on with the mouse
    // code left in *result.
    virtual uint32_t OnCommand(const wchar_t* id, uint32_t state, YCSPen* pen, uint8_t* result) = 0;
};

class YISManager : public YOSInterface
{
public:
    // The device driven while interactive mode is on, retained; false and
    // none while off.
    virtual YOSBOOL GetDevice(YCSDevice** out) = 0;
    // The index of the monitor the active calibration was made on, -1 when none.
    virtual int32_t GetDisplay() = 0;
    // Starts a calibration of the interactive display; false when none can run.
    virtual YOSBOOL Calibrate() = 0;
    // Interactive mode on or off.
    virtual YOSBOOL Enable(YOSBOOL on) = 0;
    virtual YOSBOOL IsEnabled() = 0;
    // Bits of YIS_STYLE_*; a bit in both masks toggles.
    virtual YOSBOOL ModifyStyle(uint32_t clear, uint32_t set) = 0;
    virtual uint32_t GetStyle() = 0;
    // Only the two pointer modes are accepted.
    virtual YOSBOOL SetMode(uint8_t mode) = 0;
    virtual uint8_t GetMode() = 0;
    // Button commands (host only; a client answers false).
    virtual YOSBOOL AddCommand(const wchar_t* name, const wchar_t* id, YISCommandCallback* callback) = 0;
    virtual YOSBOOL RemoveCommand(const wchar_t* id) = 0;
    // A new list of the registered ids (YOSString).
    virtual YOSBOOL GetCommands(YOSList** out) = 0;
    virtual YOSBOOL GetCommandName(const wchar_t* id, YOSString** out) = 0;
    virtual YOSBOOL GetPenCommand(uint32_t value, uint32_t reserved, YOSString** out) = 0;
    virtual YOSBOOL GetStylusCommand(uint32_t value, uint32_t reserved, YOSString** out) = 0;
    virtual YOSBOOL GetEraserCommand(float value, uint32_t reserved, YOSString** out) = 0;
    virtual YOSBOOL GetFunctionCommand(uint32_t value, uint32_t reserved, YOSString** out) = 0;
    // A null id removes the assignment.
    virtual YOSBOOL SetPenCommand(uint32_t value, const wchar_t* id, uint32_t flags) = 0;
    virtual YOSBOOL SetStylusCommand(uint32_t value, const wchar_t* id, uint32_t flags) = 0;
    virtual YOSBOOL SetEraserCommand(float value, const wchar_t* id, uint32_t flags) = 0;
    virtual YOSBOOL SetFunctionCommand(uint32_t value, const wchar_t* id, uint32_t flags) = 0;
    // The manager's notifications (YIS_EVENT_TYPE_NOTIFY), retained.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;

    // Other names some callers use.
    YOSBOOL GetActiveTarget(YCSDevice** out) { return GetDevice(out); }
    uint32_t GetFlags() { return GetStyle(); }
    int32_t GetDisplayMonitor() { return GetDisplay(); }
};
