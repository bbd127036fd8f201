#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "YOSMessageBusConnection.h"
#include "YOSMessageBusEvents.h"
#include "YOSMessageBusImpl.h"
#include "YOSMessageBusPacket.h"
#include "YOSMessageBusWatcher.h"
#include "YOSEventSourceImpl.h"
#include "YOSServiceManagerImpl.h"
#include "YOSSocket.h"

namespace yosmessagebushost
{
// The first frame of a new connection is its authentication: the header
// and a secret, far below this.
constexpr uint32_t kFirstFrameMax = 1024;

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t size)
{
    // Constant time: how far a guess matched must not show in the timing.
    uint8_t difference = 0;
    for (size_t i = 0; i < size; ++i)
        difference |= static_cast<uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

// The name of a registration request as wide text; false when it is not
// NUL-terminated within its units or holds a unit that is no character.
bool ReadName(const YOS_MSGBUS_REGISTER_DATA& data, std::wstring* name)
{
    name->clear();
    for (uint32_t i = 0; i < YOS_MSGBUS_NAME_UNITS; ++i)
    {
        const uint32_t unit = data.name[i];
        if (unit == 0)
            return true;
        if (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF))
            return false;
        name->push_back(static_cast<wchar_t>(unit));
    }
    return false;
}

// The host whose route lock the current thread holds, if any.
thread_local const void* t_pRouting = nullptr;

class RoutingScope;
// The routing scope of the current thread, if any.
thread_local RoutingScope* t_pScope = nullptr;

// Marks the thread as routing for `host` while it holds the route lock.
// Frames are appended to the members' send queues under the lock, in the
// routing order, and written once it is let go of: a member's turn-around
// never waits for the lock while this thread writes.
class RoutingScope
{
public:
    RoutingScope(const void* host, std::mutex& lock)
        : m_lock(lock), m_pOuter(t_pRouting), m_pOuterScope(t_pScope)
    {
        m_lock.lock();
        t_pRouting = host;
        t_pScope = this;
    }
    ~RoutingScope()
    {
        t_pRouting = m_pOuter;
        t_pScope = m_pOuterScope;
        m_lock.unlock();
        for (size_t i = 0; i < m_nAppended; ++i)
            _Flush(m_appended[i]);
        for (YOSMessageBusConnection* connection : m_more)
            _Flush(connection);
    }
    RoutingScope(const RoutingScope&) = delete;
    RoutingScope& operator=(const RoutingScope&) = delete;

    // The member whose frame this thread routes: its echo of that frame
    // waits for the member's next frame or its reader's short wait.
    void DeferEchoTo(int32_t id) { m_nDeferEchoTo = id; }
    bool DefersEchoTo(int32_t id) const { return id == m_nDeferEchoTo; }

    void Append(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet)
    {
        if (!connection->Append(packet))
            return;
        connection->Retain();
        if (m_nAppended < kInline)
            m_appended[m_nAppended++] = connection;
        else
            m_more.push_back(connection);
    }

private:
    static constexpr size_t kInline = 16;
    static void _Flush(YOSMessageBusConnection* connection)
    {
        connection->Flush();
        connection->Release();
    }

    std::mutex& m_lock;
    const void* const m_pOuter;
    RoutingScope* const m_pOuterScope;
    int32_t m_nDeferEchoTo = YOS_MSGBUS_NO_ID;
    // Retained once per frame appended; a queue already written is skipped.
    YOSMessageBusConnection* m_appended[kInline];
    size_t m_nAppended = 0;
    std::vector<YOSMessageBusConnection*> m_more;
};

// Queues a routed frame for a member: written when the routing ends.
void AppendRouted(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet)
{
    if (t_pScope != nullptr)
        t_pScope->Append(connection, packet);
    else
        connection->Enqueue(packet);
}

// Queues the echo of a frame for the member that sent it: it goes out with
// the next frame for that member (typically the answer the frame asked
// for), so that the member wakes once for both, or when its reader has
// waited a moment for more.
void AppendEcho(int32_t id, YOSMessageBusConnection* connection, YOSMessageBusPacket* packet)
{
    if (t_pScope != nullptr && t_pScope->DefersEchoTo(id))
        connection->AppendDeferred(packet);
    else
        AppendRouted(connection, packet);
}

