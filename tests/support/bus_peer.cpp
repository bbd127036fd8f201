// A small program for the multi-process bus tests: it creates a core that
// hosts the bus (host) or is a client of it (client), starts its services
// and then follows commands on standard input, one per line, answering on
// standard output:
//   id                               -> id <n>
//   acquire <name|-> <owner>         -> acquired <n>       ("-": no name)
//   send <source> <destination> <flags> <text>  -> sent <0|1>
//   stop | start                     -> stopped | started  (the core's services)
//   quit                             -> ends the program
// Every MESSAGE event of the bus is printed as it comes:
//   message <source> <destination> <flags> <payload in hex>
//
// Usage: bus_peer host|client | bus_peer --lock-path
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "HexText.h"
#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YOSEvents.h"
#include "YOSMessageBus.h"
#include "YOSMessageBusEvents.h"
#include "YOSMessageBusPortFile.h"

namespace
{
std::mutex g_outputLock;

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_outputLock);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Prints the bus's MESSAGE events from a queue of its own.
void PrintMessages(YOSEventQueue* queue)
{
    YOSEvent* event = nullptr;
    while (queue->Pop(&event))
    {
        if (const YOS_MSGBUS_MESSAGE_RECORD* message = YOSMessageOf(event))
        {
            std::ostringstream line;
            line << "message " << message->source << ' ' << message->destination << ' ' << message->flags << ' '
                 << yoreltest::HexText(YOSMessagePayload(message), message->payloadLength);
            Say(line.str());
        }
        event->Release();
    }
}

std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--lock-path") == 0)
    {
        Say(YOSGetMessageBusLockPath());
        return 0;
    }
    if (argc != 2 || (std::strcmp(argv[1], "host") != 0 && std::strcmp(argv[1], "client") != 0))
    {
        std::fputs("usage: bus_peer host|client | bus_peer --lock-path\n", stderr);
        return 2;
    }
    YOSCore* core = CreateCore(std::strcmp(argv[1], "host") == 0 ? 1 : 2);
    YOSMessageBus* bus = g_pYOSMessageBus.Get();
    YOSEventSource* caster = nullptr;
    YOSEventQueue* queue = nullptr;
    bus->GetEventCaster(&caster);
    g_pYOSEventFactory->CreateEventQueue(&queue);
    caster->AddListener(queue);
    std::thread printer(PrintMessages, queue);
    core->StartServices();
    Say("ready");

    for (std::string line; std::getline(std::cin, line);)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "id")
        {
            Say("id " + std::to_string(bus->GetClientId()));
        }
        else if (command == "acquire")
        {
            std::string name;
            int owner = 0;
            words >> name >> owner;
            const std::wstring wide = Widen(name);
            const int32_t id = bus->AcquireId(name == "-" ? nullptr : wide.c_str(), static_cast<uint8_t>(owner));
            Say("acquired " + std::to_string(id));
        }
        else if (command == "send")
        {
            int32_t source = 0;
            int32_t destination = 0;
            int32_t flags = 0;
            std::string text;
            words >> source >> destination >> flags >> text;
            Say("sent " + std::to_string(bus->Send(text.data(), static_cast<uint32_t>(text.size()), source,
                                                   destination, flags)));
        }
        else if (command == "stop")
        {
            core->StopServices();
            Say("stopped");
        }
        else if (command == "start")
        {
            core->StartServices();
            Say("started");
        }
        else if (command == "quit")
        {
            break;
        }
    }

    core->StopServices();
    caster->RemoveListener(queue);
    queue->Push(nullptr);
    printer.join();
    queue->Release();
    caster->Release();
    core->Release();
    return 0;
}
