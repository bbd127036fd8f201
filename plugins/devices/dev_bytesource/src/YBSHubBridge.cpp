#include "YBSHubBridge.h"

#include <algorithm>
#include <cstring>

#include "YBSMessage.h"
#include "YDKGlobals.h"

namespace
{
constexpr uint32_t kModeRead = 1;
constexpr uint32_t kModeWrite = 2;
constexpr uint32_t kErrorFailed = 6;
constexpr uint32_t kErrorNotOpen = 7;
constexpr uint32_t kErrorAlreadyOpen = 8;
constexpr uint32_t kErrorUnsupported = 9;

// The size a record of the kind needs to hold its fields; 0 for a kind
// without any.
uint32_t FieldsSize(uint32_t kind)
{
    switch (kind)
    {
    case HUB_RECORD_DEVICE_CONNECTED:
    case HUB_RECORD_BIND_REQUEST:
    case HUB_RECORD_WIRED_UPGRADE_NEEDED:
    case HUB_RECORD_DEVICE_FAILED:
        return 24;
    case HUB_RECORD_UPGRADE_BEGIN:
    case HUB_RECORD_UPGRADE_STARTED:
    case HUB_RECORD_UPGRADE_FINISHED:
    case HUB_RECORD_UPGRADE_PROGRESS:
        return 28;
    case HUB_RECORD_DATA:
        return YBS_HUB_RECORD_DATA_OFFSET;
    case HUB_RECORD_DEVICE_REMOVED:
        return 12;
    default:
        return 8;
    }
}

// Whether the record holds what its kind says; logged when not.
bool WellFormed(uint32_t kind, const YBS_HUB_RECORD* record)
{
    const uint32_t need = FieldsSize(kind);
    bool ok = record != nullptr && record->size >= need;
    if (ok && kind == HUB_RECORD_DATA)
        ok = YBSGetRecordWord(record, 3) <= record->size - YBS_HUB_RECORD_DATA_OFFSET;
    if (!ok)
        YDK_LOG(2, nullptr, L"Dropped hub record 0x%X of %u bytes", kind, record != nullptr ? record->size : 0);
    return ok;
}

uint32_t HubEventType()
{
    return g_oEventFactory.IsNull() ? 0 : g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
}

void PostRecord(YOSEventSource* source, const YOS_EVENT_RECORD* record)
{
    YDKPtr<YOSEvent> event;
    if (source != nullptr && !g_oEventFactory.IsNull() && g_oEventFactory->CreateEvent(record, &event) &&
        !event.IsNull())
        source->Post(event);
}

YOS_EVENT_RECORD Header(uint32_t size, uint32_t code, YOSEventSource* source, YHDHub* hub)
{
    YOS_EVENT_RECORD header = {};
    header.size = size;
    header.id = YOSMakeEventId(HubEventType(), YHD_GROUP_DEVICE, code);
    header.sender = source;
    header.senderAccessor = YOSEventValueAccessor;
    header.data = hub;
    header.dataAccessor = YOSEventValueAccessor;
    return header;
}

// Appended to the hub event when it is of a firmware kind; false for other
// kinds.
bool PostFirmwareRecord(YOSEventSource* source, YHDHub* hub, uint32_t kind, const YBS_HUB_RECORD* record,
                        bool finishedWithIds)
{
    uint32_t code;
    switch (kind)
    {
    case HUB_RECORD_UPGRADE_BEGIN:
        code = YHD_EVENT_FIRMWARE_STARTED;
        break;
    case HUB_RECORD_UPGRADE_STARTED:
        code = YHD_EVENT_FIRMWARE_WAITING;
        break;
    case HUB_RECORD_UPGRADE_FINISHED:
        code = YHD_EVENT_FIRMWARE_FINISHED;
        break;
    case HUB_RECORD_UPGRADE_PROGRESS:
        code = YHD_EVENT_FIRMWARE_PROGRESS;
        break;
    default:
        return false;
    }
    const bool finished = code == YHD_EVENT_FIRMWARE_FINISHED;
    const bool ids = !finished || finishedWithIds;
    const uint32_t percent = finished ? 100 : code == YHD_EVENT_FIRMWARE_PROGRESS ? YBSGetRecordWord(record, 6) : 0;
    YBSPostFirmwareEvent(source, hub, code, YBSGetRecordWord(record, 2), ids ? YBSGetRecordWord(record, 4) : 0,
                         ids ? YBSGetRecordWord(record, 5) : 0, percent);
    return true;
}
} // namespace