void DetachQueue(YOSMessageBusConnection* connection, YOSEventQueue* queue)
{
    YOSEventSource* source = nullptr;
    if (connection->GetEventSource(&source))
    {
        source->RemoveListener(queue);
        source->Release();
    }
}
} // namespace yosmessagebushost

YOSMessageBusHost::YOSMessageBusHost() = default;

YOSMessageBusHost::~YOSMessageBusHost()
{
    OnServiceStop();
}

bool YOSMessageBusHost::_IsRunning()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_bRunning;
}

uint32_t YOSMessageBusHost::GetPort()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_bRunning ? m_nPort : 0;
}

YOSBOOL YOSMessageBusHost::OnServiceStart()
{
    std::lock_guard<std::mutex> serial(m_startStopLock);
    if (_IsRunning())
        return 1;
    YOSSocketFactory* sockets = g_pYOSSocketFactory.Get();
    YOSSocket* socket = nullptr;
    if (sockets == nullptr || !sockets->CreateStreamSocket(&socket))
        return 0;
    uint32_t port = YOS_MSGBUS_FIRST_PORT;
    while (port <= YOS_MSGBUS_LAST_PORT && !socket->Bind(YOS_SOCKET_LOOPBACK, port))
        ++port;
    // Listening before the port file names the port, so that no client
    // that reads it is refused.
    if (port > YOS_MSGBUS_LAST_PORT || !socket->Listen(YOS_MSGBUS_LISTEN_BACKLOG))
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"No free message bus port in %u-%u",
                YOS_MSGBUS_FIRST_PORT, YOS_MSGBUS_LAST_PORT);
        socket->Release();
        return 0;
    }
    if (!YOSMessageBusRandom(m_secret, sizeof(m_secret)))
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"No random secret for the message bus");
        socket->Release();
        return 0;
    }
    {
        std::lock_guard<std::recursive_mutex> ids(m_idLock);
        // A new run hands out ids from 0 again.
        m_nNextId = 0;
        m_names.clear();
        m_owned.clear();
        m_hostOwned.clear();
    }
    YOSSafeRelease(m_pQueue);
    m_pQueue = new YOSEventQueueImpl();
    m_pWatcher = new YOSMessageBusWatcher(this, yosmessagebushost::kFirstFrameMax);
    m_pListener = new YOSMessageBusConnection(socket, m_nEventType);
    socket->Release();
    m_pListener->SetId(YOS_MSGBUS_HOST_ID);
    m_pListener->SetFrameHandler(this);
    YOSEventSource* listenerSource = nullptr;
    if (!m_pListener->GetEventSource(&listenerSource) || !listenerSource->AddListener(m_pQueue) ||
        !m_pWatcher->Start() || !_StartThread())
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"The message bus host could not start");
        if (listenerSource != nullptr)
            listenerSource->RemoveListener(m_pQueue);
        YOSSafeRelease(listenerSource);
        YOSSafeRelease(m_pListener);
        delete m_pWatcher;
        m_pWatcher = nullptr;
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_pListenerSource = listenerSource;
        m_bRunning = true;
        m_nPort = port;
    }
    if (!m_pListener->Start(true))
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"The message bus host could not listen");
        _Stop();
        return 0;
    }
    if (!YOSWriteMessageBusPort(static_cast<int32_t>(port), m_secret, sizeof(m_secret)))
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this),
                L"The message bus port file is held by another host; clients will not find port %u", port);
    // Ids handed out while stopped are not this run's (the event hosts start
    // before the bus, so a message object made meanwhile may connect before
    // the reset above): their holders take them again, as a client's members
    // do when its connection comes.
    bool stale = false;
    {
        std::lock_guard<std::recursive_mutex> ids(m_idLock);
        std::swap(stale, m_bIdsWhileStopped);
    }
    if (stale)
        YOSPostBusStatus(m_pCaster, YOS_MSGBUS_ALL_ID, YOS_MSGBUS_STATUS_CONNECTED);
    return 1;
}

YOSBOOL YOSMessageBusHost::OnServiceStop()
{
    std::lock_guard<std::mutex> serial(m_startStopLock);
    if (_IsRunning())
        _Stop();
    return 1;
}

