// The event manager on the GTK main loop of a core with the real window
// system: posted calls, queued core events, the background function with its
// disabled window and busy mark, and releasing a manager whose function is
// still running.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKEventManager.h"

namespace
{
using yoreltest::PumpUntil;
using yoreltest::RunOnWorker;
using Clock = std::chrono::steady_clock;

constexpr YOSGUID kTestEventType = {0x5B0E7A11, 0x4C1D, 0x4F2A, {0x9E, 0x51, 0x0B, 0x6D, 0x2A, 0x77, 0xC3, 0x18}};

// The owner's listener: offers every event to the manager first and keeps
// what the manager passed on.
class OwnerListener final : public YOSEventListenerCallback
{
public:
    OwnerListener() { g_oEventFactory->CreateEventListener(this, 0, &listener); }

    void OnEvent(YOSEvent* event) override
    {
        if (manager != nullptr && manager->DispatchEvent(event))
        {
            ++taken;
            if (afterTaken)
                afterTaken();
            return;
        }
        std::lock_guard<std::mutex> guard(lock);
        passedOn.push_back(event->GetCode());
        passedThreads.push_back(pthread_self());
    }

    std::vector<YOS_EVENT_ID> PassedOn()
    {
        std::lock_guard<std::mutex> guard(lock);
        return passedOn;
    }

    YDKPtr<YOSEventListener> listener;
    YDKEventManager* manager = nullptr;
    std::atomic<int> taken{0};
    std::function<void()> afterTaken;
    std::mutex lock;
    std::vector<YOS_EVENT_ID> passedOn;
    std::vector<pthread_t> passedThreads;
};

class EventManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(YDKEventManager::InitializeMessages()); }
    static void TearDownTestSuite() { YDKEventManager::UninitializeMessages(); }

    void SetUp() override
    {
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Event manager", 20, 20, 300, 200, 0, 0, nullptr, &m_top));
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 10, 10, 100, 50, 0, 0, m_top, &m_owner));
        ASSERT_TRUE(m_owner->AddCallback(m_ownerListener.listener));
        m_manager = new YDKEventManager(m_owner, m_ownerListener.listener);
        ASSERT_TRUE(m_manager->IsValid());
        m_ownerListener.manager = m_manager;
        ASSERT_TRUE(m_recorder.Watch(m_top));
    }
    void TearDown() override
    {
        ReleaseManager();
        if (!m_owner->IsDestroyed())
            m_owner->RemoveCallback(m_ownerListener.listener, 1);
        if (!m_top->IsDestroyed())
            m_top->Destroy();
        EXPECT_EQ(yoreltest::Process().gtkWarnings, 0);
        EXPECT_TRUE(g_oSystem->IsIdle());
    }
    void ReleaseManager()
    {
        if (m_manager == nullptr)
            return;
        YDKEventManager* manager = m_manager;
        m_manager = nullptr;
        manager->Release();
        m_ownerListener.manager = nullptr;
    }
    // Releases the manager on this (the GTK) thread; answers the seconds it took.
    double TimedRelease()
    {
        const auto start = Clock::now();
        ReleaseManager();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    YDKPtr<YWSWindow> m_top;
    YDKPtr<YWSWindow> m_owner;
    OwnerListener m_ownerListener;
    yoreltest::EventRecorder m_recorder;
    YDKEventManager* m_manager = nullptr;
};

struct CallLog
{
    std::mutex lock;
    std::vector<int> ran;
    std::vector<pthread_t> threads;
};
CallLog* g_callLog = nullptr;

uint32_t NoteCall(void* argument)
{
    std::lock_guard<std::mutex> guard(g_callLog->lock);
    g_callLog->ran.push_back(static_cast<int>(reinterpret_cast<intptr_t>(argument)));
    g_callLog->threads.push_back(pthread_self());
    return 1;
}

