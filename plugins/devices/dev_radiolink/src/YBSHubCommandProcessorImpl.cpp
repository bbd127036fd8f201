#include <algorithm>
#include <string>
#include <utility>

#include "YBSClock.h"
#include "YBSCommandProcessors.h"
#include "YBSFirmware.h"
#include "YDKGlobals.h"
#include "YDKMiniDeviceInfo.h"

namespace
{
// Hub commands (group 0x80) and bootloader commands (group 0x81).
constexpr uint8_t kSetHubState = 0x82;
constexpr uint8_t kQueryHubInfo = 0xC6;
constexpr uint8_t kSetNetworkIdentity = 0x81;
constexpr uint8_t kEnergyScan = 0xC4;
constexpr uint8_t kSetChannel = 0x85;
constexpr uint8_t kEnterBootloader = 0x28;
constexpr uint8_t kQueryBootloaderInfo = 0xC1;
constexpr uint8_t kBeginUpgrade = 0x82;
constexpr uint8_t kFirmwareBlock = 0xC3;
constexpr uint8_t kVerifyFirmware = 0xC4;
constexpr uint8_t kRunApplication = 0x25;
// Hub answers.
constexpr uint8_t kEnergyScanResult = 0x04;
constexpr uint8_t kHubInfo = 0x06;
constexpr uint8_t kBootloaderInfo = 0x01;
constexpr uint8_t kBlockConfirm = 0x03;
constexpr uint8_t kVerifyResult = 0x04;
// The energy scan's duration, 500.
constexpr uint8_t kScanDuration[] = {0xF4, 0x01};
constexpr uint32_t kMaxUpgradeAttempts = 5;
constexpr uint32_t kProductTop = 0x01000000;
constexpr uint32_t kColourBlue = 0xFF0000FE;

// The product identifier from its low three bytes in a payload.
bool YBSReadProduct(const YBSPayloadReader& payload, uint32_t* product)
{
    uint8_t bytes[3];
    if (!payload.GetBytes(0, bytes, 3))
        return false;
    *product = kProductTop | uint32_t(bytes[2]) << 16 | YBSGetU16(bytes);
    return true;
}

std::wstring YBSPackageName(uint32_t product)
{
    YDKPtr<YDKMiniDeviceInfo> info;
    if (!g_oRoot.IsNull() && YDKMiniDeviceInfo::Create(g_oRoot, product, &info) && !info.IsNull())
        return info->GetName();
    return L" ";
}
} // namespace

uint8_t YBSChooseChannel(const std::vector<uint16_t>& energies, const std::function<uint32_t()>& random)
{
    const size_t n = energies.size();
    if (n <= 1)
        return 0;
    std::vector<std::pair<uint32_t, uint32_t>> pairs; // energy, channel
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t e = energies[i];
        if ((e & 0x8000) != 0)
            e = (e & 0x7FFF) * 512;
        pairs.emplace_back(e, static_cast<uint32_t>(i));
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const std::pair<uint32_t, uint32_t>& a, const std::pair<uint32_t, uint32_t>& b) {
                         return a.first < b.first;
                     });
    const size_t m = (n + 1) / 2;
    uint64_t max = 0, sum = 0;
    for (size_t i = 0; i < m; ++i)
    {
        max = std::max<uint64_t>(max, pairs[i].first);
        sum += pairs[i].first;
    }
    // Every weight is at least 1, so the total is never 0.
    const uint64_t total = m * (max + 1) - sum;
    const uint64_t r = random() % total;
    uint64_t running = 0;
    for (size_t i = 0; i < m; ++i)
    {
        running += max + 1 - pairs[i].first;
        if (running > r)
            return static_cast<uint8_t>(pairs[i].second);
    }
    return static_cast<uint8_t>(pairs[m - 1].second);
}

YBSHubCommandProcessorImpl::~YBSHubCommandProcessorImpl()
{
    Reset();
}

