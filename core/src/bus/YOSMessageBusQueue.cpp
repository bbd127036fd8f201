/*
 * Hands events from pushing threads to a waiting reader, first in, first out. One mutex guards the
 * deque, and a condition variable wakes a reader after a push. The reference taken in Push travels
 * with the entry and passes to whoever pops it; what is left at the end is released by the
 * destructor.
 */
#include "YOSMessageBusQueue.h"

#include <chrono>

YOSMessageBusQueue::~YOSMessageBusQueue()
{
    for (YOSEvent* event : m_events)
    {
        if (event != nullptr)
            event->Release();
    }
}

YOSBOOL YOSMessageBusQueue::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSEventQueue>(this, id, out);
}

YOSBOOL YOSMessageBusQueue::Push(YOSEvent* event)
{
    if (event != nullptr)
        event->Retain();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(event);
    }
    m_filled.notify_one();
    return 1;
}

YOSBOOL YOSMessageBusQueue::Pop(YOSEvent** out)
{
    if (out == nullptr)
        return 0;
    std::unique_lock<std::mutex> guard(m_lock);
    // The condition is tested again after a wake-up, since a wait may end without a push.
    m_filled.wait(guard, [this] { return !m_events.empty(); });
    *out = m_events.front();
    m_events.pop_front();
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOSMessageBusQueue::PopWithin(uint32_t milliseconds, YOSEvent** out, bool* timedOut)
{
    if (timedOut != nullptr)
        *timedOut = false;
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_filled.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return !m_events.empty(); }))
    {
        if (timedOut != nullptr)
            *timedOut = true;
        return 0;
    }
    *out = m_events.front();
    m_events.pop_front();
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YOSMessageBusQueue::Peek(YOSEvent** out)
{
    if (out == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    YOSEvent* event = m_events.empty() ? nullptr : m_events.front();
    // The entry keeps its own reference, so the caller gets a second one to release. An empty
    // queue and a null at the front both answer 0.
    if (event != nullptr)
        event->Retain();
    *out = event;
    return event != nullptr ? 1 : 0;
}
