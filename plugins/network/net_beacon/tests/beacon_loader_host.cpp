// A small program for the modules' loader test. Copied with yorelsys.so,
// net_netinfo.so and net_beacon.so into a temporary installation tree, it
// loads the core from its own folder, lets the core load the plug-in that
// provides the advertiser (and what it requires), starts the services and
// prints what it finds, one fact a line:
//   kept <module>                 modules the root initialised, in order
//   requires <module> <0|1>       the module lists YNSNetworkServices as required
//   registered <0|1> <0|1> <0|1>  network services, factory, advertiser
//   idle <0|1>                    before the first use: no receiver thread
//   started <0|1> <0|1>           after it: the receiver thread runs, and
//                                 port 46145 is taken (only when it was free)
//   service <id>                  the factory's first local service
//   format <text>                 the network services write 192.168.0.1
// No service is added to the advertiser, so it never sends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "PluginHost.h"
#include "YNSNetworkServices.h"
#include "YNSServiceAdvertiser.h"

namespace
{
bool PortIsFree(uint32_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) == 0;
    ::close(fd);
    return free;
}

bool ReceiverRuns()
{
    return yoreltest::IsThreadRunning(L"Service Advertiser");
}

void Report()
{
    YDKPtr<YOSList> modules;
    if (g_oRoot->GetModules(&modules, 1) && !modules.IsNull())
    {
        YOSInterface* element = nullptr;
        while (modules->PopHead(&element))
        {
            YOSModule* module = static_cast<YOSModule*>(element);
            std::printf("kept %s\n", yoreltest::ModuleName(module).c_str());
            YDKPtr<YOSList> required;
            bool needsServices = false;
            if (module->GetRequiredInterfaces(&required, 1) && !required.IsNull())
            {
                YOSInterface* id = nullptr;
                while (required->PopHead(&id))
                {
                    YOSData* data = static_cast<YOSData*>(id);
                    needsServices = needsServices || (data->GetSize() == sizeof(YOSIID) &&
                                                      YOSIsEqualId(*reinterpret_cast<const YOSIID*>(data->GetData()),
                                                                   IID_YNSNetworkServices));
                    id->Release();
                }
            }
            std::printf("requires %s %d\n", yoreltest::ModuleName(module).c_str(), needsServices ? 1 : 0);
            element->Release();
        }
    }
    YDKPtr<YNSNetworkServices> services;
    YDKPtr<YNSServiceFactory> factory;
    g_oRoot->GetInterface(IID_YNSNetworkServices, services.Receive());
    g_oRoot->GetInterface(IID_YNSServiceFactory, factory.Receive());
    const bool portWasFree = PortIsFree(YNS_SERVICE_PORT);
    std::printf("idle %d\n", ReceiverRuns() ? 0 : 1);
    YDKPtr<YNSServiceAdvertiser> advertiser;
    g_oRoot->GetInterface(IID_YNSServiceAdvertiser, advertiser.Receive());
    std::printf("registered %d %d %d\n", services.IsNull() ? 0 : 1, factory.IsNull() ? 0 : 1,
                advertiser.IsNull() ? 0 : 1);
    std::printf("started %d %d\n", ReceiverRuns() ? 1 : 0, portWasFree && !PortIsFree(YNS_SERVICE_PORT) ? 1 : 0);
    if (!factory.IsNull())
    {
        YDKPtr<YNSService> service;
        const YOSGUID type = IID_YNSService;
        if (factory->CreateService(L"Loader test", &type, 0, nullptr, &service))
            std::printf("service %u\n", service->GetId());
    }
    if (!services.IsNull())
    {
        YDKPtr<YOSString> text;
        if (services->FormatIPv4(0xC0A80001u, &text))
            std::printf("format %s\n", YDKToUTF8(text->GetBuffer()).c_str());
    }
}
} // namespace

int main()
{
    return yoreltest::HostPlugins(IID_YNSServiceAdvertiser, Report);
}
