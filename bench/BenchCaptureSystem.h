// An owner's capture device system for the benchmarks: a core in a
// temporary HOME and installation holding the test device packages, the kit
// bound and the capture system made, its services running.
#pragma once

#include <ftw.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "PackageFixtures.h"
#include "YCSCaptureGlobals.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YOSModuleDeviceImpl.h"

namespace benchcapture
{
inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// An owner's capture device system in a temporary HOME and installation
// holding the device packages.
class Capture
{
public:
    Capture()
    {
        char pattern[] = "/tmp/yorel-benchcapture-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            std::abort();
        m_dir = pattern;
        ::mkdir((m_dir + "/home").c_str(), 0700);
        ::mkdir((m_dir + "/app").c_str(), 0755);
        ::mkdir((m_dir + "/app/devices").c_str(), 0755);
        ::setenv("HOME", (m_dir + "/home").c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", (m_dir + "/app").c_str(), 1);
        if (!capturetest::WriteDevicePackages(m_dir + "/app/devices"))
            std::abort();
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        if (!YDKBindCoreServices(m_pRoot, nullptr) || !YCSCreateCaptureSystem(true))
            std::abort();
        m_pCore->StartServices();
    }
    ~Capture()
    {
        m_pCore->StopServices();
        YCSReleaseCaptureSystem();
        YDKReleaseCoreServices();
        m_pRoot->Release();
        m_pCore->Release();
        ::nftw(m_dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string m_dir;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
};
} // namespace benchcapture
