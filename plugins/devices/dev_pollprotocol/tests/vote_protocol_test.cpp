// The vote receiver's protocol: set-up, the question upload, the voting
// states, feedback, the channel scan and voter data, against a simulated
// receiver on a socketpair; the faults it mends (empty assessments, units
// past the buffer, short packets, replies read by a waiting command).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "YBSKitTest.h"
#include "YBSSimVote.h"
#include "YBSSocketConnection.h"
#include "YBSVoteProtocolImpl.h"
#include "YVDEventPosters.h"
#include "YorelTestSupport.h"

namespace
{
// Setup is expected to report this number with 0x01000000 set on top, so 0x01030010.
constexpr uint32_t kReceiverProduct = 0x030010;
using ybstest::Packet;
using ybstest::SimVoteReceiver;

// Gives a view into the vector, not a copy, so the record must outlive the call that reads it. A
// temporary passed straight to Run lives until that statement ends.
const YBS_VOTE_COMMAND* AsCommand(const std::vector<uint32_t>& record)
{
    return reinterpret_cast<const YBS_VOTE_COMMAND*>(record.data());
}

// Question i gets id 1000 + i, so a test can tell from the id which position a voter's answer was
// matched to: position 1 must come back as 1001.
std::vector<YBS_VOTE_QUESTION> Questions(uint32_t count, uint32_t type = 4, uint32_t answers = 3)
{
    std::vector<YBS_VOTE_QUESTION> questions;
    for (uint32_t i = 0; i < count; ++i)
        questions.push_back({type, 1000 + i, answers, 0});
    return questions;
}

// Pads a short packet with zeros up to 4 bytes but leaves its length byte alone. {3, 1, 0} becomes
// {3, 1, 0, 0} and still announces an empty payload, which is what the dropped-packet checks
// depend on.
YBSPacket AsPacket(Packet bytes)
{
    while (bytes.size() < 4)
        bytes.push_back(0);
    return YBSPacket{bytes};
}

// Keeps the order of arrival, which the channel scan and question packet checks compare. Packets
// too short to hold a group and a command are passed over.
std::vector<Packet> Matching(const std::vector<Packet>& packets, uint8_t group, uint8_t command)
{
    std::vector<Packet> found;
    for (const Packet& packet : packets)
        if (packet.size() >= 2 && packet[0] == group && packet[1] == command)
            found.push_back(packet);
    return found;
}
} // namespace

