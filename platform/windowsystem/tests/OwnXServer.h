// An X server of a test's own (Xvfb with the given screens and Xinerama),
// started and ended by its pid: for layouts the test's own server lacks,
// such as two monitors.
#pragma once

#include <string>
#include <vector>

#include "XvfbProcess.h"

namespace yoreltest
{
// An X server of our own; its display number, or -1.
struct OwnServer
{
    pid_t pid = -1;
    int display = -1;

    explicit OwnServer(const std::vector<std::string>& screens)
    {
        std::vector<std::string> arguments = screens;
        arguments.emplace_back("+xinerama");
        const XvfbProcess server = StartXvfb(arguments);
        pid = server.pid;
        display = server.display;
    }
    ~OwnServer() { StopXvfb(pid); }
};

} // namespace yoreltest
