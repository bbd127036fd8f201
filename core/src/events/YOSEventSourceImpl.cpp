/*
 * Carries events from a poster to the threads that read them. A source checks the sender, asks its
 * callback and then its hooks, and pushes the event to each listed queue whose filter wants it; a
 * queue keeps a reference per entry until a popper takes it over. Readers sleep on a futex word,
 * or one of them runs the queue's pump and is interrupted by pushes from other threads. Queue
 * state changes under the queue's lock, while wakes, interrupts and the pump itself run outside
 * it. An owner calls DetachCallback to end filtering before its callback goes away.
 */
#include "YOSEventSourceImpl.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "YOSCoreFunctions.h"

namespace yoseventsourceimpl
{
// The pre-filter calls in progress on this thread, innermost first, on the
// thread's stack.
struct FilterFrame
{
    const YOSEventSourceCoreImpl* source;
    FilterFrame* outer;
};
thread_local FilterFrame* t_pFilterFrames = nullptr;

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace yoseventsourceimpl

// The sender is compared with the address of the YOSEventSource face, the pointer the core's
// posting functions store in the record. An event without a sender is refused by every real
// source.
bool YOSCheckEventSender(YOSEvent* event, YOSEventSource* source, YOSInterface* logAs)
{
    if (event == nullptr)
        return false;
    const YOS_EVENT_RECORD* record = event->GetData();
    void* sender = record != nullptr ? YOSEventSender(record) : nullptr;
    if (sender == static_cast<void*>(source))
        return true;
    YOS_LOG(YOS_LOG_ERROR, logAs, L"Event 0x%08x names sender %p, not the posting source %p: refused\n",
            event->GetCode(), sender, static_cast<void*>(source));
    return false;
}

// ---- YOSEventQueueList

YOSEventQueueList::~YOSEventQueueList()
{
    for (YOSEventQueue* queue : m_queues)
    {
        queue->Release();
        if (m_pOwner != nullptr)
            m_pOwner->Release();
    }
}

// Entry i of m_filters belongs to entry i of m_queues, so both lists change together under the
// lock. Each listed queue also holds one reference to the owner, given back in Remove. A queue
// that YOSAddRetained does not add still answers 1, but its filter is ignored and `changed` stays
// false.
YOSBOOL YOSEventQueueList::Add(YOSEventQueue* queue, YOSEventQueueFilter* filter, bool* changed)
{
    if (changed != nullptr)
        *changed = false;
    if (queue == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (YOSAddRetained(m_queues, queue))
    {
        m_filters.push_back(filter);
        if (m_pOwner != nullptr)
            m_pOwner->Retain();
        if (changed != nullptr)
            *changed = true;
    }
    return 1;
}

YOSBOOL YOSEventQueueList::Remove(YOSEventQueue* queue, bool* changed)
{
    if (changed != nullptr)
        *changed = false;
    bool removed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        auto found = std::find(m_queues.begin(), m_queues.end(), queue);
        if (found != m_queues.end())
        {
            // The filter goes first, since its index is worked out from `found`, which the erase
            // of the queue invalidates.
            m_filters.erase(m_filters.begin() + (found - m_queues.begin()));
            m_queues.erase(found);
            removed = true;
        }
    }
    // Outside the lock: the owner's last reference may go here.
    if (removed)
    {
        if (changed != nullptr)
            *changed = true;
        queue->Release();
        if (m_pOwner != nullptr)
            m_pOwner->Release();
    }
    return 1;
}

YOSBOOL YOSEventQueueList::Has(YOSEventQueue* queue)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return YOSContains(m_queues, queue) ? 1 : 0;
}

// A queue that refuses turns the answer to 0 but does not stop the others from getting the event;
// a queue whose filter declines does not count as a refusal.
YOSBOOL YOSEventQueueList::Push(YOSEvent* event)
{
    // Held until every queue has it: a wait event whose first host is done
    // before the next queue takes it would otherwise end its poster's wait.
    if (event != nullptr)
        event->Retain();
    YOSBOOL result = 1;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Read the count once: a queue added by a refusing queue's own code
        // does not see this event.
        const size_t count = m_queues.size();
        // The lock is recursive, so a queue's own code may remove entries during its Push; the
        // second bound keeps the index inside the shortened list.
        for (size_t i = 0; i < count && i < m_queues.size(); ++i)
        {
            if (m_filters[i] != nullptr && !m_filters[i]->WantsEvent(event))
                continue;
            // Only the low byte of a YOSBOOL decides: 0x100 counts as false here.
            if ((m_queues[i]->Push(event) & 0xFF) == 0)
                result = 0;
        }
    }
    YOSSafeRelease(event);
    return result;
}

