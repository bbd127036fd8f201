// A small program for the plug-in's loader test. Copied with yorelsys.so and
// net_webclient.so into a temporary installation tree, it loads the core from
// its own folder, lets the core load the plug-in that provides the network
// I/O factory, starts the services and prints what it finds, one fact a line:
//   kept <module>                  modules the root initialised
//   factory <0|1>                  the factory is registered under its id
//   client <url> <0|1> <0|1>       a client was made; it answers its URL
//   transfer <status> <0|1> <body> a GET of the URL given as the argument,
//                                  and whether its completion carried the
//                                  event type number this program registers
// Usage: webclient_host URL
#include <cstdio>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "YNSNetworkIO.h"
#include "YorelCounted.h"

namespace
{
class CompletionProbe final : public yoreldouble::Counted<YOSEventListener>
{
public:
    YOSBOOL IsSynchronized() override { return 0; }
    void OnEvent(YOSEvent* event) override
    {
        if (YOSEventCode(event->GetCode()) == YNS_NETWORK_CLIENT_COMPLETE)
            typeNumber = static_cast<int>(YOSEventTypeNumber(event->GetCode()));
    }
    std::atomic<int> typeNumber{-1};
};

void Report(const std::string& url)
{
    yoreltest::PrintKeptModules();
    YDKPtr<YNSNetworkIOFactory> factory;
    g_oRoot->GetInterface(IID_YNSNetworkIOFactory, factory.Receive());
    std::printf("factory %d\n", factory.IsNull() ? 0 : 1);
    if (factory.IsNull())
        return;
    for (const wchar_t* text : {L"", L"not a url", L"HTTP://upper.case/", L"ftps://secure/", L"mailto://x"})
    {
        YDKPtr<YNSNetworkClient> client;
        const bool made = factory->CreateClient(text, &client) && !client.IsNull();
        YDKPtr<YOSString> back;
        const bool same = made && client->GetURL(&back) && std::wstring(back->GetBuffer()) == text;
        std::printf("client '%s' %d %d\n", YDKToUTF8(text).c_str(), made ? 1 : 0, same ? 1 : 0);
    }

    YDKPtr<YNSNetworkClient> client;
    factory->CreateClient(YDKFromUTF8(url.c_str()).c_str(), &client);
    YDKPtr<CompletionProbe> probe;
    probe.Attach(new CompletionProbe());
    client->AddListener(probe);
    YDKPtr<YOSIO> stream;
    g_oIOFactory->CreateMemoryIO(&stream);
    stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    YDKPtr<YNSNetworkResponse> response;
    int32_t status = -100;
    if (client->Get(nullptr, stream, &response))
        response->GetStatus(&status, 20000);
    // The completion is cast right after the waiters wake.
    for (int i = 0; i < 2000 && probe->typeNumber < 0; ++i)
        g_oThreadManager->Sleep(10);
    const int registered = static_cast<int>(g_oEventFactory->RegisterEventType(&YNS_EVENT_TYPE_NETWORK_CLIENT));
    std::string body(64, '\0');
    uint32_t read = 0;
    stream->SetPosition(0);
    stream->Read(&body[0], 1, 64, &read);
    body.resize(read);
    std::printf("transfer %d %d %s\n", status, probe->typeNumber == registered ? 1 : 0, body.c_str());
    client->RemoveListener(probe);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    return yoreltest::HostPlugins(IID_YNSNetworkIOFactory, [&] { Report(argv[1]); });
}
