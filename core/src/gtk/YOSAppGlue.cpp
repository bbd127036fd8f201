#include "YOSAppGlue.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "YDKPlatform.h"
#include "YOSApplicationImpl.h"
#include "YOSApplicationManagerImpl.h"
#include "YOSCommandLine.h"
#include "YOSCoreFunctions.h"
#include "YOSCoreImpl.h"
#include "YOSDebugImpl.h"
#include "YOSFileSystemImpl.h"
#include "YOSMainLoop.h"
#include "YOSModuleChoice.h"
#include "YOSPrivateFolder.h"
#include "YOSResourceFactoryImpl.h"
#include "YOSSystemImpl.h"
#include "YOSThreadSyncImpl.h"

namespace yosappglue
{
// Most bytes read from the pipe at once, and most bytes of one message kept
// while its NUL has not arrived (a longer one is dropped).
constexpr size_t kPipeReadSize = 8191;
constexpr size_t kPipeMessageLimit = 1 << 20;
// How long a second instance keeps trying to hand over its command line
// while the first instance's pipe is full.
constexpr int kPipeWriteMilliseconds = 5000;

enum MainLoopState
{
    kIdle = 0,
    kStarting = 1,
    kStarted = 2,
    kStopping = 3,
    kQuitting = 4
};

// A call of the handler on the GTK main thread for each Emit, from any
// thread, when the main loop gets to it (at the default priority). Plain
// GLib rather than the C++ binding: the core then loads none of the binding,
// whose relocation alone took milliseconds of every program's start.
class MainThreadSignal
{
public:
    explicit MainThreadSignal(void (*handler)()) : m_pHandler(handler) {}
    // On the main thread, which alone runs the handler: a pending call is dropped.
    ~MainThreadSignal()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nSource != 0)
            g_source_remove(m_nSource);
    }
    MainThreadSignal(const MainThreadSignal&) = delete;
    MainThreadSignal& operator=(const MainThreadSignal&) = delete;

    void Emit()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_nPending;
        if (m_nSource == 0)
            m_nSource = g_idle_add_full(G_PRIORITY_DEFAULT, &MainThreadSignal::Run, this, nullptr);
    }

private:
    static gboolean Run(gpointer data)
    {
        MainThreadSignal* signal = static_cast<MainThreadSignal*>(data);
        void (*handler)() = signal->m_pHandler;
        unsigned int count = 0;
        {
            std::lock_guard<std::mutex> guard(signal->m_lock);
            count = signal->m_nPending;
            signal->m_nPending = 0;
            signal->m_nSource = 0;
        }
        // The handlers run after the signal's last touch: an emit they make
        // adds a call of its own.
        for (unsigned int i = 0; i < count; ++i)
            handler();
        return G_SOURCE_REMOVE;
    }

    void (*const m_pHandler)();
    std::mutex m_lock;
    unsigned int m_nPending = 0;
    guint m_nSource = 0;
};

// The application window: never shown; its signals carry the core's
// progress to the GTK main thread, and it runs what other threads post there.
class AppWindow
{
public:
    explicit AppWindow(const std::wstring& applicationId);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    void ProcessPostedCalls() { m_posted.RunAll(); }
    // Queues the call unless nothing serves the queue; then answers false.
    bool Post(YOSMainThreadFn function, void* argument, YOSThreadEvent* completion, YOSBOOL* result);
    void OnCommandLine(const std::wstring& text);

    MainThreadSignal m_start;
    MainThreadSignal m_started;
    MainThreadSignal m_stop;
    MainThreadSignal m_quit;
    const int32_t m_nMainThread;

private:
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer owner);

    YOSMainThreadQueue m_posted;
    // The top-level GTK window, made only when there is a display: its title
    // names the application and closing it stops the program. Held with a
    // reference of its own, as GTK destroys a closed window itself.
    GtkWidget* m_pWindow = nullptr;
};

