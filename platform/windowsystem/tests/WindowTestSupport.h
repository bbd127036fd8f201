// The window system as a program gets it: a core in a temporary
// installation loads the window-system plug-in (and with it the graphics
// plug-in) for a program asking for YWSWindowSystem, once per test process;
// the test's own kit globals are bound to the core, and the test thread is
// the GTK thread, pumping the main loop while it waits. Also a listener that
// records the window events it hears.
#pragma once

#include <gtk/gtk.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LogRingReader.h"
#include "TestInstallation.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YOSMainLoop.h"

namespace yoreltest
{
// Set up once per process by WindowSystemEnvironment.
struct WindowSystemProcess
{
    std::unique_ptr<TestInstallation> installation;
    std::unique_ptr<TestCore> core;
    YOSCore* owner = nullptr;
    bool display = false;
    // GTK, GDK and GLib warnings seen so far.
    int gtkWarnings = 0;
};

inline WindowSystemProcess& Process()
{
    static WindowSystemProcess process;
    return process;
}

inline void CountGtkWarning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer)
{
    ++Process().gtkWarnings;
    g_log_default_handler(domain, level, message, nullptr);
}

// What a test program asks of its core besides the window system: the
// services its modules provide (loaded from the installation's system
// folder, as a program's are), and a change of the installation made
// before the core starts.
struct WindowSystemServices
{
    std::vector<YOSIID> services;
    std::function<void(TestInstallation&)> prepare;
    // YOS_CORE_RUN_SERVICES starts the services, as a program's run does.
    uint32_t runFlags = 0;
    // 1 makes the test process the bus host.
    int32_t coreFlags = 2;
};

// withDisplay: opens GTK on the X server the test runs under.
class WindowSystemEnvironment : public ::testing::Environment
{
public:
    // lang: the LANG the core starts under (its locale).
    explicit WindowSystemEnvironment(bool withDisplay, std::string lang = "en_US.UTF-8",
                                     WindowSystemServices more = WindowSystemServices())
        : m_bWithDisplay(withDisplay), m_lang(std::move(lang)), m_more(std::move(more))
    {
    }

    void SetUp() override
    {
        WindowSystemProcess& process = Process();
        YOSInstallGdkLock();
        if (m_bWithDisplay)
        {
            process.display = gtk_init_check(nullptr, nullptr) != FALSE;
            ASSERT_TRUE(process.display) << "no X server";
        }
        for (const char* domain : {"Gtk", "Gdk", "GLib", "GLib-GObject"})
            g_log_set_handler(domain,
                              static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL |
                                                          G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                              &CountGtkWarning, nullptr);
        process.installation = std::make_unique<TestInstallation>();
        // A bus host loads the set-up modules, the classroom server with them.
        if ((m_more.coreFlags & 1) != 0)
            installation::KeepClassroomServerOnLoopback(process.installation->Dir());
        if (m_more.prepare)
            m_more.prepare(*process.installation);
        process.core = std::make_unique<TestCore>(m_lang.c_str(), m_more.coreFlags);
        ASSERT_TRUE(YDKBindCoreServices(process.core->Root(), nullptr));
        process.owner = CreateCore(m_more.coreFlags);
        std::vector<YOSIID> wanted = {IID_YWSWindowSystem};
        wanted.insert(wanted.end(), m_more.services.begin(), m_more.services.end());
        // The start sequence on this thread, so the plug-in learns it as the
        // GTK thread; main-thread calls are left to the system service.
        ASSERT_TRUE(process.owner->RunWithArguments(
            m_more.runFlags, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr, wanted.data(),
            static_cast<uint32_t>(wanted.size())));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        YOSSetMainLoopRunning(true);
    }

    void TearDown() override
    {
        WindowSystemProcess& process = Process();
        YOSSetMainLoopRunning(false);
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        if (process.owner != nullptr)
        {
            process.owner->Quit();
            process.owner->Release();
            process.owner = nullptr;
        }
        YDKReleaseCoreServices();
        process.core.reset();
        process.installation.reset();
    }

private:
    bool m_bWithDisplay;
    std::string m_lang;
    WindowSystemServices m_more;
};

