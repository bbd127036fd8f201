// The thread rule: commands from any thread arrive on the GTK thread in
// posting order; window calls from other threads are carried to the GTK
// thread, also from a thread holding the GDK lock; a busy-event listener
// that posts never deadlocks; a call kept waiting is logged.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "WindowTestSupport.h"

namespace
{
using yoreltest::EventRecorder;
using yoreltest::HeardEvent;
using yoreltest::PumpUntil;
using yoreltest::RunOnWorker;

// Gives each test a top-level window of its own, with a recorder that has watched it from the
// start. The test body runs on the GTK thread, so pthread_self() there is the thread that events
// are compared with.
class WindowThreadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Threads", 0, 0, 200, 100, 0x14000, 0, nullptr, &m_window));
        ASSERT_TRUE(m_recorder.Watch(m_window));
    }
    void TearDown() override
    {
        // A test may have destroyed the window itself, and a second Destroy would be refused.
        if (!m_window->IsDestroyed())
            m_window->Destroy();
        // Checked after the window is gone, so warnings raised while destroying it count too.
        EXPECT_EQ(yoreltest::Process().gtkWarnings, 0);
    }
    // The ids of the commands heard so far, in order of arrival. It doesn't run the main loop, so
    // a command that is still queued is not in the list.
    std::vector<uint32_t> Commands()
    {
        std::vector<uint32_t> ids;
        for (const HeardEvent& e : m_recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND))
            ids.push_back(e.record.command.command);
        return ids;
    }

    YDKPtr<YWSWindow> m_window;
    EventRecorder m_recorder;
};

TEST_F(WindowThreadsTest, CommandsFromThreeThreadsArriveOnTheGtkThreadEachInOrder)
{
    constexpr int kThreads = 3;
    constexpr int kEach = 1000;
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            // The id tells both thread and position: thread 2 posts its sixth command, i = 5, as
            // 10 + 2000 + 5 = 2015. The highest is 3009, well within 16 bits.
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(g_oWindowSystem->PostCommand(m_window, static_cast<uint16_t>(10 + t * kEach + i), 3));
            ++finished;
        });
    // The main loop runs while the threads are still posting, so posting and delivery overlap.
    ASSERT_TRUE(PumpUntil([&] { return m_recorder.Count(YWS_GROUP_PAINT, YWS_EVENT_COMMAND) == kThreads * kEach; }));
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_EQ(finished.load(), kThreads);
    int last[kThreads] = {-1, -1, -1};
    for (const HeardEvent& e : m_recorder.Of(YWS_GROUP_PAINT, YWS_EVENT_COMMAND))
    {
        EXPECT_TRUE(pthread_equal(e.thread, pthread_self()));
        EXPECT_EQ(e.sender, m_window->GetId());
        // The way back from the id: 2015 - 10 = 2005, which is thread 2 and position 5.
        const int value = static_cast<int>(e.record.command.command) - 10;
        const int t = value / kEach;
        // An ASSERT, because t is used as an index into last just below.
        ASSERT_LT(t, kThreads);
        // Order is required within each thread only; how the three mix is left open. Starting last
        // at -1 makes 0 the first position expected, and a lost or doubled command breaks the
        // chain.
        EXPECT_EQ(value % kEach, last[t] + 1) << "thread " << t;
        last[t] = value % kEach;
    }

    // Sent on the GTK thread: delivered before SendCommand returns; sent
    // from another thread: posted.
    m_recorder.Clear();
    ASSERT_TRUE(g_oWindowSystem->SendCommand(m_window, 7, 0));
    EXPECT_EQ(Commands(), std::vector<uint32_t>{7});
    std::thread([&] { EXPECT_TRUE(g_oWindowSystem->SendMessage(m_window, 8, 0)); }).join();
    // The worker has been joined but the main loop has not run since, so 8 must still be waiting
    // in the queue.
    EXPECT_EQ(Commands(), std::vector<uint32_t>{7});
    ASSERT_TRUE(PumpUntil([&] { return Commands().size() == 2; }));
}

