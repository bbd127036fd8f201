// A program of the multi-process message-object and application tests. It
// creates a core that hosts the bus (host) or is a client of it (client),
// starts its services, runs a GLib main loop and follows commands on standard
// input, one per line, answering on standard output:
//   object owner|client <name> [text0 text1]  -> created <owner id>
//                                   (a text message object; owner with initial texts)
//   set <kind> <text>     publishes a change       -> set
//   post <text>           posts a text event       -> posted
//   release               releases the object      -> released
//   watch                 prints the bus's frames: message <source> <destination> <flags> <hex>
//   list                  -> instance <sysname> <pid> <kind> ..., then listed
//   current               -> current <sysname> <pid>   (or current none)
//   send <pid> <text>     -> sent <0|1>
//   forge <sysname> <pid> a client update with that record -> forged
//   terminateall          -> terminated <0|1>
//   quit
// Reported as they happen: apply <kind> <text>, disconnected, resynced,
// event <text>, started|ended <sysname> <pid>, command <text>, shutdown
// (the system service's request to end), sigusr1 (then the program ends).
//
// Usage: app_peer host|client [sysname]; without arguments it is the system
// program a bus client starts: it notes its start in $HOME/launches.log, hosts
// the bus as "bus:system" and runs until SIGTERM or SIGUSR1, unless an
// earlier copy does (then it ends at once). Launched with APP_PEER_LAUNCHED_AS
// naming an application, it is instead a client running as that application
// (noted "<pid> as <sysname>", then "<pid> argument <text>" for each of its
// arguments and "<pid> command <text>" for each command word sent to it
// later), until a signal. APP_PEER_LAUNCHED_AS may instead name one
// application per program name, "markup_peer=bus:markup,gallery_peer=bus:gallery":
// each link to app_peer then runs as its own application. With
// APP_PEER_NOTE_RUNNING set, a launched copy also notes "<pid> running" once
// its main loop runs (a signal then ends it).
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "HexText.h"
#include "MessageTestSupport.h"
#include "YDKPlatform.h"
#include "YOSApplicationImpl.h"
#include "YOSApplicationManagerImpl.h"
#include "YOSCore.h"
#include "YOSCoreGlobals.h"
#include "YOSMessageBus.h"
#include "YOSSystemImpl.h"

namespace
{
std::mutex g_outputLock;
GMainLoop* g_loop = nullptr;
std::atomic<bool> g_bCommandsEnded{false};
int g_signalPipe[2] = {-1, -1};

void Say(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_outputLock);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Narrow(const wchar_t* text)
{
    return YDKToUTF8(text);
}

void OnSignal(int number)
{
    const char value = static_cast<char>(number);
    const ssize_t written = ::write(g_signalPipe[1], &value, 1);
    (void)written;
}

gboolean OnSignalPipe(gint fd, GIOCondition, gpointer)
{
    char value = 0;
    if (::read(fd, &value, 1) == 1 && value == SIGUSR1)
        Say("sigusr1");
    g_main_loop_quit(g_loop);
    return G_SOURCE_REMOVE;
}

uint32_t SystemCallback(void*, uint32_t kind, void* record)
{
    const YOS_CALLBACK_EVENT* event = static_cast<const YOS_CALLBACK_EVENT*>(record);
    if (kind == 0 && event != nullptr && event->code == YOS_CALLBACK_SHUTDOWN)
        Say("shutdown");
    return 1;
}

std::string InHome(const char* name)
{
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "/tmp") + "/" + name;
}

// A launched copy's notes, "<pid> <text>" a line.
bool g_bLaunched = false;

void Note(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_outputLock);
    if (FILE* file = std::fopen(InHome("launches.log").c_str(), "a"))
    {
        std::fprintf(file, "%d %s\n", static_cast<int>(::getpid()), text.c_str());
        std::fclose(file);
    }
}

uint32_t ProgramCallback(void*, uint32_t kind, void* record)
{
    const YOS_CALLBACK_EVENT* event = static_cast<const YOS_CALLBACK_EVENT*>(record);
    if (kind != YOS_CALLBACK_APPLICATION || event == nullptr || event->code != YOS_APP_COMMAND_LINE)
        return 1;
    const YOS_APP_ARGUMENTS* arguments = static_cast<const YOS_APP_ARGUMENTS*>(event->pointer);
    for (uint32_t i = 0; arguments != nullptr && i < arguments->commandCount; ++i)
    {
        Say("command " + Narrow(arguments->commands[i]));
        if (g_bLaunched)
            Note("command " + Narrow(arguments->commands[i]));
    }
    return 1;
}