// Runs the main loop on this (the GTK) thread until the condition holds or
// the deadline passes; answers the last value. Between two looks it runs
// everything ready, so that the events a look itself causes (pointer moves,
// screen reads) cannot keep GTK's idle work (layout, repaint) waiting.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        int ran = 0;
        while (ran < 1000 && g_main_context_iteration(nullptr, FALSE))
            ++ran;
        if (ran == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the main loop for a while: events that are not to come get their chance.
inline void PumpFor(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

// Runs the function on a thread of its own while this thread pumps the
// main loop; answers whether it ended within the deadline (it is joined
// either way).
inline bool RunOnWorker(const std::function<void()>& function,
                        std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        function();
        done = true;
    });
    const bool ended = PumpUntil([&] { return done.load(); }, deadline);
    PumpUntil([&] { return done.load(); }, std::chrono::minutes(2));
    worker.join();
    return ended;
}

// One window event as a listener heard it.
struct HeardEvent
{
    uint32_t group;
    uint32_t code;
    uint16_t sender;
    YWS_EVENT_RECORD record;
    pthread_t thread;
};

// Records every window event of this process's numbering it hears; `hook`
// runs inside the delivery.
class EventRecorder final : public YOSEventListenerCallback
{
public:
    EventRecorder()
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        m_nType = g_oEventFactory->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    }

    void OnEvent(YOSEvent* event) override
    {
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record == nullptr || YOSEventTypeNumber(record->id) != m_nType)
            return;
        YWSWindow* sender = static_cast<YWSWindow*>(YOSEventSender(reinterpret_cast<const YOS_EVENT_RECORD*>(record)));
        HeardEvent heard{YOSEventGroup(record->id), YOSEventCode(record->id), sender != nullptr ? sender->GetId() : YWS_ID_NONE,
                         *record, pthread_self()};
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_events.push_back(heard);
        }
        if (hook)
            hook(heard);
    }

    ~EventRecorder() override
    {
        for (YDKPtr<YWSWindow>& window : m_watched)
            if (!window->IsDestroyed())
                window->RemoveCallback(m_listener, 1);
    }

    // Adds this recorder's listener to the window until the recorder goes.
    bool Watch(YWSWindow* window)
    {
        if (window == nullptr || !window->AddCallback(m_listener))
            return false;
        m_watched.emplace_back(window);
        return true;
    }

    YOSEventListener* Listener() const { return m_listener; }
    std::vector<HeardEvent> Events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }
    std::vector<HeardEvent> Of(uint32_t group, uint32_t code)
    {
        std::vector<HeardEvent> found;
        for (const HeardEvent& e : Events())
            if (e.group == group && e.code == code)
                found.push_back(e);
        return found;
    }
    size_t Count(uint32_t group, uint32_t code) { return Of(group, code).size(); }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.clear();
    }

    std::function<void(const HeardEvent&)> hook;

private:
    YDKPtr<YOSEventListener> m_listener;
    std::vector<YDKPtr<YWSWindow>> m_watched;
    uint32_t m_nType = 0;
    std::mutex m_lock;
    std::vector<HeardEvent> m_events;
};

// Warps the pointer to the screen point and answers the GDK window of this
// process under it, with the point in that window's coordinates; null when
// none shows there within 5 s.
// Whether the file chooser shows the path chosen. It takes a file once it
// has loaded a folder: asked again every tenth look until it shows it.
inline bool FileChosen(GtkWidget* chooser, const std::string& path, int* looks)
{
    gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    const bool chosen = file != nullptr && path == file;
    g_free(file);
    if (!chosen && (*looks)++ % 10 == 0)
        gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), path.c_str());
    return chosen;
}

inline GdkWindow* WindowUnderPointer(int x, int y, int* localX = nullptr, int* localY = nullptr)
{
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_warp_pointer(display, gdk_display_get_default_screen(display), x, y);
    GdkWindow* found = nullptr;
    int lx = 0;
    int ly = 0;
    PumpUntil([&] { return (found = gdk_display_get_window_at_pointer(display, &lx, &ly)) != nullptr; },
              std::chrono::seconds(5));
    if (localX != nullptr)
        *localX = lx;
    if (localY != nullptr)
        *localY = ly;
    return found;
}

// A press and a release of the button at the point of the window.
inline void Click(GdkWindow* window, int x, int y, guint button)
{
    gdk_test_simulate_button(window, x, y, button, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS);
    gdk_test_simulate_button(window, x, y, button, static_cast<GdkModifierType>(0), GDK_BUTTON_RELEASE);
}

