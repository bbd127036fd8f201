// The classroom host of a benchmark: this process's core runs the classroom
// server and the vote view factory from the staged installation, with the
// host tests' settings (loopback on free ports) and any more a bench needs.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "ModuleTestSupport.h"

namespace benchclassroom
{
inline yoreltest::WindowSystemServices Host(std::function<bool()> moreSettings = {})
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YNDNetworkDeviceManager, IID_YVMVoteViewFactory};
    services.coreFlags = 1;
    services.runFlags = YOS_CORE_RUN_SERVICES;
    services.prepare = [moreSettings](yoreltest::TestInstallation& installation) {
        // The classroom plug-in whose manager hands out its probe.
        if (!yoreltest::ReplaceStagedPlugin(installation, "dev_netclassroom.so") ||
            ::symlink(PROBED_CLASSROOM_PLUGIN, (installation.Dir() + "/system/dev_netclassroom.so").c_str()) != 0)
            std::fprintf(stderr, "the probed classroom plug-in is not in the installation\n");
        const std::string user = std::string(std::getenv("HOME")) + "/.yorel";
        ::mkdir(user.c_str(), 0755);
        ::chmod(user.c_str(), 0755);
        // In a core of its own in a child, so nothing of it stays here.
        const pid_t child = ::fork();
        if (child == 0)
        {
            bool ok = false;
            {
                yoreltest::TestCore seeding("en_US.UTF-8", 1);
                ok = YDKBindCoreServices(seeding.Root(), nullptr) && ndtest::SeedSettings() &&
                     (!moreSettings || moreSettings());
                YDKReleaseCoreServices();
            }
            ::_exit(ok ? 0 : 1);
        }
        int status = -1;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "the settings were not seeded\n");
    };
    return services;
}
} // namespace benchclassroom