// Tests work on the protocol from two sides. Run sends commands over the socket to the simulated
// receiver, and Seen waits for them there; Give hands a packet straight to Dispatch, so its event
// and state change are there when it returns.
class VoteProtocolTest : public ybstest::KitTest
{
protected:
    void SetUp() override
    {
        ybstest::KitTest::SetUp();
        // The clock and the random source come from the fixture, so time-outs expire when a test
        // moves m_tick and a scan starts on a known channel. Both lambdas hold this, so the
        // protocol must not be used after the fixture is gone.
        m_protocol.Attach(new YBSVoteProtocolImpl([this] { return m_tick.load(); }, [this] { return m_random; }));
        Plug();
    }
    void TearDown() override
    {
        // The far end goes first, while the receiver it points to and the host's side of the
        // socket still exist.
        m_end.reset();
        m_protocol.Release();
        m_connection.Release();
        ybstest::KitTest::TearDown();
    }
    // The connection and the protocol get the same host stream, so what Setup does through
    // m_connection and what commands send through the protocol reach the same simulated receiver.
    void Plug()
    {
        ybstest::SocketPair pair;
        YDKPtr<ybstest::SocketIO> stream;
        stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
        m_connection.Attach(new ybstest::StreamConnection(stream));
        m_end = std::make_unique<ybstest::RemoteEnd>(pair.TakeFar(), &m_receiver);
        m_protocol->AttachStream(stream);
    }
    bool Run(const std::vector<uint32_t>& record) { return m_protocol->ExecuteCommand(AsCommand(record)) != 0; }
    // What one packet gives, its record freed.
    uint32_t Give(const Packet& bytes, std::vector<YBS_VOTE_RESPONSE>* entries = nullptr)
    {
        // Dispatch is called directly, without the socket. Entries have to be copied out before
        // FreeEvent, since they lie inside the record.
        YBS_VOTE_EVENT* record = nullptr;
        const uint32_t code = m_protocol->Dispatch(AsPacket(bytes), &record);
        if (entries != nullptr && code == YBS_VOTE_VOTER_DATA)
        {
            const auto* data = reinterpret_cast<const YBS_VOTE_VOTER_DATA_EVENT*>(record);
            entries->assign(data->entries, data->entries + data->count);
        }
        m_protocol->FreeEvent(record);
        return code;
    }
    // Waits until the receiver has seen `count` packets of this command.
    bool Seen(uint8_t group, uint8_t command, size_t count)
    {
        // The count is exact and runs from the start of the test, as received packets are not
        // cleared. Callers pass running totals; a count already passed never matches and the wait
        // fails.
        return yoreltest::WaitFor([&] { return m_receiver.CountReceived(group, command) == count; });
    }
    // Start, the questions acknowledged and voting opened.
    void Open(uint32_t questions)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap
        // Open in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(Run(YBSVoteStartRecord(0, Questions(questions))));
        // One acknowledgement is due for each packet of up to 64 questions, rounded up: 64
        // questions need 1, 65 need 2. The state stays at uploading until the last one is in.
        for (uint32_t i = 0; i < (questions + 63) / 64; ++i)
            Give(SimVoteReceiver::Status(0x83, 0));
        ASSERT_EQ(YBS_VOTE_UPLOADED, m_protocol->State());
        // The hub's ready packet moves the protocol from uploaded to opening; the status for 0x85
        // with cause 0 then completes the open.
        Give(ybstest::MakeRemotePacket(3, 3, {}));
        ASSERT_EQ(YBS_VOTE_OPEN_EVENT_CODE(), Give(SimVoteReceiver::Status(0x85, 0)));
    }
    static uint32_t YBS_VOTE_OPEN_EVENT_CODE() { return YBS_VOTE_OPENED; }

    // Atomic because the protocol may ask for the time on a reader thread while the test runs a
    // command on its own.
    std::atomic<uint32_t> m_tick{1000};
    uint32_t m_random = 3;
    // Declared before m_end, which keeps its address, so it is destroyed after it.
    SimVoteReceiver m_receiver{kReceiverProduct, 0xB7};
    YDKPtr<YBSVoteProtocolImpl> m_protocol;
    YDKPtr<ybstest::StreamConnection> m_connection;
    std::unique_ptr<ybstest::RemoteEnd> m_end;
};

TEST_F(VoteProtocolTest, SetupIdentifiesTheReceiverAndGivesItsCapabilities)
{
    m_receiver.SetFirmware({{2, 1, 0x0105}});
    uint32_t product = 0, device = 0;
    YDKPtr<YOSList> firmware;
    YVD_DEVICE_CAPS caps = {};
    ASSERT_TRUE(m_protocol->Setup(m_connection, &product, &device, &firmware, &caps));
    EXPECT_EQ(0x01000000u | kReceiverProduct, product);
    EXPECT_EQ(0xB7u, device);
    ASSERT_FALSE(firmware.IsNull());
    EXPECT_EQ(1u, firmware->GetCount());
    EXPECT_EQ(0xB7C67E07u, caps.capabilities);
    EXPECT_EQ(5u, caps.buttons);
    EXPECT_EQ(32u, caps.units);

    // A receiver that goes away: the set-up fails and says so.
    m_end.reset();
    // A fresh protocol with no stream attached: it has just the connection whose far end has
    // closed, so the failure has to come from Setup itself.
    YDKPtr<YBSVoteProtocolImpl> other;
    other.Attach(new YBSVoteProtocolImpl());
    EXPECT_FALSE(other->Setup(m_connection, &product, &device, &firmware, &caps));
    EXPECT_EQ(1u, m_log.Count(L"2 Vote Setup Failed"));
}

