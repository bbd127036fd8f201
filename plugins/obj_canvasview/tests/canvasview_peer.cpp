// A program of the object view's bus tests: a core that hosts the bus
// ("host") or is a client of it, with the object view's settings, device and
// message managers made as the module makes them. With a SYSNAME it is that
// application's running instance. Commands on standard input, one a line;
// answers on standard output:
//   addrecent PATH              -> added
//   storedrecent                -> storedrecent PATH|PATH...  (the registry value)
//   recent                      -> recent PATH|PATH...  (the message manager's list)
//   options FLAGS(hex)          SetSettings from the flags    -> options
//   grid SNAP ANGLE DISPLAY SPACING                           -> grid
//   getoptions                  -> optionflags FLAGS(hex)
//   getgrid                     -> gridis SNAP ANGLE DISPLAY SPACING
//   claim ID P D N              the manager ID claims device P:D:N -> claimed
//   assigned P D N              -> assigned 0|1 (held by anyone)
//   activate ID [CODE...]       the manager ID becomes current, passing CODEs on -> activated
//   managers                    -> managers N
//   managerlist                 -> managerlist PID:ID,PID:ID...  (newest first)
//   accepts ID CODE             -> accepts ID 0|1
//   quit                        -> bye
// Every event of the managers' sources is printed as "event TYPE/GROUP/CODE"
// (TYPE the index among the module's twelve), application events as
// "application CODE PID". It says "ready PID" once its
// services run.
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "PeerProgram.h"
#include "YDKServices.h"
#include "YOSApplicationImpl.h"
#include "YOSApplicationManagerImpl.h"
#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDeviceManagerImpl.h"
#include "YOMMessageManager.h"
#include "YOMSettingsManagerImpl.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"

namespace
{
using peertest::Say;

// The callback behind both listeners of this program. Watch ties a source to the private host with
// one shared listener and keeps a reference to the source; the destructor undoes that pairing. The
// managers post their events without knowing who prints them. The object must go before the
// managers do, which is why main gives it an inner scope.
class Printer final : public YOSEventListenerCallback
{
public:
    Printer()
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->CreateEventHost(&m_host);
    }
    ~Printer() override
    {
        // The body of a destructor runs before the members are destroyed, so m_host and m_listener
        // are still usable here, and the references in m_sources keep the sources alive until they
        // are taken out.
        for (YDKPtr<YOSEventSource>& source : m_sources)
            m_host->RemoveSource(source, m_listener);
    }
    void Watch(YOSEventSource* source)
    {
        m_host->AddSource(source, m_listener);
        m_sources.emplace_back(source);
    }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        // Application events arrive through the second listener that main makes with this same
        // callback, so the type number has to sort them from the managers' events.
        if (YOSEventTypeNumber(id) == YOMEventType(YOM_TYPE_APPLICATION))
        {
            YOSInterface* data = static_cast<YOSInterface*>(YOSEventData(event->GetData()));
            YDKPtr<YOSApplicationInstance> instance;
            // A null data pointer, or data that is no application instance, leaves instance null,
            // and the line then carries -1 in place of a process ID.
            if (data != nullptr)
                data->QueryInterface(IID_YOSApplicationInstance, instance.Receive());
            Say("application " + std::to_string(YOSEventCode(id)) + " " +
                std::to_string(instance.IsNull() ? -1 : instance->GetProcessId()));
            // Without this return an application event would be printed a second time as an
            // "event" line.
            return;
        }
        std::string type = "?";
        // A search backwards from number to index: the registered numbers may differ from run to
        // run, while the index stays the same and can be compared by a test. A type outside the
        // module's own stays "?".
        for (uint32_t i = 0; i < YOM_TYPE_COUNT; ++i)
            if (YOMEventType(static_cast<YOMEventTypeIndex>(i)) == YOSEventTypeNumber(id))
                type = std::to_string(i);
        Say("event " + type + "/" + std::to_string(YOSEventGroup(id)) + "/" + std::to_string(YOSEventCode(id)));
    }

private:
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    std::vector<YDKPtr<YOSEventSource>> m_sources;
};