TEST_F(EventManagerTest, EachPostedCallCommandRunsTheOldestPendingCallOnTheGtkThread)
{
    CallLog log;
    g_callLog = &log;
    std::vector<std::vector<int>> seenAfterEachCommand;
    m_ownerListener.afterTaken = [&] { seenAfterEachCommand.push_back(log.ran); };
    const int32_t first = m_manager->PostCall(&NoteCall, reinterpret_cast<void*>(1));
    const int32_t second = m_manager->PostCall(&NoteCall, reinterpret_cast<void*>(2));
    EXPECT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(log.ran.empty()) << "nothing runs before the GTK thread does";
    ASSERT_TRUE(PumpUntil([&] { return m_ownerListener.taken.load() == 2; }));
    EXPECT_EQ(seenAfterEachCommand, (std::vector<std::vector<int>>{{1}, {1, 2}}));
    for (pthread_t thread : log.threads)
        EXPECT_TRUE(pthread_equal(thread, pthread_self()));

    // A call that has run and gone: at once, here and on a worker.
    EXPECT_EQ(m_manager->WaitForCall(first), 1);
    EXPECT_TRUE(RunOnWorker([&] { EXPECT_EQ(m_manager->WaitForCall(second), 1); }, std::chrono::seconds(5)));

    // From a worker the call runs on the GTK thread and the waiter returns
    // after it.
    EXPECT_TRUE(RunOnWorker([&] { EXPECT_EQ(m_manager->WaitForCall(m_manager->PostCall(&NoteCall, nullptr)), 1); }));
    ASSERT_EQ(log.ran.size(), 3u);
    EXPECT_TRUE(pthread_equal(log.threads[2], pthread_self()));

    // On the GTK thread a pending call runs at once; its command later finds
    // nothing to run.
    const int32_t here = m_manager->PostCall(&NoteCall, reinterpret_cast<void*>(4));
    EXPECT_EQ(m_manager->WaitForCall(here), 1);
    EXPECT_EQ(log.ran.back(), 4);
    ASSERT_TRUE(PumpUntil([&] { return m_ownerListener.taken.load() == 4; }));
    EXPECT_EQ(log.ran.size(), 4u);
    g_callLog = nullptr;
}

TEST_F(EventManagerTest, ACommandOfAnotherWindowGoesToThatWindowsOwnHandler)
{
    YDKPtr<YWSWindow> other;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 0, 0, 20, 20, 0, 0, m_top, &other));
    ASSERT_TRUE(other->AddCallback(m_ownerListener.listener));
    CallLog log;
    g_callLog = &log;
    m_manager->PostCall(&NoteCall, reinterpret_cast<void*>(7));
    ASSERT_TRUE(g_oWindowSystem->PostCommand(other, g_wPostedCallMessage, 3));
    auto passedCommands = [&] {
        size_t count = 0;
        for (YOS_EVENT_ID id : m_ownerListener.PassedOn())
            count += YOSEventGroup(id) == YWS_GROUP_PAINT && YOSEventCode(id) == YWS_EVENT_COMMAND ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(PumpUntil([&] { return m_ownerListener.taken.load() == 1 && passedCommands() == 1; }));
    EXPECT_EQ(log.ran, std::vector<int>{7});
    other->RemoveCallback(m_ownerListener.listener, 1);
    g_callLog = nullptr;
}

TEST_F(EventManagerTest, PostAndWaitRaisesAndLowersTheBusyCount)
{
    EXPECT_TRUE(m_manager->IsIdle());
    EXPECT_TRUE(RunOnWorker([&] { m_manager->PostAndWait(false); }));
    EXPECT_FALSE(m_manager->IsIdle());
    EXPECT_TRUE(RunOnWorker([&] { m_manager->PostAndWait(true); }));
    EXPECT_TRUE(m_manager->IsIdle());
    // On the GTK thread the counter call runs at once.
    m_manager->PostAndWait(false);
    EXPECT_FALSE(m_manager->IsIdle());
    m_manager->PostAndWait(true);
    EXPECT_TRUE(m_manager->IsIdle());
}

TEST_F(EventManagerTest, QueuedEventsReachTheOwnersListenerOnTheGtkThreadInOrder)
{
    // Event hosts deliver while the core's services run, as in a program.
    ASSERT_TRUE(yoreltest::Process().owner->StartServices());
    const uint32_t type = g_oEventFactory->RegisterEventType(&kTestEventType);
    YDKPtr<YOSEventSource> source;
    ASSERT_TRUE(g_oEventFactory->CreateEventSource(nullptr, nullptr, &source));
    ASSERT_TRUE(m_manager->AddListener(source));
    constexpr uint32_t kEvents = 20;
    std::thread poster([&] {
        for (uint32_t code = 0; code < kEvents; ++code)
        {
            // A source posts only events it sends.
            YOS_EVENT_RECORD record{YOS_EVENT_RECORD_SHORT_SIZE, YOSMakeEventId(type, 1, code),
                                    static_cast<YOSEventSource*>(source.Get()), &YOSEventValueAccessor, nullptr,
                                    nullptr};
            YDKPtr<YOSEvent> event;
            g_oEventFactory->CreateEvent(&record, &event);
            EXPECT_TRUE(source->Post(event));
        }
    });
    auto ours = [&] {
        std::vector<uint32_t> codes;
        for (YOS_EVENT_ID id : m_ownerListener.PassedOn())
            if (YOSEventTypeNumber(id) == type)
                codes.push_back(YOSEventCode(id));
        return codes;
    };
    const bool all = PumpUntil([&] { return ours().size() == kEvents; });
    poster.join();
    ASSERT_TRUE(all) << ours().size();
    std::vector<uint32_t> expected;
    for (uint32_t code = 0; code < kEvents; ++code)
        expected.push_back(code);
    EXPECT_EQ(ours(), expected);
    {
        std::lock_guard<std::mutex> guard(m_ownerListener.lock);
        for (pthread_t thread : m_ownerListener.passedThreads)
            EXPECT_TRUE(pthread_equal(thread, pthread_self()));
    }
    EXPECT_TRUE(m_manager->RemoveListener(source));
}

