// One TCP connection of the bus with a thread of its own ("Message Bus
// Thread") that only reads frames, or, for the host's listening connection,
// only accepts. It hands each frame to its frame handler on that thread (or
// on a thread pumping a client's queue, see PumpFor), in the order of
// arrival (or, without a handler, to the bus thread as a private event),
// and its failure and new connections to the bus thread as
// private events on its event source. A connection the host has not heard
// from yet has no thread: the host's watcher reads its first frame with
// ReadFirstFrameNow, and starts the reader once it proved itself.
//
// Writers: the host appends under its route lock, one frame at a time, and
// writes the queues once the lock is let go of; its watcher drains what the
// sockets did not take; a client's senders use
// WriteOrQueue from any thread, and its bus thread WriteQueued (and Write
// during the connection step, before any sender can reach the connection).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSEventSourceImpl.h"
#include "YOSMessageBus.h"

class YOSSocket;
class YOSSocketImpl;
class YOSMessageBusPacket;
class YOSMessageBusConnection;

// A host's member whose send queue holds more than this behind the frame
// being written, or whose socket takes no byte of it for the time below,
// is dropped. A frame above the bound is let through when it is alone.
constexpr uint32_t YOS_MSGBUS_SEND_QUEUE_LIMIT = 8u * 1024u * 1024u;
constexpr uint32_t YOS_MSGBUS_STALL_LIMIT_MS = 5000;
// The host's queue of connections not yet accepted, as long as the system
// allows: any local process can fill a short one, and the kernel then drops
// new connections (the user's programs' among them) for a second or more.
constexpr int32_t YOS_MSGBUS_LISTEN_BACKLOG = 4096;

// Monotonic milliseconds, for the bus's time limits.
long YOSMessageBusNowMs();
// A "Message Bus Thread" running `callback`, started; null when it could not
// be made or started.
YOSThread* YOSStartMessageBusThread(YOSThreadCallback* callback);

// Drains send queues: told once each time a connection's queue starts to
// hold bytes. Not counted: it must outlive the connections it is set on.
class YOSMessageBusWriter
{
public:
    virtual ~YOSMessageBusWriter() {}
    virtual void WatchBacklog(YOSMessageBusConnection* connection) = 0;
};

// Receives a connection's frames on its reader thread. Not counted: it must
// outlive the reader threads of the connections it is set on.
class YOSMessageBusFrameHandler
{
public:
    virtual ~YOSMessageBusFrameHandler() {}
    // One frame; false closes the connection.
    virtual bool OnFrame(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet) = 0;
    // Around the frames of one receive, on the same thread: a handler may
    // act on them together (the host writes each member's share once).
    virtual void OnFramesBegin(YOSMessageBusConnection*) {}
    virtual void OnFramesEnd(YOSMessageBusConnection*) {}
    // The connection failed (on whichever thread saw it), before its closed
    // event is posted.
    virtual void OnConnectionFailed(YOSMessageBusConnection* connection) = 0;
    // The listener's: on its thread, each accepted socket before anything
    // is made for it; false closes it at once. `ownUser`: its peer is
    // known to be a process of this user.
    virtual bool OnAccepted(YOSSocket*, uint32_t /*peerAddress*/, uint32_t /*peerPort*/, bool* ownUser)
    {
        *ownUser = false;
        return true;
    }
    // A newcomer failed for the reason given: the handler tells of it
    // instead of the connection.
    virtual void OnNewcomerFailed(YOSMessageBusConnection*, const wchar_t*) {}
    // On the host's watcher thread before each of its waits: the handler's
    // own timed work. When it is due next (monotonic milliseconds), or -1.
    virtual long OnWatcherTurn(long /*nowMs*/) { return -1; }
};

