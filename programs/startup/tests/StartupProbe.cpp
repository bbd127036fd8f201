/*
 * Builds an installation tree for a program, starts the program in it with a chosen environment,
 * and collects what it prints. The constructor spawns the child with its output on a pipe and its
 * errors in a temporary file. After that output moves only when a caller asks: Lines and both
 * waits go through _Read, which drains the pipe, splits it at newlines and appends to m_lines.
 * Nothing reads in the background, so a child that prints a lot depends on those calls to keep the
 * pipe from filling.
 */
#include "StartupProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace startupprobe
{
namespace fs = std::filesystem;

void MakeTree(const std::string& stage, const std::string& program, const std::string& folder, bool withCore)
{
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(stage))
    {
        const fs::path target = fs::path(folder) / entry.path().filename();
        // No plug-ins, and no applications: a program that finds no bus host
        // would start the staged system program.
        if (entry.path().filename() == "system" || entry.path().filename() == "apps")
            fs::create_directories(target);
        else if (entry.path().filename() == "yorelsys.so" && !withCore)
            continue;
        else
            fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    fs::copy_file(program, fs::path(folder) / fs::path(program).filename(), fs::copy_options::overwrite_existing);
}

std::map<std::string, std::string> WithHome(const std::string& home)
{
    fs::create_directories(home);
    return {{"HOME", home}};
}

Process::Process(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment)
{
    // The process id keeps test processes apart and the counter keeps apart the runs within one of
    // them, so no two live objects share an error file.
    static int runs = 0;
    m_errorPath = (fs::temp_directory_path() / ("probe-stderr-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(++runs)))
                      .string();
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : environment)
    {
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : variables)
        envStrings.push_back(name + "=" + value);
    // These pointers refer into envStrings, which must not grow or go away before posix_spawn has
    // returned; argv depends on argStrings in the same way.
    std::vector<char*> envp;
    for (std::string& entry : envStrings)
        envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argStrings)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    int pipeFds[2];
    // On failure m_pid and m_output stay at -1, so Started() is false and the other methods find
    // nothing to do.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends are close-on-exec, but the duplicate made on descriptor 1 is not, so the
    // child keeps just its standard output.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, m_errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0)
    {
        m_pid = -1;
        ::close(pipeFds[0]);
        return;
    }
    // The parent has closed its write end, so the pipe reports its end once the child side is
    // gone. The read end is made non-blocking because _Read reads until nothing is left.
    m_output = pipeFds[0];
    ::fcntl(m_output, F_SETFL, O_NONBLOCK);
}

Process::~Process()
{
    if (m_pid > 0 && !m_bExited)
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_output >= 0)
        ::close(m_output);
    ::unlink(m_errorPath.c_str());
}

void Process::_Read(int timeoutMs)
{
    if (m_output < 0)
        return;
    struct pollfd readable = {m_output, POLLIN, 0};
    if (::poll(&readable, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(m_output, buffer, sizeof(buffer))) > 0)
        m_pending.append(buffer, static_cast<size_t>(n));
    // Zero means that every writer has closed the pipe. A negative result, as from a pipe that is
    // empty for now, leaves it open for the next call.
    if (n == 0)
    {
        ::close(m_output);
        m_output = -1;
    }
    // Text after the last newline stays in m_pending until its newline arrives, so a half-written
    // line is not reported.
    size_t end = 0;
    while ((end = m_pending.find('\n')) != std::string::npos)
    {
        m_lines.push_back(m_pending.substr(0, end));
        m_pending.erase(0, end + 1);
    }
}

std::vector<std::string> Process::Lines()
{
    _Read(0);
    return m_lines;
}

bool Process::WaitForLine(const std::function<bool(const std::string&)>& test, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // Counting starts at zero in each call, so a line read before the call also satisfies the
    // wait.
    size_t seen = 0;
    for (;;)
    {
        for (; seen < m_lines.size(); ++seen)
            if (test(m_lines[seen]))
                return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_output < 0)
            return false;
        // Short slices let the loop look at new lines and at the deadline again at least about
        // every 100 ms.
        _Read(static_cast<int>(left.count() < 100 ? left.count() : 100));
    }
}

bool Process::WaitForLine(const std::string& line, std::chrono::milliseconds deadline)
{
    return WaitForLine([&line](const std::string& candidate) { return candidate == line; }, deadline);
}

bool Process::WaitForExit(int* status, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!m_bExited && m_pid > 0)
    {
        const pid_t done = ::waitpid(m_pid, status, WNOHANG);
        if (done == m_pid)
        {
            m_bExited = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Reading while waiting keeps the child from blocking on a full pipe, and the 20 ms
        // timeout paces the loop.
        _Read(20);
    }
    // Output can still be in the pipe after the child is reaped. The limit of 30 tries of up to a
    // second covers a pipe that another process holds open.
    for (int tries = 0; m_output >= 0 && tries < 30; ++tries)
        _Read(1000);
    return m_bExited;
}

void Process::Signal(int number)
{
    // A pid of -1 would make kill address every process it may signal, and a reaped pid may
    // already belong to another process.
    if (m_pid > 0 && !m_bExited)
        ::kill(m_pid, number);
}

std::string Process::Errors() const
{
    std::ifstream file(m_errorPath);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace startupprobe
