// The bus host's second thread ("Message Bus Thread"): one poll over the
// connections that have not proved themselves yet and over those whose send
// queue waits for room. It reads each newcomer's first frame and hands it
// to the frame handler on this thread, and fails a newcomer whose frame is
// not whole in time (the handler's timed work runs here too); it drains send queues, and fails a connection whose
// socket took no byte within the stall limit. No connection waits with a
// thread of its own before it proved itself, and no member that stops
// reading holds up the others.
#pragma once

#include <mutex>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSMessageBusConnection.h"

class YOSMessageBusWatcher final : public YOSThreadCallback, public YOSMessageBusWriter
{
public:
    // The handler gets every first frame; it outlives the watcher.
    YOSMessageBusWatcher(YOSMessageBusFrameHandler* handler, uint32_t firstFrameMax);
    ~YOSMessageBusWatcher() override;
    YOSMessageBusWatcher(const YOSMessageBusWatcher&) = delete;
    YOSMessageBusWatcher& operator=(const YOSMessageBusWatcher&) = delete;

    bool Start();
    // Ends the thread and lets go of every connection it still watches.
    void Stop();
    // Watches the connection (retained) until its first frame came whole or
    // `limitMs` passed.
    void AddNewcomer(YOSMessageBusConnection* connection, uint32_t limitMs);
    // Drains the connection's send queue (retained while it holds bytes).
    void WatchBacklog(YOSMessageBusConnection* connection) override;
    // Another turn at once: the handler's own work is due earlier.
    void Wake();

    void Run() override;

private:
    struct Newcomer
    {
        YOSMessageBusConnection* connection; // retained
        long deadlineMs;
    };

    // One poll over the entries taken at its start; the connection of each
    // entry that is no longer watched becomes null.
    void _Turn(std::vector<Newcomer>& newcomers, std::vector<YOSMessageBusConnection*>& backlogged);
    // Handles one newcomer after the poll; true while it stays watched.
    bool _OnNewcomer(const Newcomer& newcomer, bool usable, bool ready, long now);
    // Handles one backlogged connection; true while bytes still wait.
    static bool _OnBacklogged(YOSMessageBusConnection* connection, bool usable, bool writable, long now);

    YOSMessageBusFrameHandler* const m_pHandler;
    const uint32_t m_nFirstFrameMax;
    int m_nWake = -1; // eventfd
    YOSThread* m_pThread = nullptr;
    std::mutex m_lock; // guards the two lists and m_bStopping
    std::vector<Newcomer> m_newcomers;
    std::vector<YOSMessageBusConnection*> m_backlogged; // one reference each
    bool m_bStopping = false;
};
