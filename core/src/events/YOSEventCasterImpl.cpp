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
            // The casting thread itself never waits: the call in flight may
            // be the one removing.
            if (m_nCastingThread != YOSGetThreadId())
                m_callEnded.wait(guard, [&] { return !YOSContains(m_inFlight, listener); });
        }
        else
        {
            removed = YOSTakeFirst(m_listeners, listener);
        }
    }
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

bool YOSEventCasterControlImpl::_BeginCall(YOSEventListener* listener)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (YOSContains(m_pending, listener) || !YOSContains(m_listeners, listener))
        return false;
    m_inFlight.push_back(listener);
    return true;
}

void YOSEventCasterControlImpl::_EndCall(YOSEventListener* listener)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_inFlight.rbegin(); it != m_inFlight.rend(); ++it)
        {
            if (*it == listener)
            {
                m_inFlight.erase(std::next(it).base());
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
    m_castLock.lock();
    std::vector<YOSEventListener*> snapshot;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_nDepth++ == 0)
            m_nCastingThread = YOSGetThreadId();
        snapshot = m_listeners;
    }
    for (YOSEventListener* listener : snapshot)
        listener->Retain();
    for (YOSEventListener* listener : snapshot)
    {
        if (!_BeginCall(listener))
            continue;
        listener->OnEvent(event);
        _EndCall(listener);
    }
    for (YOSEventListener* listener : snapshot)
        listener->Release();

    std::vector<YOSEventListener*> removed;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (--m_nDepth == 0)
        {
            m_nCastingThread = 0;
            for (YOSEventListener* listener : m_pending)
            {
                if (YOSTakeFirst(m_listeners, listener))
                    removed.push_back(listener);
            }
            m_pending.clear();
        }
    }
    m_castLock.unlock();
    for (YOSEventListener* listener : removed)
        listener->Release();
    Release();
    return 1;
}
