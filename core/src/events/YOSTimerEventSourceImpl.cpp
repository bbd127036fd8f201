/*
 * Posts one target event to the subscribed queues from a GLib timeout on the default main context.
 * Start creates the timeout and takes a reference on the timer for it; _Tick names the timer as
 * the event's sender and pushes the event through Post; GLib returns the reference through
 * _ConnectionGone once the timeout is gone. Whoever wants ticks has to keep a reference, because a
 * running timer stops itself when only the timeout's is left.
 */
#include "YOSTimerEventSourceImpl.h"

#include <gdk/gdk.h>
#include <glib.h>

YOSTimerEventSourceImpl::YOSTimerEventSourceImpl(YOSInterface* owner, uint32_t intervalMs, YOSBOOL repeating,
                                                 YOSEvent* target)
    : m_queues(owner), m_nInterval(intervalMs), m_bRepeating(repeating), m_pTarget(target)
{
    if (m_pTarget != nullptr)
        m_pTarget->Retain();
}

YOSTimerEventSourceImpl::~YOSTimerEventSourceImpl()
{
    // Only reached once disconnected: the connection holds a reference.
    if (m_pTarget != nullptr)
        m_pTarget->Release();
}

int32_t YOSTimerEventSourceImpl::Release()
{
    int32_t count = 0;
    bool orphaned = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        count = YOSAtomicDecrement(&m_nRefCount);
        // Only the connection's reference is left: nobody can stop the timer
        // any more. The stop's own reference keeps it alive until then.
        if (count == 1 && m_pSource != nullptr)
        {
            orphaned = true;
            // The last holder's release takes the count from 2 to 1 and this makes it 2 again; the
            // stop then drops the connection's reference (1) and its own (0), which deletes the
            // timer. A count of 1 without a source is an ordinary holder.
            YOSAtomicIncrement(&m_nRefCount);
        }
    }
    if (count == 0)
        delete this;
    else if (orphaned)
        g_main_context_invoke(nullptr, &YOSTimerEventSourceImpl::_StopOnMainContext, this);
    // Returns the local: the invoke may run the stop at once on this thread and delete the timer.
    return count;
}

int YOSTimerEventSourceImpl::_StopOnMainContext(void* self)
{
    YOSTimerEventSourceImpl* timer = static_cast<YOSTimerEventSourceImpl*>(self);
    timer->Stop();
    timer->Release();
    return G_SOURCE_REMOVE;
}

YOSBOOL YOSTimerEventSourceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSTimerEventSource, YOSEventSource>(this, id, out);
}

YOSBOOL YOSTimerEventSourceImpl::Post(YOSEvent* event)
{
    if (!YOSCheckEventSender(event, this, static_cast<YOSTimerEventSource*>(this)))
        return 0;
    return m_queues.Push(event);
}

uint32_t YOSTimerEventSourceImpl::GetInterval()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nInterval;
}

YOSBOOL YOSTimerEventSourceImpl::IsRepeating()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bRepeating;
}

YOSBOOL YOSTimerEventSourceImpl::IsRunning()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bRunning ? 1 : 0;
}

// A stopped timer only takes the new value. A running one starts its wait afresh: 900 ms into a
// 1000 ms wait, SetInterval(500) puts the next tick 500 ms from now.
template <class Change> YOSBOOL YOSTimerEventSourceImpl::_Restart(Change change)
{
    // One step for other threads; the caller's reference keeps the timer
    // alive when the disconnection drops the connection's under the lock.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const bool wasRunning = Stop() != 0;
    change();
    return wasRunning ? Start() : 1;
}

YOSBOOL YOSTimerEventSourceImpl::SetInterval(uint32_t milliseconds)
{
    return _Restart([&] { m_nInterval = milliseconds; });
}

YOSBOOL YOSTimerEventSourceImpl::SetRepeating(YOSBOOL repeating)
{
    return _Restart([&] { m_bRepeating = repeating; });
}

