// What the plug-ins' small host programs share: they run from a temporary
// installation tree (the program, yorelsys.so and the plug-ins in
// "system"), let the core's loader bring in the plug-ins they need, and
// print facts one a line ("word text") for their loader tests to read.
#pragma once

#include <cstdio>
#include <string>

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
// `id`, with the ones they require, and adds them to the root.
inline void LoadModulesProviding(const YOSIID& id)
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
    g_oRoot->AddModules(modules, 1);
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
} // namespace yoreltest
