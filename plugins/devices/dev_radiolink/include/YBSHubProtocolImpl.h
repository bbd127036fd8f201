// The hub protocol of one hub connection: the registry of the remote
// devices behind the hub, the transport (message processor) and the two
// command processors every received frame is offered to, the hub's first.
//
// Threads: Setup on the device source's thread; ReadEvent, Write and
// FreeRecord on the hub device's; the send thread calls the transport
// callbacks. The device lock guards the map only; each record has its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "YBSDeviceData.h"
#include "YBSHubProtocol.h"
#include "YBSMessageProcessor.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

class YBSClock;
class YBSFirmware;

// How long a set-up command waits for an accepted answer on the clock.
constexpr uint32_t YBS_SETUP_ANSWER_LIMIT = 3000;
// What a frame built from a data record carries from the group byte on.
constexpr uint32_t YBS_WRITE_RECORD_MAX_BYTES = YBS_FRAME_BUFFER_SIZE - YBS_FRAME_GROUP;

// Device kinds handed to the hub device, by the class in bits 16-23 of the
// product identifier.
uint32_t YBSGetDeviceKind(uint32_t productId);

// A new record of `size` bytes (at least 8), zeroed, with type and size set.
YBS_HUB_RECORD* YBSAllocateRecord(uint32_t type, uint32_t size);
void YBSFreeRecord(YBS_HUB_RECORD* record);
void YBSPutRecordWord(YBS_HUB_RECORD* record, uint32_t index, uint32_t value);

// Hands a dropped message to the log (level 2) with its source and kind.
void YBSLogMalformed(const void* object, const YBSMessage& frame, const wchar_t* what);

struct YBSDeviceUniqueInformation
{
    uint32_t productId;
    uint32_t deviceId;
    bool operator<(const YBSDeviceUniqueInformation& other) const
    {
        return productId != other.productId ? productId < other.productId : deviceId < other.deviceId;
    }
    bool operator==(const YBSDeviceUniqueInformation& other) const
    {
        return productId == other.productId && deviceId == other.deviceId;
    }
};

// What the protocol offers each received frame to, and each written frame.
class YBSCommandProcessor
{
public:
    virtual ~YBSCommandProcessor() {}
    // True when the processor takes the frame; it may then produce a record.
    virtual bool HandleMessage(const YBSMessage& frame, YBS_HUB_RECORD** record, uint32_t* type) = 0;
    // True when the processor takes the 125-byte buffer instead of the radio.
    virtual bool InterceptWrite(const uint8_t* buffer) = 0;
    virtual bool GetPendingEvent(YBS_HUB_RECORD** record, uint32_t* type) = 0;
};

class YBSHubProtocolImpl final : public YDKCounted<YBSHubProtocol>, public YBSMessageProcessorCallback
{
public:
    // A null clock is the system clock.
    explicit YBSHubProtocolImpl(YBSClock* clock = nullptr);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, YOSList** versions,
                  YBSHubProtocolSetupCallback* callback) override;
    YOSBOOL Shutdown() override;
    uint32_t ReadEvent(YBS_HUB_RECORD** out) override;
    void FreeRecord(YBS_HUB_RECORD* record) override;
    YOSBOOL Write(const YBS_HUB_RECORD* record) override;

    // The channel draw; by default a generator seeded from getrandom.
    void SetRandomSource(std::function<uint32_t()> source);
    uint32_t NextRandom();
    YBSClock* GetClock() const { return m_clock; }
    YBSMessageProcessor& GetMessageProcessor() { return m_processor; }

    // For the command processors.
    bool Send(const uint8_t* buffer, uint32_t options);
    // YBS_RECEIVE_* of the transport; `limit` bounds a blocking read.
    uint32_t ReceiveFrame(YBSMessage** out, bool blocking, uint32_t limit = 0);
    uint16_t GetHubAddress() override { return m_hubAddress.load(); }
    uint16_t GetPanId() override { return m_panId.load(); }
    uint32_t GetHubDeviceId() const { return m_hubDeviceId.load(); }
    // Set when the hub tells who it is.
    void SetHubIdentity(uint32_t deviceId, uint16_t address, uint16_t panId);
    uint32_t MakeDataRecord(const YBSMessage& frame, YBS_HUB_RECORD** out);
    void SendUnbind(uint16_t address);

    bool FindDevice(const YBSDeviceUniqueInformation& key, YBSDeviceData** out);
    bool FindDeviceByAddress(uint16_t address, YBSDeviceData** out);
    bool DeviceExists(uint32_t productId, uint32_t deviceId);
    bool AddDevice(uint32_t productId, uint32_t deviceId);
    uint32_t RemoveDevice(uint32_t productId, uint32_t deviceId, YBS_HUB_RECORD** out);
    bool FindAddress(uint16_t address, YBSDeviceUniqueInformation* out);
    bool IsAnyUpgradeInProgress();
    void UnbindDevice(uint16_t address);
    uint32_t ConnectDevice(uint16_t address, YBS_HUB_RECORD** out);
    void SetDevicePoll(uint16_t address);
    void CheckDevices(YBS_HUB_RECORD** out, uint32_t* type);
    bool ApproveBind(uint32_t productId, uint32_t deviceId);

    uint32_t MakeBindRequestRecord(uint32_t productId, uint32_t deviceId, YBS_HUB_RECORD** out);
    uint32_t MakeWiredUpgradeRecord(uint32_t productId, uint32_t deviceId, YBS_HUB_RECORD** out);
    // With a hub product (non-zero) the record describes the hub.
    uint32_t MakeFailedRecord(uint32_t productId, uint32_t deviceId, uint32_t hubProduct, YBS_HUB_RECORD** out);
    uint32_t MakeUpgradeRecord(uint32_t type, uint16_t address, uint32_t value, uint32_t hubProduct,
                               YBS_HUB_RECORD** out);

    // YBSMessageProcessorCallback, by address.
    bool GetTimeouts(uint16_t address, uint32_t* poll, uint32_t* wake, uint32_t* response) override;
    bool IsAddressKnown(uint16_t address) override;
    bool SetDisconnect(uint16_t address) override;
    bool IsFrameAccepted(const YBSMessage& frame) override;

private:
    ~YBSHubProtocolImpl() override;

    YBSClock* const m_clock;
    std::atomic<uint32_t> m_hubDeviceId{0};
    uint32_t m_rogueCounter = 0;
    std::atomic<uint16_t> m_hubAddress{0};
    std::atomic<uint16_t> m_panId{0};
    YBSMessageProcessor m_processor;
    std::vector<std::unique_ptr<YBSCommandProcessor>> m_processors;
    std::recursive_mutex m_deviceLock;
    std::map<YBSDeviceUniqueInformation, YDKPtr<YBSDeviceData>> m_devices;
    std::mutex m_randomLock;
    std::function<uint32_t()> m_random;
    std::mt19937 m_generator;
};

class YBSHubProtocolFactoryImpl final : public YDKCounted<YBSHubProtocolFactory>
{
public:
    YBSHubProtocolFactoryImpl() = default;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetVersion() override { return 0x10000; }
    YOSBOOL CreateProtocol(YBSHubProtocol** out) override;

private:
    ~YBSHubProtocolFactoryImpl() override = default;
};
