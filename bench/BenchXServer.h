// An X server of a benchmark's own for the programs it starts.
#pragma once

#include <cstdlib>
#include <string>

#include "XvfbProcess.h"

namespace benchxserver
{
// Starts Xvfb with the screen given ("1024x768x24") when there is no
// display and makes it this process's DISPLAY, so that programs open one as
// they would on a desktop; its pid, or -1 (a display was there, or no Xvfb).
inline pid_t Start(const char* screen)
{
    const char* current = std::getenv("DISPLAY");
    if (current != nullptr && current[0] != '\0')
        return -1;
    const yoreltest::XvfbProcess server = yoreltest::StartXvfb({"-screen", "0", screen});
    if (server.display < 0)
        return -1;
    ::setenv("DISPLAY", (":" + std::to_string(server.display)).c_str(), 1);
    return server.pid;
}

// Ends a server Start made.
inline void Stop(pid_t pid)
{
    yoreltest::StopXvfb(pid);
}
} // namespace benchxserver