class YOSMessageBusConnection final : public YOSInterface, public YOSThreadCallback
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    // Retains the socket and makes the event source; `eventType` is this
    // process's number of the bus event type.
    YOSMessageBusConnection(YOSSocket* socket, uint32_t eventType);
    ~YOSMessageBusConnection() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Retained; false when the event machinery could not make one.
    YOSBOOL GetEventSource(YOSEventSource** out);
    void SetId(int32_t id) { __atomic_exchange_n(&m_nId, id, __ATOMIC_ACQ_REL); }
    int32_t GetId() { return __atomic_load_n(&m_nId, __ATOMIC_ACQUIRE); }
    // Before Start only.
    void SetFrameHandler(YOSMessageBusFrameHandler* handler) { m_pHandler = handler; }
    // Before the first Enqueue only.
    void SetWriter(YOSMessageBusWriter* writer) { m_pWriter = writer; }
    // Starts the thread: accepting (the listener) or reading.
    YOSBOOL Start(bool acceptMode);
    // Closes the socket and waits for the thread to end (unless called on
    // it). Safe from any thread.
    void Close();
    // Closes the socket only: pending reads and writes fail at once and the
    // reader reports the closed connection. Never waits.
    void Shutdown();
    bool IsOpen() { return __atomic_load_n(&m_bOpen, __ATOMIC_ACQUIRE); }
    // Fails the connection (closed, its closed event posted once); a reason
    // is logged, a newcomer's told to the frame handler.
    void Fail(const wchar_t* why) { _Fail(why); }
    // A newcomer has not proved itself yet (see the frame handler).
    void SetNewcomer(bool newcomer) { __atomic_store_n(&m_bNewcomer, newcomer, __ATOMIC_RELEASE); }
    bool IsNewcomer() { return __atomic_load_n(&m_bNewcomer, __ATOMIC_ACQUIRE); }
    // Its peer is a process of this user (the listener's frame handler said
    // so at accept); set before the connection is handed on.
    void SetOwnUser(bool own) { m_bOwnUser = own; }
    bool IsOwnUser() const { return m_bOwnUser; }
    // Writes one whole frame, waiting until the socket takes it. A failure
    // closes the connection and posts its closed event.
    bool Write(const YOSMessageBusPacket* packet);
    // Never waiting: Append, then Flush. False when it failed.
    bool Enqueue(YOSMessageBusPacket* packet);
    // Never waiting: puts the frame at the end of the send queue (the
    // routing order). A queue over its bound fails the connection. False
    // when it failed.
    bool Append(YOSMessageBusPacket* packet);
    // Never waiting: writes what the socket takes of the send queue, in one
    // call for many frames, unless the writer drains it already; the rest
    // waits for the writer.
    void Flush();
    // Append, the write left to the next Flush, which the reader thread
    // makes itself once the frame has waited about 1 ms.
    bool AppendDeferred(YOSMessageBusPacket* packet);
    // On the writer's thread: writes what the socket takes now; whether
    // bytes still wait (false also when the connection failed).
    bool Drain();
    // When the queued bytes must have moved by (monotonic milliseconds), or
    // 0 when nothing waits.
    long GetStallDeadline();
    // On the watcher's thread, before Start: reads without waiting what has
    // come of the first frame, at most `maxTotal` bytes long. 1 with the
    // whole frame, 0 while it is incomplete, -1 when the connection failed.
    int ReadFirstFrameNow(uint32_t maxTotal, YOSMessageBusPacket** out);
    // The socket's descriptor with a use taken for one poll, or -1; each
    // answer other than -1 is given back with EndPoll.
    int BeginPoll();
    void EndPoll();
    // From any thread, never waiting: writes the frame at once when no
    // queued frame waits before it and the socket takes it; whatever is
    // left is queued for the bus thread as an outgoing event whose value is
    // the offset to go on from. False when the connection failed.
    bool WriteOrQueue(YOSMessageBusPacket* packet);
    // The same for several frames in order, written in one call as far as
    // the socket takes them.
    bool WriteOrQueue(YOSMessageBusPacket* const* packets, size_t count);
    // On the bus thread, for an outgoing event made by WriteOrQueue.
    bool WriteQueued(const YOSMessageBusPacket* packet, uint32_t offset);
    // On a thread waiting for `queue` (see YOSEventQueuePump): reads and
    // hands on frames itself until the queue holds an entry, the deadline
    // passes or `interruptFd` becomes readable. False when the socket is
    // another thread's to read now. The reader thread reads again once no
    // thread has pumped for a short while.
    bool PumpFor(YOSEventQueueImpl* queue, int64_t deadlineNs, int interruptFd);

    void Run() override;

