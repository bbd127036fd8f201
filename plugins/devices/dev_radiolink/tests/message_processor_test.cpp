// The hub transport against the simulated hub, on a clock the test moves:
// frames on the wire byte for byte, queue order and wake-ups, retries,
// time-outs, the receive path's checks, stopping, and recorded sessions.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>

#include "RadiolinkTestSupport.h"
#include "YDKGlobals.h"

namespace
{
using ybstest::DestinationOf;
using ybstest::DeviceResponder;
using ybstest::FakeHubProtocol;
using ybstest::Frame;
using ybstest::FrameText;
using ybstest::GroupOf;
using ybstest::HubLink;
using ybstest::HubSimulator;
using ybstest::IdentifierOf;
using ybstest::kHub;
using ybstest::kPan;
using ybstest::MakeFrame;
using ybstest::ManualClock;
using ybstest::PendingOf;
using ybstest::SameFrame;

constexpr uint16_t kA = 0x5601;
constexpr uint16_t kB = 0x5602;

std::string DataPath(const std::string& name)
{
    return yoreltest::SourceDir() + "/plugins/devices/dev_radiolink/tests/data/" + name;
}

// The frames of golden_frames.txt by name.
std::map<std::string, Frame> GoldenFrames()
{
    std::map<std::string, Frame> frames;
    std::ifstream in(DataPath("golden_frames.txt"));
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, hex;
        fields >> name >> hex;
        Frame frame{};
        for (size_t i = 0; i < frame.size() && 2 * i + 1 < hex.size(); ++i)
            frame[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
        frames[name] = frame;
    }
    return frames;
}

// Answers wake requests and delivery reports, never the device or the hub
// itself: the send thread waits out every answer.
HubSimulator::Responder WithoutAnswers()
{
    HubSimulator::Responder devices = DeviceResponder(kPan);
    return [devices](const Frame& frame) {
        std::vector<Frame> answers = devices(frame);
        std::vector<Frame> kept;
        for (const Frame& answer : answers)
            if (GroupOf(answer) == YBS_GROUP_HUB &&
                (IdentifierOf(answer) == YBS_MSG_DEVICE_POLLED || IdentifierOf(answer) == YBS_MSG_TRANSMIT_STATUS))
                kept.push_back(answer);
        return kept;
    };
}

class ProcessorTest : public ybstest::KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_protocol = std::make_unique<FakeHubProtocol>(&m_clock);
        m_protocol->AddDevice(kA);
        m_protocol->AddDevice(kB);
    }
    void TearDown() override
    {
        m_link.reset();
        m_protocol.reset();
        KitTest::TearDown();
    }

    HubLink& Link(bool read = true, bool faulty = false)
    {
        m_link = std::make_unique<HubLink>(&m_clock, m_protocol.get(), faulty);
        EXPECT_TRUE(m_link->Started());
        if (read)
            m_link->StartReading();
        return *m_link;
    }
    // A frame the send thread is busy with, waiting for its answer, so that
    // frames queued meanwhile are all in the queue when it turns to them.
    void Hold(HubLink& link)
    {
        link.Simulator().Expect(HubSimulator::Step{});
        ASSERT_TRUE(link.Send(kHub, YBS_GROUP_HUB, 0xC6, {}, SEND_ONCE));
        ASSERT_TRUE(m_clock.WaitForWaiter(nullptr));
    }
    void WaitIdle(HubLink& link)
    {
        EXPECT_TRUE(yoreltest::WaitFor([&] { return link.Processor().IsIdle(); }));
    }
    // What the host wrote, one line a frame: group, identifier, destination,
    // and "pending" for the frame-pending bit.
    static std::vector<std::string> Summary(const std::vector<Frame>& frames)
    {
        std::vector<std::string> lines;
        char line[64];
        for (const Frame& frame : frames)
        {
            std::snprintf(line, sizeof(line), "%02X %02X %04X%s", GroupOf(frame), IdentifierOf(frame),
                          DestinationOf(frame), PendingOf(frame) ? " pending" : "");
            lines.push_back(line);
        }
        return lines;
    }

    ManualClock m_clock;
    std::unique_ptr<FakeHubProtocol> m_protocol;
    std::unique_ptr<HubLink> m_link;
};