// The process-wide state of the running application.
struct Glue
{
    // Guards `window` for threads other than the main thread, which alone
    // creates and deletes it.
    std::recursive_mutex lock;
    AppWindow* window = nullptr;
    YOSCoreImpl* core = nullptr;
    std::wstring applicationId;
    std::vector<YOSIID> wanted;
    ::YOSCoreCallback programCallback = nullptr;
    void* programUser = nullptr;
    MainLoopState state = kIdle;
    // A stop asked for before the start sequence was over.
    bool stopPending = false;
    bool hasSavedLine = false;
    std::wstring savedLine;
    // The running-instance record of this process, when the application
    // manager keeps one.
    YOSApplicationInstance* instance = nullptr;
    // The core's run could not start: the main loop ended without it.
    bool startFailed = false;

    int pipe = -1;
    GIOChannel* pipeChannel = nullptr;
    unsigned int pipeWatch = 0;
    std::string pipeBuffer;
};
Glue g_glue;

uint32_t CommandLineFlags()
{
    return g_glue.core != nullptr ? g_glue.core->GetCommandLineFlags() : 0;
}

// A program event (kind 2) with the program's own user value.
void SendProgram(uint32_t event, YOS_APP_ARGUMENTS* arguments)
{
    if (g_glue.programCallback == nullptr)
        return;
    YOS_CALLBACK_EVENT record = {event, 0, 0, arguments};
    g_glue.programCallback(g_glue.programUser, YOS_CALLBACK_APPLICATION, &record);
}

// Emits one of the window's signals from any thread, while it exists.
void Emit(MainThreadSignal AppWindow::*signal)
{
    std::lock_guard<std::recursive_mutex> guard(g_glue.lock);
    if (g_glue.window != nullptr)
        (g_glue.window->*signal).Emit();
}

// The running application's record of this process: the self instance of
// the application whose SYSNAME is the program's identifier, when there is one.
YOSApplicationInstance* CreateSelfInstance(const std::wstring& applicationId)
{
    YOSApplicationManagerImpl* manager = g_pYOSApplicationManager.Get();
    YOSApplication* application = nullptr;
    if (manager == nullptr || !manager->FindApplication(applicationId.c_str(), &application))
        return nullptr;
    YOSApplicationInstance* instance = nullptr;
    static_cast<YOSApplicationImpl*>(application)->CreateSelfInstance(&instance);
    application->Release();
    return instance;
}

// Terminating the own instance asks the system service to shut down, which
// sends the exit event and the system events whatever road the stop took.
void TerminateInstance(YOSApplicationInstance* instance)
{
    instance->Terminate(0);
    instance->Release();
}

void ProcessPostedCallsOnLoop(void*)
{
    // Runs on the main thread, which alone deletes the window.
    if (g_glue.window != nullptr)
        g_glue.window->ProcessPostedCalls();
}

// ---- the signals' handlers, on the GTK main thread

// The first text a program lays out waits for the font configuration and
// loads the default font, some ten milliseconds that would fall on the way
// to its first window. The GTK thread only waits while the core starts on
// its own thread: it lays out and draws a line in the default font then.
gboolean PrepareText(gpointer)
{
    PangoContext* context = gdk_display_get_default() != nullptr ? gdk_pango_context_get() : nullptr;
    if (context == nullptr)
        return FALSE;
    GtkStyle* style = gtk_widget_get_default_style();
    if (style != nullptr && style->font_desc != nullptr)
        pango_context_set_font_description(context, style->font_desc);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 .,:;-()&", -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_A8, width > 0 ? width : 1, height > 0 ? height : 1);
    cairo_t* drawing = cairo_create(surface);
    pango_cairo_show_layout(drawing, layout);
    cairo_destroy(drawing);
    cairo_surface_destroy(surface);
    g_object_unref(layout);
    g_object_unref(context);
    return FALSE;
}

