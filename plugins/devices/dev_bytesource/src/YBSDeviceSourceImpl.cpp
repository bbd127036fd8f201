#include "YBSDeviceSourceImpl.h"

#include <algorithm>
#include <cwchar>

#include "YBSDeviceImpl.h"
#include "YBSHubBridge.h"
#include "YBSTesselDeviceImpl.h"
#include "YBSVoteDeviceImpl.h"
#include "YDKGlobals.h"

namespace
{
template <class Device>
void TakeEnded(std::vector<std::unique_ptr<Device>>& from, std::vector<std::unique_ptr<Device>>& to, bool all)
{
    for (auto it = from.begin(); it != from.end();)
        if (all || (*it)->HasEnded())
        {
            to.push_back(std::move(*it));
            it = from.erase(it);
        }
        else
            ++it;
}
} // namespace

YBSDeviceSourceImpl::YBSDeviceSourceImpl(YBSClock* clock) : m_clock(clock != nullptr ? clock : YBSGetSystemClock())
{
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, 0, &m_wake);
}

YBSDeviceSourceImpl::~YBSDeviceSourceImpl()
{
    if (!m_thread.IsNull())
        OnServiceStop();
    _ReapDevices(true);
}

size_t YBSDeviceSourceImpl::LiveDevices()
{
    std::lock_guard<std::mutex> guard(m_deviceLock);
    size_t live = 0;
    for (auto& device : m_devices)
        live += device->HasEnded() ? 0 : 1;
    for (auto& device : m_tabletDevices)
        live += device->HasEnded() ? 0 : 1;
    for (auto& device : m_voteDevices)
        live += device->HasEnded() ? 0 : 1;
    for (auto& device : m_hubDevices)
        live += device->HasEnded() ? 0 : 1;
    return live;
}

void YBSDeviceSourceImpl::_ReapDevices(bool all)
{
    std::vector<std::unique_ptr<YBSDeviceImpl>> ended;
    std::vector<std::unique_ptr<YBSTesselDeviceImpl>> endedTablets;
    std::vector<std::unique_ptr<YBSVoteDeviceImpl>> endedVotes;
    std::vector<std::unique_ptr<YBSHubDeviceImpl>> endedHubs;
    {
        std::lock_guard<std::mutex> guard(m_deviceLock);
        TakeEnded(m_devices, ended, all);
        TakeEnded(m_tabletDevices, endedTablets, all);
        TakeEnded(m_voteDevices, endedVotes, all);
        TakeEnded(m_hubDevices, endedHubs, all);
    }
    // Joined without the lock: an ending thread gives its connection back
    // first. Remote devices go before their hubs.
    ended.clear();
    endedTablets.clear();
    endedVotes.clear();
    endedHubs.clear();
}

YOSBOOL YBSDeviceSourceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSDeviceSource>(this, id, out);
}

YOSBOOL YBSDeviceSourceImpl::_Register(Kind kind, YOSInterface* factory, uint32_t type)
{
    if (factory == nullptr)
        return 0;
    auto entry = std::make_shared<ProtocolEntry>();
    entry->kind = kind;
    entry->factory = YDKPtr<YOSInterface>(factory);
    entry->type = type;
    std::lock_guard<std::mutex> guard(m_listLock);
    m_protocols.push_back(std::move(entry));
    return 1;
}

YOSBOOL YBSDeviceSourceImpl::_Unregister(Kind kind, YOSInterface* factory)
{
    std::lock_guard<std::mutex> guard(m_listLock);
    if (IsRunning())
        return 0;
    auto it = std::find_if(m_protocols.begin(), m_protocols.end(), [&](const std::shared_ptr<const ProtocolEntry>& e) {
        return e->kind == kind && e->factory.Get() == factory;
    });
    if (it != m_protocols.end())
        m_protocols.erase(it);
    return 1;
}

