// The one clock of the device stack's timing rules: the hub's state times,
// poll time-outs and cadences, its send thread's waits, and the device
// source's scan pacing and stop wait. Tests put a clock of their own in its
// place and drive it.
#pragma once

#include <cstdint>

class YOSThreadEvent;

class YBSClock
{
public:
    virtual ~YBSClock() {}
    // Milliseconds as a 32-bit value that wraps; compare by unsigned differences.
    virtual uint32_t GetTickCount() = 0;
    // Waits until the event is set (true) or `milliseconds` have passed on
    // this clock (false).
    virtual bool Wait(YOSThreadEvent* event, uint32_t milliseconds) = 0;
};

// The system's tick count and real waits; lives for the process.
YBSClock* YBSGetSystemClock();
