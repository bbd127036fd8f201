// Counts the events of one benchmark turn and wakes the thread waiting for
// them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace benchturn
{
struct Done
{
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
    void Add()
    {
        std::lock_guard<std::mutex> guard(lock);
        ++count;
        changed.notify_all();
    }
    // False after 30 s without them.
    bool Wait(int wanted)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(30), [&]() { return count >= wanted; });
    }
    void Reset()
    {
        std::lock_guard<std::mutex> guard(lock);
        count = 0;
    }
};
} // namespace benchturn
