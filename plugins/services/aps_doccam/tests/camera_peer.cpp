// A viewer stand-in for the camera tests: a client of the bus that loads the
// camera plug-in (with the simulated cameras) from its installation and
// answers one line per command on standard input:
//   devices      -> devices N                the manager's cameras
//   open         -> open R MS                Open of the first camera, its time
//   streaming    -> streaming 0|1            frames flow (within 60 s)
//   close        -> closed
//   quit
// It prints "ready" once its services run.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "PluginHost.h"
#include "YDCDocumentCamera.h"
#include "YOSObject.h"

namespace
{
YDKPtr<YDCDocumentCameraDevice> FirstCamera(size_t* count)
{
    YDKPtr<YDCDocumentCameraManager> manager;
    YDKPtr<YOSList> devices;
    YDKPtr<YDCDocumentCameraDevice> first;
    *count = 0;
    if (!g_oRoot->GetInterface(IID_YDCDocumentCameraManager, manager.Receive()) || manager.IsNull() ||
        !manager->GetDevices(&devices, 0) || devices.IsNull())
        return first;
    *count = devices->GetCount();
    YOSInterface* element = nullptr;
    while (devices->PopHead(&element))
    {
        if (first.IsNull())
            first = YDKPtr<YDCDocumentCameraDevice>(static_cast<YDCDocumentCameraDevice*>(element));
        element->Release();
    }
    return first;
}

// The camera plug-in and the simulated cameras, in one load: a second load
// would bring the simulated cameras in again as the camera module's option.
void LoadCameraModules()
{
    YDKPtr<YOSList> wanted;
    YDKCreateList(&wanted);
    YDKAddIdToList(wanted, IID_YDCCameraBackend);
    YDKAddIdToList(wanted, IID_YDCDocumentCameraManager);
    YDKPtr<YOSLoader> loader;
    g_oRoot->GetInterface(IID_YOSLoader, loader.Receive());
    wchar_t folder[4096];
    YDKGetApplicationDirectory(folder, 4096);
    YDKPtr<YOSList> modules;
    loader->LoadModulesByCapability((std::wstring(folder) + L"system").c_str(), L"so", wanted, &modules, 1);
    if (modules.IsNull() || modules->IsEmpty())
        return;
    g_oRoot->AddModules(modules, 1);
    loader->UnloadModules(modules, 1);
}

void Serve()
{
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line) && line != "quit";)
    {
        size_t count = 0;
        YDKPtr<YDCDocumentCameraDevice> camera = FirstCamera(&count);
        if (line == "devices")
            std::printf("devices %zu\n", count);
        else if (line == "open")
        {
            const auto start = std::chrono::steady_clock::now();
            const int opened = camera.IsNull() ? 0 : camera->Open();
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            std::printf("open %d %lld\n", opened, static_cast<long long>(spent.count()));
        }
        else if (line == "streaming")
        {
            bool streaming = false;
            for (int i = 0; i < 600 && !streaming && !camera.IsNull(); ++i)
            {
                streaming = camera->IsStreaming() != 0;
                if (!streaming)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            std::printf("streaming %d\n", streaming ? 1 : 0);
        }
        else if (line == "close")
        {
            if (!camera.IsNull())
                camera->Close();
            std::printf("closed\n");
        }
        std::fflush(stdout);
    }
}
} // namespace

int main()
{
    void* library = YDKLoadLibrary(L"yorelsys.so");
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(YDKGetAddress(library, "CreateCore"));
    if (create == nullptr)
        return 2;
    YOSCore* core = create(2);
    YOSRoot* root = core->GetRoot();
    {
        YDKModule program(root, nullptr);
        LoadCameraModules();
        core->StartServices();
        Serve();
        core->StopServices();
        core->UnloadAllModules();
    }
    root->Release();
    core->Release();
    return 0;
}
