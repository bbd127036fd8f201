// The processes of the machine with their parents, from /proc: which of
// them run below a given process.
#pragma once

#include <dirent.h>
#include <sys/types.h>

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
