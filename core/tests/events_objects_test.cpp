// Event objects and the event type registry: records, copies, trigger and
// wait events, and the interface contract of every kind the factory makes.
#include "events_test_support.h"

#include <cstring>
#include <deque>

#include "YOSEventHostImpl.h"
#include "YOSEventHostRegistry.h"
#include "YOSEventSourceImpl.h"

using eventstest::CoreTest;
using eventstest::Gate;
using eventstest::Recorder;

namespace
{
class EventObjects : public CoreTest
{
};

// Tests keep this on the stack, so it must be declared before the events that use it: locals go in
// reverse order, and an event let go late still calls OnTrigger. The counter is atomic because the
// last release may come from a host's thread while the test thread polls it.
struct CountingTrigger final : YOSEventTriggerCallback
{
    void OnTrigger() override { ++fired; }
    std::atomic<int> fired{0};
};

// The two ids differ in their last byte alone, so a registry that compared only part of an id
// would give both the same number and fail the first + 1 check below.
constexpr YOSGUID kTypeA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr YOSGUID kTypeB = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
} // namespace

TEST_F(EventObjects, TypeNumbersFollowFirstRegistrationFromAnyThread)
{
    // The bus type and the core's five come first.
    const uint32_t first = m_pEvents->RegisterEventType(&kTypeA);
    // Only a lower bound is checked for the first number. What matters is that the next new type
    // gets the number right after it and that registering a known type hands back its old one.
    EXPECT_GT(first, g_nYOSEventTypeApplication);
    EXPECT_EQ(m_pEvents->RegisterEventType(&kTypeB), first + 1);
    EXPECT_EQ(m_pEvents->RegisterEventType(&kTypeA), first);

    // Four threads make 200 calls each for a type that is already known, so all 800 answers must
    // be first + 1. The threads only count mismatches, and the count is read after the joins.
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < 200; ++n)
                if (m_pEvents->RegisterEventType(&kTypeB) != first + 1)
                    ++mismatches;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
    // Registering one of the core's own types again must give its fixed constant, since ids built
    // from that constant would otherwise name another type.
    EXPECT_EQ(m_pEvents->RegisterEventType(&YOS_EVENT_TYPE_SERVICE), g_nYOSEventTypeService);
}