void YBSHubCommandProcessorImpl::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_channelQueries.clear();
    m_firmware.Release();
    m_ready = false;
    m_protocol = nullptr;
}

bool YBSHubCommandProcessorImpl::_Fail()
{
    Reset();
    return false;
}

void YBSHubCommandProcessorImpl::_Report(YBSHubProtocolSetupCallback* callback, uint32_t type, uint32_t value)
{
    YBS_HUB_RECORD* record = nullptr;
    if (type == HUB_RECORD_DEVICE_FAILED)
        m_protocol->MakeFailedRecord(0, 0, m_productId, &record);
    else
        m_protocol->MakeUpgradeRecord(type, 0, value, m_productId, &record);
    if (record == nullptr)
        return;
    if (callback != nullptr)
        callback->OnSetupRecord(record);
    m_protocol->FreeRecord(record);
}

uint16_t YBSHubCommandProcessorImpl::_Destination(uint8_t group) const
{
    return group == YBS_GROUP_HUB_BOOTLOADER ? 0 : m_hubAddress;
}

bool YBSHubCommandProcessorImpl::_Command(uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload,
                                          bool ignoreAnswer)
{
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
    if (!YBSComposeFrame(buffer, _Destination(group), group, identifier, payload.data(),
                         static_cast<uint32_t>(payload.size())))
        return false;
    return _SendAndWait(buffer, ignoreAnswer);
}

bool YBSHubCommandProcessorImpl::_SendAndWait(const uint8_t* buffer, bool ignoreAnswer)
{
    const uint32_t options = SEND_ONCE | (m_mode == MODE_BOOTLOADER ? SEND_NO_NETWORK_ADDRESS : 0);
    if (!m_protocol->Send(buffer, options))
        return false;
    YDKPtr<YBSMessage> frame;
    const uint32_t result = m_protocol->ReceiveFrame(&frame, true, YBS_SETUP_ANSWER_LIMIT);
    // A failed stream counts as done: the later steps and the reading see it.
    if (result == YBS_RECEIVE_FAILED)
        return true;
    if (result != YBS_RECEIVE_FRAME)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"No answer from the hub to CmdGrp:%X, MsgID:%X within %u ms",
                static_cast<unsigned>(buffer[YBS_FRAME_GROUP]), static_cast<unsigned>(buffer[YBS_FRAME_IDENTIFIER]),
                YBS_SETUP_ANSWER_LIMIT);
        return false;
    }
    return ignoreAnswer || HandleResponse(*frame);
}

bool YBSHubCommandProcessorImpl::_SetHubState(uint8_t state)
{
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
    YBSComposeFrame(buffer, _Destination(YBS_GROUP_HUB), YBS_GROUP_HUB, kSetHubState, &state, 1);
    const uint32_t options = SEND_ONCE | (m_mode == MODE_BOOTLOADER ? SEND_NO_NETWORK_ADDRESS : 0);
    if (!m_protocol->Send(buffer, options))
        return false;
    YBSClock* clock = m_protocol->GetClock();
    const uint32_t start = clock->GetTickCount();
    for (;;)
    {
        const uint32_t spent = clock->GetTickCount() - start;
        if (spent >= YBS_SETUP_ANSWER_LIMIT)
            break;
        YDKPtr<YBSMessage> frame;
        const uint32_t result = m_protocol->ReceiveFrame(&frame, true, YBS_SETUP_ANSWER_LIMIT - spent);
        if (result == YBS_RECEIVE_FAILED)
            return false;
        if (result != YBS_RECEIVE_FRAME)
            break;
        const YBSPayloadReader payload(*frame);
        uint8_t answered = 0;
        if (frame->GetIdentifier() != YBS_MSG_STATUS || !payload.GetByte(0, &answered) || answered != kSetHubState)
            continue;
        if (frame->GetGroup() == YBS_GROUP_HUB)
            return true;
        if (frame->GetGroup() == YBS_GROUP_HUB_BOOTLOADER)
        {
            m_mode = MODE_BOOTLOADER;
            return true;
        }
    }
    YDK_LOG(YOS_LOG_ERROR, this, L"No answer from the hub to Set Hub State %u within %u ms",
            static_cast<unsigned>(state), YBS_SETUP_ANSWER_LIMIT);
    return false;
}