TEST_F(ProcessorTest, GoldenFramesGoOutByteForByte)
{
    HubLink& link = Link();
    link.Simulator().SetResponder(DeviceResponder(kPan));
    std::vector<uint8_t> block = {3, 0};
    for (uint8_t i = 0; i < 64; ++i)
        block.push_back(i);
    const std::vector<uint8_t> bindAccept = {0x12, 0x34, 0x01, 0x56, 0x00, 0x56, 0x0D,
                                             0x0C, 0x0B, 0x0A, 0x12, 0x34, 0x56, 0x00};

    ASSERT_TRUE(link.Send(kHub, YBS_GROUP_HUB, 0xC4, {0xF4, 0x01}, SEND_ONCE));
    ASSERT_TRUE(link.Simulator().WaitForWritten(1));
    ASSERT_TRUE(link.Send(kHub, YBS_GROUP_HUB, 0x81, {0x12, 0x34, 0x00, 0x56}, SEND_ONCE));
    ASSERT_TRUE(link.Simulator().WaitForWritten(2));
    ASSERT_TRUE(link.Send(kA, YBS_GROUP_DEVICE_FIRMWARE, 0xC3, block, SEND_MORE_FOLLOWS));
    ASSERT_TRUE(link.Simulator().WaitForWritten(4));
    WaitIdle(link);
    ASSERT_TRUE(link.Send(YBS_ADDRESS_UNASSIGNED, YBS_GROUP_BINDING, YBS_MSG_BIND_ACCEPT, bindAccept,
                          SEND_IF_IDLE | SEND_ONCE | SEND_BROADCAST_PAN));
    ASSERT_TRUE(link.Simulator().WaitForWritten(5));

    const std::vector<Frame> written = link.Simulator().Written();
    std::map<std::string, Frame> golden = GoldenFrames();
    const char* names[] = {"energy_scan", "network_identity", "wake_request", "firmware_block", "bind_accept"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(SameFrame(golden[names[i]], written[i]))
            << names[i] << "\n  want " << FrameText(golden[names[i]]) << "\n  got  " << FrameText(written[i]);
}

TEST_F(ProcessorTest, FramesForOneDeviceGoOutBackToBack)
{
    HubLink& link = Link();
    link.Simulator().SetResponder(DeviceResponder(kPan));
    Hold(link);
    ASSERT_TRUE(link.Send(kA, 0x10, 0x81, {0xA1}));
    ASSERT_TRUE(link.Send(kB, 0x10, 0x81, {0xB1}));
    ASSERT_TRUE(link.Send(kA, 0x10, 0x82, {0xA2}));
    uint32_t held = 0;
    ASSERT_TRUE(m_clock.ExpireWait(&held));
    EXPECT_EQ(YBS_HUB_TIMEOUT, held);
    ASSERT_TRUE(link.Simulator().WaitForWritten(6));
    WaitIdle(link);

    const std::vector<Frame> written = link.Simulator().Written();
    // A1 carries the frame-pending bit, so A stays awake for A2; B is woken.
    EXPECT_EQ((std::vector<std::string>{"80 C6 5600", "80 29 5601 pending", "10 81 5601 pending", "10 82 5601",
                                        "80 29 5602 pending", "10 81 5602"}),
              Summary(written));
    EXPECT_EQ(0xA1, written[2][YBS_FRAME_PAYLOAD]);
    EXPECT_EQ(0xA2, written[3][YBS_FRAME_PAYLOAD]);
    EXPECT_EQ(0xB1, written[5][YBS_FRAME_PAYLOAD]);
    EXPECT_EQ(1u, m_log.Count(L"2 Failed to send message Cmd Grp 80, Msg ID C6 to address 5600"));
    EXPECT_TRUE(m_protocol->Disconnected().empty());
}

TEST_F(ProcessorTest, ListeningDeviceNeedsNoWakeUntilTheHubReportsItsPoll)
{
    HubLink& link = Link();
    link.Simulator().SetResponder(DeviceResponder(kPan));
    auto sendAndSettle = [&](uint8_t identifier) {
        ASSERT_TRUE(link.Send(kA, 0x10, identifier, {}));
        WaitIdle(link);
    };
    sendAndSettle(0x81);
    // The device's answer had the frame-pending bit: it keeps listening.
    sendAndSettle(0x82);
    link.Processor().MarkPolled(kA);
    sendAndSettle(0x83);

    // An answer without the bit leaves the device asleep for the frame after.
    HubSimulator::Responder devices = DeviceResponder(kPan);
    link.Simulator().SetResponder([devices](const Frame& frame) {
        std::vector<Frame> answers = devices(frame);
        for (Frame& answer : answers)
            if (GroupOf(answer) < YBS_GROUP_HUB)
                answer = MakeFrame(GroupOf(answer), IdentifierOf(answer), kA, kHub, {}, kPan, false,
                                   static_cast<uint8_t>(answer[YBS_FRAME_SEQUENCE] + 100));
        return answers;
    });
    sendAndSettle(0x84);
    sendAndSettle(0x85);
    ASSERT_TRUE(link.Simulator().WaitForWritten(8));
    EXPECT_EQ((std::vector<std::string>{"80 29 5601 pending", "10 81 5601", "10 82 5601", "80 29 5601 pending",
                                        "10 83 5601", "10 84 5601", "80 29 5601 pending", "10 85 5601"}),
              Summary(link.Simulator().Written()));
}

TEST_F(ProcessorTest, FailureCauseRetriesFifteenTimesThenDisconnectsTheDevice)
{
    HubLink& link = Link();
    HubSimulator::Responder devices = DeviceResponder(kPan);
    auto sequence = std::make_shared<uint8_t>(0);
    link.Simulator().SetResponder([devices, sequence](const Frame& frame) {
        if (DestinationOf(frame) != kA || GroupOf(frame) != YBS_GROUP_DEVICE_FIRMWARE)
            return devices(frame);
        // Delivered, but the device reports cause 1 for the block.
        return std::vector<Frame>{
            MakeFrame(YBS_GROUP_HUB, YBS_MSG_TRANSMIT_STATUS, kA, kHub, {0}, kPan),
            MakeFrame(YBS_GROUP_DEVICE_FIRMWARE, YBS_MSG_STATUS, kA, kHub, {0xC3, 0x01}, kPan, false, ++*sequence)};
    });
    Hold(link);
    ASSERT_TRUE(link.Send(kA, YBS_GROUP_DEVICE_FIRMWARE, 0xC3, {0, 0, 0xA1}));
    ASSERT_TRUE(link.Send(kA, YBS_GROUP_DEVICE_FIRMWARE, 0xC3, {1, 0, 0xA2}));
    ASSERT_TRUE(link.Send(kB, 0x10, 0x81, {0xB1}));
    ASSERT_TRUE(m_clock.ExpireWait());
    ASSERT_TRUE(link.Simulator().WaitForWritten(1 + 2 * 15 + 2));
    WaitIdle(link);

    const std::vector<Frame> written = link.Simulator().Written();
    ASSERT_EQ(33u, written.size());
    std::set<uint8_t> sequences;
    for (size_t attempt = 0; attempt < 15; ++attempt)
    {
        const Frame& wake = written[1 + 2 * attempt];
        const Frame& block = written[2 + 2 * attempt];
        EXPECT_EQ("80 29 5601 pending", Summary({wake})[0]) << attempt;
        EXPECT_EQ(0xC3, IdentifierOf(block)) << attempt;
        EXPECT_EQ(0xA1, block[YBS_FRAME_PAYLOAD + 2]) << attempt;
        sequences.insert(block[YBS_FRAME_SEQUENCE]);
    }
    EXPECT_EQ(15u, sequences.size());
    // The device's other frame was dropped; B's went out.
    EXPECT_EQ("10 81 5602", Summary({written.back()})[0]);
    EXPECT_EQ(std::vector<uint16_t>{kA}, m_protocol->Disconnected());
    EXPECT_TRUE(m_protocol->Device(kA)->IsDisconnected());
    EXPECT_EQ(1u, m_log.Count(L"2 Failed to send message Cmd Grp 05, Msg ID C3 to address 5601"));
}

TEST_F(ProcessorTest, HubFailureStatusSendsTheFrameAgain)
{
    HubLink& link = Link();
    HubSimulator::Responder devices = DeviceResponder(kPan);
    auto reports = std::make_shared<int>(0);
    link.Simulator().SetResponder([devices, reports](const Frame& frame) {
        if (GroupOf(frame) == 0x10 && (*reports)++ == 0)
            return std::vector<Frame>{MakeFrame(YBS_GROUP_HUB, YBS_MSG_TRANSMIT_STATUS, kA, kHub, {1}, kPan)};
        return devices(frame);
    });
    ASSERT_TRUE(link.Send(kA, 0x10, 0x81, {}));
    ASSERT_TRUE(link.Simulator().WaitForWritten(4));
    WaitIdle(link);
    const std::vector<Frame> written = link.Simulator().Written();
    EXPECT_EQ((std::vector<std::string>{"80 29 5601 pending", "10 81 5601", "80 29 5601 pending", "10 81 5601"}),
              Summary(written));
    EXPECT_NE(written[1][YBS_FRAME_SEQUENCE], written[3][YBS_FRAME_SEQUENCE]);
    EXPECT_EQ(0u, m_log.Count(L"Failed to send"));
}

TEST_F(ProcessorTest, SendIfIdleIsRefusedWhileBusyOrWhileFramesWait)
{
    HubLink& link = Link();
    link.Simulator().Expect(HubSimulator::Step{});
    EXPECT_TRUE(link.Send(kHub, YBS_GROUP_HUB, 0xC6, {}, SEND_IF_IDLE | SEND_ONCE));
    ASSERT_TRUE(m_clock.WaitForWaiter(nullptr));
    // Busy, nothing queued.
    EXPECT_FALSE(link.Send(kHub, YBS_GROUP_HUB, 0x85, {1}, SEND_IF_IDLE));
    EXPECT_EQ(0u, link.Processor().GetQueueLength());
    EXPECT_TRUE(link.Send(kHub, YBS_GROUP_HUB, 0x85, {2}, SEND_ONCE));
    // Busy and a frame waiting.
    EXPECT_FALSE(link.Send(kHub, YBS_GROUP_HUB, 0x85, {3}, SEND_IF_IDLE));
    EXPECT_EQ(1u, link.Processor().GetQueueLength());
    ASSERT_TRUE(m_clock.ExpireWait());
    ASSERT_TRUE(m_clock.WaitForWaits(2));
    ASSERT_TRUE(m_clock.ExpireWait());
    WaitIdle(link);
    EXPECT_TRUE(link.Send(kHub, YBS_GROUP_HUB, 0x85, {4}, SEND_IF_IDLE | SEND_ONCE));
    ASSERT_TRUE(link.Simulator().WaitForWritten(3));
    std::vector<uint8_t> channels;
    for (const Frame& frame : link.Simulator().Written())
        if (IdentifierOf(frame) == 0x85)
            channels.push_back(frame[YBS_FRAME_PAYLOAD]);
    EXPECT_EQ((std::vector<uint8_t>{2, 4}), channels);
}

TEST_F(ProcessorTest, SendOnceMakesOneAttempt)
{
    HubLink& link = Link();
    // The hub wakes the device but never reports the delivery.
    HubSimulator::Responder devices = DeviceResponder(kPan);
    link.Simulator().SetResponder([devices](const Frame& frame) {
        return IdentifierOf(frame) == YBS_MSG_WAKE_REQUEST ? devices(frame) : std::vector<Frame>();
    });
    ASSERT_TRUE(link.Send(kA, YBS_GROUP_DEVICE_FIRMWARE, 0xC3, {0, 0}, SEND_ONCE));
    ASSERT_TRUE(m_clock.WaitForWaits(2));
    uint32_t confirm = 0;
    ASSERT_TRUE(m_clock.ExpireWait(&confirm));
    EXPECT_EQ(YBS_HUB_TIMEOUT, confirm);
    WaitIdle(link);
    ASSERT_TRUE(link.Simulator().WaitForWritten(2));
    EXPECT_EQ((std::vector<std::string>{"80 29 5601 pending", "05 C3 5601"}), Summary(link.Simulator().Written()));
    EXPECT_EQ(1u, m_log.Count(L"2 Failed to send message Cmd Grp 05, Msg ID C3 to address 5601"));
    EXPECT_EQ(std::vector<uint16_t>{kA}, m_protocol->Disconnected());
}

TEST_F(ProcessorTest, WaitsFollowTheFrameAndTheDevice)
{
    HubLink& link = Link();
    link.Simulator().SetResponder(WithoutAnswers());
    m_protocol->Device(kB)->SetTimeouts(5000, 550, 550);
    struct Case
    {
        uint16_t destination;
        uint8_t group;
        uint8_t identifier;
        std::vector<uint8_t> payload;
        std::vector<uint32_t> waits; // wake, delivery report, answer
    };
    const Case cases[] = {
        {kA, YBS_GROUP_DEVICE_FIRMWARE, 0x82, {0, 0}, {250, 125, 5000}},
        {kA, YBS_GROUP_DEVICE_FIRMWARE, 0xC4, {1, 2, 3, 4, 5, 6, 7, 8}, {250, 125, 5000}},
        {kA, YBS_GROUP_DEVICE_FIRMWARE, 0xC3, {0, 0}, {250, 125, 250}},
        {kB, YBS_GROUP_DEVICE_FIRMWARE, 0xC3, {0, 0}, {550, 125, 550}},
        {kA, 0x10, 0x9F, {}, {250, 125, 250}},
        {kHub, YBS_GROUP_HUB, 0xC4, {0xF4, 0x01}, {2000}},
        {kHub, YBS_GROUP_HUB, 0xC4, {0x10, 0x00}, {64}},
        {kHub, YBS_GROUP_HUB, 0xC6, {}, {125}},
        {kHub, YBS_GROUP_HUB_BOOTLOADER, 0xC1, {}, {125}},
    };
    for (const Case& c : cases)
    {
        const size_t before = m_clock.Waits().size();
        ASSERT_TRUE(link.Send(c.destination, c.group, c.identifier, c.payload, SEND_ONCE));
        ASSERT_TRUE(m_clock.WaitForWaits(before + c.waits.size()));
        ASSERT_TRUE(m_clock.ExpireWait());
        WaitIdle(link);
        const std::vector<uint32_t> waits = m_clock.Waits();
        EXPECT_EQ(c.waits, std::vector<uint32_t>(waits.begin() + before, waits.end()))
            << std::hex << int(c.group) << " " << int(c.identifier);
    }
}

TEST_F(ProcessorTest, FrameForAnAddressWithoutARecordIsDropped)
{
    HubLink& link = Link();
    link.Simulator().SetResponder(DeviceResponder(kPan));
    ASSERT_TRUE(link.Send(0x5699, 0x10, 0x81, {}));
    ASSERT_TRUE(link.Send(kHub, YBS_GROUP_HUB, 0x85, {7}, SEND_ONCE));
    ASSERT_TRUE(link.Simulator().WaitForWritten(1));
    WaitIdle(link);
    EXPECT_EQ((std::vector<std::string>{"80 85 5600"}), Summary(link.Simulator().Written()));
    EXPECT_EQ(1u, m_log.Count(L"2 No TimeInfo available for DeviceAddr:5699"));
    EXPECT_TRUE(m_protocol->Disconnected().empty());
}

TEST_F(ProcessorTest, StopDuringAWaitEndsTheThreadWithinASecond)
{
    // The stream wrapper counts the writes as they happen.
    HubLink& link = Link(true, true);
    ASSERT_TRUE(link.Send(kA, 0x10, 0x81, {}));
    ASSERT_TRUE(m_clock.WaitForWaiter(nullptr));
    ASSERT_TRUE(link.Send(kB, 0x10, 0x81, {}));
    const auto start = std::chrono::steady_clock::now();
    link.Processor().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(link.Processor().IsRunning());
    EXPECT_EQ(1u, link.Faults()->WriteCounts().size());
    ASSERT_TRUE(link.Simulator().WaitForWritten(1));
    EXPECT_EQ((std::vector<std::string>{"80 29 5601 pending"}), Summary(link.Simulator().Written()));
    EXPECT_FALSE(link.Send(kB, 0x10, 0x81, {}));
    EXPECT_EQ(0u, link.Processor().GetQueueLength());
}

TEST_F(ProcessorTest, ReceivePathDropsAndCountsWhatItRefuses)
{
    HubLink& link = Link();
    m_protocol->Device(kB)->SetState(DEVICE_STATE_DEFECTIVE);
    Frame badChecksum = MakeFrame(0x10, 0x01, kA, kHub, {1, 2, 3}, kPan);
    badChecksum[YBS_FRAME_PAYLOAD + 1] ^= 0x10;
    // A length of 116 puts the checksum beyond the frame; every other byte
    // is set, so a read past byte 127 would find something.
    Frame tooLong;
    tooLong.fill(0x5A);
    tooLong[YBS_FRAME_GROUP] = 0x10;
    tooLong[YBS_FRAME_IDENTIFIER] = 0x01;
    tooLong[YBS_FRAME_LENGTH] = 116;
    link.Simulator().Send({
        MakeFrame(0x10, 0x01, 0x5699, kHub, {9}, kPan, false, 1), // no record: accepted
        badChecksum,
        tooLong,
        MakeFrame(0x10, 0x01, kA, kHub, {}, kPan, false, 5),
        MakeFrame(0x10, 0x01, kA, kHub, {}, kPan, false, 5), // repeated
        MakeFrame(0x10, 0x01, kB, kHub, {}, kPan, false, 6), // defective device
        MakeFrame(0x10, 0x02, 0x5698, kHub, {}, kPan, false, 7),
    });
    ASSERT_TRUE(link.WaitForReceived(3));
    const std::vector<Frame> received = link.Received();
    ASSERT_EQ(3u, received.size());
    EXPECT_EQ(0x5699, YBSGetU16(&received[0][YBS_FRAME_SOURCE]));
    EXPECT_EQ(kA, YBSGetU16(&received[1][YBS_FRAME_SOURCE]));
    EXPECT_EQ(0x5698, YBSGetU16(&received[2][YBS_FRAME_SOURCE]));
    const YBSMessageProcessor::Counters counters = link.Processor().GetCounters();
    EXPECT_EQ(1u, counters.badLength);
    EXPECT_EQ(1u, counters.badChecksum);
    EXPECT_EQ(2u, counters.refused);
    EXPECT_EQ(1u, m_log.Count(L"2 Failed Checksum CmdGrp:10, MsgID:1"));
    EXPECT_EQ(1u, m_log.Count(L"2 Frame length 116 beyond the frame"));
    EXPECT_EQ(1u, m_log.Count(L"2 Message dropped for Defective"));
}

TEST_F(ProcessorTest, BlockingReceiveWaitsForAnAcceptedFrameOrItsLimit)
{
    HubLink& link = Link(false);
    Frame bad = MakeFrame(0x10, 0x01, kA, kHub, {1}, kPan);
    bad[YBS_FRAME_PAYLOAD] = 2;
    link.Simulator().Send({bad, MakeFrame(YBS_GROUP_HUB, 0x06, kHub, kHub, {1, 2, 3}, kPan)});
    YDKPtr<YBSMessage> frame;
    ASSERT_EQ(YBS_RECEIVE_FRAME, link.Processor().ReceiveFrame(&frame, true, 3000));
    EXPECT_EQ(0x06, frame->GetIdentifier());
    frame.Release();

    // A silent hub: the limit is measured on the clock.
    auto waiting = std::async(std::launch::async, [&] {
        YDKPtr<YBSMessage> none;
        return link.Processor().ReceiveFrame(&none, true, 3000);
    });
    while (waiting.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        m_clock.Advance(500);
    EXPECT_EQ(YBS_RECEIVE_NONE, waiting.get());

    link.Simulator().Fail();
    EXPECT_EQ(YBS_RECEIVE_FAILED, link.Processor().ReceiveFrame(&frame, true));
    EXPECT_TRUE(frame.IsNull());
}

TEST_F(ProcessorTest, RecordedSessionReplays)
{
    auto drive = [&](HubLink& link) {
        ASSERT_TRUE(link.Send(kA, 0x10, 0x81, {1}));
        ASSERT_TRUE(link.Send(kHub, YBS_GROUP_HUB, 0xC4, {0xF4, 0x01}, SEND_ONCE));
        ASSERT_TRUE(link.Send(kB, YBS_GROUP_DEVICE_FIRMWARE, 0xC3, {0, 0, 1, 2}, SEND_MORE_FOLLOWS));
        // Wake-up, delivery report and answer for each device, the hub's answer.
        ASSERT_TRUE(link.WaitForReceived(7));
        WaitIdle(link);
    };
    std::vector<ybstest::SessionEntry> session;
    std::vector<Frame> live;
    {
        HubLink& link = Link();
        link.Simulator().SetResponder(DeviceResponder(kPan));
        drive(link);
        session = link.Simulator().Session();
        live = link.Received();
        m_link.reset();
    }
    const std::string path = std::string(std::getenv("HOME")) + "/session.bin";
    ASSERT_TRUE(HubSimulator::SaveSession(path, session));

    std::vector<ybstest::SessionEntry> loaded;
    ASSERT_TRUE(HubSimulator::LoadSession(path, &loaded));
    ASSERT_EQ(session.size(), loaded.size());
    // Fresh records: the replayed answers repeat the recorded sequence numbers.
    m_protocol = std::make_unique<FakeHubProtocol>(&m_clock);
    m_protocol->AddDevice(kA);
    m_protocol->AddDevice(kB);
    HubLink& link = Link();
    std::vector<Frame> leading;
    for (HubSimulator::Step& step : HubSimulator::ReplaySteps(loaded, &leading))
        link.Simulator().Expect(std::move(step));
    EXPECT_TRUE(leading.empty());
    drive(link);
    EXPECT_EQ(0u, link.Simulator().PendingSteps());
    EXPECT_TRUE(link.Simulator().Mismatches().empty());
    EXPECT_EQ(live, link.Received());
}

TEST_F(ProcessorTest, SessionFixtureReplays)
{
    std::vector<ybstest::SessionEntry> session;
    ASSERT_TRUE(HubSimulator::LoadSession(DataPath("hub_session.bin"), &session));
    HubLink& link = Link();
    std::vector<Frame> leading;
    for (HubSimulator::Step& step : HubSimulator::ReplaySteps(session, &leading))
        link.Simulator().Expect(std::move(step));
    ASSERT_TRUE(link.Send(kA, 0x10, 0x81, {1}));
    ASSERT_TRUE(link.Send(kHub, YBS_GROUP_HUB, 0xC4, {0xF4, 0x01}, SEND_ONCE));
    ASSERT_TRUE(link.WaitForReceived(4));
    WaitIdle(link);
    EXPECT_EQ(0u, link.Simulator().PendingSteps());
    EXPECT_TRUE(link.Simulator().Mismatches().empty());
    const std::vector<Frame> received = link.Received();
    ASSERT_EQ(4u, received.size());
    EXPECT_EQ(0xAA, received[2][YBS_FRAME_PAYLOAD]);
    EXPECT_EQ(0x04, IdentifierOf(received[3]));
    EXPECT_EQ(0u, m_log.Count(L"Failed to send"));
}

TEST_F(ProcessorTest, StartNeedsAProtocolAndAnOpenStream)
{
    YBSMessageProcessor processor(&m_clock);
    ybstest::SocketPair pair;
    YDKPtr<ybstest::SocketIO> stream;
    stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
    YDKPtr<ybstest::StreamConnection> connection;
    connection.Attach(new ybstest::StreamConnection(stream));
    EXPECT_FALSE(processor.Start(nullptr, m_protocol.get()));
    EXPECT_FALSE(processor.Start(connection, nullptr));
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE] = {};
    EXPECT_FALSE(processor.Send(buffer, 0));
    ASSERT_TRUE(processor.Start(connection, m_protocol.get()));
    int32_t timeout = 0;
    stream->GetTimeout(&timeout);
    EXPECT_EQ(YBS_STREAM_TIMEOUT, timeout);
    processor.Stop();
    // A connection without a stream.
    connection->Close();
    EXPECT_FALSE(processor.Start(connection, m_protocol.get()));
}
} // namespace
