/*
 * Runs posted jobs one after another on a worker thread started on demand, with the queues and
 * flags shared under m_lock, which is free while a job runs so that a job may itself post.
 */
#include "YNDLoginWork.h"

#include <system_error>
#include <thread>

#include "YNDAsideThreads.h"

bool YNDLoginWork::Post(std::function<void()> job, bool behind)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bStopped)
        return false;
    if (!m_bRunning)
    {
        try
        {
            // Counted until the thread ends: the module's stop waits for it.
            YNDStartWorker([this] { _Run(); }).detach();
        }
        catch (const std::system_error&)
        {
            return false;
        }
        m_bRunning = true;
    }
    (behind ? m_behind : m_jobs).push_back(std::move(job));
    return true;
}

void YNDLoginWork::_Run()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_jobs.empty() || !m_behind.empty())
    {
        std::deque<std::function<void()>>& queue = !m_jobs.empty() ? m_jobs : m_behind;
        std::function<void()> job = std::move(queue.front());
        queue.pop_front();
        guard.unlock();
        job();
        // What the job holds goes before the next one runs.
        job = nullptr;
        guard.lock();
    }
    // Cleared in the same hold of the lock that found both queues empty, so the next Post starts a
    // new thread and no job is left behind.
    m_bRunning = false;
    m_idle.notify_all();
}

void YNDLoginWork::Stop()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_bStopped = true;
    m_idle.wait(guard, [this] { return !m_bRunning; });
}
