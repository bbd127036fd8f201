// A program of the editor tools' bus tests: a core that hosts the bus
// ("host") or is a client of it, with the editor tools manager made on its
// main thread as the module makes it. As "system" it hosts the bus as the
// system program does: the system program's command manager, and the object
// view's module made, started and registered with it (facility doubles
// stand in for the window system and graphics). Commands on standard input,
// one a line; answers on standard output:
//   tools                      the default input's tool set -> tools UID
//   input KIND ID DEVICE FLAGS -> input UID
//   settool TOOL(hex)          -> settool
//   linecolor TOOL COLOR(hex)  -> linecolor
//   getcolor TOOL(hex)         -> color HEX
//   gettool                    -> tool HEX
//   inputs                     -> inputs N (the input table's size)
//   command XML                runs a YOM_CHANGE_TOOL or YOM_SEND_COMMAND element -> command
//   execute XML                ("system") hands the element to the command
//                              manager, as a device button does, from this
//                              thread -> execute 1|0 (whether it had a handler)
//   lacking TYPE               applies a received table of this process's
//                              inputs without the first of the device type ->
//                              lacking N (the table's size right after, under its lock)
//   stall UID                  applies a received table with a new input
//                              whose tool set is UID, then times 1,000
//                              lookups of the default input on the main
//                              loop -> stall MICROSECONDS
//   quit                       -> bye
// Every event of the default tool set's source is printed as "event
// TYPE/GROUP/CODE" (TYPE the index among the module's twelve), a command
// event with " CODE(hex)". It says "ready PID" once its services run.
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PeerProgram.h"
#include "YCECommandManagerImpl.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCanvasViewModule.h"
#include "YOMCodes.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMEvents.h"
#include "YOMToolCommands.h"
#include "YOMToolsData.h"
#include "YOSCore.h"
#include "YOSXML.h"
#include "YorelFacilityDouble.h"

namespace
{
using peertest::Say;

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", value);
    return text;
}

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
        std::string type = "?";
        for (uint32_t i = 0; i < YOM_TYPE_COUNT; ++i)
            if (YOMEventType(static_cast<YOMEventTypeIndex>(i)) == YOSEventTypeNumber(id))
                type = std::to_string(i);
        std::string line =
            "event " + type + "/" + std::to_string(YOSEventGroup(id)) + "/" + std::to_string(YOSEventCode(id));
        if (type == "4" && YOSEventGroup(id) == YOM_OBJECT_VIEW_GROUP_COMMAND)
            line += " " + Hex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event->GetData()->data)));
        Say(line);
    }

private:
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    std::vector<YDKPtr<YOSEventSource>> m_sources;
};

// Runs the function on the main loop (the GTK thread) and waits for it.
template <class F> auto OnLoop(F function) -> decltype(function())
{
    using Result = decltype(function());
    struct Call
    {
        F function;
        std::promise<Result> done;
    };
    Call call{function, {}};
    std::future<Result> result = call.done.get_future();
    g_idle_add(
        [](gpointer data) -> gboolean {
            Call* call = static_cast<Call*>(data);
            call->done.set_value(call->function());
            return G_SOURCE_REMOVE;
        },
        &call);
    return result.get();
}

// The rest of the line as a COMMAND element and its NAME (empty when none).
std::wstring ParseCommand(std::istringstream& words, YDKPtr<YOSXMLElement>& element)
{
    std::string xml;
    std::getline(words, xml);
    YDKPtr<YOSXMLDocument> document;
    if (!g_oXMLFactory->CreateDocument(&document) || !document->Parse(YDKFromUTF8(xml.c_str()).c_str()) ||
        !document->GetDocumentElement(&element) || element.IsNull())
        return std::wstring();
    YDKPtr<YOSString> name;
    element->GetAttribute(L"NAME", &name);
    return name.IsNull() ? std::wstring() : std::wstring(name->GetBuffer());
}

