// Starts an Xvfb of a test's or a benchmark's own. The server picks a free
// display itself (-displayfd), so parallel runs never race for one, and
// runs with -noreset: without it the server resets when its last client
// leaves and drops every connection still being set up.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace yoreltest
{
struct XvfbProcess
{
    pid_t pid = -1;
    int display = -1; // -1 when the server did not start
};

// `arguments` follow the common ones ("-screen", "0", "1024x768x24" ...).
// The server's standard error goes to /dev/null.
inline XvfbProcess StartXvfb(const std::vector<std::string>& arguments)
{
    XvfbProcess server;
    int fds[2];
    if (::pipe(fds) != 0)
        return server;
    std::vector<std::string> all{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    server.pid = ::fork();
    if (server.pid == 0)
    {
        ::close(fds[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 2);
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    // Xvfb writes the number once it listens; end of file when it failed.
    while (server.pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    ::close(fds[0]);
    if (!number.empty())
        server.display = std::atoi(number.c_str());
    else if (server.pid > 0)
    {
        ::waitpid(server.pid, nullptr, 0);
        server.pid = -1;
    }
    return server;
}

// Ends a server StartXvfb made. A TERM that lands between the server's last
// look at its flags and its wait for clients goes unheard until its next
// timer, minutes later: it is sent again until the server has ended, and
// KILL follows after 10 s. It is signalled only while it is still this
// process's unreaped child: a test that ended all its children first has
// reaped it, and its pid may be another process's by then.
inline void StopXvfb(pid_t pid)
{
    if (pid <= 0)
        return;
    for (int tries = 0; ::waitpid(pid, nullptr, WNOHANG) == 0; ++tries)
    {
        ::kill(pid, tries >= 100 ? SIGKILL : SIGTERM);
        ::usleep(100 * 1000);
    }
}
} // namespace yoreltest