bool YBSHubCommandProcessorImpl::Setup(YBSHubProtocolImpl* protocol, uint32_t* productId, uint32_t* version,
                                       YBSHubProtocolSetupCallback* callback)
{
    if (protocol == nullptr)
        return false;
    m_protocol = protocol;
    _SetHubState(0);

    if (!_Command(YBS_GROUP_HUB, kQueryHubInfo, {}, false))
        return _Fail();
    if (m_mode == MODE_BOOTLOADER && !_Command(YBS_GROUP_HUB_BOOTLOADER, kQueryBootloaderInfo, {}, false))
        return _Fail();
    if (m_mode == MODE_UNKNOWN)
        return _Fail();

    const std::wstring name = YBSPackageName(m_productId);
    if (!g_oDebug.IsNull())
        g_oDebug->LogFormat(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, YOS_LOG_STATUS, YOS_LOG_FLAG_SHARED,
                            kColourBlue, this, L"Firmware for %ls( %X ) DeviceID:%X Index:0 FirmwareVersion:%X",
                            name.c_str(), m_productId, m_deviceId, m_version);

    m_firmware.Attach(new YBSFirmware(0));
    const bool update = m_firmware->LoadWithFallback(m_productId, m_version);

    if (m_mode == MODE_BOOTLOADER)
    {
        if (!update)
            return _Fail();
        _Report(callback, HUB_RECORD_UPGRADE_BEGIN, 0);
        for (;;)
        {
            const bool programmed = _ProgramFirmware(callback);
            _Report(callback, HUB_RECORD_UPGRADE_FINISHED, 100);
            if (++m_upgradeAttempts > kMaxUpgradeAttempts)
            {
                YDK_LOG(YOS_LOG_ERROR, this, L"Firmware update failed for ProductID:%X, FirmwareUpgradeCount:%d",
                        m_productId, static_cast<int>(m_upgradeAttempts));
                _Report(callback, HUB_RECORD_DEVICE_FAILED, 0);
                return _Fail();
            }
            // Reprogrammed or not, this set-up ends: the hub restarts.
            if (programmed)
                return _Fail();
        }
    }
    if (update)
    {
        _Report(callback, HUB_RECORD_UPGRADE_BEGIN, 0);
        _Command(YBS_GROUP_HUB, kEnterBootloader, {}, true);
        return _Fail();
    }

    uint8_t identity[4];
    YBSPutU16(identity, m_panId);
    YBSPutU16(identity + 2, m_hubAddress);
    if (!_Command(YBS_GROUP_HUB, kSetNetworkIdentity, std::vector<uint8_t>(identity, identity + 4), false) ||
        !_ScanAndSetChannel() || !_SetHubState(1))
        return _Fail();

    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ready = true;
    }
    *productId = m_productId;
    *version = m_version;
    m_upgradeAttempts = 0;
    return true;
}

bool YBSHubCommandProcessorImpl::_ScanAndSetChannel()
{
    if (!_Command(YBS_GROUP_HUB, kEnergyScan, std::vector<uint8_t>(kScanDuration, kScanDuration + 2), false))
        return false;
    YDK_LOG(YOS_LOG_TRACE, this, L"Hub Channel: %d", static_cast<int>(m_channel));
    return _Command(YBS_GROUP_HUB, kSetChannel, {m_channel}, false);
}