TEST_F(VoteProtocolTest, QuestionsGoOutInPacketsOf64)
{
    // For a number of questions, ks is how many each packet carries and positions is where each
    // packet's first question stands in the assessment.
    struct Case
    {
        uint32_t count;
        std::vector<uint8_t> ks;
        std::vector<uint8_t> positions;
    };
    const Case cases[] = {{199, {64, 64, 64, 7}, {0, 64, 128, 192}}, {64, {64}, {0}}, {65, {64, 1}, {0, 64}}};
    // Counts the question packets over all cases, 4, then 5, then 7, because the receiver's list
    // keeps growing.
    size_t seen = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        ASSERT_TRUE(Run(YBSVoteStartRecord(0x40000, Questions(c.count))));
        EXPECT_EQ(YBS_VOTE_UPLOADING, m_protocol->State());
        EXPECT_EQ(int32_t(c.ks.size()), m_protocol->GroupsOutstanding());
        // The open time-out grows by 20 ticks a question, so 199 questions give 3980.
        EXPECT_EQ(c.count * 20, m_protocol->OpenTimeout());
        seen += c.ks.size();
        ASSERT_TRUE(Seen(3, 0x83, seen));
        const std::vector<Packet> packets = Matching(m_receiver.Received(), 3, 0x83);
        for (size_t i = 0; i < c.ks.size(); ++i)
        {
            // Skips the packets of earlier cases. In the second case seen is 5 and one packet is
            // expected, so the index is 4.
            const Packet& p = packets[seen - c.ks.size() + i];
            // Three header bytes, five bytes of fixed fields, then one key mask byte for each
            // question. The length byte leaves out the header.
            ASSERT_EQ(size_t(3 + 5 + c.ks[i]), p.size());
            EXPECT_EQ(5 + c.ks[i], p[2]);
            EXPECT_EQ(uint8_t(c.count), p[5]);
            EXPECT_EQ(c.ks[i], p[6]);
            EXPECT_EQ(c.positions[i], p[7]);
            // The key mask of the first question: three answers of type 4 give 0x07, and option
            // 0x40000 adds 0x80.
            EXPECT_EQ(0x87, p[8]);
        }
        // A second assessment is refused while one runs.
        EXPECT_FALSE(Run(YBSVoteStartRecord(0, Questions(1))));
        // Back to idle: every group acknowledged, opened, closed.
        for (size_t i = 0; i < c.ks.size(); ++i)
            Give(SimVoteReceiver::Status(0x83, 0));
        EXPECT_EQ(YBS_VOTE_UPLOADED, m_protocol->State());
        Give(ybstest::MakeRemotePacket(3, 3, {}));
        EXPECT_EQ(YBS_VOTE_OPENED, Give(SimVoteReceiver::Status(0x85, 0)));
        EXPECT_TRUE(Run(YBSVoteRecord(YBS_VOTE_STOP_ASSESSMENT)));
        EXPECT_EQ(YBS_VOTE_CLOSED, Give(SimVoteReceiver::Status(0x86, 0)));
    }
    // 64 questions: one packet [3, 0x83, 69, ...] of 72 bytes on the wire.
    const std::vector<Packet> packets = Matching(m_receiver.Received(), 3, 0x83);
    // Index 4 is the single packet of the 64-question case, after the four that 199 questions
    // took.
    EXPECT_EQ(72u, YBSMakePacket(3, 0x83, std::vector<uint8_t>(packets[4].begin() + 3, packets[4].end())).size());
    EXPECT_EQ(69, packets[4][2]);

    // 200 questions: refused before anything is sent.
    const size_t feedbacks = m_receiver.CountReceived(3, 0x87);
    EXPECT_FALSE(Run(YBSVoteStartRecord(0, Questions(200))));
    EXPECT_EQ(YBS_VOTE_IDLE, m_protocol->State());
    // A record shorter than the questions it counts is refused too.
    std::vector<uint32_t> lying = YBSVoteStartRecord(0, Questions(3));
    // Word 1 is the announced size. Three questions of four words take 48 bytes, so 32 cannot hold
    // them, although the vector itself does.
    lying[1] = 16 + 16;
    EXPECT_FALSE(Run(lying));
    // A marker: commands share one ordered stream, so once this packet is seen, anything the
    // refused starts had sent would have been counted too. The base goes out as its low byte,
    // 0x104 as 4.
    Run(YBSVoteRecord(YBS_VOTE_SET_UNIT_BASE, {0x104}));
    ASSERT_TRUE(Seen(3, 0x82, 1));
    EXPECT_EQ(feedbacks, m_receiver.CountReceived(3, 0x87));
    EXPECT_EQ((std::vector<Packet>{{3, 0x82, 1, 4}}), Matching(m_receiver.Received(), 3, 0x82));
}