struct Background
{
    YDKEventManager* manager = nullptr;
    YWSWindow* top = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> ended{false};
    std::wstring threadName;
    bool topEnabled = true;
    bool systemIdle = true;
    int windowCalls = 0;
};

uint32_t RecordBackground(void* argument)
{
    Background* b = static_cast<Background*>(argument);
    YDKPtr<YOSThread> thread;
    YDKPtr<YOSString> name;
    if (g_oThreadManager->FindThread(&thread) && thread->GetName(&name))
        b->threadName = name->GetBuffer();
    b->topEnabled = b->top->IsEnabled() != 0;
    b->systemIdle = g_oSystem->IsIdle() != 0;
    b->started = true;
    while (!b->release && b->manager->IsProcessing())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    b->ended = true;
    return 1;
}

TEST_F(EventManagerTest, ABackgroundFunctionRunsWithTheTopLevelDisabledAndTheSystemBusy)
{
    m_top->Show(1);
    GtkWindow* shown = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (shown = yoreltest::TopLevelTitled("Event manager")) != nullptr; }));
    GdkWindow* gdkTop = gtk_widget_get_window(GTK_WIDGET(shown));
    GdkCursor* watch = gdk_cursor_new(GDK_WATCH);
    gdk_window_set_cursor(gdkTop, watch);
    gdk_cursor_unref(watch);

    Background b;
    b.manager = m_manager;
    b.top = m_top;
    m_recorder.Clear();
    ASSERT_TRUE(m_manager->StartProcessingThread(&RecordBackground, &b, true));
    EXPECT_FALSE(m_manager->StartProcessingThread(&RecordBackground, &b, true)) << "one at a time";
    EXPECT_TRUE(m_manager->IsProcessing());
    ASSERT_TRUE(PumpUntil([&] { return b.started.load(); }));
    EXPECT_EQ(b.threadName, L"Event Manager Processing Thread");
    EXPECT_FALSE(b.topEnabled);
    EXPECT_FALSE(b.systemIdle);
    EXPECT_TRUE(m_owner->IsEnabled()) << "only the top-level is disabled";
    b.release = true;
    ASSERT_TRUE(PumpUntil([&] { return m_top->IsEnabled() && g_oSystem->IsIdle(); }));
    EXPECT_TRUE(b.ended);
    EXPECT_FALSE(m_manager->IsProcessing());
    EXPECT_EQ(gdk_window_get_cursor(gdkTop), nullptr) << "the end of processing restores the pointer";
    EXPECT_EQ(m_recorder.Count(YWS_GROUP_WINDOW, YWS_EVENT_ENABLED_CHANGED), 2u);

    // Another may start now; without disabling, the window stays enabled.
    Background again;
    again.manager = m_manager;
    again.top = m_top;
    again.release = true;
    ASSERT_TRUE(m_manager->StartProcessingThread(&RecordBackground, &again, false));
    ASSERT_TRUE(PumpUntil([&] { return again.ended.load() && !m_manager->IsProcessing() && g_oSystem->IsIdle(); }));
    EXPECT_TRUE(again.topEnabled);
}

TEST_F(EventManagerTest, StoppingWithNothingRunningChangesNothing)
{
    m_manager->StopProcessingThread();
    EXPECT_FALSE(m_manager->IsProcessing());
    EXPECT_TRUE(m_top->IsEnabled());
    EXPECT_TRUE(g_oSystem->IsIdle());
    EXPECT_TRUE(m_manager->IsIdle());
    // A cancelled function notices through IsProcessing.
    Background b;
    b.manager = m_manager;
    b.top = m_top;
    ASSERT_TRUE(m_manager->StartProcessingThread(&RecordBackground, &b, true));
    ASSERT_TRUE(PumpUntil([&] { return b.started.load(); }));
    m_manager->CancelProcessing();
    ASSERT_TRUE(PumpUntil([&] { return b.ended.load() && m_top->IsEnabled() && g_oSystem->IsIdle(); }));
}

// Background functions that keep going until the manager tells them to
// stop, each waiting for the GTK thread in its own way.
uint32_t PollProcessing(void* argument)
{
    Background* b = static_cast<Background*>(argument);
    b->started = true;
    while (b->manager->IsProcessing())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    b->ended = true;
    return 1;
}

uint32_t Nothing(void*)
{
    return 1;
}