void YOSMessageBusHost::_Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_bRunning = false;
    }
    YOSWriteMessageBusPort(-1, nullptr, 0);
    // The acceptor's closed event makes the bus thread close every client.
    m_pListener->Close();
    m_pListenerSource->RemoveListener(m_pQueue);

    bool gone = false;
    {
        std::unique_lock<std::mutex> lock(m_connectionsLock);
        gone = m_noConnections.wait_for(lock, std::chrono::milliseconds(YOS_MSGBUS_STOP_LIMIT_MS),
                                        [this] { return m_connections.empty() && m_pending.empty(); });
    }
    if (!gone)
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this),
                L"Message bus clients still connected after %u ms: closing them", YOS_MSGBUS_STOP_LIMIT_MS);
        // Their readers, or the watcher, report them as they go.
        _ShutdownAll(_RetainAllConnections());
    }
    _StopThread();
    _CloseAllConnections();
    // Last: until here it told the host of newcomers that went.
    delete m_pWatcher;
    m_pWatcher = nullptr;
    m_refusals.FlushAll();
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        YOSSafeRelease(m_pListenerSource);
        m_nPort = 0;
    }
    YOSSafeRelease(m_pListener);
    YOSSafeRelease(m_pQueue);
}

void YOSMessageBusHost::Run()
{
    YOSEvent* event = nullptr;
    while (m_pQueue->Pop(&event))
    {
        _Dispatch(event);
        event->Release();
    }
}

void YOSMessageBusHost::_Dispatch(YOSEvent* event)
{
    if (!_IsBusEvent(event))
        return;
    const YOS_EVENT_ID id = event->GetCode();
    YOSInterface* object = YOSBusEventObject(event);
    if (object == nullptr)
        return;
    if (YOSEventGroup(id) == YOS_MSGBUS_GROUP_CONNECTION)
    {
        YOSMessageBusConnection* connection = static_cast<YOSMessageBusConnection*>(object);
        if (YOSEventCode(id) == YOS_MSGBUS_CODE_NEW_CONNECTION)
            _OnNewConnection(connection);
        else if (YOSEventCode(id) == YOS_MSGBUS_CODE_CLOSED)
            _OnClosed(connection);
    }
    else if (YOSEventGroup(id) == YOS_MSGBUS_GROUP_FRAME && YOSEventCode(id) == YOS_MSGBUS_CODE_OUTGOING)
    {
        // The host process's own frames, sent while this thread routed.
        yosmessagebushost::RoutingScope route(this, m_routeLock);
        _Route(static_cast<YOSMessageBusPacket*>(object), YOSBusEventValue(event));
    }
}

namespace yosmessagebushost
{
// The scope of the receive whose frames this thread routes together, and
// the host and connection it is for.
struct FramesScope
{
    RoutingScope* scope = nullptr;
    const void* host = nullptr;
    const void* connection = nullptr;
};
thread_local FramesScope t_frames;
} // namespace yosmessagebushost

void YOSMessageBusHost::OnFramesBegin(YOSMessageBusConnection* connection)
{
    using namespace yosmessagebushost;
    // Not inside another routing of this host: its lock is held there.
    if (t_frames.scope != nullptr || t_pRouting == this)
        return;
    t_frames.scope = new RoutingScope(this, m_routeLock);
    t_frames.scope->DeferEchoTo(connection->GetId());
    t_frames.host = this;
    t_frames.connection = connection;
}

void YOSMessageBusHost::OnFramesEnd(YOSMessageBusConnection* connection)
{
    using namespace yosmessagebushost;
    if (t_frames.scope == nullptr || t_frames.host != this || t_frames.connection != connection)
        return;
    RoutingScope* scope = t_frames.scope;
    t_frames = FramesScope{};
    // Lets go of the lock, then writes what the frames queued.
    delete scope;
}

bool YOSMessageBusHost::OnFrame(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet)
{
    using namespace yosmessagebushost;
    if (t_frames.scope != nullptr && t_frames.host == this && t_frames.connection == connection &&
        t_pScope == t_frames.scope)
        return _OnIncoming(packet, connection->GetId());
    RoutingScope route(this, m_routeLock);
    route.DeferEchoTo(connection->GetId());
    return _OnIncoming(packet, connection->GetId());
}

