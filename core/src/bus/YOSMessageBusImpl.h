// The two flavours of the process's message bus: the host (the process that
// created the core with flag bit 0) and the client (every other process).
// Both register the bus event type while they are constructed, before the
// core's own types, so that it is number 0 in every process.
//
// Each has one bus thread ("Message Bus Thread") that owns the connections'
// lives: new connections and failures reach it as private events on their
// event sources. Frames are handled on the reader thread of the connection
// they arrive on, one frame of the whole host at a time (the route lock), so
// that every client sees the frames in the same order; a client delivers its
// frames to the listeners of its process from whichever thread reads its
// connection: a thread waiting on a listening queue reads it itself, the
// reader thread once nobody has for a few milliseconds. The host
// has a watcher thread besides: it reads the first frame of connections that
// have not proved themselves (they get their reader once proven) and drains
// the send queues of members whose sockets do not take a frame at once, so
// that routing never waits for a member.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSMessageBus.h"
#include "YOSMessageBusConnection.h"
#include "YOSMessageBusEvents.h"
#include "YOSMessageBusPortFile.h"
#include "YOSMessageBusRefusals.h"
#include "YOSLoopbackPeers.h"

class YOSMessageBusPacket;
class YOSMessageBusWatcher;
class YOSEventQueueImpl;

// Time limits of the bus, in milliseconds.
// A new connection must prove itself with its first frame within this.
constexpr uint32_t YOS_MSGBUS_AUTHENTICATION_LIMIT_MS = 5000;
// At most this many connections of this user's processes wait to prove
// themselves, and as many whose peer's user cannot be told; a new one closes
// the one of its own sort that waited longest, so that no stranger pushes
// out the user's programs. Other users' connections are refused at accept:
// they cannot read the secret.
constexpr uint32_t YOS_MSGBUS_UNPROVEN_LIMIT = 32;
// A registration waits this long for the host's reply.
constexpr uint32_t YOS_MSGBUS_REGISTRATION_LIMIT_MS = 5000;
// The host's stop waits this long for its clients to go.
constexpr uint32_t YOS_MSGBUS_STOP_LIMIT_MS = 5000;
// A disconnected client tries to connect this often.
constexpr uint32_t YOS_MSGBUS_RETRY_MS = 500;
// Launches of the bus host start this far apart and double up to the last.
constexpr uint32_t YOS_MSGBUS_FIRST_LAUNCH_INTERVAL_MS = 500;
constexpr uint32_t YOS_MSGBUS_LAST_LAUNCH_INTERVAL_MS = 8000;

// Frames the calling thread sends through `bus` while one of these lives go
// out together when the outermost one ends, in the order sent: one write on
// a client, one routing on the host, so that peers wake once for them. Only
// frames go in between (no user code): a request to the host, which waits
// for its reply, sends what the batch holds and then itself at once.
class YOSMessageBusBatch
{
public:
    explicit YOSMessageBusBatch(YOSMessageBus* bus);
    ~YOSMessageBusBatch();
    YOSMessageBusBatch(const YOSMessageBusBatch&) = delete;
    YOSMessageBusBatch& operator=(const YOSMessageBusBatch&) = delete;

private:
    bool m_bOpened = false;
};

// What the two flavours share: the interface, the bus event type, the caster
// and the bus thread's queue.
class YOSMessageBusCoreImpl : public YOSMessageBus, public YOSThreadCallback, public YOSServiceCallback
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSMessageBusCoreImpl();
    ~YOSMessageBusCoreImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetEventCaster(YOSEventSource** out) override;
    uint32_t GetEventType() const { return m_nEventType; }

    // Called by the core's construction and shutdown: add and remove the
    // service callback. Stop also stops a bus still running, so that the
    // core's shutdown never leaves its threads behind.
    void Start();
    void Stop();

protected:
    friend class YOSMessageBusBatch;
    // Whether an event is a private bus event of this process.
    bool _IsBusEvent(YOSEvent* event) const;
    // Keeps the frame (retained) for the calling thread's open batch on this
    // bus; false when it has none.
    bool _KeepForBatch(YOSMessageBusPacket* packet);
    // Sends what the calling thread's open batch holds, which stays open.
    void _SendBatchNow();
    // The frames of a batch, in order; each stays the caller's.
    virtual void _SendBatch(const std::vector<YOSMessageBusPacket*>& packets) = 0;
    // Makes and starts the bus thread.
    bool _StartThread();
    // Ends the bus thread with a null event and waits for it.
    void _StopThread();

    const uint32_t m_nEventType;
    YOSEventSource* m_pCaster = nullptr;
    YOSEventQueueImpl* m_pQueue = nullptr;
    YOSThread* m_pThread = nullptr;
};

class YOSMessageBusHost final : public YOSMessageBusCoreImpl, public YOSMessageBusFrameHandler
{
public:
    YOSMessageBusHost();
    ~YOSMessageBusHost() override;

