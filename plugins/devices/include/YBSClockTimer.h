// The timers of the device windows (animations, stalls, purges, blinking):
// deadlines on the device stack's clock that a window looks at on the GTK
// loop. A core timer of the window ticks every YBS_WINDOW_TICK_MS while any
// of its deadlines runs; its ticks reach the window through the window's
// kit event manager, and each tick asks the deadlines whether they are due.
// A test that moves its clock so moves the windows, without waiting.
//
// GTK thread only, except the clock itself.
#pragma once

#include <cstdint>

#include "YBSClock.h"
#include "YDKEventManager.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"

constexpr uint32_t YBS_WINDOW_TICK_MS = 25;

class YBSClockTimer
{
public:
    explicit YBSClockTimer(YBSClock* clock) : m_clock(clock != nullptr ? clock : YBSGetSystemClock()) {}

    // Due `period` milliseconds from now, and every period after that when
    // repeating. A running timer starts again from now.
    void Start(uint32_t period, bool repeating = true)
    {
        m_period = period;
        m_repeating = repeating;
        m_due = m_clock->GetTickCount() + period;
        m_running = true;
    }
    void Stop() { m_running = false; }
    bool IsRunning() const { return m_running; }

    // True once for each deadline reached, at most once a call. A timer
    // that fell more than a period behind (a loop that was busy) is due
    // again a whole period after now, as a late GTK timeout is.
    bool Due()
    {
        if (!m_running)
            return false;
        const uint32_t now = m_clock->GetTickCount();
        if (int32_t(now - m_due) < 0)
            return false;
        if (!m_repeating)
            m_running = false;
        else if (now - m_due >= m_period)
            m_due = now + m_period;
        else
            m_due += m_period;
        return true;
    }

private:
    YBSClock* m_clock;
    uint32_t m_period = 0;
    uint32_t m_due = 0;
    bool m_repeating = true;
    bool m_running = false;
};

// The core timer that ticks a window's deadlines, followed through the
// window's event manager. Its event is the window's to recognise (IsTick).
class YBSWindowTicks
{
public:
    YBSWindowTicks() = default;
    YBSWindowTicks(const YBSWindowTicks&) = delete;
    YBSWindowTicks& operator=(const YBSWindowTicks&) = delete;
    ~YBSWindowTicks() { Close(); }

    // False when the event, the timer or the following cannot be made.
    bool Open(YDKEventManager* events)
    {
        if (events == nullptr || !events->IsValid() || g_oEventFactory.IsNull())
            return false;
        YOS_EVENT_RECORD record = {};
        record.size = YOS_EVENT_RECORD_SHORT_SIZE;
        record.id = 0xFFFFFFFFu;
        if (!g_oEventFactory->CreateEvent(&record, &m_tick) || m_tick.IsNull() ||
            !g_oEventFactory->CreateTimerEventSource(nullptr, YBS_WINDOW_TICK_MS, 1, m_tick, &m_timer) ||
            m_timer.IsNull() || !events->AddListener(m_timer))
        {
            m_timer.Release();
            m_tick.Release();
            return false;
        }
        m_events = events;
        return true;
    }
    void Close()
    {
        if (m_timer.IsNull())
            return;
        m_timer->Stop();
        if (m_events != nullptr)
            m_events->RemoveListener(m_timer);
        m_events = nullptr;
        m_timer.Release();
        m_tick.Release();
    }
    // Ticking while some deadline runs, quiet otherwise.
    void Run(bool on)
    {
        if (m_timer.IsNull())
            return;
        if (on && !m_timer->IsRunning())
            m_timer->Start();
        else if (!on && m_timer->IsRunning())
            m_timer->Stop();
    }
    bool IsTick(YOSEvent* event) const { return event != nullptr && event == m_tick.Get(); }

private:
    YDKEventManager* m_events = nullptr;
    YDKPtr<YOSEvent> m_tick;
    YDKPtr<YOSTimerEventSource> m_timer;
};
