// A bus client with the interactive manager's client, for the two-process
// tests. It joins the bus of the home folder its argument names, runs a GLib
// main loop and follows commands on standard input, one per line:
//   values      -> values <style> <mode> <scale x 100> <display> <1 with a local device, else 0>
//   enable 0|1  -> enabled <result>
//   calibrate   -> calibrated <result>
//   mode <n>    -> mode <result>
//   quit
// Reported as they arrive: notify <group> <code> for each notification of
// the client's source. "ready" once the client has joined.
#include <glib.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YISEventTypes.h"
#include "YISManagerClient.h"
#include "YOSCore.h"

namespace
{
std::mutex g_output;
GMainLoop* g_loop = nullptr;

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_output);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Until a null event.
void ReportNotifications(YOSEventQueue* queue)
{
    for (;;)
    {
        YOSEvent* popped = nullptr;
        if (!queue->Pop(&popped) || popped == nullptr)
            return;
        YDKPtr<YOSEvent> event;
        event.Attach(popped);
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) == g_oYISEventTypes.notify)
            Say("notify " + std::to_string(YOSEventGroup(id)) + " " + std::to_string(YOSEventCode(id)));
    }
}

void FollowCommands(YISManagerClient* client)
{
    std::string line;
    while (std::getline(std::cin, line))
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "values")
        {
            YDKPtr<YCSDevice> device;
            client->GetDevice(&device);
            std::ostringstream out;
            out << "values " << client->GetStyle() << " " << static_cast<int>(client->GetMode()) << " "
                << std::lround(client->GetScale() * 100) << " " << client->GetDisplay() << " "
                << (device.IsNull() ? 0 : 1);
            Say(out.str());
        }
        else if (command == "enable")
        {
            int on = 0;
            words >> on;
            Say("enabled " + std::to_string(client->Enable(on != 0 ? 1 : 0)));
        }
        else if (command == "calibrate")
            Say("calibrated " + std::to_string(client->Calibrate()));
        else if (command == "mode")
        {
            int mode = 0;
            words >> mode;
            Say("mode " + std::to_string(client->SetMode(static_cast<uint8_t>(mode))));
        }
        else if (command == "quit")
            break;
    }
    g_main_loop_quit(g_loop);
}
} // namespace

int main(int argc, char** argv)
{
    // The host's home: the bus's port file is there.
    if (argc > 1)
        ::setenv("HOME", argv[1], 1);
    g_loop = g_main_loop_new(nullptr, FALSE);
    YOSCore* core = CreateCore(2);
    core->StartServices();
    YOSRoot* root = core->GetRoot();
    if (!YDKBindCoreServices(root, nullptr) || !YISRegisterEventTypes())
        return 3;
    YISManagerClient* client = new YISManagerClient();
    YDKPtr<YOSEventQueue> queue;
    YDKPtr<YOSEventSource> source;
    g_oEventFactory->CreateEventQueue(&queue);
    if (!client->GetEventSource(&source) || source.IsNull() || queue.IsNull())
        return 3;
    source->AddListener(queue);
    std::thread reporter(ReportNotifications, queue.Get());
    if (!client->Start())
        return 4;
    Say("ready");
    std::thread commands(FollowCommands, client);
    g_main_loop_run(g_loop);
    commands.join();
    source->RemoveListener(queue);
    queue->Push(nullptr);
    reporter.join();
    client->Stop();
    client->Release();
    queue = nullptr;
    source = nullptr;
    YDKReleaseCoreServices();
    root->Release();
    core->StopServices();
    core->Release();
    g_main_loop_unref(g_loop);
    return 0;
}
