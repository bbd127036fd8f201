// The storage work of student logins (attendance in the gradebook, the vote
// device's record in the registry) on a thread of its own, one job at a
// time in the order posted. A disk slow to sync then holds up no server's
// I/O thread: handshakes and every other device's messages go on.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class YNDLoginWork
{
public:
    YNDLoginWork() = default;
    YNDLoginWork(const YNDLoginWork&) = delete;
    YNDLoginWork& operator=(const YNDLoginWork&) = delete;
    ~YNDLoginWork() { Stop(); }

    // Queues the job; false, the job not taken, once stopped or when no
    // thread can be made (the caller then runs it itself). A job posted
    // `behind` runs once no other job waits: a login's answer need not wait
    // for the records of the logins before it.
    bool Post(std::function<void()> job, bool behind = false);
    // Runs the jobs queued so far, refuses later ones and returns when the
    // thread is done with them.
    void Stop();

private:
    void _Run();

    std::mutex m_lock;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_jobs;
    std::deque<std::function<void()>> m_behind;
    // A thread runs while jobs are queued and ends when none is left.
    bool m_bRunning = false;
    bool m_bStopped = false;
};
