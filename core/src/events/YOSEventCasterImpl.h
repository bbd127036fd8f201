// The event caster: calls its listeners directly on the casting thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"

// Casts run on their casting threads with no caster lock held while a
// listener runs, so casts of several threads may overlap (a listener that
// must not run twice at once has a lock of its own). A caster that held a
// lock across its listeners deadlocked a thread that cast while holding a
// lock its listeners take (the GDK lock) against a listener of another
// thread's cast waiting for that lock. Each cast calls its listeners from a
// snapshot taken when it begins: one added meanwhile is not called by that
// cast, one whose removal is pending is skipped, and removals are carried
// out when no cast runs any more. A cast keeps the caster alive, so a last
// release inside a listener deletes it when the cast returns.
class YOSEventCasterControlImpl final : public YOSEventCasterControl
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    ~YOSEventCasterControlImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL AddListener(YOSEventListener* listener) override;
    // 0 when the listener's removal was already pending. It waits for the
    // listener's calls in progress on other threads (one on the caller's own
    // thread is the caller's stack).
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;
    YOSBOOL Cast(YOSEvent* event) override;

private:
    struct Call
    {
        YOSEventListener* listener;
        int32_t thread;
    };

    // Whether `listener` may be called now; marks it in flight on this
    // thread when so.
    bool _BeginCall(YOSEventListener* listener, int32_t thread);
    void _EndCall(YOSEventListener* listener, int32_t thread);
    bool _InFlightElsewhere(YOSEventListener* listener, int32_t thread) const;

    std::mutex m_lock; // guards what follows; never held while a listener runs
    std::condition_variable m_callEnded;
    std::vector<YOSEventListener*> m_listeners; // one reference each
    std::vector<YOSEventListener*> m_pending;   // removals waiting for the last running cast's end
    std::vector<Call> m_inFlight;               // listener calls running now, on every thread
    uint32_t m_nDepth = 0;                      // casts running, on every thread
};