private:
    // A frame waiting in the send queue and how much of it went out.
    struct Outgoing
    {
        YOSMessageBusPacket* packet; // retained
        uint32_t offset;
    };

    // Who reads the socket: nobody, the reader thread or a pumping thread.
    enum class Reading
    {
        None,
        Reader,
        Pump
    };

    // The reader thread's turn: one receive and the frames it completed.
    bool _ReadSome();
    // Before the reader's receive: writes a deferred frame once the peer
    // has sent nothing for a moment; false when the connection failed.
    bool _FlushWhenQuiet();
    bool _AcceptOne();
    // The reader thread's wait for the socket to be its to read; false when
    // the connection closed.
    bool _TakeReadRole();
    // One receive of up to `size` bytes, waiting until some come or not; a
    // failure fails the connection.
    bool _ReceiveSome(void* buffer, uint32_t size, bool wait, int32_t* received);
    // One receive into the read-ahead buffer or the long frame under way.
    bool _ReceiveMore(bool wait);
    // Hands on every complete frame received; false when the connection failed.
    bool _DispatchBuffered();
    bool _DispatchBufferedFrames();
    // Checks and hands on one whole frame (allocated with new[]), taking it.
    bool _Deliver(uint8_t* frame);
    bool _WriteFrom(const YOSMessageBusPacket* packet, uint32_t offset);
    // With m_sendLock held: writes what the socket takes now; whether bytes
    // still wait.
    bool _WriteQueue(bool* failed);
    // With m_sendLock held: lets go of every queued frame.
    void _ClearSendQueue();
    // The common end of every failure: closed, and told to the bus thread once.
    void _Fail(const wchar_t* why);

    int32_t m_nId = YOS_MSGBUS_NO_ID;
    bool m_bOpen = true;
    bool m_bAcceptMode = false;
    bool m_bFailureTold = false;
    bool m_bListening = false;
    bool m_bNewcomer = false;
    bool m_bOwnUser = false;
    YOSSocket* m_pSocket;
    YOSSocketImpl* m_pTimedSocket; // the same socket when it can wait with a limit
    YOSEventSource* m_pEventSource = nullptr;
    YOSThread* m_pThread = nullptr;
    std::mutex m_threadLock; // guards m_pThread
    const uint32_t m_nEventType;
    YOSMessageBusFrameHandler* m_pHandler = nullptr;
    // Frames handed to the bus thread and not yet written.
    std::mutex m_queueLock;
    uint32_t m_nQueued = 0;
    // The host side's send queue, its bytes not yet written, whether the
    // writer was told of it, and when bytes last went out of it.
    YOSMessageBusWriter* m_pWriter = nullptr;
    std::mutex m_sendLock;
    std::deque<Outgoing> m_sendQueue;
    size_t m_nSendBytes = 0;
    bool m_bWatched = false;
    bool m_bFlushDue = false; // a deferred frame waits for a Flush
    long m_nDeferredSinceMs = 0;
    long m_nLastProgressMs = 0;
    // The first frame as far as it came (watcher thread only).
    std::vector<uint8_t> m_first;
    uint32_t m_nFirstHave = 0;
    // Bytes received and not yet handed on, and a frame longer than the
    // buffer as far as it came (whoever holds the read role only).
    uint8_t m_ahead[16384];
    uint32_t m_nAheadSize = 0;
    uint32_t m_nAheadUsed = 0;
    uint8_t* m_pLong = nullptr;
    uint32_t m_nLongHave = 0;
    // The read role, when a pump began and when one last wished or ended,
    // and whether the reader thread waits for a long pump to end.
    std::mutex m_roleLock;
    std::condition_variable m_roleChanged;
    Reading m_eReading = Reading::None;
    long m_nPumpStartMs = 0;
    long m_nLastPumpMs = 0;
    bool m_bReaderWaitsForPump = false;
};

// The pump of a client's listening queues: the thread that waits for bus
// frames reads them off the connection itself.
class YOSMessageBusPump final : public YOSEventQueuePump
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSMessageBusPump();
    ~YOSMessageBusPump() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // The connection to pump, or null (retained).
    void SetConnection(YOSMessageBusConnection* connection);
    bool Pump(YOSEventQueueImpl* queue, int64_t deadlineNs) override;
    void Interrupt() override;

private:
    const int m_nInterrupt; // an eventfd
    std::mutex m_lock;
    YOSMessageBusConnection* m_pConnection = nullptr;
};
