/*
 * Keeps a table of network services: this machine's own are sent out at every timer tick, and
 * those of other machines are learned from datagrams and dropped once they fall silent. Start sets
 * up the socket, a receiver thread and the timer, and Stop takes them down; a generation number
 * tells a receiver left from an earlier start to give up. The table, the socket and the started
 * state are shared under m_lock, while m_startLock keeps Start and Stop apart and is taken before
 * it. Changes to the table go to listeners as events from m_source.
 */
#include "YNSServiceAdvertiserImpl.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "YDKGlobals.h"
#include "YNSAddressText.h"
#include "YNSServiceImpl.h"
#include "YNSServicePacket.h"

// Receives for one start of the advertiser, on its own socket.
class YNSServiceReceiver final : public YOSThreadCallback
{
public:
    // Holds its own reference to the socket, because Stop takes the advertiser's away while the
    // receiver may still be waiting on it. The advertiser is a bare pointer: Stop ends the thread
    // before this object is deleted.
    YNSServiceReceiver(YNSServiceAdvertiserImpl* advertiser, YOSSocket* socket, uint32_t generation)
        : m_pAdvertiser(advertiser), m_socket(socket), m_nGeneration(generation)
    {
    }
    void Run() override { m_pAdvertiser->_Receive(m_socket, m_nGeneration); }

private:
    YNSServiceAdvertiserImpl* const m_pAdvertiser;
    YDKPtr<YOSSocket> m_socket;
    const uint32_t m_nGeneration;
};

namespace
{
// Keeps the service of a table event alive until the event is gone, so that
// listeners may use it however late they run.
class YNSServiceTrigger final : public YOSEventTriggerCallback
{
public:
    explicit YNSServiceTrigger(YNSService* service) : m_service(service) {}
    // The trigger owns itself once its event exists; deleting it here gives up the reference to
    // the service.
    void OnTrigger() override { delete this; }

private:
    YDKPtr<YNSService> m_service;
};

// No more senders than this are remembered for the once-only drop log.
constexpr size_t kMaxDropsLogged = 1024;
} // namespace

YNSServiceAdvertiserImpl::YNSServiceAdvertiserImpl(YNSNetworkServices* networkServices, uint32_t receivePort,
                                                   uint32_t destination, uint32_t destinationPort, YNSClock clock)
    : m_nReceivePort(receivePort), m_nDestination(destination), m_nDestinationPort(destinationPort),
      m_clock(std::move(clock)), m_networkServices(networkServices),
      m_ids(std::make_shared<std::atomic<uint32_t>>(0))
{
    // Without a clock from the caller the system's tick count is used. If there is no system
    // object either, time stands at 0 and nothing expires.
    if (!m_clock)
        m_clock = [] { return g_oSystem.IsNull() ? 0u : g_oSystem->GetTickCount(); };
    // The source, listener and timer then stay null. _Post and Start test for that, so the table
    // works without events.
    if (g_oEventFactory.IsNull())
        return;
    // Two types, so that OnEvent can tell the advertiser's own ticks from the table events it
    // posts for others.
    m_nTypeNumber = g_oEventFactory->RegisterEventType(&YNS_EVENT_TYPE_SERVICE_ADVERTISER);
    m_nTimerTypeNumber = g_oEventFactory->RegisterEventType(&YNS_EVENT_TYPE_SERVICE_ADVERTISER_TIMER);
    // No owner for the source and the timer: their subscriptions would
    // count as references and start the advertiser.
    g_oEventFactory->CreateEventSource(nullptr, nullptr, &m_source);
    g_oEventFactory->CreateEventListener(this, 0, &m_listener);
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_SHORT_SIZE;
    record.id = YOSMakeEventId(m_nTimerTypeNumber, 0, 0);
    record.senderAccessor = &YOSEventValueAccessor;
    YDKPtr<YOSEvent> tick;
    if (g_oEventFactory->CreateEvent(&record, &tick))
        g_oEventFactory->CreateTimerEventSource(nullptr, YNS_ADVERTISE_INTERVAL_MS, 1, tick, &m_timer);
}

YNSServiceAdvertiserImpl::~YNSServiceAdvertiserImpl()
{
    // Must end the receiver before the members it uses are destroyed. Stop returns early when
    // nothing was started, hence the separate stop of the timer below.
    Stop();
    if (!m_timer.IsNull())
        m_timer->Stop();
}

// The start is tied to the count reaching exactly 3. If it drops to 2 and comes back, Start is
// called again and returns at once while the advertiser is running. Release does not stop it
// before the last reference goes.
int32_t YNSServiceAdvertiserImpl::Retain()
{
    const int32_t count = ++m_nRefCount;
    if (count == 3)
        Start();
    return count;
}

