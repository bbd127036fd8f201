// An X server of a test's own (Xvfb with the given screens and Xinerama),
// started and ended by its pid: for layouts the test's own server lacks,
// such as two monitors.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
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

// Runs this program's test of the gtest filter in a child process on the
// display, with the environment values set (an empty value unsets one);
// answers its exit status. The child ends itself; ctest's time-out covers a
// hang.
inline int RunChildOnServer(int display, const std::string& filter,
                            const std::vector<std::pair<std::string, std::string>>& environment)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
        for (const auto& value : environment)
            if (value.second.empty())
                unsetenv(value.first.c_str());
            else
                setenv(value.first.c_str(), value.second.c_str(), 1);
        unsetenv("YOREL_LOG_NAME");
        std::string self = "/proc/self/exe";
        std::string argument = "--gtest_filter=" + filter;
        char* argv[] = {self.data(), argument.data(), nullptr};
        execv(self.c_str(), argv);
        _exit(127);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace yoreltest
