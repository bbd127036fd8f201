// Runs posted tasks one after another on a worker thread of its own, so slow
// work (decoding screen frames) does not hold up the thread that receives
// network messages. Runs tasks between its first Start and its first Stop;
// tasks posted before Start wait, tasks posted after Stop never run.
#pragma once

#include <memory>
#include <mutex>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/thread.hpp>

class YMPTaskRunner
{
public:
    typedef boost::function<void()> Task;

    YMPTaskRunner();
    virtual ~YMPTaskRunner();

    // False when already running or the thread cannot be made.
    bool Start();
    // Waits for the running task to finish; queued tasks are dropped. False,
    // with a log line, when called from one of the runner's own tasks.
    bool Stop();
    // From any thread, without the runner's lock.
    void Post(const Task& task);

private:
    bool m_bRunning = false;
    std::recursive_mutex m_lock;
    boost::shared_ptr<boost::thread> m_thread;
    // Shared with the thread: a runner destroyed from its own task lets its
    // thread go, which still returns through the queue.
    std::shared_ptr<boost::asio::io_context> m_io = std::make_shared<boost::asio::io_context>();
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
};
