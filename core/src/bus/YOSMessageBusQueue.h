// The event queue of a bus thread or of a registration wait: an ordinary
// queue for the event sources it listens to, whose reader can also wait
// with a time limit (the client's 500 ms attempts, the registration limit).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "YOSCoreGlobals.h"
#include "YOSEvents.h"

class YOSMessageBusQueue final : public YOSEventQueue
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    ~YOSMessageBusQueue() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // A null event is queued too; it ends the reader.
    YOSBOOL Push(YOSEvent* event) override;
    YOSBOOL Pop(YOSEvent** out) override;
    YOSBOOL Peek(YOSEvent** out) override;

    // Pop that gives up after `milliseconds`: false with `*timedOut` set and
    // null handed out. A popped null answers false with `*timedOut` clear.
    YOSBOOL PopWithin(uint32_t milliseconds, YOSEvent** out, bool* timedOut);

private:
    std::mutex m_lock;
    std::condition_variable m_filled;
    std::deque<YOSEvent*> m_events; // one reference each
};