    int32_t AcquireId(const wchar_t* name, uint8_t owner) override;
    YOSBOOL AcquireIds(const wchar_t* const* names, const uint8_t* owners, uint32_t count, int32_t* ids) override;
    YOSBOOL HasOwner(int32_t id) override;
    int32_t GetClientId() override { return YOS_MSGBUS_HOST_ID; }
    YOSBOOL Send(const void* payload, uint32_t length, int32_t source, int32_t destination, int32_t flags) override;

    void Run() override;
    void _SendBatch(const std::vector<YOSMessageBusPacket*>& packets) override;
    // Binds the first free port of the range, writes the port file and
    // starts accepting; 0 when no port could be bound.
    YOSBOOL OnServiceStart() override;
    // Removes the port file, closes every connection and waits (limited)
    // until the bus thread has let go of them.
    YOSBOOL OnServiceStop() override;

    // On a connection's reader thread, or the watcher's for a first frame.
    bool OnFrame(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet) override;
    // The frames of one receive are routed in one scope: each member's
    // share is written (and the member woken) once, not once a frame.
    void OnFramesBegin(YOSMessageBusConnection* connection) override;
    void OnFramesEnd(YOSMessageBusConnection* connection) override;
    void OnConnectionFailed(YOSMessageBusConnection*) override {}
    // The listener's thread: a peer of another user is refused here, before
    // it costs a connection or a log line of its own.
    bool OnAccepted(YOSSocket* accepted, uint32_t peerAddress, uint32_t peerPort, bool* ownUser) override;
    void OnNewcomerFailed(YOSMessageBusConnection* connection, const wchar_t* why) override;
    long OnWatcherTurn(long nowMs) override;

    // The port listened on while running, else 0.
    uint32_t GetPort();
    // The id for a name, or a new anonymous id; `connectionId` -1 is the
    // host's own process.
    int32_t AcquireIdFor(const wchar_t* name, bool owner, int32_t connectionId);

private:
    bool _IsRunning();
    // The second half of a stop; with the start and stop lock held.
    void _Stop();
    void _Dispatch(YOSEvent* event);
    void _OnNewConnection(YOSMessageBusConnection* connection);
    // Counts a newcomer's closing; wakes the watcher for the count's flush.
    void _NoteRefusal(YOSMessageBusRefusals::Kind kind, int32_t id, const wchar_t* why = nullptr);
    // With the route lock held; false when the connection is to close.
    bool _OnIncoming(YOSMessageBusPacket* packet, int32_t connectionId);
    bool _OnAuthentication(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet);
    void _OnRegistration(YOSMessageBusPacket* packet, int32_t connectionId);
    void _OnOwnerQuery(YOSMessageBusPacket* packet, int32_t connectionId);
    // The reply of a request, to the asking connection only.
    void _Answer(int32_t connectionId, int32_t flags, int32_t request, int32_t value);
    void _OnClosed(YOSMessageBusConnection* connection);
    void _Route(YOSMessageBusPacket* packet, int32_t id);
    // Queues a frame sent while this thread routes, for the bus thread.
    bool _RouteLater(YOSMessageBusPacket* packet);
    void _AnnounceRelease(int32_t id);
    // Closes a connection, detaches it from the queue and releases it.
    void _Discard(YOSMessageBusConnection* connection);
    // Every connection, authenticated or not, each retained.
    std::vector<YOSMessageBusConnection*> _RetainAllConnections();
    // Closes the socket of each, then lets go of each.
    static void _ShutdownAll(const std::vector<YOSMessageBusConnection*>& connections);
    void _CloseAllConnections();
    // Called with m_connectionsLock held.
    void _SignalIfNoConnections();

    int32_t m_nNextId = 0;
    // Under m_idLock: an id was handed out while the bus did not run.
    bool m_bIdsWhileStopped = false;
    bool m_bRunning = false;
    uint32_t m_nPort = 0;
    YOSMessageBusConnection* m_pListener = nullptr;
    YOSEventSource* m_pListenerSource = nullptr;
    YOSMessageBusWatcher* m_pWatcher = nullptr; // while running
    uint8_t m_secret[YOS_MSGBUS_SECRET_SIZE] = {};
    std::map<std::wstring, int32_t> m_names;
    std::map<int32_t, std::vector<int32_t>> m_owned;
    // The ids the host's own process acquired as owner.
    std::set<int32_t> m_hostOwned;
    // Authenticated connections receive relayed frames; new ones wait in
    // m_pending until their first frame proves them. One reference each.
    std::map<int32_t, YOSMessageBusConnection*> m_connections;
    std::map<int32_t, YOSMessageBusConnection*> m_pending;
    std::recursive_mutex m_idLock;
    // One frame at a time: handling it and queueing it for every connection.
    // The connection maps change only under it (and then the connections
    // lock as well), so routing reads them with this lock alone.
    std::mutex m_routeLock;
    // Start and stop, one at a time.
    std::mutex m_startStopLock;
    // Guards m_bRunning, m_nPort and m_pListenerSource for senders.
    std::mutex m_stateLock;
    // Guards the two connection maps beside the route lock: the bus thread
    // changes them under both, the stop reads them under this one.
    std::mutex m_connectionsLock;
    std::condition_variable m_noConnections;
    // The listener's thread only: whose processes its peers are.
    YOSLoopbackPeers m_peers;
    YOSMessageBusRefusals m_refusals{this};
};