TEST_F(EventObjects, EventKeepsItsOwnCopyOfTheRecord)
{
    struct Case
    {
        const char* name;
        uint32_t size;
        bool hasData;
    };
    const Case cases[] = {{"long form", YOS_EVENT_RECORD_LONG_SIZE, true},
                          {"short form", YOS_EVENT_RECORD_SHORT_SIZE, false}};
    int payload = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        YOS_EVENT_RECORD record = Record(nullptr, YOSMakeEventId(2, 1, 5) | 0xF0000000u, &payload);
        // Only the size is changed: the short form's record still carries the payload pointer.
        // YOSEventData therefore has to go by the size and answer null for the short form,
        // whatever the bytes behind it hold.
        record.size = c.size;
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(m_pEvents->CreateEvent(&record, &event));
        // An event that had kept a pointer to the caller's record would now report code 0 instead
        // of the id it was created with.
        record.id = 0; // the caller's record is not the event's
        const YOS_EVENT_ID id = event->GetCode();
        EXPECT_EQ(YOSEventTypeNumber(id), 2u);
        EXPECT_EQ(YOSEventGroup(id), 1u);
        EXPECT_EQ(YOSEventCode(id), 5u);
        EXPECT_EQ(id >> 28, 0xFu) << "bits 28 to 31 come back untouched";
        YOS_EVENT_RECORD* copy = event->GetData();
        EXPECT_NE(copy, &record);
        EXPECT_EQ(copy->size, c.size);
        EXPECT_EQ(YOSEventData(copy), c.hasData ? static_cast<void*>(&payload) : nullptr);
        // The copy is the event's: a holder's change is seen by every reader.
        copy->id = 42;
        EXPECT_EQ(event->GetCode(), 42u);
    }
    // A record longer than the long form (a device's record with its
    // payload after the header), for each kind of event: every byte copied.
    struct LongRecord
    {
        // The header has to be the first member: the test casts the pointer GetData returns
        // straight to LongRecord, which works only if both start at the same address.
        YOS_EVENT_RECORD head;
        uint8_t tail[203];
    } big{};
    big.head = Record(nullptr, YOSMakeEventId(2, 1, 6), &payload);
    // The size tells the factory how many bytes to copy. It is set after the header is assigned,
    // because that assignment overwrites the size with the one Record filled in.
    big.head.size = sizeof(big);
    // The bytes run 1, 8, 15 and so on, modulo 256. As 7 is odd, no value repeats within 256
    // steps, so all 203 bytes differ and a copy that is shifted or cut short shows up as wrong
    // bytes.
    for (size_t i = 0; i < sizeof(big.tail); ++i)
        big.tail[i] = uint8_t(i * 7 + 1);
    CountingTrigger trigger;
    YDKPtr<YOSEvent> plain, fired;
    YDKPtr<YOSWaitEvent> waited;
    ASSERT_TRUE(m_pEvents->CreateEvent(&big.head, &plain));
    ASSERT_TRUE(m_pEvents->CreateTriggerEvent(&big.head, &trigger, &fired));
    ASSERT_TRUE(m_pEvents->CreateWaitEvent(&big.head, &waited));
    // Wiping the source after the three events exist shows that they own their bytes. An event
    // still reading from here would find zeros and count 202 wrong bytes: only index 73 has the
    // pattern value 0, as 73 * 7 + 1 is 512.
    std::memset(big.tail, 0, sizeof(big.tail));
    // The wait event needs the cast because the braced list must hold one pointer type for the
    // loop to deduce it.
    for (YOSEvent* event : {plain.Get(), fired.Get(), static_cast<YOSEvent*>(waited.Get())})
    {
        const auto* copy = reinterpret_cast<const LongRecord*>(event->GetData());
        // This check has to stop the test on failure: with a smaller copy, the loop below would
        // read the tail past the end of the event's memory.
        ASSERT_EQ(sizeof(LongRecord), copy->head.size);
        EXPECT_EQ(YOSEventData(&copy->head), &payload);
        // Wrong bytes are added up and compared once, so a broken copy gives one failure with a
        // count instead of up to 203 messages.
        size_t wrong = 0;
        for (size_t i = 0; i < sizeof(copy->tail); ++i)
            wrong += copy->tail[i] != uint8_t(i * 7 + 1) ? 1 : 0;
        EXPECT_EQ(0u, wrong);
    }
}

TEST_F(EventObjects, EveryKindKeepsTheInterfaceContract)
{
    Recorder recorder;
    CountingTrigger trigger;
    // One record serves all three event kinds, which works because each event takes its own copy
    // at creation.
    const YOS_EVENT_RECORD record = Record(nullptr, 1);
    YDKPtr<YOSEvent> event, triggerEvent;
    YDKPtr<YOSWaitEvent> waitEvent;
    YDKPtr<YOSTimerEventSource> timer;
    YDKPtr<YOSEventCasterControl> caster;
    ASSERT_TRUE(m_pEvents->CreateEvent(&record, &event));
    ASSERT_TRUE(m_pEvents->CreateTriggerEvent(&record, &trigger, &triggerEvent));
    ASSERT_TRUE(m_pEvents->CreateWaitEvent(&record, &waitEvent));
    ASSERT_TRUE(m_pEvents->CreateTimerEventSource(nullptr, 100, 1, event, &timer));
    ASSERT_TRUE(m_pEvents->CreateEventCasterControl(&caster));
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventHost> host = NewHost();
    YDKPtr<YOSEventListener> listener = NewListener(&recorder, 1);
    YDKPtr<YOSEventQueue> queue = NewQueue();

    // Kinds that extend another interface are listed with both ids. A wait event, for example, has
    // to answer as a plain event too, since it is posted through sources that know only YOSEvent.
    yoreltest::ExpectInterfaceContract(m_pEvents, {IID_YOSEventFactory});
    yoreltest::ExpectInterfaceContract(event, {IID_YOSEvent});
    yoreltest::ExpectInterfaceContract(triggerEvent, {IID_YOSEvent});
    yoreltest::ExpectInterfaceContract(waitEvent, {IID_YOSWaitEvent, IID_YOSEvent});
    yoreltest::ExpectInterfaceContract(timer, {IID_YOSTimerEventSource, IID_YOSEventSource});
    yoreltest::ExpectInterfaceContract(caster, {IID_YOSEventCasterControl, IID_YOSEventCaster});
    yoreltest::ExpectInterfaceContract(source, {IID_YOSEventSource, IID_YOSEventProcessor});
    yoreltest::ExpectInterfaceContract(host, {IID_YOSEventHost});
    yoreltest::ExpectInterfaceContract(listener, {IID_YOSEventListener});
    yoreltest::ExpectInterfaceContract(queue, {IID_YOSEventQueue});
    // The last argument of NewListener carries the request for a lock: 1 has a non-zero low byte
    // and gives a synchronized listener, while 0x100 is non-zero as a whole but has a low byte of
    // 0 and gives none.
    EXPECT_TRUE(listener->IsSynchronized());
    EXPECT_FALSE(NewListener(&recorder, 0x100)->IsSynchronized()) << "only the low byte asks for a lock";
    // The trigger event is still held by its pointer here, and asking it for interfaces must leave
    // its count balanced. One release too many would already have fired the trigger.
    EXPECT_EQ(trigger.fired, 0);
}