YOSBOOL YBSDeviceSourceImpl::RegisterHubProtocolFactory(YBSHubProtocolFactory* factory)
{
    return _Register(Kind::Hub, factory, factory != nullptr ? factory->GetProtocolType() : 0);
}
YOSBOOL YBSDeviceSourceImpl::UnregisterHubProtocolFactory(YBSHubProtocolFactory* factory)
{
    return _Unregister(Kind::Hub, factory);
}
YOSBOOL YBSDeviceSourceImpl::RegisterProtocolFactory(YBSProtocolFactory* factory)
{
    return _Register(Kind::Capture, factory, factory != nullptr ? factory->GetProtocolType() : 0);
}
YOSBOOL YBSDeviceSourceImpl::UnregisterProtocolFactory(YBSProtocolFactory* factory)
{
    return _Unregister(Kind::Capture, factory);
}
YOSBOOL YBSDeviceSourceImpl::RegisterVoteProtocolFactory(YBSVoteProtocolFactory* factory)
{
    return _Register(Kind::Vote, factory, factory != nullptr ? factory->GetProtocolType() : 0);
}
YOSBOOL YBSDeviceSourceImpl::UnregisterVoteProtocolFactory(YBSVoteProtocolFactory* factory)
{
    return _Unregister(Kind::Vote, factory);
}
YOSBOOL YBSDeviceSourceImpl::RegisterTesselProtocolFactory(YBSTesselProtocolFactory* factory)
{
    return _Register(Kind::Tablet, factory, factory != nullptr ? factory->GetProtocolType() : 0);
}
YOSBOOL YBSDeviceSourceImpl::UnregisterTesselProtocolFactory(YBSTesselProtocolFactory* factory)
{
    return _Unregister(Kind::Tablet, factory);
}

YOSBOOL YBSDeviceSourceImpl::AddConnection(YBSConnection* connection)
{
    if (connection == nullptr)
        return 0;
    auto entry = std::make_shared<ConnectionEntry>();
    entry->connection = YDKPtr<YBSConnection>(connection);
    std::lock_guard<std::mutex> guard(m_listLock);
    m_connections.push_back(std::move(entry));
    return 1;
}

YOSBOOL YBSDeviceSourceImpl::RemoveConnection(YBSConnection* connection)
{
    std::shared_ptr<ConnectionEntry> removed;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        auto it = std::find_if(m_connections.begin(), m_connections.end(),
                               [&](const std::shared_ptr<ConnectionEntry>& e) { return e->connection.Get() == connection; });
        if (it == m_connections.end())
            return 1;
        removed = *it;
        // A scan working on its copy skips it from now on.
        removed->present = false;
        m_connections.erase(it);
    }
    // Its device sees the stream end and gives the connection back.
    if (IsRunning())
        removed->connection->Close();
    return 1;
}

YOSBOOL YBSDeviceSourceImpl::OnServiceStart()
{
    if (!m_thread.IsNull() || g_oThreadFactory.IsNull())
        return 0;
    m_running.store(1);
    if (!m_wake.IsNull())
        m_wake->Reset();
    if (!g_oThreadFactory->CreateThread(this, L"Byte Stream Device Source", 3, 0, &m_thread) || m_thread.IsNull() ||
        !m_thread->Start())
    {
        m_running.store(0);
        m_thread.Release();
        return 0;
    }
    return 1;
}

YOSBOOL YBSDeviceSourceImpl::OnServiceStop()
{
    if (m_thread.IsNull())
        return 0;
    m_running.store(0);
    if (!m_wake.IsNull())
        m_wake->Set();
    m_thread->Stop();

    std::vector<std::shared_ptr<ConnectionEntry>> entries;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        for (auto& entry : m_connections)
            entry->present = false;
        entries = m_connections;
    }
    for (auto& entry : entries)
        entry->connection->Close();

    // Devices end as they see their streams close; one stuck in a read must
    // not hold the shutdown for ever.
    YDKPtr<YOSThreadEvent> never;
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, 0, &never);
    const uint32_t start = m_clock->GetTickCount();
    for (;;)
    {
        bool busy = LiveDevices() != 0;
        {
            std::lock_guard<std::mutex> guard(m_listLock);
            for (auto& entry : m_connections)
                busy = busy || entry->inUse;
        }
        if (!busy)
            break;
        if (m_clock->GetTickCount() - start >= kStopWait)
        {
            {
                std::lock_guard<std::mutex> guard(m_listLock);
                for (auto& entry : m_connections)
                    if (entry->inUse)
                    {
                        YDK_LOG(2, this, L"Connection %p (protocol type 0x%08x) still in use at stop; released",
                                static_cast<void*>(entry->connection.Get()), entry->connection->GetProtocolType());
                        entry->inUse = false;
                        entry->connection->SetInUse(0);
                    }
            }
            // Their threads leave after the read in progress.
            std::lock_guard<std::mutex> guard(m_deviceLock);
            for (auto& device : m_devices)
                device->Abandon();
            for (auto& device : m_tabletDevices)
                device->Abandon();
            for (auto& device : m_voteDevices)
                device->Abandon();
            for (auto& device : m_hubDevices)
                device->Abandon();
            break;
        }
        if (never.IsNull())
            break;
        m_clock->Wait(never, kScanPause);
    }
    _ReapDevices(true);
    m_thread.Release();
    return 1;
}

