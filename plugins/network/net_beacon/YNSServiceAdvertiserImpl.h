// The service advertiser and the factory of local services.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "YDKPtr.h"
#include "YNSCounted.h"
#include "YNSNetworkServices.h"
#include "YNSServiceAdvertiser.h"
#include "YOSSocket.h"
#include "YOSThread.h"

// Milliseconds that wrap like the system's tick count.
typedef std::function<uint32_t()> YNSClock;

// The interval of the advertiser's timer and how long a remote service is
// kept after its last packet.
constexpr uint32_t YNS_ADVERTISE_INTERVAL_MS = 2500;
constexpr uint32_t YNS_SERVICE_LIFETIME_MS = 5000;
// Room for remote services: per sender address and in all.
constexpr size_t YNS_REMOTE_SERVICES_PER_ADDRESS = 16;
constexpr size_t YNS_REMOTE_SERVICES_IN_ALL = 256;

class YNSServiceReceiver;

// Starts itself when its count reaches 3 (the module's reference, the
// root's, and the first component's). The receiver thread, the timer's
// listener on the default event host and callers share the table under one
// lock; starting and stopping are serialised by a second one, which neither
// the receiver nor the listener take, so Stop may wait for both.
class YNSServiceAdvertiserImpl final : public YNSServiceAdvertiser, public YOSEventListenerCallback
{
public:
    // `networkServices` (may be null) lists this machine's addresses, whose
    // packets are this machine's own. `clock` defaults to the system's tick
    // count.
    YNSServiceAdvertiserImpl(YNSNetworkServices* networkServices, uint32_t receivePort = YNS_SERVICE_PORT,
                             uint32_t destination = YNS_SERVICE_BROADCAST, uint32_t destinationPort = YNS_SERVICE_PORT,
                             YNSClock clock = YNSClock());
    YNSServiceAdvertiserImpl(const YNSServiceAdvertiserImpl&) = delete;
    YNSServiceAdvertiserImpl& operator=(const YNSServiceAdvertiserImpl&) = delete;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL AddService(YNSService* service) override;
    YOSBOOL RemoveService(YNSService* service) override;
    YOSBOOL GetServices(YOSArray** out) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    void OnEvent(YOSEvent* event) override;
    void Run() override;
    YOSBOOL Start() override;
    YOSBOOL Stop() override;

    // The next local id, shared with the service factory.
    std::shared_ptr<std::atomic<uint32_t>> Ids() const { return m_ids; }
    // One timer tick: refresh this machine's addresses, drop expired remote
    // services, send every local one.
    void Tick();
    bool IsStarted();
    // The port the receiver is bound to; 0 while it has none.
    uint32_t GetReceivePort();

private:
    friend class YNSServiceReceiver;
    struct Entry
    {
        YDKPtr<YNSService> service;
        uint32_t lastSeen;
    };

    ~YNSServiceAdvertiserImpl() override;
    // Adds under the lock; a received service only while the start that
    // received it is the current one.
    YOSBOOL _Add(YNSService* service, bool received, uint32_t generation);
    // Under the lock: whether a remote service from `address` has room.
    bool _HasRoomFor(uint32_t address);
    void _Post(uint32_t code, YNSService* service);
    void _Receive(YOSSocket* socket, uint32_t generation);
    void _RefreshLocalAddresses();
    bool _IsLocalAddress(uint32_t address);

    std::atomic<int32_t> m_nRefCount{1};
    const uint32_t m_nReceivePort;
    const uint32_t m_nDestination;
    const uint32_t m_nDestinationPort;
    YNSClock m_clock;
    YDKPtr<YNSNetworkServices> m_networkServices;
    uint32_t m_nTypeNumber = 0;
    uint32_t m_nTimerTypeNumber = 0;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSTimerEventSource> m_timer;
    YDKPtr<YOSEventListener> m_listener;
    std::shared_ptr<std::atomic<uint32_t>> m_ids;

    std::recursive_mutex m_lock; // the table and the start state
    std::vector<Entry> m_table;
    std::set<uint32_t> m_dropsLogged; // senders whose first drop was logged
    bool m_bStarted = false;
    uint32_t m_nGeneration = 0;
    YDKPtr<YOSSocket> m_socket;
    uint32_t m_nBoundPort = 0;

    std::mutex m_startLock; // held through Start and Stop
    YDKPtr<YOSThread> m_thread;
    std::unique_ptr<YNSServiceReceiver> m_receiver;
    YDKPtr<YOSEventHost> m_host;

    std::mutex m_addressLock;
    std::vector<uint32_t> m_localAddresses;
};

class YNSServiceFactoryImpl final : public YNSCounted<YNSServiceFactory>
{
public:
    explicit YNSServiceFactoryImpl(std::shared_ptr<std::atomic<uint32_t>> ids) : m_ids(std::move(ids)) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateService(const wchar_t* name, const YOSGUID* type, uint32_t size, const void* data,
                          YNSService** out) override;

private:
    std::shared_ptr<std::atomic<uint32_t>> m_ids;
};
