// Vote handsets behind a hub: a 32-handset vote of 50 questions, every
// handset answering every question, as voter-data packets from one
// simulated receiver bound through a virtual hub, read by the hub device's
// thread and delivered into the receiver's hub stream. The receiver is
// paced (16 packets ahead of the reader at most), as a radio is: a burst
// larger than the hub stream's ring would be dropped by the hub device.
// Two benchmarks, each against a reference in the same run; rounds
// alternate, the best of each side gives answers per second and the ratio
// of the measured road's time per answer to its reference's:
// - BM_VoteAgainstReadEvent: the vote protocol read directly (as the vote
//   bridge's thread reads it) until every answer has come out, beside the
//   hub protocol's ReadEvent alone over the same packets;
// - BM_VoteToTheMasterAgainstFakeTransport: the whole road of a vote, the
//   vote bridge's thread reading the protocol and posting response events
//   on its vote device, heard renumbered at the master's listener; beside a
//   second vote device of the same master on the vote devices' fake
//   transport, whose owner posts the same responses with the same poster.
//   Every answer is checked to arrive exactly once on both sides.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "BenchHubRoad.h"
#include "VoteFakeTransport.h"
#include "YBSHubBridge.h"
#include "YBSRecordingSource.h"
#include "YBSSimVote.h"
#include "YBSVoteDeviceImpl.h"
#include "YBSVoteProtocolImpl.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVDDeviceModel.h"
#include "YVDEventPosters.h"
#include "YVDValues.h"

namespace
{
using namespace benchhub;

constexpr uint32_t kHandsets = 32;
constexpr uint32_t kQuestions = 50;
constexpr uint32_t kAnswers = kHandsets * kQuestions;
constexpr uint32_t kFirstQuestionId = 100;
// Voter records a packet carries within one hub frame.
constexpr uint32_t kPerPacket = (YBS_FRAME_MAX_PAYLOAD - 1) / 6;
// Packets sent at a time, and ahead of the reader at most.
constexpr size_t kChunk = 8;
constexpr size_t kInFlight = 16;
constexpr uint32_t kReceiverProduct = 0x01030010;

// Every handset answering every question, question by question; the key
// of unit u on question q is 1 + (u + q) % 5.
std::vector<ybstest::SimVote> Votes()
{
    std::vector<ybstest::SimVote> votes;
    for (uint32_t q = 0; q < kQuestions; ++q)
        for (uint32_t unit = 0; unit < kHandsets; ++unit)
            votes.push_back({uint8_t(unit), uint8_t(q), uint8_t(1 + (unit + q) % 5), q});
    return votes;
}

std::vector<ybstest::Frame> VoteFrames(ybstest::VirtualHub& hub)
{
    const std::vector<ybstest::SimVote> votes = Votes();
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

// A receiver bound behind the virtual hub, its hub stream handed to a vote
// protocol that has not yet been set to work.
class BoundReceiver
{
public:
    BoundReceiver()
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
        m_connection = m_source->Connections().front();
        if (!m_connection->Open() || !m_connection->GetIO(&io) || io.IsNull())
            return;
        m_protocol.Attach(new YBSVoteProtocolImpl());
        m_protocol->AttachStream(io);
        m_bound = true;
    }
    ~BoundReceiver()
    {
        if (m_device)
            m_device->Abandon();
        m_device.reset();
        m_protocol.Release();
    }
    bool Bound() const { return m_bound; }
    HubRoad& Road() { return m_road; }
    YBSConnection* Connection() const { return m_connection.Get(); }
    YBSVoteProtocolImpl* Protocol() const { return m_protocol.Get(); }

    // Sends the frames at the radio's pace: at most kInFlight packets ahead
    // of what `delivered` says came out.
    void Send(const std::vector<ybstest::Frame>& frames, const std::atomic<uint32_t>& delivered,
              Clock::time_point end)
    {
        for (size_t first = 0; first < frames.size(); first += kChunk)
        {
            while (delivered.load() + kInFlight * kPerPacket < first * kPerPacket && Clock::now() < end)
                std::this_thread::yield();
            const size_t last = std::min(frames.size(), first + kChunk);
            m_road.Hub().Simulator().Send(
                std::vector<ybstest::Frame>(frames.begin() + long(first), frames.begin() + long(last)));
        }
    }

private:
    HubRoad m_road;
    ybstest::SimVoteReceiver m_receiver{kReceiverProduct & 0xFFFFFF, kFirstDevice};
    YDKPtr<ybstest::RecordingSource> m_source;
    std::unique_ptr<YBSHubDeviceImpl> m_device;
    YDKPtr<YBSConnection> m_connection;
    YDKPtr<YBSVoteProtocolImpl> m_protocol;
    bool m_bound = false;
};

// The vote protocol read directly.
class VoteRoad
{
public:
    VoteRoad()
    {
        if (!m_receiver.Bound())
            return;
        YBSVoteProtocolImpl* protocol = m_receiver.Protocol();
        // The assessment uploaded and voting opened, the reader on its own
        // thread as the bridge's.
        std::atomic<bool> opened{false};
        std::thread reader([&] {
            const auto end = Clock::now() + std::chrono::seconds(60);
            while (!opened.load() && Clock::now() < end)
            {
                YBS_VOTE_EVENT* record = nullptr;
                opened = protocol->ReadEvent(&record) == YBS_VOTE_OPENED;
                protocol->FreeEvent(record);
            }
        });
        std::vector<YBS_VOTE_QUESTION> questions;
        for (uint32_t q = 0; q < kQuestions; ++q)
            questions.push_back({YVD_QUESTION_CHOICE_1, kFirstQuestionId + q, 5, 0});
        const bool started = protocol->ExecuteCommand(YBSVoteCommand(YBSVoteStartRecord(0, questions))) != 0;
        reader.join();
        m_ready = started && opened.load();
    }
    bool Ready() const { return m_ready; }
    HubRoad& Road() { return m_receiver.Road(); }