void OnAppDispatchStart()
{
    if (g_glue.state != kIdle)
        return;
    g_glue.state = kStarting;
    const uint32_t switches = CommandLineFlags();
    // The process that hosts the bus starts its services in a "-silent" run
    // as well: without them no other program would find a bus.
    YOSRoot* root = g_pYOSRoot.Get();
    const bool hostsBus = root != nullptr && (root->GetFlags() & 1) != 0;
    const uint32_t withoutServices = hostsBus ? YOS_RUN_FLAG_INSTALL : YOS_RUN_FLAG_INSTALL | YOS_RUN_FLAG_SILENT;
    const uint32_t runFlags =
        (switches & withoutServices) != 0 ? YOS_CORE_RUN_THREAD : YOS_CORE_RUN_THREAD | YOS_CORE_RUN_SERVICES;
    if (g_glue.core->RunWithArguments(runFlags, &YOSAppGlueCallback::YOSCoreCallback, nullptr, g_glue.wanted.data(),
                                      static_cast<uint32_t>(g_glue.wanted.size())))
    {
        if (gdk_display_get_default() != nullptr)
            gdk_threads_add_idle_full(G_PRIORITY_DEFAULT_IDLE, &PrepareText, nullptr, nullptr);
        return;
    }
    // No start sequence, so no core code will ever end the main loop.
    YOS_REFUSE(nullptr, L"The program '%ls' cannot start: its core run did not start", g_glue.applicationId.c_str());
    g_glue.startFailed = true;
    g_glue.state = kQuitting;
    gtk_main_quit();
}

void OnAppDispatchStarted()
{
    if (g_glue.state != kStarting)
        return;
    g_glue.state = kStarted;
    const uint32_t switches = CommandLineFlags();
    if (g_glue.stopPending || (switches & YOS_RUN_FLAG_INSTALL) != 0)
    {
        // A set-up run ends once its modules are set up; a stop asked for
        // during the start sequence is carried out now, without a start event.
        Emit(&AppWindow::m_stop);
    }
    else
    {
        if ((switches & YOS_RUN_FLAG_SILENT) == 0)
            g_glue.instance = CreateSelfInstance(g_glue.applicationId);
        YOS_APP_ARGUMENTS* arguments = g_glue.hasSavedLine ? SplitCommandLine(g_glue.savedLine.c_str()) : nullptr;
        if ((switches & (YOS_RUN_FLAG_D | YOS_RUN_FLAG_NOUI)) != 0 && arguments == nullptr)
            arguments = YOSCreateAppArguments();
        if ((switches & YOS_RUN_FLAG_D) != 0)
            YOSAppendAppArgument(arguments, L"-d", false);
        if ((switches & YOS_RUN_FLAG_NOUI) != 0)
            YOSAppendAppArgument(arguments, L"-noui", false);
        SendProgram(YOS_APP_START, arguments);
        YOSFreeAppArguments(arguments);
        // The program has made its window: what its start opened is known.
        if (YOSResourceFactoryImpl* resources = g_pYOSResourceFactory.Get())
            resources->FinishPrefetch(!g_glue.startFailed);
    }
    g_glue.hasSavedLine = false;
    g_glue.savedLine.clear();
}

void OnAppDispatchStop()
{
    if (g_glue.state < kStarted)
    {
        g_glue.stopPending = true;
        return;
    }
    if (g_glue.state != kStarted)
        return;
    g_glue.state = kStopping;
    if (YOSApplicationInstance* instance = g_glue.instance)
    {
        g_glue.instance = nullptr;
        TerminateInstance(instance);
    }
    g_glue.core->Quit();
}

void OnAppDispatchQuit()
{
    if (g_glue.state != kStopping)
        return;
    g_glue.state = kQuitting;
    gtk_main_quit();
}

// ---- the application window

AppWindow::AppWindow(const std::wstring& applicationId)
    : m_start(&OnAppDispatchStart), m_started(&OnAppDispatchStarted), m_stop(&OnAppDispatchStop),
      m_quit(&OnAppDispatchQuit), m_nMainThread(YOSGetThreadId())
{
    if (gdk_display_get_default() != nullptr)
    {
        m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        g_object_ref(m_pWindow);
        gtk_window_set_title(GTK_WINDOW(m_pWindow), YDKToUTF8(applicationId.c_str()).c_str());
        g_signal_connect(m_pWindow, "delete-event", G_CALLBACK(&AppWindow::OnDelete), this);
        // The font map starts reading the font configuration on a thread of
        // its own (PrepareText below waits for it).
        pango_cairo_font_map_get_default();
    }
}

AppWindow::~AppWindow()
{
    if (m_pWindow == nullptr)
        return;
    g_signal_handlers_disconnect_by_data(m_pWindow, this);
    gtk_widget_destroy(m_pWindow);
    g_object_unref(m_pWindow);
}

gboolean AppWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer owner)
{
    static_cast<AppWindow*>(owner)->m_stop.Emit();
    // GTK's own handling goes on: the window is destroyed.
    return FALSE;
}

