// Event sources, event queues and event listeners: the queued road from a
// poster to the hosts that subscribed to a source.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"

// True when the event's record names `source` as its sender. Posting through
// another source is refused and logged before anything is queued.
bool YOSCheckEventSender(YOSEvent* event, YOSEventSource* source, YOSInterface* logAs);

// Decides on the posting thread whether a queue subscribed with it gets an
// event, so that a thread that would only drop the event is not woken. It
// must outlive its subscription and must not post or subscribe itself.
class YOSEventQueueFilter
{
public:
    virtual ~YOSEventQueueFilter() {}
    virtual bool WantsEvent(YOSEvent* event) = 0;
};

class YOSEventQueueImpl;

// Lets a thread that waits on an empty queue produce the queue's events
// itself (a bus client reading its connection) instead of being woken by
// the thread that would: one thread wake-up less per event.
class YOSEventQueuePump : public YOSInterface
{
public:
    // Called without the queue's lock while `queue` is empty: produces
    // events until `queue` holds one, the deadline (monotonic nanoseconds,
    // 0: none) passed or Interrupt was called. False when it cannot pump now;
    // the caller then waits as usual.
    virtual bool Pump(YOSEventQueueImpl* queue, int64_t deadlineNs) = 0;
    // A push from another thread into a queue being pumped: Pump returns.
    virtual void Interrupt() = 0;
};

// The queues subscribed to one source, shared by event sources and timers.
// The owner is retained once per queue held, so it outlives every
// subscription. Push runs under the listener lock, which is recursive.
class YOSEventQueueList
{
public:
    explicit YOSEventQueueList(YOSInterface* owner) : m_pOwner(owner) {}
    // Releases the queues still held and the owner once for each.
    ~YOSEventQueueList();
    YOSEventQueueList(const YOSEventQueueList&) = delete;
    YOSEventQueueList& operator=(const YOSEventQueueList&) = delete;

    // A queue already subscribed keeps its filter.
    // `changed`, when given, tells whether the queue was added or removed.
    YOSBOOL Add(YOSEventQueue* queue, YOSEventQueueFilter* filter = nullptr, bool* changed = nullptr);
    YOSBOOL Remove(YOSEventQueue* queue, bool* changed = nullptr);
    YOSBOOL Has(YOSEventQueue* queue);
    YOSInterface* Owner() const { return m_pOwner; }
    // Pushes into every queue in order; 0 when any refused (the others still
    // get the event).
    YOSBOOL Push(YOSEvent* event);

private:
    YOSInterface* const m_pOwner; // retained once per queue
    std::recursive_mutex m_lock;
    std::vector<YOSEventQueue*> m_queues; // one reference each
    std::vector<YOSEventQueueFilter*> m_filters; // beside each queue, or null
};

// Faces: YOSEventSource, then YOSEventProcessor (hooks); one count.
class YOSEventSourceCoreImpl final : public YOSEventSource, public YOSEventProcessor
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSEventSourceCoreImpl(YOSInterface* owner, YOSEventSourceCallback* callback);
    ~YOSEventSourceCoreImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL AddListener(YOSEventQueue* queue) override { return AddFilteredListener(queue, nullptr); }
    YOSBOOL RemoveListener(YOSEventQueue* queue) override;
    YOSBOOL HasListener(YOSEventQueue* queue) override { return m_queues.Has(queue); }
    // The owner each listening queue holds (not retained here), or null.
    YOSInterface* GetOwner() const { return m_queues.Owner(); }
    // A listener that gets only the events `filter` wants.
    YOSBOOL AddFilteredListener(YOSEventQueue* queue, YOSEventQueueFilter* filter);
    // Before the first listener: the pump that queues subscribed here wait
    // with (retained).
    void SetQueuePump(YOSEventQueuePump* pump);
    // Sender check, pre-filter, hooks in order, then every subscribed queue.
    YOSBOOL Post(YOSEvent* event) override;
    YOSBOOL AddHook(YOSEventHook* hook) override;
    YOSBOOL RemoveHook(YOSEventHook* hook) override;
    // For a pre-filter that goes before the source: once the filter's calls
    // on other threads have returned, the source calls it no more and
    // refuses every later post.
    void DetachCallback();

private:
    // Ends one call of the pre-filter; wakes a detach that waits for it.
    void _FilterEnded();

    std::atomic<YOSEventSourceCallback*> m_pCallback; // pre-filter, not retained
    // Calls of the pre-filter in progress, counted without a lock: every
    // routed point passes here. A detach waits under the lock.
    std::atomic<int32_t> m_nFiltering{0};
    std::atomic<bool> m_bDetached{false};
    std::mutex m_callbackLock;
    std::condition_variable m_callbackEnded;
    YOSEventQueueList m_queues;
    // Hooks run under it on the posting thread; recursive, so a hook may
    // post through or change the hooks of the same source.
    std::recursive_mutex m_hookLock;
    std::vector<YOSEventHook*> m_hooks; // one reference each
    // Read without the lock, so that a source without hooks posts without it.
    std::atomic<size_t> m_nHooks{0};
    YOSEventQueuePump* m_pPump = nullptr; // retained
};

