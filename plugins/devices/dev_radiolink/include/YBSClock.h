// The one clock of the hub's timing rules: state times, poll time-outs, the
// 5 s cadences, and the send thread's waits for wake-ups, delivery reports
// and answers. Tests put a clock of their own in its place and drive it.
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
