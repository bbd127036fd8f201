#include <string>

#include "YBSClock.h"
#include "YBSCommandProcessors.h"
#include "YBSFirmware.h"
#include "YDKGlobals.h"
#include "YDKMiniDeviceInfo.h"

namespace
{
// Binding group.
constexpr uint8_t kBindConfirm = 0x02;
constexpr uint8_t kDeviceInfo = 0x03;
constexpr uint8_t kBindConfirmAck = 0xC3;
constexpr uint8_t kSwitchToBootloader = 0x45;
// Device firmware group.
constexpr uint8_t kDeviceBeginUpgrade = 0x82;
constexpr uint8_t kDeviceFirmwareBlock = 0xC3;
constexpr uint8_t kVerifyImage = 0xC4;
constexpr uint8_t kDeviceRunApplication = 0x45;
constexpr uint8_t kDeviceBlockConfirm = 0x03;
constexpr uint8_t kDeviceVerifyResult = 0x04;

constexpr uint32_t kAnyHub = 0xFFFFFFFF;
constexpr uint32_t kDeviceProductTop = 0x01000000;
constexpr uint32_t kBindReportPeriod = 5000;
constexpr uint8_t kRunModeBit = 0x10;
constexpr uint32_t kImageEntrySize = 8;
constexpr uint32_t kDeviceInfoFields = 8;
constexpr uint32_t kBindRequestFields = 13;
constexpr uint32_t kWiredOnlyBit = 0x8000;
constexpr uint32_t kRunModeUpgradeBit = 0x4000;
constexpr uint32_t kUpgradeTimeouts[] = {5000, 550, 550};
constexpr uint32_t kDeviceColourBlue = 0xFF0000FE;
constexpr uint32_t kColourGreen = 0xFF00FE00;
constexpr uint32_t kColourRed = 0xFFFE0000;

#define YBS_LOG_COLOUR(colour, ...)                                                                \
    do                                                                                             \
    {                                                                                              \
        if (YOSDebug* logger_ = g_oDebug.Get())                                                    \
            logger_->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, YOS_LOG_STATUS,  \
                               YOS_LOG_FLAG_SHARED, (colour), this, __VA_ARGS__);                  \
    } while (0)

std::wstring YBSDeviceName(uint32_t product)
{
    YDKPtr<YDKMiniDeviceInfo> info;
    if (!g_oRoot.IsNull() && YDKMiniDeviceInfo::Create(g_oRoot, product, &info) && !info.IsNull())
        return info->GetName();
    return L" ";
}
} // namespace

YBSDeviceCommandProcessorImpl::YBSDeviceCommandProcessorImpl() = default;

YBSDeviceCommandProcessorImpl::~YBSDeviceCommandProcessorImpl()
{
    Detach();
}

bool YBSDeviceCommandProcessorImpl::Attach(YBSHubProtocolImpl* protocol)
{
    if (protocol == nullptr)
    {
        Detach();
        return false;
    }
    m_protocol = protocol;
    m_lastReportTime = protocol->GetClock()->GetTickCount();
    return true;
}

void YBSDeviceCommandProcessorImpl::Detach()
{
    m_protocol = nullptr;
    m_firmware.Release();
}

bool YBSDeviceCommandProcessorImpl::HandleMessage(const YBSMessage& frame, YBS_HUB_RECORD** record, uint32_t* type)
{
    *record = nullptr;
    *type = 0;
    const uint8_t group = frame.GetGroup();
    const uint8_t identifier = frame.GetIdentifier();
    if (group == YBS_GROUP_HUB || group == YBS_GROUP_HUB_BOOTLOADER || m_protocol == nullptr)
        return false;
    if (group == YBS_GROUP_BINDING && identifier == YBS_MSG_BIND_REQUEST)
    {
        *type = _HandleBindRequest(frame, record);
        return true;
    }
    if (group == YBS_GROUP_BINDING && identifier == kBindConfirm)
    {
        _HandleBindConfirm(frame);
        return true;
    }
    YDKPtr<YBSDeviceData> device;
    if (m_protocol->FindDeviceByAddress(frame.GetSource(), &device) && device->GetState() == DEVICE_STATE_BOUND)
    {
        if (group == YBS_GROUP_BINDING && identifier == kDeviceInfo)
            _HandleDeviceInfo(frame, record, type);
        else if (group == YBS_GROUP_DEVICE_FIRMWARE)
            _HandleFirmwareUpgradeMessageReceived(frame, record, type);
        return true;
    }
    *type = m_protocol->MakeDataRecord(frame, record);
    return true;
}

