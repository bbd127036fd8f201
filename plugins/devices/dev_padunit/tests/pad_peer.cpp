// A program of the desktop with the tablet device system loaded through the
// core's loader from its installation (and the interactive system it
// requires). With the argument "host" its core hosts the bus and owns pad
// input; otherwise it is a client. With "window" after it the program runs
// on the X server with the window system loaded beside, as a program with
// windows has it, so pad input reaches the real injection. Commands on
// standard input, one a line:
//   modules            -> kept NAME ... then "modules end"
//   pad D              a numbered wireless pad of 1000 x 500 with device id D
//                      -> pad D NUMBER MODE INTERACTIVE NAME | pad D failed
//   devices            the manager's list -> devices D ... (teacher first)
//   release D          lets go of D -> released D
//   down|move|up D X Y a pen event of pad D posted on its own source, as
//                      its tablet bridge posts it -> posted D
//   quit
// Events of the tablet manager's source print as "event GROUP CODE D" as
// they arrive. It says "ready" once the services run, "no-tablets" when the
// module's services are missing.
#include <gtk/gtk.h>

#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "PeerProgram.h"
#include "PluginHost.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOSMainLoop.h"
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

bool PostPen(YTDDevice* pad, uint32_t code, float x, float y)
{
    static const uint32_t tabletType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_TABLET);
    YDKPtr<YOSEventSource> source;
    if (!pad->GetEventSource(&source) || source.IsNull())
        return false;
    YTD_TABLET_PEN_RECORD record = {};
    record.header.size = sizeof(record);
    record.header.id = YOSMakeEventId(tabletType, YTD_GROUP_PEN, code);
    record.header.sender = source.Get();
    record.header.senderAccessor = YOSEventValueAccessor;
    record.device = pad;
    record.deviceAccessor = YOSEventValueAccessor;
    record.x = x;
    record.y = y;
    record.buttons = code == YTD_PEN_UP ? 0 : 2;
    return YDKPostEventRecord(source, &record.header) != 0;
}

void Run(YTDDeviceFactory* factory, YTDDeviceManager* manager)
{
    std::map<uint32_t, YDKPtr<YTDDevice>> pads;
    const std::map<std::string, uint32_t> penCodes = {
        {"down", YTD_PEN_DOWN}, {"move", YTD_PEN_MOVE}, {"up", YTD_PEN_UP}};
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
        else if (penCodes.count(command) != 0)
        {
            float x = 0, y = 0;
            words >> x >> y;
            const auto pad = pads.find(id);
            const bool posted = pad != pads.end() && PostPen(pad->second, penCodes.at(command), x, y);
            peertest::Say((posted ? "posted " : "not-posted ") + std::to_string(id));
        }
        else if (command == "quit")
            break;
        else
            peertest::Say("unknown " + command);
    }
}
// Follows the commands with the module's services, printing the manager's
// events, until "quit".
void Serve(YOSRoot* root)
{
    YDKPtr<YTDDeviceFactory> factory;
    YDKPtr<YTDDeviceManager> manager;
    root->GetInterface(IID_YTDDeviceFactory, factory.Receive());
    root->GetInterface(IID_YTDDeviceManager, manager.Receive());
    YDKPtr<YOSEventSource> source;
    if (factory.IsNull() || manager.IsNull() || !manager->GetEventSource(&source) || source.IsNull())
    {
        peertest::Say("no-tablets");
        return;
    }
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

void SayWhetherManagerLeft(YOSRoot* root)
{
    YDKPtr<YOSInterface> left;
    peertest::Say(std::string("after-shutdown ") +
                  (root->GetInterface(IID_YTDDeviceManager, left.Receive()) ? "manager" : "-"));
}

// The start sequence on this (the GTK) thread, so the window system takes it
// as its GTK thread; the tablet device system and what it requires are
// loaded with it.
int RunWithWindows(bool host)
{
    YOSInstallGdkLock();
    if (!gtk_init_check(nullptr, nullptr))
    {
        peertest::Say("failed no X server");
        return 1;
    }
    YOSCore* core = CreateCore(host ? 1 : 2);
    YOSRoot* root = core->GetRoot();
    const YOSIID wanted[] = {IID_YWSWindowSystem, IID_YTDDeviceFactory};
    if (!YDKBindCoreServices(root, nullptr) ||
        !core->RunWithArguments(YOS_CORE_RUN_SERVICES, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr,
                                wanted, 2) ||
        !LoadWindowSystemFacility())
    {
        peertest::Say("failed");
        return 1;
    }
    YOSSetMainLoopRunning(true);
    Serve(root);
    YOSSetMainLoopRunning(false);
    UnloadWindowSystemFacility();
    core->Quit();
    SayWhetherManagerLeft(root);
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    peertest::Say("bye");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const bool host = argc > 1 && std::string(argv[1]) == "host";
    if (argc > 1 + int(host) && std::string(argv[1 + int(host)]) == "window")
        return RunWithWindows(host);
    YOSCore* core = CreateCore(host ? 1 : 2);
    YOSRoot* root = core->GetRoot();
    {
        YDKModule program(root, nullptr);
        yoreltest::LoadModulesProviding(IID_YTDDeviceFactory);
        core->StartServices();
        Serve(root);
        core->StopServices();
        core->UnloadAllModules();
        SayWhetherManagerLeft(root);
    }
    root->Release();
    core->Release();
    peertest::Say("bye");
    return 0;
}