// Reads the registry value itself and does not ask the message manager, so a test can compare what
// was stored with what "recent" answers. A missing key, value or data gives an empty string.
std::string StoredRecentFiles()
{
    YDKRegistryKey key(YOS_REGISTRY_USER, YOS_REGISTRY_ROOT_APPLICATIONS, L"Diviveve", false);
    YDKPtr<YOSData> data;
    if (key.IsNull() || !key.GetData(L"Recent File List", &data) || data.IsNull())
        return "";
    // GetSize counts bytes, so 40 bytes are 10 characters where wchar_t has 4. The text is then
    // cut at its first null; if there is none, find returns npos and substr keeps the whole text.
    std::wstring text(reinterpret_cast<const wchar_t*>(data->GetData()), data->GetSize() / sizeof(wchar_t));
    std::string out = YDKToUTF8(text.substr(0, text.find(L'\0')).c_str());
    // The stored value parts its paths with tabs; turned into "|" they have the form of the
    // "recent" answer.
    for (char& c : out)
        if (c == '\t')
            c = '|';
    return out;
}

// Runs until "quit" or the end of the input. A known command is answered after its call has
// returned, but event lines may come in between, so a reader has to look for the answer it
// expects. An unknown command gets no answer.
void FollowCommands(YOMMessageManager* messages, YOMSettingsManagerImpl* settings)
{
    for (std::string line; std::getline(std::cin, line);)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "addrecent")
        {
            std::string path;
            // Extraction stops at white space, so the path must hold none: "addrecent /tmp/a b"
            // would add /tmp/a.
            words >> path;
            messages->AddRecentFile(YDKFromUTF8(path.c_str()).c_str());
            Say("added");
        }
        else if (command == "storedrecent")
        {
            Say("storedrecent " + StoredRecentFiles());
        }
        else if (command == "recent")
        {
            std::string list;
            for (const std::wstring& file : messages->GetRecentFiles())
                list += (list.empty() ? "" : "|") + YDKToUTF8(file.c_str());
            Say("recent " + list);
        }
        else if (command == "options")
        {
            uint32_t flags = 0;
            // "options 1f" gives 31. A missing or unreadable number gives 0, which is then applied
            // as flags with nothing set.
            words >> std::hex >> flags;
            settings->SetOptions(YOMDecodeOptions(flags), nullptr);
            Say("options");
        }
        else if (command == "getoptions")
        {
            char text[32];
            // Hexadecimal without a prefix, so the answer can be sent back as the argument of
            // "options".
            std::snprintf(text, sizeof(text), "%x", YOMEncodeOptions(settings->Options()));
            Say(std::string("optionflags ") + text);
        }
        else if (command == "grid")
        {
            YOM_GRID_SETTINGS grid;
            int snap = 0, angle = 0, display = 0;
            // The three switches are read as ints and compared with 0, so any number but 0 turns
            // one on; reading straight into a bool would fail the stream on 2 and lose the words
            // after it.
            words >> snap >> angle >> display >> grid.spacing;
            grid.snapToGrid = snap != 0;
            grid.snapToAngle = angle != 0;
            grid.displayGrid = display != 0;
            settings->SetGrid(grid, nullptr);
            Say("grid");
        }
        else if (command == "getgrid")
        {
            const YOM_GRID_SETTINGS grid = settings->Grid();
            Say("gridis " + std::to_string(grid.snapToGrid) + " " + std::to_string(grid.snapToAngle) + " " +
                std::to_string(grid.displayGrid) + " " + std::to_string(grid.spacing));
        }
        else if (command == "claim")
        {
            uint32_t id = 0;
            YOM_DEVICE_INFO device = {};
            // The same order of numbers as in "assigned"; the {} above has already zeroed the
            // fields that the command does not give.
            words >> id >> device.productId >> device.deviceId >> device.netId;
            messages->SetDeviceOwner(id, device, true);
            Say("claimed");
        }
        else if (command == "assigned")
        {
            YOM_DEVICE_INFO device = {};
            words >> device.productId >> device.deviceId >> device.netId;
            Say(std::string("assigned ") + (messages->IsDeviceAssigned(0, true, device) ? "1" : "0"));
        }
        else if (command == "activate")
        {
            uint32_t id = 0;
            words >> id;
            std::set<uint32_t> codes;
            // The ID is read before std::hex takes effect, so it is decimal and the codes are
            // hexadecimal: "activate 7 1a 2b" passes 26 and 43. The loop ends when no further
            // number can be read, and no codes at all gives an empty set.
            for (uint32_t code = 0; words >> std::hex >> code;)
                codes.insert(code);
            messages->SetCurrentManager(id, codes);
            Say("activated");
        }
        else if (command == "managers")
        {
            Say("managers " + std::to_string(messages->GetManagers().size()));
        }
        else if (command == "managerlist")
        {
            std::string list;
            for (const YOM_MANAGER_ENTRY& entry : messages->GetManagers())
                list += (list.empty() ? "" : ",") + std::to_string(entry.manager.processId) + ":" +
                        std::to_string(entry.manager.managerId);
            Say("managerlist " + list);
        }
        else if (command == "accepts")
        {
            uint32_t id = 0;
            uint32_t code = 0;
            // std::hex stays on for the rest of the stream, so the ID has to come first: "accepts
            // 10 10" asks manager 10 about code 16.
            words >> id >> std::hex >> code;
            Say("accepts " + std::to_string(id) + " " + (messages->AcceptsCommand(id, code) ? "1" : "0"));
        }
        else if (command == "quit")
        {
            // No answer from here: main prints "bye" after the services have stopped, so whoever
            // reads it knows that the teardown is done.
            break;
        }
    }
}
} // namespace