void YBSPostHubEvent(YOSEventSource* source, YHDHub* hub, uint32_t code, uint32_t productId, uint32_t deviceId)
{
    YHD_HUB_TWO_VALUES_RECORD record = {};
    record.header = Header(sizeof(record), code, source, hub);
    record.productId = productId;
    record.deviceId = deviceId;
    PostRecord(source, &record.header);
}

void YBSPostFirmwareEvent(YOSEventSource* source, YHDHub* hub, uint32_t code, uint32_t address, uint32_t productId,
                          uint32_t deviceId, uint32_t percent)
{
    YHD_HUB_FOUR_VALUES_RECORD record = {};
    record.header = Header(sizeof(record), code, source, hub);
    record.address = address;
    record.productId = productId;
    record.deviceId = deviceId;
    record.percent = percent;
    PostRecord(source, &record.header);
}

// ---- ring

bool YBSHubRing::Append(const uint8_t* bytes, uint32_t n)
{
    const uint32_t free = Free();
    if (n >= free)
    {
        YDK_LOG(2, nullptr, L"Not enough buffer to write data FreeSize:%d, SizeToWrite:%d ", int(free), int(n));
        return false;
    }
    const uint32_t first = std::min(n, YBS_HUB_RING_SIZE - m_write);
    std::memcpy(m_bytes + m_write, bytes, first);
    std::memcpy(m_bytes, bytes + first, n - first);
    m_write = (m_write + n) % YBS_HUB_RING_SIZE;
    return true;
}

uint32_t YBSHubRing::Take(uint8_t* out, uint32_t n)
{
    n = std::min(n, Held());
    const uint32_t first = std::min(n, YBS_HUB_RING_SIZE - m_read);
    std::memcpy(out, m_bytes + m_read, first);
    std::memcpy(out + first, m_bytes, n - first);
    m_read = (m_read + n) % YBS_HUB_RING_SIZE;
    return n;
}

// ---- stream

YBSHubIOImpl::YBSHubIOImpl(YBSHubProtocol* protocol, uint32_t address) : m_address(address), m_protocol(protocol)
{
}

YBSHubIOImpl::~YBSHubIOImpl() = default;

YOSBOOL YBSHubIOImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSDeviceIO, YOSIO>(this, id, out);
}

YOSBOOL YBSHubIOImpl::_Unsupported()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return _Fail(kErrorUnsupported);
}

// Under the lock.
YOSBOOL YBSHubIOImpl::_Fail(uint32_t error)
{
    m_error = error;
    return 0;
}

YOSBOOL YBSHubIOImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_name.c_str(), out);
}

uint32_t YBSHubIOImpl::GetMode()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mode;
}

uint32_t YBSHubIOImpl::GetLastError()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_error;
}

YOSBOOL YBSHubIOImpl::Open(const wchar_t* name, uint32_t mode)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_open)
        return _Fail(kErrorAlreadyOpen);
    m_name = name != nullptr ? name : L"";
    m_mode = mode;
    m_ring = std::make_unique<YBSHubRing>();
    m_open = true;
    m_error = 0;
    return 1;
}

YOSBOOL YBSHubIOImpl::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_open)
            return _Fail(kErrorNotOpen);
        m_open = false;
        ++m_closes;
        m_ring.reset();
    }
    // A waiting reader wakes and finds the stream closed.
    m_data.notify_all();
    return 1;
}

YOSBOOL YBSHubIOImpl::IsOpen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_open ? 1 : 0;
}

YOSBOOL YBSHubIOImpl::SetTimeout(int32_t milliseconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_timeout = milliseconds < 0 ? 0 : milliseconds;
    return 1;
}

