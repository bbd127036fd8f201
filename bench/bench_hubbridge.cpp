// The hub device bridge: 10,000 data frames of 32 pens bound through a
// virtual hub, read by the hub device's thread and delivered into the 32
// pens' hub streams, each read by a thread of its own; beside the hub
// protocol's ReadEvent alone over the same frames in the same run. Rounds
// alternate; the best of each side gives records per second and the ratio
// of the bridge's time per record to ReadEvent's (the goal is at most 2).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "BenchHubBridge.h"

namespace
{
using namespace benchhub;

// What a pen's stream holds per frame: group, command, length, payload.
constexpr uint32_t kRecordBytes = 3 + kPayload;

class BridgeRoad
{
public:
    BridgeRoad() : m_hub(kDevices) {}
    bool Ready() const { return m_hub.Ready(); }
    std::vector<ybstest::Frame> NextFrames() { return m_hub.Road().NextFrames(); }

    double Batch(const std::vector<ybstest::Frame>& frames)
    {
        return m_hub.Batch(frames, [&](uint32_t i, Clock::time_point start) {
            // The pens were bound in order, so stream i is pen i's.
            const uint32_t records = kFrames / kDevices + (i < kFrames % kDevices ? 1 : 0);
            uint32_t left = records * kRecordBytes;
            uint8_t buffer[512];
            const auto end = start + std::chrono::seconds(60);
            while (left > 0 && Clock::now() < end)
            {
                uint32_t done = 0;
                if (m_hub.Streams()[i]->Read(buffer, 1, std::min<uint32_t>(left, sizeof(buffer)), &done))
                    left -= done;
            }
            return left == 0;
        });
    }

private:
    BridgedHub m_hub;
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
