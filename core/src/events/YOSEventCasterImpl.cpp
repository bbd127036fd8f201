/*
 * Keeps a list of listeners that may change while casts are running. Cast raises m_nDepth, copies
 * the list and brackets each OnEvent with _BeginCall and _EndCall, whose m_inFlight entries tell
 * RemoveListener what to wait for. While the depth is above 0, a removal only enters m_pending,
 * which overrides m_listeners until the last cast applies it.
 */
#include "YOSEventCasterImpl.h"

#include "YOSCoreFunctions.h"
#include "YOSEventSourceImpl.h"

YOSEventCasterControlImpl::~YOSEventCasterControlImpl()
{
    for (YOSEventListener* listener : m_listeners)
        listener->Release();
}

YOSBOOL YOSEventCasterControlImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventCasterControl, YOSEventCaster>(this, id, out);
}

YOSBOOL YOSEventCasterControlImpl::AddListener(YOSEventListener* listener)
{
    if (listener == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    // Adding a listener again during a cast cancels its pending removal. It never left
    // m_listeners, so its old reference still counts and no second one is taken.
    if (m_nDepth > 0 && YOSTakeFirst(m_pending, listener))
        return 1;
    YOSAddRetained(m_listeners, listener);
    return 1;
}

YOSBOOL YOSEventCasterControlImpl::RemoveListener(YOSEventListener* listener)
{
    if (listener == nullptr)
        return 0;
    YOSBOOL result = 1;
    bool removed = false;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_nDepth > 0)
        {
            if (YOSContains(m_pending, listener))
                result = 0;
            else if (YOSContains(m_listeners, listener))
                m_pending.push_back(listener);
            const int32_t thread = YOSGetThreadId();
            // The wait lets go of m_lock, so _EndCall can get in. With a listener running on
            // thread 7, a removal from thread 9 blocks here, while one from thread 7 goes on, as
            // it would otherwise wait for itself.
            m_callEnded.wait(guard, [&] { return !_InFlightElsewhere(listener, thread); });
        }
        else
        {
            removed = YOSTakeFirst(m_listeners, listener);
        }
    }
    // Released after the lock is gone: a listener's destructor may call back into the caster, and
    // m_lock is not recursive.
    if (removed)
        listener->Release();
    return result;
}

YOSBOOL YOSEventCasterControlImpl::HasListener(YOSEventListener* listener)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nDepth > 0 && YOSContains(m_pending, listener))
        return 0;
    return YOSContains(m_listeners, listener) ? 1 : 0;
}

bool YOSEventCasterControlImpl::_InFlightElsewhere(YOSEventListener* listener, int32_t thread) const
{
    for (const Call& call : m_inFlight)
        if (call.listener == listener && call.thread != thread)
            return true;
    return false;
}

bool YOSEventCasterControlImpl::_BeginCall(YOSEventListener* listener, int32_t thread)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Check and mark share one lock hold. Otherwise a removal could find nothing in flight and
    // return just before the call starts.
    if (YOSContains(m_pending, listener) || !YOSContains(m_listeners, listener))
        return false;
    m_inFlight.push_back({listener, thread});
    return true;
}

void YOSEventCasterControlImpl::_EndCall(YOSEventListener* listener, int32_t thread)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_inFlight.rbegin(); it != m_inFlight.rend(); ++it)
        {
            if (it->listener == listener && it->thread == thread)
            {
                m_inFlight.erase(std::next(it).base());
                // A reverse iterator's base() is one element further on, so with three entries the
                // last one is std::next(it).base(), index 2.
                break;
            }
        }
    }
    m_callEnded.notify_all();
}

YOSBOOL YOSEventCasterControlImpl::Cast(YOSEvent* event)
{
    // The cast's own reference: a listener may drop the last one.
    Retain();
    const int32_t thread = YOSGetThreadId();
    std::vector<YOSEventListener*> snapshot;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Raised together with the copy, so no removal can release a copied listener before it is
        // retained below.
        ++m_nDepth;
        snapshot = m_listeners;
    }
    // No removal lets go of a listener while a cast runs: these stay valid.
    for (YOSEventListener* listener : snapshot)
        listener->Retain();
    for (YOSEventListener* listener : snapshot)
    {
        if (!_BeginCall(listener, thread))
            continue;
        listener->OnEvent(event);
        _EndCall(listener, thread);
    }
    for (YOSEventListener* listener : snapshot)
        listener->Release();

    std::vector<YOSEventListener*> removed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // With two overlapping casts, the first to finish takes the depth from 2 to 1 and leaves
        // m_pending alone; the second reaches 0 and applies it.
        if (--m_nDepth == 0)
        {
            for (YOSEventListener* listener : m_pending)
            {
                if (YOSTakeFirst(m_listeners, listener))
                    removed.push_back(listener);
            }
            m_pending.clear();
        }
    }
    for (YOSEventListener* listener : removed)
        listener->Release();
    // This may delete the caster, so no member is touched afterwards.
    Release();
    return 1;
}
