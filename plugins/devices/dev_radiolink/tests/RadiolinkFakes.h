// Stand-ins the hub transport's tests, fuzz targets and benchmarks share:
// the hub protocol as the message processor sees it, with real device
// records (the clock they drive is the device stack's test clock).
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "YBSManualClock.h"
#include "YBSDeviceData.h"
#include "YBSMessageProcessor.h"

namespace ybstest
{
constexpr uint16_t kPan = 0x3412;
constexpr uint16_t kHub = 0x5600;

// The hub protocol as the message processor sees it: PAN identifier and hub
// address, and device records by address.
class FakeHubProtocol final : public YBSMessageProcessorCallback
{
public:
    // A null clock is the system clock.
    explicit FakeHubProtocol(YBSClock* clock = nullptr) : m_clock(clock) {}
    // A record for a device at the address; its product and device
    // identifiers are 0x01050000 + address and address.
    YBSDeviceData* AddDevice(uint16_t address);
    YBSDeviceData* Device(uint16_t address);
    std::vector<uint16_t> Disconnected();

    uint16_t GetPanId() override { return kPan; }
    uint16_t GetHubAddress() override { return kHub; }
    bool GetTimeouts(uint16_t address, uint32_t* poll, uint32_t* wake, uint32_t* response) override;
    bool IsAddressKnown(uint16_t address) override;
    bool SetDisconnect(uint16_t address) override;
    bool IsFrameAccepted(const YBSMessage& frame) override;

private:
    YBSClock* m_clock;
    std::mutex m_lock;
    std::map<uint16_t, YDKPtr<YBSDeviceData>> m_devices;
    std::vector<uint16_t> m_disconnected;
};
} // namespace ybstest