uint32_t YBSDeviceCommandProcessorImpl::_HandleBindRequest(const YBSMessage& frame, YBS_HUB_RECORD** record)
{
    const YBSPayloadReader payload(frame);
    uint8_t low[3];
    uint32_t device = 0, target = 0;
    if (!payload.Has(0, kBindRequestFields) || !payload.GetBytes(2, low, 3) || !payload.GetU32(5, &device) ||
        !payload.GetU32(9, &target))
    {
        YBSLogMalformed(this, frame, L"bind request");
        return 0;
    }
    const uint32_t product = kDeviceProductTop | uint32_t(low[2]) << 16 | uint32_t(low[1]) << 8 | low[0];
    const uint32_t hub = m_protocol->GetHubDeviceId();
    if (target != hub && target != kAnyHub && device != hub)
        return 0;
    if (!m_protocol->DeviceExists(product, device) && !m_protocol->AddDevice(product, device))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to create device with ProductID:%X, DeviceID:%X", product, device);
        return 0;
    }
    const bool targeted = target == hub || device == hub;
    YDKPtr<YBSDeviceData> record_;
    const int32_t action = m_protocol->FindDevice(YBSDeviceUniqueInformation{product, device}, &record_)
                               ? record_->GetBindAction(targeted)
                               : -1;
    switch (action)
    {
    case YBS_BIND_ASK_USER:
    {
        const uint32_t now = m_protocol->GetClock()->GetTickCount();
        if (now - m_lastReportTime <= kBindReportPeriod)
            return 0;
        m_lastReportTime = now;
        return m_protocol->MakeBindRequestRecord(product, device, record);
    }
    case YBS_BIND_ACCEPT:
        _ComposeAndSendBindAccept(product, device);
        return 0;
    case YBS_BIND_REMOVE:
        return m_protocol->RemoveDevice(product, device, record);
    default:
        return 0;
    }
}

void YBSDeviceCommandProcessorImpl::_ComposeAndSendBindAccept(uint32_t productId, uint32_t deviceId)
{
    const uint16_t hubAddress = m_protocol->GetHubAddress();
    // The low bytes after the last one handed out, 254 wrapping to 1; the
    // last one itself is tried again only before the first binding.
    const uint32_t tries = m_lastAddressByte == 0 ? 254 : 253;
    uint16_t address = 0;
    for (uint32_t i = 0; i < tries; ++i)
    {
        const uint8_t low = static_cast<uint8_t>((m_lastAddressByte + i) % 254 + 1);
        const uint16_t candidate = static_cast<uint16_t>((hubAddress & 0xFF00) | low);
        if (!m_protocol->IsAddressKnown(candidate))
        {
            address = candidate;
            m_lastAddressByte = low;
            break;
        }
    }
    if (address == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to provide Device Address for Binding ");
        return;
    }
    uint8_t payload[14];
    YBSPutU16(payload, m_protocol->GetPanId());
    YBSPutU16(payload + 2, address);
    YBSPutU16(payload + 4, hubAddress);
    YBSPutU32(payload + 6, deviceId);
    YBSPutU32(payload + 10, m_protocol->GetHubDeviceId());
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
    YBSComposeFrame(buffer, YBS_ADDRESS_UNASSIGNED, YBS_GROUP_BINDING, YBS_MSG_BIND_ACCEPT, payload, sizeof(payload));
    if (!m_protocol->Send(buffer, SEND_IF_IDLE | SEND_ONCE | SEND_BROADCAST_PAN))
        return;
    YDKPtr<YBSDeviceData> device;
    if (m_protocol->FindDevice(YBSDeviceUniqueInformation{productId, deviceId}, &device))
        device->BindDevice(address);
}

void YBSDeviceCommandProcessorImpl::_HandleBindConfirm(const YBSMessage& frame)
{
    YDKPtr<YBSDeviceData> device;
    if (!m_protocol->FindDeviceByAddress(frame.GetSource(), &device))
        return;
    device->SetState(DEVICE_STATE_BOUND);
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
    YBSComposeFrame(buffer, frame.GetSource(), YBS_GROUP_BINDING, kBindConfirmAck, nullptr, 0);
    m_protocol->Send(buffer, 0);
}