// ---- YOSEventSourceCoreImpl

YOSEventSourceCoreImpl::YOSEventSourceCoreImpl(YOSInterface* owner, YOSEventSourceCallback* callback)
    : m_pCallback(callback), m_queues(owner)
{
}

YOSEventSourceCoreImpl::~YOSEventSourceCoreImpl()
{
    for (YOSEventHook* hook : m_hooks)
        hook->Release();
    YOSSafeRelease(m_pPump);
}

// Retains before it releases, so setting the same pump again cannot destroy it. Queues get the
// pump when they are added as listeners, and RemoveListener detaches the one set at that time, so
// set it before the first listener and leave it.
void YOSEventSourceCoreImpl::SetQueuePump(YOSEventQueuePump* pump)
{
    if (pump != nullptr)
        pump->Retain();
    YOSSafeRelease(m_pPump);
    m_pPump = pump;
}

YOSBOOL YOSEventSourceCoreImpl::AddFilteredListener(YOSEventQueue* queue, YOSEventQueueFilter* filter)
{
    bool added = false;
    const YOSBOOL result = m_queues.Add(queue, filter, &added);
    // A filtered listener takes few of the events: its thread would pump
    // for the others, and wake them, while it waits for its own.
    if (added && filter == nullptr && m_pPump != nullptr)
    {
        // Only this core's own queue class can attach a pump; another implementation is simply
        // pushed to.
        if (YOSEventQueueImpl* own = dynamic_cast<YOSEventQueueImpl*>(queue))
            own->AttachPump(m_pPump);
    }
    return result;
}

YOSBOOL YOSEventSourceCoreImpl::RemoveListener(YOSEventQueue* queue)
{
    // Held across the removal: the list's reference may be the last.
    if (queue != nullptr)
        queue->Retain();
    bool removed = false;
    const YOSBOOL result = m_queues.Remove(queue, &removed);
    if (removed && m_pPump != nullptr)
    {
        if (YOSEventQueueImpl* own = dynamic_cast<YOSEventQueueImpl*>(queue))
            own->DetachPump(m_pPump);
    }
    YOSSafeRelease(queue);
    return result;
}

YOSBOOL YOSEventSourceCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventSource, YOSEventProcessor>(this, id, out);
}

// Order matters: sender, callback, hooks, queues, and the first refusal ends the post. A source
// made without a callback goes straight on to the hooks, while one whose callback was detached
// refuses every event.
YOSBOOL YOSEventSourceCoreImpl::Post(YOSEvent* event)
{
    if (!YOSCheckEventSender(event, this, static_cast<YOSEventSource*>(this)))
        return 0;
    if (m_pCallback.load(std::memory_order_acquire) == nullptr)
    {
        if (m_bDetached.load(std::memory_order_acquire))
            return 0;
    }
    else
    {
        // Counted before the detach flag is read: a detach that set the flag
        // after this read waits for this call.
        m_nFiltering.fetch_add(1, std::memory_order_seq_cst);
        YOSEventSourceCallback* const callback =
            m_bDetached.load(std::memory_order_seq_cst) ? nullptr : m_pCallback.load(std::memory_order_seq_cst);
        if (callback == nullptr)
        {
            _FilterEnded();
            return 0;
        }
        // Linked into this thread's list for the length of the call, so that a DetachCallback made
        // from inside OnPost can tell its own call from those of other threads.
        yoseventsourceimpl::FilterFrame frame{this, yoseventsourceimpl::t_pFilterFrames};
        yoseventsourceimpl::t_pFilterFrames = &frame;
        const YOSBOOL allowed = callback->OnPost(event);
        yoseventsourceimpl::t_pFilterFrames = frame.outer;
        _FilterEnded();
        if ((allowed & 0xFF) == 0)
            return allowed;
    }
    // The atomic count spares posts the hook lock while there are no hooks; AddHook and RemoveHook
    // keep it equal to the list's size.
    if (m_nHooks.load(std::memory_order_acquire) != 0)
    {
        std::lock_guard<std::recursive_mutex> guard(m_hookLock);
        const size_t count = m_hooks.size();
        for (size_t i = 0; i < count && i < m_hooks.size(); ++i)
        {
            if ((m_hooks[i]->HookEvent(event) & 0xFF) == 0)
                return 0;
        }
    }
    return m_queues.Push(event);
}