int32_t YNSServiceAdvertiserImpl::Release()
{
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    // Returns the local copy, as the member no longer exists after the delete.
    return count;
}

YOSBOOL YNSServiceAdvertiserImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YNSServiceAdvertiser>(this, id, out);
}

YOSBOOL YNSServiceAdvertiserImpl::AddService(YNSService* service)
{
    return _Add(service, false, 0);
}

// The common way in for AddService and for received packets. It answers 1 only for a new entry; a
// service already in the table gives 0, and if it is remote its time is renewed.
YOSBOOL YNSServiceAdvertiserImpl::_Add(YNSService* service, bool received, uint32_t generation)
{
    if (service == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Tested under the same lock that covers the insertion, so a packet still in hand when Stop or
    // a restart happens cannot put a service into the table.
    if (received && (!m_bStarted || generation != m_nGeneration))
        return 0;
    const uint32_t now = m_clock();
    for (Entry& entry : m_table)
        if (YNSSameService(entry.service, service))
        {
            // Only the time changes: the table keeps the object it already has, and the new one is
            // dropped. Local entries do not expire and need no time.
            if (!entry.service->IsLocal())
                entry.lastSeen = now;
            return 0;
        }
    // The limits hold for other machines only; this machine's own services are always taken.
    if (!service->IsLocal() && !_HasRoomFor(service->GetAddress()))
    {
        const uint32_t address = service->GetAddress();
        // The size is tested before the insertion, so the set stays bounded however many addresses
        // send. insert reports true only the first time, which gives one log line per address.
        if (m_dropsLogged.size() < kMaxDropsLogged && m_dropsLogged.insert(address).second)
            YDK_LOG(YOS_LOG_STATUS, this, L"No room for more services from %ls: their announcements are dropped",
                    YNSFormatIPv4(address).c_str());
        return 0;
    }
    m_table.push_back({YDKPtr<YNSService>(service), now});
    // Posted while the lock is held, so that events leave in the order in which the table changed.
    _Post(YNS_SERVICE_ADDED, service);
    return 1;
}

// Tells whether one more service from this address fits, hence the strict comparisons. The caller
// holds m_lock. Address 0 marks a local service, so those are not counted as remote.
bool YNSServiceAdvertiserImpl::_HasRoomFor(uint32_t address)
{
    size_t fromAddress = 0;
    size_t remote = 0;
    for (const Entry& entry : m_table)
    {
        const uint32_t other = entry.service->GetAddress();
        remote += other != 0 ? 1 : 0;
        fromAddress += other == address ? 1 : 0;
    }
    return fromAddress < YNS_REMOTE_SERVICES_PER_ADDRESS && remote < YNS_REMOTE_SERVICES_IN_ALL;
}

void YNSServiceAdvertiserImpl::_Post(uint32_t code, YNSService* service)
{
    if (m_source.IsNull())
        return;
    YOS_EVENT_RECORD record{};
    record.size = YOS_EVENT_RECORD_LONG_SIZE;
    record.id = YOSMakeEventId(m_nTypeNumber, 0, code);
    record.sender = static_cast<YOSEventSource*>(m_source);
    record.senderAccessor = &YOSEventValueAccessor;
    // The record carries the bare pointer. The trigger made below holds the reference that keeps
    // it valid until the event is gone.
    record.data = service;
    record.dataAccessor = &YOSEventValueAccessor;
    YNSServiceTrigger* trigger = new YNSServiceTrigger(service);
    YDKPtr<YOSEvent> event;
    if (!g_oEventFactory->CreateTriggerEvent(&record, trigger, &event) || event.IsNull())
    {
        // No event took the trigger over, so its OnTrigger will not come and it has to be deleted
        // here.
        delete trigger;
        return;
    }
    m_source->Post(event);
}

YOSBOOL YNSServiceAdvertiserImpl::RemoveService(YNSService* service)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto it = m_table.begin(); it != m_table.end(); ++it)
        if (YNSSameService(it->service, service))
        {
            // Moved out before the erase, which could otherwise drop the last reference while the
            // event still needs the service.
            YDKPtr<YNSService> removed = std::move(it->service);
            m_table.erase(it);
            _Post(YNS_SERVICE_REMOVED, removed);
            return 1;
        }
    return 0;
}

// Hands out a snapshot: later changes to the table do not show in the array. On failure out is
// null or holds what CreateArray left there.
YOSBOOL YNSServiceAdvertiserImpl::GetServices(YOSArray** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateArray(out) || *out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const Entry& entry : m_table)
        (*out)->Add(entry.service);
    return 1;
}

YOSBOOL YNSServiceAdvertiserImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_source;
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

void YNSServiceAdvertiserImpl::OnEvent(YOSEvent* event)
{
    if (event != nullptr && YOSEventTypeNumber(event->GetCode()) == m_nTimerTypeNumber)
        Tick();
}

