// The capture device system of a fuzzing process: a core in a temporary HOME
// and installation (a client of the bus, so that nothing is saved), the kit
// bound and the managers and factories made. Made on first use and taken
// down when the process ends. The folder is made in memory (/dev/shm) when
// the machine has one: the registry flushes every value it writes, which on
// a busy disk makes a run of inputs take minutes.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "YDKServices.h"
#include "YOSCore.h"
#include "YOSModuleDeviceImpl.h"

namespace capturefuzz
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
                              "/yorel-capturefuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (::mkdtemp(name.data()) == nullptr)
            std::abort();
        m_dir = name.data();
        ::mkdir((m_dir + "/home").c_str(), 0700);
        ::mkdir((m_dir + "/app").c_str(), 0755);
        ::mkdir(DevicesDir().c_str(), 0755);
        ::setenv("HOME", (m_dir + "/home").c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", (m_dir + "/app").c_str(), 1);
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        if (!YDKBindCoreServices(m_pRoot, nullptr) || !YCSCreateCaptureSystem(false))
            std::abort();
        // Event hosts deliver while the services run, so nothing piles up.
        m_pCore->StartServices();
    }
    ~Environment()
    {
        m_pCore->StopServices();
        YCSReleaseCaptureSystem();
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->Release();
        ::nftw(m_dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    std::string DevicesDir() const { return m_dir + "/app/devices"; }

private:
    std::string m_dir;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
};

inline Environment& Get()
{
    static Environment environment;
    return environment;
}
} // namespace capturefuzz