TEST_F(EventObjects, QueueHandsEventsOutInOrderAndNullEndsAWait)
{
    YDKPtr<YOSEventQueue> queue = NewQueue();
    YDKPtr<YOSEvent> peeked;
    // Peek answers at once on an empty queue, whereas Pop would put this thread to sleep with
    // nobody left to wake it.
    EXPECT_FALSE(queue->Peek(&peeked));
    EXPECT_EQ(peeked.Get(), nullptr);

    YDKPtr<YOSEvent> first = NewEvent(nullptr, 1), second = NewEvent(nullptr, 2);
    queue->Push(first);
    queue->Push(second);
    // The two references are the local pointer's and the queue's own: Push leaves the caller's
    // reference with the caller.
    EXPECT_EQ(eventstest::CountOf(first), 2) << "the queue holds a reference";
    // Peek leaves the event in the queue, so the Pop that follows must return the same one. The
    // peeked pointer has a reference of its own, dropped before going on.
    ASSERT_TRUE(queue->Peek(&peeked));
    EXPECT_EQ(peeked.Get(), first.Get());
    peeked = nullptr;

    YOSEvent* popped = nullptr;
    ASSERT_TRUE(queue->Pop(&popped));
    EXPECT_EQ(popped, first.Get());
    // Pop hands the queue's reference to the caller, who has to release it.
    popped->Release();

    // A popper waiting on an empty queue wakes for a null entry.
    ASSERT_TRUE(queue->Pop(&popped));
    // This empties the queue for the waiting case. The release also matters at the end of the
    // test, where the count of the second event is expected to be back at 1.
    popped->Release();
    std::atomic<bool> woke{false};
    std::thread popper([&] {
        // The out pointer starts as a non-null dummy, so finding null afterwards proves that Pop
        // wrote it even though it returned false.
        YOSEvent* event = reinterpret_cast<YOSEvent*>(1);
        EXPECT_FALSE(queue->Pop(&event));
        EXPECT_EQ(event, nullptr);
        woke = true;
    });
    // It makes no difference whether the popper is already asleep: an entry pushed early is found
    // by its first check, a later one wakes it.
    queue->Push(nullptr);
    popper.join();
    EXPECT_TRUE(woke);

    // Events left in a queue go with it.
    queue->Push(second);
    // Dropping the last reference destroys the queue. No thread may still be waiting in it at this
    // point, which the join above ensures.
    queue = nullptr;
    EXPECT_EQ(eventstest::CountOf(second), 1);
}

