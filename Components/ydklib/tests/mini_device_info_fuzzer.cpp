// Any bytes as a device description package in the devices folder of an
// installation of its own, read by the short package reader with a
// graphics factory that needs no plug-in. Nothing may crash, leak or read
// out of bounds; a package that reads has its name.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FakeGraphicsFactory.h"
#include "YDKMiniDeviceInfo.h"
#include "YOSCore.h"

namespace
{
char g_installation[] = "/tmp/yorel-packagefuzz-XXXXXX";
YOSCore* g_pCore = nullptr;
std::string g_package;

int RemovePackageFuzzEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void StopPackageFuzz()
{
    YDKPtr<YOSRoot> root;
    root.Attach(g_pCore->GetRoot());
    root->UnregisterInterface(IID_YGSGraphicsFactory);
    root.Release();
    g_pCore->Release();
    ::nftw(g_installation, RemovePackageFuzzEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void StartPackageFuzz()
{
    if (::mkdtemp(g_installation) == nullptr)
        std::abort();
    const std::string dir = g_installation;
    ::mkdir((dir + "/devices").c_str(), 0755);
    ::setenv("HOME", g_installation, 1);
    ::setenv("YOREL_APPLICATION_DIR", g_installation, 1);
    g_package = dir + "/devices/0x01050102.zip";
    g_pCore = CreateCore(2);
    YDKPtr<ydktest::FakeGraphicsFactory> graphics;
    graphics.Attach(new ydktest::FakeGraphicsFactory());
    YDKPtr<YOSRoot> root;
    root.Attach(g_pCore->GetRoot());
    root->RegisterInterface(IID_YGSGraphicsFactory, graphics);
    std::atexit(&StopPackageFuzz);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pCore == nullptr)
        StartPackageFuzz();
    FILE* file = std::fopen(g_package.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    YDKPtr<YDKMiniDeviceInfo> info;
    YDKPtr<YOSRoot> root;
    root.Attach(g_pCore->GetRoot());
    const bool read = YDKMiniDeviceInfo::Create(root, 0x01050102, &info);
    if (read != !info.IsNull() || (read && info->GetName() == nullptr))
        std::abort();
    return 0;
}
