// One advertiser in a program of its own, for the test of two advertisers
// in two processes. It receives on one loopback port, sends to another,
// advertises one local service and runs the GLib main loop, so that the
// real timer drives it. It prints, one fact a line:
//   ready                       the advertiser has started
//   added <id> <address> <name> a service came into its table
//   removed <id> <address> <name>
// and ends on the command "quit".
// Usage: beacon_host RECEIVE_PORT DESTINATION_PORT NAME
#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YNSNetworkServicesImpl.h"
#include "YNSServiceAdvertiserImpl.h"

namespace
{
class Printer final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        YNSService* service = YNSEventService(event->GetData());
        if (service == nullptr)
            return;
        YDKPtr<YOSString> name;
        service->GetName(&name);
        const char* what = YOSEventCode(event->GetCode()) == YNS_SERVICE_ADDED ? "added" : "removed";
        std::printf("%s %u %s %s\n", what, service->GetId(), YDKToUTF8(YNSFormatIPv4(service->GetAddress()).c_str()).c_str(),
                    name.IsNull() ? "" : YDKToUTF8(name->GetBuffer()).c_str());
        std::fflush(stdout);
    }
};
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    {
        YDKModule kit(root, nullptr);
        core->StartServices();
        YDKPtr<YNSNetworkServices> services;
        services.Attach(new YNSNetworkServicesImpl());
        YDKPtr<YNSServiceAdvertiserImpl> advertiser;
        advertiser.Attach(new YNSServiceAdvertiserImpl(services, static_cast<uint32_t>(std::atoi(argv[1])), 0x7F000001u,
                                                       static_cast<uint32_t>(std::atoi(argv[2]))));
        Printer printer;
        YDKPtr<YOSEventSource> source;
        YDKPtr<YOSEventHost> host;
        YDKPtr<YOSEventListener> listener;
        advertiser->GetEventSource(&source);
        g_oEventFactory->CreateEventHost(&host);
        g_oEventFactory->CreateEventListener(&printer, 0, &listener);
        host->AddSource(source, listener);
        YDKPtr<YNSServiceFactory> factory;
        factory.Attach(new YNSServiceFactoryImpl(advertiser->Ids()));
        YDKPtr<YNSService> own;
        const YOSGUID type = IID_YNSService;
        factory->CreateService(YDKFromUTF8(argv[3]).c_str(), &type, 0, nullptr, &own);
        advertiser->Start();
        advertiser->AddService(own);
        std::printf("ready\n");
        std::fflush(stdout);

        std::atomic<bool> quit{false};
        std::thread commands([&] {
            std::string line;
            while (std::getline(std::cin, line) && line != "quit")
            {
            }
            quit = true;
        });
        while (!quit)
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(5000);
        commands.join();
        advertiser->Stop();
        host->RemoveSource(source, listener);
        core->StopServices();
    }
    root->Release();
    core->Release();
    return 0;
}