YOSBOOL YBSHubIOImpl::GetTimeout(int32_t* milliseconds)
{
    if (milliseconds == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    *milliseconds = m_timeout == 0 ? -1 : m_timeout;
    return 1;
}

YOSBOOL YBSHubIOImpl::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    if (countRead != nullptr)
        *countRead = 0;
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_open)
        return _Fail(kErrorNotOpen);
    if ((m_mode & kModeRead) == 0 || buffer == nullptr || elementSize == 0)
        return _Fail(kErrorUnsupported);
    if (m_ring->Held() == 0)
    {
        const uint32_t closes = m_closes;
        const auto ready = [&] { return m_closes != closes || m_ring->Held() > 0; };
        ++m_waiters;
        bool woken = true;
        if (m_timeout == 0)
            m_data.wait(hold, ready);
        else
            woken = m_data.wait_for(hold, std::chrono::milliseconds(m_timeout), ready);
        --m_waiters;
        if (m_closes != closes)
            return _Fail(kErrorNotOpen);
        if (!woken)
            return _Fail(YBS_IO_ERROR_TIMEOUT);
    }
    const uint32_t held = m_ring->Held();
    uint64_t wanted = uint64_t(elementSize) * count;
    if (held < wanted)
        wanted = uint64_t(elementSize) * (held / elementSize);
    const uint32_t taken = m_ring->Take(static_cast<uint8_t*>(buffer), uint32_t(wanted));
    if (countRead != nullptr)
        *countRead = taken / elementSize;
    m_error = 0;
    return 1;
}

YOSBOOL YBSHubIOImpl::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    if (countWritten != nullptr)
        *countWritten = 0;
    YDKPtr<YBSHubProtocol> protocol;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_open)
            return _Fail(kErrorNotOpen);
        if ((m_mode & kModeWrite) == 0)
            return _Fail(kErrorUnsupported);
        const uint64_t n = uint64_t(elementSize) * count;
        // One frame's worth: a longer write would be cut and told whole.
        if (n > YBS_HUB_WRITE_MAX || (n != 0 && data == nullptr) || m_protocol.IsNull())
            return _Fail(kErrorFailed);
        protocol = m_protocol;
    }
    const uint32_t n = elementSize * count;
    // Words of the record, then the bytes.
    uint32_t words[(YBS_HUB_RECORD_DATA_OFFSET + YBS_HUB_WRITE_MAX + 3) / 4] = {};
    words[0] = HUB_RECORD_DATA;
    words[1] = YBS_HUB_RECORD_DATA_OFFSET + n;
    words[2] = m_address;
    words[3] = n;
    if (n != 0)
        std::memcpy(reinterpret_cast<uint8_t*>(words) + YBS_HUB_RECORD_DATA_OFFSET, data, n);
    // The protocol's Write is safe from any thread; false for a refused
    // record.
    const bool sent = protocol->ExecuteCommand(reinterpret_cast<const YBS_HUB_RECORD*>(words)) != 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!sent)
        return _Fail(kErrorFailed);
    m_error = 0;
    if (countWritten != nullptr)
        *countWritten = count;
    return 1;
}

uint32_t YBSHubIOImpl::Waiting()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waiters;
}

void YBSHubIOImpl::Wake()
{
    bool wake;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        wake = m_waiters != 0;
    }
    if (wake)
        m_data.notify_all();
}

bool YBSHubIOImpl::Deliver(const uint8_t* bytes, uint32_t n, bool wakeReaders)
{
    if (n == 0 || bytes == nullptr)
        return false;
    bool appended, wake;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_open)
            return false;
        appended = m_ring->Append(bytes, n);
        wake = wakeReaders && m_waiters != 0;
    }
    // Outside the lock, so that the woken reader does not block on it.
    if (wake)
        m_data.notify_all();
    return appended;
}

// ---- connection

YBSHubConnectionImpl::YBSHubConnectionImpl(const std::wstring& name, uint32_t type, uint32_t productId,
                                           uint32_t deviceId, uint32_t address, YBSHubProtocol* protocol,
                                           YHDHub* hub, YBSClock* clock)
    : m_type(type), m_productId(productId), m_deviceId(deviceId), m_address(address), m_name(name),
      m_protocol(protocol), m_hub(hub), m_clock(clock != nullptr ? clock : YBSGetSystemClock())
{
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, 1, &m_released);
}

