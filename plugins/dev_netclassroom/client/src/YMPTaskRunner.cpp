/*
 * Runs posted tasks one after another on a single thread of its own, fed by an io_context. Start
 * creates the thread, Post queues work for it, and Stop ends the loop and joins the thread.
 */
#include "YMPTaskRunner.h"

#include <exception>

#include <boost/asio/post.hpp>
#include <boost/make_shared.hpp>

#include "YMPLog.h"

// The work guard keeps run() from returning while the queue is empty; without it the thread would
// end before the first task came.
YMPTaskRunner::YMPTaskRunner() : m_work(new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(
                                     boost::asio::make_work_guard(*m_io)))
{
}

YMPTaskRunner::~YMPTaskRunner()
{
    m_work.reset();
    m_io->stop();
    // The owner stops the runner first; one destroyed from its own task must
    // still not leave the thread running on a destroyed queue.
    if (m_thread && m_thread->joinable())
    {
        if (m_thread->get_id() == boost::this_thread::get_id())
            m_thread->detach();
        else
            m_thread->join();
    }
}

bool YMPTaskRunner::Start()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_bRunning)
        return false;
    try
    {
        // The thread holds its own reference to the queue, so it stays valid even if the
        // destructor has to detach the thread.
        std::shared_ptr<boost::asio::io_context> io = m_io;
        m_thread = boost::make_shared<boost::thread>([io]() { io->run(); });
        m_bRunning = true;
    }
    catch (const std::exception& error)
    {
        YMPLog("Start", error.what());
        Stop();
    }
    return m_bRunning;
}

bool YMPTaskRunner::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    try
    {
        if (m_thread)
        {
            // Tasks still waiting are not run; the join below waits only for the one in progress.
            m_io->stop();
            // Waiting for the own thread would never end.
            if (m_thread->get_id() == boost::this_thread::get_id())
            {
                YMPLog("Stop", "called on the runner's own thread");
                return false;
            }
            m_thread->join();
            m_thread.reset();
        }
        m_bRunning = false;
        return true;
    }
    catch (const std::exception& error)
    {
        YMPLog("Stop", error.what());
        return false;
    }
}

void YMPTaskRunner::Post(const Task& task)
{
    // Tasks posted before Start wait in the queue until the thread runs.
    boost::asio::post(*m_io, task);
}
