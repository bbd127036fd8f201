/*
 * Keeps a process connected to the message bus host and carries its frames and requests. The bus
 * thread alternates between connection attempts that are due and events from m_pQueue; an attempt
 * that succeeds authenticates, registers for an id and announces the connection, and a closed
 * connection is dropped, announced and tried again. Other threads send through m_pConnection under
 * m_stateLock. Replies of the host arrive in OnFrame, which completes the entry in m_pending that
 * _AskEnd waits for. Attempt and launch times have m_timerLock, pending requests m_requestLock and
 * the start signal m_connectedLock.
 */
#include <chrono>
#include <cstring>

#include "YOSApplicationManagerImpl.h"
#include "YOSMessageBusConnection.h"
#include "YOSMessageBusEvents.h"
#include "YOSMessageBusImpl.h"
#include "YOSMessageBusPacket.h"
#include "YOSEventSourceImpl.h"
#include "YOSServiceManagerImpl.h"
#include "YOSSocket.h"
#include "YOSSocketImpl.h"
#include "YOSSystemImpl.h"

namespace yosmessagebusclient
{
// Starts "bus:system" through the application manager, unless the process
// is shutting down; true when a program was started.
bool LaunchThroughApplicationManager()
{
    YOSSystemImpl* system = g_pYOSSystem.Get();
    if (system == nullptr || system->IsShuttingDown())
        return false;
    YOSApplicationManagerImpl* applications = g_pYOSApplicationManager.Get();
    return applications != nullptr && applications->LaunchBusHost();
}

YOSMessageBusLauncher s_pfnLauncher = nullptr;

bool Launch()
{
    // Pairs with the release store in YOSSetMessageBusLauncher, so what a thread prepared before
    // it set the launcher is visible to the thread that calls it.
    YOSMessageBusLauncher launcher = __atomic_load_n(&s_pfnLauncher, __ATOMIC_ACQUIRE);
    return launcher != nullptr ? launcher() : LaunchThroughApplicationManager();
}

// The registration payload for a name; false for a name too long for it.
bool MakeRegistration(int32_t request, const wchar_t* name, uint8_t owner, YOS_MSGBUS_REGISTER_DATA* data)
{
    // The struct is sent as raw bytes, so the unused tail of the name and any padding are cleared
    // too.
    std::memset(data, 0, sizeof(*data));
    data->request = request;
    data->owner = owner;
    const size_t length = name != nullptr ? std::wcslen(name) : 0;
    // The name needs a zero unit after it inside the array, so the longest accepted name is one
    // unit shorter than YOS_MSGBUS_NAME_UNITS; the cleared struct supplies that zero. A null name
    // counts as empty and passes.
    if (length >= YOS_MSGBUS_NAME_UNITS)
        return false;
    for (size_t i = 0; i < length; ++i)
        data->name[i] = static_cast<uint32_t>(name[i]);
    return true;
}
} // namespace yosmessagebusclient

void YOSSetMessageBusLauncher(YOSMessageBusLauncher launcher)
{
    __atomic_store_n(&yosmessagebusclient::s_pfnLauncher, launcher, __ATOMIC_RELEASE);
}

YOSMessageBusClient::YOSMessageBusClient() : m_pPump(new YOSMessageBusPump())
{
    // A thread waiting on a queue that listens here reads the frames itself.
    if (YOSEventSourceCoreImpl* caster = dynamic_cast<YOSEventSourceCoreImpl*>(m_pCaster))
        caster->SetQueuePump(m_pPump);
}

YOSMessageBusClient::~YOSMessageBusClient()
{
    // The stop comes first because the bus thread uses the queue, the connection and the pump. The
    // pump is reference-counted and may be held elsewhere, so it is detached from the connection
    // before this reference goes.
    OnServiceStop();
    m_pPump->SetConnection(nullptr);
    m_pPump->Release();
}

bool YOSMessageBusClient::IsConnected()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    return m_bConnected;
}