YBSHubConnectionImpl::~YBSHubConnectionImpl()
{
    Close();
}

YOSBOOL YBSHubConnectionImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSHubConnection, YBSConnection>(this, id, out);
}

YOSBOOL YBSHubConnectionImpl::Open()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_stream.IsNull())
    {
        m_state = YBS_STATE_ALREADY_OPEN;
        return 0;
    }
    if (!m_usable)
        return 0;
    YDKPtr<YBSHubIOImpl> stream;
    stream.Attach(new YBSHubIOImpl(m_protocol, m_address));
    if (!stream->Open(m_name.c_str(), kModeRead | kModeWrite))
    {
        m_state = int32_t(stream->GetLastError());
        return 0;
    }
    m_stream = stream;
    return 1;
}

YOSBOOL YBSHubConnectionImpl::GetIO(YOSIO** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_usable || m_stream.IsNull())
        return 0;
    m_stream->Retain();
    *out = m_stream.Get();
    return 1;
}

YOSBOOL YBSHubConnectionImpl::Close()
{
    YDKPtr<YBSHubIOImpl> stream;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        stream = std::move(m_stream);
    }
    if (stream.IsNull())
        return 0;
    const YOSBOOL closed = stream->Close();
    if (!closed)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_state = int32_t(stream->GetLastError());
    }
    return closed;
}

YOSBOOL YBSHubConnectionImpl::SetInUse(uint8_t flag)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_inUse = flag != 0;
    if (!m_released.IsNull())
    {
        if (m_inUse)
            m_released->Reset();
        else
            m_released->Set();
    }
    return 1;
}

int32_t YBSHubConnectionImpl::GetState()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state;
}

YOSBOOL YBSHubConnectionImpl::GetHub(YHDHub** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_hub.IsNull())
        return 0;
    m_hub->Retain();
    *out = m_hub.Get();
    return 1;
}

void YBSHubConnectionImpl::Shutdown()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_usable = false;
    }
    Close();
    // The device made from it sees its stream end and gives it back; one
    // that does not must not hold the hub for ever.
    const uint32_t start = m_clock->GetTickCount();
    for (;;)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_inUse)
                return;
        }
        const uint32_t waited = m_clock->GetTickCount() - start;
        if (waited >= YBS_HUB_SHUTDOWN_WAIT || m_released.IsNull())
            break;
        m_clock->Wait(m_released, YBS_HUB_SHUTDOWN_WAIT - waited);
    }
    YDK_LOG(2, this, L"The device on %ls did not end within %u ms; its connection is released", m_name.c_str(),
            YBS_HUB_SHUTDOWN_WAIT);
    std::lock_guard<std::mutex> guard(m_lock);
    m_inUse = false;
}

bool YBSHubConnectionImpl::Deliver(const uint8_t* bytes, uint32_t n, bool wake)
{
    YDKPtr<YBSHubIOImpl> stream;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        stream = m_stream;
    }
    return !stream.IsNull() && stream->Deliver(bytes, n, wake);
}

void YBSHubConnectionImpl::Wake()
{
    YDKPtr<YBSHubIOImpl> stream;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        stream = m_stream;
    }
    if (!stream.IsNull())
        stream->Wake();
}

// ---- hub device

YBSHubDeviceImpl::YBSHubDeviceImpl(uint32_t productId, uint32_t deviceId, YOSList* firmware, YBSConnection* connection,
                                   YBSHubProtocol* protocol, YHDHub* hub, YBSDeviceSource* source, Release release,
                                   YBSClock* clock)
    : m_productId(productId), m_deviceId(deviceId), m_connection(connection), m_protocol(protocol), m_hub(hub),
      m_source(source), m_release(std::move(release)), m_clock(clock != nullptr ? clock : YBSGetSystemClock()),
      m_slots(YBS_HUB_SLOTS), m_unwokenSlot(YBS_HUB_SLOTS, false)
{
    if (!m_hub.IsNull())
        m_hub->GetEventSource(&m_events);
    // A hub directly on a USB or HID connection is listed behind the wired
    // hub too.
    if (connection == nullptr || connection->GetNetID() == -1 || m_hub.IsNull())
        return;
    YBSMakeHubDeviceRecord(connection, productId, deviceId, firmware, &m_hubRecord);
}

