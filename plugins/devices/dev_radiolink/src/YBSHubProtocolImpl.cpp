#include "YBSHubProtocolImpl.h"

#include <sys/random.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "YBSClock.h"
#include "YBSCommandProcessors.h"
#include "YBSConnection.h"
#include "YBSFirmware.h"
#include "YDKGlobals.h"
#include "YOSObject.h"

namespace
{
constexpr uint32_t kDeviceRecordSize = 24;
constexpr uint32_t kUpgradeRecordSize = 28;
constexpr uint32_t kRemovedRecordSize = 12;
constexpr uint32_t kApproveRecordSize = 24;
// A data record's size counts three bytes more than its fields take.
constexpr uint32_t kDataRecordSlack = 3;
constexpr uint32_t kRogueProduct = 0xFFFFFFFF;

// A record of the four words address, device kind, product and device.
YBS_HUB_RECORD* YBSMakeDeviceRecord(uint32_t type, uint32_t size, uint32_t address, uint32_t productId,
                                    uint32_t deviceId)
{
    YBS_HUB_RECORD* record = YBSAllocateRecord(type, size);
    YBSPutRecordWord(record, 2, address);
    YBSPutRecordWord(record, 3, YBSGetDeviceKind(productId));
    YBSPutRecordWord(record, 4, productId);
    YBSPutRecordWord(record, 5, deviceId);
    return record;
}

uint32_t YBSSeed()
{
    uint32_t seed = 0;
    if (::getrandom(&seed, sizeof(seed), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(seed)))
        seed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&seed));
    return seed;
}
} // namespace

uint32_t YBSGetDeviceKind(uint32_t productId)
{
    switch ((productId >> 16) & 0xFF)
    {
    case 1:
        return 0x10000;
    case 2:
        return 0x20002;
    case 3:
        return 0x30000;
    case 5:
        return 0x40000;
    default:
        return 0;
    }
}

YBS_HUB_RECORD* YBSAllocateRecord(uint32_t type, uint32_t size)
{
    if (size < sizeof(YBS_HUB_RECORD))
        size = sizeof(YBS_HUB_RECORD);
    void* block = ::operator new(size);
    std::memset(block, 0, size);
    YBS_HUB_RECORD* record = static_cast<YBS_HUB_RECORD*>(block);
    record->type = type;
    record->size = size;
    return record;
}

void YBSFreeRecord(YBS_HUB_RECORD* record)
{
    ::operator delete(static_cast<void*>(record));
}

void YBSPutRecordWord(YBS_HUB_RECORD* record, uint32_t index, uint32_t value)
{
    if ((index + 1) * 4 <= record->size)
        YBSPutU32(reinterpret_cast<uint8_t*>(record) + 4 * index, value);
}

void YBSLogMalformed(const void* object, const YBSMessage& frame, const wchar_t* what)
{
    YDK_LOG(YOS_LOG_ERROR, object, L"Dropped malformed %ls from Addr:%X CmdGrp:%X MsgID:%X Length:%u", what,
            static_cast<unsigned>(frame.GetSource()), static_cast<unsigned>(frame.GetGroup()),
            static_cast<unsigned>(frame.GetIdentifier()), static_cast<unsigned>(frame.GetLength()));
}

YBSHubProtocolImpl::YBSHubProtocolImpl(YBSClock* clock)
    : m_clock(clock != nullptr ? clock : YBSGetSystemClock()), m_processor(m_clock), m_generator(YBSSeed())
{
}

YBSHubProtocolImpl::~YBSHubProtocolImpl()
{
    Shutdown();
}

YOSBOOL YBSHubProtocolImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSHubProtocol>(this, id, out);
}

void YBSHubProtocolImpl::SetRandomSource(std::function<uint32_t()> source)
{
    std::lock_guard<std::mutex> guard(m_randomLock);
    m_random = std::move(source);
}

uint32_t YBSHubProtocolImpl::NextRandom()
{
    std::lock_guard<std::mutex> guard(m_randomLock);
    return m_random ? m_random() : static_cast<uint32_t>(m_generator());
}