void YOSEventSourceCoreImpl::_FilterEnded()
{
    m_nFiltering.fetch_sub(1, std::memory_order_seq_cst);
    if (m_bDetached.load(std::memory_order_seq_cst))
    {
        // The detaching thread holds this lock from its check of the count until it sleeps, so the
        // notify cannot fall between the two and be lost.
        std::lock_guard<std::mutex> guard(m_callbackLock);
        m_callbackEnded.notify_all();
    }
}

// Returns once no other thread is inside the callback. Calls already on this thread's stack cannot
// end before this function does, so they are left out: with one of its own and one on another
// thread, the count is 2 and the wait lasts until it reads 1.
void YOSEventSourceCoreImpl::DetachCallback()
{
    // Filter calls on this thread are the detaching owner's own stack.
    int32_t own = 0;
    for (const yoseventsourceimpl::FilterFrame* frame = yoseventsourceimpl::t_pFilterFrames; frame != nullptr;
         frame = frame->outer)
        own += frame->source == this ? 1 : 0;
    std::unique_lock<std::mutex> guard(m_callbackLock);
    // The flag is set before the pointer is cleared: a post that finds a null callback then also
    // finds the flag, and does not take the source for one without a filter.
    m_bDetached.store(true, std::memory_order_seq_cst);
    m_pCallback.store(nullptr, std::memory_order_seq_cst);
    m_callbackEnded.wait(guard, [&] { return m_nFiltering.load(std::memory_order_seq_cst) <= own; });
}

YOSBOOL YOSEventSourceCoreImpl::AddHook(YOSEventHook* hook)
{
    if (hook == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_hookLock);
    YOSAddRetained(m_hooks, hook);
    m_nHooks.store(m_hooks.size(), std::memory_order_release);
    return 1;
}

YOSBOOL YOSEventSourceCoreImpl::RemoveHook(YOSEventHook* hook)
{
    bool removed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_hookLock);
        removed = YOSTakeFirst(m_hooks, hook);
        m_nHooks.store(m_hooks.size(), std::memory_order_release);
    }
    // Released outside the lock, as this may be the hook's last reference.
    if (removed)
        hook->Release();
    return 1;
}

// ---- YOSEventQueueImpl

YOSEventQueueImpl::~YOSEventQueueImpl()
{
    YOSSafeRelease(m_pPump);
    // A null entry is legal, since Push accepts one, so each is tested.
    for (YOSEvent* event : m_events)
    {
        if (event != nullptr)
            event->Release();
    }
}

YOSBOOL YOSEventQueueImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventQueue>(this, id, out);
}

// Called with the lock held and returns with it held, though it is let go meanwhile. True means
// there is an entry to take; false means the deadline passed on an empty queue. A deadline of 0
// waits without limit, so callers passing 0 need not look at the answer.
bool YOSEventQueueImpl::_WaitFilled(std::unique_lock<std::mutex>& guard, int64_t deadlineNs)
{
    // A pump that could not run this time round: wait as usual until woken.
    bool refused = false;
    while (m_events.empty())
    {
        // One thread at a time pumps; further poppers sleep on the futex until a push wakes them.
        if (m_pPump != nullptr && m_nPumpingThread == 0 && !refused)
        {
            // This thread reads the events' origin itself; a push from
            // another thread interrupts it.
            YOSEventQueuePump* pump = m_pPump;
            // DetachPump may drop the queue's reference while the lock is open, so the pumping
            // thread keeps its own.
            pump->Retain();
            m_pPumping = pump;
            m_nPumpingThread = YOSGetThreadId();
            guard.unlock();
            const bool pumped = pump->Pump(this, deadlineNs);
            guard.lock();
            m_nPumpingThread = 0;
            m_pPumping = nullptr;
            pump->Release();
            refused = !pumped;
            if (pumped && m_events.empty() && deadlineNs != 0 && deadlineNs <= yoseventsourceimpl::MonotonicNs())
                return false;
            // Entries pushed meanwhile woke nobody: look again first.
            continue;
        }
        timespec limit{};
        if (deadlineNs != 0)
        {
            const int64_t left = deadlineNs - yoseventsourceimpl::MonotonicNs();
            if (left <= 0)
                return false;
            // For example, 2500000000 ns left become 2 s and 500000000 ns.
            limit.tv_sec = static_cast<time_t>(left / 1000000000);
            limit.tv_nsec = static_cast<long>(left % 1000000000);
        }
        // A push after the unlock changes the word, so the wait returns at once.
        const uint32_t seen = __atomic_load_n(&m_nPushes, __ATOMIC_ACQUIRE);
        // Counted before the unlock, so a push that gets the lock next sees this waiter and sends
        // a wake.
        ++m_nWaiters;
        guard.unlock();
        ::syscall(SYS_futex, &m_nPushes, FUTEX_WAIT_PRIVATE, seen, deadlineNs != 0 ? &limit : nullptr, nullptr, 0);
        guard.lock();
        --m_nWaiters;
        // Woken or not, this waiter looks at the queue again: a wake sent
        // meanwhile is used up.
        if (m_nWakesSent > 0)
            --m_nWakesSent;
        refused = false;
    }
    return true;
}