// The application a launched copy runs as: APP_PEER_LAUNCHED_AS's one name,
// or the one it gives this program's name; empty for none.
std::string LaunchedAs(const char* program)
{
    const char* value = std::getenv("APP_PEER_LAUNCHED_AS");
    const std::string all = value != nullptr ? value : "";
    if (all.find('=') == std::string::npos)
        return all;
    const char* slash = std::strrchr(program, '/');
    const std::string name = slash != nullptr ? slash + 1 : program;
    std::istringstream entries(all);
    for (std::string entry; std::getline(entries, entry, ',');)
    {
        const size_t equals = entry.find('=');
        if (equals != std::string::npos && entry.compare(0, equals, name) == 0 && equals == name.size())
            return entry.substr(equals + 1);
    }
    return std::string();
}

// "<sysname> <pid>" of an instance.
std::string Describe(YOSApplicationInstance* instance)
{
    YDKPtr<YOSApplication> application;
    YDKPtr<YOSString> name;
    std::string sysName = "?";
    if (instance->GetApplication(&application) && application->GetSysName(&name))
        sysName = Narrow(name->GetBuffer());
    return sysName + " " + std::to_string(instance->GetProcessId());
}

// The application manager's started and ended events.
class ApplicationEvents : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        YOSInterface* data = static_cast<YOSInterface*>(YOSEventData(event->GetData()));
        YDKPtr<YOSApplicationInstance> instance;
        if (data == nullptr || !data->QueryInterface(IID_YOSApplicationInstance, instance.Receive()))
            return;
        Say(std::string(YOSEventCode(id) == YOS_APPLICATION_EVENT_STARTED ? "started " : "ended ") +
            Describe(instance));
    }
};

// Prints the bus's MESSAGE events from a queue of its own.
class FramePrinter
{
public:
    FramePrinter()
    {
        g_pYOSMessageBus->GetEventCaster(&m_pCaster);
        g_pYOSEventFactory->CreateEventQueue(&m_pQueue);
        m_pCaster->AddListener(m_pQueue);
        m_thread = std::thread([this] { _Run(); });
    }
    ~FramePrinter()
    {
        m_pCaster->RemoveListener(m_pQueue);
        m_pQueue->Push(nullptr);
        m_thread.join();
        m_pQueue->Release();
        m_pCaster->Release();
    }

private:
    void _Run()
    {
        YOSEvent* event = nullptr;
        while (m_pQueue->Pop(&event) && event != nullptr)
        {
            const YOS_EVENT_RECORD* record = event->GetData();
            if (YOSEventTypeNumber(event->GetCode()) == g_nYOSEventTypeMessage &&
                record->size >= sizeof(YOS_MSGBUS_MESSAGE_RECORD))
            {
                const auto* message = reinterpret_cast<const YOS_MSGBUS_MESSAGE_RECORD*>(record);
                std::ostringstream line;
                line << "message " << message->source << ' ' << message->destination << ' ' << message->flags << ' '
                     << yoreltest::HexText(YOSMessagePayload(message), message->payloadLength);
                Say(line.str());
            }
            event->Release();
        }
    }

    YOSEventSource* m_pCaster = nullptr;
    YOSEventQueue* m_pQueue = nullptr;
    std::thread m_thread;
};

// A client update of the manager's running list that claims a process.
void Forge(const std::wstring& sysName, int32_t processId)
{
    YOSMessageBus* bus = g_pYOSMessageBus.Get();
    const int32_t anonymous = bus->AcquireId(nullptr, 1);
    const int32_t object = bus->AcquireId(L"YOSApplicationManager", 0);
    std::vector<uint8_t> item(sizeof(YOS_MSGOBJ_ITEM_HEADER) + sizeof(YOS_APPLICATION_RECORD) + YOS_MSGOBJ_PADDING);
    YOS_MSGOBJ_ITEM_HEADER header = {1, sizeof(YOS_APPLICATION_RECORD)};
    YOS_APPLICATION_RECORD record{};
    for (size_t i = 0; i < sysName.size() && i + 1 < YOS_APPLICATION_SYSNAME_UNITS; ++i)
        record.sysName[i] = static_cast<uint32_t>(sysName[i]);
    record.processId = processId;
    std::memcpy(item.data(), &header, sizeof(header));
    std::memcpy(item.data() + sizeof(header), &record, sizeof(record));
    bus->Send(nullptr, 0, anonymous, object, YOS_MSGOBJ_BEGIN);
    bus->Send(item.data(), static_cast<uint32_t>(item.size()), anonymous, object, YOS_MSGOBJ_ITEM);
    bus->Send(nullptr, 0, anonymous, object, YOS_MSGOBJ_COMMIT);
}