YOSBOOL YBSHubProtocolImpl::Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId,
                                  YOSList** versions, YBSHubProtocolSetupCallback* callback)
{
    if (versions != nullptr)
        *versions = nullptr;
    Shutdown();
    if (!m_processor.Start(connection, this))
    {
        Shutdown();
        return 0;
    }
    std::unique_ptr<YBSHubCommandProcessorImpl> hub(new YBSHubCommandProcessorImpl());
    uint32_t product = 0;
    uint32_t version = 0;
    if (!hub->Setup(this, &product, &version, callback))
    {
        hub.reset();
        Shutdown();
        return 0;
    }
    std::unique_ptr<YBSDeviceCommandProcessorImpl> devices(new YBSDeviceCommandProcessorImpl());
    devices->Attach(this);
    m_processors.push_back(std::move(hub));
    m_processors.push_back(std::move(devices));

    if (productId != nullptr)
        *productId = product;
    if (deviceId != nullptr)
        *deviceId = m_hubDeviceId.load();
    if (versions != nullptr && !g_oObjectFactory.IsNull())
    {
        YDKPtr<YOSList> list;
        YDKPtr<YOSData> words;
        uint8_t bytes[16];
        YBSPutU32(bytes, version >> 24);
        YBSPutU32(bytes + 4, (version >> 16) & 0xFF);
        YBSPutU32(bytes + 8, version & 0x3FFF);
        YBSPutU32(bytes + 12, 0);
        if (g_oObjectFactory->CreateList(&list) && g_oObjectFactory->CreateData(bytes, sizeof(bytes), 0, &words))
        {
            list->AddTail(words);
            *versions = list.Detach();
        }
    }
    return 1;
}

YOSBOOL YBSHubProtocolImpl::Shutdown()
{
    m_processor.Stop();
    m_hubDeviceId = 0;
    m_hubAddress = 0;
    m_panId = 0;
    m_processors.clear();
    std::lock_guard<std::recursive_mutex> guard(m_deviceLock);
    m_rogueCounter = 0;
    m_devices.clear();
    return 1;
}

uint32_t YBSHubProtocolImpl::ReadEvent(YBS_HUB_RECORD** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    uint32_t type = 0;
    for (const auto& processor : m_processors)
        if (processor->GetPendingEvent(out, &type))
            return type;

    YDKPtr<YBSMessage> frame;
    const uint32_t result = m_processor.ReceiveFrame(&frame, false);
    if (result == YBS_RECEIVE_FAILED)
    {
        *out = YBSAllocateRecord(HUB_RECORD_IO_LOST, kRemovedRecordSize);
        return HUB_RECORD_IO_LOST;
    }
    if (result == YBS_RECEIVE_FRAME)
    {
        for (const auto& processor : m_processors)
            if (processor->HandleMessage(*frame, out, &type))
                break;
    }
    if (type == 0 && *out == nullptr)
        CheckDevices(out, &type);
    return type;
}

void YBSHubProtocolImpl::FreeRecord(YBS_HUB_RECORD* record)
{
    YBSFreeRecord(record);
}

YOSBOOL YBSHubProtocolImpl::Write(const YBS_HUB_RECORD* record)
{
    if (record == nullptr || record->size < YBS_HUB_RECORD_DATA_OFFSET)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Refused hub record shorter than its fields");
        return 0;
    }
    if (record->type == HUB_RECORD_BIND_APPROVE)
    {
        if (record->size < kApproveRecordSize)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Refused bind approval of %u bytes", record->size);
            return 0;
        }
        ApproveBind(YBSGetRecordWord(record, 4), YBSGetRecordWord(record, 5));
        return 1;
    }
    const uint16_t address = static_cast<uint16_t>(YBSGetRecordWord(record, 2));
    const uint32_t count = YBSGetRecordWord(record, 3);
    const uint8_t* bytes = YBSGetRecordBytes(record);
    // The frame holds 116 bytes from the group byte on; the record must hold
    // what it claims, and the packet's own length must lie within it.
    if (count > YBS_WRITE_RECORD_MAX_BYTES || count > record->size - YBS_HUB_RECORD_DATA_OFFSET || count < 3 ||
        uint32_t(bytes[2]) + 3 > count)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Refused data record of %u bytes for Addr:%X (record of %u bytes)", count,
                static_cast<unsigned>(address), record->size);
        return 0;
    }
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE] = {};
    YBSPutU16(buffer + YBS_FRAME_DESTINATION, address);
    std::memcpy(buffer + YBS_FRAME_GROUP, bytes, count);
    for (const auto& processor : m_processors)
        if (processor->InterceptWrite(buffer))
            return 1;
    return Send(buffer, 0) ? 1 : 0;
}

