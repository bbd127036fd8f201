// Timer event sources: post their target on the GTK main loop.
#pragma once

#include <mutex>

#include "YOSCoreGlobals.h"
#include "YOSEventSourceImpl.h"
#include "YOSEvents.h"

typedef struct _GSource GSource;

// While connected, the GLib timeout holds a reference to the timer, so a
// tick never runs on a freed timer. When that reference is the only one
// left, the timer stops and disconnects itself on the main context.
class YOSTimerEventSourceImpl final : public YOSTimerEventSource
{
public:
    YOSTimerEventSourceImpl(YOSInterface* owner, uint32_t intervalMs, YOSBOOL repeating, YOSEvent* target);
    int32_t Retain() override { return YOSAtomicIncrement(&m_nRefCount); }
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL AddListener(YOSEventQueue* queue) override { return m_queues.Add(queue); }
    YOSBOOL RemoveListener(YOSEventQueue* queue) override { return m_queues.Remove(queue); }
    YOSBOOL HasListener(YOSEventQueue* queue) override { return m_queues.Has(queue); }
    // No hooks and no pre-filter: the sender check, then every queue.
    YOSBOOL Post(YOSEvent* event) override;

    uint32_t GetInterval() override;
    YOSBOOL SetInterval(uint32_t milliseconds) override;
    YOSBOOL IsRepeating() override;
    YOSBOOL SetRepeating(YOSBOOL repeating) override;
    YOSBOOL Start() override;
    YOSBOOL Stop() override;
    YOSBOOL IsRunning() override;
    YOSBOOL SetTarget(YOSEvent* event) override;
    YOSBOOL GetTarget(YOSEvent** out) override;

private:
    ~YOSTimerEventSourceImpl() override;
    // Stops when running, applies `change` under the lock, restarts.
    template <class Change> YOSBOOL _Restart(Change change);
    // GLib callbacks, on the main thread (the release on any thread).
    static int _Tick(void* self);
    static void _ConnectionGone(void* self);
    static int _StopOnMainContext(void* self);

    int32_t m_nRefCount = 1;
    YOSEventQueueList m_queues;
    uint32_t m_nInterval;
    YOSBOOL m_bRepeating;
    YOSEvent* m_pTarget; // retained, may be null
    bool m_bRunning = false;
    std::recursive_mutex m_lock; // guards all of these
    GSource* m_pSource = nullptr; // the connected timeout while running
};
