// The device stack's test clock: time moves only when the test moves it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "YBSClock.h"

namespace ybstest
{
// Time moves only when the test moves it. Waits end when their event is set
// or when the test has moved the clock past their end.
class ManualClock final : public YBSClock
{
public:
    explicit ManualClock(uint32_t start = 100000) : m_now(start) {}
    uint32_t GetTickCount() override;
    bool Wait(YOSThreadEvent* event, uint32_t milliseconds) override;

    void Advance(uint32_t milliseconds);
    // Waits until a thread waits on the clock, and answers the duration it
    // asked for.
    bool WaitForWaiter(uint32_t* milliseconds, std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Waits until `count` waits have begun and the last is still waiting.
    bool WaitForWaits(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Moves the clock to the end of the current wait and waits until the
    // waiter has left it.
    bool ExpireWait(uint32_t* milliseconds = nullptr);
    // Every duration asked for, in order.
    std::vector<uint32_t> Waits();
    // The clock's time at each wait the thread began from the `from`th wait
    // on (a count of Waits()), in order: what one waiter did, whatever the
    // clock's other waiters moved it by.
    std::vector<uint32_t> WaitStartsOf(std::thread::id thread, size_t from = 0);
    // A thread waits on the clock now.
    bool Waiting();
    // How often a waiter looked at its event and found it not set.
    uint64_t Polls();
    // Runs `call` on a thread of its own, ending each wait of the clock
    // until it returns: a stop that waits on the clock, however the
    // threads it waits for are doing.
    void RunExpiring(const std::function<void()>& call);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint32_t m_now;
    bool m_waiting = false;
    uint64_t m_generation = 0;
    uint64_t m_polls = 0;
    uint32_t m_waitStart = 0;
    uint32_t m_waitLength = 0;
    std::vector<uint32_t> m_waits;
    std::vector<std::pair<std::thread::id, uint32_t>> m_starts;
};
} // namespace ybstest