bool YBSHubProtocolImpl::Send(const uint8_t* buffer, uint32_t options)
{
    return m_processor.Send(buffer, options);
}

uint32_t YBSHubProtocolImpl::ReceiveFrame(YBSMessage** out, bool blocking, uint32_t limit)
{
    return m_processor.ReceiveFrame(out, blocking, limit);
}

void YBSHubProtocolImpl::SetHubIdentity(uint32_t deviceId, uint16_t address, uint16_t panId)
{
    m_hubDeviceId = deviceId;
    m_hubAddress = address;
    m_panId = panId;
}

uint32_t YBSHubProtocolImpl::MakeDataRecord(const YBSMessage& frame, YBS_HUB_RECORD** out)
{
    // Received frames passed their length check: the packet lies within the frame.
    const uint32_t length = frame.HasValidLength() ? frame.GetLength() : 0;
    const uint32_t count = length + 3;
    YBS_HUB_RECORD* record =
        YBSAllocateRecord(HUB_RECORD_DATA, YBS_HUB_RECORD_DATA_OFFSET + count + kDataRecordSlack);
    YBSPutRecordWord(record, 2, frame.GetSource());
    YBSPutRecordWord(record, 3, count);
    std::memcpy(reinterpret_cast<uint8_t*>(record) + YBS_HUB_RECORD_DATA_OFFSET, frame.GetData() + YBS_FRAME_GROUP,
                count);
    *out = record;
    return HUB_RECORD_DATA;
}

void YBSHubProtocolImpl::SendUnbind(uint16_t address)
{
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
    YBSComposeFrame(buffer, address, YBS_GROUP_BINDING, 0x4E, nullptr, 0);
    Send(buffer, 0);
}

bool YBSHubProtocolImpl::FindDevice(const YBSDeviceUniqueInformation& key, YBSDeviceData** out)
{
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_deviceLock);
    const auto found = m_devices.find(key);
    if (found == m_devices.end())
        return false;
    *out = found->second.Get();
    (*out)->Retain();
    return true;
}

bool YBSHubProtocolImpl::FindDeviceByAddress(uint16_t address, YBSDeviceData** out)
{
    YBSDeviceUniqueInformation key{};
    if (!FindAddress(address, &key))
    {
        *out = nullptr;
        return false;
    }
    return FindDevice(key, out);
}

bool YBSHubProtocolImpl::DeviceExists(uint32_t productId, uint32_t deviceId)
{
    std::lock_guard<std::recursive_mutex> guard(m_deviceLock);
    return m_devices.count(YBSDeviceUniqueInformation{productId, deviceId}) != 0;
}

bool YBSHubProtocolImpl::AddDevice(uint32_t productId, uint32_t deviceId)
{
    std::lock_guard<std::recursive_mutex> guard(m_deviceLock);
    YDKPtr<YBSDeviceData>& slot = m_devices[YBSDeviceUniqueInformation{productId, deviceId}];
    if (!slot.IsNull())
        return false;
    slot.Attach(new YBSDeviceData(productId, deviceId, m_clock));
    return true;
}

uint32_t YBSHubProtocolImpl::RemoveDevice(uint32_t productId, uint32_t deviceId, YBS_HUB_RECORD** out)
{
    YDKPtr<YBSDeviceData> device;
    {
        std::lock_guard<std::recursive_mutex> guard(m_deviceLock);
        const auto found = m_devices.find(YBSDeviceUniqueInformation{productId, deviceId});
        if (found == m_devices.end())
            return 0;
        device = found->second;
        m_devices.erase(found);
    }
    YBS_HUB_RECORD* record = YBSAllocateRecord(HUB_RECORD_DEVICE_REMOVED, kRemovedRecordSize);
    YBSPutRecordWord(record, 2, device->GetAddress());
    *out = record;
    return HUB_RECORD_DEVICE_REMOVED;
}

