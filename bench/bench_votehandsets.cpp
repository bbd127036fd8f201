// Vote handsets behind a hub: a 32-handset vote of 50 questions, every
// handset answering every question, as voter-data packets from one
// simulated receiver bound through a virtual hub, read by the hub device's
// thread, delivered into the receiver's hub stream and read there by the
// vote protocol (as the vote bridge's thread reads it) until every answer
// has come out, none lost; beside the hub protocol's ReadEvent alone over
// the same packets in the same run. Rounds alternate; the best of each side
// gives answers per second and the ratio of the vote road's time per answer
// to ReadEvent's. The receiver is paced (16 packets ahead of the reader at
// most), as a radio is: a burst larger than the hub stream's ring would be
// dropped by the hub device.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "BenchHubRoad.h"
#include "YBSHubBridge.h"
#include "YBSRecordingSource.h"
#include "YBSSimVote.h"
#include "YBSVoteProtocolImpl.h"

namespace
{
using namespace benchhub;

constexpr uint32_t kHandsets = 32;
constexpr uint32_t kQuestions = 50;
constexpr uint32_t kAnswers = kHandsets * kQuestions;
// Voter records a packet carries within one hub frame.
constexpr uint32_t kPerPacket = (YBS_FRAME_MAX_PAYLOAD - 1) / 6;
// Packets sent at a time, and ahead of the reader at most.
constexpr size_t kChunk = 8;
constexpr size_t kInFlight = 16;

std::vector<ybstest::Frame> VoteFrames(ybstest::VirtualHub& hub)
{
    std::vector<ybstest::SimVote> votes;
    for (uint32_t q = 0; q < kQuestions; ++q)
        for (uint32_t unit = 0; unit < kHandsets; ++unit)
            votes.push_back({uint8_t(unit), uint8_t(q), uint8_t(1 + (unit + q) % 5), q});
    std::vector<ybstest::Frame> frames;
    for (size_t first = 0; first < votes.size(); first += kPerPacket)
    {
        const std::vector<ybstest::SimVote> some(votes.begin() + long(first),
                                                 votes.begin() + long(std::min(votes.size(), first + kPerPacket)));
        const ybstest::Packet packet = ybstest::SimVoteReceiver::VoterData(some);
        frames.push_back(hub.DeviceFrame(kFirstDevice, packet[0], packet[1],
                                         std::vector<uint8_t>(packet.begin() + 3, packet.end())));
    }
    return frames;
}

class VoteRoad
{
public:
    VoteRoad()
    {
        m_source.Attach(new ybstest::RecordingSource());
        if (!m_road.SetUp())
            return;
        m_road.Hub().SetDeviceResponder(kFirstDevice,
                                        [this](const ybstest::RemotePacket& host) { return m_receiver.Answer(host); });
        m_device = std::make_unique<YBSHubDeviceImpl>(m_road.Product(), m_road.Device(), nullptr,
                                                      m_road.Connection(), m_road.Protocol(), nullptr, m_source,
                                                      nullptr, nullptr);
        if (!m_device->Start() || !m_road.BindPen(0, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return !m_source->Connections().empty();
            }))
            return;
        YDKPtr<YOSIO> io;
        YDKPtr<YBSConnection> connection = m_source->Connections().front();
        if (!connection->Open() || !connection->GetIO(&io) || io.IsNull())
            return;
        m_protocol.Attach(new YBSVoteProtocolImpl());
        m_protocol->AttachStream(io);
        // The assessment uploaded and voting opened, the reader on its own
        // thread as the bridge's.
        std::atomic<bool> opened{false};
        std::thread reader([&] {
            const auto end = Clock::now() + std::chrono::seconds(60);
            while (!opened.load() && Clock::now() < end)
            {
                YBS_VOTE_EVENT* record = nullptr;
                opened = m_protocol->ReadEvent(&record) == YBS_VOTE_OPENED;
                m_protocol->FreeEvent(record);
            }
        });
        std::vector<YBS_VOTE_QUESTION> questions;
        for (uint32_t q = 0; q < kQuestions; ++q)
            questions.push_back({4, 100 + q, 5, 0});
        const bool started = m_protocol->ExecuteCommand(YBSVoteCommand(YBSVoteStartRecord(0, questions))) != 0;
        reader.join();
        m_ready = started && opened.load();
    }
    ~VoteRoad()
    {
        if (m_device)
            m_device->Abandon();
        m_device.reset();
        m_protocol.Release();
    }
    bool Ready() const { return m_ready; }
    HubRoad& Road() { return m_road; }

    double Batch(const std::vector<ybstest::Frame>& frames)
    {
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(60);
        std::atomic<uint32_t> answers{0};
        // A receiver sends at the radio's pace: at most kInFlight packets
        // ahead of the reader, well within the hub stream's ring.
        std::thread writer([&] {
            for (size_t first = 0; first < frames.size(); first += kChunk)
            {
                while (answers.load() + kInFlight * kPerPacket < first * kPerPacket && Clock::now() < end)
                    std::this_thread::yield();
                const size_t last = std::min(frames.size(), first + kChunk);
                m_road.Hub().Simulator().Send(std::vector<ybstest::Frame>(frames.begin() + long(first),
                                                                          frames.begin() + long(last)));
            }
        });
        while (answers.load() < kAnswers && Clock::now() < end)
        {
            YBS_VOTE_EVENT* record = nullptr;
            if (m_protocol->ReadEvent(&record) == YBS_VOTE_VOTER_DATA)
                answers += reinterpret_cast<YBS_VOTE_VOTER_DATA_EVENT*>(record)->count;
            m_protocol->FreeEvent(record);
        }
        writer.join();
        if (answers != kAnswers)
        {
            std::fprintf(stderr, "%u of %u answers came out\n", answers.load(), kAnswers);
            return -1;
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    HubRoad m_road;
    ybstest::SimVoteReceiver m_receiver{0x030010, kFirstDevice};
    YDKPtr<ybstest::RecordingSource> m_source;
    std::unique_ptr<YBSHubDeviceImpl> m_device;
    YDKPtr<YBSVoteProtocolImpl> m_protocol;
    bool m_ready = false;
};

void BM_VoteAgainstReadEvent(benchmark::State& state)
{
    VoteRoad votes;
    ReadEventRoad reference(1);
    if (!votes.Ready() || !reference.Ready())
    {
        state.SkipWithError("the receiver was not bound, or voting did not open");
        return;
    }
    const std::vector<ybstest::Frame> frames = VoteFrames(votes.Road().Hub());
    const std::vector<ybstest::Frame> referenceFrames = VoteFrames(reference.Road().Hub());
    double best = 0, bestReference = 0;
    if (!BestBatches(
            state, [&] { return std::make_pair(votes.Batch(frames), reference.Batch(referenceFrames)); }, &best,
            &bestReference))
        return;
    state.counters["answers_per_s"] = kAnswers / best;
    state.counters["read_event_answers_per_s"] = kAnswers / bestReference;
    state.counters["ratio"] = best / bestReference;
}
} // namespace

BENCHMARK(BM_VoteAgainstReadEvent)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