// A FIFO of events; null entries are real entries (they end a host's loop).
// Moves the events of one sender out of `events`, in order, into `taken`
// (their references with them).
void YOSTakeEventsOf(std::deque<YOSEvent*>& events, const void* sender, std::vector<YOSEvent*>* taken);

class YOSEventQueueImpl final : public YOSEventQueue
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    ~YOSEventQueueImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Push(YOSEvent* event) override;
    // Blocks while the queue is empty; hands the queue's reference over.
    YOSBOOL Pop(YOSEvent** out) override;
    YOSBOOL Peek(YOSEvent** out) override;
    // Pop that gives up after `milliseconds`: false with `*timedOut` set and
    // null handed out. A popped null answers false with `*timedOut` clear.
    YOSBOOL PopWithin(uint32_t milliseconds, YOSEvent** out, bool* timedOut);

    // For the host that owns the queue: takes every waiting entry at once
    // (blocking while there is none), and puts entries back at the front in
    // their order.
    void PopAll(std::deque<YOSEvent*>& into);
    void PushFront(std::deque<YOSEvent*>& entries);
    // The same in two steps, so that the host takes the entries under a
    // lock of its own: blocks while there is none; takes what waits now.
    void WaitForEntries();
    void TakeAll(std::deque<YOSEvent*>& into);
    // Takes out the events of one sender (references handed over).
    void TakeFrom(const void* sender, std::vector<YOSEvent*>* taken);

    // Whether an entry waits.
    bool HasEntries();
    // The pump a waiting popper produces events with, once per subscription
    // to the pump's source.
    void AttachPump(YOSEventQueuePump* pump);
    void DetachPump(YOSEventQueuePump* pump);

private:
    // Waits, with the lock held on entry and exit, until the queue holds an
    // entry or the deadline (monotonic nanoseconds, 0: none) passed; false
    // on a time-out.
    bool _WaitFilled(std::unique_lock<std::mutex>& guard, int64_t deadlineNs);
    // With the lock held, after a push: whether a waiter is still to be
    // woken; if so it counts the wake as sent.
    bool _TakeWake();
    // Outside the lock, when _TakeWake answered true.
    void _WakeOne(bool wake);
    // With the lock held, after a push: the pump to interrupt (retained),
    // when another thread pumps for this queue.
    YOSEventQueuePump* _PumpToInterrupt();
    // Outside the lock: interrupts and lets go of it, if any.
    static void _Interrupt(YOSEventQueuePump* pump);

    // A futex word of its own instead of a condition variable: a woken
    // popper takes the lock as it is, not as contended, so that handing an
    // event over costs the pusher's wake and the popper's wait only.
    std::mutex m_lock;
    std::deque<YOSEvent*> m_events; // one reference each
    uint32_t m_nWaiters = 0;        // under m_lock
    uint32_t m_nWakesSent = 0;      // under m_lock: wakes no waiter has returned from yet
    uint32_t m_nPushes = 0;         // the futex word; changed under m_lock
    // Under m_lock: the pump (retained, with its attachments counted), and
    // the pump a thread pumps for this queue (its reference the thread's,
    // kept though the pump be detached meanwhile) with that thread.
    YOSEventQueuePump* m_pPump = nullptr;
    uint32_t m_nPumpAttachments = 0;
    YOSEventQueuePump* m_pPumping = nullptr;
    int32_t m_nPumpingThread = 0;
};

// Calls its callback, under its own lock when it has one, so that one
// callback never runs twice at once even from several hosts or casters.
class YOSEventListenerCoreImpl final : public YOSEventListener
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSEventListenerCoreImpl(YOSEventListenerCallback* callback, bool synchronized);
    ~YOSEventListenerCoreImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL IsSynchronized() override { return m_pLock != nullptr ? 1 : 0; }
    void OnEvent(YOSEvent* event) override;

private:
    YOSEventListenerCallback* const m_pCallback; // not retained
    std::recursive_mutex* m_pLock;
};

// Appends `item` (retained) unless present; answers whether it was added.
template <class T> bool YOSAddRetained(std::vector<T*>& items, T* item)
{
    for (T* existing : items)
    {
        if (existing == item)
            return false;
    }
    item->Retain();
    items.push_back(item);
    return true;
}

// Takes the first `item` out of `items`; the caller now owns its reference.
template <class T> bool YOSTakeFirst(std::vector<T*>& items, T* item)
{
    for (auto it = items.begin(); it != items.end(); ++it)
    {
        if (*it == item)
        {
            items.erase(it);
            return true;
        }
    }
    return false;
}

template <class T> bool YOSContains(const std::vector<T*>& items, const T* item)
{
    for (T* existing : items)
    {
        if (existing == item)
            return true;
    }
    return false;
}
