// What the hub benchmarks share: the hub protocol on one end of a
// socketpair and a virtual hub on the other, set up on a clock that stands
// still (so no pen falls silent), and 10,000 data frames of 32 pens.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "YBSHubProtocolImpl.h"
#include "YBSManualClock.h"
#include "YBSSocketConnection.h"
#include "YBSVirtualHub.h"
#include "YDKGlobals.h"
#include "YOSThreadImpl.h"

namespace benchhub
{
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 10000;
constexpr uint32_t kDevices = 32;
constexpr uint32_t kFirstDevice = 0xB00;
constexpr uint32_t kPenProduct = 0x01020031;
constexpr uint8_t kDataGroup = 0x10;
constexpr size_t kPayload = 16;
// PAN 0x3412 and hub address 0x5600, as the transport's stand-in protocol
// has them, so that every side reads the very same bytes.
constexpr uint32_t kHubDevice = 0x00563412;

// The benchmark's turns: `turn` times one batch of the measured road and one
// of its reference (seconds, negative when a batch did not complete); the
// best of each over the turns. False, with the benchmark skipped, when a
// batch did not complete.
template <class Turn> bool BestBatches(benchmark::State& state, Turn turn, double* best, double* bestReference)
{
    *best = *bestReference = 1e18;
    for (auto _ : state)
    {
        const std::pair<double, double> seconds = turn();
        if (seconds.first < 0 || seconds.second < 0)
        {
            state.SkipWithError("a batch did not complete");
            return false;
        }
        *best = std::min(*best, seconds.first);
        *bestReference = std::min(*bestReference, seconds.second);
    }
    return true;
}

inline void BindThreadFactory()
{
    static const bool bound = [] {
        g_oThreadFactory.Attach(new YOSThreadFactoryImpl());
        return true;
    }();
    (void)bound;
}

class HubRoad
{
public:
    HubRoad()
    {
        BindThreadFactory();
        ybstest::SocketPair pair;
        m_stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(m_stream));
        ybstest::VirtualHubConfig config;
        config.deviceId = kHubDevice;
        m_hub = std::make_unique<ybstest::VirtualHub>(pair.TakeFar(), config);
        m_protocol.Attach(new YBSHubProtocolImpl(&m_clock));
        m_protocol->SetRandomSource([] { return 0u; });
        m_setUp = m_protocol->Setup(m_connection, &m_product, &m_device, nullptr, nullptr) != 0;
    }
    ~HubRoad()
    {
        m_protocol->Shutdown();
        m_hub.reset();
    }
    bool SetUp() const { return m_setUp; }
    YBSHubProtocolImpl* Protocol() const { return m_protocol.Get(); }
    YBSConnection* Connection() const { return m_connection.Get(); }
    ybstest::VirtualHub& Hub() { return *m_hub; }
    uint32_t Product() const { return m_product; }
    uint32_t Device() const { return m_device; }

    // Adds pen i and asks it to bind, without asking the user, until
    // `bound` holds; false after a minute.
    template <class Bound> bool BindPen(uint32_t i, Bound bound)
    {
        ybstest::VirtualDevice pen;
        pen.product = kPenProduct;
        pen.deviceId = kFirstDevice + i;
        m_hub->AddDevice(pen);
        const auto end = Clock::now() + std::chrono::seconds(60);
        for (;;)
        {
            const bool asking = m_hub->RequestBindUntilBound(pen.deviceId, kHubDevice);
            if (bound() && !asking)
                return true;
            if (Clock::now() >= end)
                return false;
        }
    }

    // The next 10,000 frames of the 32 pens, each with its next sequence number.
    std::vector<ybstest::Frame> NextFrames()
    {
        std::vector<ybstest::Frame> frames;
        frames.reserve(kFrames);
        const std::vector<uint8_t> payload(kPayload, 0x33);
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(m_hub->DeviceFrame(kFirstDevice + i % kDevices, kDataGroup, 0x01, payload));
        return frames;
    }

private:
    ybstest::ManualClock m_clock;
    YDKPtr<ybstest::SocketIO> m_stream;
    YDKPtr<ybstest::StreamConnection> m_connection;
    std::unique_ptr<ybstest::VirtualHub> m_hub;
    YDKPtr<YBSHubProtocolImpl> m_protocol;
    uint32_t m_product = 0;
    uint32_t m_device = 0;
    bool m_setUp = false;
};
// The hub protocol's ReadEvent alone, bound by reading its own records.
class ReadEventRoad
{
public:
    explicit ReadEventRoad(uint32_t pens = kDevices)
    {
        if (!m_road.SetUp())
            return;
        uint32_t connected = 0;
        for (uint32_t i = 0; i < pens; ++i)
            if (!m_road.BindPen(i, [&] {
                    for (int read = 0; read < 5 && connected <= i; ++read)
                        connected += _Read() == HUB_RECORD_DEVICE_CONNECTED;
                    return connected > i;
                }))
                return;
        m_ready = connected == pens;
    }
    bool Ready() const { return m_ready; }
    std::vector<ybstest::Frame> NextFrames() { return m_road.NextFrames(); }
    HubRoad& Road() { return m_road; }

    double Batch(const std::vector<ybstest::Frame>& frames)
    {
        const auto start = Clock::now();
        std::thread writer([&] { m_road.Hub().Simulator().Send(frames); });
        size_t records = 0;
        const auto end = start + std::chrono::seconds(60);
        while (records < frames.size() && Clock::now() < end)
            records += _Read() == HUB_RECORD_DATA;
        writer.join();
        if (records != frames.size())
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    uint32_t _Read()
    {
        YBS_HUB_RECORD* record = nullptr;
        const uint32_t kind = m_road.Protocol()->ReadEvent(&record);
        if (record != nullptr)
            m_road.Protocol()->FreeRecord(record);
        return kind;
    }

    HubRoad m_road;
    bool m_ready = false;
};

} // namespace benchhub
