/*
 * Runs a poll loop on its own thread over two lists of connections that other threads may add to.
 * Run copies both lists under the lock, _Turn polls and handles the copies without it, and Run
 * then merges the outcome back. An eventfd cuts a sleeping poll short when a list grows or the
 * watcher stops. A listed connection carries one reference, dropped once it leaves its list.
 */
#include "YOSMessageBusWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "YOSMessageBusPacket.h"

YOSMessageBusWatcher::YOSMessageBusWatcher(YOSMessageBusFrameHandler* handler, uint32_t firstFrameMax)
    : m_pHandler(handler), m_nFirstFrameMax(firstFrameMax)
{
}

YOSMessageBusWatcher::~YOSMessageBusWatcher()
{
    // The thread polls the eventfd, so it has to end before the descriptor is closed.
    Stop();
    if (m_nWake >= 0)
        ::close(m_nWake);
}

bool YOSMessageBusWatcher::Start()
{
    if (m_pThread != nullptr)
        return false;
    // Kept from one start to the next. It does not block, so neither a full counter nor an empty
    // one can hang a thread.
    if (m_nWake < 0)
        m_nWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nWake < 0)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Cleared before the thread exists; left set by an earlier Stop, it would make Run return
        // at once.
        m_bStopping = false;
    }
    m_pThread = YOSStartMessageBusThread(this);
    return m_pThread != nullptr;
}

void YOSMessageBusWatcher::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set before the wake-up: a thread woken first could find the flag still clear and go back
        // to a poll without a time limit.
        m_bStopping = true;
    }
    if (m_pThread != nullptr)
    {
        Wake();
        m_pThread->Stop();
        YOSSafeRelease(m_pThread);
    }
    // The thread is gone by now. The entries are swapped out so that their releases, which may
    // destroy a connection, run outside the lock.
    std::vector<Newcomer> newcomers;
    std::vector<YOSMessageBusConnection*> backlogged;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        newcomers.swap(m_newcomers);
        backlogged.swap(m_backlogged);
    }
    for (const Newcomer& newcomer : newcomers)
        newcomer.connection->Release();
    for (YOSMessageBusConnection* connection : backlogged)
        connection->Release();
}

void YOSMessageBusWatcher::Wake()
{
    const uint64_t one = 1;
    // A full counter is already a wake-up.
    if (::write(m_nWake, &one, sizeof(one)) < 0)
        return;
}

void YOSMessageBusWatcher::AddNewcomer(YOSMessageBusConnection* connection, uint32_t limitMs)
{
    // Retained before it is listed, because the watcher thread may handle and release the entry as
    // soon as the lock is free.
    connection->Retain();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_newcomers.push_back(Newcomer{connection, YOSMessageBusNowMs() + static_cast<long>(limitMs)});
    }
    // The poll under way does not cover this connection; the wake-up starts a turn that does.
    Wake();
}

void YOSMessageBusWatcher::WatchBacklog(YOSMessageBusConnection* connection)
{
    connection->Retain();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_backlogged.push_back(connection);
    }
    Wake();
}

void YOSMessageBusWatcher::Run()
{
    for (;;)
    {
        // Others only append to the lists: the first entries stay as they
        // were taken here until this thread removes them.
        std::vector<Newcomer> newcomers;
        std::vector<YOSMessageBusConnection*> backlogged;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_bStopping)
                return;
            newcomers = m_newcomers;
            backlogged = m_backlogged;
        }
        const size_t newcomerCount = newcomers.size();
        const size_t backlogCount = backlogged.size();
        // Runs without the lock, so a handler called from here may add connections to either list.
        _Turn(newcomers, backlogged);
        std::vector<YOSMessageBusConnection*> gone;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // The copy holds null for an entry that is finished, so the pointer to release comes
            // from the same index of the member list. If A and B were copied, A finished and C was
            // added meanwhile, A is released and the list becomes B, C.
            for (size_t i = 0; i < newcomerCount; ++i)
                if (newcomers[i].connection == nullptr)
                    gone.push_back(m_newcomers[i].connection);
            for (size_t i = 0; i < backlogCount; ++i)
                if (backlogged[i] == nullptr)
                    gone.push_back(m_backlogged[i]);
            newcomers.insert(newcomers.end(), m_newcomers.begin() + static_cast<long>(newcomerCount),
                             m_newcomers.end());
            backlogged.insert(backlogged.end(), m_backlogged.begin() + static_cast<long>(backlogCount),
                              m_backlogged.end());
            m_newcomers.clear();
            for (const Newcomer& newcomer : newcomers)
                if (newcomer.connection != nullptr)
                    m_newcomers.push_back(newcomer);
            m_backlogged.clear();
            for (YOSMessageBusConnection* connection : backlogged)
                if (connection != nullptr)
                    m_backlogged.push_back(connection);
        }
        for (YOSMessageBusConnection* connection : gone)
            connection->Release();
    }
}