bool AppWindow::Post(YOSMainThreadFn function, void* argument, YOSThreadEvent* completion, YOSBOOL* result)
{
    // One wake at the default priority; it finds no window once that has gone.
    return m_posted.Post(function, argument, completion, result,
                         [] { YOSInvokeOnMainLoop(&ProcessPostedCallsOnLoop, nullptr, G_PRIORITY_DEFAULT); });
}

void AppWindow::OnCommandLine(const std::wstring& text)
{
    if (text.empty())
    {
        SendProgram(YOS_APP_COMMAND_LINE, nullptr);
        return;
    }
    if (g_glue.state == kStarted)
    {
        // A text of switches only sends nothing.
        if (YOS_APP_ARGUMENTS* arguments = SplitCommandLine(text.c_str()))
        {
            SendProgram(YOS_APP_COMMAND_LINE, arguments);
            YOSFreeAppArguments(arguments);
        }
        return;
    }
    // The start event is not out yet: it carries this line as well.
    if (g_glue.hasSavedLine)
        g_glue.savedLine += L" " + text;
    else
        g_glue.savedLine = text;
    g_glue.hasSavedLine = true;
}

// ---- the single-instance pipe

// The per-user folder holds the pipes and the user's files: a program runs
// only with a real folder of its own user there.
bool RefuseUnlessPrivate(const char* folder)
{
    std::string why;
    if (YOSPreparePrivateFolder(folder, &why))
        return true;
    YOS_REFUSE(nullptr, L"The per-user folder '%s' is not a private folder of this user (%s)", folder, why.c_str());
    return false;
}