void FollowCommands(YOMEditorToolsManagerImpl* manager, Printer* printer, YCECommandManager* commands)
{
    YDKPtr<YOMEditorTools> tools;
    for (std::string line; std::getline(std::cin, line);)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "tools")
        {
            tools.Release();
            OnLoop([&] { return manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools) != 0; });
            if (tools.IsNull())
            {
                Say("tools none");
                continue;
            }
            YDKPtr<YOSEventSource> source;
            tools->GetEventSource(&source);
            printer->Watch(source);
            Say("tools " + Hex(tools->GetUID()));
        }
        else if (command == "input")
        {
            YWS_INPUT_INFO input = {};
            words >> input.kind >> input.id >> input.device >> input.flags;
            YDKPtr<YOMEditorTools> other;
            OnLoop([&] { return manager->GetEditorTools(input, &other) != 0; });
            Say("input " + (other.IsNull() ? std::string("none") : Hex(other->GetUID())));
        }
        else if (command == "settool" && !tools.IsNull())
        {
            uint32_t tool = 0;
            words >> std::hex >> tool;
            tools->SetTool(tool);
            Say("settool");
        }
        else if (command == "linecolor" && !tools.IsNull())
        {
            uint32_t tool = 0, color = 0;
            words >> std::hex >> tool >> color;
            tools->SetLineColor(tool, color);
            Say("linecolor");
        }
        else if (command == "getcolor" && !tools.IsNull())
        {
            uint32_t tool = 0, color = 0;
            words >> std::hex >> tool;
            tools->GetLineColor(tool, &color);
            Say("color " + Hex(color));
        }
        else if (command == "gettool" && !tools.IsNull())
        {
            Say("tool " + Hex(tools->GetTool(nullptr)));
        }
        else if (command == "inputs")
        {
            Say("inputs " + std::to_string(manager->GetTable().size()));
        }
        else if (command == "command")
        {
            YDKPtr<YOSXMLElement> element;
            const std::wstring which = ParseCommand(words, element);
            std::vector<std::pair<std::wstring, uint32_t>> table;
            for (const YOM_CODE_NAME& entry : YOM_COMMAND_NAMES)
                table.emplace_back(entry.name, entry.code);
            if (!element.IsNull())
                OnLoop([&] {
                    if (which == L"YOM_CHANGE_TOOL")
                        YOMChangeToolCommand(manager, element);
                    else if (which == L"YOM_SEND_COMMAND")
                        YOMSendToolCommand(manager, element, table);
                    return true;
                });
            Say("command");
        }
        else if (command == "execute")
        {
            YDKPtr<YOSXMLElement> element;
            const std::wstring which = ParseCommand(words, element);
            const bool handled =
                commands != nullptr && !element.IsNull() && commands->ExecuteCommand(which.c_str(), element);
            Say(std::string("execute ") + (handled ? "1" : "0"));
        }
        else if (command == "lacking")
        {
            int32_t type = 0;
            words >> type;
            std::vector<YOM_MSGBUS_INPUT_DATA> inputs;
            bool left = false;
            for (const auto& entry : manager->GetTable())
                if (left || entry.first.id != type)
                    inputs.push_back({entry.first, entry.second->GetUID()});
                else
                    left = true;
            const std::vector<uint8_t> table = YOMEncodeInputTable(inputs);
            size_t after = 0;
            std::thread bus([&] { manager->RunLocked([&] {
                manager->ApplyData(YOM_TOOLS_ITEM_INPUTS, table.data(), static_cast<uint32_t>(table.size()));
                after = manager->GetTable().size();
            }); });
            bus.join();
            Say("lacking " + std::to_string(after));
        }
        else if (command == "stall")
        {
            uint32_t uid = 0;
            words >> std::hex >> uid;
            // Another process's table: this process's inputs and a new pen.
            std::vector<YOM_MSGBUS_INPUT_DATA> inputs;
            for (const auto& entry : manager->GetTable())
                inputs.push_back({entry.first, entry.second->GetUID()});
            inputs.push_back({{3, YOM_DEVICE_TYPE_OWN_TOOLS, static_cast<int32_t>(uid), 1}, uid});
            const std::vector<uint8_t> table = YOMEncodeInputTable(inputs);
            std::thread bus([&] { manager->RunLocked([&] {
                manager->ApplyData(YOM_TOOLS_ITEM_INPUTS, table.data(), static_cast<uint32_t>(table.size()));
            }); });
            bus.join();
            const long long spent = OnLoop([&] {
                const auto start = std::chrono::steady_clock::now();
                for (int i = 0; i < 1000; ++i)
                {
                    YDKPtr<YOMEditorTools> found;
                    manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &found);
                }
                return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
            });
            Say("stall " + std::to_string(spent));
        }
        else if (command == "quit")
        {
            break;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool system = mode == "system";
    const bool host = system || mode == "host";
    YOSCore* core = CreateCore(host ? 1 : 2);
    YOSRoot* root = core->GetRoot();
    if (!YDKBindCoreServices(root, nullptr))
    {
        Say("failed");
        return 1;
    }
    core->StartServices();
    YOMRegisterEventTypes();
    // The system program: its command manager, then the module, which
    // registers the tool commands with it.
    std::vector<YOSIID> facilities;
    YDKPtr<YCECommandManagerImpl> commandManager;
    YOMCanvasViewModule* module = nullptr;
    if (system)
    {
        facilities = yoreldouble::RegisterFacilities(root, 0x3);
        commandManager.Attach(new YCECommandManagerImpl(root));
        root->RegisterInterface(IID_YCECommandManager, static_cast<YCECommandManager*>(commandManager.Get()));
        module = new YOMCanvasViewModule(root);
        if (!module->Initialize())
        {
            Say("failed");
            return 1;
        }
        module->OnServiceStart();
    }
    {
        Printer printer;
        YDKPtr<YOMEditorToolsManagerImpl> manager;
        if (system)
            manager = YOMGlobals().editorToolsManager;
        else
        {
            manager.Attach(new YOMEditorToolsManagerImpl(host));
            manager->Initialize();
        }
        Say("ready " + std::to_string(::getpid()));
        peertest::FollowBesideMainLoop([&] { FollowCommands(manager, &printer, commandManager.Get()); });
        manager->Shutdown();
    }
    if (module != nullptr)
    {
        module->OnServiceStop();
        module->Shutdown();
        module->Release();
        root->UnregisterInterface(IID_YCECommandManager);
        commandManager.Release();
        yoreldouble::UnregisterFacilities(root, facilities);
    }
    core->StopServices();
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    Say("bye");
    return 0;
}