TEST_F(VoteProtocolTest, KeyMasksModeWordsAndValues)
{
    struct Mask
    {
        uint32_t type, answers, plain, withBit18;
    };
    // For type 4 the mask has one low bit per answer, at least one and at most five: 2 answers
    // give 3, 7 give 31, 0 gives 1. Bit 18 of the options adds 0x80 whatever the type.
    for (const Mask& m : {Mask{4, 2, 3, 0x83}, Mask{4, 7, 31, 0x9F}, Mask{2, 0, 0x60, 0xE0}, Mask{32, 4, 0, 0x80},
                          Mask{1, 0, 0x60, 0xE0}, Mask{8, 1, 1, 0x81}, Mask{16, 4, 15, 0x8F}, Mask{4, 0, 1, 0x81}})
    {
        EXPECT_EQ(m.plain, YBSVoteKeyMask(m.type, m.answers, 0)) << m.type << " " << m.answers;
        EXPECT_EQ(m.withBit18, YBSVoteKeyMask(m.type, m.answers, 0x40000)) << m.type << " " << m.answers;
    }
    struct Mode
    {
        uint32_t options;
        uint16_t word;
    };
    // The word starts from 0x0010 and each option ORs its bits in; bit 17 takes the 0x0010 away.
    // With bits 17, 11 and 9 that leaves 0x0480. Bit 18 belongs to the key mask and does not
    // change this word.
    const Mode modes[] = {{0, 0x0010},
                          {1u << 17, 0},
                          {1u << 23, 0x0018},
                          {1u << 22, 0x0110},
                          {1u << 12, 0x0213},
                          {1u << 13, 0x0030},
                          {1u << 14, 0x0050},
                          {1u << 10, 0x0014},
                          {1u << 11, 0x0490},
                          {1u << 9, 0x0410},
                          {1u << 18, 0x0010},
                          {(1u << 17) | (1u << 11) | (1u << 9), 0x0480},
                          {(1u << 23) | (1u << 22) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 10) | (1u << 11) |
                               (1u << 9),
                           0x07FF}};
    for (const Mode& m : modes)
        EXPECT_EQ(m.word, YNDVoteModeWord(m.options)) << std::hex << m.options;

    // The bytes come low first. The low 23 bits are the number and the top bit shifts it left by
    // 7, so 01 00 80 is 1 << 7 = 128 and 01 00 00 stays 1.
    EXPECT_EQ(128u, YBSVoteDecodeValue(0x01, 0x00, 0x80));
    EXPECT_EQ(1u, YBSVoteDecodeValue(0x01, 0x00, 0x00));
    EXPECT_EQ(0x7FFFFFu << 7, YBSVoteDecodeValue(0xFF, 0xFF, 0xFF));
    uint32_t bits = 0;
    // Indexed by key - 1. Keys 9 and 10 are accepted with no bits, so a caller must go by the
    // return value, not by bits being zero, to tell an unknown key.
    const uint32_t table[] = {1, 2, 4, 8, 16, 2, 1, 0x10000, 0, 0, 0x20000};
    for (uint8_t key = 1; key <= 11; ++key)
    {
        ASSERT_TRUE(YBSVoteResponseBits(key, &bits));
        EXPECT_EQ(table[key - 1], bits);
    }
    EXPECT_FALSE(YBSVoteResponseBits(0, &bits));
    EXPECT_FALSE(YBSVoteResponseBits(12, &bits));
}

