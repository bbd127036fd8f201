// An X server of a benchmark's own for the programs it starts.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(fds[1], 3);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char display[32] = {};
    const ssize_t n = pid > 0 ? ::read(fds[0], display, sizeof(display) - 1) : -1;
    ::close(fds[0]);
    if (n <= 0)
        return -1;
    ::setenv("DISPLAY", (":" + std::string(display, static_cast<size_t>(n) - (display[n - 1] == '\n'))).c_str(), 1);
    return pid;
}

// Ends a server Start made.
inline void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}
} // namespace benchxserver