void YBSDeviceSourceImpl::Run()
{
    while (IsRunning())
    {
        if (_ScanConnections())
            continue;
        for (int i = 0; i < kScanPauses && IsRunning(); ++i)
            if (m_wake.IsNull() || m_clock->Wait(m_wake, kScanPause))
                break;
    }
    std::lock_guard<std::mutex> guard(m_probeLock);
    if (!m_underProbe.IsNull())
        m_underProbe->Close();
    m_underProbe.Release();
}

bool YBSDeviceSourceImpl::_ScanConnections()
{
    _ReapDevices(false);
    std::vector<std::shared_ptr<ConnectionEntry>> copy;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        copy = m_connections;
    }
    bool taken = false;
    for (auto& entry : copy)
    {
        if (!IsRunning())
            break;
        YBSConnection* connection = entry->connection.Get();
        {
            std::lock_guard<std::mutex> guard(m_listLock);
            if (!entry->present || entry->inUse)
                continue;
        }
        if (!connection->Open())
            continue;
        switch (_TryProtocols(connection))
        {
        case Taken::Device:
            taken = true;
            break;
        case Taken::NoDevice:
            // Tried again once its protocol has ended, at the scan's pace.
            break;
        case Taken::No:
            connection->Close();
            break;
        }
    }
    return taken;
}

YBSDeviceSourceImpl::Taken YBSDeviceSourceImpl::_TryProtocols(YBSConnection* connection)
{
    {
        std::lock_guard<std::mutex> guard(m_probeLock);
        m_underProbe = YDKPtr<YBSConnection>(connection);
    }
    // A factory registered from now on is tried from the next walk on.
    std::vector<std::shared_ptr<const ProtocolEntry>> protocols;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        protocols = m_protocols;
    }
    Taken result = Taken::No;
    const uint32_t type = connection->GetProtocolType();
    for (const auto& entry : protocols)
    {
        if (!IsRunning())
            break;
        if (!YBSProtocolTypesMatch(entry->type, type))
            continue;
        result = _TryEntry(*entry, connection);
        if (result != Taken::No)
            break;
    }
    std::lock_guard<std::mutex> guard(m_probeLock);
    m_underProbe.Release();
    return result;
}

YBSDeviceSourceImpl::Taken YBSDeviceSourceImpl::_TryEntry(const ProtocolEntry& entry, YBSConnection* connection)
{
    if (entry.kind == Kind::Hub)
        return _CreateHubDevice(connection, entry);
    if (entry.kind == Kind::Tablet)
        return _CreateTesselDevice(connection, entry);
    if (entry.kind == Kind::Vote)
        return _CreateVoteDevice(connection, entry);
    if (entry.kind != Kind::Capture)
        return Taken::No;
    YDKPtr<YBSProtocolFactory> factory;
    YDKPtr<YBSProtocol> protocol;
    if (!entry.factory->QueryInterface(IID_YBSProtocolFactory, factory.Receive()) || factory.IsNull() ||
        !factory->CreateProtocol(&protocol) || protocol.IsNull())
        return Taken::No;
    return _CreateCaptureDevice(connection, protocol);
}