// Call with the lock held; a true answer obliges the caller to send the wake after unlocking. With
// one waiter and three pushes, the first finds 1 waiter against 0 wakes and sends one; the other
// two find 1 against 1 and send none. The futex word therefore moves per wake, not per push.
bool YOSEventQueueImpl::_TakeWake()
{
    // Waiters already woken need no second wake: a burst of pushes to one
    // waiting popper costs one wake.
    if (m_nWaiters <= m_nWakesSent)
        return false;
    ++m_nWakesSent;
    __atomic_add_fetch(&m_nPushes, 1, __ATOMIC_RELEASE);
    return true;
}

void YOSEventQueueImpl::_WakeOne(bool wake)
{
    if (wake)
        ::syscall(SYS_futex, &m_nPushes, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// A null event is queued as an entry of its own, and Pop answers 0 for it. The system call and the
// interrupt come after the unlock, so the reader they rouse does not run into a lock still held
// here.
YOSBOOL YOSEventQueueImpl::Push(YOSEvent* event)
{
    if (event != nullptr)
        event->Retain();
    bool wake = false;
    YOSEventQueuePump* interrupt = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(event);
        wake = _TakeWake();
        interrupt = _PumpToInterrupt();
    }
    _WakeOne(wake);
    _Interrupt(interrupt);
    return 1;
}

// Call with the lock held. The pump comes back retained, because it is interrupted after the
// unlock, when the pumping thread may already have let go of it; _Interrupt drops that reference.
YOSEventQueuePump* YOSEventQueueImpl::_PumpToInterrupt()
{
    // The pumping thread's own pushes it sees when its pump returns.
    if (m_pPumping == nullptr || m_nPumpingThread == YOSGetThreadId())
        return nullptr;
    m_pPumping->Retain();
    return m_pPumping;
}

void YOSEventQueueImpl::_Interrupt(YOSEventQueuePump* pump)
{
    if (pump == nullptr)
        return;
    pump->Interrupt();
    pump->Release();
}

bool YOSEventQueueImpl::HasEntries()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_events.empty();
}

// The first pump stays; a different one is ignored until that is gone. Attachments are counted
// because a queue may listen to several sources sharing a pump: after two attaches, the first
// detach leaves 1 and the pump in place, and the second removes it.
void YOSEventQueueImpl::AttachPump(YOSEventQueuePump* pump)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pPump == nullptr)
    {
        pump->Retain();
        m_pPump = pump;
    }
    if (m_pPump == pump)
        ++m_nPumpAttachments;
}

void YOSEventQueueImpl::DetachPump(YOSEventQueuePump* pump)
{
    YOSEventQueuePump* gone = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The order of the tests matters: a foreign pump or a zero count returns before the
        // decrement, so the count cannot wrap.
        if (m_pPump != pump || m_nPumpAttachments == 0 || --m_nPumpAttachments != 0)
            return;
        gone = m_pPump;
        m_pPump = nullptr;
    }
    // A pumping thread holds a reference of its own.
    gone->Release();
}

// Blocks until there is an entry and passes the queue's reference on to the caller. An answer of 0
// with a valid `out` means a null entry was taken.
YOSBOOL YOSEventQueueImpl::Pop(YOSEvent** out)
{
    if (out == nullptr)
        return 0;
    std::unique_lock<std::mutex> guard(m_lock);
    _WaitFilled(guard, 0);
    YOSEvent* event = m_events.front();
    m_events.pop_front();
    *out = event;
    return event != nullptr ? 1 : 0;
}

// An answer of 0 can mean a timeout or a null entry; only `timedOut` tells them apart.
YOSBOOL YOSEventQueueImpl::PopWithin(uint32_t milliseconds, YOSEvent** out, bool* timedOut)
{
    if (timedOut != nullptr)
        *timedOut = false;
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // 0 ms gives up at once when nothing waits, as a wait for 0 ms did.
    const int64_t deadline = yoseventsourceimpl::MonotonicNs() + static_cast<int64_t>(milliseconds) * 1000000 + 1;
    std::unique_lock<std::mutex> guard(m_lock);
    if (!_WaitFilled(guard, deadline))
    {
        if (timedOut != nullptr)
            *timedOut = true;
        return 0;
    }
    *out = m_events.front();
    m_events.pop_front();
    return *out != nullptr ? 1 : 0;
}

