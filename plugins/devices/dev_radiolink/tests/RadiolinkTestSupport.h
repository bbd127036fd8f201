// What the hub transport's tests share besides the stand-ins: a core with
// the kit bound and a recording logger, and a hub link: a message processor
// started on one end of a socketpair, the hub simulator on the other, and a
// thread reading frames as the hub device's thread does.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RadiolinkFakes.h"
#include "RecordingLogger.h"
#include "TestInstallation.h"
#include "YBSClock.h"
#include "YBSDeviceData.h"
#include "YBSHubSimulator.h"
#include "YBSKitTest.h"
#include "YBSMessageProcessor.h"
#include "YBSSocketConnection.h"

namespace ybstest
{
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

// Intel HEX text of the bytes: data records of `perRecord` bytes from
// address 0, each address field counted on; with `extended`, an extended
// linear address record before every data record; then the end record.
std::string HexText(const std::vector<uint8_t>& data, size_t perRecord = 16, bool extended = false);
// `count` bytes counting up from `first`.
std::vector<uint8_t> Bytes(size_t count, uint8_t first = 1);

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