TEST_F(VoteProtocolTest, StopsFollowTheVotingStates)
{
    // Idle: nothing to stop.
    EXPECT_FALSE(Run(YBSVoteRecord(YBS_VOTE_STOP_ASSESSMENT)));
    // Two questions fit in one packet, so the single acknowledgement below completes the upload.
    ASSERT_TRUE(Run(YBSVoteStartRecord(0, Questions(2))));
    EXPECT_EQ(YBS_VOTE_NONE, Give(SimVoteReceiver::Status(0x83, 0)));
    EXPECT_EQ(YBS_VOTE_UPLOADED, m_protocol->State());
    // Stop in state 2: accepted, nothing sent until the open is acknowledged.
    EXPECT_TRUE(Run(YBSVoteRecord(YBS_VOTE_STOP_ASSESSMENT)));
    EXPECT_TRUE(m_protocol->StopPending());
    // A pending stop does not cancel the open: the ready packet still sends 0x85, and the close
    // waits for its answer.
    EXPECT_EQ(YBS_VOTE_NONE, Give(ybstest::MakeRemotePacket(3, 3, {})));
    EXPECT_EQ(YBS_VOTE_OPENING, m_protocol->State());
    ASSERT_TRUE(Seen(3, 0x85, 1));
    EXPECT_EQ(0u, m_receiver.CountReceived(3, 0x86));
    // The open is reported even though a stop is waiting, and the same status makes the protocol
    // send the close. The host therefore sees opened before closed.
    EXPECT_EQ(YBS_VOTE_OPENED, Give(SimVoteReceiver::Status(0x85, 0)));
    ASSERT_TRUE(Seen(3, 0x86, 1));
    EXPECT_EQ(YBS_VOTE_CLOSING, m_protocol->State());
    // A second stop while the close is outstanding.
    EXPECT_FALSE(Run(YBSVoteRecord(YBS_VOTE_STOP_ASSESSMENT)));
    EXPECT_EQ(YBS_VOTE_CLOSED, Give(SimVoteReceiver::Status(0x86, 0)));
    EXPECT_EQ(YBS_VOTE_IDLE, m_protocol->State());

    // A refused command is logged and changes nothing; short statuses are
    // dropped.
    ASSERT_TRUE(Run(YBSVoteStartRecord(0, Questions(1))));
    // A status with a cause other than 0 does not count as an acknowledgement, so the upload still
    // waits for its group.
    EXPECT_EQ(YBS_VOTE_NONE, Give(SimVoteReceiver::Status(0x83, 4)));
    EXPECT_EQ(1u, m_log.Count(L"2 Received Status VoteCmd for id:83, Cause:4"));
    // One payload byte names the command but leaves no room for the cause.
    EXPECT_EQ(YBS_VOTE_NONE, Give({3, 0x0F, 1, 0x83}));
    EXPECT_EQ(1u, m_log.Count(L"2 Dropped vote status"));
    EXPECT_EQ(YBS_VOTE_UPLOADING, m_protocol->State());

    // The open time-out opens without hub ready.
    Give(SimVoteReceiver::Status(0x83, 0));
    YBS_VOTE_EVENT* record = nullptr;
    // One question gives a time-out of 20. At exactly 20 ticks the protocol still waits; the 21st
    // opens. The check is made inside ReadEvent, so the state moves on while the call returns no
    // event.
    m_tick += 20;
    EXPECT_EQ(YBS_VOTE_NONE, m_protocol->ReadEvent(&record));
    EXPECT_EQ(YBS_VOTE_UPLOADED, m_protocol->State());
    m_tick += 1;
    EXPECT_EQ(YBS_VOTE_NONE, m_protocol->ReadEvent(&record));
    EXPECT_EQ(YBS_VOTE_OPENING, m_protocol->State());
}

// A refused open ends the vote, with or without a stop waiting for the
// open; a retry the receiver takes after all is closed again; the next
// start runs. Refused opens outside the opening change nothing.
TEST_F(VoteProtocolTest, ARefusedOpenEndsTheVote)
{
    // The closes the receiver should have had so far, over both rounds.
    size_t closes = 0;
    for (const bool stopFirst : {false, true})
    {
        SCOPED_TRACE(stopFirst ? "stop pending" : "no stop");
        const size_t logged = m_log.Count(L"2 Received Status VoteCmd for id:85, Cause:84");
        ASSERT_TRUE(Run(YBSVoteStartRecord(0, Questions(1))));
        Give(SimVoteReceiver::Status(0x83, 0));
        Give(ybstest::MakeRemotePacket(3, 3, {}));
        ASSERT_EQ(YBS_VOTE_OPENING, m_protocol->State());
        if (stopFirst)
        {
            EXPECT_TRUE(Run(YBSVoteRecord(YBS_VOTE_STOP_ASSESSMENT)));
            EXPECT_TRUE(m_protocol->StopPending());
        }
        // The host hears closed although nothing was opened, so that a vote it started still comes
        // to an end.
        EXPECT_EQ(YBS_VOTE_CLOSED, Give(SimVoteReceiver::Status(0x85, 0x84)));
        EXPECT_EQ(logged + 1, m_log.Count(L"2 Received Status VoteCmd for id:85, Cause:84"));
        EXPECT_EQ(YBS_VOTE_IDLE, m_protocol->State());
        EXPECT_FALSE(m_protocol->StopPending());
        EXPECT_EQ(closes, m_receiver.CountReceived(3, 0x86));
        // The hub's retries: refused again, then taken. Nothing opens here,
        // the receiver's voting is closed, and nothing is left to stop.
        EXPECT_EQ(YBS_VOTE_NONE, Give(SimVoteReceiver::Status(0x85, 0x84)));
        // The protocol is idle by now, but the receiver has just opened. It answers with a close
        // of its own and reports nothing, since the host was already told that the vote ended.
        EXPECT_EQ(YBS_VOTE_NONE, Give(SimVoteReceiver::Status(0x85, 0)));
        ASSERT_TRUE(Seen(3, 0x86, ++closes));
        EXPECT_EQ(YBS_VOTE_NONE, Give(SimVoteReceiver::Status(0x86, 0)));
        // A further late open, after that close was acknowledged, gives no event and sends no
        // second close, as the counts in the next round and after the loop check.
        EXPECT_EQ(YBS_VOTE_NONE, Give(SimVoteReceiver::Status(0x85, 0)));
        EXPECT_EQ(YBS_VOTE_IDLE, m_protocol->State());
        EXPECT_FALSE(Run(YBSVoteRecord(YBS_VOTE_STOP_ASSESSMENT)));
    }
    EXPECT_EQ(closes, m_receiver.CountReceived(3, 0x86));
    EXPECT_EQ(YBS_VOTE_NONE, Give(SimVoteReceiver::Status(0x85, 0x84)));
    EXPECT_EQ(YBS_VOTE_IDLE, m_protocol->State());
    ASSERT_NO_FATAL_FAILURE(Open(1));
    // A refusal that arrives while voting is open must not end the running vote.
    EXPECT_EQ(YBS_VOTE_NONE, Give(SimVoteReceiver::Status(0x85, 0x84)));
    EXPECT_EQ(YBS_VOTE_OPEN, m_protocol->State());
}