bool YBSHubProtocolImpl::FindAddress(uint16_t address, YBSDeviceUniqueInformation* out)
{
    std::lock_guard<std::recursive_mutex> guard(m_deviceLock);
    for (const auto& entry : m_devices)
        if (entry.second->GetAddress() == address)
        {
            *out = entry.first;
            return true;
        }
    return false;
}

bool YBSHubProtocolImpl::IsAnyUpgradeInProgress()
{
    std::lock_guard<std::recursive_mutex> guard(m_deviceLock);
    for (const auto& entry : m_devices)
        if (entry.second->IsUpgradeInProgress())
            return true;
    return false;
}

void YBSHubProtocolImpl::UnbindDevice(uint16_t address)
{
    YDKPtr<YBSDeviceData> device;
    if (!FindDeviceByAddress(address, &device))
        return;
    device->SetState(DEVICE_STATE_UNBINDING);
    SendUnbind(address);
}

uint32_t YBSHubProtocolImpl::ConnectDevice(uint16_t address, YBS_HUB_RECORD** out)
{
    YDKPtr<YBSDeviceData> device;
    if (!FindDeviceByAddress(address, &device))
        return 0;
    device->SetState(DEVICE_STATE_RUNNING);
    YBS_HUB_RECORD* record = YBSMakeDeviceRecord(HUB_RECORD_DEVICE_CONNECTED, kDeviceRecordSize, address,
                                                 device->GetProductId(), device->GetDeviceId());
    *out = record;
    return HUB_RECORD_DEVICE_CONNECTED;
}

void YBSHubProtocolImpl::SetDevicePoll(uint16_t address)
{
    YDKPtr<YBSDeviceData> device;
    if (FindDeviceByAddress(address, &device))
    {
        device->SetPoll();
        m_processor.MarkPolled(address);
        return;
    }
    uint32_t counter = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_deviceLock);
        counter = ++m_rogueCounter;
        YDK_LOG(YOS_LOG_TRACE, this, L"Set Rogue Poll ProductID:%X, DeviceID:%X, Addr:%X", kRogueProduct, counter,
                static_cast<unsigned>(address));
        YDKPtr<YBSDeviceData>& slot = m_devices[YBSDeviceUniqueInformation{kRogueProduct, counter}];
        slot.Attach(new YBSDeviceData(kRogueProduct, counter, m_clock));
        slot->SetAddress(address);
    }
    UnbindDevice(address);
}

void YBSHubProtocolImpl::CheckDevices(YBS_HUB_RECORD** out, uint32_t* type)
{
    std::vector<YBSDeviceUniqueInformation> keys;
    {
        std::lock_guard<std::recursive_mutex> guard(m_deviceLock);
        for (const auto& entry : m_devices)
            keys.push_back(entry.first);
    }
    for (const YBSDeviceUniqueInformation& key : keys)
    {
        YDKPtr<YBSDeviceData> device;
        if (!FindDevice(key, &device))
            continue;
        switch (device->GetAction())
        {
        case YBS_ACTION_DISCONNECT:
            *type = RemoveDevice(key.productId, key.deviceId, out);
            return;
        case YBS_ACTION_WIRED_UPGRADE:
            *type = MakeWiredUpgradeRecord(key.productId, key.deviceId, out);
            return;
        case YBS_ACTION_DEFECTIVE:
            *type = MakeFailedRecord(key.productId, key.deviceId, 0, out);
            return;
        case YBS_ACTION_RETRY_UPGRADE:
            if (IsAnyUpgradeInProgress())
                break;
            device->SetState(DEVICE_STATE_UNBINDING);
            SendUnbind(device->GetAddress());
            return;
        default:
            break;
        }
    }
}

bool YBSHubProtocolImpl::ApproveBind(uint32_t productId, uint32_t deviceId)
{
    YDKPtr<YBSDeviceData> device;
    if (!FindDevice(YBSDeviceUniqueInformation{productId, deviceId}, &device))
        return false;
    // An approval that comes after the device was bound otherwise (it named
    // this hub) must not knock it back out of its binding or upgrade.
    const uint32_t state = device->GetState();
    if (state != DEVICE_STATE_UNBOUND && state != DEVICE_STATE_BIND_PENDING)
    {
        YDK_LOG(YOS_LOG_TRACE, this, L"Bind approval ignored for ProductID:%X, DeviceID:%X in state %X", productId,
                deviceId, state);
        return false;
    }
    device->SetState(DEVICE_STATE_BIND_APPROVED);
    return true;
}

