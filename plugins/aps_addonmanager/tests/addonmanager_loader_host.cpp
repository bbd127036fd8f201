// A small bus-host program for the module's loader test. Copied with
// yorelsys.so, the plug-in (twice, under two names), the fake system
// services and net_webclient.so into a temporary installation tree, it lets
// the core's loader bring in the component manager with what it requires,
// starts the services and prints what it finds, one fact a line:
//   loaded <module>        modules the loader brought in
//   refused <module>       modules the root would not initialise
//   log <level text>       what the plug-ins logged about modules
//   kept <module>          modules the root initialised, in order
//   manager <0|1>          the component manager is registered
//   filetypes <list>       extensions registered with the file-type service
//   installed <n>          installed components listed
//   opened <0|1>           opening an installed descriptor installs nothing
//   task <kind>            the update task's recurrence after the start
//   botan <0|1>            Botan is mapped after the start
#include <cstdio>
#include <fstream>
#include <string>

#include "PluginHost.h"
#include "yce/YCEManagers.h"
#include "yce/YCETasks.h"
#include "YCMComponentManager.h"
#include "YDKPlatform.h"

namespace
{
void Report()
{
    yoreltest::PrintKeptModules();
    YDKPtr<YCMComponentManager> manager;
    g_oRoot->GetInterface(IID_YCMComponentManager, manager.Receive());
    std::printf("manager %d\n", manager.IsNull() ? 0 : 1);
    YDKPtr<YCEFileTypeManager> fileTypes;
    g_oRoot->GetInterface(IID_YCEFileTypeManager, fileTypes.Receive());
    YDKPtr<YOSList> extensions;
    std::string listed;
    if (!fileTypes.IsNull() && fileTypes->GetFileTypes(&extensions))
    {
        YOSInterface* element = nullptr;
        while (extensions->PopHead(&element))
        {
            listed += YDKToUTF8(static_cast<YOSString*>(element)->GetBuffer()) + " ";
            element->Release();
        }
    }
    std::printf("filetypes %s\n", listed.c_str());
    if (manager.IsNull())
        return;
    YDKPtr<YOSList> installed;
    manager->GetComponents(YCM_STATUS_INSTALLED, &installed);
    std::printf("installed %u\n", installed.IsNull() ? 0u : installed->GetCount());
    wchar_t folder[4096];
    YDKGetApplicationDirectory(folder, 4096);
    const std::wstring descriptor = std::wstring(folder) + L"system/aps_addonmanager/installed/Core.ycd";
    std::printf("opened %d\n", fileTypes.IsNull() ? -1 : fileTypes->OpenFile(descriptor.c_str()));
    std::printf("interval %u\n", manager->GetUpdateCheckInterval());
    std::ifstream maps("/proc/self/maps");
    const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    std::printf("botan %d\n", mapped.find("libbotan") != std::string::npos ? 1 : 0);
}
} // namespace

int main()
{
    return yoreltest::HostPluginsTelling(IID_YCMComponentManager, Report, [] {});
}