bool YBSDeviceSourceImpl::_MarkTaken(YBSConnection* connection)
{
    std::lock_guard<std::mutex> guard(m_listLock);
    for (auto& entry : m_connections)
        if (entry->connection.Get() == connection)
        {
            if (!entry->present)
                return false;
            entry->inUse = true;
            connection->SetInUse(1);
            return true;
        }
    return false;
}

bool YBSDeviceSourceImpl::_TellNotMade(YBSConnection* connection, uint32_t productId)
{
    std::lock_guard<std::mutex> guard(m_listLock);
    for (auto& entry : m_connections)
        if (entry->connection.Get() == connection)
        {
            if (entry->notMadeTold && entry->notMadeProduct == productId)
                return false;
            entry->notMadeTold = true;
            entry->notMadeProduct = productId;
            return true;
        }
    return false;
}

void YBSDeviceSourceImpl::_PostNotMade(uint32_t reason, YBSProtocol* protocol)
{
    YDKPtr<YCSDeviceManager> manager;
    YDKPtr<YOSEventSource> events;
    if (g_oRoot.IsNull() || g_oEventFactory.IsNull() || !g_oRoot->GetInterface(&manager) || manager.IsNull() ||
        !manager->GetEventSource(&events) || events.IsNull())
        return;
    YBS_DEVICE_NOT_MADE_RECORD record = {};
    record.header.size = sizeof(record);
    record.header.id =
        YCSMakeEventId(g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE), YCS_DEVICE_NOT_MADE);
    record.header.sender = events.Get();
    record.header.senderAccessor = YOSEventValueAccessor;
    record.header.data = protocol;
    record.header.dataAccessor = YOSEventValueAccessor;
    record.reason = reason;
    // A plain event: with nobody listening the walk must not wait.
    YDKPtr<YOSEvent> event;
    if (g_oEventFactory->CreateEvent(&record.header, &event))
        events->Post(event);
}

YBSDeviceSourceImpl::Taken YBSDeviceSourceImpl::_CreateCaptureDevice(YBSConnection* connection,
                                                                     YBSProtocol* protocol)
{
    YDKPtr<YCSDeviceFactory> deviceFactory;
    YDKPtr<YCSDeviceManager> manager;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&deviceFactory) || deviceFactory.IsNull() ||
        !g_oRoot->GetInterface(&manager) || manager.IsNull())
        return Taken::No;
    uint32_t productId = 0, deviceId = 0;
    YDKPtr<YOSList> firmware;
    if (!protocol->Setup(connection, &productId, &deviceId, &firmware))
        return Taken::No;
    if (!_MarkTaken(connection))
    {
        // Removed while it was being set up.
        protocol->Close();
        return Taken::No;
    }
    YDKPtr<YCSDevice> device;
    uint32_t reason = YBS_NOT_MADE_UNKNOWN_PRODUCT;
    if (productId != YBS_PRODUCT_UNKNOWN)
    {
        const int32_t netId = connection->GetNetID();
        reason = YBS_NOT_MADE_NO_DEVICE;
        if (!deviceFactory->CreateDevice(productId, deviceId, netId == -1 ? 0 : uint32_t(netId), &device))
            device.Release();
    }
    auto made = std::make_unique<YBSDeviceImpl>(this, connection, protocol, device, firmware);
    YBSDeviceImpl* started = made.get();
    {
        std::lock_guard<std::mutex> guard(m_deviceLock);
        m_devices.push_back(std::move(made));
    }
    if (!started->Start())
    {
        YDK_LOG(2, this, L"No thread for the device on connection %p", static_cast<void*>(connection));
        ReleaseConnection(connection, protocol);
        return Taken::NoDevice;
    }
    if (!device.IsNull())
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        for (auto& entry : m_connections)
            if (entry->connection.Get() == connection)
                entry->notMadeTold = false;
        return Taken::Device;
    }
    if (_TellNotMade(connection, productId))
        _PostNotMade(reason, protocol);
    // The protocol reports the closed stream as the end, so the thread made
    // without a device ends and gives the connection back.
    connection->Close();
    return Taken::NoDevice;
}