TEST_F(WindowThreadsTest, AWindowMadeShownAndTitledOnAWorkerWorksOnTheGtkThread)
{
    for (const bool holdGdkLock : {false, true})
    {
        const std::wstring title = holdGdkLock ? L"Worker with the lock" : L"Worker";
        YDKPtr<YWSWindow> window;
        EventRecorder recorder;
        // The time limit is there for a deadlock: a carried call that never returns should fail
        // the test and not hang it.
        ASSERT_TRUE(RunOnWorker([&] {
            // The harder case: the worker keeps the GDK lock through all the calls below, while
            // they need the GTK thread to do their work.
            if (holdGdkLock)
                gdk_threads_enter();
            ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 300, 300, 120, 80, 0, 0, nullptr, &window));
            ASSERT_TRUE(recorder.Watch(window));
            ASSERT_TRUE(window->Show(1));
            ASSERT_TRUE(window->SetText(title.c_str()));
            EXPECT_TRUE(window->IsVisible());
            if (holdGdkLock)
                gdk_threads_leave();
        }, std::chrono::seconds(10)));
        // A failed ASSERT in the lambda leaves just the lambda, so the window is checked again
        // before it is used here.
        ASSERT_FALSE(window.IsNull());
        // Copying character by character is enough because both titles are plain ASCII.
        const std::string utf8(title.begin(), title.end());
        ASSERT_TRUE(PumpUntil([&] { return yoreltest::TopLevelTitled(utf8) != nullptr; }));
        ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SIZE_CHANGED) > 0; }));
        EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_SHOWN_CHANGED), 1u);
        for (const HeardEvent& e : recorder.Events())
            EXPECT_TRUE(pthread_equal(e.thread, pthread_self())) << e.group << "/" << e.code;
        ASSERT_TRUE(RunOnWorker([&] { EXPECT_TRUE(window->Destroy()); }));
        // Read without pumping again: by the time the worker's Destroy has returned, the event has
        // been delivered.
        EXPECT_EQ(recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_DESTROYED), 1u);
    }
    // Each call carried is logged with its name; one on the GTK thread is not.
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_TRACE, "SetText carried to the GTK thread from thread").empty());
    YDKPtr<YWSWindow> own;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 300, 300, 120, 80, 0, 0, nullptr, &own));
    // The loop above has already logged such lines, so only the difference counts: the direct call
    // adds none and the worker's call adds one.
    const size_t before = yoreltest::LoggedLines(YOS_LOG_TRACE, "IsVisible carried").size();
    own->IsVisible();
    ASSERT_TRUE(RunOnWorker([&] { own->IsVisible(); }));
    EXPECT_EQ(yoreltest::LoggedLines(YOS_LOG_TRACE, "IsVisible carried").size(), before + 1);
    own->Destroy();
}

// What other programs see of a title changed on the GTK thread, before the
// main loop turns again: the title is on the server already.
TEST_F(WindowThreadsTest, ATopLevelsNewTitleIsOnTheServerBeforeTheMainLoopTurns)
{
    YDKPtr<YWSWindow> window;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Titled before", 300, 300, 120, 80, 0, 0, nullptr, &window));
    ASSERT_TRUE(window->Show(1));
    GtkWindow* shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = yoreltest::TopLevelTitled("Titled before")) != nullptr; }));
    GdkWindow* drawn = gtk_widget_get_window(GTK_WIDGET(shown));
    // The other connection can't use the GDK window, but the X id means the same window to every
    // client of the server.
    const Window id = GDK_WINDOW_XID(drawn);
    // The window itself on the server before another connection asks for it.
    XSync(GDK_WINDOW_XDISPLAY(drawn), False);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(window->SetText(L"Titled at once"));
    // The server takes the two connections in its own order: asked again
    // until the title is there, with the main loop never turning meanwhile.
    std::string title;
    // A loop with its own deadline and not PumpUntil, which would turn the main loop and so hide a
    // title that had waited for it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (title != "Titled at once" && std::chrono::steady_clock::now() < giveUp)
    {
        char* name = nullptr;
        // XFetchName returns zero when no name is set; a name it does return belongs to the caller
        // and goes back through XFree.
        if (XFetchName(other, id, &name) && name != nullptr)
        {
            title = name;
            XFree(name);
        }
        if (title != "Titled at once")
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(title, "Titled at once");
    XCloseDisplay(other);
    window->Destroy();
}