int OpenPipe(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

bool WriteToPipe(int fd, const std::string& message)
{
    size_t done = 0;
    const int64_t deadline = static_cast<int64_t>(g_get_monotonic_time() / 1000) + kPipeWriteMilliseconds;
    while (done < message.size())
    {
        const ssize_t n = ::write(fd, message.data() + done, message.size() - done);
        if (n > 0)
        {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int64_t left = deadline - static_cast<int64_t>(g_get_monotonic_time() / 1000);
        if (n < 0 && errno != EAGAIN)
            return false;
        if (left <= 0)
            return false;
        struct pollfd writable = {fd, POLLOUT, 0};
        ::poll(&writable, 1, static_cast<int>(left));
    }
    return true;
}

void HandPipeMessages()
{
    size_t end = 0;
    while ((end = g_glue.pipeBuffer.find('\0')) != std::string::npos)
    {
        const std::wstring text = YDKFromUTF8(g_glue.pipeBuffer.substr(0, end).c_str());
        g_glue.pipeBuffer.erase(0, end + 1);
        if (g_glue.window != nullptr)
            g_glue.window->OnCommandLine(text);
    }
    if (g_glue.pipeBuffer.size() > kPipeMessageLimit)
        g_glue.pipeBuffer.clear();
}

gboolean ReadSingleInstancePipe(GIOChannel*, GIOCondition condition, gpointer)
{
    if ((condition & G_IO_IN) != 0)
    {
        char buffer[kPipeReadSize];
        ssize_t n = 0;
        while ((n = ::read(g_glue.pipe, buffer, sizeof(buffer))) > 0)
            g_glue.pipeBuffer.append(buffer, static_cast<size_t>(n));
        HandPipeMessages();
    }
    if ((condition & G_IO_HUP) != 0)
    {
        std::printf("HUP\n");
        g_glue.pipeWatch = 0;
        return FALSE;
    }
    return TRUE;
}

void RunMainLoop()
{
    YOSInstallGdkLock();
    YOSEnterGdkLock();
    YOSSetMainLoopRunning(true);
    gtk_main();
    YOSSetMainLoopRunning(false);
    // Calls that came in while the loop was ending run here rather than never.
    if (g_glue.window != nullptr)
        g_glue.window->ProcessPostedCalls();
    if (YOSSystemImpl* system = g_pYOSSystem.Get())
        system->RunQueuedCalls();
    YOSLeaveGdkLock();
}
} // namespace yosappglue

uint32_t YOSAppGlueCallback::YOSCoreCallback(void*, uint32_t kind, void* record)
{
    using namespace yosappglue;
    YOS_CALLBACK_EVENT* event = static_cast<YOS_CALLBACK_EVENT*>(record);
    if (kind != YOS_CALLBACK_CORE)
    {
        if (g_glue.programCallback != nullptr)
            g_glue.programCallback(g_glue.programUser, kind, record);
        if (kind == YOS_CALLBACK_MAIN_THREAD && record != nullptr)
        {
            YOS_MAIN_THREAD_CALL* call = static_cast<YOS_MAIN_THREAD_CALL*>(record);
            if (call->function != nullptr)
                call->result = YOSAppPostAndWait(call->function, call->argument);
        }
        return 1;
    }
    const uint32_t code = event != nullptr ? event->code : 0;
    if (code == YOS_CORE_STARTED && (CommandLineFlags() & YOS_RUN_FLAG_INSTALL) != 0)
        SendProgram(YOS_APP_SETUP, nullptr);
    else if (code == YOS_CORE_QUIT_REQUESTED)
        SendProgram(YOS_APP_EXIT, nullptr);
    // The core's own records carry the user value the core was given.
    if (g_glue.programCallback != nullptr)
        g_glue.programCallback(nullptr, kind, record);
    if (code == YOS_CORE_STOPPED)
        Emit(&AppWindow::m_quit);
    else if (code == YOS_CORE_QUIT_REQUESTED)
        Emit(&AppWindow::m_stop);
    else if (code == YOS_CORE_STARTED)
        Emit(&AppWindow::m_started);
    return 1;
}

YOSBOOL YOSAppPostAndWait(YOSMainThreadFn function, void* argument)
{
    using namespace yosappglue;
    std::unique_lock<std::recursive_mutex> guard(g_glue.lock);
    AppWindow* window = g_glue.window;
    if (window == nullptr || YOSGetThreadId() == window->m_nMainThread)
    {
        guard.unlock();
        return YOSCallUnderGdkLock(function, argument);
    }
    // Posted under the glue's lock, so the window cannot go meanwhile; the
    // wait happens outside it.
    YOSThreadEvent* completion = new YOSThreadEventImpl(0, 0);
    YOSBOOL result = 0;
    const bool posted = window->Post(function, argument, completion, &result);
    guard.unlock();
    if (posted)
        YOSWaitOutsideGdkLock(completion);
    else
        result = YOSCallUnderGdkLock(function, argument);
    completion->Release();
    return result;
}

// The list of archives the program's starts open, in the user's folder.
static std::string PrefetchListPath(const std::wstring& applicationId)
{
    const char* folder = YOSGetUserDataFolder();
    if (folder == nullptr || *folder == 0)
        return std::string();
    return yosmodulechoice::HashedFilePath(folder, "resources", YDKToUTF8(applicationId.c_str()), "prefetch");
}

bool SetupAppSingleInstance(const wchar_t* applicationId, const wchar_t* commandLine, bool* forwarded)
{
    using namespace yosappglue;
    *forwarded = false;
    const char* folder = YOSGetUserDataFolder();
    const std::string path = YOSGetSingleInstancePipePath(applicationId);
    if (!RefuseUnlessPrivate(folder))
        return false;
    if (path.size() >= 4096)
    {
        YOS_REFUSE(nullptr, L"Failed to open/create the FIFO '%s' - check permissions!", path.c_str());
        return false;
    }
    int fd = OpenPipe(path);
    if (fd < 0 && errno == ENOENT && ::mkfifo(path.c_str(), 0600) == 0)
        fd = OpenPipe(path);
    struct stat info = {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode) || info.st_uid != ::geteuid()))
    {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0)
    {
        YOS_REFUSE(nullptr, L"Failed to open/create the FIFO '%s' - check permissions!", path.c_str());
        return false;
    }

    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = ::getpid();
    if (::fcntl(fd, F_SETLK, &lock) != 0)
    {
        // Another process holds the lock: it is the running instance.
        std::string message = YDKToUTF8(commandLine != nullptr ? commandLine : L"");
        message.push_back('\0');
        if (WriteToPipe(fd, message))
            *forwarded = true;
        else
            YOS_REFUSE(nullptr, L"Failed to write command to FIFO '%s'", path.c_str());
        ::close(fd);
        return false;
    }

    g_glue.pipe = fd;
    g_glue.pipeBuffer.clear();
    g_glue.pipeChannel = g_io_channel_unix_new(fd);
    g_io_channel_set_flags(g_glue.pipeChannel, G_IO_FLAG_NONBLOCK, nullptr);
    g_io_channel_set_encoding(g_glue.pipeChannel, nullptr, nullptr);
    g_glue.pipeWatch = g_io_add_watch(g_glue.pipeChannel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
                                      &ReadSingleInstancePipe, nullptr);
    return true;
}

