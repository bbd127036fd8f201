#include "YBSDeviceSourceImpl.h"

#include <algorithm>

#include "YDKGlobals.h"

YBSDeviceSourceImpl::YBSDeviceSourceImpl(YBSClock* clock) : m_clock(clock != nullptr ? clock : YBSGetSystemClock())
{
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, 0, &m_wake);
}

YBSDeviceSourceImpl::~YBSDeviceSourceImpl()
{
    if (!m_thread.IsNull())
        OnServiceStop();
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
        bool busy = false;
        {
            std::lock_guard<std::mutex> guard(m_listLock);
            for (auto& entry : m_connections)
                busy = busy || entry->inUse;
        }
        if (!busy)
            break;
        if (m_clock->GetTickCount() - start >= kStopWait)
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
            break;
        }
        if (never.IsNull())
            break;
        m_clock->Wait(never, kScanPause);
    }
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
        if (_TryProtocols(connection))
            taken = true;
        else
            connection->Close();
    }
    return taken;
}

bool YBSDeviceSourceImpl::_TryProtocols(YBSConnection* connection)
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
    bool result = false;
    const uint32_t type = connection->GetProtocolType();
    for (const auto& entry : protocols)
    {
        if (!IsRunning())
            break;
        if (!YBSProtocolTypesMatch(entry->type, type))
            continue;
        if (_TryEntry(*entry, connection))
        {
            result = true;
            break;
        }
    }
    std::lock_guard<std::mutex> guard(m_probeLock);
    m_underProbe.Release();
    return result;
}

bool YBSDeviceSourceImpl::_TryEntry(const ProtocolEntry&, YBSConnection*)
{
    // No device kind can be made in this process yet: every entry fails and
    // the connection is offered again on the next scan.
    return false;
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
        if (protocol->QueryInterface(IID_YBSProtocol, capture.Receive()) && !capture.IsNull())
            capture->Close();
    }
    _FreeEntry(connection);
    // Also when the entry left the list: a hub connection waits for it.
    connection->SetInUse(0);
}