TEST_F(EventObjects, TriggerFiresOnceAfterThePosterAndBothHostsLetGo)
{
    StartServices();
    Recorder first, second;
    Gate release;
    // The second host stays inside its listener until the gate opens and so keeps its reference to
    // the event. That makes the moment before the trigger fires observable.
    second.action = [&](YOSEvent*) { release.Wait(); };
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventHost> hostA = NewHost(), hostB = NewHost();
    YDKPtr<YOSEventListener> listenerA = NewListener(&first), listenerB = NewListener(&second);
    hostA->AddSource(source, listenerA);
    hostB->AddSource(source, listenerB);

    CountingTrigger trigger;
    const YOS_EVENT_RECORD record = Record(source, 9);
    // A raw pointer is used so that the poster's reference goes at a chosen point, right after the
    // post, and not at the end of the test.
    YOSEvent* event = nullptr;
    ASSERT_TRUE(m_pEvents->CreateTriggerEvent(&record, &trigger, &event));
    EXPECT_TRUE(source->Post(event));
    event->Release();
    // Both listeners must have been entered before a count of 0 means anything. The recorder
    // counts a call before it runs its action, so this wait returns even though the second
    // listener is blocked.
    ASSERT_TRUE(first.WaitForCount(1));
    ASSERT_TRUE(second.WaitForCount(1));
    EXPECT_EQ(trigger.fired, 0) << "the second host still dispatches it";
    release.Open();
    // The last reference goes on a host's thread some time after its listener returns, so the test
    // has to poll here.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return trigger.fired == 1; }));

    hostA->RemoveSource(source, listenerA);
    hostB->RemoveSource(source, listenerB);
    // Unsubscribing both hosts must not fire the trigger a second time.
    EXPECT_EQ(trigger.fired, 1);
}

TEST_F(EventObjects, WaitReturnsAtOnceWithoutHostsAndAfterEverySubscribedHostDispatched)
{
    YDKPtr<YOSEventSource> source = NewSource();
    const YOS_EVENT_RECORD record = Record(source, 3);
    {
        YDKPtr<YOSWaitEvent> event;
        ASSERT_TRUE(m_pEvents->CreateWaitEvent(&record, &event));
        // With no queue subscribed the post still succeeds, and nothing keeps a reference that
        // Wait would have to wait for.
        EXPECT_TRUE(source->Post(event));
        event->Wait(); // nobody took it: returns at once
    }

    StartServices();
    Recorder first, second;
    Gate releaseFirst, releaseSecond;
    first.action = [&](YOSEvent*) { releaseFirst.Wait(); };
    second.action = [&](YOSEvent*) { releaseSecond.Wait(); };
    YDKPtr<YOSEventHost> hostA = NewHost(), hostB = NewHost();
    YDKPtr<YOSEventListener> listenerA = NewListener(&first), listenerB = NewListener(&second);
    hostA->AddSource(source, listenerA);
    hostB->AddSource(source, listenerB);

    YDKPtr<YOSWaitEvent> event;
    ASSERT_TRUE(m_pEvents->CreateWaitEvent(&record, &event));
    EXPECT_TRUE(source->Post(event));
    Gate waited;
    // Wait blocks its caller, so it runs on a thread of its own while the test thread opens the
    // gates one by one.
    std::thread poster([&] {
        event->Wait();
        waited.Open();
    });
    ASSERT_TRUE(first.WaitForCount(1));
    ASSERT_TRUE(second.WaitForCount(1));
    releaseFirst.Open();
    // Two references are left once the first host has let go: the local pointer's and the second
    // host's. Without this step the next check could pass merely because the first host was still
    // busy.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return eventstest::CountOf(event) == 2; }));
    EXPECT_FALSE(waited.IsOpen()) << "the second host still holds the event";
    releaseSecond.Open();
    EXPECT_TRUE(waited.Wait());
    poster.join();
    // Only the local pointer is left when Wait returns, so the hosts had released the event and
    // not just finished their listeners' calls.
    EXPECT_EQ(eventstest::CountOf(event), 1);

    hostA->RemoveSource(source, listenerA);
    hostB->RemoveSource(source, listenerB);
}