void YBSDeviceCommandProcessorImpl::_HandleDeviceInfo(const YBSMessage& frame, YBS_HUB_RECORD** record, uint32_t* type)
{
    const YBSPayloadReader payload(frame);
    uint8_t low[3];
    uint32_t device = 0;
    uint8_t information = 0;
    if (!payload.GetBytes(0, low, 3) || !payload.GetU32(3, &device) || !payload.GetByte(7, &information))
    {
        YBSLogMalformed(this, frame, L"device information");
        return;
    }
    const uint32_t product = kDeviceProductTop | uint32_t(low[2]) << 16 | YBSGetU16(low);
    if ((information & kRunModeBit) == 0)
    {
        _HandleDeviceInFirmwareUpgradeMode(frame, product, device, record, type);
        return;
    }
    const uint32_t count = information & 0x0F;
    if (!payload.Has(kDeviceInfoFields, count * kImageEntrySize))
    {
        YBSLogMalformed(this, frame, L"device information");
        return;
    }
    _HandleDeviceInRunMode(frame, payload, product, device, count, record, type);
}

void YBSDeviceCommandProcessorImpl::_HandleDeviceInRunMode(const YBSMessage& frame, const YBSPayloadReader& payload,
                                                           uint32_t productId, uint32_t deviceId, uint32_t count,
                                                           YBS_HUB_RECORD** record, uint32_t* type)
{
    const uint16_t address = frame.GetSource();
    const std::wstring name = YBSDeviceName(productId);
    uint8_t information = 0;
    payload.GetByte(7, &information);
    YDK_LOG(YOS_LOG_TRACE, this, L"Device ProductID( %X ) DeviceID( %X ) devInfo:%X", productId, deviceId,
            static_cast<unsigned>(information));
    std::vector<uint32_t> versions;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t version = 0;
        payload.GetVersion(kDeviceInfoFields + kImageEntrySize * i, &version);
        YBS_LOG_COLOUR(kDeviceColourBlue, L"Firmware for %ls( %X ) DeviceID:%X Index:%X FirmwareVersion:%X", name.c_str(),
                       productId, deviceId, i, version);
        versions.push_back(version);
    }
    YDKPtr<YBSDeviceData> device;
    if (!m_protocol->FindDevice(YBSDeviceUniqueInformation{productId, deviceId}, &device))
        return;
    device->LoadFirmware(versions);

    YDKPtr<YBSFirmware> image;
    for (uint32_t i = 0; i < count; ++i)
    {
        YDKPtr<YBSFirmware> candidate;
        if (device->GetFirmware(i, &candidate) && candidate->IsUpdateAvailable())
        {
            image = candidate;
            break;
        }
    }
    if (image.IsNull())
    {
        YBS_LOG_COLOUR(kColourGreen, L"PASSED FIRMWARE UPGRADES for %ls(%X) DeviceID:%X", name.c_str(), productId,
                       deviceId);
        *type = m_protocol->ConnectDevice(address, record);
        return;
    }
    const uint32_t version = image->GetVersion();
    if ((version & kWiredOnlyBit) == 0)
    {
        YDK_LOG(YOS_LOG_TRACE, this, L"Device Needs wired upgrade. ProductID:%X, DeviceID:%X, Addr:%X", productId,
                deviceId, static_cast<unsigned>(address));
        device->SetState(DEVICE_STATE_NEEDS_WIRED_UPGRADE);
    }
    else if (m_protocol->IsAnyUpgradeInProgress())
    {
        device->SetState(DEVICE_STATE_WAITING_FOR_UPGRADE);
        YDK_LOG(YOS_LOG_TRACE, this,
                L"Firmware Upgrade In Progress for another device. Add device to Wait State. ProductID:%X, "
                L"DeviceID:%X, Addr:%X",
                productId, deviceId, static_cast<unsigned>(address));
    }
    else if ((version & kRunModeUpgradeBit) != 0)
    {
        if (ProgramFirmware(address, image, record, type))
            YDK_LOG(YOS_LOG_TRACE, this, L"Upgrading Firmware In RunMode. ProductID:%X, DeviceID:%X, Addr:%X",
                    productId, deviceId, static_cast<unsigned>(address));
        else
        {
            YDK_LOG(YOS_LOG_ERROR, this,
                    L"Unbinding device In RunMode beacuse of Program Firmware Errors. ProductID:%X, DeviceID:%X, "
                    L"Addr:%X",
                    productId, deviceId, static_cast<unsigned>(address));
            m_protocol->UnbindDevice(address);
        }
    }
    else
    {
        YDK_LOG(YOS_LOG_TRACE, this,
                L"Upgrading Firmware by switching to Bootloader. ProductID:%X, DeviceID:%X, Addr:%X", productId,
                deviceId, static_cast<unsigned>(address));
        uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
        YBSComposeFrame(buffer, address, YBS_GROUP_BINDING, kSwitchToBootloader, nullptr, 0);
        m_protocol->Send(buffer, 0);
    }
}

