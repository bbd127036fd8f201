// The hub protocol's two command processors: the hub's own (set-up, hub
// firmware, channel choice, poll reports, channel queries) and the remote
// devices' (binding, device information, firmware upgrades over the radio,
// data). Every payload is read through YBSPayloadReader: a message shorter
// than its fields, or whose count needs more bytes than its length holds,
// is dropped and logged.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "YBSHubProtocolImpl.h"

class YBSPayloadReader;

// Chooses the channel from an energy scan's values: the louder half is
// never taken, quieter channels are likelier. `random` is drawn only when
// there is a choice.
uint8_t YBSChooseChannel(const std::vector<uint16_t>& energies, const std::function<uint32_t()>& random);

class YBSHubCommandProcessorImpl final : public YBSCommandProcessor
{
public:
    YBSHubCommandProcessorImpl() = default;
    ~YBSHubCommandProcessorImpl() override;

    // Runs the hub's set-up on the set-up's thread; the hub's firmware
    // records go to the callback and are freed right after.
    bool Setup(YBSHubProtocolImpl* protocol, uint32_t* productId, uint32_t* version,
               YBSHubProtocolSetupCallback* callback);
    void Reset();

    bool HandleMessage(const YBSMessage& frame, YBS_HUB_RECORD** record, uint32_t* type) override;
    bool InterceptWrite(const uint8_t* buffer) override;
    bool GetPendingEvent(YBS_HUB_RECORD** record, uint32_t* type) override;

    bool HandleResponse(const YBSMessage& frame);
    uint8_t GetChannel() const { return m_channel; }

private:
    enum Mode : uint32_t
    {
        MODE_APPLICATION = 0,
        MODE_BOOTLOADER = 1,
        MODE_UNKNOWN = 2
    };

    bool _Fail();
    void _Report(YBSHubProtocolSetupCallback* callback, uint32_t type, uint32_t value);
    bool _Command(uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload, bool ignoreAnswer);
    bool _SendAndWait(const uint8_t* buffer, bool ignoreAnswer);
    bool _SetHubState(uint8_t state);
    bool _ScanAndSetChannel();
    bool _ProgramFirmware(YBSHubProtocolSetupCallback* callback);
    bool _HandleHubResponses(const YBSMessage& frame, const YBSPayloadReader& payload);
    bool _HandleFugResponses(const YBSMessage& frame, const YBSPayloadReader& payload);
    bool _HandleStatus(const YBSMessage& frame, const YBSPayloadReader& payload, bool logOthers);
    bool _ChooseChannel(const YBSMessage& frame, const YBSPayloadReader& payload);
    uint16_t _Destination(uint8_t group) const;

    YBSHubProtocolImpl* m_protocol = nullptr;
    uint32_t m_productId = 0;
    uint32_t m_deviceId = 0;
    uint16_t m_hubAddress = 0;
    uint16_t m_panId = 0;
    uint32_t m_version = 0;
    uint8_t m_channel = 1;
    uint32_t m_mode = MODE_UNKNOWN;
    std::mutex m_lock;
    bool m_ready = false;
    std::deque<uint16_t> m_channelQueries;
    YDKPtr<YBSFirmware> m_firmware;
    uint32_t m_upgradeAttempts = 0;
};

class YBSDeviceCommandProcessorImpl final : public YBSCommandProcessor
{
public:
    YBSDeviceCommandProcessorImpl();
    ~YBSDeviceCommandProcessorImpl() override;

    bool Attach(YBSHubProtocolImpl* protocol);
    void Detach();

    bool HandleMessage(const YBSMessage& frame, YBS_HUB_RECORD** record, uint32_t* type) override;
    bool InterceptWrite(const uint8_t*) override { return false; }
    bool GetPendingEvent(YBS_HUB_RECORD**, uint32_t*) override { return false; }

    bool ProgramFirmware(uint16_t address, YBSFirmware* firmware, YBS_HUB_RECORD** record, uint32_t* type);

private:
    typedef std::vector<uint8_t> Buffer;

    uint32_t _HandleBindRequest(const YBSMessage& frame, YBS_HUB_RECORD** record);
    void _ComposeAndSendBindAccept(uint32_t productId, uint32_t deviceId);
    void _HandleBindConfirm(const YBSMessage& frame);
    void _HandleDeviceInfo(const YBSMessage& frame, YBS_HUB_RECORD** record, uint32_t* type);
    void _HandleDeviceInRunMode(const YBSMessage& frame, const YBSPayloadReader& payload, uint32_t productId,
                                uint32_t deviceId, uint32_t count, YBS_HUB_RECORD** record, uint32_t* type);
    void _HandleDeviceInFirmwareUpgradeMode(const YBSMessage& frame, uint32_t productId, uint32_t deviceId,
                                            YBS_HUB_RECORD** record, uint32_t* type);
    void _HandleFirmwareUpgradeMessageReceived(const YBSMessage& frame, YBS_HUB_RECORD** record, uint32_t* type);
    void _SendNextUpgradeFrame(uint16_t address, bool more);
    void _ProgressRecord(uint16_t address, YBS_HUB_RECORD** record, uint32_t* type);
    void _Advance(uint16_t address, YBS_HUB_RECORD** record, uint32_t* type);
    void _QueueUpgradeFrame(uint16_t address, uint8_t identifier, const uint8_t* payload, uint32_t length);

    YBSHubProtocolImpl* m_protocol = nullptr;
    uint8_t m_lastAddressByte = 0;
    uint32_t m_lastReportTime = 0;
    std::deque<Buffer> m_upgradeQueue;
    uint32_t m_upgradeTotal = 0;
    YDKPtr<YBSFirmware> m_firmware;
};