bool YBSHubCommandProcessorImpl::_ProgramFirmware(YBSHubProtocolSetupCallback* callback)
{
    _Report(callback, HUB_RECORD_UPGRADE_STARTED, 0);
    if (!_Command(YBS_GROUP_HUB_BOOTLOADER, kBeginUpgrade, {0, 0}, false))
        return false;
    const uint32_t count = m_firmware->GetBlockCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        _Report(callback, HUB_RECORD_UPGRADE_PROGRESS, i * 100 / count);
        std::vector<uint8_t> payload(2 + YBS_FIRMWARE_BLOCK_SIZE);
        YBSPutU16(payload.data(), static_cast<uint16_t>(i));
        const uint8_t* block = m_firmware->GetBlock(i);
        std::copy(block, block + YBS_FIRMWARE_BLOCK_SIZE, payload.begin() + 2);
        m_firmware->SetCurrentBlock(i);
        if (!_Command(YBS_GROUP_HUB_BOOTLOADER, kFirmwareBlock, payload, false))
            return false;
    }
    std::vector<uint8_t> verify(8);
    YBSPutU32(verify.data(), m_firmware->GetCheckValue());
    YBSPutVersion(verify.data() + 4, m_firmware->GetVersion());
    if (!_Command(YBS_GROUP_HUB_BOOTLOADER, kVerifyFirmware, verify, false))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed Firmware Upgrade");
        return false;
    }
    _Command(YBS_GROUP_HUB_BOOTLOADER, kRunApplication, {}, true);
    return true;
}

bool YBSHubCommandProcessorImpl::HandleMessage(const YBSMessage& frame, YBS_HUB_RECORD** record, uint32_t* type)
{
    *record = nullptr;
    *type = 0;
    if (frame.GetGroup() != YBS_GROUP_HUB && frame.GetGroup() != YBS_GROUP_HUB_BOOTLOADER)
        return false;
    HandleResponse(frame);
    return true;
}

bool YBSHubCommandProcessorImpl::InterceptWrite(const uint8_t* buffer)
{
    if (buffer[YBS_FRAME_GROUP] != YBS_GROUP_CHANNEL || buffer[YBS_FRAME_IDENTIFIER] != 0xC0)
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_channelQueries.push_back(YBSGetU16(buffer + YBS_FRAME_DESTINATION));
    return true;
}

bool YBSHubCommandProcessorImpl::GetPendingEvent(YBS_HUB_RECORD** record, uint32_t* type)
{
    uint16_t address = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_ready || m_channelQueries.empty())
            return false;
        address = m_channelQueries.front();
        m_channelQueries.pop_front();
    }
    if (address == 0 || m_protocol == nullptr)
        return false;
    YDKPtr<YBSMessage> answer;
    answer.Attach(new YBSMessage());
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
    YBSComposeFrame(buffer, m_hubAddress, YBS_GROUP_CHANNEL, 0x00, &m_channel, 1);
    answer->InitFromBuffer(buffer, m_panId, address, false);
    *type = m_protocol->MakeDataRecord(*answer, record);
    return true;
}

bool YBSHubCommandProcessorImpl::HandleResponse(const YBSMessage& frame)
{
    const YBSPayloadReader payload(frame);
    if (frame.GetGroup() == YBS_GROUP_HUB)
        return _HandleHubResponses(frame, payload);
    if (frame.GetGroup() == YBS_GROUP_HUB_BOOTLOADER)
        return _HandleFugResponses(frame, payload);
    return false;
}

bool YBSHubCommandProcessorImpl::_HandleStatus(const YBSMessage& frame, const YBSPayloadReader& payload,
                                               bool logOthers)
{
    uint8_t answered = 0;
    uint8_t cause = 0;
    if (!payload.GetByte(0, &answered) || !payload.GetByte(1, &cause))
    {
        YBSLogMalformed(this, frame, L"hub status");
        return false;
    }
    if (cause == 0)
        return true;
    if (answered == kQueryHubInfo)
    {
        m_mode = MODE_BOOTLOADER;
        return true;
    }
    if (logOthers)
        YDK_LOG(YOS_LOG_ERROR, this, L"Received Status HubCmd for id:%X, Cause:%X", static_cast<unsigned>(answered),
                static_cast<unsigned>(cause));
    return false;
}

