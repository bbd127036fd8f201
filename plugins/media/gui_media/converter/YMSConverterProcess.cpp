/*
 * Starts one program with its output and error joined in a single pipe, cuts what arrives into
 * lines through YMSOutputLines and passes each line to the reader. The loop ends with the output,
 * or earlier when the reader or the UTF-8 check refuses a line. The child is then collected, so
 * none is left behind when the function returns.
 */
#include "converter/YMSConverterProcess.h"

#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "converter/YMSConverterText.h"

bool YMSRunConverterProgram(const std::vector<std::string>& args, const YMSConverterLineReader& reader)
{
    if (args.empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    if (!g_unix_open_pipe(fds, FD_CLOEXEC, nullptr))
        return false;
    GPid pid = 0;
    GError* error = nullptr;
    // Output and error into one pipe; no input, so a program asking
    // "Overwrite?" reads the end at once.
    const gboolean started = g_spawn_async_with_pipes_and_fds(
        nullptr, argv.data(), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDIN_FROM_DEV_NULL), nullptr, nullptr, -1,
        fds[1], fds[1], nullptr, nullptr, 0, &pid, nullptr, nullptr, nullptr, &error);
    // The child holds its own copy of the write end; if this one stayed open, read() would not
    // report the end after the child has gone.
    close(fds[1]);
    if (!started)
    {
        g_clear_error(&error);
        close(fds[0]);
        return false;
    }

    bool ok = true;
    YMSOutputLines lines;
    auto take = [&](const std::vector<std::string>& got) {
        for (const std::string& line : got)
        {
            if (!ok)
                return;
            if (!g_utf8_validate(line.data(), static_cast<gssize>(line.size()), nullptr) || !reader(line))
                ok = false;
        }
    };
    char buffer[4096];
    while (ok)
    {
        const ssize_t got = read(fds[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            take(lines.Finish());
            break;
        }
        take(lines.Add(buffer, static_cast<size_t>(got)));
    }
    // Closed before the wait: a program still writing then meets a broken pipe instead of blocking
    // on a full one while waitpid waits for it.
    close(fds[0]);
    // A run ended early leaves no program behind.
    if (!ok)
        kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    g_spawn_close_pid(pid);
    return ok;
}
