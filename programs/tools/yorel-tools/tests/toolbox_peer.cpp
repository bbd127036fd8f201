// A program of the tools tests that holds editor tools as the notebook does:
// a bus client whose core loads the object view from the installation and
// keeps the default input's tool set. Commands on standard input, one a
// line; answers on standard output:
//   tool HEX             the default tool set's tool becomes HEX   -> set
//   gettool              -> tool HEX
//   pen N                a pen input (device type 0x2010001, device N) -> pen UID
//   mode UID             -> mode UID HEX (the mode of the tool set of that UID)
//   sets                 -> sets UID,UID...  (every tool set this process knows)
//   removepens           the pen inputs go                          -> removed
//   quit                 -> bye
// Every tool event of the default tool set is printed as "event CODE TOOL"
// (the tool it then holds). It says "ready UID" once the default tool set
// is there.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "YDKServices.h"
#include "YOMObjectView.h"
#include "YOSCore.h"
#include "YOSMainLoop.h"
#include "YOSObject.h"
#include "yws/YWSEvents.h"

namespace
{
constexpr int32_t kPenDevices = 0x2010001;

std::mutex g_output;
YOMEditorToolsManager* g_pManager = nullptr;
YOMEditorTools* g_pTools = nullptr;
GMainLoop* g_pLoop = nullptr;

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_output);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Hex(uint32_t value)
{
    std::ostringstream text;
    text << std::hex << std::uppercase << value;
    return text.str();
}

class ToolPrinter final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) == type && YOSEventGroup(id) == 0)
            Say("event " + std::to_string(YOSEventCode(id)) + " " + Hex(g_pTools->GetTool(nullptr)));
    }
    uint32_t type = 0;
};

YDKPtr<YOMEditorTools> ToolsOf(uint32_t uid)
{
    YDKPtr<YOSArray> all;
    if (g_pManager->GetAllEditorTools(&all) && !all.IsNull())
        for (uint32_t i = 0; i < all->GetCount(); ++i)
        {
            YOSInterface* item = nullptr;
            YDKPtr<YOMEditorTools> tools;
            if (all->GetAt(i, &item) && item != nullptr && item->QueryInterface(IID_YOMEditorTools, tools.Receive()) &&
                !tools.IsNull() && tools->GetUID() == uid)
                return tools;
        }
    return YDKPtr<YOMEditorTools>();
}

// One command, on the main loop.
void Run(void* argument)
{
    std::unique_ptr<std::string> line(static_cast<std::string*>(argument));
    YOSEnterGdkLock();
    std::istringstream words(*line);
    std::string command;
    words >> command;
    if (command == "tool")
    {
        std::string value;
        words >> value;
        g_pTools->SetTool(static_cast<uint32_t>(std::stoul(value, nullptr, 16)));
        Say("set");
    }
    else if (command == "gettool")
        Say("tool " + Hex(g_pTools->GetTool(nullptr)));
    else if (command == "pen")
    {
        int32_t device = 0;
        words >> device;
        YDKPtr<YOMEditorTools> tools;
        const YWS_INPUT_INFO input{2, kPenDevices, device, 1};
        g_pManager->GetEditorTools(input, &tools);
        Say("pen " + std::to_string(tools.IsNull() ? 0 : tools->GetUID()));
    }
    else if (command == "mode")
    {
        uint32_t uid = 0;
        words >> uid;
        YDKPtr<YOMEditorTools> tools = ToolsOf(uid);
        Say("mode " + std::to_string(uid) + " " + (tools.IsNull() ? std::string("none") : Hex(tools->GetMode())));
    }
    else if (command == "sets")
    {
        YDKPtr<YOSArray> all;
        std::string list;
        if (g_pManager->GetAllEditorTools(&all) && !all.IsNull())
            for (uint32_t i = 0; i < all->GetCount(); ++i)
            {
                YOSInterface* item = nullptr;
                YDKPtr<YOMEditorTools> tools;
                if (all->GetAt(i, &item) && item != nullptr &&
                    item->QueryInterface(IID_YOMEditorTools, tools.Receive()) && !tools.IsNull())
                    list += (list.empty() ? "" : ",") + std::to_string(tools->GetUID());
            }
        Say("sets " + list);
    }
    else if (command == "removepens")
    {
        g_pManager->RemoveDevice(kPenDevices);
        Say("removed");
    }
    else if (command == "quit")
        g_main_loop_quit(g_pLoop);
    YOSLeaveGdkLock();
}
} // namespace

int main(int argc, char** argv)
{
    YOSInstallGdkLock();
    if (!gtk_init_check(&argc, &argv))
    {
        Say("no display");
        return 1;
    }
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    if (!YDKBindCoreServices(root, nullptr))
    {
        Say("failed");
        return 1;
    }
    const YOSIID wanted[] = {IID_YOMEditorToolsManager};
    if (!core->RunWithArguments(YOS_CORE_RUN_SERVICES, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr,
                                wanted, 1) ||
        !root->GetInterface(IID_YOMEditorToolsManager, reinterpret_cast<void**>(&g_pManager)) || g_pManager == nullptr)
    {
        Say("failed");
        return 1;
    }
    YDKPtr<YOMEditorTools> tools;
    g_pManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools);
    g_pTools = tools.Get();
    ToolPrinter printer;
    printer.type = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_EDITOR_TOOLS);
    YDKPtr<YOSEventListener> listener;
    YDKPtr<YOSEventHost> host;
    YDKPtr<YOSEventSource> source;
    g_oEventFactory->CreateEventListener(&printer, 0, &listener);
    g_oEventFactory->CreateEventHost(&host);
    if (g_pTools != nullptr && g_pTools->GetEventSource(&source))
        host->AddSource(source, listener);
    Say("ready " + std::to_string(g_pTools != nullptr ? g_pTools->GetUID() : 0));

    YOSSetMainLoopRunning(true);
    g_pLoop = g_main_loop_new(nullptr, FALSE);
    std::thread commands([] {
        std::string line;
        while (std::getline(std::cin, line))
            YOSInvokeOnMainLoop(&Run, new std::string(line), 0);
        YOSInvokeOnMainLoop(&Run, new std::string("quit"), 0);
    });
    g_main_loop_run(g_pLoop);
    YOSSetMainLoopRunning(false);
    if (!source.IsNull())
        host->RemoveSource(source, listener);
    source.Release();
    tools.Release();
    g_pTools = nullptr;
    g_pManager->Release();
    core->Quit();
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    Say("bye");
    // The reader may still wait for a line that never comes.
    commands.detach();
    std::fflush(stdout);
    ::_exit(0);
}