// The first host may be done with a wait event before the source has handed
// it to the next: the poster still waits for that next one.
TEST_F(EventObjects, AWaitOutlastsAFirstHostThatIsDoneBeforeTheNextTakesTheEvent)
{
    StartServices();
    YDKPtr<YOSEventSource> source = NewSource();
    const YOS_EVENT_RECORD record = Record(source, 3);
    YDKPtr<YOSWaitEvent> event;
    ASSERT_TRUE(m_pEvents->CreateWaitEvent(&record, &event));
    Recorder first, second;
    Gate releaseFirst, releaseSecond;
    first.action = [&](YOSEvent*) { releaseFirst.Wait(); };
    second.action = [&](YOSEvent*) { releaseSecond.Wait(); };
    // Asked on the posting thread before the second host gets the event: it
    // lets the first host finish and let go first.
    struct AfterTheFirst final : YOSEventQueueFilter
    {
        bool WantsEvent(YOSEvent* posted) override
        {
            // If the first host never gets the event, the filter still lets the post go on. The
            // flag then stays false and the test fails on it instead of hanging.
            if (!first->WaitForCount(1))
                return true;
            // The count is taken while the first host is still held in its listener. It includes
            // references of the post in progress, so the test looks for a drop by one rather than
            // for a fixed number.
            const int32_t held = eventstest::CountOf(posted);
            releaseFirst->Open();
            waitedForFirst = yoreltest::WaitFor([&] { return eventstest::CountOf(posted) == held - 1; });
            return true;
        }
        Recorder* first;
        Gate* releaseFirst;
        bool waitedForFirst = false;
    };
    AfterTheFirst filter;
    filter.first = &first;
    filter.releaseFirst = &releaseFirst;
    YDKPtr<YOSEventHost> hostA = NewHost(), hostB = NewHost();
    YDKPtr<YOSEventListener> listenerA = NewListener(&first), listenerB = NewListener(&second);
    // The first host has to be subscribed before the filtered one: the filter waits for the first
    // listener's call, so the source must already have handed that host the event when it asks.
    hostA->AddSource(source, listenerA);
    ASSERT_TRUE(static_cast<YOSEventHostImpl*>(hostB.Get())->AddFilteredSource(source, listenerB, &filter));

    EXPECT_TRUE(source->Post(event));
    // This confirms that the first host had let go before the second was given the event, which is
    // the situation the rest of the test depends on.
    EXPECT_TRUE(filter.waitedForFirst);
    Gate waited;
    std::thread poster([&] {
        event->Wait();
        waited.Open();
    });
    ASSERT_TRUE(second.WaitForCount(1));
    // The 300 ms only give a Wait that ends too early time to show itself. It cannot delay a
    // correct run in any other way, because the second listener stays blocked until its gate
    // opens.
    EXPECT_FALSE(waited.Wait(std::chrono::milliseconds(300))) << "the second host still holds the event";
    releaseSecond.Open();
    EXPECT_TRUE(waited.Wait());
    poster.join();

    hostA->RemoveSource(source, listenerA);
    hostB->RemoveSource(source, listenerB);
}

TEST_F(EventObjects, DefaultHostExistsFromCoreStartToShutdown)
{
    YDKPtr<YOSEventHost> current, again;
    // The services are not started in this test, so the default host has to exist without them.
    // Asking twice must give the same object, and a created host must be a different one.
    ASSERT_TRUE(m_pEvents->GetCurrentEventHost(&current));
    ASSERT_TRUE(m_pEvents->GetCurrentEventHost(&again));
    EXPECT_EQ(current.Get(), again.Get());
    YDKPtr<YOSEventHost> other = NewHost();
    EXPECT_NE(other.Get(), current.Get());
}

TEST_F(EventObjects, EntriesPutBackWakeAWaiterEach)
{
    // Two poppers asleep, two entries put back at once: each popper gets one.
    YDKPtr<YOSEventQueue> queue = NewQueue();
    YOSEventQueueImpl* impl = static_cast<YOSEventQueueImpl*>(queue.Get());
    std::atomic<int> popped{0};
    std::vector<std::thread> poppers;
    for (int i = 0; i < 2; ++i)
        poppers.emplace_back([&] {
            YOSEvent* event = nullptr;
            // The result is ignored because a null entry makes Pop return false. The test counts
            // only that the call returned.
            queue->Pop(&event);
            ++popped;
        });
    // Only gives the poppers time to fall asleep; were they not yet, they
    // find the entries without a wake and the test passes either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::deque<YOSEvent*> back{nullptr, nullptr};
    impl->PushFront(back);
    // A single wake for both entries would leave one popper asleep and the count at 1. The limit
    // turns that into a failure, and the pushes below supply as many null entries as there are
    // poppers still asleep.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return popped.load() == 2; }, std::chrono::seconds(10)));
    // A popper left asleep is let go so the test can end.
    for (int i = popped.load(); i < 2; ++i)
        queue->Push(nullptr);
    for (std::thread& popper : poppers)
        popper.join();
}