void YOSMessageBusWatcher::_Turn(std::vector<Newcomer>& newcomers, std::vector<YOSMessageBusConnection*>& backlogged)
{
    const size_t count = newcomers.size() + backlogged.size();
    // Slot 0 is the eventfd, then come the newcomers, then the backlogged. With 2 newcomers and 1
    // backlogged connection there are 4 slots, and the last connection has usable[2] and
    // entries[3].
    std::vector<pollfd> entries(1 + count);
    std::vector<bool> usable(count);
    entries[0] = pollfd{m_nWake, POLLIN, 0};
    long now = YOSMessageBusNowMs();
    long next = m_pHandler->OnWatcherTurn(now);
    bool atOnce = false;
    auto prepare = [&](size_t index, YOSMessageBusConnection* connection, short events, long deadline) {
        const int fd = connection->BeginPoll();
        usable[index] = fd >= 0;
        entries[1 + index] = pollfd{fd, events, 0};
        // poll ignores a negative descriptor, so such a connection would lie unnoticed through the
        // wait; a zero timeout has it handled now.
        atOnce = atOnce || fd < 0;
        if (deadline != 0 && (next < 0 || deadline < next))
            next = deadline;
    };
    for (size_t i = 0; i < newcomers.size(); ++i)
        prepare(i, newcomers[i].connection, POLLIN, newcomers[i].deadlineMs);
    for (size_t i = 0; i < backlogged.size(); ++i)
        prepare(newcomers.size() + i, backlogged[i], POLLOUT, backlogged[i]->GetStallDeadline());
    // -1 sleeps until a descriptor reports something. With now at 1000 and next at 1250 the wait
    // is at most 250 ms.
    int timeout = -1;
    if (atOnce)
        timeout = 0;
    else if (next >= 0)
        timeout = next <= now ? 0 : static_cast<int>(next - now);
    ::poll(entries.data(), entries.size(), timeout);
    // EndPoll answers only a BeginPoll that gave a descriptor, and it comes before any frame is
    // read or queue drained below.
    for (size_t i = 0; i < count; ++i)
        if (usable[i])
        {
            YOSMessageBusConnection* connection =
                i < newcomers.size() ? newcomers[i].connection : backlogged[i - newcomers.size()];
            connection->EndPoll();
        }
    if (entries[0].revents != 0)
    {
        // One read resets the counter, so several wake-ups before it cost a single turn.
        uint64_t wakes = 0;
        if (::read(m_nWake, &wakes, sizeof(wakes)) < 0)
            wakes = 0;
    }

    // Taken again, since the poll may have slept up to a deadline.
    now = YOSMessageBusNowMs();
    for (size_t i = 0; i < newcomers.size(); ++i)
    {
        // Errors and hang-ups count as ready too, so that the read finds them.
        const bool ready = entries[1 + i].revents != 0;
        if (!_OnNewcomer(newcomers[i], usable[i], ready, now))
            newcomers[i].connection = nullptr;
    }
    for (size_t i = 0; i < backlogged.size(); ++i)
    {
        const size_t index = newcomers.size() + i;
        if (!_OnBacklogged(backlogged[i], usable[index], entries[1 + index].revents != 0, now))
            backlogged[i] = nullptr;
    }
}

bool YOSMessageBusWatcher::_OnNewcomer(const Newcomer& newcomer, bool usable, bool ready, long now)
{
    YOSMessageBusConnection* connection = newcomer.connection;
    // Closed meanwhile: its closed event tells the host, once.
    if (!usable)
    {
        connection->Fail(nullptr);
        return false;
    }
    // Read before the deadline is looked at: a frame that is whole by now is still accepted in a
    // late turn. A result of 0 means it is not whole yet, and the deadline decides.
    if (ready)
    {
        YOSMessageBusPacket* packet = nullptr;
        const int read = connection->ReadFirstFrameNow(m_nFirstFrameMax, &packet);
        if (read < 0)
            return false;
        if (read > 0)
        {
            // Kept or not, the connection leaves the newcomers here; only a refused one is failed
            // as well.
            const bool keep = m_pHandler->OnFrame(connection, packet);
            packet->Release();
            if (!keep)
                connection->Fail(nullptr);
            return false;
        }
    }
    if (now >= newcomer.deadlineMs)
    {
        connection->Fail(L"no whole first frame in time");
        return false;
    }
    return true;
}

bool YOSMessageBusWatcher::_OnBacklogged(YOSMessageBusConnection* connection, bool usable, bool writable, long now)
{
    // A closed connection's reader reports it.
    if (!usable)
        return false;
    if (writable && !connection->Drain())
        return false;
    // Asked again after the drain, which may have emptied the queue. 0 means no stall limit is
    // running, and the watch ends.
    const long deadline = connection->GetStallDeadline();
    if (deadline == 0)
        return false;
    if (now >= deadline)
    {
        connection->Fail(L"its socket took no bytes for 5 s");
        return false;
    }
    return true;
}