TEST_F(VoteProtocolTest, AnEmptyAssessmentAnswersFalseAndSendsOnlyTheClearedFeedback)
{
    // Gives unit 3 a value first, so that the 0x7F found there later shows the empty start really
    // cleared the buffer.
    ASSERT_TRUE(Run(YBSVoteFeedbackRecord({{3, 0x04000000, 9}})));
    ASSERT_TRUE(Seen(3, 0x87, 1));
    EXPECT_FALSE(Run(YBSVoteStartRecord(0, {})));
    ASSERT_TRUE(Seen(3, 0x87, 2));
    // Three header bytes, then one byte per unit, so unit 3 is at index 6.
    EXPECT_EQ(0x7F, Matching(m_receiver.Received(), 3, 0x87).back()[3 + 3]);
    EXPECT_EQ(0u, m_receiver.CountReceived(3, 0x83));
    // Nothing runs: a stop is refused and the next assessment starts.
    EXPECT_EQ(YBS_VOTE_IDLE, m_protocol->State());
    EXPECT_FALSE(Run(YBSVoteRecord(YBS_VOTE_STOP_ASSESSMENT)));
    EXPECT_TRUE(Run(YBSVoteStartRecord(0, Questions(1))));
}

TEST_F(VoteProtocolTest, FeedbackKindsWriteTheirUnitsBytes)
{
    // Entries are unit, kind and value. Kind 0x04000000 writes the value, capped at 120, so 200
    // becomes 120 and 17 stays. The other kinds here write fixed results whatever the value.
    ASSERT_TRUE(Run(YBSVoteFeedbackRecord({{0, 0x04000000, 200},
                                                         {1, 0x20000000, 0},
                                                         {2, 0x01000000, 0},
                                                         {3, 0x10000000, 0},
                                                         {31, 0x04000000, 17}})));
    std::vector<uint8_t> buffer = m_protocol->Feedback();
    EXPECT_EQ(120, buffer[0]);
    EXPECT_EQ(0xFF, buffer[1]);
    EXPECT_EQ(0x7D, buffer[2]);
    EXPECT_EQ(0x7E, buffer[3]);
    EXPECT_EQ(17, buffer[31]);
    // Kind 0x20000000 with bit 1: bit 7 cleared, the low bits kept; the
    // value kinds keep bit 7.
    ASSERT_TRUE(Run(YBSVoteFeedbackRecord({{1, 0x20000002, 0}, {2, 0x20000000, 0}})));
    // Unit 2 goes from 0x7D to 0xFD when bit 7 is set, then to 0xFF as this kind writes 0x7F into
    // the low bits and leaves bit 7.
    ASSERT_TRUE(Run(YBSVoteFeedbackRecord({{2, 0x02000000, 0}})));
    buffer = m_protocol->Feedback();
    EXPECT_EQ(0x7F, buffer[1]);
    EXPECT_EQ(0xFF, buffer[2]);
    // An unknown kind, and units past the receiver's 32: nothing changes,
    // the buffer still goes out.
    const std::vector<uint8_t> before = m_protocol->Feedback();
    // Unit 32 is the first one past the end, as units count from 0.
    ASSERT_TRUE(Run(YBSVoteFeedbackRecord({{4, 0x08000000, 5}, {40, 0x04000000, 3}, {32, 0x20000000, 0}})));
    EXPECT_EQ(before, m_protocol->Feedback());
    ASSERT_TRUE(Seen(3, 0x87, 4));
    const Packet last = Matching(m_receiver.Received(), 3, 0x87).back();
    ASSERT_EQ(35u, last.size());
    EXPECT_EQ(before, std::vector<uint8_t>(last.begin() + 3, last.end()));
    // A record shorter than its entries is refused.
    std::vector<uint32_t> lying = YBSVoteFeedbackRecord({{4, 0x04000000, 5}});
    // Word 2 is the number of entries: nine are claimed and one is there.
    lying[2] = 9;
    EXPECT_FALSE(Run(lying));
}