// Starts the bus thread and waits at most YOS_MSGBUS_RETRY_MS for the first connection. The answer
// is 1 in each case, so it does not tell whether the bus is reachable; IsConnected does. A call
// while the thread exists changes nothing.
YOSBOOL YOSMessageBusClient::OnServiceStart()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        if (m_pThread != nullptr)
            return 1;
        m_bStopping = false;
        m_lossDelivery.Resume();
        YOSSafeRelease(m_pQueue);
        m_pQueue = new YOSEventQueueImpl();
        {
            std::lock_guard<std::mutex> signal(m_connectedLock);
            m_bConnectedSignal = false;
        }
        // The first attempt happens at once.
        _ScheduleAttempts(true);
        if (!_StartThread())
        {
            YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"The message bus thread could not start");
            return 1;
        }
    }
    // m_stateLock is free again here. _OnTick needs it to make the very connection this wait is
    // for, so waiting inside the block above would use up the whole limit.
    std::unique_lock<std::mutex> signal(m_connectedLock);
    m_connectedChanged.wait_for(signal, std::chrono::milliseconds(YOS_MSGBUS_RETRY_MS),
                                [this] { return m_bConnectedSignal; });
    return 1;
}

YOSBOOL YOSMessageBusClient::OnServiceStop()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        if (m_pThread == nullptr)
            return 1;
        // Set before the close, so that an _OnTick which gets the lock later returns without
        // connecting and _OnClosed sees the stop.
        m_bStopping = true;
        m_lossDelivery.GiveUp();
        // Its reader reports the closed connection; no retry follows.
        if (m_bConnected && m_pConnection != nullptr)
            m_pConnection->Close();
    }
    {
        std::lock_guard<std::mutex> timer(m_timerLock);
        m_bTicking = false;
    }
    // The bus thread may need m_stateLock on its way to the end, in _OnClosed for example, so the
    // lock is not held here.
    _StopThread();
    // A connection the bus thread had no time to let go of.
    _DropConnection();
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    // The queue goes last: the bus thread pops from it, and _DropConnection still has to take it
    // off the connection's listeners.
    YOSSafeRelease(m_pQueue);
    return 1;
}

// This wakes nobody. The calls come from OnServiceStart before the thread runs and from the bus
// thread itself; a call from elsewhere would go unnoticed by a Run that already waits without a
// limit.
void YOSMessageBusClient::_ScheduleAttempts(bool atOnce)
{
    std::lock_guard<std::mutex> timer(m_timerLock);
    m_bTicking = true;
    m_nNextAttemptMs = YOSMessageBusNowMs() + (atOnce ? 0 : static_cast<long>(YOS_MSGBUS_RETRY_MS));
}

// Gives the milliseconds until the next attempt, 0 when one is due and -1 when none is scheduled.
// A due attempt books its successor at once: due at 1000 and asked at 1010, the next is at 1010
// plus YOS_MSGBUS_RETRY_MS. Attempts therefore repeat until _OnTick clears m_bTicking.
long YOSMessageBusClient::_TimeToAttempt()
{
    std::lock_guard<std::mutex> timer(m_timerLock);
    if (!m_bTicking)
        return -1;
    const long left = m_nNextAttemptMs - YOSMessageBusNowMs();
    if (left > 0)
        return left;
    m_nNextAttemptMs = YOSMessageBusNowMs() + static_cast<long>(YOS_MSGBUS_RETRY_MS);
    return 0;
}

void YOSMessageBusClient::Run()
{
    for (;;)
    {
        // A connected client waits without a limit: it has no periodic work.
        const long toAttempt = _TimeToAttempt();
        if (toAttempt == 0)
        {
            _OnTick();
            continue;
        }
        YOSEvent* event = nullptr;
        bool timedOut = false;
        // The limit is the time to the next attempt, so a timeout leads back to the top of the
        // loop, where the attempt is due. A pop that fails without a timeout ends the thread.
        const YOSBOOL popped = toAttempt < 0 ? m_pQueue->Pop(&event)
                                             : m_pQueue->PopWithin(static_cast<uint32_t>(toAttempt), &event, &timedOut);
        if (timedOut)
            continue;
        if (!popped)
            break;
        _Dispatch(event);
        event->Release();
    }
}