// Runs once per timer interval: renews the address list, drops silent services, then announces the
// local ones. Sending happens after the lock is released, from copied references, so that the
// receiver and other callers do not wait for the network.
void YNSServiceAdvertiserImpl::Tick()
{
    _RefreshLocalAddresses();
    std::vector<YDKPtr<YNSService>> local;
    YDKPtr<YOSSocket> socket;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Expiry is decided under the lock: a packet that came in meanwhile
        // keeps its service.
        const uint32_t now = m_clock();
        std::vector<YDKPtr<YNSService>> expired;
        for (auto it = m_table.begin(); it != m_table.end();)
        {
            // The unsigned difference stays right when the tick count wraps: last seen at
            // 0xFFFFFFF0 and now at 0x10 gives 32 ms. An age of exactly the lifetime still keeps
            // the service.
            if (!it->service->IsLocal() && now - it->lastSeen > YNS_SERVICE_LIFETIME_MS)
            {
                expired.push_back(std::move(it->service));
                it = m_table.erase(it);
                continue;
            }
            if (it->service->IsLocal())
                local.push_back(it->service);
            ++it;
        }
        // Posted after the loop, so a listener that asks for the table sees it without any of the
        // expired services.
        for (YDKPtr<YNSService>& service : expired)
            _Post(YNS_SERVICE_REMOVED, service);
        // Has to follow the expiry, which is what makes room. An address that fits again is
        // forgotten here, so a later overflow from it is logged once more.
        for (auto it = m_dropsLogged.begin(); it != m_dropsLogged.end();)
            it = _HasRoomFor(*it) ? m_dropsLogged.erase(it) : std::next(it);
        socket = m_socket;
    }
    if (socket.IsNull())
        return;
    // A failed send is tried again at the next tick.
    for (YDKPtr<YNSService>& service : local)
    {
        const std::vector<uint8_t> packet = YNSServicePacket(service);
        int32_t sent = 0;
        socket->SendTo(packet.data(), static_cast<int32_t>(packet.size()), &sent, m_nDestination, m_nDestinationPort);
    }
}

// Receives on the caller's thread for the current start. Socket and generation are read under one
// lock, so they belong to the same start; without a bound port there is nothing to wait for.
void YNSServiceAdvertiserImpl::Run()
{
    YDKPtr<YOSSocket> socket;
    uint32_t generation = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_bStarted || m_nBoundPort == 0)
            return;
        socket = m_socket;
        generation = m_nGeneration;
    }
    _Receive(socket, generation);
}

// Loops until ReceiveFrom fails, which is how Stop's closing of the socket ends it, or until the
// start it belongs to is over.
void YNSServiceAdvertiserImpl::_Receive(YOSSocket* socket, uint32_t generation)
{
    std::vector<uint8_t> buffer(YNS_PACKET_MAX_SIZE);
    for (;;)
    {
        int32_t received = 0;
        uint32_t address = 0;
        uint32_t port = 0;
        if (!socket->ReceiveFrom(buffer.data(), static_cast<int32_t>(buffer.size()), &received, &address, &port))
            return;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            // Checked after every wait: a receiver of generation 1 that wakes after a restart made
            // it 2 must leave.
            if (!m_bStarted || generation != m_nGeneration)
                return;
        }
        // Each datagram stands alone: nothing is kept between them.
        YNS_SERVICE_PACKET packet;
        // The length is tested before the cast, as a negative one would become a huge size.
        // Address 0 is refused because the table takes it for a local service.
        if (received <= 0 || address == 0 || !YNSDecodePacket(buffer.data(), static_cast<size_t>(received), &packet))
            continue;
        // This machine's own announcements can come back to it and must not be listed as remote
        // services.
        if (_IsLocalAddress(address))
            continue;
        YDKPtr<YNSService> service;
        service.Attach(new YNSServiceImpl(packet.name.c_str(), packet.type, packet.id, address, packet.data.data(),
                                          packet.data.size()));
        // The table takes its own reference, so a duplicate or refused service is freed at the end
        // of this round.
        _Add(service, true, generation);
    }
}

// Builds the new list first and swaps it in under the lock, so the receiver is held up only
// briefly. Entries that are not exactly four bytes long are skipped; if no list can be had, the
// stored one becomes empty.
void YNSServiceAdvertiserImpl::_RefreshLocalAddresses()
{
    std::vector<uint32_t> addresses;
    YDKPtr<YOSArray> list;
    if (!m_networkServices.IsNull() && m_networkServices->GetLocalIPv4List(&list) && !list.IsNull())
        for (uint32_t i = 0; i < list->GetCount(); ++i)
        {
            YOSInterface* item = nullptr;
            list->GetAt(i, &item);
            YOSData* data = static_cast<YOSData*>(item);
            uint32_t address = 0;
            if (data != nullptr && data->GetSize() == sizeof(address))
            {
                std::memcpy(&address, data->GetData(), sizeof(address));
                addresses.push_back(address);
            }
        }
    std::lock_guard<std::mutex> guard(m_addressLock);
    m_localAddresses.swap(addresses);
}

