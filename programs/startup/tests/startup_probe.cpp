// A small program of our own on the shared start-up code, for the tests and
// the start-up benchmark; not part of the installation. It reports every
// event of its life on standard output, one line each, fields split by tabs:
//   core <code>                        core notifications 0, 1, 10 and 11
//   start [f:<word>] [c:<command>]...  the start event and its parsed line
//   commandline [f:...] [c:...]        a later launch's command line
//   exit | setup                       the exit and set-up events
//   maincalls ok | maincalls fail <why>  after the command <MAINCALLS>
//   shutdown <first> <second>          after the command <SHUTDOWN>
//   delete sent | delete nowindow      after the command <DELETE>, which
//                                      closes the hidden application window
//   system <code>                      the system service's events, after
//                                      the command <SYSTEMEVENTS>
// YPROBE_HOLD=<file> holds the start sequence until the file exists;
// YPROBE_REFUSE=1 makes the start fail.
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YDKApplication.h"
#include "YDKPlatform.h"
#include "YDKProgramMain.h"

namespace
{
std::mutex g_outputLock;
long g_nMainThread = 0;
std::thread g_checker;

long ProbeThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

void Line(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_outputLock);
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string Describe(const char* event, const YDK_APPLICATION_ARGS* arguments)
{
    std::string text = event;
    if (arguments == nullptr)
        return text;
    for (uint32_t i = 0; i < arguments->wordCount; ++i)
        text += "\tf:" + YDKToUTF8(arguments->words[i]);
    for (uint32_t i = 0; i < arguments->commandCount; ++i)
        text += "\tc:" + YDKToUTF8(arguments->commands[i]);
    return text;
}

bool HasCommand(const YDK_APPLICATION_ARGS* arguments, const wchar_t* command)
{
    for (uint32_t i = 0; arguments != nullptr && i < arguments->commandCount; ++i)
        if (std::wstring(arguments->commands[i]) == command)
            return true;
    return false;
}

// One call run on the main thread: where it ran and in which order.
struct MainCall
{
    int worker;
    int index;
    long thread = 0;
    int order = 0;
};
int g_nMainCallOrder = 0;

YOSBOOL RunMainCall(void* argument)
{
    MainCall* call = static_cast<MainCall*>(argument);
    call->thread = ProbeThreadId();
    call->order = ++g_nMainCallOrder; // only ever touched on the main thread
    return static_cast<YOSBOOL>((call->index + call->worker) % 2);
}

// Three threads each run five calls on the main thread; every call must run
// there, return its function's result, and each thread's calls in order.
void CheckMainCalls()
{
    constexpr int kWorkers = 3;
    constexpr int kCalls = 5;
    std::vector<std::vector<MainCall>> calls(kWorkers);
    std::vector<std::string> failures(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
    {
        workers.emplace_back([w, &calls, &failures] {
            for (int i = 0; i < kCalls; ++i)
                calls[w].push_back({w, i});
            for (MainCall& call : calls[w])
            {
                const YOSBOOL result = g_oSystem->RunOnMainThread(&RunMainCall, &call);
                if (result != (call.index + call.worker) % 2)
                    failures[w] = "result";
                if (call.thread != g_nMainThread)
                    failures[w] = "thread";
            }
            for (int i = 1; i < kCalls; ++i)
                if (calls[w][i].order <= calls[w][i - 1].order)
                    failures[w] = "order";
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (const std::string& failure : failures)
        if (!failure.empty())
        {
            Line("maincalls\tfail " + failure);
            return;
        }
    Line("maincalls\tok");
}

// Closes the program's hidden window as a window manager would: a delete
// event on its GDK window, handled by GTK's main loop.
gboolean DeleteApplicationWindow(gpointer)
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next)
    {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(item->data));
        if (title != nullptr && std::string(title) == "bus:startupprobe")
            found = GTK_WIDGET(item->data);
    }
    g_list_free(windows);
    if (found == nullptr)
    {
        Line("delete\tnowindow");
        return FALSE;
    }
    gtk_widget_realize(found);
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(found)));
    event->any.send_event = TRUE;
    Line("delete\tsent");
    gtk_main_do_event(event);
    gdk_event_free(event);
    return FALSE;
}

// The system service's events, by code.
class SystemEvents final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override { Line("system\t" + std::to_string(YOSEventCode(event->GetCode()))); }
};
SystemEvents g_systemEvents;
YDKPtr<YOSEventListener> g_oSystemListener;
// Held apart from the kit's, which the program's end lets go of.
YDKPtr<YOSSystem> g_oListenedSystem;

class ProbeCallback final : public YDKApplicationCallback
{
public:
    YOSBOOL OnAppStart(YDK_APPLICATION_ARGS* arguments) override
    {
        Line(Describe("start", arguments));
        if (HasCommand(arguments, L"<SYSTEMEVENTS>") && g_oEventFactory->CreateEventListener(
                                                              &g_systemEvents, 0, &g_oSystemListener))
        {
            g_oListenedSystem.Assign(g_oSystem.Get());
            g_oListenedSystem->AddListener(g_oSystemListener);
        }
        if (HasCommand(arguments, L"<DELETE>"))
            gdk_threads_add_idle(&DeleteApplicationWindow, nullptr);
        const bool mainCalls = HasCommand(arguments, L"<MAINCALLS>");
        const bool shutdown = HasCommand(arguments, L"<SHUTDOWN>");
        if (mainCalls || shutdown)
            g_checker = std::thread([mainCalls, shutdown] {
                if (mainCalls)
                    CheckMainCalls();
                if (shutdown)
                {
                    // Held: the program's end lets go of the kit's once the
                    // first call started it.
                    YDKPtr<YOSSystem> system(g_oSystem.Get());
                    const int first = system->Shutdown(0);
                    const int second = system->Shutdown(0);
                    Line("shutdown\t" + std::to_string(first) + " " + std::to_string(second));
                }
            });
        return std::getenv("YPROBE_REFUSE") == nullptr;
    }
    YOSBOOL OnAppExit() override
    {
        Line("exit");
        return 1;
    }
    YOSBOOL OnCommandLine(YDK_APPLICATION_ARGS* arguments) override
    {
        Line(Describe("commandline", arguments));
        return 1;
    }
    YOSBOOL OnAppEvent3() override
    {
        Line("setup");
        return 1;
    }
    YOSBOOL OnCoreEvent0() override
    {
        Line("core\t0");
        if (const char* hold = std::getenv("YPROBE_HOLD"))
        {
            struct stat info = {};
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (::stat(hold, &info) != 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 1;
    }
    YOSBOOL OnCoreEvent1() override
    {
        Line("core\t1");
        return 1;
    }
    YOSBOOL OnCoreEvent10() override
    {
        Line("core\t10");
        return 1;
    }
    YOSBOOL OnCoreEvent11() override
    {
        Line("core\t11");
        return 1;
    }
};

int StartupProbeMain(const wchar_t* commandLine)
{
    ProbeCallback callback;
    {
        YDKApplication application(L"bus:startupprobe", YOS_APP_SINGLE_INSTANCE, nullptr, &callback, 2, 0);
        application.Run(commandLine);
        if (!g_oListenedSystem.IsNull())
            g_oListenedSystem->RemoveListener(g_oSystemListener);
        g_oSystemListener.Release();
        g_oListenedSystem.Release();
    }
    if (g_checker.joinable())
        g_checker.join();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    g_nMainThread = ProbeThreadId();
    return YDKProgramMain(argc, argv, &StartupProbeMain);
}