void CloseAppSingleInstance()
{
    using namespace yosappglue;
    if (g_glue.pipeWatch != 0)
        g_source_remove(g_glue.pipeWatch);
    g_glue.pipeWatch = 0;
    if (g_glue.pipeChannel != nullptr)
        g_io_channel_unref(g_glue.pipeChannel);
    g_glue.pipeChannel = nullptr;
    if (g_glue.pipe >= 0)
        ::close(g_glue.pipe);
    g_glue.pipe = -1;
    g_glue.pipeBuffer.clear();
}

YOSBOOL YOSRunApplication(YOSCoreImpl* core, const wchar_t* applicationId, uint32_t applicationFlags,
                          YOSCoreCallback callback, void* user, const YOSIID* wantedIds, uint32_t idCount,
                          const wchar_t* commandLine)
{
    using namespace yosappglue;
    const std::wstring identifier = applicationId != nullptr ? applicationId : L"";
    const bool guarded = (applicationFlags & YOS_APP_SINGLE_INSTANCE) != 0;
    if (!guarded && !RefuseUnlessPrivate(YOSGetUserDataFolder()))
        return YOS_APP_RUN_FAILED;
    if (guarded)
    {
        bool forwarded = false;
        if (!SetupAppSingleInstance(identifier.c_str(), commandLine, &forwarded))
            return forwarded ? YOS_APP_RUN_FORWARDED : YOS_APP_RUN_FAILED;
    }
    // Writing to a closed pipe or socket then fails instead of ending the process.
    ::signal(SIGPIPE, SIG_IGN);

    g_glue.core = core;
    g_glue.applicationId = identifier;
    g_glue.programCallback = callback;
    g_glue.programUser = user;
    // Command lines of other programs reach it through the application manager.
    if (YOSApplicationManagerImpl* manager = g_pYOSApplicationManager.Get())
        manager->SetProgramCallback(callback, user);
    g_glue.wanted.assign(wantedIds, wantedIds != nullptr ? wantedIds + idCount : wantedIds);
    g_glue.state = kIdle;
    g_glue.stopPending = false;
    g_glue.startFailed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(g_glue.lock);
        g_glue.window = new AppWindow(identifier);
    }
    core->SetCommandLineFlags(ParseRunFlags(commandLine));
    g_glue.hasSavedLine = commandLine != nullptr && *commandLine != 0;
    g_glue.savedLine = g_glue.hasSavedLine ? commandLine : L"";
    // The archives this program's last start opened load beside this start.
    if (YOSResourceFactoryImpl* resources = g_pYOSResourceFactory.Get())
        resources->StartPrefetch(PrefetchListPath(identifier));
    g_glue.window->m_start.Emit();

    RunMainLoop();
    // A start that never finished; the factory may have gone with the core's stop.
    if (YOSResourceFactoryImpl* resources = g_pYOSResourceFactory.Get())
        resources->FinishPrefetch(false);

    // Taken out under the glue's lock, deleted outside it: the window's
    // queue runs its last calls under the GDK lock, and a thread holding
    // that lock may be waiting for the glue's.
    AppWindow* window = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(g_glue.lock);
        window = g_glue.window;
        g_glue.window = nullptr;
    }
    delete window;
    if (guarded)
        CloseAppSingleInstance();
    if (g_glue.instance != nullptr)
        YOSSafeRelease(g_glue.instance);
    if (YOSApplicationManagerImpl* manager = g_pYOSApplicationManager.Get())
        manager->SetProgramCallback(nullptr, nullptr);
    g_glue.programCallback = nullptr;
    g_glue.programUser = nullptr;
    g_glue.core = nullptr;
    return g_glue.startFailed ? YOS_APP_RUN_FAILED : YOS_APP_RUN_DONE;
}