YOSBOOL YOSTimerEventSourceImpl::Start()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_bRunning)
        return 1;
    m_bRunning = true;
    m_pSource = g_timeout_source_new(m_nInterval);
    g_source_set_priority(m_pSource, G_PRIORITY_DEFAULT);
    // The connection's reference, dropped when GLib lets go of the callback.
    Retain();
    g_source_set_callback(m_pSource, &YOSTimerEventSourceImpl::_Tick, this,
                          &YOSTimerEventSourceImpl::_ConnectionGone);
    // The context takes a reference of its own; the one from g_timeout_source_new stays with
    // m_pSource until Stop or _Tick drops it.
    g_source_attach(m_pSource, nullptr);
    return 1;
}

YOSBOOL YOSTimerEventSourceImpl::Stop()
{
    GSource* source = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_bRunning)
            return 0;
        m_bRunning = false;
        source = m_pSource;
        // Cleared before the destruction, because _ConnectionGone calls Release, which could
        // otherwise find a count of 1 with a source still set and ask for another stop.
        m_pSource = nullptr;
    }
    // Outside the lock: destroying may drop the connection's reference here.
    if (source != nullptr)
    {
        g_source_destroy(source);
        g_source_unref(source);
    }
    return 1;
}

YOSBOOL YOSTimerEventSourceImpl::SetTarget(YOSEvent* event)
{
    YOSEvent* old = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        old = m_pTarget;
        m_pTarget = event;
        if (event != nullptr)
            event->Retain();
    }
    // Comes after the new target was retained, so setting the same event again cannot drop its
    // last reference.
    if (old != nullptr)
        old->Release();
    return 1;
}

YOSBOOL YOSTimerEventSourceImpl::GetTarget(YOSEvent** out)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return YOSHandOutRetained(m_pTarget, out);
}

int YOSTimerEventSourceImpl::_Tick(void* self)
{
    YOSTimerEventSourceImpl* timer = static_cast<YOSTimerEventSourceImpl*>(self);
    YOSEvent* target = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(timer->m_lock);
        // A tick of a timeout already stopped, or replaced by a restart.
        if (!timer->m_bRunning || timer->m_pSource != g_main_current_source())
            return G_SOURCE_REMOVE;
        target = timer->m_pTarget;
        if (target != nullptr)
            target->Retain();
    }
    if (target != nullptr)
    {
        // Entered with m_lock free: a thread that holds the GDK lock and calls Stop would
        // otherwise wait for this tick while the tick waits for it.
        gdk_threads_enter();
        YOS_EVENT_RECORD* record = target->GetData();
        YOSEventSource* sender = timer;
        // Written once: later readers of earlier ticks see the same value.
        if (record->sender != static_cast<void*>(sender) || record->senderAccessor != &YOSEventValueAccessor)
        {
            record->sender = sender;
            record->senderAccessor = &YOSEventValueAccessor;
        }
        timer->Post(target);
        gdk_threads_leave();
        target->Release();
    }
    std::lock_guard<std::recursive_mutex> guard(timer->m_lock);
    if (timer->m_bRepeating && timer->m_bRunning)
        return G_SOURCE_CONTINUE;
    // A single-shot timer ends here, unless a restart during the post put a newer timeout in
    // m_pSource, which keeps running. Answering G_SOURCE_REMOVE makes GLib destroy the source, so
    // only the timer's own reference is dropped.
    if (timer->m_pSource == g_main_current_source())
    {
        timer->m_bRunning = false;
        g_source_unref(timer->m_pSource);
        timer->m_pSource = nullptr;
    }
    return G_SOURCE_REMOVE;
}

// Runs once for each Start, after a stop or a tick that ended the timeout, and can be the release
// that deletes the timer.
void YOSTimerEventSourceImpl::_ConnectionGone(void* self)
{
    static_cast<YOSTimerEventSourceImpl*>(self)->Release();
}
