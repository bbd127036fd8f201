// A small program for the loader tests. Copied with yorelsys.so and some
// test plug-ins into a temporary installation tree, it loads the core from
// its own folder, lets the core load the plug-ins of its system folder and
// prints what happened, one fact per line:
//   bound <0|1>               the program's own kit binding
//   program <0|1>             the program's own facilities (--program-mask=N)
//   kept <module>             modules the root initialised, in order
//   service <id> <module>     which module's service answers a test id
//   globals <module> <own|shared>   whose g_pModule the library sees
//   exports <symbol>          a kit global visible from outside a plug-in
//   journal <module> <step>   every step the modules reported, in order
//   preloading <n>            files the core's preload took from its hint
//   mapped <file>             files of the system folder mapped after a run
//
// Usage: module_host [--bus] [--program-mask=N] [--unload-running] [--preload]
//                    (--system | --all | --want NAME... | --run NAME...)
// --unload-running unloads the modules while the services still run.
// --preload starts the core's preload before the core, as programs do.
// --run chooses the modules by the core's own start of a run.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "TestPluginIds.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YorelCounted.h"

namespace
{
class Journal final : public yoreldouble::Counted<YTPJournal>
{
public:
    void Record(const wchar_t* entry) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(YDKToUTF8(entry));
    }
    const std::vector<std::string>& Entries() const { return m_entries; }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

std::string NameOf(YOSModule* module)
{
    YOSString* name = nullptr;
    module->GetName(&name);
    const std::string text = name != nullptr ? YDKToUTF8(name->GetBuffer()) : std::string("?");
    if (name != nullptr)
        name->Release();
    return text;
}

// The root's modules, initialised first first.
std::vector<YOSModule*> Modules()
{
    std::vector<YOSModule*> modules;
    YDKPtr<YOSList> list;
    if (!g_oRoot->GetModules(&list, 1) || list.IsNull())
        return modules;
    YOSInterface* element = nullptr;
    while (list->PopHead(&element))
    {
        modules.push_back(static_cast<YOSModule*>(element));
        element->Release(); // the root still holds each one
    }
    return modules;
}

// The choice of modules by wanted ids, as the core's start makes it.
void LoadWanted(const std::vector<std::string>& names)
{
    YDKPtr<YOSList> wanted;
    YDKCreateList(&wanted);
    for (const std::string& name : names)
        for (const YTPNamedId& named : kYTPNamedIds)
            if (YDKToUTF8(named.name) == name)
                YDKAddIdToList(wanted, *named.id);
    YDKPtr<YOSLoader> loader;
    g_oRoot->GetInterface(IID_YOSLoader, loader.Receive());
    wchar_t folder[4096];
    YDKGetApplicationDirectory(folder, 4096);
    const std::wstring system = std::wstring(folder) + L"system";
    YDKPtr<YOSList> modules;
    loader->LoadModulesByCapability(system.c_str(), L"so", wanted, &modules, 1);
    if (modules.IsNull() || modules->IsEmpty())
        return;
    g_oRoot->AddModules(modules, 1);
    loader->UnloadModules(modules, 1);
}

// The files of the system folder this process has mapped, each once.
void ReportMapped()
{
    wchar_t folder[4096];
    YDKGetApplicationDirectory(folder, 4096);
    const std::string system = YDKToUTF8(folder) + "system/";
    std::vector<std::string> seen;
    FILE* maps = std::fopen("/proc/self/maps", "r");
    char line[8192];
    while (maps != nullptr && std::fgets(line, sizeof(line), maps) != nullptr)
    {
        const char* path = std::strstr(line, system.c_str());
        if (path == nullptr)
            continue;
        std::string name = path + system.size();
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        if (std::find(seen.begin(), seen.end(), name) == seen.end())
            seen.push_back(name);
    }
    if (maps != nullptr)
        std::fclose(maps);
    for (const std::string& name : seen)
        std::printf("mapped %s\n", name.c_str());
}

void Report(YOSCore* core)
{
    for (YOSModule* module : Modules())
        std::printf("kept %s\n", NameOf(module).c_str());
    for (const YTPNamedId& named : kYTPNamedIds)
    {
        YDKPtr<YTPService> service;
        if (g_oRoot->GetInterface(*named.id, service.Receive()) && !service.IsNull())
            std::printf("service %s %s\n", YDKToUTF8(named.name).c_str(),
                        YDKToUTF8(service->GetModuleName()).c_str());
    }
    typedef YOSModule* (*CurrentModuleFn)();
    for (YOSModule* module : Modules())
    {
        YOS_MODULE_INFO* info = nullptr;
        if (!module->GetInfo(&info) || info == nullptr)
            continue;
        auto current = reinterpret_cast<CurrentModuleFn>(::dlsym(info->library, "YtpCurrentModule"));
        if (current != nullptr)
            std::printf("globals %s %s\n", NameOf(module).c_str(), current() == module ? "own" : "shared");
        for (const char* symbol : {"g_pModule", "g_oRoot", "g_oObjectFactory"})
            if (::dlsym(info->library, symbol) != nullptr)
                std::printf("exports %s\n", symbol);
    }
    (void)core;
}
} // namespace