bool YNSServiceAdvertiserImpl::_IsLocalAddress(uint32_t address)
{
    std::lock_guard<std::mutex> guard(m_addressLock);
    return std::find(m_localAddresses.begin(), m_localAddresses.end(), address) != m_localAddresses.end();
}

// m_startLock is held throughout, so two callers cannot both create a socket and a thread; m_lock
// is taken only for short steps, as the new receiver needs it. A second call while running
// succeeds and changes nothing.
YOSBOOL YNSServiceAdvertiserImpl::Start()
{
    std::lock_guard<std::mutex> starting(m_startLock);
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_bStarted)
            return 1;
    }
    YDKPtr<YOSSocket> socket;
    if (g_oSocketFactory.IsNull() || !g_oSocketFactory->CreateDatagramSocket(&socket) || socket.IsNull())
        return 0;
    // Done before the receiver exists, so that it can recognise this machine's packets from the
    // first one on.
    _RefreshLocalAddresses();
    uint32_t generation = 0;
    // Stays 0 if the port cannot be bound. The start then still succeeds, for sending only.
    uint32_t bound = 0;
    if (socket->BindPort(m_nReceivePort))
        socket->GetLocalPort(&bound);
    else
        YDK_LOG(YOS_LOG_STATUS, this, L"Port %u is taken: services of other machines stay unknown",
                static_cast<unsigned>(m_nReceivePort));
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Must be set before the thread starts: a receiver that finds the advertiser not started,
        // or another generation, leaves at once.
        m_bStarted = true;
        generation = ++m_nGeneration;
        m_socket = socket;
        m_nBoundPort = bound;
    }
    // Without the port the socket still sends.
    if (bound != 0)
    {
        m_receiver.reset(new YNSServiceReceiver(this, socket, generation));
        if (!g_oThreadFactory->CreateThread(m_receiver.get(), L"Service Advertiser", 3, 0, &m_thread) ||
            m_thread.IsNull() || !m_thread->Start())
        {
            // The thread goes before the callback it was given. A missing receiver does not fail
            // the start: announcements are still sent.
            m_thread.Release();
            m_receiver.reset();
        }
    }
    // The process's default host, whichever thread starts the advertiser.
    if (!m_timer.IsNull() && g_oEventFactory->GetCurrentEventHost(&m_host) && !m_host.IsNull())
    {
        m_timer->Start();
        // The host is kept in m_host, so that Stop removes the timer from this same host even when
        // called on another thread.
        m_host->AddSource(m_timer, m_listener);
    }
    return 1;
}

YOSBOOL YNSServiceAdvertiserImpl::Stop()
{
    std::lock_guard<std::mutex> stopping(m_startLock);
    YDKPtr<YOSSocket> socket;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_bStarted)
            return 1;
        // Cleared before the socket is closed, so the receiver woken by the close already sees
        // that this start is over. Moving the socket out also leaves null for Tick, which then
        // sends nothing.
        m_bStarted = false;
        m_nBoundPort = 0;
        socket = std::move(m_socket);
        // Ends the receiver's wait.
        socket->Close();
    }
    // Outside the table lock: the receiver and the timer's listener may be
    // waiting for it.
    if (!m_thread.IsNull())
        m_thread->Stop();
    m_thread.Release();
    // Deleted only after the thread has been stopped, because the thread runs in it.
    m_receiver.reset();
    if (!m_host.IsNull())
    {
        m_host->RemoveSource(m_timer, m_listener);
        m_host.Release();
    }
    if (!m_timer.IsNull())
        m_timer->Stop();
    return 1;
}

bool YNSServiceAdvertiserImpl::IsStarted()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_bStarted;
}

// The port actually bound, or 0 when the advertiser is not started or the port was taken.
uint32_t YNSServiceAdvertiserImpl::GetReceivePort()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nBoundPort;
}

YOSBOOL YNSServiceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YNSServiceFactory>(this, id, out);
}

YOSBOOL YNSServiceFactoryImpl::CreateService(const wchar_t* name, const YOSGUID* type, uint32_t size,
                                             const void* data, YNSService** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Missing data is accepted only with a size of 0. These checks come before the id is taken, so
    // a refused call uses none up.
    if (type == nullptr || (size != 0 && data == nullptr) || size > YNS_SERVICE_MAX_DATA)
        return 0;
    *out = new YNSServiceImpl(name, *type, (*m_ids)++, 0, static_cast<const uint8_t*>(data), size);
    return 1;
}
