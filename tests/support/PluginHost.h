// What the plug-ins' small host programs share: they run from a temporary
// installation tree (the program, yorelsys.so and the plug-ins in
// "system"), let the core's loader bring in the plug-ins they need, and
// print facts one a line ("word text") for their loader tests to read.
#pragma once

#include <cstdio>
#include <string>

#include "RecordingLogger.h"
#include "YDKFacilities.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YOSCore.h"

namespace yoreltest
{
inline std::string ModuleName(YOSModule* module)
{
    YDKPtr<YOSString> name;
    module->GetName(&name);
    return !name.IsNull() ? YDKToUTF8(name->GetBuffer()) : std::string("?");
}

// Whether a running thread of the process has the name.
inline bool IsThreadRunning(const wchar_t* wanted)
{
    YDKPtr<YOSList> threads;
    if (!g_oThreadManager->GetThreads(YOS_THREAD_STATE_RUNNING, 0, &threads) || threads.IsNull())
        return false;
    bool found = false;
    YOSInterface* element = nullptr;
    while (threads->PopHead(&element))
    {
        YDKPtr<YOSString> name;
        static_cast<YOSThread*>(element)->GetName(&name);
        found = found || (!name.IsNull() && name->IsEqual(wanted));
        element->Release();
    }
    return found;
}

// Prints "kept <module>" for each module the root initialised, in order.
inline void PrintKeptModules()
{
    YDKPtr<YOSList> modules;
    if (!g_oRoot->GetModules(&modules, 1) || modules.IsNull())
        return;
    YOSInterface* element = nullptr;
    while (modules->PopHead(&element))
    {
        std::printf("kept %s\n", ModuleName(static_cast<YOSModule*>(element)).c_str());
        element->Release();
    }
}

// Loads the modules of the folder "system" beside the program that provide
// `id`, with the ones they require, and adds them to the root. With `tell`
// it prints "loaded <module>" for each module the loader brought in and
// "refused <module>" for each the root would not initialise.
inline void LoadModulesProviding(const YOSIID& id, bool tell = false)
{
    YDKPtr<YOSList> wanted;
    YDKCreateList(&wanted);
    YDKAddIdToList(wanted, id);
    YDKPtr<YOSLoader> loader;
    g_oRoot->GetInterface(IID_YOSLoader, loader.Receive());
    wchar_t folder[4096];
    YDKGetApplicationDirectory(folder, 4096);
    YDKPtr<YOSList> modules;
    loader->LoadModulesByCapability((std::wstring(folder) + L"system").c_str(), L"so", wanted, &modules, 1);
    if (modules.IsNull() || modules->IsEmpty())
        return;
    auto print = [&modules, tell](const char* word) {
        YDKPtr<YOSEnumeration> walk;
        modules->CreateEnumeration(&walk);
        while (tell && walk->HasMore())
        {
            YOSInterface* module = nullptr;
            walk->GetNext(&module);
            std::printf("%s %s\n", word, ModuleName(static_cast<YOSModule*>(module)).c_str());
        }
    };
    print("loaded");
    g_oRoot->AddModules(modules, 1);
    print("refused");
    loader->UnloadModules(modules, 1);
}

// A host program's whole life: loads the core from the program's folder and
// the plug-ins that provide `id`, starts the services, lets `report` print
// its facts and takes everything down again. 2 when the core is missing.
// `prepare` runs before the plug-ins are loaded and `finish` after they were
// unloaded; both get the root.
template <typename Prepare, typename Report, typename Finish>
int HostPlugins(const YOSIID& id, Prepare prepare, Report report, Finish finish)
{
    void* library = YDKLoadLibrary(L"yorelsys.so");
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(YDKGetAddress(library, "CreateCore"));
    if (create == nullptr)
        return 2;
    YOSCore* core = create(2);
    YOSRoot* root = core->GetRoot();
    {
        YDKModule program(root, nullptr);
        prepare(root);
        LoadModulesProviding(id);
        core->StartServices();
        report();
        core->StopServices();
        core->UnloadAllModules();
        finish(root);
    }
    root->Release();
    core->Release();
    std::fflush(stdout);
    return 0;
}

template <typename Report>
int HostPlugins(const YOSIID& id, Report report)
{
    return HostPlugins(id, [](YOSRoot*) {}, report, [](YOSRoot*) {});
}

// A bus host's whole life with the plug-ins' log records caught: loads the
// core from the program's folder and the plug-ins that provide `id`
// (LoadModulesProviding, telling), starts the services, lets `report` print its facts,
// stops them (`stopped` runs then) and takes everything down again; then
// prints "log <level text>" for each record that names a module. 2 when the
// core is missing.
template <typename Report, typename Stopped> int HostPluginsTelling(const YOSIID& id, Report report, Stopped stopped)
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
        static RecordingLogger logger;
        YDKPtr<YOSDebug> original;
        root->GetInterface(IID_YOSDebug, original.Receive());
        root->UnregisterInterface(IID_YOSDebug);
        root->RegisterInterface(IID_YOSDebug, &logger);
        LoadModulesProviding(id, true);
        core->StartServices();
        report();
        core->StopServices();
        stopped();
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
} // namespace yoreltest