YBSDeviceSourceImpl::Taken YBSDeviceSourceImpl::_CreateHubDevice(YBSConnection* connection,
                                                                 const ProtocolEntry& entry)
{
    // Hubs are made only where the hub device system runs.
    YDKPtr<YHDHubFactory> hubs;
    YDKPtr<YBSHubProtocolFactory> factory;
    YDKPtr<YBSHubProtocol> protocol;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&hubs) || hubs.IsNull() ||
        !entry.factory->QueryInterface(IID_YBSHubProtocolFactory, factory.Receive()) || factory.IsNull() ||
        !factory->CreateProtocol(&protocol) || protocol.IsNull())
        return Taken::No;
    uint32_t productId = 0, deviceId = 0;
    YDKPtr<YOSList> firmware;
    YDKPtr<YBSHubSetupCallbackImpl> setup;
    setup.Attach(new YBSHubSetupCallbackImpl(m_clock));
    const bool ready = protocol->Setup(connection, &productId, &deviceId, &firmware, setup) != 0;
    Taken result = Taken::No;
    if (ready && _MarkTaken(connection))
    {
        YDKPtr<YHDHub> hub;
        if (!hubs->CreateHubFromPackage(productId, deviceId, &hub) || hub.IsNull())
            hubs->CreateHub(productId, deviceId, nullptr, &hub);
        if (hub.IsNull())
        {
            // No hub object: the connection is given back, as after a failed
            // set-up, and the next scan tries it again.
            YDK_LOG(2, this, L"No hub for 0x%08x on connection %p", deviceId, static_cast<void*>(connection));
            ReleaseConnection(connection, protocol);
            setup->Finish();
            return Taken::NoDevice;
        }
        auto made = std::make_unique<YBSHubDeviceImpl>(
            productId, deviceId, firmware, connection, protocol, hub, this,
            [this](YBSConnection* c, YOSInterface* p) { ReleaseConnection(c, p); }, m_clock);
        YBSHubDeviceImpl* started = made.get();
        {
            std::lock_guard<std::mutex> guard(m_deviceLock);
            m_hubDevices.push_back(std::move(made));
        }
        if (started->Start())
            result = Taken::Device;
        else
        {
            YDK_LOG(2, this, L"No thread for the hub on connection %p", static_cast<void*>(connection));
            started->Finish();
            ReleaseConnection(connection, protocol);
            result = Taken::NoDevice;
        }
    }
    else if (ready)
        // Removed while it was being set up.
        protocol->Close();
    setup->Finish();
    return result;
}

YBSDeviceSourceImpl::Taken YBSDeviceSourceImpl::_CreateTesselDevice(YBSConnection* connection,
                                                                    const ProtocolEntry& entry)
{
    // Tablets are made only where the tablet device system runs.
    YDKPtr<YTDDeviceFactory> tablets;
    YDKPtr<YBSTesselProtocolFactory> factory;
    YDKPtr<YBSTesselProtocol> protocol;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&tablets) || tablets.IsNull() ||
        !entry.factory->QueryInterface(IID_YBSTesselProtocolFactory, factory.Receive()) || factory.IsNull() ||
        !factory->CreateProtocol(&protocol) || protocol.IsNull())
        return Taken::No;
    uint32_t productId = 0, deviceId = 0;
    float size[2] = {0, 0};
    // Released here whatever Setup did with it, a failed one included.
    YDKPtr<YOSList> firmware;
    if (!protocol->Setup(connection, &productId, &deviceId, size, &firmware))
        return Taken::No;
    if (!_MarkTaken(connection))
    {
        protocol->Close();
        return Taken::No;
    }
    wchar_t name[16];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"0x%08x", deviceId);
    YDKPtr<YTDDevice> device;
    if (!tablets->CreateDevice(name, productId, deviceId, uint32_t(size[0]), uint32_t(size[1]), 0, 1, &device) ||
        device.IsNull())
    {
        // No device: the connection stays taken until the protocol ends.
        YDK_LOG(2, this, L"No tablet device for 0x%08x on connection %p", deviceId, static_cast<void*>(connection));
        ReleaseConnection(connection, protocol);
        return Taken::NoDevice;
    }
    auto made = std::make_unique<YBSTesselDeviceImpl>(connection, protocol, device, firmware,
                                                      [this](YBSConnection* c, YOSInterface* p) { ReleaseConnection(c, p); });
    YBSTesselDeviceImpl* started = made.get();
    {
        std::lock_guard<std::mutex> guard(m_deviceLock);
        m_tabletDevices.push_back(std::move(made));
    }
    if (started->Start())
        return Taken::Device;
    YDK_LOG(2, this, L"No thread for the tablet on connection %p", static_cast<void*>(connection));
    ReleaseConnection(connection, protocol);
    return Taken::NoDevice;
}