// The test's message object with its user and event printer.
struct TestObject
{
    std::unique_ptr<messagetest::TextObjectUser> user;
    YOSMessageObject* object = nullptr;
    std::unique_ptr<messagetest::EventPrinter> printer;

    void Release()
    {
        printer.reset();
        YOSSafeRelease(object);
        user.reset();
    }
};

void FollowCommands(YOSApplicationManagerImpl* manager)
{
    TestObject test;
    std::unique_ptr<FramePrinter> frames;
    for (std::string line; std::getline(std::cin, line);)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "object")
        {
            std::string side;
            std::string name;
            std::string first;
            std::string second;
            words >> side >> name >> first >> second;
            test.Release();
            test.user.reset(new messagetest::TextObjectUser(Say));
            if (!first.empty())
                test.user->Set(0, first);
            if (!second.empty())
                test.user->Set(1, second);
            const int32_t kinds[] = {0, 1};
            const std::wstring wide = YDKFromUTF8(name.c_str());
            g_pYOSMessageFactory->CreateMessageObject(wide.c_str(), side == "owner" ? YOS_MSGOBJ_OWNER : YOS_MSGOBJ_CLIENT,
                                                      test.user.get(), kinds, 2, &test.object);
            if (test.object != nullptr)
                test.printer.reset(new messagetest::EventPrinter(test.object, Say));
            Say("created " + std::to_string(test.object != nullptr ? test.object->GetOwnerId() : -100));
        }
        else if (command == "set" && test.object != nullptr)
        {
            int32_t kind = 0;
            std::string text;
            words >> kind >> text;
            test.object->Lock();
            test.user->Set(kind, text);
            test.object->SetChanged(kind);
            test.object->Unlock();
            Say("set");
        }
        else if (command == "post" && test.object != nullptr)
        {
            std::string text;
            words >> text;
            YDKPtr<YOSEventSource> source;
            test.object->GetEventSource(&source);
            YDKPtr<YOSEvent> event = messagetest::MakeTextEvent(source, text);
            source->Post(event);
            Say("posted");
        }
        else if (command == "release")
        {
            test.Release();
            Say("released");
        }
        else if (command == "watch")
        {
            frames.reset(new FramePrinter());
            Say("watching");
        }
        else if (command == "list")
        {
            YDKPtr<YOSList> applications;
            manager->GetApplications(&applications);
            YOSInterface* item = nullptr;
            while (applications->PopHead(&item))
            {
                YDKPtr<YOSList> instances;
                static_cast<YOSApplication*>(item)->GetInstances(&instances);
                YOSInterface* entry = nullptr;
                while (instances->PopHead(&entry))
                {
                    YOSApplicationInstanceImpl* instance =
                        static_cast<YOSApplicationInstanceImpl*>(static_cast<YOSApplicationInstance*>(entry));
                    Say("instance " + Describe(instance) + " " + std::to_string(instance->GetKind()));
                    entry->Release();
                }
                item->Release();
            }
            Say("listed");
        }
        else if (command == "current")
        {
            YDKPtr<YOSApplicationInstance> instance;
            Say(manager->GetCurrentApplication(&instance) ? "current " + Describe(instance) : "current none");
        }
        else if (command == "send")
        {
            int32_t processId = 0;
            words >> processId;
            std::string text;
            std::getline(words, text);
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            YDKPtr<YOSApplicationInstance> instance;
            const std::wstring wide = YDKFromUTF8(text.c_str());
            const YOSBOOL sent =
                manager->FindApplicationByProcess(processId, &instance) ? instance->SendCommandLine(wide.c_str()) : 0;
            Say("sent " + std::to_string(sent));
        }
        else if (command == "forge")
        {
            std::string sysName;
            int32_t processId = 0;
            words >> sysName >> processId;
            Forge(YDKFromUTF8(sysName.c_str()), processId);
            Say("forged");
        }
        else if (command == "terminateall")
        {
            Say("terminated " + std::to_string(manager->TerminateAll(0)));
        }
        else if (command == "quit")
        {
            break;
        }
    }
    frames.reset();
    test.Release();
    g_bCommandsEnded = true;
    // Through the pipe: a quit of the loop made before the main thread has
    // entered it would be lost.
    const char value = 0;
    const ssize_t written = ::write(g_signalPipe[1], &value, 1);
    (void)written;
}