// Builds in the order core services, event types, settings and device managers, printer, message
// manager, and takes down so that listeners go before the managers and the managers before the
// services.
int main(int argc, char** argv)
{
    const bool host = argc > 1 && std::string(argv[1]) == "host";
    const std::wstring sysName = argc > 2 ? YDKFromUTF8(argv[2]) : std::wstring();
    YOSCore* core = CreateCore(host ? 1 : 2);
    YOSRoot* root = core->GetRoot();
    if (!YDKBindCoreServices(root, nullptr))
    {
        Say("failed");
        return 1;
    }
    core->StartServices();
    // Stays null without a SYSNAME, and also when the application is not found; the program then
    // runs on without being its instance.
    YOSApplicationInstance* self = nullptr;
    if (!sysName.empty())
    {
        YDKPtr<YOSApplication> application;
        if (g_pYOSApplicationManager->FindApplication(sysName.c_str(), &application))
            static_cast<YOSApplicationImpl*>(application.Get())->CreateSelfInstance(&self);
    }
    // Comes before a source is watched, because Printer looks up incoming events by the numbers of
    // these types.
    YOMRegisterEventTypes();
    YOMGlobals().settingsManager.Attach(new YOMSettingsManagerImpl());
    YOMGlobals().deviceManager.Attach(new YOMDeviceManagerImpl());
    {
        // This scope ends before the two managers are released below, so the printer can still
        // take itself off their sources.
        Printer printer;
        YDKPtr<YOSEventSource> source;
        YOMGlobals().settingsManager->GetEventSource(&source);
        printer.Watch(source);
        YOMGlobals().deviceManager->GetEventSource(&source);
        printer.Watch(source);
        // Made after the other two are watched and watched itself straight after; the argument is
        // true for a client and false for the host.
        YOMSetMessageManager(new YOMMessageManager(!host));
        YOMGetMessageManager()->GetEventSource(&source);
        printer.Watch(source);
        YDKPtr<YOSEventListener> applications;
        // The application manager takes a listener directly, not through an event source, so Watch
        // cannot serve here and the listener is removed by hand below.
        g_oEventFactory->CreateEventListener(&printer, 0, &applications);
        g_oApplicationManager->AddListener(applications);
        // Printed with all listeners in place, so the events of a command sent after "ready" are
        // not missed.
        Say("ready " + std::to_string(::getpid()));
        peertest::FollowBesideMainLoop([&] { FollowCommands(YOMGetMessageManager().Get(), YOMGlobals().settingsManager); });
        g_oApplicationManager->RemoveListener(applications);
        YOMSetMessageManager(nullptr);
    }
    YOMGlobals().deviceManager.Release();
    YOMGlobals().settingsManager.Release();
    if (self != nullptr)
        self->Release();
    core->StopServices();
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    Say("bye");
    return 0;
}
