// The processes of the machine with their parents, from /proc: which of
// them run below a given process.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace yoreltest
{
struct ProcessInfo
{
    pid_t parent = 0;
    char state = '?'; // 'Z' for a zombie
};

inline std::map<pid_t, ProcessInfo> Processes()
{
    std::map<pid_t, ProcessInfo> processes;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return processes;
    while (const dirent* entry = ::readdir(proc))
    {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat;
        std::getline(file, stat);
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        ProcessInfo info;
        rest >> info.state >> info.parent;
        if (rest)
            processes[static_cast<pid_t>(std::atoi(entry->d_name))] = info;
    }
    ::closedir(proc);
    return processes;
}

// The processes below `ancestor`; zombies only when `withZombies`.
inline std::set<pid_t> DescendantsOf(pid_t ancestor, bool withZombies)
{
    const std::map<pid_t, ProcessInfo> processes = Processes();
    std::set<pid_t> below;
    std::vector<pid_t> parents{ancestor};
    while (!parents.empty())
    {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const auto& process : processes)
            if (process.second.parent == parent && below.insert(process.first).second)
                parents.push_back(process.first);
    }
    if (!withZombies)
        for (auto it = below.begin(); it != below.end();)
            it = processes.at(*it).state == 'Z' ? below.erase(it) : std::next(it);
    return below;
}

// Whether `pid` runs (no zombie) below this process or below the test
// runner that runs it ($YOREL_TEST_RUNNER, which adopts what the test's
// programs leave; without one, the process that started this one). A pid
// read from a log may have gone and been taken by a process of another
// test meanwhile: that one is not ours.
inline bool IsOwnProcess(pid_t pid)
{
    if (pid <= 0)
        return false;
    const std::map<pid_t, ProcessInfo> processes = Processes();
    const auto found = processes.find(pid);
    if (found == processes.end() || found->second.state == 'Z')
        return false;
    const pid_t self = ::getpid();
    const char* named = std::getenv("YOREL_TEST_RUNNER");
    const pid_t runner = named != nullptr && *named != 0 ? static_cast<pid_t>(std::atoi(named)) : ::getppid();
    pid_t at = found->second.parent;
    for (size_t steps = 0; at > 1 && steps < processes.size(); ++steps)
    {
        if (at == self || at == runner)
            return true;
        const auto up = processes.find(at);
        if (up == processes.end())
            return false;
        at = up->second.parent;
    }
    return false;
}

// Sends `signal` to `pid` only while it is one of this test's processes
// (IsOwnProcess). The check and the signal go through a descriptor of the
// process, so a pid taken over after the check is not signalled.
inline bool SignalOwnProcess(pid_t pid, int signal)
{
    if (pid <= 0)
        return false;
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor >= 0)
    {
        const bool sent = IsOwnProcess(pid) && ::syscall(SYS_pidfd_send_signal, descriptor, signal, nullptr, 0) == 0;
        ::close(descriptor);
        return sent;
    }
#endif
    return IsOwnProcess(pid) && ::kill(pid, signal) == 0;
}

inline std::string CommandLineOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!line.empty() && line.back() == 0)
        line.pop_back();
    for (char& c : line)
        if (c == 0)
            c = ' ';
    return line;
}
} // namespace yoreltest