YBSHubDeviceImpl::~YBSHubDeviceImpl()
{
    Join();
    Finish();
}

bool YBSHubDeviceImpl::Start()
{
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(this, L"Byte Stream Hub Device", 6, 0, &m_thread) || m_thread.IsNull() ||
        !m_thread->Start())
    {
        m_thread.Release();
        m_ended.store(true);
        return false;
    }
    return true;
}

void YBSHubDeviceImpl::Join()
{
    if (!m_thread.IsNull())
        m_thread->Stop();
    m_thread.Release();
}

YOSBOOL YBSHubDeviceImpl::BindDevice(uint32_t productId, uint32_t deviceId)
{
    const uint32_t words[6] = {HUB_RECORD_BIND_APPROVE, 24, 0xFFFFFFFFu, 0xFFFFFFFFu, productId, deviceId};
    return m_protocol.IsNull() ? 0 : m_protocol->ExecuteCommand(reinterpret_cast<const YBS_HUB_RECORD*>(words));
}

size_t YBSHubDeviceImpl::Connections() const
{
    return m_addresses.size();
}

void YBSHubDeviceImpl::Run()
{
    if (!m_hub.IsNull())
        m_hub->Connect(this, m_protocol);
    YDKPtr<YOSIO> io;
    if (!m_connection.IsNull() && m_connection->GetIO(&io) && !io.IsNull())
        io.QueryInterface(m_backlog);
    while (!m_abandoned.load())
    {
        YBS_HUB_RECORD* record = nullptr;
        const uint32_t kind = m_protocol->ReadEvent(&record);
        const bool goOn = Handle(kind, record);
        if (record != nullptr)
            m_protocol->FreeEvent(record);
        _WakeUnlessMoreReady();
        if (!goOn)
            break;
    }
    _WakeReaders();
    m_backlog.Release();
    Finish();
    // Its own connection goes back last: the remote devices have ended.
    if (m_release)
        m_release(m_connection, m_protocol);
    m_ended.store(true);
}

bool YBSHubDeviceImpl::Handle(uint32_t kind, const YBS_HUB_RECORD* record)
{
    if (kind == 0)
        return true;
    if (kind == HUB_RECORD_IO_LOST)
        return false;
    if (!WellFormed(kind, record))
        return true;
    const uint32_t address = YBSGetRecordWord(record, 2);
    switch (kind)
    {
    case HUB_RECORD_DEVICE_CONNECTED:
        _Connect(address, record);
        break;
    case HUB_RECORD_DEVICE_REMOVED:
        _Disconnect(address);
        break;
    case HUB_RECORD_DATA:
    {
        auto it = m_addresses.find(address);
        if (it == m_addresses.end())
        {
            YDK_LOG(2, this, L"Data for Addr:%X without a connection dropped", address);
            break;
        }
        // On the thread, readers are woken once the frames ready are read.
        const uint32_t slot = it->second;
        const bool defer = !m_backlog.IsNull();
        m_slots[slot]->Deliver(YBSGetRecordBytes(record), YBSGetRecordWord(record, 3), !defer);
        if (defer)
        {
            if (!m_unwokenSlot[slot])
            {
                m_unwokenSlot[slot] = true;
                m_unwoken.push_back(slot);
            }
            ++m_deferred;
        }
        break;
    }
    case HUB_RECORD_BIND_REQUEST:
        YBSPostHubEvent(m_events, m_hub, YHD_EVENT_BIND_REQUEST, YBSGetRecordWord(record, 4),
                        YBSGetRecordWord(record, 5));
        break;
    case HUB_RECORD_WIRED_UPGRADE_NEEDED:
        YBSPostHubEvent(m_events, m_hub, YHD_EVENT_WIRED_UPGRADE_REQUIRED, YBSGetRecordWord(record, 4),
                        YBSGetRecordWord(record, 5));
        break;
    case HUB_RECORD_UPGRADE_STARTED:
        if (std::find(m_upgrades.begin(), m_upgrades.end(), address) == m_upgrades.end())
        {
            m_upgrades.push_back(address);
            PostFirmwareRecord(m_events, m_hub, kind, record, true);
        }
        break;
    case HUB_RECORD_UPGRADE_FINISHED:
    {
        auto it = std::find(m_upgrades.begin(), m_upgrades.end(), address);
        if (it != m_upgrades.end())
        {
            m_upgrades.erase(it);
            PostFirmwareRecord(m_events, m_hub, kind, record, true);
        }
        break;
    }
    case HUB_RECORD_UPGRADE_PROGRESS:
        if (std::find(m_upgrades.begin(), m_upgrades.end(), address) != m_upgrades.end())
            PostFirmwareRecord(m_events, m_hub, kind, record, true);
        break;
    case HUB_RECORD_DEVICE_FAILED:
        YBSPostHubEvent(m_events, m_hub, YHD_EVENT_DEVICE_DEFECTIVE, YBSGetRecordWord(record, 4),
                        YBSGetRecordWord(record, 5));
        break;
    default:
        YDK_LOG(2, this, L"Received Invalid Message Type %d", int(kind));
        break;
    }
    return true;
}