void YBSDeviceCommandProcessorImpl::_HandleDeviceInFirmwareUpgradeMode(const YBSMessage& frame, uint32_t productId,
                                                                       uint32_t deviceId, YBS_HUB_RECORD** record,
                                                                       uint32_t* type)
{
    const uint16_t address = frame.GetSource();
    YDKPtr<YBSDeviceData> device;
    if (!m_protocol->FindDevice(YBSDeviceUniqueInformation{productId, deviceId}, &device))
        return;
    device->LoadFirmware({0});
    YDKPtr<YBSFirmware> image;
    if (device->GetFirmware(0, &image) && image->IsUpdateAvailable())
    {
        if (m_protocol->IsAnyUpgradeInProgress())
        {
            device->SetState(DEVICE_STATE_WAITING_FOR_UPGRADE);
            YDK_LOG(YOS_LOG_TRACE, this,
                    L"Firmware Upgrade In Progress for another device. Add device to Wait State. ProductID:%X, "
                    L"DeviceID:%X, Addr:%X",
                    productId, deviceId, static_cast<unsigned>(address));
            return;
        }
        if (ProgramFirmware(address, image, record, type))
        {
            YDK_LOG(YOS_LOG_TRACE, this, L"Upgrading Firmware in Bootloader Mode. ProductID:%X, DeviceID:%X, Addr:%X",
                    productId, deviceId, static_cast<unsigned>(address));
            return;
        }
    }
    YDK_LOG(YOS_LOG_ERROR, this,
            L"Unbinding device In Firmware Upgrade Mode beacuse of Program Firmware Errors. ProductID:%X, "
            L"DeviceID:%X, Addr:%X",
            productId, deviceId, static_cast<unsigned>(address));
    device->ModifyReadWriteOptions(1, 2);
    m_protocol->UnbindDevice(address);
}

void YBSDeviceCommandProcessorImpl::_QueueUpgradeFrame(uint16_t address, uint8_t identifier, const uint8_t* payload,
                                                       uint32_t length)
{
    Buffer buffer(YBS_FRAME_BUFFER_SIZE);
    YBSComposeFrame(buffer.data(), address, YBS_GROUP_DEVICE_FIRMWARE, identifier, payload, length);
    m_upgradeQueue.push_back(std::move(buffer));
}

bool YBSDeviceCommandProcessorImpl::ProgramFirmware(uint16_t address, YBSFirmware* firmware, YBS_HUB_RECORD** record,
                                                    uint32_t* type)
{
    YDKPtr<YBSDeviceData> device;
    const bool found = m_protocol->FindDeviceByAddress(address, &device);
    bool failed = false;
    if (!found)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to Set Firmware Upgrade In Progess for device:%X",
                static_cast<unsigned>(address));
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to Set Timeouts for DevAddr:%X", static_cast<unsigned>(address));
        failed = true;
    }
    else
    {
        device->SetUpgradeInProgress(true);
        device->SetTimeouts(kUpgradeTimeouts[0], kUpgradeTimeouts[1], kUpgradeTimeouts[2]);
    }
    if (firmware == nullptr || firmware->GetBlockCount() == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Invalid Firmware Information for device:%X", static_cast<unsigned>(address));
        failed = true;
    }
    if (failed)
    {
        if (found)
        {
            device->SetUpgradeInProgress(false);
            device->ModifyReadWriteOptions(2, 1);
            device->SetTimeouts(0, 0, 0);
        }
        return false;
    }
    m_firmware = YDKPtr<YBSFirmware>(firmware);
    *type = m_protocol->MakeUpgradeRecord(HUB_RECORD_UPGRADE_STARTED, address, 0, 0, record);
    m_upgradeQueue.clear();
    const uint8_t begin[2] = {0, 0};
    _QueueUpgradeFrame(address, kDeviceBeginUpgrade, begin, sizeof(begin));
    for (uint32_t i = 0; i < firmware->GetBlockCount(); ++i)
    {
        uint8_t block[2 + YBS_FIRMWARE_BLOCK_SIZE];
        YBSPutU16(block, static_cast<uint16_t>(i));
        std::copy(firmware->GetBlock(i), firmware->GetBlock(i) + YBS_FIRMWARE_BLOCK_SIZE, block + 2);
        _QueueUpgradeFrame(address, kDeviceFirmwareBlock, block, sizeof(block));
    }
    uint8_t verify[8];
    YBSPutU32(verify, firmware->GetCheckValue());
    YBSPutVersion(verify + 4, firmware->GetVersion());
    _QueueUpgradeFrame(address, kVerifyImage, verify, sizeof(verify));
    _QueueUpgradeFrame(address, kDeviceRunApplication, nullptr, 0);
    m_upgradeTotal = static_cast<uint32_t>(m_upgradeQueue.size());
    _SendNextUpgradeFrame(address, true);
    return true;
}

