// An X server of a test's own (Xvfb with the given screens and Xinerama),
// started and ended by its pid: for layouts the test's own server lacks,
// such as two monitors.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace yoreltest
{
// An X server of our own; its display number, or -1.
struct OwnServer
{
    pid_t pid = -1;
    int display = -1;

    explicit OwnServer(const std::vector<std::string>& screens)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(fds[1])};
        arguments.insert(arguments.end(), screens.begin(), screens.end());
        for (const char* more : {"+xinerama", "-nolisten", "tcp", "-noreset"})
            arguments.emplace_back(more);
        pid = fork();
        if (pid == 0)
        {
            close(fds[0]);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        std::string text;
        char c = 0;
        // Xvfb writes the number once it listens; EOF when it failed.
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            text += c;
        close(fds[0]);
        if (!text.empty())
            display = std::atoi(text.c_str());
    }
    ~OwnServer()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

} // namespace yoreltest
