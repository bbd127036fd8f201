// The interactive system's service: while interactive mode is on it drives
// the desktop pointer from one capture device. A document manager that wants
// that device for its own page asks which device the service holds and turns
// interactive mode off first. Loaded into a program by the core on request;
// absent otherwise, and callers then treat interactive mode as off.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

class YCSDevice;
class YOSEventSource;

YOS_DEFINE_IID(YISManager, 0xFF14BE73, 0x0580, 0x4D37, 0x93, 0x2A, 0xB1, 0xA5, 0x83, 0x36, 0x64, 0x1B);

// Event code of the service's source: it has taken a device.
constexpr uint32_t YIS_EVENT_TARGET_TAKEN = 2;

// Pointer modes: the pen acts as the primary or the secondary button.
constexpr uint32_t YIS_MODE_PRIMARY_BUTTON = 0x93;
constexpr uint32_t YIS_MODE_SECONDARY_BUTTON = 0x94;

class YISManager : public YOSInterface
{
public:
    // Interactive mode on or off.
    virtual YOSBOOL Enable(YOSBOOL on) = 0;
    // The device driven while interactive mode is on; false and none while off.
    virtual YOSBOOL GetActiveTarget(YCSDevice** out) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
    virtual uint32_t GetMode() = 0;
    // Only the two pointer modes are accepted.
    virtual YOSBOOL SetMode(uint32_t mode) = 0;
    // The index of the monitor the interactive display shows, -1 when none.
    virtual int32_t GetDisplayMonitor() = 0;
    // Whether interactive mode is on.
    virtual YOSBOOL IsEnabled() = 0;
    // Starts a calibration of the interactive display; false when none can run.
    virtual YOSBOOL Calibrate() = 0;
};
