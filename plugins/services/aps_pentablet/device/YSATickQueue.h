// An event queue that keeps nothing: every event pushed to it is one call
// on the pushing thread (the scan and screen timers' ticks, the window
// system's screen events, tablet events).
#pragma once

#include "YDKCounted.h"
#include "YOSEvents.h"

class YSATickQueue final : public YDKCounted<YOSEventQueue>
{
public:
    using Tick = void (*)(void* context, YOSEvent* event);
    // `context` outlives the subscription: its owner unsubscribes first.
    YSATickQueue(Tick tick, void* context) : m_tick(tick), m_pContext(context) {}

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEventQueue>(this, id, out);
    }
    YOSBOOL Push(YOSEvent* event) override
    {
        m_tick(m_pContext, event);
        return 1;
    }
    YOSBOOL Pop(YOSEvent** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL Peek(YOSEvent** out) override
    {
        *out = nullptr;
        return 0;
    }

private:
    const Tick m_tick;
    void* const m_pContext;
};
