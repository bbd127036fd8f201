// Casters: direct calls on the casting thread, changes during a cast, a last
// release inside a listener, casts of several threads and removal from other
// threads.
#include "events_test_support.h"

#include <algorithm>

#include "YOSSystemImpl.h"

using eventstest::CoreTest;
using eventstest::Gate;
using eventstest::Recorder;

namespace
{
// Exercises an event caster, which calls its listeners directly on the thread that casts.
// Recorders log the calls that reach their listeners and can run an action, which lets a test
// change or release the caster, or cast again, in the middle of a cast. Changes made during a cast
// settle without breaking it, casts on different threads don't wait for each other, and a removal
// from another thread waits for a call in progress. The caster is a fixture member and outlives
// the recorders in a test body, so tests remove their listeners before they end.
class EventCasters : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ASSERT_TRUE(m_pEvents->CreateEventCasterControl(&caster));
    }
    void TearDown() override
    {
        // Let go before the base class tears down, so the caster doesn't outlive what it was made
        // from.
        caster = nullptr;
        CoreTest::TearDown();
    }
    YOSBOOL Cast(YOS_EVENT_ID id) { return caster->Cast(NewEvent(nullptr, id)); }

    YDKPtr<YOSEventCasterControl> caster;
};
} // namespace

TEST_F(EventCasters, ListenersRunOnTheCastingThreadInOrder)
{
    Recorder first, second;
    YDKPtr<YOSEventListener> a = NewListener(&first), b = NewListener(&second);
    // Needs no lock, because both actions run inside Cast on this thread.
    std::vector<char> order;
    first.action = [&](YOSEvent*) { order.push_back('a'); };
    second.action = [&](YOSEvent*) { order.push_back('b'); };
    EXPECT_TRUE(caster->AddListener(a));
    EXPECT_TRUE(caster->AddListener(b));
    // Adding a listener twice answers true but keeps one entry; the order is a, b and not a, b, a.
    EXPECT_TRUE(caster->AddListener(a)); // once only
    EXPECT_TRUE(Cast(7));
    EXPECT_EQ(order, (std::vector<char>{'a', 'b'}));
    EXPECT_EQ(first.Calls()[0].thread, YOSGetThreadId());
    EXPECT_EQ(first.Calls()[0].sender, nullptr);
    caster->RemoveListener(a);
    caster->RemoveListener(b);
    EXPECT_FALSE(caster->HasListener(a));
    // A cast that reaches no listener still succeeds.
    EXPECT_TRUE(Cast(8));
    EXPECT_EQ(first.Count(), 1u);
}

TEST_F(EventCasters, ChangesDuringACastTakeEffectAsTheyShould)
{
    Recorder changer, removed, added, readded;
    YDKPtr<YOSEventListener> changerListener = NewListener(&changer), removedListener = NewListener(&removed),
                             addedListener = NewListener(&added), readdedListener = NewListener(&readded);
    // Each flag starts as the opposite of what is expected, so the checks fail if the action never
    // runs.
    YOSBOOL secondRemoval = 1, hasRemoved = 1, hasReadded = 0;
    changer.action = [&](YOSEvent* event) {
        // Changes are made only during event 1; event 2 then shows the settled state.
        if (event->GetCode() != 1)
            return;
        caster->RemoveListener(removedListener);
        secondRemoval = caster->RemoveListener(removedListener);
        hasRemoved = caster->HasListener(removedListener);
        caster->AddListener(addedListener);
        // Removed and added again within the cast: it stays.
        caster->RemoveListener(readdedListener);
        caster->AddListener(readdedListener);
        hasReadded = caster->HasListener(readdedListener);
    };
    // The changer is added first, so it acts before the cast has come to the other two.
    caster->AddListener(changerListener);
    caster->AddListener(removedListener);
    caster->AddListener(readdedListener);

    EXPECT_TRUE(Cast(1));
    EXPECT_EQ(secondRemoval, 0) << "its removal was already pending";
    EXPECT_FALSE(hasRemoved) << "pending removal hides it";
    EXPECT_TRUE(hasReadded);
    EXPECT_EQ(removed.Count(), 0u) << "skipped for the rest of the cast";
    EXPECT_EQ(added.Count(), 0u) << "added during the cast: not called by it";
    EXPECT_EQ(readded.Count(), 1u);
    EXPECT_FALSE(caster->HasListener(removedListener));
    // Only the test's own pointer is left, so the caster has dropped its reference.
    EXPECT_EQ(eventstest::CountOf(removedListener), 1) << "removed when the cast ended";

    EXPECT_TRUE(Cast(2));
    EXPECT_EQ(added.Ids(), std::vector<YOS_EVENT_ID>{2});
    EXPECT_EQ(readded.Count(), 2u);
    for (YOSEventListener* listener : {changerListener.Get(), addedListener.Get(), readdedListener.Get()})
        caster->RemoveListener(listener);
}

TEST_F(EventCasters, LastReleaseInsideAListenerDeletesAfterTheCast)
{
    Recorder first, second;
    YDKPtr<YOSEventListener> a = NewListener(&first), b = NewListener(&second);
    caster->AddListener(a);
    caster->AddListener(b);
    // Detach gives up the pointer without releasing it, which leaves raw with the only reference.
    // The listener drops that one during the cast, so raw must not be used after Cast returns.
    YOSEventCasterControl* raw = caster.Detach();
    first.action = [&](YOSEvent*) { raw->Release(); };
    EXPECT_TRUE(raw->Cast(NewEvent(nullptr, 1)));
    EXPECT_EQ(second.Count(), 1u) << "the cast went on after the last release";
    EXPECT_EQ(eventstest::CountOf(a), 1) << "the caster is gone and let go of its listeners";
    EXPECT_EQ(eventstest::CountOf(b), 1);
}

