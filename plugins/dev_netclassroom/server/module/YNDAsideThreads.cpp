#include "YNDAsideThreads.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace
{
struct Aside
{
    std::mutex lock;
    std::condition_variable ended;
    YNDAsideCount running;
};

Aside& Threads()
{
    // Goes with the module: its code goes too, so the service stop waits
    // for the threads first. (A copy on the heap would outlive the module
    // unreachable.)
    static Aside aside;
    return aside;
}

// Counts a thread of the given kind (a member of the count) from here until
// the returned call; the job and its captures go before that call.
std::thread Counted(size_t YNDAsideCount::*kind, std::function<void()> job)
{
    Aside& aside = Threads();
    {
        std::lock_guard<std::mutex> guard(aside.lock);
        ++(aside.running.*kind);
    }
    auto done = [&aside, kind] {
        std::lock_guard<std::mutex> guard(aside.lock);
        --(aside.running.*kind);
        aside.ended.notify_all();
    };
    try
    {
        return std::thread([job = std::move(job), done]() mutable {
            job();
            job = nullptr;
            done();
        });
    }
    catch (const std::system_error&)
    {
        done();
        throw;
    }
}
} // namespace

void YNDRunAside(std::function<void()> job)
{
    try
    {
        Counted(&YNDAsideCount::releases, job).detach();
    }
    catch (const std::system_error&)
    {
        job();
    }
}

std::thread YNDStartWorker(std::function<void()> job)
{
    return Counted(&YNDAsideCount::workers, std::move(job));
}

YNDAsideCount YNDWaitForAsideThreads(std::chrono::milliseconds limit)
{
    Aside& aside = Threads();
    std::unique_lock<std::mutex> guard(aside.lock);
    aside.ended.wait_for(guard, limit, [&aside] { return aside.running.Total() == 0; });
    return aside.running;
}