    double Batch(const std::vector<ybstest::Frame>& frames)
    {
        YBSVoteProtocolImpl* protocol = m_receiver.Protocol();
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(60);
        std::atomic<uint32_t> answers{0};
        std::thread writer([&] { m_receiver.Send(frames, answers, end); });
        while (answers.load() < kAnswers && Clock::now() < end)
        {
            YBS_VOTE_EVENT* record = nullptr;
            if (protocol->ReadEvent(&record) == YBS_VOTE_VOTER_DATA)
                answers += reinterpret_cast<YBS_VOTE_VOTER_DATA_EVENT*>(record)->count;
            protocol->FreeEvent(record);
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
    BoundReceiver m_receiver;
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

// ---- the whole road, to the master's listener

// A core with the vote device system as its module makes it, without the
// module.
class VoteSystem
{
public:
    VoteSystem()
    {
        m_core = CreateCore(1);
        m_core->StartServices();
        m_root = m_core->GetRoot();
        m_bound = YDKBindCoreServices(m_root, nullptr);
        if (!m_bound)
            return;
        g_nYVDEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE);
        m_manager.Attach(new YVDDeviceManagerImpl(true));
        m_factory.Attach(new YVDDeviceFactoryImpl());
        g_pYVDDeviceManager = m_manager.Get();
        // The vote bridge makes its responses with the registered factory.
        m_registered = m_root->RegisterInterface(IID_YVDDeviceFactory, static_cast<YVDDeviceFactory*>(m_factory.Get()));
        m_manager->Start();
    }
    ~VoteSystem()
    {
        if (!m_manager.IsNull())
        {
            m_manager->Stop();
            g_pYVDDeviceManager = nullptr;
        }
        if (m_registered)
            m_root->UnregisterInterface(IID_YVDDeviceFactory);
        m_factory.Release();
        m_manager.Release();
        if (m_bound)
            YDKReleaseCoreServices();
        m_root->Release();
        m_core->StopServices();
        m_core->Release();
    }
    VoteSystem(const VoteSystem&) = delete;
    VoteSystem& operator=(const VoteSystem&) = delete;
    bool Ready() const { return m_bound && m_registered && m_manager->IsReady(); }

private:
    YOSCore* m_core = nullptr;
    YOSRoot* m_root = nullptr;
    YDKPtr<YVDDeviceManagerImpl> m_manager;
    YDKPtr<YVDDeviceFactoryImpl> m_factory;
    bool m_bound = false;
    bool m_registered = false;
};

// What the master hands out, counted per side and per answer: a side is
// the device whose units (in the master's numbering) the response carries.
class MasterWitness final : public YOSEventListenerCallback
{
public:
    MasterWitness()
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->CreateEventHost(&m_host);
    }
    ~MasterWitness() override
    {
        if (!m_source.IsNull())
            m_host->RemoveSource(m_source, m_listener);
    }
    void Listen(YVDDevice* master)
    {
        master->GetEventSource(&m_source);
        m_host->AddSource(m_source, m_listener);
    }
    // The master unit of the first handset of each side.
    void SetBases(int32_t hub, int32_t fake)
    {
        m_bases[0] = hub;
        m_bases[1] = fake;
    }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != g_nYVDEventType || YOSEventGroup(id) != YVD_GROUP_ASSESSMENT)
            return;
        if (YOSEventCode(id) == YVD_CODE_STARTED)
        {
            ++started;
            return;
        }
        YVDResponse* response = YVDEventResponse(event->GetData());
        if (response == nullptr)
            return;
        for (int side = 0; side < 2; ++side)
        {
            const int64_t unit = int64_t(response->GetUnit()) - m_bases[side];
            const int64_t question = int64_t(response->GetQuestionID()) - kFirstQuestionId;
            if (unit < 0 || unit >= kHandsets || question < 0 || question >= kQuestions)
                continue;
            const uint32_t expected = YVD_RESPONSE_KEY_1 << ((unit + question) % 5);
            std::lock_guard<std::mutex> guard(m_lock);
            uint8_t& seen = m_seen[side][size_t(question * kHandsets + unit)];
            if (seen != 0 || uint32_t(response->GetResponse()) != expected)
                ++m_wrong[side];
            seen = 1;
            ++heard[side];
            return;
        }
        ++stray;
    }
    // A new round: nothing seen yet.
    void Clear(int side)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_seen[side].assign(kAnswers, 0);
        m_wrong[side] = 0;
        heard[side] = 0;
    }
    uint32_t Wrong(int side)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_wrong[side];
    }

    std::atomic<uint32_t> heard[2] = {{0}, {0}};
    std::atomic<uint32_t> started{0};
    std::atomic<uint32_t> stray{0};

