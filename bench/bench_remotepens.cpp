// Wireless pens behind a hub: 20,000 pen-data packets of three deltas from
// 16 pens bound through a virtual hub, read by the hub device's thread,
// delivered into the pens' hub streams and read there by each pen's
// protocol on a thread of its own (as its capture device thread reads it),
// until every pen has reported every point; beside the hub protocol's
// ReadEvent alone over the same packets in the same run. Rounds alternate;
// the best of each side gives packets per second and the ratio of the
// pens' time per packet to ReadEvent's (the goal is at most 3).
#include <benchmark/benchmark.h>

#include "BenchHubBridge.h"
#include "YBSSimRemote.h"
#include "YBSVardaProtocolImpl.h"

namespace
{
using namespace benchhub;

constexpr uint32_t kPens = 16;
constexpr int kPackets = 20000;
constexpr uint8_t kPenByte = 1;

// Pen-data packets for the pens in turn, each pen's sequence going on from
// where its last batch left it; every packet carries three deltas. A pen
// report with the tip puts each pen down once, before its first batch.
class PenFrames
{
public:
    std::vector<ybstest::Frame> Downs(ybstest::VirtualHub& hub)
    {
        std::vector<ybstest::Frame> frames;
        for (uint32_t i = 0; i < kPens; ++i)
        {
            const ybstest::Packet packet = ybstest::SimPen::PenReport(kPenByte, 1, {0, 0});
            frames.push_back(hub.DeviceFrame(kFirstDevice + i, packet[0], packet[1],
                                             std::vector<uint8_t>(packet.begin() + 3, packet.end())));
        }
        return frames;
    }
    std::vector<ybstest::Frame> Next(ybstest::VirtualHub& hub)
    {
        std::vector<ybstest::Frame> frames;
        frames.reserve(kPackets);
        for (int n = 0; n < kPackets; ++n)
        {
            const uint32_t pen = uint32_t(n) % kPens;
            const uint8_t sequence = m_sequence[pen];
            m_sequence[pen] = uint8_t((sequence + 1) & 0x1F);
            const ybstest::Packet packet =
                ybstest::SimPen::PenData(kPenByte, sequence, {int32_t(n % 1000), 5}, {{1, 0}, {1, 0}, {1, 0}});
            frames.push_back(hub.DeviceFrame(kFirstDevice + pen, packet[0], packet[1],
                                             std::vector<uint8_t>(packet.begin() + 3, packet.end())));
        }
        return frames;
    }

private:
    uint8_t m_sequence[kPens] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

class PenRoad
{
public:
    PenRoad() : m_hub(kPens)
    {
        if (!m_hub.Ready())
            return;
        for (const YDKPtr<YOSIO>& io : m_hub.Streams())
        {
            YDKPtr<YBSVardaProtocolImpl> pen;
            pen.Attach(new YBSVardaProtocolImpl());
            pen->AttachStream(io);
            m_pens.push_back(pen);
        }
        // Each pen down once.
        m_hub.Road().Hub().Simulator().Send(m_frames.Downs(m_hub.Road().Hub()));
        for (auto& pen : m_pens)
            if (_Reports(pen, 1, YBS_REPORT_PEN_DOWN) != 1)
                return;
        m_ready = true;
    }
    bool Ready() const { return m_ready; }
    std::vector<ybstest::Frame> NextFrames() { return m_frames.Next(m_hub.Road().Hub()); }

    double Batch(const std::vector<ybstest::Frame>& frames)
    {
        return m_hub.Batch(frames, [&](uint32_t i, Clock::time_point) {
            // The pens were bound in order, so protocol i is pen i's.
            const uint32_t packets = kPackets / kPens + (i < kPackets % kPens ? 1 : 0);
            return _Reports(m_pens[i], packets, YBS_REPORT_PEN_MOVE) == packets;
        });
    }

private:
    // Reads until `count` reports of the code came (a minute at most).
    static uint32_t _Reports(YBSVardaProtocolImpl* pen, uint32_t count, int32_t code)
    {
        uint32_t seen = 0;
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (seen < count && Clock::now() < end)
        {
            uint32_t index = 0, value = 0;
            YOSPOINT point{0, 0};
            const int32_t got = pen->ReadEvent(&index, &value, &point);
            if (got == YBS_REPORT_DISCONNECTED)
                break;
            seen += got == code ? 1 : 0;
        }
        return seen;
    }

    // The pens go after the hub device has stopped.
    std::vector<YDKPtr<YBSVardaProtocolImpl>> m_pens;
    PenFrames m_frames;
    BridgedHub m_hub;
    bool m_ready = false;
};

void BM_PensAgainstReadEvent(benchmark::State& state)
{
    PenRoad pens;
    ReadEventRoad reference(kPens);
    PenFrames referenceFrames;
    if (!pens.Ready() || !reference.Ready())
    {
        state.SkipWithError("the 16 pens were not bound, or their streams or pens did not start");
        return;
    }
    double best = 0, bestReference = 0;
    if (!BestBatches(
            state,
            [&] {
                return std::make_pair(pens.Batch(pens.NextFrames()),
                                      reference.Batch(referenceFrames.Next(reference.Road().Hub())));
            },
            &best, &bestReference))
        return;
    state.counters["packets_per_s"] = kPackets / best;
    state.counters["read_event_per_s"] = kPackets / bestReference;
    state.counters["ratio"] = best / bestReference;
}
} // namespace

BENCHMARK(BM_PensAgainstReadEvent)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