int main(int argc, char** argv)
{
    bool bus = false;
    bool unloadRunning = false;
    bool preload = false;
    long programMask = -1;
    std::string mode;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--bus")
            bus = true;
        else if (argument == "--unload-running")
            unloadRunning = true;
        else if (argument == "--preload")
            preload = true;
        else if (argument.rfind("--program-mask=", 0) == 0)
            programMask = std::strtol(argument.c_str() + 15, nullptr, 0);
        else if (argument.rfind("--", 0) == 0)
            mode = argument;
        else
            wanted.push_back(argument);
    }

    void* library = YDKLoadLibrary(L"yorelsys.so");
    if (preload)
    {
        using PreloadFn = uint32_t (*)();
        PreloadFn start = reinterpret_cast<PreloadFn>(YDKGetAddress(library, "YOSPreloadModules"));
        std::printf("preloading %u\n", start != nullptr ? static_cast<unsigned>(start()) : 0u);
    }
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(YDKGetAddress(library, "CreateCore"));
    if (create == nullptr)
        return 2;
    YOSCore* core = create(bus ? 1 : 2);
    YOSRoot* root = core->GetRoot();
    Journal* journal = new Journal();
    root->RegisterInterface(IID_YTPJournal, journal);
    {
        // The program's own module base: no owner, no archive.
        YDKModule program(root, nullptr);
        std::printf("bound %d\n", program.IsReady() ? 1 : 0);
        if (programMask >= 0)
        {
            program.Configure(nullptr, 0, static_cast<uint32_t>(programMask));
            std::printf("program %d\n", program.InitializeImpl(nullptr) ? 1 : 0);
        }
        if (mode == "--system")
            core->LoadSystemModules(0);
        else if (mode == "--all")
            core->LoadSystemModules(1);
        else if (mode == "--want")
            LoadWanted(wanted);
        else if (mode == "--run")
        {
            std::vector<YOSIID> ids;
            for (const std::string& name : wanted)
                for (const YTPNamedId& named : kYTPNamedIds)
                    if (YDKToUTF8(named.name) == name)
                        ids.push_back(*named.id);
            core->RunWithArguments(0, nullptr, nullptr, ids.data(), static_cast<uint32_t>(ids.size()));
            ReportMapped();
        }
        Report(core);
        core->StartServices();
        if (unloadRunning)
            core->UnloadAllModules();
        core->StopServices();
        core->UnloadAllModules();
        if (mode == "--run")
            core->Quit();
    }
    root->UnregisterInterface(IID_YTPJournal);
    for (const std::string& entry : journal->Entries())
        std::printf("journal %s\n", entry.c_str());
    journal->Release();
    root->Release();
    core->Release();
    std::fflush(stdout);
    return 0;
}
