// A program of the desktop with the tablet device system loaded through the
// core's loader from its installation (and the interactive system it
// requires). With the argument "host" its core hosts the bus and owns pad
// input; otherwise it is a client. Commands on standard input, one a line:
//   modules            -> kept NAME ... then "modules end"
//   pad D              a numbered wireless pad of 1000 x 500 with device id D
//                      -> pad D NUMBER MODE INTERACTIVE NAME | pad D failed
//   devices            the manager's list -> devices D ... (teacher first)
//   release D          lets go of D -> released D
//   quit
// Events of the tablet manager's source print as "event GROUP CODE D" as
// they arrive. It says "ready" once the services run, "no-tablets" when the
// module's services are missing.
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "PeerProgram.h"
#include "PluginHost.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YTDTablet.h"

namespace
{
class EventPrinter final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event->GetData();
        YTDDevice* device = static_cast<YTDDevice*>(static_cast<YOSInterface*>(YOSEventData(record)));
        peertest::Say("event " + std::to_string(YOSEventGroup(record->id)) + " " +
                      std::to_string(YOSEventCode(record->id)) + " " +
                      std::to_string(device != nullptr ? device->GetDeviceID() : 0));
    }
};

std::string Describe(YTDDevice* pad)
{
    YDKPtr<YOSString> name;
    pad->GetName(&name);
    return std::to_string(pad->GetDeviceID()) + " " + std::to_string(pad->GetPadNumber()) + " " +
           std::to_string(pad->GetMode()) + " " + std::to_string(pad->IsInteractive()) + " " +
           (name.IsNull() ? std::string() : YDKToUTF8(name->GetBuffer()));
}

void Run(YTDDeviceFactory* factory, YTDDeviceManager* manager)
{
    std::map<uint32_t, YDKPtr<YTDDevice>> pads;
    for (std::string line; std::getline(std::cin, line);)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        uint32_t id = 0;
        words >> id;
        if (command == "modules")
        {
            YDKPtr<YOSList> modules;
            if (g_oRoot->GetModules(&modules, 1) && !modules.IsNull())
                for (YOSInterface* element = nullptr; modules->PopHead(&element);)
                {
                    peertest::Say("kept " + yoreltest::ModuleName(static_cast<YOSModule*>(element)));
                    element->Release();
                }
            peertest::Say("modules end");
        }
        else if (command == "pad")
        {
            YDKPtr<YTDDevice> made;
            if (factory->CreateDevice(L"0x0000", YTD_PRODUCT_WIRELESS_PAD, id, 1000, 500, 0, 1, &made) &&
                !made.IsNull())
            {
                pads[id] = made;
                peertest::Say("pad " + Describe(made));
            }
            else
                peertest::Say("pad " + std::to_string(id) + " failed");
        }
        else if (command == "devices")
        {
            std::string text = "devices";
            YDKPtr<YOSList> list;
            if (manager->GetDevices(&list) && !list.IsNull())
                for (YOSInterface* element = nullptr; list->PopHead(&element);)
                {
                    text += " " + std::to_string(static_cast<YTDDevice*>(element)->GetDeviceID());
                    element->Release();
                }
            peertest::Say(text);
        }
        else if (command == "release")
        {
            pads.erase(id);
            peertest::Say("released " + std::to_string(id));
        }
        else if (command == "quit")
            break;
        else
            peertest::Say("unknown " + command);
    }
}
} // namespace

int main(int argc, char** argv)
{
    const bool host = argc > 1 && std::string(argv[1]) == "host";
    void* library = YDKLoadLibrary(L"yorelsys.so");
    YOSCreateCoreFn create = reinterpret_cast<YOSCreateCoreFn>(YDKGetAddress(library, "CreateCore"));
    if (create == nullptr)
        return 2;
    YOSCore* core = create(host ? 1 : 2);
    YOSRoot* root = core->GetRoot();
    {
        YDKModule program(root, nullptr);
        yoreltest::LoadModulesProviding(IID_YTDDeviceFactory);
        core->StartServices();
        YDKPtr<YTDDeviceFactory> factory;
        YDKPtr<YTDDeviceManager> manager;
        root->GetInterface(IID_YTDDeviceFactory, factory.Receive());
        root->GetInterface(IID_YTDDeviceManager, manager.Receive());
        YDKPtr<YOSEventSource> source;
        if (factory.IsNull() || manager.IsNull() || !manager->GetEventSource(&source) || source.IsNull())
            peertest::Say("no-tablets");
        else
        {
            EventPrinter printer;
            YDKPtr<YOSEventListener> listener;
            YDKPtr<YOSEventHost> eventHost;
            g_oEventFactory->CreateEventListener(&printer, 0, &listener);
            g_oEventFactory->CreateEventHost(&eventHost);
            eventHost->AddSource(source, listener);
            peertest::Say("ready");
            // Timers and GTK's queue run on this thread, as in a program.
            peertest::FollowBesideMainLoop([&] { Run(factory, manager); });
            eventHost->RemoveSource(source, listener);
        }
        source = nullptr;
        manager = nullptr;
        factory = nullptr;
        core->StopServices();
        core->UnloadAllModules();
        YDKPtr<YOSInterface> left;
        peertest::Say(std::string("after-shutdown ") +
                      (root->GetInterface(IID_YTDDeviceManager, left.Receive()) ? "manager" : "-"));
    }
    root->Release();
    core->Release();
    peertest::Say("bye");
    return 0;
}
