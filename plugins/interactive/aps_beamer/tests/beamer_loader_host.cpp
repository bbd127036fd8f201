// A small bus-host program for the module's loader test. Copied with
// yorelsys.so, the plug-in (twice, under two names) and the plug-ins it
// requires into a temporary installation tree, it lets the core's loader
// bring in the projector module, starts and stops the services and prints
// what it finds, one fact a line:
//   loaded <module>        modules the loader brought in
//   refused <module>       modules the root would not initialise
//   kept <module>          modules the root initialised, in order
//   manager <0|1>          the projector manager is registered
//   running <0|1>          the monitor's thread runs while the services do
//   after-stop <0|1>       a projector thread runs once they stopped
//   log <level text>       what the plug-ins logged about modules
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "PluginHost.h"
#include "RecordingLogger.h"
#include "YDKPlatform.h"

namespace
{
void LoadModules()
{
    YDKPtr<YOSList> wanted;
    YDKCreateList(&wanted);
    YDKAddIdToList(wanted, IID_YIPDeviceManager);
    YDKPtr<YOSLoader> loader;
    g_oRoot->GetInterface(IID_YOSLoader, loader.Receive());
    wchar_t folder[4096];
    YDKGetApplicationDirectory(folder, 4096);
    YDKPtr<YOSList> modules;
    loader->LoadModulesByCapability((std::wstring(folder) + L"system").c_str(), L"so", wanted, &modules, 1);
    if (modules.IsNull())
        return;
    auto print = [&modules](const char* word) {
        YDKPtr<YOSEnumeration> walk;
        modules->CreateEnumeration(&walk);
        while (walk->HasMore())
        {
            YOSInterface* module = nullptr;
            walk->GetNext(&module);
            std::printf("%s %s\n", word, yoreltest::ModuleName(static_cast<YOSModule*>(module)).c_str());
        }
    };
    print("loaded");
    g_oRoot->AddModules(modules, 1);
    print("refused");
    loader->UnloadModules(modules, 1);
}

bool ProjectorThreadRunning()
{
    return yoreltest::IsThreadRunning(L"YIP Manager") || yoreltest::IsThreadRunning(L"YIP Device");
}
} // namespace

int main()
{
    void* library = YDKLoadLibrary(L"yorelsys.so");
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(YDKGetAddress(library, "CreateCore"));
    if (create == nullptr)
        return 2;
    YOSCore* core = create(1);
    YOSRoot* root = core->GetRoot();
    {
        YDKModule program(root, nullptr);
        // The plug-ins' kits bind this logger instead of the core's.
        static yoreltest::RecordingLogger logger;
        YDKPtr<YOSDebug> original;
        root->GetInterface(IID_YOSDebug, original.Receive());
        root->UnregisterInterface(IID_YOSDebug);
        root->RegisterInterface(IID_YOSDebug, &logger);
        LoadModules();
        core->StartServices();
        yoreltest::PrintKeptModules();
        YDKPtr<YOSInterface> manager;
        root->GetInterface(IID_YIPDeviceManager, reinterpret_cast<void**>(manager.Receive()));
        std::printf("manager %d\n", manager.IsNull() ? 0 : 1);
        manager.Release();
        // The thread starts with the services; a moment for it to be listed.
        bool running = false;
        for (int i = 0; i < 200 && !running; ++i)
        {
            running = yoreltest::IsThreadRunning(L"YIP Manager");
            if (!running)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::printf("running %d\n", running ? 1 : 0);
        core->StopServices();
        std::printf("after-stop %d\n", ProjectorThreadRunning() ? 1 : 0);
        core->UnloadAllModules();
        for (const std::wstring& record : logger.Records())
            if (record.find(L"module") != std::wstring::npos)
                std::printf("log %s\n", YDKToUTF8(record.c_str()).c_str());
        root->UnregisterInterface(IID_YOSDebug);
        root->RegisterInterface(IID_YOSDebug, original);
    }
    root->Release();
    core->Release();
    std::fflush(stdout);
    return 0;
}