TEST_F(EventObjects, EveryPushedEventReachesExactlyOnePopperWhateverWayItWaits)
{
    // Pushers and poppers of every kind at once: a wake-up lost between a
    // popper's check and its wait would leave an event behind or a popper
    // asleep; the deadline below catches both.
    YDKPtr<YOSEventQueue> queue = NewQueue();
    YOSEventQueueImpl* impl = static_cast<YOSEventQueueImpl*>(queue.Get());
    constexpr int kPushers = 3;
    constexpr int kPerPusher = 3000;
    constexpr int kPoppers = 3;
    // There is one slot for each of the 3 * 3000 = 9000 events. The counters are atomic since
    // several poppers write to the vector at the same time.
    std::vector<std::atomic<int>> seen(kPushers * kPerPusher);
    std::atomic<int> timeouts{0};
    auto take = [&](YOSEvent* event) {
        // The payload pointer is never followed: it carries the event's index. Event 5 of pusher
        // 2, for instance, has index 2 * 3000 + 5 = 6005.
        seen[reinterpret_cast<uintptr_t>(YOSEventData(event->GetData()))]++;
        event->Release();
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        YOSEvent* event = nullptr;
        while (queue->Pop(&event))
            take(event);
    });
    threads.emplace_back([&] {
        for (;;)
        {
            YOSEvent* event = nullptr;
            bool timedOut = false;
            // PopWithin has three outcomes: an event, a time-out that sends this popper round
            // again, or false without a time-out, which is the null entry that ends it. The short
            // limit makes waits run out in the middle of pushes.
            if (impl->PopWithin(1, &event, &timedOut))
                take(event);
            else if (timedOut)
                ++timeouts;
            else
                return;
        }
    });
    threads.emplace_back([&] {
        std::deque<YOSEvent*> batch;
        for (;;)
        {
            impl->PopAll(batch);
            while (!batch.empty())
            {
                YOSEvent* event = batch.front();
                batch.pop_front();
                // PopAll may take several null entries in one batch. This popper uses up one and
                // puts the remainder back. With all three in its batch, two return to the queue;
                // without that the other poppers would sleep on and the joins would hang.
                if (event == nullptr)
                {
                    // The others' null entries go back for them.
                    impl->PushFront(batch);
                    return;
                }
                take(event);
            }
        }
    });
    std::vector<std::thread> pushers;
    for (int p = 0; p < kPushers; ++p)
        pushers.emplace_back([&, p] {
            for (int i = 0; i < kPerPusher; ++i)
            {
                // The local pointer drops its reference at the end of each turn, so from then on
                // the event lives only through the queue and the popper that takes it.
                YDKPtr<YOSEvent> event =
                    NewEvent(nullptr, 1, reinterpret_cast<void*>(static_cast<uintptr_t>(p * kPerPusher + i)));
                queue->Push(event);
            }
        });
    for (std::thread& pusher : pushers)
        pusher.join();
    EXPECT_TRUE(yoreltest::WaitFor([&] {
        for (auto& count : seen)
            if (count.load() == 0)
                return false;
        return true;
    }));
    // One null entry goes in for each popper, and only after the wait for all events, so a popper
    // that ends early cannot be the reason an event was missed.
    for (int i = 0; i < kPoppers; ++i)
        queue->Push(nullptr);
    for (std::thread& thread : threads)
        thread.join();
    // The wait above only asked for non-zero counts. Requiring exactly 1 also catches an event
    // handed to two poppers.
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i].load(), 1) << "event " << i;

    // An empty queue's limited wait ends as a time-out, not as a null entry.
    YOSEvent* event = reinterpret_cast<YOSEvent*>(1);
    bool timedOut = false;
    EXPECT_FALSE(impl->PopWithin(20, &event, &timedOut));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(event, nullptr);
}