private:
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    YDKPtr<YOSEventSource> m_source;
    std::mutex m_lock;
    int64_t m_bases[2] = {0, 0};
    std::vector<uint8_t> m_seen[2];
    uint32_t m_wrong[2] = {0, 0};
};

class MasterRoad
{
public:
    MasterRoad()
    {
        if (!m_system.Ready() || !m_receiver.Bound())
            return;
        const YVD_DEVICE_CAPS caps = {0xB7C67E07u, 5, kHandsets};
        YDKPtr<YVDDevice> receiver;
        if (!g_pYVDDeviceManager->CreateDevice(L"0x00000b00", kReceiverProduct, kFirstDevice, &caps, &receiver) ||
            receiver.IsNull())
            return;
        m_bridge = std::make_unique<YBSVoteDeviceImpl>(m_receiver.Connection(), m_receiver.Protocol(), receiver,
                                                       nullptr, nullptr);
        m_fake.refuseStart = false;
        if (!m_bridge->Start() || !Until([&] { return receiver->IsAttached() != 0; }) ||
            !g_pYVDDeviceManager->CreateDevice(L"Fake transport", 7, 1, &caps, &m_fakeDevice) ||
            m_fakeDevice.IsNull() || !m_fakeDevice->Attach(&m_fake, nullptr))
            return;
        m_fakeDevice->GetEventSource(&m_fakeEvents);
        YDKPtr<YOSList> devices;
        YOSInterface* first = nullptr;
        if (!g_pYVDDeviceManager->GetDevices(&devices) || devices.IsNull() || !devices->PopHead(&first) ||
            first == nullptr)
            return;
        m_master.Attach(static_cast<YVDDevice*>(first));
        m_witness.Listen(m_master);
        // The numbering settles once both devices have their bases.
        // The manager makes its own devices.
        auto* hubSide = static_cast<YVDDeviceImpl*>(receiver.Get());
        auto* fakeSide = static_cast<YVDDeviceImpl*>(m_fakeDevice.Get());
        if (!Until([&] { return hubSide->GetUnitBase() >= 0 && fakeSide->GetUnitBase() >= 0; }))
            return;
        m_witness.SetBases(hubSide->GetUnitBase(), fakeSide->GetUnitBase());
        // Voting opens on the receiver; the fake transport's owner says so
        // for its device, and the master starts once both have.
        if (!m_master->StartAssessment(Assessment()) ||
            !YNDFireVoteEvent(YVD_CODE_STARTED, m_fakeEvents, m_fakeDevice) ||
            !Until([&] { return m_witness.started.load() > 0; }))
            return;
        m_ready = true;
    }
    ~MasterRoad()
    {
        if (m_bridge)
            m_bridge->Abandon();
        m_bridge.reset();
        if (!m_fakeDevice.IsNull())
            m_fakeDevice->Detach();
        m_fakeEvents.Release();
        m_fakeDevice.Release();
        m_master.Release();
    }
    bool Ready() const { return m_ready; }
    HubRoad& Road() { return m_receiver.Road(); }
    MasterWitness& Witness() { return m_witness; }