// A thread that holds a lock the listeners take (the GDK lock) casts while a
// listener of another thread's cast waits for that lock: the cast runs at
// once instead of waiting for the other cast to end. A listener casting on
// its own thread nests.
TEST_F(EventCasters, ACastRunsWhileAnotherThreadsListenerWaitsForTheCaster)
{
    Recorder recorder;
    // Held by this thread during its cast while the worker's listener tries to get it.
    std::mutex gdk;
    Gate entered;
    std::atomic<bool> gotLock{false};
    std::atomic<int> nested{0};
    recorder.action = [&](YOSEvent* event) {
        if (event->GetCode() == 1)
        {
            entered.Open();
            // Polled: a lock that waited for ever would hang the old caster.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Gives up after 10 seconds. If Cast(2) waited for Cast(1) to end, this thread would
            // never unlock in that time, gotLock would stay false and the test would fail instead
            // of hanging.
            while (!gotLock && std::chrono::steady_clock::now() < end)
            {
                if (gdk.try_lock())
                {
                    gotLock = true;
                    gdk.unlock();
                }
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        else if (event->GetCode() == 2 && nested++ == 0)
            Cast(3);
    };
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    caster->AddListener(listener);
    gdk.lock();
    std::thread worker([&] { Cast(1); });
    // Makes sure that the worker is inside its listener before the second cast starts; otherwise
    // the two might not overlap.
    ASSERT_TRUE(entered.Wait());
    // Runs the listener on this thread while the worker still polls, and nests one more cast for
    // event 3. The lock is released only after both have returned.
    EXPECT_TRUE(Cast(2));
    gdk.unlock();
    worker.join();
    EXPECT_TRUE(gotLock) << "the cast waited for the other thread's cast to end";
    std::vector<YOS_EVENT_ID> ids = recorder.Ids();
    // Sorted because the check is about which events arrived, not in which order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<YOS_EVENT_ID>{1, 2, 3}));
    caster->RemoveListener(listener);
}

TEST_F(EventCasters, OtherThreadsChangeListenersWhileOneWaitsForThem)
{
    Recorder waiting, other;
    YDKPtr<YOSEventListener> waitingListener = NewListener(&waiting), otherListener = NewListener(&other);
    Gate changed;
    std::atomic<bool> sawChange{false};
    waiting.action = [&](YOSEvent*) {
        // If the caster kept its own lock while calling listeners, this thread would block in
        // AddListener, the gate would stay shut and the 10 second wait would answer false.
        std::thread changer([&] {
            caster->AddListener(otherListener);
            caster->RemoveListener(otherListener);
            caster->HasListener(otherListener);
            changed.Open();
        });
        sawChange = changed.Wait(std::chrono::seconds(10));
        changer.join();
    };
    caster->AddListener(waitingListener);
    EXPECT_TRUE(Cast(1));
    EXPECT_TRUE(sawChange);
    EXPECT_FALSE(caster->HasListener(otherListener));
    // Added and removed again within one cast, so it is never called.
    EXPECT_EQ(other.Count(), 0u);
    caster->RemoveListener(waitingListener);
}

TEST_F(EventCasters, RemovalFromAnotherThreadWaitsForTheCallInProgress)
{
    Recorder removed, later;
    eventstest::BlockedCall blocked(removed);
    YDKPtr<YOSEventListener> removedListener = NewListener(&removed), laterListener = NewListener(&later);
    caster->AddListener(removedListener);
    caster->AddListener(laterListener);
    std::thread castingThread([&] { Cast(1); });
    // The first function removes the listener, the second tells that the removal has registered:
    // HasListener already answers false while RemoveListener still waits. Returning early would
    // let a caller destroy things the running listener still uses.
    EXPECT_TRUE(blocked.RemoveWhileBlocked([&] { caster->RemoveListener(removedListener); },
                                           [&] { return !caster->HasListener(removedListener); }))
        << "RemoveListener returned while the listener still ran";
    castingThread.join();
    EXPECT_TRUE(Cast(2));
    EXPECT_EQ(removed.Count(), 1u);
    // The later listener got both events, so the removal didn't cut the first cast short.
    EXPECT_EQ(later.Count(), 2u);
    caster->RemoveListener(laterListener);
}

TEST_F(EventCasters, SystemServiceCastsThroughItsCaster)
{
    Recorder recorder;
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    YOSSystemImpl* system = g_pYOSSystem.Get();
    EXPECT_TRUE(system->AddListener(listener));
    EXPECT_TRUE(system->HasListener(listener));
    // The listener was added to the system service and is reached through its caster, so both work
    // on the same list.
    EXPECT_TRUE(system->GetEventCaster()->Cast(NewEvent(nullptr, 5)));
    EXPECT_EQ(recorder.Ids(), std::vector<YOS_EVENT_ID>{5});
    EXPECT_TRUE(system->RemoveListener(listener));
    EXPECT_FALSE(system->HasListener(listener));
}
