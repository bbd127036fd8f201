// The message manager of a fuzzing process: a core that hosts the bus in a
// temporary HOME and installation (in memory when the machine has /dev/shm,
// since the registry flushes what the owner stores), the kit bound, the
// settings and device managers made. Made on first use, taken down when the
// process ends.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "YDKServices.h"
#include "YOSCore.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDeviceManagerImpl.h"
#include "YOMMessageManager.h"
#include "YOMSettingsManagerImpl.h"

namespace canvasfuzz
{
inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

class Environment
{
public:
    Environment()
    {
        const char* tmp = std::getenv("TMPDIR");
        struct stat shm;
        const bool memory = ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && ::access("/dev/shm", W_OK) == 0;
        std::string pattern = std::string(memory ? "/dev/shm" : (tmp != nullptr && *tmp != 0 ? tmp : "/tmp")) +
                              "/yorel-canvasfuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (::mkdtemp(name.data()) == nullptr)
            std::abort();
        m_dir = name.data();
        ::mkdir((m_dir + "/home").c_str(), 0700);
        ::mkdir((m_dir + "/app").c_str(), 0755);
        ::setenv("HOME", (m_dir + "/home").c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", (m_dir + "/app").c_str(), 1);
        m_pCore = CreateCore(1);
        m_pRoot = m_pCore->GetRoot();
        if (!YDKBindCoreServices(m_pRoot, nullptr))
            std::abort();
        m_pCore->StartServices();
        YOMRegisterEventTypes();
        YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
        YOMGlobals().deviceManager.Attach(new YOMDeviceManagerImpl());
        YOMSetMessageManager(new YOMMessageManager(false));
    }
    ~Environment()
    {
        YOMSetMessageManager(nullptr);
        YOMGlobals().deviceManager.Release();
        YOMGlobals().settingsManager.Release();
        m_pCore->StopServices();
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->Release();
        ::nftw(m_dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    YOMMessageManager* Messages() { return YOMGetMessageManager().Get(); }

private:
    std::string m_dir;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
};
} // namespace canvasfuzz