uint32_t YBSHubProtocolImpl::MakeBindRequestRecord(uint32_t productId, uint32_t deviceId, YBS_HUB_RECORD** out)
{
    YBS_HUB_RECORD* record =
        YBSMakeDeviceRecord(HUB_RECORD_BIND_REQUEST, kDeviceRecordSize, 0xFFFFFFFF, productId, deviceId);
    *out = record;
    return HUB_RECORD_BIND_REQUEST;
}

uint32_t YBSHubProtocolImpl::MakeWiredUpgradeRecord(uint32_t productId, uint32_t deviceId, YBS_HUB_RECORD** out)
{
    YDKPtr<YBSDeviceData> device;
    const uint16_t address =
        FindDevice(YBSDeviceUniqueInformation{productId, deviceId}, &device) ? device->GetAddress() : 0;
    YBS_HUB_RECORD* record =
        YBSMakeDeviceRecord(HUB_RECORD_WIRED_UPGRADE_NEEDED, kDeviceRecordSize, address, productId, deviceId);
    *out = record;
    return HUB_RECORD_WIRED_UPGRADE_NEEDED;
}

uint32_t YBSHubProtocolImpl::MakeFailedRecord(uint32_t productId, uint32_t deviceId, uint32_t hubProduct,
                                              YBS_HUB_RECORD** out)
{
    uint16_t address = 0;
    if (hubProduct != 0)
    {
        productId = hubProduct;
        deviceId = 0;
    }
    else
    {
        YDKPtr<YBSDeviceData> device;
        if (FindDevice(YBSDeviceUniqueInformation{productId, deviceId}, &device))
            address = device->GetAddress();
    }
    YBS_HUB_RECORD* record =
        YBSMakeDeviceRecord(HUB_RECORD_DEVICE_FAILED, kDeviceRecordSize, address, productId, deviceId);
    *out = record;
    return HUB_RECORD_DEVICE_FAILED;
}

uint32_t YBSHubProtocolImpl::MakeUpgradeRecord(uint32_t type, uint16_t address, uint32_t value, uint32_t hubProduct,
                                               YBS_HUB_RECORD** out)
{
    uint32_t productId = hubProduct;
    uint32_t deviceId = 0;
    uint32_t addressWord = address;
    if (hubProduct != 0)
        addressWord = hubProduct >> 16;
    else
    {
        YDKPtr<YBSDeviceData> device;
        if (!FindDeviceByAddress(address, &device))
            return 0;
        productId = device->GetProductId();
        deviceId = device->GetDeviceId();
    }
    YBS_HUB_RECORD* record =
        YBSMakeDeviceRecord(type, kUpgradeRecordSize, addressWord, productId, deviceId);
    YBSPutRecordWord(record, 6, value);
    *out = record;
    return type;
}

bool YBSHubProtocolImpl::GetTimeouts(uint16_t address, uint32_t* poll, uint32_t* wake, uint32_t* response)
{
    YDKPtr<YBSDeviceData> device;
    if (!FindDeviceByAddress(address, &device))
        return false;
    device->GetTimeouts(poll, wake, response);
    return true;
}

bool YBSHubProtocolImpl::IsAddressKnown(uint16_t address)
{
    YBSDeviceUniqueInformation key{};
    return FindAddress(address, &key);
}

bool YBSHubProtocolImpl::SetDisconnect(uint16_t address)
{
    YDKPtr<YBSDeviceData> device;
    if (!FindDeviceByAddress(address, &device))
        return false;
    device->SetDisconnect();
    return true;
}

bool YBSHubProtocolImpl::IsFrameAccepted(const YBSMessage& frame)
{
    YDKPtr<YBSDeviceData> device;
    return !FindDeviceByAddress(frame.GetSource(), &device) || device->IsMessageValid(frame.GetData());
}

YOSBOOL YBSHubProtocolFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSHubProtocolFactory>(this, id, out);
}

YOSBOOL YBSHubProtocolFactoryImpl::CreateProtocol(YBSHubProtocol** out)
{
    if (out == nullptr)
        return 0;
    *out = new YBSHubProtocolImpl();
    return 1;
}
