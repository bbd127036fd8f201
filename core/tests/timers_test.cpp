// Timer event sources on a GLib main loop run by the test thread.
#include "events_test_support.h"

#include <glib.h>

using eventstest::CoreTest;
using eventstest::Recorder;

namespace
{
using Clock = std::chrono::steady_clock;

// Exercises timer event sources against the real clock, with the test thread doubling as the main
// loop. A tick can be dispatched while a test is inside one of the two loop-running helpers, so a
// test starts a timer, runs the loop for a while and then looks at what arrived. Most checks drain
// a queue subscribed to the timer; the one-shot test goes through a host, whose listener is called
// on another thread. The last two tests give up the sole outside reference and wait for an atomic
// flag that tells the timer has let go of its owner.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs the default main context on this thread until `done` holds or the
// deadline passes; answers `done`.
bool RunMainLoopUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const Clock::time_point end = Clock::now() + deadline;
    // The condition is asked before the clock, so one that already holds wins even when the
    // deadline has passed.
    while (!done())
    {
        if (Clock::now() >= end)
            return false;
        // The iteration does not block, because `done` may depend on another thread that would not
        // wake the context. The sleep comes only when nothing was dispatched, so a backlog is
        // worked off without pauses.
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The condition never holds, so the loop runs for the full duration and the false answer is
// dropped. Unlike a plain sleep, this lets due timeouts be dispatched.
void RunMainLoopFor(std::chrono::milliseconds duration)
{
    RunMainLoopUntil([] { return false; }, duration);
}

class Timers : public CoreTest
{
protected:
    void TearDown() override
    {
        // Lets queued stops and disconnections run before the core goes.
        RunMainLoopFor(std::chrono::milliseconds(20));
        CoreTest::TearDown();
    }
    // The interval is in milliseconds, and a null target is accepted. A failed creation is
    // recorded but does not end the test, since ASSERT cannot be used in a function that returns a
    // value.
    YDKPtr<YOSTimerEventSource> NewTimer(uint32_t interval, YOSBOOL repeating, YOSEvent* target,
                                         YOSInterface* owner = nullptr)
    {
        YDKPtr<YOSTimerEventSource> timer;
        EXPECT_TRUE(m_pEvents->CreateTimerEventSource(owner, interval, repeating, target, &timer));
        return timer;
    }
    // A running repeating timer subscribed by `queue`, whose owner tells when
    // the timer has let go of it; the caller holds the only reference.
    YOSTimerEventSource* StartedOwnedTimer(uint32_t interval, YOSEventQueue* queue, std::atomic<bool>* ownerGone)
    {
        // This local reference ends on return, so from then on the flag depends on what the timer
        // holds.
        YDKPtr<eventstest::GoneFlag> owner = eventstest::MakeNew<eventstest::GoneFlag>(ownerGone);
        YDKPtr<YOSTimerEventSource> timer = NewTimer(interval, 1, NewEvent(nullptr, 1), owner);
        timer->AddListener(queue); // the timer now holds the owner
        EXPECT_TRUE(timer->Start());
        // Detach gives up the pointer without releasing it, so the caller owes exactly one
        // Release.
        return timer.Detach();
    }
    // Events waiting in a queue, taken out.
    static int Drain(YOSEventQueue* queue)
    {
        int count = 0;
        YOSEvent* event = nullptr;
        // Peek and Pop both hand out a reference, hence two releases for one event.
        while (queue->Peek(&event))
        {
            event->Release();
            queue->Pop(&event);
            event->Release();
            ++count;
        }
        return count;
    }
};

} // namespace

TEST_F(Timers, OneShotTimerPostsItsTargetOnceAndCanBeArmedAgain)
{
    StartServices();
    YDKPtr<YOSEvent> target = NewEvent(nullptr, 77);
    YDKPtr<YOSTimerEventSource> timer = NewTimer(500, 0, target);
    YDKPtr<YOSEventHost> host = NewHost();
    Recorder recorder;
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    host->AddSource(timer, listener);
    EXPECT_FALSE(timer->IsRunning()) << "a new timer is stopped";

    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(timer->Start());
    EXPECT_TRUE(timer->IsRunning());
    ASSERT_TRUE(RunMainLoopUntil([&] { return recorder.Count() == 1; }));
    // The clock was read before Start, so the span covers the whole interval; 20 ms of the 500 are
    // left for rounding.
    EXPECT_GE(MillisecondsSince(start), 480);
    EXPECT_FALSE(timer->IsRunning());
    const eventstest::Call call = recorder.Calls()[0];
    EXPECT_EQ(call.id, 77u);
    // The inner cast matters: as untyped pointers, the timer and its event source base need not
    // have the same address.
    EXPECT_EQ(call.sender, static_cast<void*>(static_cast<YOSEventSource*>(timer.Get())))
        << "the timer writes itself in as the sender";
    EXPECT_NE(call.thread, YOSGetThreadId()) << "listeners run on the host's thread";
    // 700 ms is longer than the 500 ms interval, so a second tick would show up here.
    RunMainLoopFor(std::chrono::milliseconds(700));
    EXPECT_EQ(recorder.Count(), 1u);

    EXPECT_TRUE(timer->Start());
    ASSERT_TRUE(RunMainLoopUntil([&] { return recorder.Count() == 2; }));
    host->RemoveSource(timer, listener);
}

TEST_F(Timers, SetIntervalOnARunningTimerRestartsTheInterval)
{
    YDKPtr<YOSEventQueue> queue = NewQueue();
    YDKPtr<YOSTimerEventSource> timer = NewTimer(400, 0, NewEvent(nullptr, 1));
    timer->AddListener(queue);
    EXPECT_TRUE(timer->Start());
    RunMainLoopFor(std::chrono::milliseconds(200));
    const Clock::time_point restart = Clock::now();
    EXPECT_TRUE(timer->SetInterval(400));
    EXPECT_EQ(timer->GetInterval(), 400u);
    EXPECT_TRUE(timer->IsRunning());
    ASSERT_TRUE(RunMainLoopUntil([&] { return Drain(queue) == 1; }));
    // Without a restart the tick would come about 200 ms after the change, as 200 of the 400 ms
    // had already run. The interval set is the old one, so an equal value restarts it too.
    EXPECT_GE(MillisecondsSince(restart), 380) << "the next tick comes a full interval after the change";
    timer->RemoveListener(queue);
}

TEST_F(Timers, StartAndStopAnswers)
{
    YDKPtr<YOSEventQueue> queue = NewQueue();
    YDKPtr<YOSTimerEventSource> timer = NewTimer(30, 1, NewEvent(nullptr, 1));
    timer->AddListener(queue);
    EXPECT_FALSE(timer->Stop()) << "stopping a stopped timer";
    EXPECT_TRUE(timer->SetRepeating(1)) << "a stopped timer only stores";
    EXPECT_TRUE(timer->IsRepeating());
    EXPECT_TRUE(timer->SetInterval(20));
    EXPECT_FALSE(timer->IsRunning());

    EXPECT_TRUE(timer->Start());
    EXPECT_TRUE(timer->Start()) << "starting a running timer";
    ASSERT_TRUE(RunMainLoopUntil([&] { return Drain(queue) > 0; }));
    EXPECT_TRUE(timer->Stop());
    EXPECT_FALSE(timer->Stop());
    RunMainLoopFor(std::chrono::milliseconds(200));
    // The drain above emptied the queue and the loop did not run again before Stop. The 200 ms
    // then span ten intervals of 20 ms.
    EXPECT_EQ(Drain(queue), 0) << "a second timeout would still tick";
    timer->RemoveListener(queue);
}

TEST_F(Timers, TargetCanBeChangedAndATimerWithoutOnePostsNothing)
{
    YDKPtr<YOSEventQueue> queue = NewQueue();
    YDKPtr<YOSTimerEventSource> timer = NewTimer(5, 1, nullptr);
    timer->AddListener(queue);
    YDKPtr<YOSEvent> target;
    EXPECT_FALSE(timer->GetTarget(&target));
    EXPECT_EQ(target.Get(), nullptr);
    EXPECT_TRUE(timer->Start());
    RunMainLoopFor(std::chrono::milliseconds(60));
    EXPECT_EQ(Drain(queue), 0);
    EXPECT_TRUE(timer->IsRunning());

    YDKPtr<YOSEvent> event = NewEvent(nullptr, 3);
    EXPECT_TRUE(timer->SetTarget(event));
    ASSERT_TRUE(timer->GetTarget(&target));
    EXPECT_EQ(target.Get(), event.Get());
    // Gives back the reference GetTarget handed out; otherwise the count of 1 checked below would
    // be 2.
    target = nullptr;
    ASSERT_TRUE(RunMainLoopUntil([&] { return Drain(queue) > 0; }));
    timer->Stop();
    EXPECT_TRUE(timer->SetTarget(nullptr));
    EXPECT_EQ(eventstest::CountOf(event), 1);
    // A post naming another sender is refused.
    EXPECT_FALSE(timer->Post(NewEvent(nullptr, 4)));
    timer->RemoveListener(queue);
}

TEST_F(Timers, TimerReleasedOnAnotherThreadWhileTickingStopsOnTheMainLoop)
{
    std::atomic<bool> ownerGone{false};
    YDKPtr<YOSEventQueue> queue = NewQueue();
    YOSTimerEventSource* timer = StartedOwnedTimer(1, queue, &ownerGone);
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        YOSEvent* event = nullptr;
        // Wait for ticks, then let go while they keep coming.
        while (!queue->Peek(&event))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        event->Release();
        timer->Release();
        released = true;
    });
    // EXPECT lets the test go on to the join after a failure: destroying a thread that is still
    // joinable ends the process.
    EXPECT_TRUE(RunMainLoopUntil([&] { return released && ownerGone; }))
        << "the last outside reference stops and frees the timer";
    releaser.join();
    // Throws away ticks posted before the release, so that the next count shows later ones alone.
    Drain(queue);
    RunMainLoopFor(std::chrono::milliseconds(30));
    EXPECT_EQ(Drain(queue), 0) << "no tick after the timer went";
}

TEST_F(Timers, ReleasingARunningTimerOnTheMainThreadStopsIt)
{
    std::atomic<bool> ownerGone{false};
    YDKPtr<YOSEventQueue> queue = NewQueue();
    StartedOwnedTimer(1000, queue, &ownerGone)->Release();
    EXPECT_TRUE(RunMainLoopUntil([&] { return ownerGone.load(); }));
}
