// Casters: direct calls on the casting thread, changes during a cast, a last
// release inside a listener, serialised casts and removal from other threads.
#include "events_test_support.h"

#include <algorithm>

#include "YOSSystemImpl.h"

using eventstest::CoreTest;
using eventstest::Gate;
using eventstest::Recorder;

namespace
{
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
    std::vector<char> order;
    first.action = [&](YOSEvent*) { order.push_back('a'); };
    second.action = [&](YOSEvent*) { order.push_back('b'); };
    EXPECT_TRUE(caster->AddListener(a));
    EXPECT_TRUE(caster->AddListener(b));
    EXPECT_TRUE(caster->AddListener(a)); // once only
    EXPECT_TRUE(Cast(7));
    EXPECT_EQ(order, (std::vector<char>{'a', 'b'}));
    EXPECT_EQ(first.Calls()[0].thread, YOSGetThreadId());
    EXPECT_EQ(first.Calls()[0].sender, nullptr);
    caster->RemoveListener(a);
    caster->RemoveListener(b);
    EXPECT_FALSE(caster->HasListener(a));
    EXPECT_TRUE(Cast(8));
    EXPECT_EQ(first.Count(), 1u);
}

TEST_F(EventCasters, ChangesDuringACastTakeEffectAsTheyShould)
{
    Recorder changer, removed, added, readded;
    YDKPtr<YOSEventListener> changerListener = NewListener(&changer), removedListener = NewListener(&removed),
                             addedListener = NewListener(&added), readdedListener = NewListener(&readded);
    YOSBOOL secondRemoval = 1, hasRemoved = 1, hasReadded = 0;
    changer.action = [&](YOSEvent* event) {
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
    YOSEventCasterControl* raw = caster.Detach();
    first.action = [&](YOSEvent*) { raw->Release(); };
    EXPECT_TRUE(raw->Cast(NewEvent(nullptr, 1)));
    EXPECT_EQ(second.Count(), 1u) << "the cast went on after the last release";
    EXPECT_EQ(eventstest::CountOf(a), 1) << "the caster is gone and let go of its listeners";
    EXPECT_EQ(eventstest::CountOf(b), 1);
}

TEST_F(EventCasters, CastsAreSerialisedAcrossThreadsButNestOnOne)
{
    Recorder recorder;
    std::atomic<int> inside{0}, most{0}, nested{0};
    recorder.action = [&](YOSEvent* event) {
        const int now = ++inside;
        most = std::max(most.load(), now);
        if (event->GetCode() == 1 && nested++ == 0)
            Cast(2); // on the casting thread: nests
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --inside;
    };
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    caster->AddListener(listener);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int n = 0; n < 10; ++n)
                Cast(3);
        });
    Cast(1);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(recorder.Count(), 32u);
    EXPECT_EQ(most, 2) << "only the nested cast overlaps, on its own thread";
    caster->RemoveListener(listener);
}

TEST_F(EventCasters, OtherThreadsChangeListenersWhileOneWaitsForThem)
{
    Recorder waiting, other;
    YDKPtr<YOSEventListener> waitingListener = NewListener(&waiting), otherListener = NewListener(&other);
    Gate changed;
    std::atomic<bool> sawChange{false};
    waiting.action = [&](YOSEvent*) {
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
    EXPECT_TRUE(blocked.RemoveWhileBlocked([&] { caster->RemoveListener(removedListener); },
                                           [&] { return !caster->HasListener(removedListener); }))
        << "RemoveListener returned while the listener still ran";
    castingThread.join();
    EXPECT_TRUE(Cast(2));
    EXPECT_EQ(removed.Count(), 1u);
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
    EXPECT_TRUE(system->GetEventCaster()->Cast(NewEvent(nullptr, 5)));
    EXPECT_EQ(recorder.Ids(), std::vector<YOS_EVENT_ID>{5});
    EXPECT_TRUE(system->RemoveListener(listener));
    EXPECT_FALSE(system->HasListener(listener));
}
