/*
 * Runs waits on a hand-moved time: a waiting thread polls its event in short real slices and
 * compares m_now with its deadline. The testing thread moves m_now and learns through m_changed
 * when a wait begins or ends. m_lock guards all the shared state and is not held while the event
 * is polled, so the test can move the clock during a wait.
 */
#include "YBSManualClock.h"

#include <atomic>

#include "YOSThread.h"

namespace ybstest
{
uint32_t ManualClock::GetTickCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_now;
}

bool ManualClock::Wait(YOSThreadEvent* event, uint32_t milliseconds)
{
    uint32_t start;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        start = m_now;
        m_waiting = true;
        // Tells this wait from the next one: ExpireWait may wake only after the waiter has already
        // begun another.
        ++m_generation;
        m_waitStart = start;
        m_waitLength = milliseconds;
        m_waits.push_back(milliseconds);
        m_starts.emplace_back(std::this_thread::get_id(), start);
    }
    m_changed.notify_all();
    bool set = false;
    for (;;)
    {
        // Short real slices: the event is a core object the clock cannot
        // wait on together with its own condition.
        if (event->Wait(2))
        {
            set = true;
            break;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_polls;
        // The unsigned difference stays right when the tick count wraps. A wait of 0 ms looks at
        // the event once and ends here.
        if (m_now - start >= milliseconds)
            break;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting = false;
    }
    m_changed.notify_all();
    return set;
}

bool ManualClock::Waiting()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waiting;
}

void ManualClock::RunExpiring(const std::function<void()>& call)
{
    std::atomic<bool> done{false};
    std::thread runner([&] {
        call();
        done = true;
    });
    while (!done.load())
        if (Waiting())
            ExpireWait();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    runner.join();
}

uint64_t ManualClock::Polls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_polls;
}

void ManualClock::Advance(uint32_t milliseconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_now += milliseconds;
}

bool ManualClock::WaitForWaiter(uint32_t* milliseconds, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_changed.wait_for(guard, deadline, [&] { return m_waiting; }))
        return false;
    if (milliseconds != nullptr)
        *milliseconds = m_waitLength;
    return true;
}

bool ManualClock::WaitForWaits(size_t count, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Counts the waits since the clock was made, not since this call.
    return m_changed.wait_for(guard, deadline, [&] { return m_waits.size() >= count && m_waiting; });
}

bool ManualClock::ExpireWait(uint32_t* milliseconds)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_waiting; }))
        return false;
    const uint64_t generation = m_generation;
    if (milliseconds != nullptr)
        *milliseconds = m_waitLength;
    // Moves forward only. A 500 ms wait begun at 100000 puts the clock at 100500; a clock already
    // past that stays where it is.
    if (m_now - m_waitStart < m_waitLength)
        m_now = m_waitStart + m_waitLength;
    return m_changed.wait_for(guard, std::chrono::seconds(20),
                              [&] { return !m_waiting || m_generation != generation; });
}

std::vector<uint32_t> ManualClock::Waits()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waits;
}

std::vector<uint32_t> ManualClock::WaitStartsOf(std::thread::id thread, size_t from)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<uint32_t> starts;
    // `from` counts the waits of all threads, as m_starts and m_waits grow together; past the end
    // the answer is empty.
    for (size_t i = from; i < m_starts.size(); ++i)
        if (m_starts[i].first == thread)
            starts.push_back(m_starts[i].second);
    return starts;
}
} // namespace ybstest
