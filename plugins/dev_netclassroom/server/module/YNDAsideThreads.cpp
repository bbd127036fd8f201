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
    size_t running = 0;
};

Aside& Threads()
{
    // Goes with the module: its code goes too, so the service stop waits
    // for the threads first. (A copy on the heap would outlive the module
    // unreachable.)
    static Aside aside;
    return aside;
}
} // namespace

void YNDRunAside(std::function<void()> job)
{
    Aside& aside = Threads();
    {
        std::lock_guard<std::mutex> guard(aside.lock);
        ++aside.running;
    }
    auto done = [&aside] {
        std::lock_guard<std::mutex> guard(aside.lock);
        --aside.running;
        aside.ended.notify_all();
    };
    try
    {
        std::thread([job, done]() {
            job();
            done();
        }).detach();
    }
    catch (const std::system_error&)
    {
        done();
        job();
    }
}

size_t YNDWaitForAsideThreads(std::chrono::milliseconds limit)
{
    Aside& aside = Threads();
    std::unique_lock<std::mutex> guard(aside.lock);
    aside.ended.wait_for(guard, limit, [&aside] { return aside.running == 0; });
    return aside.running;
}