// The entry stays queued, so the caller gets a reference of its own; another popper may still take
// the same entry.
YOSBOOL YOSEventQueueImpl::Peek(YOSEvent** out)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return YOSHandOutRetained(m_events.empty() ? nullptr : m_events.front(), out);
}

// Waits for at least one entry, then moves them all with their references. An empty `into` is
// swapped in, which copies nothing; otherwise the entries go behind those it already has.
void YOSEventQueueImpl::PopAll(std::deque<YOSEvent*>& into)
{
    std::unique_lock<std::mutex> guard(m_lock);
    _WaitFilled(guard, 0);
    if (into.empty())
        into.swap(m_events);
    else
    {
        into.insert(into.end(), m_events.begin(), m_events.end());
        m_events.clear();
    }
}

// Takes nothing, so with several readers the queue may be empty again by the time the caller
// looks.
void YOSEventQueueImpl::WaitForEntries()
{
    std::unique_lock<std::mutex> guard(m_lock);
    _WaitFilled(guard, 0);
}

// Unlike PopAll it does not wait, and adds nothing when the queue is empty.
void YOSEventQueueImpl::TakeAll(std::deque<YOSEvent*>& into)
{
    std::lock_guard<std::mutex> guard(m_lock);
    into.insert(into.end(), m_events.begin(), m_events.end());
    m_events.clear();
}

// Both groups keep their order: from A1, B1, A2, null with sender A, `taken` gains A1, A2 and the
// queue keeps B1, null. The references move along, so the caller has to release what it took.
void YOSTakeEventsOf(std::deque<YOSEvent*>& events, const void* sender, std::vector<YOSEvent*>* taken)
{
    const auto kept = std::stable_partition(events.begin(), events.end(), [&](YOSEvent* event) {
        return event == nullptr || YOSEventSender(event->GetData()) != sender;
    });
    taken->insert(taken->end(), kept, events.end());
    events.erase(kept, events.end());
}

void YOSEventQueueImpl::TakeFrom(const void* sender, std::vector<YOSEvent*>* taken)
{
    std::lock_guard<std::mutex> guard(m_lock);
    YOSTakeEventsOf(m_events, sender, taken);
}

// Puts entries back ahead of newer ones in their old order: 1, 2 before a queued 3 gives 1, 2, 3.
// Their references pass to the queue, which is why `entries` is cleared and not released.
void YOSEventQueueImpl::PushFront(std::deque<YOSEvent*>& entries)
{
    if (entries.empty())
        return;
    // One wake per entry, as many pushes would send: with a single wake,
    // a second waiter slept on beside an entry left for it.
    int wakes = 0;
    YOSEventQueuePump* interrupt = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.insert(m_events.begin(), entries.begin(), entries.end());
        // Stops at the first refused wake: three entries and two sleeping waiters, none woken yet,
        // make two wakes.
        for (size_t i = 0; i < entries.size() && _TakeWake(); ++i)
            ++wakes;
        interrupt = _PumpToInterrupt();
    }
    entries.clear();
    if (wakes > 0)
        ::syscall(SYS_futex, &m_nPushes, FUTEX_WAKE_PRIVATE, wakes, nullptr, nullptr, 0);
    _Interrupt(interrupt);
}

// ---- YOSEventListenerCoreImpl

YOSEventListenerCoreImpl::YOSEventListenerCoreImpl(YOSEventListenerCallback* callback, bool synchronized)
    : m_pCallback(callback), m_pLock(synchronized ? new std::recursive_mutex() : nullptr)
{
}

YOSEventListenerCoreImpl::~YOSEventListenerCoreImpl()
{
    delete m_pLock;
}

YOSBOOL YOSEventListenerCoreImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventListener>(this, id, out);
}

// Without a callback the event is dropped. A synchronized listener lets one thread at a time into
// its callback; the lock is recursive, so a callback that leads back here on its own thread does
// not block itself.
void YOSEventListenerCoreImpl::OnEvent(YOSEvent* event)
{
    if (m_pCallback == nullptr)
        return;
    if (m_pLock == nullptr)
    {
        m_pCallback->OnEvent(event);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(*m_pLock);
    m_pCallback->OnEvent(event);
}