void YOSMessageBusClient::_Dispatch(YOSEvent* event)
{
    if (!_IsBusEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    YOSInterface* object = YOSBusEventObject(event);
    if (object == nullptr)
        return;
    // The casts are unchecked, so these pairs must match what YOSMessageBusConnection posts: a
    // packet with the outgoing code, the connection itself with the closed code.
    if (YOSEventGroup(id) == YOS_MSGBUS_GROUP_FRAME && YOSEventCode(id) == YOS_MSGBUS_CODE_OUTGOING)
        _OnOutgoing(event, static_cast<YOSMessageBusPacket*>(object));
    else if (YOSEventGroup(id) == YOS_MSGBUS_GROUP_CONNECTION && YOSEventCode(id) == YOS_MSGBUS_CODE_CLOSED)
        _OnClosed(static_cast<YOSMessageBusConnection*>(object));
}

void YOSMessageBusClient::_LaunchBusHost()
{
    // One launch at a time: a host that fails at start must not make every
    // client start programs twice a second.
    const long now = YOSMessageBusNowMs();
    {
        std::lock_guard<std::mutex> timer(m_timerLock);
        if (now < m_nNextLaunchMs)
            return;
    }
    if (!yosmessagebusclient::Launch())
        return;
    std::lock_guard<std::mutex> timer(m_timerLock);
    // With an interval of N now, the next launch has to wait N ms and the one after it 2N, up to
    // the last interval. A launch that failed returned above and changed neither value, so the
    // next attempt may launch again. A connection that gets its id resets both in _OnTick.
    m_nNextLaunchMs = now + static_cast<long>(m_nLaunchIntervalMs);
    m_nLaunchIntervalMs = m_nLaunchIntervalMs * 2 < YOS_MSGBUS_LAST_LAUNCH_INTERVAL_MS
                              ? m_nLaunchIntervalMs * 2
                              : YOS_MSGBUS_LAST_LAUNCH_INTERVAL_MS;
}

// Makes one attempt on the bus thread: find the host, connect, start the reader, authenticate,
// register. A failure before m_pConnection is set cleans up on the spot and leaves the timer
// running for the next attempt. After that point the timer is off, so a failure has to go through
// _DropConnection and _ScheduleAttempts.
void YOSMessageBusClient::_OnTick()
{
    // Held to the end of the attempt, registration included, so that Send
    // and AcquireId on other threads wait for the id.
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_bStopping || m_bConnected)
        return;
    YOSMessageBusEndpoint endpoint;
    if (!YOSReadMessageBusEndpoint(&endpoint))
    {
        // No live host: start one; a later attempt finds its port.
        _LaunchBusHost();
        return;
    }
    YOSSocketFactory* sockets = g_pYOSSocketFactory.Get();
    YOSSocket* socket = nullptr;
    if (sockets == nullptr || !sockets->CreateStreamSocket(&socket))
        return;
    // The port is signed and read from outside, so it is bounded before the cast: a port of -1
    // would become 4294967295.
    if (endpoint.port < static_cast<int32_t>(YOS_MSGBUS_FIRST_PORT) ||
        endpoint.port > static_cast<int32_t>(YOS_MSGBUS_LAST_PORT) ||
        !socket->Connect(YOS_SOCKET_LOOPBACK, static_cast<uint32_t>(endpoint.port)))
    {
        socket->Release();
        return;
    }
    YOSSocketSetNoDelay(socket);
    YOSMessageBusConnection* connection = new YOSMessageBusConnection(socket, m_nEventType);
    // The connection took its own reference in its constructor; this gives back the creator's.
    socket->Release();
    // Handler and listener have to be in place before Start, because the reader thread may receive
    // a frame or fail at once, and the bus thread would miss a closed event posted before it
    // listens.
    connection->SetFrameHandler(this);
    YOSEventSource* source = nullptr;
    if (!connection->GetEventSource(&source) || !source->AddListener(m_pQueue) || !connection->Start(false))
    {
        connection->Close();
        if (source != nullptr)
            source->RemoveListener(m_pQueue);
        YOSSafeRelease(source);
        connection->Release();
        return;
    }
    m_pConnection = connection;
    m_pConnectionSource = source;
    m_pPump->SetConnection(connection);
    {
        std::lock_guard<std::mutex> timer(m_timerLock);
        m_bTicking = false;
    }
    // _AskBegin refuses requests while this is false, so it is set before the registration. The
    // lock is recursive, which lets this thread take it again there.
    m_bConnected = true;

    // The first frame proves this process may use the bus.
    YOSMessageBusPacket* proof = YOSMessageBusPacket::Create(endpoint.secret, static_cast<uint32_t>(endpoint.secretSize),
                                                             YOS_MSGBUS_NO_ID, YOS_MSGBUS_HOST_ID,
                                                             YOS_MSGBUS_AUTHENTICATE);
    const bool proven = proof != nullptr && m_pConnection->Write(proof);
    YOSSafeRelease(proof);
    // The registration is written by this thread itself. Bytes left for the event queue would need
    // this same thread, which waits here for the reply.
    const int32_t id = proven ? _Register(YOS_MSGBUS_CLIENT_ID_NAME, 1, true) : YOS_MSGBUS_NO_ID;
    __atomic_store_n(&m_nClientId, id, __ATOMIC_RELEASE);
    if (id == YOS_MSGBUS_NO_ID)
    {
        // Refused or unanswered: let go of this connection and try again.
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"The message bus host at port %d gave no id",
                endpoint.port);
        _DropConnection();
        _ScheduleAttempts(false);
        return;
    }
    {
        std::lock_guard<std::mutex> timer(m_timerLock);
        m_nNextLaunchMs = 0;
        m_nLaunchIntervalMs = YOS_MSGBUS_FIRST_LAUNCH_INTERVAL_MS;
    }
    {
        std::lock_guard<std::mutex> signal(m_connectedLock);
        // Changed under the lock with which OnServiceStart tests it, so the notification cannot
        // fall between that test and the wait.
        m_bConnectedSignal = true;
    }
    m_connectedChanged.notify_all();
    // Stays false until the connection has its id. _OnClosed reports a loss on the strength of
    // this flag, so listeners hear of no loss of a connection they were not told about.
    m_bAnnounced = true;
    YOSPostBusStatus(m_pCaster, YOS_MSGBUS_ALL_ID, YOS_MSGBUS_STATUS_CONNECTED);
}

