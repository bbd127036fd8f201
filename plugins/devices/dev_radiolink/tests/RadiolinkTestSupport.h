// What the hub transport's tests share: a clock the test drives, a fake of
// the hub protocol as the message processor sees it (with real device
// records), and a hub link: a message processor started on one end of a
// socketpair, the hub simulator on the other, and a thread reading frames
// as the hub device's thread does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RecordingLogger.h"
#include "TestInstallation.h"
#include "YBSClock.h"
#include "YBSDeviceData.h"
#include "YBSHubSimulator.h"
#include "YBSMessageProcessor.h"
#include "YBSSocketConnection.h"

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

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    uint32_t m_now;
    bool m_waiting = false;
    uint64_t m_generation = 0;
    uint32_t m_waitStart = 0;
    uint32_t m_waitLength = 0;
    std::vector<uint32_t> m_waits;
};

// The hub protocol as the message processor sees it: PAN identifier and hub
// address, and device records by address.
class FakeHubProtocol final : public YBSMessageProcessorCallback
{
public:
    explicit FakeHubProtocol(YBSClock* clock) : m_clock(clock) {}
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

// A core in a temporary installation with the kit bound to it and its
// logger replaced by a recording one.
class KitTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs before the core is made.
    virtual void PrepareInstallation() {}

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    yoreltest::RecordingLogger m_log;
};

// One simulated hub connection with a processor started on it and a reader
// thread taking every frame the processor accepts.
class HubLink
{
public:
    // With `faulty`, the processor's stream is wrapped in a FaultyIO.
    HubLink(YBSClock* clock, FakeHubProtocol* protocol, bool faulty = false);
    ~HubLink();

    YBSMessageProcessor& Processor() { return m_processor; }
    HubSimulator& Simulator() { return *m_simulator; }
    FaultyIO* Faults() { return m_faulty.Get(); }
    bool Started() const { return m_started; }

    // Starts the thread that calls ReceiveFrame (not blocking) in a loop.
    void StartReading();
    // Frames accepted so far, as their 128 bytes.
    std::vector<Frame> Received();
    bool WaitForReceived(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Queues a frame built from its fields (destination, group, identifier, payload).
    bool Send(uint16_t destination, uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload,
              uint32_t options = 0);

private:
    SocketPair m_pair;
    YDKPtr<SocketIO> m_stream;
    YDKPtr<FaultyIO> m_faulty;
    YDKPtr<StreamConnection> m_connection;
    std::unique_ptr<HubSimulator> m_simulator;
    YBSMessageProcessor m_processor;
    bool m_started = false;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Frame> m_received;
};

// A frame written by the host, read back as the sequence-free fields tests compare.
inline uint8_t GroupOf(const Frame& frame)
{
    return frame[9];
}
inline uint8_t IdentifierOf(const Frame& frame)
{
    return frame[10];
}
inline uint16_t DestinationOf(const Frame& frame)
{
    return static_cast<uint16_t>(frame[5] | frame[6] << 8);
}
inline bool PendingOf(const Frame& frame)
{
    return (frame[0] & 0x10) != 0;
}
} // namespace ybstest
