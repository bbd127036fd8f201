#include "YBSConnectionImpl.h"

#include "YBSConnectionModule.h"

#include "YBSDevices.h"
#include "YDKGlobals.h"
#include "YOSSystem.h"

YBSConnectionImpl::YBSConnectionImpl(const std::atomic<bool>* enabled) : m_enabled(enabled) {}

YBSConnectionImpl::~YBSConnectionImpl()
{
    Close();
}

YOSBOOL YBSConnectionImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSConnection>(this, id, out);
}

YOSBOOL YBSConnectionImpl::Open()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_stream.IsNull())
    {
        m_state = YBS_STATE_ALREADY_OPEN;
        return 0;
    }
    if (!m_enabled->load())
    {
        m_state = YBS_STATE_DISABLED;
        return 0;
    }
    YDKPtr<YBSDeviceIO> stream = _CreateStream();
    if (stream.IsNull())
    {
        m_state = YOS_IO_ERROR_FAILED;
        return 0;
    }
    if (!stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE))
    {
        m_state = int32_t(_OpenError(stream));
        return 0;
    }
    m_stream = stream;
    return 1;
}

YOSBOOL YBSConnectionImpl::GetIO(YOSIO** out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_stream.IsNull())
        return 0;
    m_stream->Retain();
    *out = m_stream.Get();
    return 1;
}

YOSBOOL YBSConnectionImpl::Close()
{
    YDKPtr<YBSDeviceIO> stream;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        stream = m_stream;
        m_stream.Release();
    }
    if (stream.IsNull())
        return 0;
    const YOSBOOL closed = stream->Close();
    if (!closed)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_state = int32_t(stream->GetLastError());
    }
    return closed;
}

int32_t YBSConnectionImpl::GetState()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_state;
}

class YBSConnectionSet::Listener final : public YDKCounted<YOSEventListener>
{
public:
    Listener(YBSConnectionSet* owner, uint32_t systemType) : m_owner(owner), m_systemType(systemType) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSEventListener>(this, id, out);
    }
    YOSBOOL IsSynchronized() override { return 1; }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
        if (record == nullptr || m_systemType == 0 || YOSEventTypeNumber(record->id) != m_systemType ||
            YOSEventGroup(record->id) != 0 || YOSEventCode(record->id) != YOS_SYSTEM_EVENT_SHUTDOWN_NEXT)
            return;
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_owner != nullptr)
            m_owner->OnSystemShutdown();
    }
    void Detach()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_owner = nullptr;
    }

private:
    std::mutex m_lock;
    YBSConnectionSet* m_owner;
    uint32_t m_systemType;
};

YBSConnectionSet::~YBSConnectionSet()
{
    Stop();
}

bool YBSConnectionSet::_Begin()
{
    if (!g_oEventFactory.IsNull())
        m_systemType = g_oEventFactory->RegisterEventType(&YOS_EVENT_TYPE_SYSTEM);
    m_listener.Attach(new Listener(this, m_systemType));
    if (!g_oSystem.IsNull())
        g_oSystem->AddListener(m_listener);
    return !g_oRoot.IsNull() && g_oRoot->GetInterface(&m_source) && !m_source.IsNull();
}

bool YBSConnectionSet::_Offer(YBSConnection* connection)
{
    YDKPtr<YBSConnection> held;
    held.Attach(connection);
    if (!m_source->AddConnection(held))
        return false;
    std::lock_guard<std::mutex> hold(m_lock);
    m_connections.push_back(held);
    return true;
}

void YBSConnectionSet::Stop()
{
    std::vector<YDKPtr<YBSConnection>> connections;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        connections.swap(m_connections);
    }
    for (const YDKPtr<YBSConnection>& connection : connections)
        if (!m_source.IsNull())
            m_source->RemoveConnection(connection);
    m_source.Release();
    if (!m_listener.IsNull())
    {
        if (!g_oSystem.IsNull())
            g_oSystem->RemoveListener(m_listener);
        static_cast<Listener*>(m_listener.Get())->Detach();
        m_listener.Release();
    }
}

void YBSConnectionSet::OnSystemShutdown()
{
    m_enabled->store(false);
    std::vector<YDKPtr<YBSConnection>> connections;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        connections = m_connections;
    }
    for (const YDKPtr<YBSConnection>& connection : connections)
        connection->Close();
}

size_t YBSConnectionSet::Count()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_connections.size();
}

YBSConnectionModule::YBSConnectionModule(YOSRoot* root, const wchar_t* name, const wchar_t* description)
    : YOSModuleImpl(root, {name, description, nullptr, 0, 0, {IID_YBSDeviceSource}, {}, {}})
{
}

YOSBOOL YBSConnectionModule::HasInterface(const YOSIID& id)
{
    return YOSIsEqualId(id, IID_YBSConnection) || YOSModuleImpl::HasInterface(id);
}

YOSBOOL YBSConnectionModule::Shutdown()
{
    m_connections.Stop();
    return YOSModuleImpl::Shutdown();
}
