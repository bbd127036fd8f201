// Posting through sources and dispatching on hosts: pre-filters, hooks,
// refusing queues, host threads that follow the core's services, changes
// during dispatch, the removal guarantee and the deadlock it used to cost.
#include "events_test_support.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "YOSCoreFunctions.h"
#include "YOSDebugImpl.h"
#include "YOSEventSourceImpl.h"
#include "YOSEventHostImpl.h"
#include "YOSObject.h"
#include "YOSThreadImpl.h"

using eventstest::CoreTest;
using eventstest::Gate;
using eventstest::Recorder;

namespace
{
class EventSources : public CoreTest
{
};

struct Filter final : YOSEventSourceCallback
{
    explicit Filter(YOSBOOL answer) : answer(answer) {}
    YOSBOOL OnPost(YOSEvent*) override
    {
        ++calls;
        return answer;
    }
    YOSBOOL answer;
    // A plain integer is enough, as the tests with this filter post from a single thread and
    // OnPost runs on the posting thread.
    int calls = 0;
};

// A hook that answers as told and counts what it saw.
class Hook final : public yoreldouble::Counted<YOSEventHook>
{
public:
    explicit Hook(YOSBOOL answer) : m_answer(answer) {}
    YOSBOOL HookEvent(YOSEvent*) override
    {
        ++seen;
        return m_answer;
    }
    // The counter is public and atomic so that a test can read it whichever thread the posts come
    // from.
    std::atomic<int> seen{0};

private:
    YOSBOOL m_answer;
};

// A queue that refuses everything, as a full or closing queue would.
class RefusingQueue final : public yoreldouble::Counted<YOSEventQueue>
{
public:
    // The attempt is counted before it is refused, so a test can tell a queue that said no from
    // one that was never offered the event.
    YOSBOOL Push(YOSEvent*) override
    {
        ++pushed;
        return 0;
    }
    YOSBOOL Pop(YOSEvent** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL Peek(YOSEvent** out) override { return Pop(out); }
    std::atomic<int> pushed{0};
};

// Hosts of the core's own while its services run: the default host, the
// system service's activity host, the application manager's and that of its
// message object.
constexpr int kCoreServiceHosts = 4;

// The names of the running "Event Host" threads.
int RunningEventHostThreads()
{
    YOSList* list = nullptr;
    g_pYOSThreadManager->GetThreads(YOS_THREAD_STATE_RUNNING, 0, &list);
    int count = 0;
    YOSInterface* element = nullptr;
    // PopHead hands over a reference with each element, so every element is released whether or
    // not its name matches, and the list itself is released at the end. Hosts share one thread
    // name, so only their total can be checked.
    while (list->PopHead(&element))
    {
        YOSString* name = nullptr;
        if (static_cast<YOSThread*>(element)->GetName(&name))
        {
            count += name->IsEqual(L"Event Host") ? 1 : 0;
            name->Release();
        }
        element->Release();
    }
    list->Release();
    return count;
}
} // namespace

TEST_F(EventSources, PostRunsFilterThenHooksThenQueues)
{
    struct Case
    {
        const char* name;
        YOSBOOL filter;       // the pre-filter's answer
        YOSBOOL firstHook;    // the first hook's answer
        YOSBOOL expected;     // Post's answer
        int secondHookSeen;   // whether the second hook saw the event
        int queued;           // events in the queue afterwards
    };
    const Case cases[] = {
        {"everything lets it through", 1, 1, 1, 1, 1},
        {"the pre-filter refuses", 0, 1, 0, 0, 0},
        {"the first hook swallows", 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The filter is an ordinary local, not a counted object, and is declared before the source
        // so that it is still there when the source goes.
        Filter filter(c.filter);
        YDKPtr<YOSEventSource> source = NewSource(nullptr, &filter);
        // Hooks are managed through the processor interface, which the same source object also
        // answers to.
        YDKPtr<YOSEventProcessor> processor;
        ASSERT_TRUE(source.QueryInterface(processor));
        YDKPtr<Hook> first = eventstest::MakeNew<Hook>(c.firstHook), second = eventstest::MakeNew<Hook>(YOSBOOL(1));
        processor->AddHook(first);
        processor->AddHook(first); // once only
        processor->AddHook(second);
        YDKPtr<YOSEventQueue> queue = NewQueue();
        source->AddListener(queue);

        EXPECT_EQ(Post(source, 5), c.expected);
        EXPECT_EQ(filter.calls, 1);
        // A refusing pre-filter ends the post before the hooks are asked. The hook was added
        // twice, so a count of 1 in the other rows also shows that the second add had no effect.
        EXPECT_EQ(first->seen, c.filter ? 1 : 0);
        EXPECT_EQ(second->seen, c.secondHookSeen);
        int queued = 0;
        YDKPtr<YOSEvent> event;
        // One Peek is enough to tell 0 from 1 here, as the case made a single post.
        if (queue->Peek(&event))
            ++queued;
        EXPECT_EQ(queued, c.queued);

        // A single removal has to undo the double add.
        processor->RemoveHook(first);
        processor->RemoveHook(second);
        source->RemoveListener(queue);
    }
}

// Detaching the pre-filter waits for its calls on other threads, not for the
// detaching thread's own call, and every later post is refused unfiltered.
TEST_F(EventSources, DetachingThePreFilterWaitsForOtherThreadsCallsOnly)
{
    struct Blocking final : YOSEventSourceCallback
    {
        YOSBOOL OnPost(YOSEvent*) override
        {
            ++calls;
            // The pointer is set only in the case that detaches from inside. There DetachCallback
            // must recognise its caller's own call, for which it would otherwise wait for ever.
            if (source != nullptr)
                source->DetachCallback(); // from inside its own call
            entered.Open();
            release.Wait();
            return 1;
        }
        std::atomic<int> calls{0};
        YOSEventSourceCoreImpl* source = nullptr;
        Gate entered;
        Gate release;
    };
    for (const bool fromInside : {false, true})
    {
        SCOPED_TRACE(fromInside ? "detached inside the call" : "detached by another thread");
        Blocking filter;
        YDKPtr<YOSEventSource> source = NewSource(nullptr, &filter);
        YOSEventSourceCoreImpl* core = dynamic_cast<YOSEventSourceCoreImpl*>(source.Get());
        ASSERT_NE(core, nullptr);
        YDKPtr<YOSEventQueue> queue = NewQueue();
        source->AddListener(queue);
        if (fromInside)
        {
            filter.source = core;
            // The gate is opened beforehand because the post, and so the filter's call, runs on
            // this very thread: nobody else would open it.
            filter.release.Open();
            EXPECT_EQ(Post(source, 5), 1) << "the call in progress goes on";
        }
        else
        {
            // The start value 2 is neither of the answers Post gives, so a result that was never
            // written cannot pass for one.
            std::atomic<YOSBOOL> posted{2};
            std::thread poster([&] { posted = Post(source, 5); });
            // The detacher may start only once the other thread is inside the filter. Otherwise it
            // could find no call to wait for and return early for a good reason.
            ASSERT_TRUE(filter.entered.Wait());
            std::atomic<bool> detached{false};
            std::thread detacher([&] {
                core->DetachCallback();
                detached = true;
            });
            // The pause gives a detach that does not wait enough time to return wrongly. The call
            // it has to wait for is still held by the gate.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(detached) << "returned while the other thread's call ran";
            filter.release.Open();
            detacher.join();
            poster.join();
            EXPECT_TRUE(detached);
            EXPECT_EQ(posted, 1);
        }
        // After detaching, posts are refused and the filter's count stays at 1. A source that lost
        // its pre-filter does not fall back to letting events through.
        EXPECT_EQ(Post(source, 6), 0);
        EXPECT_EQ(filter.calls, 1);
        source->RemoveListener(queue);
    }
}

TEST_F(EventSources, PostThroughAnotherSourceIsRefusedBeforeAnythingIsQueued)
{
    YDKPtr<YOSEventSource> source = NewSource(), other = NewSource();
    YDKPtr<Hook> hook = eventstest::MakeNew<Hook>(YOSBOOL(1));
    YDKPtr<YOSEventProcessor> processor;
    ASSERT_TRUE(source.QueryInterface(processor));
    processor->AddHook(hook);
    YDKPtr<YOSEventQueue> queue = NewQueue();
    source->AddListener(queue);

    // The three posts fail for different reasons: the event names another sender, names none, or
    // is missing. All are refused ahead of the hooks, as the hook's count shows.
    EXPECT_FALSE(source->Post(NewEvent(other, 1)));
    EXPECT_FALSE(source->Post(NewEvent(nullptr, 1)));
    EXPECT_FALSE(source->Post(nullptr));
    EXPECT_EQ(hook->seen, 0);
    std::vector<YOS_LOG_RECORD> records(64);
    uint32_t read = 0, written = 0;
    const uint32_t count = static_cast<YOSDebugImpl*>(g_pYOSDebug.Get())
                               ->GetRecords(records.data(), 64, &read, &written, 1000);
    int refusals = 0;
    // A record counts only if function, text and level all match, so other log entries do no harm.
    // Three posts were refused but two entries are expected: the null event is turned down without
    // one.
    for (uint32_t i = 0; i < count; ++i)
        if (std::string(records[i].function) == "YOSCheckEventSender" &&
            std::string(records[i].text).find("refused") != std::string::npos && records[i].level == 2)
            ++refusals;
    EXPECT_EQ(refusals, 2) << "each refusal is logged as an error";
    YDKPtr<YOSEvent> event;
    EXPECT_FALSE(queue->Peek(&event));
    EXPECT_TRUE(Post(source, 1)) << "a source with no hosts answers 1";
    processor->RemoveHook(hook);
    source->RemoveListener(queue);
}

TEST_F(EventSources, SourceRetainsItsOwnerOncePerQueue)
{
    YDKPtr<YOSEventQueue> first = NewQueue(), second = NewQueue();
    YDKPtr<YOSList> owner;
    ASSERT_TRUE(g_pYOSObjectFactory->CreateList(&owner));
    YDKPtr<YOSEventSource> source = NewSource(owner);
    source->AddListener(first);
    source->AddListener(first);
    source->AddListener(second);
    EXPECT_TRUE(source->HasListener(first));
    // The three references are the local pointer's and one for each of the two subscribed queues.
    // The source takes none for itself, and adding the first queue twice counts once.
    EXPECT_EQ(eventstest::CountOf(owner), 3);
    source->RemoveListener(first);
    source->RemoveListener(first);
    EXPECT_FALSE(source->HasListener(first));
    // The second removal of the same queue must not release the owner again. The two references
    // left are the local pointer's and the one for the second queue.
    EXPECT_EQ(eventstest::CountOf(owner), 2);
    // The destroyed source has to give back the reference it still held for the second queue,
    // which leaves the local pointer's alone.
    source = nullptr; // a source let go with a queue still subscribed
    EXPECT_EQ(eventstest::CountOf(owner), 1);
}

TEST_F(EventSources, TwoHostsReceiveAndARefusingQueueOnlyChangesTheAnswer)
{
    StartServices();
    Recorder first, second;
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventHost> hostA = NewHost(), hostB = NewHost();
    YDKPtr<YOSEventListener> listenerA = NewListener(&first), listenerB = NewListener(&second);
    hostA->AddSource(source, listenerA);
    hostB->AddSource(source, listenerB);
    EXPECT_TRUE(Post(source, 1));

    YDKPtr<RefusingQueue> refusing = eventstest::MakeNew<RefusingQueue>();
    source->AddListener(refusing);
    // The answer turns to 0 because one queue refused, yet both hosts still receive event 2. A
    // false answer from Post therefore does not mean that nobody got the event.
    EXPECT_FALSE(Post(source, 2));
    EXPECT_EQ(refusing->pushed, 1);
    ASSERT_TRUE(first.WaitForCount(2));
    ASSERT_TRUE(second.WaitForCount(2));
    EXPECT_EQ(first.Ids(), (std::vector<YOS_EVENT_ID>{1, 2}));
    EXPECT_EQ(second.Ids(), (std::vector<YOS_EVENT_ID>{1, 2}));
    // Listeners are called on their host's thread, not on the one that posted, so whatever they
    // share with the test has to be protected.
    EXPECT_NE(first.Calls()[0].thread, second.Calls()[0].thread) << "each host has its own thread";
    EXPECT_NE(first.Calls()[0].thread, YOSGetThreadId());

    source->RemoveListener(refusing);
    hostA->RemoveSource(source, listenerA);
    hostB->RemoveSource(source, listenerB);
}

TEST_F(EventSources, AddingTwiceKeepsOneEntryAndOneRemovalUnsubscribes)
{
    Recorder recorder;
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventHost> host = NewHost();
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    EXPECT_FALSE(host->HasSource(source, listener));
    host->AddSource(source, listener);
    host->AddSource(source, listener);
    EXPECT_TRUE(host->HasSource(source, listener));
    host->RemoveSource(source, listener);
    EXPECT_FALSE(host->HasSource(source, listener));
    // Unsubscribed: a post reaches no queue, so nothing holds the event.
    YDKPtr<YOSEvent> event = NewEvent(source, 1);
    EXPECT_TRUE(source->Post(event));
    // The services are not running, so a queue that was still subscribed would keep the event
    // undispatched and the count would be 2.
    EXPECT_EQ(eventstest::CountOf(event), 1);
}

TEST_F(EventSources, HostThreadsRunExactlyWhileTheEventHostServiceIsStarted)
{
    Recorder recorder;
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventHost> host = NewHost();
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    host->AddSource(source, listener);
    EXPECT_EQ(RunningEventHostThreads(), 0);
    EXPECT_TRUE(Post(source, 1));
    EXPECT_TRUE(Post(source, 2));
    // Posts succeed and wait in the host's queue while no thread runs. The short wait is there
    // only to catch a dispatch that should not happen.
    EXPECT_FALSE(recorder.WaitForCount(1, std::chrono::milliseconds(50))) << "nothing dispatches yet";

    StartServices();
    // Four hosts of the core and this one make 5. The number is checked without waiting, so the
    // threads must be running by the time the services have started.
    EXPECT_EQ(RunningEventHostThreads(), kCoreServiceHosts + 1) << "the core's and this one";
    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_EQ(recorder.Ids(), (std::vector<YOS_EVENT_ID>{1, 2}));
    {
        // A host made while the services run starts at once.
        YDKPtr<YOSEventHost> late = NewHost();
        EXPECT_EQ(RunningEventHostThreads(), kCoreServiceHosts + 2);
    }
    // The end of a released host's thread is polled for, because releasing the host does not
    // promise that the thread has already gone.
    EXPECT_TRUE(yoreltest::WaitFor([] { return RunningEventHostThreads() == kCoreServiceHosts + 1; }))
        << "a released host ends";

    StopServices();
    // Stopping is different from releasing: no thread may be left when the stop returns. The host
    // keeps its subscription and queue, so event 3 waits there until the next start.
    EXPECT_EQ(RunningEventHostThreads(), 0);
    EXPECT_TRUE(Post(source, 3));
    StartServices();
    ASSERT_TRUE(recorder.WaitForCount(3));
    EXPECT_EQ(recorder.Ids().back(), 3u);
    host->RemoveSource(source, listener);
}

TEST_F(EventSources, EventsQueuedAroundAStopAreDeliveredOnceInOrder)
{
    StartServices();
    Recorder recorder;
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventHost> host = NewHost();
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    host->AddSource(source, listener);
    std::vector<YOS_EVENT_ID> expected;
    // Ids 0 to 199 are posted while the host dispatches, 200 to 399 after the stop. Events taken
    // by the thread but not yet dispatched when it ends have to be put back ahead of the later
    // ones.
    for (YOS_EVENT_ID id = 0; id < 400; ++id)
    {
        // The stop lands among events the host has not dispatched yet.
        if (id == 200)
            StopServices();
        EXPECT_TRUE(Post(source, id));
        expected.push_back(id);
    }
    StartServices();
    ASSERT_TRUE(recorder.WaitForCount(400));
    // Comparing the whole list checks three things at once: nothing was lost, nothing came twice,
    // and events left over from before the stop did not move behind newer ones.
    EXPECT_EQ(recorder.Ids(), expected);
    host->RemoveSource(source, listener);
}

TEST_F(EventSources, ListenersChangingSubscriptionsDuringDispatch)
{
    StartServices();
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventHost> host = NewHost();
    Recorder first, second, added, done;
    YDKPtr<YOSEventListener> firstListener = NewListener(&first), secondListener = NewListener(&second),
                             addedListener = NewListener(&added), doneListener = NewListener(&done);
    // The marker shares the host and so the queue. Its event is posted last, and once it arrives
    // the four events before it have been dispatched in full. Waiting for counts alone would not
    // show a call that should not have been made.
    YDKPtr<YOSEventSource> marker = NewSource();
    host->AddSource(marker, doneListener);

    // Event 1: the first listener removes the second and adds another; event 2
    // reaches the first and the added one; event 3 makes the first remove itself.
    first.action = [&](YOSEvent* event) {
        if (event->GetCode() == 1)
        {
            // The removal runs on the host's own thread, in the middle of a dispatch. The second
            // listener has not had its turn for event 1 yet, so it must be skipped.
            host->RemoveSource(source, secondListener);
            host->AddSource(source, addedListener);
        }
        else if (event->GetCode() == 3)
        {
            // A listener that removes itself must not wait for its own call to end, since that
            // would block the host's thread for good. Event 4 then reaches the added listener
            // only.
            host->RemoveSource(source, firstListener);
        }
    };
    host->AddSource(source, firstListener);
    host->AddSource(source, secondListener);
    for (YOS_EVENT_ID id : {1u, 2u, 3u, 4u})
        EXPECT_TRUE(Post(source, id));
    EXPECT_TRUE(Post(marker, 99));
    ASSERT_TRUE(done.WaitForCount(1));

    EXPECT_EQ(first.Ids(), (std::vector<YOS_EVENT_ID>{1, 2, 3}));
    EXPECT_EQ(second.Ids(), std::vector<YOS_EVENT_ID>{}) << "removed before its turn: skipped";
    EXPECT_EQ(added.Ids(), (std::vector<YOS_EVENT_ID>{2, 3, 4})) << "not called by the dispatch that added it";
    host->RemoveSource(source, addedListener);
    host->RemoveSource(marker, doneListener);
}

TEST_F(EventSources, ListenerWaitingForARemovingThreadDoesNotDeadlock)
{
    // The main thread plays the GTK thread: a listener waits for it while it
    // removes another source's listener from the same host.
    StartServices();
    YDKPtr<YOSEventSource> busy = NewSource(), other = NewSource();
    YDKPtr<YOSEventHost> host = NewHost();
    Recorder waiting, bystander;
    Gate entered, removed;
    std::atomic<bool> sawRemoval{false};
    waiting.action = [&](YOSEvent*) {
        entered.Open();
        // The gate opens only after RemoveSource has returned. If that call waited for this
        // listener, neither side could go on, and the time limit turns the deadlock into a
        // failure.
        sawRemoval = removed.Wait(std::chrono::seconds(10));
    };
    YDKPtr<YOSEventListener> waitingListener = NewListener(&waiting), bystanderListener = NewListener(&bystander);
    host->AddSource(busy, waitingListener);
    host->AddSource(other, bystanderListener);

    EXPECT_TRUE(Post(busy, 1));
    ASSERT_TRUE(entered.Wait());
    // The host's thread is inside the other listener at this point. Removal has to wait only for
    // calls of the listener being removed, and the bystander has none in progress. Adding and
    // asking must get through as well.
    host->RemoveSource(other, bystanderListener);
    host->AddSource(other, bystanderListener);
    EXPECT_TRUE(host->HasSource(other, bystanderListener));
    removed.Open();
    // The flag is true only if the listener saw the gate open within its ten seconds, which means
    // that removal did not depend on this call ending.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return sawRemoval.load(); }));
    host->RemoveSource(busy, waitingListener);
    host->RemoveSource(other, bystanderListener);
}

TEST_F(EventSources, RemovalWaitsForTheListenersCallInProgressAndEndsItsCalls)
{
    StartServices();
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventHost> host = NewHost();
    Recorder removed, staying;
    eventstest::BlockedCall blocked(removed);
    YDKPtr<YOSEventListener> removedListener = NewListener(&removed), stayingListener = NewListener(&staying);
    host->AddSource(source, removedListener);
    host->AddSource(source, stayingListener);

    EXPECT_TRUE(Post(source, 1));
    EXPECT_TRUE(Post(source, 2));
    // The first function does the removal. The second tells when the host no longer lists the
    // listener, so the test can see the removal under way, and still waiting, while the listener's
    // call is held.
    EXPECT_TRUE(blocked.RemoveWhileBlocked([&] { host->RemoveSource(source, removedListener); },
                                           [&] { return !host->HasSource(source, removedListener); }))
        << "RemoveSource returned while the listener still ran";
    // The staying listener was added after the removed one. When it has event 2, the removed
    // listener's turn for that event is already past, so the count checked next is final.
    ASSERT_TRUE(staying.WaitForCount(2));
    EXPECT_EQ(removed.Count(), 1u) << "not called again after its removal";
    host->RemoveSource(source, stayingListener);
}

// Events a source posted before its last listener left this host are
// dropped, in the queue and in the batch the host has taken: its address
// subscribed again (the same source, or a new one where a freed source was)
// gets none of them.
TEST_F(EventSources, ASourcesQueuedEventsGoWithItsLastListener)
{
    YDKPtr<YOSEventSource> source = NewSource(), blocker = NewSource(), marker = NewSource();
    YDKPtr<YOSEventHost> host = NewHost();
    Recorder before, after, blocked, done;
    Gate entered, proceed;
    blocked.action = [&](YOSEvent*) {
        entered.Open();
        proceed.Wait();
    };
    YDKPtr<YOSEventListener> beforeListener = NewListener(&before), afterListener = NewListener(&after),
                             blockedListener = NewListener(&blocked), doneListener = NewListener(&done);
    host->AddSource(source, beforeListener);
    host->AddSource(blocker, blockedListener);
    host->AddSource(marker, doneListener);

    // Queued while the services stop; the host's thread takes them in one
    // batch when they start, and is held in the blocker's call.
    EXPECT_TRUE(Post(source, 1));
    EXPECT_TRUE(Post(blocker, 2));
    EXPECT_TRUE(Post(source, 3));
    StartServices();
    // The host has now dispatched 1 and is held in the call for 2, with 3 behind it in the batch
    // it took. Event 4, posted next, lands in the queue, so both places hold an event of the
    // source.
    ASSERT_TRUE(entered.Wait());
    EXPECT_TRUE(Post(source, 4));
    // Removing the source's last listener drops events 3 and 4. It returns although the host is
    // held, since the call in progress belongs to another listener.
    host->RemoveSource(source, beforeListener);
    host->AddSource(source, afterListener);
    // Event 5 is posted after the new subscription and must arrive, so dropping has to be tied to
    // the moment of the removal and not to the source's address.
    EXPECT_TRUE(Post(source, 5));
    proceed.Open();
    EXPECT_TRUE(Post(marker, 99));
    ASSERT_TRUE(done.WaitForCount(1));
    EXPECT_EQ(before.Ids(), (std::vector<YOS_EVENT_ID>{1}));
    EXPECT_EQ(after.Ids(), (std::vector<YOS_EVENT_ID>{5})) << "3 was in the batch, 4 in the queue";

    // A source that keeps another listener here keeps its events.
    Recorder staying;
    YDKPtr<YOSEventListener> stayingListener = NewListener(&staying);
    host->AddSource(source, stayingListener);
    // The services stop first so that event 6 is sure to be undispatched when one of the source's
    // two listeners leaves.
    StopServices();
    EXPECT_TRUE(Post(source, 6));
    host->RemoveSource(source, afterListener);
    StartServices();
    EXPECT_TRUE(Post(marker, 100));
    // The marker's recorder already has event 99, so its second call is the one for event 100.
    ASSERT_TRUE(done.WaitForCount(2));
    EXPECT_EQ(staying.Ids(), (std::vector<YOS_EVENT_ID>{6}));
    host->RemoveSource(source, stayingListener);
    host->RemoveSource(blocker, blockedListener);
    host->RemoveSource(marker, doneListener);
}

TEST_F(EventSources, SynchronizedListenerNeverRunsTwiceAtOnce)
{
    StartServices();
    YDKPtr<YOSEventSource> source = NewSource();
    // Two hosts mean two threads calling the same listener. A single host could not make the calls
    // overlap, and the test would prove nothing about the lock.
    YDKPtr<YOSEventHost> hostA = NewHost(), hostB = NewHost();
    std::atomic<int> inside{0}, most{0};
    Recorder recorder;
    recorder.action = [&](YOSEvent*) {
        const int now = ++inside;
        most = std::max(most.load(), now);
        // The short stay inside the call makes an overlap likely if the listener's lock is not
        // kept.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --inside;
    };
    YDKPtr<YOSEventListener> listener = NewListener(&recorder, 1);
    hostA->AddSource(source, listener);
    hostB->AddSource(source, listener);
    for (YOS_EVENT_ID id = 0; id < 20; ++id)
        EXPECT_TRUE(Post(source, id));
    // Each of the 20 events is dispatched by both hosts, which makes 40 calls.
    ASSERT_TRUE(recorder.WaitForCount(40));
    // Removal waits for the calls in progress: every call has ended after it.
    hostA->RemoveSource(source, listener);
    hostB->RemoveSource(source, listener);
    EXPECT_EQ(most, 1);
}

TEST_F(EventSources, HostReleasedInsideItsOwnListenerEndsAfterTheCall)
{
    StartServices();
    YDKPtr<YOSEventSource> source = NewSource();
    // A raw pointer is used so that the listener can release the only reference the test holds,
    // while the host's thread is still in the middle of its call.
    YOSEventHost* host = nullptr;
    ASSERT_TRUE(m_pEvents->CreateEventHost(&host));
    Recorder recorder;
    Gate released;
    recorder.action = [&](YOSEvent*) {
        // The host's thread cannot wait for itself here. It has to leave the call, finish on its
        // own and clean up afterwards.
        host->Release();
        released.Open();
    };
    YDKPtr<YOSEventListener> listener = NewListener(&recorder);
    host->AddSource(source, listener);
    EXPECT_TRUE(Post(source, 1));
    ASSERT_TRUE(released.Wait());
    // The host let go of its source and listener when it went.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return eventstest::CountOf(listener) == 1; }));
    // The test does not call RemoveSource. The counts fall back to the local pointers only if the
    // dying host gives up its source and listener itself.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return eventstest::CountOf(source) == 1; }));
    EXPECT_TRUE(yoreltest::WaitFor([] { return RunningEventHostThreads() == kCoreServiceHosts; }));
}

TEST_F(EventSources, AFilteredHostIsHandedOnlyTheEventsItsFilterWants)
{
    StartServices();
    struct EvenIds final : YOSEventQueueFilter
    {
        // The answer applies to this one subscription. An unwanted event is neither queued for the
        // filtered host nor counted as a refusal, so posts with odd ids still succeed.
        bool WantsEvent(YOSEvent* event) override
        {
            ++asked;
            return event->GetCode() % 2 == 0;
        }
        std::atomic<int> asked{0};
    };
    EvenIds even;
    Recorder filtered, plain;
    YDKPtr<YOSEventSource> source = NewSource();
    YDKPtr<YOSEventHost> filteredHost = NewHost(), plainHost = NewHost();
    YDKPtr<YOSEventListener> filteredListener = NewListener(&filtered), plainListener = NewListener(&plain);
    // The filter is handed over as a plain pointer to a local, so the subscription has to end
    // before the filter goes.
    ASSERT_TRUE(static_cast<YOSEventHostImpl*>(filteredHost.Get())->AddFilteredSource(source, filteredListener, &even));
    plainHost->AddSource(source, plainListener);
    for (YOS_EVENT_ID id = 1; id <= 6; ++id)
        EXPECT_TRUE(Post(source, id));
    ASSERT_TRUE(plain.WaitForCount(6));
    ASSERT_TRUE(filtered.WaitForCount(3));
    EXPECT_EQ(plain.Ids(), (std::vector<YOS_EVENT_ID>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(filtered.Ids(), (std::vector<YOS_EVENT_ID>{2, 4, 6}));
    // All 6 posts ask the filter although only 3 events pass. The count can be read without
    // waiting because the asking is done within Post.
    EXPECT_EQ(even.asked, 6) << "asked once per post, on the posting thread";

    // Once unsubscribed the filter is asked no more: it may go.
    filteredHost->RemoveSource(source, filteredListener);
    EXPECT_TRUE(Post(source, 8));
    ASSERT_TRUE(plain.WaitForCount(7));
    // The plain host's seventh event proves that the post went through, while the filter's count
    // has not moved since the removal.
    EXPECT_EQ(even.asked, 6);
    plainHost->RemoveSource(source, plainListener);
}

namespace
{
// A pump that does what the test last told it: post an event through its
// source on the waiting thread, refuse, or wait for an interrupt or the
// waiter's deadline.
class ScriptedPump final : public YOSEventQueuePump
{
public:
    enum class Mode
    {
        Post,
        Refuse,
        WaitForInterrupt
    };

    explicit ScriptedPump(YOSEventSource* source) : m_pSource(source) {}
    int32_t Retain() override { return ++m_count; }
    // The count starts at 1 for the creator and the object deletes itself at 0, so a pump must be
    // made with new and never be a local.
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
    }
    bool Pump(YOSEventQueueImpl*, int64_t deadlineNs) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++calls;
        pumpingThread = YOSGetThreadId();
        m_changed.notify_all();
        // Returning false tells the waiter that nothing was pumped and that it should wait in the
        // usual way.
        if (mode == Mode::Refuse)
            return false;
        if (mode == Mode::Post)
        {
            // The lock is given up before posting because the post runs into queue code, which may
            // call Interrupt. That takes the same mutex, and a thread locking it twice would hang.
            lock.unlock();
            YOS_EVENT_RECORD record{};
            record.size = YOS_EVENT_RECORD_LONG_SIZE;
            record.id = 77;
            record.sender = m_pSource;
            record.senderAccessor = &YOSEventValueAccessor;
            record.dataAccessor = &YOSEventValueAccessor;
            YOSEvent* event = nullptr;
            g_pYOSEventFactory->CreateEvent(&record, &event);
            m_pSource->Post(event);
            event->Release();
            return true;
        }
        // The count goes up under the lock before the wait starts, so a thread in WaitUntilWaiting
        // goes on only when this wait is certain to notice its interrupt.
        ++waiting;
        m_changed.notify_all();
        // A non-zero deadline is in nanoseconds on the steady clock. Zero means that the waiter
        // set none, and a limit of 60 seconds keeps a lost interrupt from hanging the test for
        // ever.
        const auto until = deadlineNs != 0 ? std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNs))
                                           : std::chrono::steady_clock::now() + std::chrono::seconds(60);
        m_changed.wait_until(lock, until, [this] { return m_bInterrupted; });
        // The flag is cleared on the way out so that the next pump waits again. An interrupt that
        // comes while nobody waits stays set and ends the following wait at once, so it is not
        // lost.
        m_bInterrupted = false;
        --waiting;
        return true;
    }
    void Interrupt() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++interrupts;
        m_bInterrupted = true;
        m_changed.notify_all();
    }
    bool WaitUntilWaiting()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return waiting > 0; });
    }

    // The lock is public because tests read the plain counters and change the mode from outside
    // while another thread may be pumping.
    std::mutex m_lock;
    Mode mode = Mode::Post;
    int calls = 0;
    int interrupts = 0;
    int waiting = 0;
    int32_t pumpingThread = 0;