bool YBSHubCommandProcessorImpl::_ChooseChannel(const YBSMessage& frame, const YBSPayloadReader& payload)
{
    uint8_t count = 0;
    if (!payload.GetByte(2, &count) || !payload.Has(3, 2u * count))
    {
        YBSLogMalformed(this, frame, L"energy scan result");
        return false;
    }
    std::vector<uint16_t> energies(count);
    for (uint32_t i = 0; i < count; ++i)
        payload.GetU16(3 + 2 * i, &energies[i]);
    YBSHubProtocolImpl* protocol = m_protocol;
    m_channel = YBSChooseChannel(energies, [protocol] { return protocol->NextRandom(); });
    return true;
}

bool YBSHubCommandProcessorImpl::_HandleHubResponses(const YBSMessage& frame, const YBSPayloadReader& payload)
{
    switch (frame.GetIdentifier())
    {
    case kEnergyScanResult:
        return _ChooseChannel(frame, payload);
    case 0x05:
    case YBS_MSG_TRANSMIT_STATUS:
        return true;
    case kHubInfo:
    {
        uint32_t product = 0, device = 0, version = 0;
        if (!YBSReadProduct(payload, &product) || !payload.GetU32(3, &device) || !payload.GetVersion(8, &version))
        {
            YBSLogMalformed(this, frame, L"hub information");
            return false;
        }
        m_productId = product;
        m_deviceId = device;
        m_panId = static_cast<uint16_t>(device);
        m_hubAddress = static_cast<uint16_t>(((device >> 16) & 0xFF) << 8);
        m_mode = MODE_APPLICATION;
        m_version = version;
        m_protocol->SetHubIdentity(m_deviceId, m_hubAddress, m_panId);
        return true;
    }
    case YBS_MSG_DEVICE_POLLED:
    case YBS_MSG_DEVICE_POLLED_2:
    {
        uint16_t pan = 0, address = 0;
        if (!payload.GetU16(0, &pan) || !payload.GetU16(2, &address))
        {
            YBSLogMalformed(this, frame, L"poll report");
            return true;
        }
        if (m_mode == MODE_APPLICATION && pan != YBS_PAN_BROADCAST)
            m_protocol->SetDevicePoll(address);
        return true;
    }
    case YBS_MSG_STATUS:
        return _HandleStatus(frame, payload, true);
    default:
        YDK_LOG(YOS_LOG_ERROR, this, L"Unsupported Hub Response. MsgID:%X",
                static_cast<unsigned>(frame.GetIdentifier()));
        return false;
    }
}

bool YBSHubCommandProcessorImpl::_HandleFugResponses(const YBSMessage& frame, const YBSPayloadReader& payload)
{
    switch (frame.GetIdentifier())
    {
    case kBootloaderInfo:
    {
        uint32_t product = 0;
        if (!YBSReadProduct(payload, &product))
        {
            YBSLogMalformed(this, frame, L"bootloader information");
            return false;
        }
        m_productId = product;
        m_mode = MODE_BOOTLOADER;
        return true;
    }
    case kBlockConfirm:
    {
        uint16_t block = 0;
        if (!payload.GetU16(0, &block))
        {
            YBSLogMalformed(this, frame, L"block confirmation");
            return false;
        }
        return !m_firmware.IsNull() && block == m_firmware->GetCurrentBlock();
    }
    case kVerifyResult:
    {
        uint8_t result = 0;
        uint32_t check = 0;
        if (!payload.GetByte(0, &result) || !payload.GetU32(1, &check))
        {
            YBSLogMalformed(this, frame, L"verify result");
            return false;
        }
        return result == 0 && !m_firmware.IsNull() && check == m_firmware->GetCheckValue();
    }
    case YBS_MSG_STATUS:
        return _HandleStatus(frame, payload, false);
    default:
        YDK_LOG(YOS_LOG_ERROR, this, L"Unsupported Fug Response. MsgID:%X",
                static_cast<unsigned>(frame.GetIdentifier()));
        return false;
    }
}
