// A small program for the plug-in's loader test. Copied with yorelsys.so and
// dev_relayunit.so into a temporary installation tree, it lets the core's
// loader bring in the module that provides the hub manager, starts the
// services and prints one fact a line:
//   kept <module>          modules the root initialised, in order
//   services <m> <f>       the root hands out the manager and the factory
//   hub <made> <same>      a hub was made, and asked again is the same one
//   device <made>          a device was made behind it
//   listed <count>         hubs the manager lists
//   name <text>            the hub's name after SetName
//   listed-after <count>   hubs listed once the hub was released and its
//                          removal events were handed out (10 s at most)
#include <chrono>
#include <cstdio>
#include <thread>

#include "PluginHost.h"
#include "YHDHub.h"

namespace
{
size_t ListedHubs()
{
    YDKPtr<YHDHubManager> manager;
    YDKPtr<YOSList> hubs;
    if (!g_oRoot->GetInterface(&manager) || manager.IsNull() || !manager->GetHubs(&hubs) || hubs.IsNull())
        return 0;
    return hubs->GetCount();
}
} // namespace

int main()
{
    return yoreltest::HostPlugins(IID_YHDHubManager, [] {
        yoreltest::PrintKeptModules();
        YDKPtr<YHDHubManager> manager;
        YDKPtr<YHDHubFactory> factory;
        const bool hasManager = g_oRoot->GetInterface(&manager) && !manager.IsNull();
        const bool hasFactory = g_oRoot->GetInterface(&factory) && !factory.IsNull();
        std::printf("services %d %d\n", hasManager ? 1 : 0, hasFactory ? 1 : 0);
        if (!hasFactory)
            return;
        {
            YDKPtr<YHDHub> hub, again;
            const bool made = factory->CreateHub(0x01010007, 0x12345678, L"Radio", &hub) && !hub.IsNull();
            const bool same = made && factory->CreateHub(0x01010007, 0x12345678, L"Other", &again) &&
                              again.Get() == hub.Get();
            std::printf("hub %d %d\n", made ? 1 : 0, same ? 1 : 0);
            if (!made)
                return;
            YDKPtr<YHDDevice> device;
            std::printf("device %d\n",
                        factory->CreateDevice(hub, 0x01020031, 0xA1, nullptr, nullptr, nullptr, &device) &&
                                !device.IsNull()
                            ? 1
                            : 0);
            std::printf("listed %zu\n", ListedHubs());
            hub->SetName(L"Room 12");
            YDKPtr<YOSString> name;
            hub->GetName(&name);
            std::printf("name %s\n", name.IsNull() ? "" : YDKToUTF8(name->GetBuffer()).c_str());
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ListedHubs() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::printf("listed-after %zu\n", ListedHubs());
    });
}
