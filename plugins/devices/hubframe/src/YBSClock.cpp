#include "YBSClock.h"

#include <time.h>

#include "YOSThread.h"

namespace
{
// The monotonic clock the system service's tick count reads too; read
// directly so that records made before the kit is bound keep one time base.
class YBSSystemClock final : public YBSClock
{
public:
    uint32_t GetTickCount() override
    {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
    }
    bool Wait(YOSThreadEvent* event, uint32_t milliseconds) override
    {
        // The event's 0 would mean "without limit".
        return event->Wait(milliseconds == 0 ? 1 : milliseconds) != 0;
    }
};
} // namespace

YBSClock* YBSGetSystemClock()
{
    static YBSSystemClock clock;
    return &clock;
}