// The screen's pixel at (x, y) as 0xRRGGBB.
inline uint32_t ScreenPixel(int x, int y)
{
    gdk_flush();
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, 1, 1);
    if (shot == nullptr)
        return 0xFFFFFFFF;
    const guchar* p = gdk_pixbuf_get_pixels(shot);
    const uint32_t rgb = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    g_object_unref(shot);
    return rgb;
}

// Saves the area of the screen as a PNG under the build folder.
inline void SaveScreen(const std::string& name, int x, int y, int width, int height)
{
    gdk_flush();
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, width, height);
    ASSERT_NE(shot, nullptr);
    const std::string path = std::string(YWS_SCREENSHOT_DIR) + "/" + name;
    EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
    g_object_unref(shot);
}

// The mapped GTK top-level of this process whose title is the text.
inline GtkWindow* TopLevelTitled(const std::string& title)
{
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        GtkWindow* window = GTK_WINDOW(item->data);
        const gchar* text = gtk_window_get_title(window);
        if (text != nullptr && title == text && gtk_widget_get_mapped(GTK_WIDGET(window)))
            found = window;
    }
    g_list_free(all);
    return found;
}

// The mapped message dialog of this process, or null.
inline GtkWidget* ShownMessageDialog()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    g_list_free(all);
    return found;
}

// The system window's notification popup shown now, or null.
inline GtkWidget* ShownNotification()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
        if (g_object_get_data(G_OBJECT(item->data), "yws-notification") != nullptr &&
            gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    g_list_free(all);
    return found;
}

// Answers the next message dialog of this process with OK (or the button
// given) from the main loop (inside a nested loop too), keeping its text.
struct MessageBoxAnswer
{
    std::string text;
    bool answered = false;
    guint source = 0;
    uint32_t button = YWS_MB_OK;
    explicit MessageBoxAnswer(uint32_t answer = YWS_MB_OK) : button(answer)
    {
        source = g_timeout_add(20, &MessageBoxAnswer::Tick, this);
    }
    ~MessageBoxAnswer()
    {
        if (!answered)
            g_source_remove(source);
    }
    MessageBoxAnswer(const MessageBoxAnswer&) = delete;
    MessageBoxAnswer& operator=(const MessageBoxAnswer&) = delete;
    static gboolean Tick(gpointer data)
    {
        MessageBoxAnswer* self = static_cast<MessageBoxAnswer*>(data);
        GtkWidget* box = ShownMessageDialog();
        if (box == nullptr)
            return TRUE;
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        self->text = text != nullptr ? text : "";
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(box), static_cast<gint>(self->button));
        self->answered = true;
        return FALSE;
    }
};

// The texts of the log lines written so far at the level that contain the part.
inline std::vector<std::string> LoggedLines(int32_t level, const std::string& part)
{
    std::vector<std::string> lines;
    for (const RawRecord& record : ReadLogRing(100000).unread)
        if (record.level == level && record.text.find(part) != std::string::npos)
            lines.push_back(record.text);
    return lines;
}
// Binds the kit's archive globals (resource, strings, windows, pictures) of
// this process to a plug-in's staged archive, as its module does; false when
// the archive or one of its tables is missing.
inline bool BindModuleArchive(const wchar_t* file)
{
    YDKPtr<YOSResource> archive;
    if (!g_oResourceFactory->OpenResource(file, L"resource.xml", &archive) || archive.IsNull())
        return false;
    g_oResource = archive;
    YDKPtr<YOSResourceProperty> strings, windows, images;
    if (archive->GetProperty(L"STRINGTABLE", &strings) && !strings.IsNull())
        strings.QueryInterface(g_oStringTable);
    if (archive->GetProperty(L"WINDOWTABLE", &windows) && !windows.IsNull())
        windows.QueryInterface(g_oWindowTable);
    if (archive->GetProperty(L"IMAGETABLE", &images) && !images.IsNull())
        images.QueryInterface(g_oImageTable);
    return !g_oStringTable.IsNull() && !g_oWindowTable.IsNull() && !g_oImageTable.IsNull();
}

inline void UnbindModuleArchive()
{
    g_oStringTable.Release();
    g_oWindowTable.Release();
    g_oImageTable.Release();
    g_oResource.Release();
}
} // namespace yoreltest