void YOSMessageBusHost::_OnNewConnection(YOSMessageBusConnection* connection)
{
    // Accepted just before the stop closed the listener.
    if (!_IsRunning())
    {
        connection->Close();
        return;
    }
    int32_t id = 0;
    {
        std::lock_guard<std::recursive_mutex> ids(m_idLock);
        id = m_nNextId++;
    }
    connection->SetId(id);
    connection->SetFrameHandler(this);
    connection->SetWriter(m_pWatcher);
    connection->SetNewcomer(true);
    // Until its first frame proves it, the connection is not routed to and
    // has no thread. The newest are kept: the one of its own sort (this
    // user's, or a peer that cannot be told) waiting longest makes room.
    YOSMessageBusConnection* oldest = nullptr;
    connection->Retain();
    {
        std::lock_guard<std::mutex> route(m_routeLock);
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        size_t alike = 0;
        auto first = m_pending.end();
        for (auto each = m_pending.begin(); each != m_pending.end(); ++each)
            if (each->second->IsOwnUser() == connection->IsOwnUser())
            {
                if (alike++ == 0)
                    first = each;
            }
        if (alike >= YOS_MSGBUS_UNPROVEN_LIMIT)
        {
            oldest = first->second;
            m_pending.erase(first);
        }
        m_pending[id] = connection;
    }
    if (oldest != nullptr)
    {
        _NoteRefusal(YOSMessageBusRefusals::kCrowded, oldest->GetId());
        _Discard(oldest);
    }
    YOSEventSource* source = nullptr;
    if (!connection->GetEventSource(&source) || !source->AddListener(m_pQueue))
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"Message bus connection %d could not start", id);
        {
            std::lock_guard<std::mutex> route(m_routeLock);
            std::lock_guard<std::mutex> lock(m_connectionsLock);
            m_pending.erase(id);
            _SignalIfNoConnections();
        }
        _Discard(connection);
    }
    else
    {
        m_pWatcher->AddNewcomer(connection, YOS_MSGBUS_AUTHENTICATION_LIMIT_MS);
    }
    YOSSafeRelease(source);
}

bool YOSMessageBusHost::OnAccepted(YOSSocket* accepted, uint32_t peerAddress, uint32_t peerPort, bool* ownUser)
{
    *ownUser = false;
    uint32_t localAddress = 0;
    uint32_t localPort = 0;
    uint32_t uid = 0;
    // A peer whose user cannot be told waits with the others of its sort.
    if (!accepted->GetLocalAddress(&localAddress, &localPort))
        return true;
    switch (m_peers.Find(peerAddress, peerPort, localAddress, localPort, &uid))
    {
    case YOSLoopbackPeers::Peer::kUnknown:
        return true;
    case YOSLoopbackPeers::Peer::kGone:
        // Closed before it was taken: no program waits for an answer there.
        _NoteRefusal(YOSMessageBusRefusals::kGone, -1);
        return false;
    default:
        break;
    }
    if (uid == static_cast<uint32_t>(::geteuid()))
    {
        *ownUser = true;
        return true;
    }
    _NoteRefusal(YOSMessageBusRefusals::kOtherUser, static_cast<int32_t>(uid));
    return false;
}

void YOSMessageBusHost::OnNewcomerFailed(YOSMessageBusConnection* connection, const wchar_t* why)
{
    _NoteRefusal(YOSMessageBusRefusals::kFailed, connection->GetId(), why);
}

long YOSMessageBusHost::OnWatcherTurn(long nowMs)
{
    return m_refusals.Flush(nowMs);
}

void YOSMessageBusHost::_NoteRefusal(YOSMessageBusRefusals::Kind kind, int32_t id, const wchar_t* why)
{
    // The watcher exists from before the listener starts until after its
    // thread and the newcomers' closings have ended.
    if (m_refusals.Note(kind, id, why) && m_pWatcher != nullptr)
        m_pWatcher->Wake();
}

bool YOSMessageBusHost::_OnIncoming(YOSMessageBusPacket* packet, int32_t connectionId)
{
    // The route lock held: the maps change only under it.
    YOSMessageBusConnection* pending = nullptr;
    const bool known = m_connections.count(connectionId) != 0;
    if (!known)
    {
        auto found = m_pending.find(connectionId);
        if (found != m_pending.end())
            pending = found->second;
    }
    if (pending != nullptr)
        return _OnAuthentication(pending, packet);
    // Frames of connections gone, and frames claiming to come from the host.
    if (!known || packet->GetSource() == YOS_MSGBUS_HOST_ID)
        return known;
    if (packet->GetDestination() != YOS_MSGBUS_HOST_ID)
        _Route(packet, YOS_MSGBUS_NO_ID);
    else if (packet->GetFlags() == YOS_MSGBUS_REGISTER)
        _OnRegistration(packet, connectionId);
    else if (packet->GetFlags() == YOS_MSGBUS_OWNER_QUERY)
        _OnOwnerQuery(packet, connectionId);
    return true;
}