private:
    std::condition_variable m_changed;
    // No reference is taken, so the source has to live for as long as the pump can be asked to
    // post.
    YOSEventSource* m_pSource;
    bool m_bInterrupted = false;
    std::atomic<int32_t> m_count{1};
};

void SetPumpMode(ScriptedPump* pump, ScriptedPump::Mode mode)
{
    // Pump reads the mode under this lock, so a change made here applies from its next call and
    // does not disturb a wait already in progress.
    std::lock_guard<std::mutex> lock(pump->m_lock);
    pump->mode = mode;
}
} // namespace

// A queue subscribed to a source with a pump is filled by its own waiting
// thread; a pump that cannot run leaves the usual wait, a push from another
// thread ends a pumping wait (also once the queue left the source), and a
// filtered subscription never pumps.
TEST_F(EventSources, AWaitingThreadPumpsItsQueueAndOtherPushesInterruptIt)
{
    YDKPtr<YOSEventSource> source = NewSource();
    ScriptedPump* pump = new ScriptedPump(source);
    // The pump is set before the queue subscribes, so it is in place when the subscription is
    // made.
    static_cast<YOSEventSourceCoreImpl*>(source.Get())->SetQueuePump(pump);
    YDKPtr<YOSEventQueue> queue = NewQueue();
    YOSEventQueueImpl* own = static_cast<YOSEventQueueImpl*>(queue.Get());
    ASSERT_TRUE(source->AddListener(queue));

    YOSEvent* event = nullptr;
    // The queue is empty and no other thread posts, so this Pop can return only because the
    // waiting thread ran the pump and posted event 77 itself.
    ASSERT_TRUE(queue->Pop(&event));
    EXPECT_EQ(event->GetCode(), 77u);
    event->Release();
    EXPECT_EQ(pump->pumpingThread, YOSGetThreadId()) << "pumped on the popping thread";

    // Refused: the popper waits for a post from elsewhere.
    SetPumpMode(pump, ScriptedPump::Mode::Refuse);
    std::thread poster([&] {
        // The delay lets the popper reach its wait first. If it does not, event 5 is already
        // queued and the result is the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Post(source, 5);
    });
    ASSERT_TRUE(queue->Pop(&event));
    EXPECT_EQ(event->GetCode(), 5u);
    event->Release();
    poster.join();

    // A pump waiting for its origin is interrupted by another thread's push.
    SetPumpMode(pump, ScriptedPump::Mode::WaitForInterrupt);
    // The post is held back until the pump is waiting, so it has to end a wait in progress.
    // Without the interrupt, Pop would sit in the pump until its 60 seconds ran out.
    std::thread pusher([&] {
        ASSERT_TRUE(pump->WaitUntilWaiting());
        Post(source, 6);
    });
    ASSERT_TRUE(queue->Pop(&event));
    EXPECT_EQ(event->GetCode(), 6u);
    event->Release();
    pusher.join();

    // The waiter's deadline bounds the pump.
    bool timedOut = false;
    // The pump is still told to wait for an interrupt and none comes, so only the deadline passed
    // down to it can end this call in time.
    EXPECT_FALSE(own->PopWithin(30, &event, &timedOut));
    EXPECT_TRUE(timedOut);

    // Left the source while pumping: the end-of-loop push still gets through.
    std::thread remover([&] {
        ASSERT_TRUE(pump->WaitUntilWaiting());
        // The queue leaves the source while its popper is still inside the pump. The null push
        // must interrupt that pump even so, which means the waiting queue cannot rely on its
        // subscription to find it.
        source->RemoveListener(queue);
        queue->Push(nullptr);
    });
    EXPECT_FALSE(queue->Pop(&event));
    remover.join();
    {
        std::lock_guard<std::mutex> lock(pump->m_lock);
        // Event 6 and the null push each had to interrupt a waiting pump. More interrupts are
        // allowed, as one that finds nobody waiting is harmless.
        EXPECT_GE(pump->interrupts, 2);
    }

    // A filtered subscription is never pumped.
    struct Everything final : YOSEventQueueFilter
    {
        bool WantsEvent(YOSEvent*) override { return true; }
    } everything;
    YDKPtr<YOSEventQueue> filtered = NewQueue();
    ASSERT_TRUE(static_cast<YOSEventSourceCoreImpl*>(source.Get())->AddFilteredListener(filtered, &everything));
    int calls = 0;
    {
        std::lock_guard<std::mutex> lock(pump->m_lock);
        calls = pump->calls;
    }
    // The source has a pump, yet this wait has to run into its own time limit. The number of pump
    // calls is compared with the one from before, so earlier calls do not matter.
    EXPECT_FALSE(static_cast<YOSEventQueueImpl*>(filtered.Get())->PopWithin(20, &event, &timedOut));
    {
        std::lock_guard<std::mutex> lock(pump->m_lock);
        EXPECT_EQ(pump->calls, calls);
    }
    source->RemoveListener(filtered);
    // This gives back the reference the test has had since creating the pump.
    pump->Release();
}