YBSDeviceSourceImpl::Taken YBSDeviceSourceImpl::_CreateVoteDevice(YBSConnection* connection,
                                                                  const ProtocolEntry& entry)
{
    // Vote devices are made only where the vote device system runs.
    YDKPtr<YVDDeviceFactory> votes;
    YDKPtr<YBSVoteProtocolFactory> factory;
    YDKPtr<YBSVoteProtocol> protocol;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&votes) || votes.IsNull() ||
        !entry.factory->QueryInterface(IID_YBSVoteProtocolFactory, factory.Receive()) || factory.IsNull() ||
        !factory->CreateProtocol(&protocol) || protocol.IsNull())
        return Taken::No;
    uint32_t productId = 0, deviceId = 0;
    YVD_DEVICE_CAPS caps = {};
    YDKPtr<YOSList> firmware;
    if (!protocol->Setup(connection, &productId, &deviceId, &firmware, &caps))
        return Taken::No;
    if (!_MarkTaken(connection))
    {
        protocol->Close();
        return Taken::No;
    }
    wchar_t name[16];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"0x%08x", deviceId);
    YDKPtr<YVDDevice> device;
    if (!votes->CreateDevice(name, productId, deviceId, &caps, &device) || device.IsNull())
    {
        YDK_LOG(2, this, L"No vote device for 0x%08x on connection %p", deviceId, static_cast<void*>(connection));
        ReleaseConnection(connection, protocol);
        return Taken::NoDevice;
    }
    auto made = std::make_unique<YBSVoteDeviceImpl>(connection, protocol, device, firmware,
                                                    [this](YBSConnection* c, YOSInterface* p) { ReleaseConnection(c, p); });
    YBSVoteDeviceImpl* started = made.get();
    {
        std::lock_guard<std::mutex> guard(m_deviceLock);
        m_voteDevices.push_back(std::move(made));
    }
    if (started->Start())
        return Taken::Device;
    YDK_LOG(2, this, L"No thread for the vote device on connection %p", static_cast<void*>(connection));
    ReleaseConnection(connection, protocol);
    return Taken::NoDevice;
}

void YBSDeviceSourceImpl::_FreeEntry(YBSConnection* connection)
{
    for (auto& entry : m_connections)
        if (entry->connection.Get() == connection)
        {
            entry->inUse = false;
            break;
        }
}

void YBSDeviceSourceImpl::ReleaseConnection(YBSConnection* connection, YOSInterface* protocol)
{
    if (connection == nullptr)
        return;
    std::lock_guard<std::mutex> guard(m_listLock);
    connection->Close();
    if (protocol != nullptr)
    {
        YDKPtr<YBSProtocol> capture;
        YDKPtr<YBSHubProtocol> hub;
        YDKPtr<YBSTesselProtocol> tablet;
        YDKPtr<YBSVoteProtocol> vote;
        if (protocol->QueryInterface(IID_YBSProtocol, capture.Receive()) && !capture.IsNull())
            capture->Close();
        else if (protocol->QueryInterface(IID_YBSHubProtocol, hub.Receive()) && !hub.IsNull())
            hub->Close();
        else if (protocol->QueryInterface(IID_YBSTesselProtocol, tablet.Receive()) && !tablet.IsNull())
            tablet->Close();
        else if (protocol->QueryInterface(IID_YBSVoteProtocol, vote.Receive()) && !vote.IsNull())
            vote->Close();
    }
    _FreeEntry(connection);
    // Also when the entry left the list: a hub connection waits for it.
    connection->SetInUse(0);
}