bool YOSMessageBusHost::_OnAuthentication(YOSMessageBusConnection* connection, YOSMessageBusPacket* packet)
{
    const int32_t id = connection->GetId();
    const bool proven = packet->GetSource() == YOS_MSGBUS_NO_ID && packet->GetDestination() == YOS_MSGBUS_HOST_ID &&
                        packet->GetFlags() == YOS_MSGBUS_AUTHENTICATE &&
                        packet->GetPayloadLength() == sizeof(m_secret) &&
                        yosmessagebushost::SameBytes(packet->GetPayload(), m_secret, sizeof(m_secret));
    // Taken out of the waiting ones first: once its reader runs, its
    // failure may be handled at any time. Gone meanwhile (closed, or made
    // room for a newer one): whoever took it lets go of it.
    bool mine = false;
    {
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        auto found = m_pending.find(id);
        if (found != m_pending.end() && found->second == connection)
        {
            m_pending.erase(found);
            mine = true;
            if (proven)
                m_connections[id] = connection;
            else
                _SignalIfNoConnections();
        }
    }
    if (!mine)
        return false;
    if (!proven)
    {
        _NoteRefusal(YOSMessageBusRefusals::kNotAuthenticated, id);
        _Discard(connection);
        return false;
    }
    connection->SetNewcomer(false);
    // Frames routed to it before its reader runs wait in its socket or
    // send queue.
    if (connection->Start(false))
        return true;
    YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"Message bus connection %d could not start", id);
    {
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        auto found = m_connections.find(id);
        if (found == m_connections.end() || found->second != connection)
            return false;
        m_connections.erase(found);
        _SignalIfNoConnections();
    }
    _Discard(connection);
    return false;
}

void YOSMessageBusHost::_OnRegistration(YOSMessageBusPacket* packet, int32_t connectionId)
{
    YOS_MSGBUS_REGISTER_DATA data;
    std::wstring name;
    if (packet->GetPayloadLength() < sizeof(data))
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this),
                L"Registration of connection %d too short (%u bytes): dropped", connectionId,
                packet->GetPayloadLength());
        return;
    }
    std::memcpy(&data, packet->GetPayload(), sizeof(data));
    if (!yosmessagebushost::ReadName(data, &name))
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this),
                L"Registration of connection %d has no valid name: dropped", connectionId);
        return;
    }
    const int32_t id = name == YOS_MSGBUS_CLIENT_ID_NAME ? connectionId
                                                         : AcquireIdFor(name.c_str(), data.owner != 0, connectionId);
    _Answer(connectionId, YOS_MSGBUS_REGISTER_REPLY, data.request, id);
}

void YOSMessageBusHost::_OnOwnerQuery(YOSMessageBusPacket* packet, int32_t connectionId)
{
    YOS_MSGBUS_OWNER_QUERY_DATA query;
    if (packet->GetPayloadLength() < sizeof(query))
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this),
                L"Owner query of connection %d too short (%u bytes): dropped", connectionId,
                packet->GetPayloadLength());
        return;
    }
    std::memcpy(&query, packet->GetPayload(), sizeof(query));
    _Answer(connectionId, YOS_MSGBUS_OWNER_REPLY, query.request, HasOwner(query.id) ? 1 : 0);
}

void YOSMessageBusHost::_Answer(int32_t connectionId, int32_t flags, int32_t request, int32_t value)
{
    // Both replies have the same layout: request number, value.
    static_assert(sizeof(YOS_MSGBUS_REGISTER_REPLY_DATA) == sizeof(YOS_MSGBUS_OWNER_REPLY_DATA),
                  "the replies share their layout");
    const YOS_MSGBUS_REGISTER_REPLY_DATA reply = {request, value};
    YOSMessageBusPacket* answer =
        YOSMessageBusPacket::Create(&reply, sizeof(reply), YOS_MSGBUS_HOST_ID, connectionId, flags);
    if (answer != nullptr)
    {
        _Route(answer, connectionId);
        answer->Release();
    }
}

YOSBOOL YOSMessageBusHost::HasOwner(int32_t id)
{
    if (id == YOS_MSGBUS_NO_ID)
        return 0;
    std::lock_guard<std::recursive_mutex> ids(m_idLock);
    if (m_hostOwned.count(id) != 0)
        return 1;
    for (const auto& entry : m_owned)
        if (std::find(entry.second.begin(), entry.second.end(), id) != entry.second.end())
            return 1;
    return 0;
}

