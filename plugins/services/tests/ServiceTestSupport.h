// What the service plug-ins' tests share: registry values read back with
// sqlite3 as another program reads them, a private system folder, and the
// end of every program a test's programs started.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

#include "ProcessPeer.h"
#include "TestInstallation.h"

namespace servicetest
{
// The command's standard output without its trailing line ends.
inline std::string CommandOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The bytes of a value of the registry file as lower-case hex (the registry
// keeps them as base64 text); empty when there is none.
inline std::string RegistryValueHex(const std::string& file, const std::string& folder, const std::string& value)
{
    return CommandOutput("sqlite3 -readonly '" + file + "' \"SELECT DATA FROM '" + folder + "' WHERE KEY='" + value +
                         "'\" 2>/dev/null | base64 -d | od -An -v -tx1 | tr -d ' \\n'");
}

// Replaces the installation's link to the staged system folder with a
// folder of links to the staged entries but those named.
inline void LinkStagedSystem(const yoreltest::TestInstallation& installation, const std::set<std::string>& except)
{
    const std::string system = installation.Dir() + "/system";
    ::unlink(system.c_str());
    ::mkdir(system.c_str(), 0755);
    const std::string staged = yoreltest::StageDir() + "/system";
    if (DIR* folder = ::opendir(staged.c_str()))
    {
        while (struct dirent* entry = ::readdir(folder))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && except.count(name) == 0)
                ::symlink((staged + "/" + name).c_str(), (system + "/" + name).c_str());
        }
        ::closedir(folder);
    }
}

// Ends every program still running that the test's programs started;
// answers how many there were, and names each on standard error. One
// already on its way out (a helper a program started as it ended, whose
// large sanitized address space takes a while to go) is given ten seconds
// to end by itself first, as the test runner gives a test's leftovers.
inline int EndStrays(yoreltest::AdoptedPrograms& adopted)
{
    adopted.EndAll([](pid_t) {}, std::chrono::seconds(10));
    int strays = 0;
    EXPECT_TRUE(adopted.EndAll([&strays](pid_t pid) {
        ++strays;
        std::fprintf(stderr, "stray program %d: %s\n", int(pid), yoreltest::CommandLineOf(pid).c_str());
        ::kill(pid, SIGKILL);
    }));
    return strays;
}
} // namespace servicetest