void YOSMessageBusClient::_OnClosed(YOSMessageBusConnection* connection)
{
    bool stopping = false;
    bool announced = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        // Events wait in the queue, so this one can belong to a connection that was dropped and
        // replaced meanwhile. Dropping m_pConnection for it would end the new one.
        if (connection != m_pConnection)
        {
            // A connection already let go of.
            connection->Close();
            return;
        }
        // Copied out because the announcement below runs without m_stateLock, which a listener
        // needs as soon as it calls Send from another thread.
        stopping = m_bStopping;
        announced = _DropConnection();
    }
    // Listeners learn of the loss before anything reconnects.
    if (announced)
        m_lossDelivery.PostAndWait(m_pCaster, YOS_MSGBUS_ALL_ID, YOS_MSGBUS_STATUS_DISCONNECTED);
    if (!stopping)
        _ScheduleAttempts(false);
}

// Lets go of the current connection and tells whether it had been announced. A repeated call finds
// the fields null and the flag false, so OnServiceStop can call it after _OnClosed has done the
// work.
bool YOSMessageBusClient::_DropConnection()
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    const bool announced = m_bAnnounced;
    m_bConnected = false;
    m_bAnnounced = false;
    {
        std::lock_guard<std::mutex> signal(m_connectedLock);
        m_bConnectedSignal = false;
    }
    YOSMessageBusConnection* connection = m_pConnection;
    YOSEventSource* source = m_pConnectionSource;
    // Cleared before the close: the closed event that may still follow then no longer matches
    // m_pConnection and is ignored in _OnClosed.
    m_pConnection = nullptr;
    m_pConnectionSource = nullptr;
    m_pPump->SetConnection(nullptr);
    if (connection != nullptr)
        connection->Close();
    if (source != nullptr)
        source->RemoveListener(m_pQueue);
    YOSSafeRelease(source);
    YOSSafeRelease(connection);
    return announced;
}

