// Stand-ins the hub transport's tests, fuzz targets and benchmarks share: a
// clock the caller drives, and the hub protocol as the message processor
// sees it, with real device records.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "YBSClock.h"
#include "YBSDeviceData.h"
#include "YBSMessageProcessor.h"

namespace ybstest
{
constexpr uint16_t kPan = 0x3412;
constexpr uint16_t kHub = 0x5600;

// Time moves only when the test moves it. Waits end when their event is set
// or when the test has moved the clock past their end.
class ManualClock final : public YBSClock
{
public:
    explicit ManualClock(uint32_t start = 100000) : m_now(start) {}
    uint32_t GetTickCount() override;
    bool Wait(YOSThreadEvent* event, uint32_t milliseconds) override;

    void Advance(uint32_t milliseconds);
    // Waits until a thread waits on the clock, and answers the duration it
    // asked for.
    bool WaitForWaiter(uint32_t* milliseconds, std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Waits until `count` waits have begun and the last is still waiting.
    bool WaitForWaits(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Moves the clock to the end of the current wait and waits until the
    // waiter has left it.
    bool ExpireWait(uint32_t* milliseconds = nullptr);
    // Every duration asked for, in order.
    std::vector<uint32_t> Waits();
    // A thread waits on the clock now.
    bool Waiting();
    // How often a waiter looked at its event and found it not set.
    uint64_t Polls();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint32_t m_now;
    bool m_waiting = false;
    uint64_t m_generation = 0;
    uint64_t m_polls = 0;
    uint32_t m_waitStart = 0;
    uint32_t m_waitLength = 0;
    std::vector<uint32_t> m_waits;
};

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