TEST_F(VoteProtocolTest, TheChannelScanSettlesOnTheQuietestChannel)
{
    m_receiver.SetHubChannel(5);
    // Levels fall from 0x5F on channel 1 to 0x51 on channel 15, so without the two set below the
    // last channel would win.
    for (uint8_t channel = 1; channel <= 15; ++channel)
        m_receiver.SetLevel(channel, uint8_t(0x60 - channel));
    m_receiver.SetLevel(9, 0x10);
    m_receiver.SetLevel(10, 0x10);
    m_random = 3; // start 4
    ASSERT_TRUE(m_protocol->ScanChannels());
    EXPECT_TRUE(m_protocol->ScanDone());
    // Fourteen channels are tried, all but the hub's own 5, and one more packet sets the chosen
    // one.
    ASSERT_TRUE(Seen(3, 0x8A, 15));
    std::vector<uint8_t> channels;
    for (const Packet& p : Matching(m_receiver.Received(), 3, 0x8A))
        channels.push_back(p[3]);
    // The scan starts at 4, skips 5, and wraps from 15 to 1. Channels 9 and 10 tie at 0x10 and the
    // first one measured is kept.
    EXPECT_EQ((std::vector<uint8_t>{4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 9}), channels);
    EXPECT_EQ(9, m_protocol->BestChannel());
    EXPECT_EQ(9, m_receiver.Channel());
    EXPECT_EQ(14u, m_receiver.CountReceived(3, 0xCB));
}

TEST_F(VoteProtocolTest, ALevel0EndsTheScanAtOnce)
{
    m_receiver.SetHubChannel(5);
    m_receiver.SetLevel(6, 0);
    m_random = 3;
    ASSERT_TRUE(m_protocol->ScanChannels());
    ASSERT_TRUE(Seen(3, 0x8A, 3));
    std::vector<uint8_t> channels;
    for (const Packet& p : Matching(m_receiver.Received(), 3, 0x8A))
        channels.push_back(p[3]);
    // Nothing can be quieter than level 0, so the scan stops at 6, and the second 6 is the packet
    // that settles there.
    EXPECT_EQ((std::vector<uint8_t>{4, 6, 6}), channels);
    EXPECT_EQ(6, m_receiver.Channel());
    // A measurement without its level byte is dropped.
    EXPECT_EQ(YBS_VOTE_NONE, Give({3, 0x0B, 0}));
    EXPECT_EQ(1u, m_log.Count(L"2 Dropped channel measurement"));
}