// Runs on the thread that reads the socket, the reader thread or a pumping one. It must not take
// m_stateLock: _OnTick holds that lock while it waits for the registration reply that is delivered
// here. Each path answers true, so no frame content ends the connection from this side.
bool YOSMessageBusClient::OnFrame(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet)
{
    if (packet->GetDestination() == YOS_MSGBUS_HOST_ID)
        return true;
    if (packet->GetSource() == YOS_MSGBUS_HOST_ID)
    {
        // Both replies carry the request number and a value.
        if (packet->GetFlags() == YOS_MSGBUS_REGISTER_REPLY || packet->GetFlags() == YOS_MSGBUS_OWNER_REPLY)
        {
            YOS_MSGBUS_REGISTER_REPLY_DATA reply;
            // A reply too short for the struct is dropped, and its request runs on until the
            // deadline or the end of the connection.
            if (packet->GetPayloadLength() >= sizeof(reply))
            {
                std::memcpy(&reply, packet->GetPayload(), sizeof(reply));
                std::lock_guard<std::mutex> guard(m_requestLock);
                // An entry may be gone because its request timed out. The connection is compared
                // as well, so a late reply from one connection cannot complete a request made on
                // another.
                auto found = m_pending.find(reply.request);
                if (found != m_pending.end() && found->second.connection == connection)
                {
                    found->second.result = reply.id;
                    found->second.done = true;
                    m_requestDone.notify_all();
                }
            }
            return true;
        }
        // Of the host's own frames only release notices are for the listeners.
        if (packet->GetFlags() != YOS_MSGBUS_RELEASE_NOTICE)
            return true;
    }
    YOSPostPacketAsMessage(m_pCaster, packet);
    return true;
}

// Wakes the requests of this connection without giving them a value. An unanswered one keeps
// YOS_MSGBUS_NO_ID as its result, and _AskEnd returns that now, not at its deadline.
void YOSMessageBusClient::OnConnectionFailed(YOSMessageBusConnection* connection)
{
    std::lock_guard<std::mutex> guard(m_requestLock);
    for (auto& entry : m_pending)
        if (entry.second.connection == connection)
            entry.second.done = true;
    m_requestDone.notify_all();
}

void YOSMessageBusClient::_OnOutgoing(YOSEvent* event, YOSMessageBusPacket* packet)
{
    YOSMessageBusConnection* connection = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        // Frames queued for a connection since lost are not sent on the next one.
        if (m_bConnected && m_pConnection != nullptr &&
            YOSEventSender(event->GetData()) == static_cast<void*>(m_pConnectionSource))
        {
            // The extra reference keeps the connection alive through the write, since
            // _DropConnection may let go of it as soon as the lock is free.
            connection = m_pConnection;
            connection->Retain();
        }
    }
    // Outside the lock: senders never wait for a slow write.
    if (connection != nullptr)
    {
        // The event's value is the number of bytes already sent: a frame of 100 bytes of which the
        // socket took 40 goes on at byte 40.
        connection->WriteQueued(packet, static_cast<uint32_t>(YOSBusEventValue(event)));
        connection->Release();
    }
}