// Starts the bus host program ("bus:system") for a client that finds no
// host; true when a start was made. Replaceable for tests; null restores the
// application manager's launch.
typedef bool (*YOSMessageBusLauncher)();
void YOSSetMessageBusLauncher(YOSMessageBusLauncher launcher);

class YOSMessageBusClient final : public YOSMessageBusCoreImpl, public YOSMessageBusFrameHandler
{
public:
    YOSMessageBusClient();
    ~YOSMessageBusClient() override;

    int32_t AcquireId(const wchar_t* name, uint8_t owner) override;
    YOSBOOL AcquireIds(const wchar_t* const* names, const uint8_t* owners, uint32_t count, int32_t* ids) override;
    YOSBOOL HasOwner(int32_t id) override;
    int32_t GetClientId() override { return __atomic_load_n(&m_nClientId, __ATOMIC_ACQUIRE); }
    YOSBOOL Send(const void* payload, uint32_t length, int32_t source, int32_t destination, int32_t flags) override;
    void _SendBatch(const std::vector<YOSMessageBusPacket*>& packets) override;

    void Run() override;
    // Starts the bus thread, which tries to connect at once and then every
    // 500 ms; waits up to 500 ms for the first connection. Always 1.
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    // On the connection's reader thread: delivers the frame to the
    // listeners, or answers a waiting registration.
    bool OnFrame(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet) override;
    // Ends the registrations waiting on that connection.
    void OnConnectionFailed(YOSMessageBusConnection* connection) override;

    bool IsConnected();

private:
    // A request (registration or owner query) waiting for its reply.
    struct Pending
    {
        YOSMessageBusConnection* connection; // not retained
        bool done;
        int32_t result;
    };

    void _Dispatch(YOSEvent* event);
    void _OnTick();
    void _OnOutgoing(YOSEvent* event, YOSMessageBusPacket* packet);
    void _OnClosed(YOSMessageBusConnection* connection);
    // Lets go of the current connection; whether its connection was announced.
    bool _DropConnection();
    // Sends the registration and waits for the reply; -1 on failure.
    int32_t _Register(const wchar_t* name, uint8_t owner, bool synchronous);
    // Sends a request to the host and waits for the reply's value; -1 when
    // none came. `fill` writes the payload for the request number given and
    // answers false when there is nothing to send.
    template <class Fill> int32_t _Ask(int32_t flags, bool synchronous, Fill fill);
    // A request sent and not yet waited for; holds a reference to its connection.
    struct Asked
    {
        YOSMessageBusConnection* connection;
        int32_t request;
        bool sent;
    };
    // The sending half of _Ask; false (nothing to wait for) while disconnected.
    template <class Fill> bool _AskBegin(int32_t flags, bool synchronous, Fill fill, Asked* asked);
    // The waiting half: the reply's value, or -1; lets go of the connection.
    int32_t _AskEnd(const Asked& asked);
    bool _FillRegistration(int32_t request, const wchar_t* name, uint8_t owner, std::vector<uint8_t>* payload);
    // Starts the host program unless a launch is still within its interval.
    void _LaunchBusHost();
    // Milliseconds until the next attempt, 0 when due, -1 when none is due
    // (connected or stopping).
    long _TimeToAttempt();
    void _ScheduleAttempts(bool atOnce);

    int32_t m_nNextRequest = 0;
    int32_t m_nClientId = YOS_MSGBUS_NO_ID;
    bool m_bConnected = false;
    bool m_bAnnounced = false; // the connected status went out for this connection
    bool m_bStopping = false;
    YOSMessageBusConnection* m_pConnection = nullptr;
    YOSEventSource* m_pConnectionSource = nullptr;
    YOSMessageBusPump* const m_pPump; // follows m_pConnection
    std::recursive_mutex m_stateLock;
    // Guards the request counter and the waiting registrations.
    std::mutex m_requestLock;
    std::condition_variable m_requestDone;
    std::map<int32_t, Pending> m_pending;
    // Attempts and launches, read and changed on the bus thread and by start and stop.
    std::mutex m_timerLock;
    bool m_bTicking = false;
    long m_nNextAttemptMs = 0;
    long m_nNextLaunchMs = 0;
    uint32_t m_nLaunchIntervalMs = YOS_MSGBUS_FIRST_LAUNCH_INTERVAL_MS;
    // Set once a connection has its id; start waits on it.
    std::mutex m_connectedLock;
    std::condition_variable m_connectedChanged;
    bool m_bConnectedSignal = false;
    YOSBusStatusDelivery m_lossDelivery;
};