// Like the real system program, a second copy ends at once: the first one
// holds a lock. Every start is noted as "<pid> host" or "<pid> ended".
bool BecomeTheLaunchedHost()
{
    const int lock = ::open(InHome("launched.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool first = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    if (FILE* file = std::fopen(InHome("launches.log").c_str(), "a"))
    {
        std::fprintf(file, "%d %s\n", static_cast<int>(::getpid()), first ? "host" : "ended");
        std::fclose(file);
    }
    return first;
}
} // namespace

int main(int argc, char** argv)
{
    // A copy launched as an application takes whatever arguments it is given.
    const std::string launchedName =
        argc == 1 || (std::strcmp(argv[1], "host") != 0 && std::strcmp(argv[1], "client") != 0) ? LaunchedAs(argv[0])
                                                                                              : std::string();
    const bool launched = argc == 1 || !launchedName.empty();
    if (!launched && (argc > 3 || (std::strcmp(argv[1], "host") != 0 && std::strcmp(argv[1], "client") != 0)))
    {
        std::fputs("usage: app_peer [host|client [sysname]]\n", stderr);
        return 2;
    }
    const char* launchedAs = launchedName.empty() ? nullptr : launchedName.c_str();
    g_bLaunched = launchedAs != nullptr;
    if (launched)
    {
        // The output descriptors are the starting client's (and its test's):
        // a program that outlives them must not hold them.
        const int null = ::open("/dev/null", O_RDWR);
        const int errors = ::open(InHome("launched.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(errors >= 0 ? errors : null, 2);
        ::close(null);
        if (errors >= 0)
            ::close(errors);
        if (launchedAs != nullptr)
        {
            Note(std::string("as ") + launchedAs);
            for (int i = 1; i < argc; ++i)
                Note(std::string("argument ") + argv[i]);
        }
        else if (!BecomeTheLaunchedHost())
            return 0;
    }
    const bool host = launched ? launchedAs == nullptr : std::strcmp(argv[1], "host") == 0;
    const std::wstring sysName = launched ? (launchedAs != nullptr ? YDKFromUTF8(launchedAs) : L"bus:system")
                                          : (argc == 3 ? YDKFromUTF8(argv[2]) : L"");

    g_loop = g_main_loop_new(nullptr, FALSE);
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0)
        return 3;
    g_unix_fd_add(g_signalPipe[0], G_IO_IN, &OnSignalPipe, nullptr);

    YOSCore* core = CreateCore(host ? 1 : 2);
    signal(SIGUSR1, &OnSignal);
    signal(SIGTERM, &OnSignal);
    g_pYOSSystem->SetCallback(&SystemCallback, nullptr);
    YOSApplicationManagerImpl* manager = g_pYOSApplicationManager.Get();
    manager->SetProgramCallback(&ProgramCallback, nullptr);
    ApplicationEvents events;
    YOSEventListener* listener = nullptr;
    g_pYOSEventFactory->CreateEventListener(&events, 0, &listener);
    manager->AddListener(listener);
    core->StartServices();

    YOSApplicationInstance* self = nullptr;
    if (!sysName.empty())
    {
        YDKPtr<YOSApplication> application;
        if (manager->FindApplication(sysName.c_str(), &application))
            static_cast<YOSApplicationImpl*>(application.Get())->CreateSelfInstance(&self);
    }
    Say(self != nullptr ? "ready " + std::to_string(self->GetProcessId()) : "ready");

    std::thread commands;
    if (!launched)
        commands = std::thread(FollowCommands, manager);
    if (launched && std::getenv("APP_PEER_NOTE_RUNNING") != nullptr)
        g_idle_add(
            [](gpointer) -> gboolean {
                Note("running");
                return G_SOURCE_REMOVE;
            },
            nullptr);
    g_main_loop_run(g_loop);
    // After a signal, standard input is still open and the command thread
    // still reads it: the process ends without waiting for it.
    const bool signalled = !g_bCommandsEnded.load();
    if (signalled && commands.joinable())
        commands.detach();
    else if (commands.joinable())
        commands.join();

    YOSSafeRelease(self);
    core->StopServices();
    manager->RemoveListener(listener);
    listener->Release();
    core->Release();
    g_main_loop_unref(g_loop);
    std::fflush(stdout);
    if (signalled)
        ::_exit(0);
    return 0;
}