int32_t YOSMessageBusClient::AcquireId(const wchar_t* name, uint8_t owner)
{
    return _Register(name, owner, false);
}

// Puts the request on record and sends it. After true, `asked` holds a retained connection and
// m_pending an entry, and _AskEnd has to give both back, also when nothing could be sent. After
// false there is nothing to end.
template <class Fill> bool YOSMessageBusClient::_AskBegin(int32_t flags, bool synchronous, Fill fill, Asked* asked)
{
    YOSMessageBusConnection* connection = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        if (!m_bConnected || m_pConnection == nullptr)
            return false;
        connection = m_pConnection;
        connection->Retain();
    }
    int32_t request = 0;
    {
        std::lock_guard<std::mutex> guard(m_requestLock);
        request = m_nNextRequest++;
        // Entered before the send, because the reply can reach OnFrame on the reader thread before
        // the send has returned.
        m_pending[request] = Pending{connection, false, YOS_MSGBUS_NO_ID};
    }
    std::vector<uint8_t> payload;
    const bool filled = fill(request, &payload);
    bool sent = false;
    if (filled && synchronous)
    {
        // The connection step, on the bus thread: written at once.
        YOSMessageBusPacket* packet = YOSMessageBusPacket::Create(
            payload.data(), static_cast<uint32_t>(payload.size()), GetClientId(), YOS_MSGBUS_HOST_ID, flags);
        sent = packet != nullptr && connection->Write(packet);
        YOSSafeRelease(packet);
    }
    else if (filled && GetClientId() != YOS_MSGBUS_NO_ID)
    {
        sent = Send(payload.data(), static_cast<uint32_t>(payload.size()), GetClientId(), YOS_MSGBUS_HOST_ID,
                    flags) != 0;
    }
    *asked = Asked{connection, request, sent};
    return true;
}

int32_t YOSMessageBusClient::_AskEnd(const Asked& asked)
{
    // The reader thread answers it, or ends it when the connection fails.
    std::unique_lock<std::mutex> guard(m_requestLock);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(YOS_MSGBUS_REGISTRATION_LIMIT_MS);
    Pending& pending = m_pending[asked.request];
    // An unsent request skips the wait. A connection that closes ends the wait early and without
    // the log line, which is for an expired deadline.
    if (asked.sent &&
        !m_requestDone.wait_until(guard, deadline, [&] { return pending.done || !asked.connection->IsOpen(); }))
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"No reply to bus request %d within %u ms",
                asked.request, YOS_MSGBUS_REGISTRATION_LIMIT_MS);
    // Not sent, timed out and closed without a reply all come out as YOS_MSGBUS_NO_ID.
    const int32_t result = pending.done ? pending.result : YOS_MSGBUS_NO_ID;
    m_pending.erase(asked.request);
    guard.unlock();
    // This may be the last reference and delete the connection, so it comes after the unlock.
    asked.connection->Release();
    return result;
}

template <class Fill> int32_t YOSMessageBusClient::_Ask(int32_t flags, bool synchronous, Fill fill)
{
    Asked asked{};
    return _AskBegin(flags, synchronous, fill, &asked) ? _AskEnd(asked) : YOS_MSGBUS_NO_ID;
}

bool YOSMessageBusClient::_FillRegistration(int32_t request, const wchar_t* name, uint8_t owner,
                                            std::vector<uint8_t>* payload)
{
    // A request without a name goes out with owner 1, whatever the caller passed.
    if (name == nullptr)
        owner = 1;
    YOS_MSGBUS_REGISTER_DATA data;
    if (!yosmessagebusclient::MakeRegistration(request, name, owner, &data))
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"Bus name of 64 or more characters refused");
        return false;
    }
    payload->resize(sizeof(data));
    std::memcpy(payload->data(), &data, sizeof(data));
    return true;
}