uint32_t WaitForPostedCalls(void* argument)
{
    Background* b = static_cast<Background*>(argument);
    while (b->manager->IsProcessing())
    {
        b->manager->WaitForCall(b->manager->PostCall(&Nothing, nullptr));
        b->started = true;
    }
    b->ended = true;
    return 1;
}

uint32_t CallTheWindow(void* argument)
{
    Background* b = static_cast<Background*>(argument);
    while (b->manager->IsProcessing())
    {
        float x = 0, y = 0;
        b->top->GetPosition(&x, &y);
        ++b->windowCalls;
        b->started = true;
    }
    b->ended = true;
    return 1;
}

TEST_F(EventManagerTest, ReleasingAManagerEndsItsRunningFunctionWithinFiveSeconds)
{
    const struct
    {
        const char* name;
        YDK_PROCESS_FUNCTION function;
    } cases[] = {
        {"polls IsProcessing", &PollProcessing},
        {"waits for posted calls", &WaitForPostedCalls},
        {"calls the window", &CallTheWindow},
    };
    for (const auto& c : cases)
    {
        if (m_manager == nullptr)
        {
            m_manager = new YDKEventManager(m_owner, m_ownerListener.listener);
            m_ownerListener.manager = m_manager;
        }
        Background b;
        b.manager = m_manager;
        b.top = m_top;
        ASSERT_TRUE(m_manager->StartProcessingThread(c.function, &b, true)) << c.name;
        ASSERT_TRUE(PumpUntil([&] { return b.started.load(); })) << c.name;
        const double seconds = TimedRelease();
        EXPECT_LT(seconds, 5.0) << c.name;
        EXPECT_TRUE(b.ended) << c.name;
        EXPECT_TRUE(m_top->IsEnabled()) << c.name;
        EXPECT_TRUE(g_oSystem->IsIdle()) << c.name;
    }
}

struct SelfRelease
{
    YDKEventManager* manager = nullptr;
    std::atomic<bool> go{false};
    std::atomic<bool> released{false};
};

uint32_t ReleaseTheManager(void* argument)
{
    SelfRelease* s = static_cast<SelfRelease*>(argument);
    while (!s->go)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s->manager->Release();
    s->released = true;
    return 1;
}

TEST_F(EventManagerTest, AManagerReleasedOnItsOwnThreadDoesNotWaitForItself)
{
    SelfRelease s;
    s.manager = m_manager;
    ASSERT_TRUE(m_manager->StartProcessingThread(&ReleaseTheManager, &s, true));
    // The function now holds the last reference.
    m_manager = nullptr;
    m_ownerListener.manager = nullptr;
    s.go = true;
    ASSERT_TRUE(PumpUntil([&] { return s.released.load() && m_top->IsEnabled() && g_oSystem->IsIdle(); },
                          std::chrono::seconds(5)));
    yoreltest::PumpFor(std::chrono::milliseconds(100));
}

uint32_t Throw(void*)
{
    throw std::runtime_error("posted call fails");
}

TEST_F(EventManagerTest, AThrowingPostedCallReleasesItsWaiterAndIsLogged)
{
    std::atomic<int32_t> answer{-5};
    EXPECT_TRUE(RunOnWorker([&] { answer = m_manager->WaitForCall(m_manager->PostCall(&Throw, nullptr)); },
                            std::chrono::seconds(5)));
    EXPECT_EQ(answer.load(), 1);
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "threw an exception").empty());
    CallLog log;
    g_callLog = &log;
    EXPECT_TRUE(RunOnWorker([&] { m_manager->WaitForCall(m_manager->PostCall(&NoteCall, nullptr)); }));
    EXPECT_EQ(log.ran.size(), 1u);
    g_callLog = nullptr;
}

TEST_F(EventManagerTest, BadInputIsRefusedWithoutBlocking)
{
    EXPECT_EQ(m_manager->PostCall(nullptr, nullptr), -1);
    EXPECT_EQ(m_manager->WaitForCall(-1), 1);
    EXPECT_EQ(m_manager->WaitForCall(123456), 1);
    EXPECT_FALSE(m_manager->StartProcessingThread(nullptr, nullptr, true));
    EXPECT_FALSE(m_manager->DispatchEvent(nullptr));
    EXPECT_FALSE(m_manager->AddListener(nullptr));
    EXPECT_FALSE(yoreltest::LoggedLines(YOS_LOG_ERROR, "PostCall refused").empty());

    // Once its window is gone no call can reach the GTK thread.
    m_owner->Destroy();
    EXPECT_EQ(m_manager->PostCall(&Nothing, nullptr), -1);
    EXPECT_TRUE(RunOnWorker([&] { m_manager->PostAndWait(false); }, std::chrono::seconds(5)));
}
} // namespace