int32_t YOSMessageBusHost::AcquireId(const wchar_t* name, uint8_t owner)
{
    return AcquireIdFor(name, owner != 0, YOS_MSGBUS_NO_ID);
}

YOSBOOL YOSMessageBusHost::AcquireIds(const wchar_t* const* names, const uint8_t* owners, uint32_t count,
                                      int32_t* ids)
{
    YOSBOOL all = 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        ids[i] = AcquireId(names[i], owners[i]);
        if (ids[i] == YOS_MSGBUS_NO_ID)
            all = 0;
    }
    return all;
}

int32_t YOSMessageBusHost::AcquireIdFor(const wchar_t* name, bool owner, int32_t connectionId)
{
    std::lock_guard<std::recursive_mutex> ids(m_idLock);
    if (!_IsRunning())
        m_bIdsWhileStopped = true;
    int32_t id = YOS_MSGBUS_NO_ID;
    if (name == nullptr || name[0] == L'\0')
    {
        id = m_nNextId++;
        // An anonymous id always belongs to the connection that asked.
        owner = true;
    }
    else
    {
        auto found = m_names.find(name);
        if (found != m_names.end())
        {
            id = found->second;
        }
        else
        {
            id = m_nNextId++;
            m_names.emplace(name, id);
        }
    }
    if (owner && connectionId != YOS_MSGBUS_NO_ID)
    {
        std::vector<int32_t>& list = m_owned[connectionId];
        if (std::find(list.begin(), list.end(), id) == list.end())
            list.push_back(id);
    }
    else if (owner && name != nullptr && name[0] != L'\0')
    {
        // Kept for the host's run: its objects' ownership goes with the host.
        m_hostOwned.insert(id);
    }
    return id;
}

void YOSMessageBusHost::_Route(YOSMessageBusPacket* packet, int32_t id)
{
    // With the route lock held, under which alone the map changes and its
    // references go: no other lock, no copy of the map.
    if (id != YOS_MSGBUS_NO_ID)
    {
        auto found = m_connections.find(id);
        if (found != m_connections.end())
            yosmessagebushost::AppendRouted(found->second, packet);
        return;
    }
    // Every relayed frame reaches the host's own listeners too.
    YOSPostPacketAsMessage(m_pCaster, packet);
    // Every connection gets every frame; the one it is meant for first.
    const int32_t destination = packet->GetDestination();
    auto addressed = m_connections.find(destination);
    if (addressed != m_connections.end())
        yosmessagebushost::AppendRouted(addressed->second, packet);
    for (auto& entry : m_connections)
        if (entry.first != destination)
            yosmessagebushost::AppendEcho(entry.first, entry.second, packet);
}

void YOSMessageBusHost::_AnnounceRelease(int32_t id)
{
    YOSMessageBusPacket* notice =
        YOSMessageBusPacket::Create(&id, sizeof(id), YOS_MSGBUS_HOST_ID, YOS_MSGBUS_ALL_ID, YOS_MSGBUS_RELEASE_NOTICE);
    if (notice == nullptr)
        return;
    _Route(notice, YOS_MSGBUS_NO_ID);
    notice->Release();
}

void YOSMessageBusHost::_OnClosed(YOSMessageBusConnection* connection)
{
    if (connection == m_pListener)
    {
        // The listener failed or the stop closed it: so go all clients.
        // Their readers (the watcher for those not proven yet) report
        // each, and each is handled below.
        _ShutdownAll(_RetainAllConnections());
        return;
    }
    const int32_t id = connection->GetId();
    bool routed = false;
    bool waiting = false;
    {
        std::lock_guard<std::mutex> route(m_routeLock);
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        auto found = m_connections.find(id);
        if (found != m_connections.end() && found->second == connection)
        {
            m_connections.erase(found);
            routed = true;
        }
        auto pending = m_pending.find(id);
        if (pending != m_pending.end() && pending->second == connection)
        {
            m_pending.erase(pending);
            waiting = true;
        }
    }
    if (!routed && !waiting)
        return;
    _Discard(connection);
    {
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        _SignalIfNoConnections();
    }
    // Nobody learnt of a connection that never proved itself.
    if (!routed)
        return;
    yosmessagebushost::RoutingScope route(this, m_routeLock);
    _AnnounceRelease(id);
    std::vector<int32_t> owned;
    {
        std::lock_guard<std::recursive_mutex> ids(m_idLock);
        auto found = m_owned.find(id);
        if (found != m_owned.end())
        {
            owned.swap(found->second);
            m_owned.erase(found);
        }
    }
    for (int32_t each : owned)
        _AnnounceRelease(each);
}