int32_t YOSMessageBusClient::_Register(const wchar_t* name, uint8_t owner, bool synchronous)
{
    return _Ask(YOS_MSGBUS_REGISTER, synchronous, [&](int32_t request, std::vector<uint8_t>* payload) {
        return _FillRegistration(request, name, owner, payload);
    });
}

YOSBOOL YOSMessageBusClient::AcquireIds(const wchar_t* const* names, const uint8_t* owners, uint32_t count,
                                        int32_t* ids)
{
    // Every request goes before the first reply is waited for: one round
    // trip for all of them. The host answers a connection's requests in order.
    std::vector<Asked> asked(count);
    std::vector<bool> begun(count, false);
    // `begun` marks the entries of `asked` that hold a connection; the others must not reach
    // _AskEnd.
    for (uint32_t i = 0; i < count; ++i)
        begun[i] = _AskBegin(YOS_MSGBUS_REGISTER, false,
                             [&](int32_t request, std::vector<uint8_t>* payload) {
                                 return _FillRegistration(request, names[i], owners[i], payload);
                             },
                             &asked[i]);
    YOSBOOL all = 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The loop goes on after a refusal, because each begun request still has an entry in
        // m_pending and a reference to give back.
        ids[i] = begun[i] ? _AskEnd(asked[i]) : YOS_MSGBUS_NO_ID;
        if (ids[i] == YOS_MSGBUS_NO_ID)
            all = 0;
    }
    return all;
}

// Blocks until the host answers or the request ends. The owner reply has its value in the same
// field as a registration's id, so OnFrame treats both alike; a value other than 1 counts as no
// owner.
YOSBOOL YOSMessageBusClient::HasOwner(int32_t id)
{
    if (id == YOS_MSGBUS_NO_ID)
        return 0;
    const int32_t owned = _Ask(YOS_MSGBUS_OWNER_QUERY, false, [id](int32_t request, std::vector<uint8_t>* payload) {
        YOS_MSGBUS_OWNER_QUERY_DATA query;
        query.request = request;
        query.id = id;
        payload->resize(sizeof(query));
        std::memcpy(payload->data(), &query, sizeof(query));
        return true;
    });
    return owned == 1 ? 1 : 0;
}

// A result of 1 means the frame was accepted, not that it arrived: it may be written, queued for
// the bus thread or kept in the batch. The frame is refused while there is no connection or no id
// to send from.
YOSBOOL YOSMessageBusClient::Send(const void* payload, uint32_t length, int32_t source, int32_t destination,
                                  int32_t flags)
{
    if (source == YOS_MSGBUS_SELF_ID)
        source = GetClientId();
    if (source == YOS_MSGBUS_NO_ID || destination == YOS_MSGBUS_NO_ID)
        return 0;
    YOSMessageBusPacket* packet = YOSMessageBusPacket::Create(payload, length, source, destination, flags);
    if (packet == nullptr)
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"Message bus frame of %u bytes not sent", length);
        return 0;
    }
    YOSBOOL queued = 0;
    // A request to the host waits for its reply: it never waits in a batch.
    if (destination == YOS_MSGBUS_HOST_ID)
        _SendBatchNow();
    {
        std::lock_guard<std::recursive_mutex> guard(m_stateLock);
        if (m_bConnected && m_pConnection != nullptr)
            queued = destination != YOS_MSGBUS_HOST_ID && _KeepForBatch(packet)
                         ? 1
                         : (m_pConnection->WriteOrQueue(packet) ? 1 : 0);
    }
    packet->Release();
    return queued;
}

// The caller keeps its references to the packets. Without a connection the batch is dropped and
// nothing is reported.
void YOSMessageBusClient::_SendBatch(const std::vector<YOSMessageBusPacket*>& packets)
{
    std::lock_guard<std::recursive_mutex> guard(m_stateLock);
    if (m_bConnected && m_pConnection != nullptr)
        m_pConnection->WriteOrQueue(packets.data(), packets.size());
}