    // Seconds until the master has handed out every answer of the side;
    // negative when one was lost, wrong or heard twice.
    double HubBatch(const std::vector<ybstest::Frame>& frames)
    {
        m_witness.Clear(0);
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(60);
        m_receiver.Send(frames, m_witness.heard[0], end);
        return Finish(0, start, end);
    }
    double FakeBatch(const std::vector<ybstest::SimVote>& votes)
    {
        m_witness.Clear(1);
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(60);
        for (const ybstest::SimVote& vote : votes)
        {
            YDKPtr<YVDResponse> response;
            if (!YVDNewResponse(&response))
                return -1;
            // As the bridge fills it.
            response->SetQuestionID(int32_t(kFirstQuestionId + vote.position));
            response->SetUnit(vote.unit);
            response->SetResponse(YVD_RESPONSE_KEY_1 << (vote.key - 1));
            response->SetValue(int32_t(vote.value));
            YNDFireVoteResponseEvent(m_fakeEvents, m_fakeDevice, response.Detach());
        }
        return Finish(1, start, end);
    }

private:
    template <class Condition> static bool Until(Condition condition)
    {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (!condition())
        {
            if (Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    static YDKPtr<YVDAssessment> Assessment()
    {
        YDKPtr<YVDAssessment> assessment;
        YDKPtr<YOSArray> answers;
        YVDNewAssessment(&assessment);
        YVDMakeStringArray({L"A", L"B", L"C", L"D", L"E"}, &answers);
        for (uint32_t q = 0; q < kQuestions; ++q)
        {
            YDKPtr<YVDQuestion> question;
            YVDNewQuestion(&question);
            question->SetType(YVD_QUESTION_CHOICE_1);
            question->SetID(kFirstQuestionId + q);
            question->SetAnswers(answers);
            assessment->AddQuestion(question);
        }
        return assessment;
    }
    double Finish(int side, Clock::time_point start, Clock::time_point end)
    {
        while (m_witness.heard[side].load() < kAnswers && Clock::now() < end)
            std::this_thread::yield();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (m_witness.heard[side].load() != kAnswers || m_witness.Wrong(side) != 0)
        {
            std::fprintf(stderr, "%s: %u of %u answers reached the master, %u wrong or twice\n",
                         side == 0 ? "hub" : "fake transport", m_witness.heard[side].load(), kAnswers,
                         m_witness.Wrong(side));
            return -1;
        }
        return seconds;
    }

    VoteSystem m_system;
    BoundReceiver m_receiver;
    votetest::FakeTransport m_fake;
    MasterWitness m_witness;
    std::unique_ptr<YBSVoteDeviceImpl> m_bridge;
    YDKPtr<YVDDevice> m_fakeDevice;
    YDKPtr<YOSEventSource> m_fakeEvents;
    YDKPtr<YVDDevice> m_master;
    bool m_ready = false;
};

void BM_VoteToTheMasterAgainstFakeTransport(benchmark::State& state)
{
    MasterRoad road;
    if (!road.Ready())
    {
        state.SkipWithError("the receiver was not bound or attached, or the master did not start");
        return;
    }
    const std::vector<ybstest::Frame> frames = VoteFrames(road.Road().Hub());
    const std::vector<ybstest::SimVote> votes = Votes();
    double best = 0, bestReference = 0;
    if (!BestBatches(
            state, [&] { return std::make_pair(road.HubBatch(frames), road.FakeBatch(votes)); }, &best,
            &bestReference))
        return;
    state.counters["answers_per_s"] = kAnswers / best;
    state.counters["fake_transport_answers_per_s"] = kAnswers / bestReference;
    state.counters["ratio"] = best / bestReference;
    state.counters["stray"] = road.Witness().stray.load();
}
} // namespace

BENCHMARK(BM_VoteAgainstReadEvent)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoteToTheMasterAgainstFakeTransport)->Iterations(6)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
