// The event caster: calls its listeners directly on the casting thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"

// Casts of one caster are serialised across threads (a listener may cast
// again on its own thread). Listeners run from a snapshot taken when the
// cast begins, with no caster lock held: one added meanwhile is not called
// by that cast, one whose removal is pending is skipped, and removals are
// carried out when the outermost cast ends. A cast keeps the caster alive,
// so a last release inside a listener deletes it when the cast returns.
class YOSEventCasterControlImpl final : public YOSEventCasterControl
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    ~YOSEventCasterControlImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL AddListener(YOSEventListener* listener) override;
    // 0 when the listener's removal was already pending. From another thread
    // it waits for a call of that listener in progress.
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    YOSBOOL HasListener(YOSEventListener* listener) override;
    YOSBOOL Cast(YOSEvent* event) override;

private:
    // Whether `listener` may be called now; marks it in flight when so.
    bool _BeginCall(YOSEventListener* listener);
    void _EndCall(YOSEventListener* listener);

    std::recursive_mutex m_castLock; // serialises casts
    std::mutex m_lock;                // guards what follows; never held while a listener runs
    std::condition_variable m_callEnded;
    std::vector<YOSEventListener*> m_listeners; // one reference each
    std::vector<YOSEventListener*> m_pending;   // removals waiting for the outermost cast's end
    std::vector<YOSEventListener*> m_inFlight;  // listeners running now, innermost last
    uint32_t m_nDepth = 0;
    int32_t m_nCastingThread = 0; // kernel thread id while a cast runs
};
