// The frame body's source bound to the window system: its current
// monitor's rectangle and its any-thread capture.
#pragma once

#include "YDKFacilities.h"
#include "YMSScreenFrame.h"
#include "yws/YWSWindowSystem.h"

namespace mediatest
{
inline YMSScreenSource WindowSystemSource()
{
    YMSScreenSource source;
    source.monitorRect = [](float* l, float* t, float* r, float* b) {
        YOSRECT rect{};
        if (!g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, g_oWindowSystem->GetCurrentMonitor(), &rect))
            return false;
        *l = rect.left;
        *t = rect.top;
        *r = rect.right;
        *b = rect.bottom;
        return true;
    };
    source.capture = [](float l, float t, float r, float b, uint32_t* pixels) {
        return g_oWindowSystem->CaptureScreenPixels(l, t, r, b, pixels) != 0;
    };
    return source;
}
} // namespace mediatest
