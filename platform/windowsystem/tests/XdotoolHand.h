// xdotool as the user's hand: real pointer motion and buttons through XTest,
// run on a worker while this (the GTK) thread serves its windows.
#pragma once

#include <gdk/gdk.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "WindowTestSupport.h"

namespace yoreltest
{
// Runs xdotool with the arguments on a worker while this thread serves the
// windows; true when it ran and succeeded.
inline bool Xdotool(const std::string& arguments)
{
    int status = -1;
    const bool ended = RunOnWorker([&] { status = std::system(("xdotool " + arguments).c_str()); },
                                   std::chrono::seconds(60));
    return ended && status == 0;
}

inline std::string MoveArguments(GdkPoint to)
{
    return "mousemove " + std::to_string(to.x) + " " + std::to_string(to.y);
}

// A person's drag: the press at `from`, the pointer in steps to `to`, the
// release there (or not yet).
inline std::string DragArguments(GdkPoint from, GdkPoint to, bool release = true, int steps = 12)
{
    std::string arguments = MoveArguments(from) + " sleep 0.05 mousedown 1";
    for (int step = 1; step <= steps; ++step)
        arguments += " sleep 0.03 " + MoveArguments(GdkPoint{from.x + (to.x - from.x) * step / steps,
                                                             from.y + (to.y - from.y) * step / steps});
    return release ? arguments + " sleep 0.05 mouseup 1" : arguments;
}
} // namespace yoreltest