void YBSDeviceCommandProcessorImpl::_SendNextUpgradeFrame(uint16_t address, bool more)
{
    if (m_upgradeQueue.empty())
        return;
    Buffer& head = m_upgradeQueue.front();
    if (head[YBS_FRAME_IDENTIFIER] == kDeviceFirmwareBlock && !m_firmware.IsNull())
        m_firmware->SetCurrentBlock(YBSGetU16(head.data() + YBS_FRAME_PAYLOAD));
    if (more)
    {
        m_protocol->Send(head.data(), SEND_MORE_FOLLOWS);
        return;
    }
    m_protocol->Send(head.data(), 0);
    m_protocol->UnbindDevice(YBSGetU16(head.data() + YBS_FRAME_DESTINATION));
    m_upgradeQueue.clear();
    (void)address;
}

void YBSDeviceCommandProcessorImpl::_ProgressRecord(uint16_t address, YBS_HUB_RECORD** record, uint32_t* type)
{
    if (m_upgradeTotal == 0)
        return;
    const uint32_t queued = static_cast<uint32_t>(m_upgradeQueue.size());
    const uint32_t done = m_upgradeTotal > queued ? m_upgradeTotal - queued : 0;
    *type = m_protocol->MakeUpgradeRecord(HUB_RECORD_UPGRADE_PROGRESS, address, done * 100 / m_upgradeTotal, 0, record);
}

void YBSDeviceCommandProcessorImpl::_Advance(uint16_t address, YBS_HUB_RECORD** record, uint32_t* type)
{
    _ProgressRecord(address, record, type);
    _SendNextUpgradeFrame(address, true);
}

void YBSDeviceCommandProcessorImpl::_HandleFirmwareUpgradeMessageReceived(const YBSMessage& frame,
                                                                          YBS_HUB_RECORD** record, uint32_t* type)
{
    const uint16_t address = frame.GetSource();
    const YBSPayloadReader payload(frame);
    switch (frame.GetIdentifier())
    {
    case kDeviceVerifyResult:
    {
        uint8_t result = 0;
        if (!payload.GetByte(0, &result))
        {
            YBSLogMalformed(this, frame, L"verify result");
            return;
        }
        if (result == 1)
            YBS_LOG_COLOUR(kColourRed, L"FAILED FIRMWARE UPGRADE for DeviceAddr:%X", static_cast<unsigned>(address));
        if (!m_upgradeQueue.empty())
            m_upgradeQueue.pop_front();
        YDKPtr<YBSDeviceData> device;
        if (m_protocol->FindDeviceByAddress(address, &device))
        {
            device->SetTimeouts(0, 0, 0);
            device->ModifyReadWriteOptions(2, 1);
            device->SetUpgradeInProgress(false);
        }
        *type = m_protocol->MakeUpgradeRecord(HUB_RECORD_UPGRADE_FINISHED, address, 100, 0, record);
        _SendNextUpgradeFrame(address, false);
        return;
    }
    case YBS_MSG_STATUS:
    {
        uint8_t cause = 0;
        if (!payload.GetByte(1, &cause))
        {
            YBSLogMalformed(this, frame, L"upgrade status");
            return;
        }
        if (cause != 0)
        {
            _ProgressRecord(address, record, type);
            return;
        }
        if (!m_upgradeQueue.empty())
            m_upgradeQueue.pop_front();
        _Advance(address, record, type);
        return;
    }
    case kDeviceBlockConfirm:
    {
        uint16_t block = 0;
        if (!payload.GetU16(0, &block))
        {
            YBSLogMalformed(this, frame, L"block confirmation");
            return;
        }
        const uint32_t sent = m_firmware.IsNull() ? 0xFFFF : m_firmware->GetCurrentBlock();
        if (block == sent)
        {
            if (!m_upgradeQueue.empty())
                m_upgradeQueue.pop_front();
            _Advance(address, record, type);
        }
        else if (block < sent)
        {
            YDK_LOG(YOS_LOG_TRACE, this, L"Firmware upgrade Recd Block:%X for Block:%X sent - stale confirm - ignoring",
                    static_cast<unsigned>(block), sent);
            _ProgressRecord(address, record, type);
        }
        else
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Firmware upgrade Recd Block:%X for Block:%X sent",
                    static_cast<unsigned>(block), sent);
            _Advance(address, record, type);
        }
        return;
    }
    default:
        _Advance(address, record, type);
        return;
    }
}