// Posts a command to the window on every busy change it hears.
class BusyPoster final : public YOSEventListenerCallback
{
public:
    explicit BusyPoster(YWSWindow* window) : m_pWindow(window) {}
    void OnEvent(YOSEvent* event) override
    {
        if (YOSEventCode(event->GetCode()) == YOS_SYSTEM_EVENT_BUSY_CHANGED)
            posted += g_oWindowSystem->PostCommand(m_pWindow, 1000, 3) ? 1 : 0;
    }
    // Atomic, because busy changes are caused on the worker and on the test's thread at once.
    std::atomic<int> posted{0};

private:
    YWSWindow* m_pWindow;
};

TEST_F(WindowThreadsTest, ABusyListenerThatPostsWhileTheGtkThreadIsBusyTooFinishes)
{
    BusyPoster poster(m_window);
    YDKPtr<YOSEventListener> listener;
    ASSERT_TRUE(g_oEventFactory->CreateEventListener(&poster, 0, &listener));
    ASSERT_TRUE(g_oSystem->AddListener(listener));
    constexpr int kRounds = 1000;
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            g_oSystem->BeginBusy();
            g_oSystem->EndBusy();
        }
        done = true;
    });
    for (int i = 0; i < kRounds; ++i)
    {
        g_oSystem->BeginBusy();
        g_oSystem->EndBusy();
        // FALSE keeps the call from blocking when nothing is pending, so this thread goes straight
        // on to its next busy round.
        g_main_context_iteration(nullptr, FALSE);
    }
    // Pumped until the worker is done and joined only then; a join first would stop the main loop
    // while the worker might still need it.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, std::chrono::seconds(10)));
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(g_oSystem->IsIdle());
    g_oSystem->RemoveListener(listener);
    // Two threads with 1000 rounds each and two changes a round, one for BeginBusy and one for
    // EndBusy, make 4000 accepted posts. Overlapping busy spans must not merge their events.
    EXPECT_EQ(poster.posted.load(), 4 * kRounds);
    ASSERT_TRUE(PumpUntil([&] { return Commands().size() == 4u * kRounds; }));
}

TEST_F(WindowThreadsTest, ACallKeptWaitingByABlockedGtkThreadIsLoggedAndThenCompletes)
{
    std::atomic<bool> blocking{false};
    // The hook runs as the event is delivered on the GTK thread, so its sleep stops the main loop
    // for three seconds.
    m_recorder.hook = [&](const HeardEvent& e) {
        if (e.group == YWS_GROUP_PAINT && e.code == YWS_EVENT_COMMAND && e.record.command.command == 77)
        {
            blocking = true;
            std::this_thread::sleep_for(std::chrono::seconds(3));
        }
    };
    std::atomic<bool> titled{false};
    std::thread worker([&] {
        // SetText has to start inside the sleep. Begun within a few milliseconds of it, the call
        // passes the 2000 ms mark with about a second left before it can complete.
        while (!blocking.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        titled = m_window->SetText(L"After the wait") != 0;
    });
    ASSERT_TRUE(g_oWindowSystem->PostCommand(m_window, 77, 3));
    ASSERT_TRUE(PumpUntil([&] { return titled.load(); }));
    worker.join();
    // The hook refers to locals of this test, while the recorder lives on into TearDown, where
    // Destroy causes more events.
    m_recorder.hook = nullptr;
    const std::vector<std::string> lines =
        yoreltest::LoggedLines(YOS_LOG_ERROR, "SetText has waited 2000 ms for the GTK thread on thread");
    // One line for the whole wait of about three seconds: the message is not repeated as the wait
    // goes on.
    ASSERT_EQ(lines.size(), 1u);
    YDKPtr<YOSString> text;
    ASSERT_TRUE(m_window->GetText(&text));
    EXPECT_STREQ(text->GetBuffer(), L"After the wait");
}
} // namespace