void YOSMessageBusHost::_Discard(YOSMessageBusConnection* connection)
{
    connection->Close();
    yosmessagebushost::DetachQueue(connection, m_pQueue);
    connection->Release();
}

std::vector<YOSMessageBusConnection*> YOSMessageBusHost::_RetainAllConnections()
{
    std::vector<YOSMessageBusConnection*> all;
    std::lock_guard<std::mutex> lock(m_connectionsLock);
    for (auto* map : {&m_connections, &m_pending})
        for (auto& entry : *map)
        {
            entry.second->Retain();
            all.push_back(entry.second);
        }
    return all;
}

void YOSMessageBusHost::_ShutdownAll(const std::vector<YOSMessageBusConnection*>& connections)
{
    // Sockets only, never waiting: Close waits for a reader, which may wait
    // for the route lock.
    for (YOSMessageBusConnection* connection : connections)
    {
        connection->Shutdown();
        connection->Release();
    }
}

void YOSMessageBusHost::_CloseAllConnections()
{
    std::vector<YOSMessageBusConnection*> all;
    {
        std::lock_guard<std::mutex> route(m_routeLock);
        std::lock_guard<std::mutex> lock(m_connectionsLock);
        for (auto* map : {&m_connections, &m_pending})
        {
            for (auto& entry : *map)
                all.push_back(entry.second);
            map->clear();
        }
        _SignalIfNoConnections();
    }
    for (YOSMessageBusConnection* connection : all)
        connection->Shutdown();
    for (YOSMessageBusConnection* connection : all)
        _Discard(connection);
}

void YOSMessageBusHost::_SignalIfNoConnections()
{
    if (m_connections.empty() && m_pending.empty())
        m_noConnections.notify_all();
}

void YOSMessageBusHost::_SendBatch(const std::vector<YOSMessageBusPacket*>& packets)
{
    if (yosmessagebushost::t_pRouting == this)
    {
        for (YOSMessageBusPacket* packet : packets)
            _RouteLater(packet);
        return;
    }
    // One routing for all: each member's queue is written once.
    yosmessagebushost::RoutingScope route(this, m_routeLock);
    if (_IsRunning())
        for (YOSMessageBusPacket* packet : packets)
            _Route(packet, YOS_MSGBUS_NO_ID);
}

bool YOSMessageBusHost::_RouteLater(YOSMessageBusPacket* packet)
{
    // Sent from inside routing (a hook of the caster): the bus thread
    // routes it once this frame is through.
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_bRunning && YOSPostBusEvent(m_pListenerSource, m_nEventType, YOS_MSGBUS_GROUP_FRAME,
                                         YOS_MSGBUS_CODE_OUTGOING, packet, YOS_MSGBUS_NO_ID);
}

YOSBOOL YOSMessageBusHost::Send(const void* payload, uint32_t length, int32_t source, int32_t destination,
                                int32_t flags)
{
    if (source == YOS_MSGBUS_NO_ID || destination == YOS_MSGBUS_NO_ID)
        return 0;
    YOSMessageBusPacket* packet = YOSMessageBusPacket::Create(payload, length, source, destination, flags);
    if (packet == nullptr)
    {
        YOS_LOG(YOS_LOG_ERROR, static_cast<YOSMessageBus*>(this), L"Message bus frame of %u bytes not sent", length);
        return 0;
    }
    YOSBOOL queued = 0;
    if (_KeepForBatch(packet))
    {
        queued = _IsRunning() ? 1 : 0;
    }
    else if (yosmessagebushost::t_pRouting == this)
    {
        queued = _RouteLater(packet) ? 1 : 0;
    }
    else
    {
        // Routed on the sender's thread: no hand-over to the bus thread.
        yosmessagebushost::RoutingScope route(this, m_routeLock);
        if (_IsRunning())
        {
            _Route(packet, YOS_MSGBUS_NO_ID);
            queued = 1;
        }
    }
    packet->Release();
    return queued;
}