void YBSHubDeviceImpl::_Connect(uint32_t address, const YBS_HUB_RECORD* record)
{
    // A device connecting again at its address replaces its old connection.
    if (m_addresses.count(address) != 0)
        _Disconnect(address);
    auto free = std::find_if(m_slots.begin(), m_slots.end(),
                             [](const YDKPtr<YBSHubConnectionImpl>& slot) { return slot.IsNull(); });
    if (free == m_slots.end())
    {
        YDK_LOG(2, this, L"No free slot for Device %X", address);
        return;
    }
    const uint32_t slot = uint32_t(free - m_slots.begin());
    YDK_LOG(0, this, L"Connecting Device %X", address);
    wchar_t name[64];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"Hub(0x%08x-0x%08x):%d", m_productId, m_deviceId, int(slot));
    free->Attach(new YBSHubConnectionImpl(name, YBSGetRecordWord(record, 3), YBSGetRecordWord(record, 4),
                                          YBSGetRecordWord(record, 5), address, m_protocol, m_hub, m_clock));
    m_addresses[address] = slot;
    if (m_source != nullptr)
        m_source->AddConnection(free->Get());
}

void YBSHubDeviceImpl::_Disconnect(uint32_t address)
{
    YDK_LOG(0, this, L"Disconnecting Device %X", address);
    auto upgrade = std::find(m_upgrades.begin(), m_upgrades.end(), address);
    if (upgrade != m_upgrades.end())
    {
        m_upgrades.erase(upgrade);
        YBSPostFirmwareEvent(m_events, m_hub, YHD_EVENT_FIRMWARE_FINISHED, address, 0, 0, 100);
    }
    auto it = m_addresses.find(address);
    if (it == m_addresses.end())
    {
        YDK_LOG(2, this, L"DeviceHandle %X has no connection", address);
        return;
    }
    const uint32_t slot = it->second;
    m_addresses.erase(it);
    _RemoveSlot(slot);
}

void YBSHubDeviceImpl::_WakeUnlessMoreReady()
{
    if (m_unwoken.empty())
        return;
    if (m_deferred < YBS_HUB_WAKE_BATCH && !m_backlog.IsNull() && m_backlog->GetReadyBytes() >= YBS_FRAME_SIZE)
        return;
    _WakeReaders();
}

void YBSHubDeviceImpl::_WakeReaders()
{
    for (uint32_t slot : m_unwoken)
    {
        m_unwokenSlot[slot] = false;
        if (!m_slots[slot].IsNull())
            m_slots[slot]->Wake();
    }
    m_unwoken.clear();
    m_deferred = 0;
}

void YBSHubDeviceImpl::_RemoveSlot(uint32_t slot)
{
    // What was delivered before is woken for (the slot may be reused).
    _WakeReaders();
    YDKPtr<YBSHubConnectionImpl> connection = std::move(m_slots[slot]);
    if (connection.IsNull())
        return;
    connection->Shutdown();
    if (m_source != nullptr)
        m_source->RemoveConnection(connection);
}

