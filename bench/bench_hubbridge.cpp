// The hub device bridge: 10,000 data frames of 32 pens bound through a
// virtual hub, read by the hub device's thread and delivered into the 32
// pens' hub streams, each read by a thread of its own; beside the hub
// protocol's ReadEvent alone over the same frames in the same run. Rounds
// alternate; the best of each side gives records per second and the ratio
// of the bridge's time per record to ReadEvent's (the goal is at most 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "BenchHubRoad.h"
#include "YBSHubBridge.h"
#include "YBSRecordingSource.h"

namespace
{
using namespace benchhub;

// What a pen's stream holds per frame: group, command, length, payload.
constexpr uint32_t kRecordBytes = 3 + kPayload;

class BridgeRoad
{
public:
    BridgeRoad()
    {
        m_source.Attach(new ybstest::RecordingSource());
        if (!m_road.SetUp())
            return;
        m_device = std::make_unique<YBSHubDeviceImpl>(m_road.Product(), m_road.Device(), nullptr,
                                                      m_road.Connection(), m_road.Protocol(), nullptr, m_source,
                                                      nullptr, nullptr);
        if (!m_device->Start())
            return;
        for (uint32_t i = 0; i < kDevices; ++i)
            if (!m_road.BindPen(i, [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return m_source->Connections().size() > i;
                }))
                return;
        for (const YDKPtr<YBSConnection>& connection : m_source->Connections())
        {
            YDKPtr<YOSIO> io;
            if (!connection->Open() || !connection->GetIO(&io) || io.IsNull())
                return;
            m_streams.push_back(io);
        }
        m_ready = m_streams.size() == kDevices;
    }
    ~BridgeRoad()
    {
        if (m_device)
            m_device->Abandon();
        m_device.reset();
        m_streams.clear();
    }
    bool Ready() const { return m_ready; }
    std::vector<ybstest::Frame> NextFrames() { return m_road.NextFrames(); }

    double Batch(const std::vector<ybstest::Frame>& frames)
    {
        std::atomic<bool> failed{false};
        const auto start = Clock::now();
        std::vector<std::thread> readers;
        for (uint32_t i = 0; i < kDevices; ++i)
            readers.emplace_back([&, i] {
                // The pens were bound in order, so stream i is pen i's.
                const uint32_t records = kFrames / kDevices + (i < kFrames % kDevices ? 1 : 0);
                uint32_t left = records * kRecordBytes;
                uint8_t buffer[512];
                const auto end = start + std::chrono::seconds(60);
                while (left > 0 && Clock::now() < end)
                {
                    uint32_t done = 0;
                    if (m_streams[i]->Read(buffer, 1, std::min<uint32_t>(left, sizeof(buffer)), &done))
                        left -= done;
                }
                if (left != 0)
                    failed = true;
            });
        m_road.Hub().Simulator().Send(frames);
        for (std::thread& reader : readers)
            reader.join();
        if (failed.load())
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    HubRoad m_road;
    YDKPtr<ybstest::RecordingSource> m_source;
    std::unique_ptr<YBSHubDeviceImpl> m_device;
    std::vector<YDKPtr<YOSIO>> m_streams;
    bool m_ready = false;
};

void BM_BridgeAgainstReadEvent(benchmark::State& state)
{
    BridgeRoad bridge;
    ReadEventRoad reference;
    if (!bridge.Ready() || !reference.Ready())
    {
        state.SkipWithError("the 32 pens were not bound or their streams did not open");
        return;
    }
    double best = 0, bestReference = 0;
    if (!BestBatches(
            state,
            [&] { return std::make_pair(bridge.Batch(bridge.NextFrames()), reference.Batch(reference.NextFrames())); },
            &best, &bestReference))
        return;
    state.counters["records_per_s"] = kFrames / best;
    state.counters["read_event_per_s"] = kFrames / bestReference;
    state.counters["ratio"] = best / bestReference;
}
} // namespace

BENCHMARK(BM_BridgeAgainstReadEvent)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
