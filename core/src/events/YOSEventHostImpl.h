// Event hosts: each owns a queue and an "Event Host" thread that calls the
// listeners registered with it for the source of each event.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSEventSourceImpl.h"
#include "YOSEvents.h"

// Listeners run from a snapshot of the source's listeners with no host lock
// held. Before each call the host checks that the listener is still
// registered for the source; RemoveSource from another thread waits for that
// listener's call in progress, if any (never for other listeners). The
// removal of a source's last listener drops the source's events not yet
// dispatched: they often point at what the source's owner frees next. A host
// holds a reference to each subscribed source and unsubscribes from what is
// left when it is deleted.
class YOSEventHostImpl final : public YOSEventHost, public YOSThreadCallback
{
public:
    // Joins the process's host list, and starts its thread at once while the
    // core's services run.
    YOSEventHostImpl();
    int32_t Retain() override { return YOSAtomicIncrement(&m_nRefCount); }
    // With only the host list's reference left the host leaves the list,
    // which deletes it.
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL AddSource(YOSEventSource* source, YOSEventListener* listener) override;
    YOSBOOL RemoveSource(YOSEventSource* source, YOSEventListener* listener) override;
    YOSBOOL HasSource(YOSEventSource* source, YOSEventListener* listener) override;
    // AddSource for a host that serves one listener: when this subscribes
    // the host to the source, the host's queue gets only the events
    // `filter` wants (a source of another kind gets no filter).
    YOSBOOL AddFilteredSource(YOSEventSource* source, YOSEventListener* listener, YOSEventQueueFilter* filter);
    // The "Event Host" thread: dispatches until a stop or the deletion.
    void Run() override;

    // Called by the host registry: the thread runs while the core's
    // services run. Both are safe on the host's own thread.
    void StartThread();
    void StopThread();
    // Whether the thread runs and is to go on: what is posted now gets
    // handled without a later start.
    bool IsDispatching();

private:
    ~YOSEventHostImpl() override;
    // With the lock held on entry; it may be let go on return.
    void _Dispatch(YOSEvent* event, std::unique_lock<std::mutex>& guard);
    // Under the lock, before a dispatch: fetches the next events of the batch ahead.
    void _PrefetchAhead();
    bool _OnDispatchThread() const;
    // Whether the loop ends here; a null event is a stop that a later start
    // may have withdrawn.
    bool _LoopEnds(bool poppedNull);

    struct Subscription
    {
        YOSEventSource* source = nullptr;         // retained
        std::vector<YOSEventListener*> listeners; // one reference each
    };

    int32_t m_nRefCount = 1;
    YOSEventQueueImpl* m_pQueue;
    std::deque<YOSEvent*> m_batch; // taken from the queue, not yet dispatched; under m_lock
    // Serialises AddSource and RemoveSource with the source's (un)subscription;
    // recursive, since an owner released during unsubscription may call back.
    std::recursive_mutex m_subscribeLock;
    // Guards the map and the call in flight; never held while a listener runs.
    std::mutex m_lock;
    std::condition_variable m_callEnded;
    std::unordered_map<void*, Subscription> m_sources;
    void* m_pCallSource = nullptr;
    YOSEventListener* m_pCallListener = nullptr;
    // The dispatching thread's: the listeners of the event being dispatched,
    // and those it holds a reference to until the dispatch ends.
    std::vector<YOSEventListener*> m_snapshot;
    std::vector<YOSEventListener*> m_called;
    // The thread object and whether its loop should run and does run.
    std::mutex m_threadLock;
    std::condition_variable m_loopChanged;
    YOSThread* m_pThread = nullptr;
    bool m_bWanted = false;
    bool m_bLoopActive = false;
    int32_t m_nDispatchThread = 0; // kernel thread id while Run runs
    // Set when the last reference went on the host's own thread: Run ends
    // after the call in progress and deletes the host.
    bool m_bDeleteOnExit = false;
};