void YBSHubDeviceImpl::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    for (uint32_t address : m_upgrades)
        YBSPostFirmwareEvent(m_events, m_hub, YHD_EVENT_FIRMWARE_FINISHED, address, 0, 0, 100);
    m_upgrades.clear();
    for (uint32_t slot = 0; slot < YBS_HUB_SLOTS; ++slot)
        _RemoveSlot(slot);
    m_addresses.clear();
    if (!m_hub.IsNull())
        m_hub->Disconnect();
    // Its record behind the wired hub, then the hub itself.
    m_hubRecord.Release();
    m_events.Release();
    m_hub.Release();
}

// ---- set-up callback

YBSHubSetupCallbackImpl::YBSHubSetupCallbackImpl(YBSClock* clock)
    : m_clock(clock != nullptr ? clock : YBSGetSystemClock())
{
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, 0, &m_never);
}

YOSBOOL YBSHubSetupCallbackImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSHubProtocolSetupCallback>(this, id, out);
}

void YBSHubSetupCallbackImpl::_Drop()
{
    m_events.Release();
    m_hub.Release();
}

void YBSHubSetupCallbackImpl::OnSetupRecord(const YBS_HUB_RECORD* record)
{
    if (record == nullptr)
        return;
    const uint32_t kind = record->type;
    if (m_hub.IsNull())
    {
        YDKPtr<YHDHubFactory> factory;
        if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&factory) || factory.IsNull() ||
            !factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &m_hub) || m_hub.IsNull())
            return;
        m_hub->GetEventSource(&m_events);
        // Listeners of the wired hub get a moment to see it.
        if (!m_never.IsNull())
            m_clock->Wait(m_never, YBS_HUB_SETUP_PAUSE);
    }
    if (!WellFormed(kind, record))
        return;
    const uint32_t address = YBSGetRecordWord(record, 2);
    if (kind == HUB_RECORD_DEVICE_FAILED)
    {
        YBSPostHubEvent(m_events, m_hub, YHD_EVENT_DEVICE_DEFECTIVE, YBSGetRecordWord(record, 4),
                        YBSGetRecordWord(record, 5));
        return;
    }
    if (!PostFirmwareRecord(m_events, m_hub, kind, record, false))
        return;
    if (kind == HUB_RECORD_UPGRADE_STARTED)
        m_upgrades.push_back(address);
    else if (kind == HUB_RECORD_UPGRADE_FINISHED)
    {
        auto it = std::find(m_upgrades.begin(), m_upgrades.end(), address);
        if (it != m_upgrades.end())
            m_upgrades.erase(it);
        if (m_upgrades.empty())
            _Drop();
    }
}

void YBSHubSetupCallbackImpl::Finish()
{
    if (!m_hub.IsNull())
        for (uint32_t address : m_upgrades)
            YBSPostFirmwareEvent(m_events, m_hub, YHD_EVENT_FIRMWARE_FINISHED, address, 0, 0, 100);
    m_upgrades.clear();
    _Drop();
}

bool YBSMakeHubDeviceRecord(YBSConnection* connection, uint32_t productId, uint32_t deviceId, YOSList* firmware,
                            YHDDevice** out)
{
    *out = nullptr;
    YDKPtr<YHDHubFactory> factory;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&factory) || factory.IsNull())
        return false;
    YDKPtr<YHDHub> hub;
    YDKPtr<YBSHubConnection> hubConnection;
    if (connection != nullptr && connection->QueryInterface(IID_YBSHubConnection, hubConnection.Receive()) &&
        !hubConnection.IsNull())
        hubConnection->GetHub(&hub);
    if (hub.IsNull() && !factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &hub))
        return false;
    if (hub.IsNull())
        return false;
    if (!factory->CreateDeviceFromPackage(hub, productId, deviceId, firmware, out))
        factory->CreateDevice(hub, productId, deviceId, firmware, nullptr, nullptr, out);
    return *out != nullptr;
}