TEST_F(VoteProtocolTest, VoterDataIsStoredOnlyWhileVotingIsOpen)
{
    ASSERT_TRUE(Run(YBSVoteStartRecord(0, Questions(2))));
    Give(SimVoteReceiver::Status(0x83, 0));
    ASSERT_EQ(YBS_VOTE_UPLOADED, m_protocol->State());
    // State 2: key 3 dropped, key 11 kept with question id 0 and no log.
    std::vector<YBS_VOTE_RESPONSE> entries;
    EXPECT_EQ(YBS_VOTE_NONE, Give(SimVoteReceiver::VoterData({{4, 0, 3, 1}})));
    // Position 9 is past the two questions, yet this must not be logged as unknown: before voting
    // opens the position is not looked up.
    EXPECT_EQ(YBS_VOTE_VOTER_DATA, Give(SimVoteReceiver::VoterData({{4, 9, 11, 0x800001}}), &entries));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(4u, entries[0].unit);
    EXPECT_EQ(0u, entries[0].questionId);
    EXPECT_EQ(0x20000u, entries[0].response);
    EXPECT_EQ(128u, entries[0].value);
    EXPECT_EQ(0u, m_log.Count(L"Received Unknown Question"));

    Give(ybstest::MakeRemotePacket(3, 3, {}));
    ASSERT_EQ(YBS_VOTE_OPENED, Give(SimVoteReceiver::Status(0x85, 0)));
    // Open: entries in order; an unknown position gives id 0 and a log
    // line; a key outside the table is ignored.
    EXPECT_EQ(YBS_VOTE_VOTER_DATA,
              Give(SimVoteReceiver::VoterData({{1, 1, 2, 5}, {2, 0, 1, 0}, {3, 7, 4, 0}, {5, 0, 12, 0}}), &entries));
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ(1u, entries[0].unit);
    EXPECT_EQ(1001u, entries[0].questionId);
    EXPECT_EQ(2u, entries[0].response);
    EXPECT_EQ(5u, entries[0].value);
    EXPECT_EQ(1000u, entries[1].questionId);
    EXPECT_EQ(0u, entries[2].questionId);
    EXPECT_EQ(1u, m_log.Count(L"2 Received Unknown Question 7 from hardware"));

    // 20 records announced in 12 bytes: dropped, nothing read past it.
    Packet lying = SimVoteReceiver::VoterData({{1, 0, 1, 0}, {2, 0, 1, 0}});
    lying[3] = 20;
    // The size and length byte agree on 13 payload bytes, the count and 12 of records, so the
    // count of 20 is the one false field and has to be checked against the length.
    lying.resize(3 + 12 + 1);
    lying[2] = 13;
    EXPECT_EQ(YBS_VOTE_NONE, Give(lying));
    EXPECT_EQ(YBS_VOTE_NONE, Give({3, 1, 0}));
    EXPECT_EQ(2u, m_log.Count(L"2 Dropped voter data"));
}

TEST_F(VoteProtocolTest, VoterDataArrivingWhileResetWaitsIsDelivered)
{
    // The bridge's thread reads all along; a reset runs on another thread
    // while a handset answers.
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::thread reader([&] {
        while (!stop.load())
        {
            YBS_VOTE_EVENT* record = nullptr;
            const uint32_t code = m_protocol->ReadEvent(&record);
            if (code == YBS_VOTE_VOTER_DATA)
                answers += int(reinterpret_cast<YBS_VOTE_VOTER_DATA_EVENT*>(record)->count);
            m_protocol->FreeEvent(record);
        }
    });
    // Key 11 is used because no vote is running and ordinary keys would be dropped.
    m_end->Send(SimVoteReceiver::VoterData({{1, 0, 11, 0}, {2, 0, 11, 0}}));
    EXPECT_TRUE(Run(YBSVoteRecord(YBS_VOTE_RESET)));
    m_end->Send(SimVoteReceiver::VoterData({{3, 0, 11, 0}}));
    // The last answer may come in after the reset has returned, so the reader is stopped once all
    // three, two from the first packet and one from the second, are counted.
    EXPECT_TRUE(yoreltest::WaitFor([&] { return answers.load() == 3; }));
    stop = true;
    // From here on this thread does the reading, so the reader must have ended first.
    reader.join();
    EXPECT_TRUE(m_protocol->ScanDone());

    // Without a reader the reset reads itself and queues the answers.
    m_end->Send(SimVoteReceiver::VoterData({{4, 0, 11, 0}}));
    EXPECT_TRUE(Run(YBSVoteRecord(YBS_VOTE_RESET)));
    YBS_VOTE_EVENT* record = nullptr;
    ASSERT_EQ(YBS_VOTE_VOTER_DATA, m_protocol->ReadEvent(&record));
    EXPECT_EQ(4u, reinterpret_cast<YBS_VOTE_VOTER_DATA_EVENT*>(record)->entries[0].unit);
    m_protocol->FreeEvent(record);

    // The receiver gone: the reader hears it after the replies still queued.
    m_end.reset();
    uint32_t code = YBS_VOTE_NONE;
    // Replies left from the reset give no event and are read past. The limit keeps the test from
    // hanging if the failure is never reported.
    for (int i = 0; i < 10 && code == YBS_VOTE_NONE; ++i)
        code = m_protocol->ReadEvent(&record);
    EXPECT_EQ(YBS_VOTE_FAILED, code);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(12u, record->size);
    m_protocol->FreeEvent(record);
}
