// Bar packets on the wire, and the receive ring: whole packets only,
// damaged ones read as status 5, and the ring's bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "RecordingLogger.h"
#include "YBSBarPacket.h"
#include "YDKGlobals.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Wire(const YBSBarPacket& packet) { return Bytes(packet.bytes, packet.bytes + packet.length); }

TEST(BarPacket, HostPacketsCarryTheirCheckByte)
{
    const struct
    {
        YBSBarPacket packet;
        Bytes wire;
    } cases[] = {
        {YBSBarMakePacket({0x11, 0x55}), {0x11, 0x55, 0x44}},
        {YBSBarMakePacket({0x53, 0x55, 0x00}), {0x53, 0x55, 0x00, 0x06}},
        {YBSBarMakePacket({0x13, 0x00, 0x04, 0x03}), {0x13, 0x00, 0x04, 0x03, 0x14}},
        {YBSBarMakePacket({0x62, 0x55, 0x00}), {0x62, 0x55, 0x00, 0x37}},
        {YBSBarMakePacket({0x25, 0x01, 0x00, 0x00, 0x01, 0x2C}), {0x25, 0x01, 0x00, 0x00, 0x01, 0x2C, 0x09}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Wire(c.packet), c.wire);
        // The status request is one byte shorter than its command byte says:
        // it goes out with its length given.
        if (c.wire[0] != 0x53)
        {
            EXPECT_EQ(YBSBarPacketLength(c.wire[0]), c.wire.size());
        }
    }
}

class BarRingTest : public ::testing::Test
{
protected:
    void SetUp() override { g_oDebug.Attach(&m_log); }
    void TearDown() override { g_oDebug.Detach(); }

    void Feed(const Bytes& bytes) { m_ring.Append(bytes.data(), bytes.size()); }
    Bytes Take()
    {
        const YBSBarPacket* packet = m_ring.TakePacket();
        return packet == nullptr ? Bytes() : Wire(*packet);
    }

    yoreltest::RecordingLogger m_log;
    YBSBarRing m_ring;
};

const Bytes kDamaged = {0x92, 0x05, 0x00, 0x97};

TEST_F(BarRingTest, TakesWholePacketsOnly)
{
    const Bytes position = Wire(YBSBarMakePacket({0x24, 0x01, 0x02, 0x03, 0x04}));
    Feed(Bytes(position.begin(), position.begin() + 3));
    EXPECT_TRUE(Take().empty());
    Feed(Bytes(position.begin() + 3, position.end()));
    EXPECT_EQ(Take(), position);
    EXPECT_TRUE(m_ring.Empty());
    EXPECT_TRUE(Take().empty());
}

TEST_F(BarRingTest, DamagedPacketsReadAsStatusFiveAndTheNextPacketFollows)
{
    const Bytes penUp = Wire(YBSBarMakePacket({0x51, 0x55}));
    const struct
    {
        const char* name;
        Bytes packet;
        size_t errors;
    } cases[] = {
        {"bad check byte", {0x24, 0x01, 0x02, 0x03, 0x04, 0x00}, 0},
        {"memory data with 9 bytes", Wire(YBSBarMakePacket({0x1B, 0, 4, 9, 1, 2, 3, 4, 5, 6, 7, 8})), 1},
        {"memory data with 255 bytes", Wire(YBSBarMakePacket({0x1B, 0, 4, 255, 1, 2, 3, 4, 5, 6, 7, 8})), 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t before = m_log.Count(L"2 Memory data with count");
        Feed(c.packet);
        Feed(penUp);
        EXPECT_EQ(Take(), kDamaged);
        EXPECT_EQ(Take(), penUp);
        EXPECT_EQ(m_log.Count(L"2 Memory data with count") - before, c.errors);
    }
    // Eight data bytes are a whole memory-data packet.
    const Bytes full = Wire(YBSBarMakePacket({0x1B, 0, 13, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
    Feed(full);
    EXPECT_EQ(Take(), full);
}

TEST_F(BarRingTest, UnknownCommandsAreTakenByTheirLength)
{
    const Bytes unknown = Wire(YBSBarMakePacket({0x77, 1, 2, 3, 4, 5, 6, 7}));
    const Bytes penUp = Wire(YBSBarMakePacket({0x51, 0x55}));
    Feed(unknown);
    Feed(penUp);
    EXPECT_EQ(Take(), unknown);
    EXPECT_EQ(Take(), penUp);
}

TEST_F(BarRingTest, PacketsWrapAroundTheRing)
{
    const Bytes largest = Wire(YBSBarMakePacket({0x1F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    ASSERT_EQ(largest.size(), YBS_BAR_MAX_PACKET);
    for (int i = 0; i < 40; ++i)
    {
        Feed(largest);
        EXPECT_EQ(Take(), largest) << i;
    }
}

// A scripted stream: each read hands out the next step.
struct Script
{
    std::deque<YBSBarReadResult> steps;
    Bytes data;
    size_t offered = 0;
    size_t reads = 0;
    std::vector<uint32_t> sleeps;

    YBSBarReader Reader()
    {
        return [this](uint8_t* into, size_t most) {
            ++reads;
            EXPECT_LE(most, YBS_BAR_READ_PIECE);
            if (steps.empty())
                return YBSBarReadResult{0, 0};
            YBSBarReadResult step = steps.front();
            steps.pop_front();
            for (int32_t i = 0; i < step.count && static_cast<size_t>(i) < most; ++i)
                into[i] = data[offered++ % data.size()];
            return step;
        };
    }
    YBSBarSleeper Sleeper()
    {
        return [this](uint32_t ms) { sleeps.push_back(ms); };
    }
};

TEST_F(BarRingTest, FillRetriesTimeOutsAndStopsOnOtherFailures)
{
    {
        Script script;
        script.data = {0x11};
        script.steps = {{0, 0}, {-1, 2}, {-1, 5}};
        EXPECT_FALSE(m_ring.Fill(script.Reader(), script.Sleeper(), 1, 10));
        EXPECT_EQ(script.sleeps, (std::vector<uint32_t>{10, 10}));
    }
    {
        // The budget counts attempts after the first; then the fill ends well.
        Script script;
        script.data = {0x11};
        EXPECT_TRUE(m_ring.Fill(script.Reader(), script.Sleeper(), 1, 3));
        EXPECT_EQ(script.reads, 4u);
        EXPECT_TRUE(m_ring.Empty());
    }
}

TEST_F(BarRingTest, ReceiveReadsAWholePacketAndWaitsOnlyWhenAsked)
{
    Script script;
    script.data = Wire(YBSBarMakePacket({0x24, 0x01, 0x02, 0x03, 0x04}));
    script.steps = {{1, 0}, {3, 0}, {0, 0}, {2, 0}};
    EXPECT_TRUE(m_ring.Receive(script.Reader(), script.Sleeper(), false));
    EXPECT_EQ(Take(), script.data);

    Script idle;
    EXPECT_TRUE(m_ring.Receive(idle.Reader(), idle.Sleeper(), false));
    EXPECT_EQ(idle.reads, 1u);
    EXPECT_TRUE(m_ring.Receive(idle.Reader(), idle.Sleeper(), true));
    EXPECT_EQ(idle.reads, 12u);
}

TEST_F(BarRingTest, NothingIsHeldPastTheBound)
{
    // A bar that always has 8 more bytes: the reader stops asking once the
    // wanted count is held.
    Script script;
    script.data = {0x1F};
    for (int i = 0; i < 400; ++i)
        script.steps.push_back({8, 0});
    EXPECT_TRUE(m_ring.Fill(script.Reader(), script.Sleeper(), 1000, 100));
    EXPECT_GE(m_ring.Held(), YBS_BAR_MAX_WANTED);
    EXPECT_LE(m_ring.Held(), YBS_BAR_RING_BOUND);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(Take(), kDamaged);
        EXPECT_TRUE(m_ring.Fill(script.Reader(), script.Sleeper(), YBS_BAR_MAX_WANTED - 1, 100));
        EXPECT_LE(m_ring.Held(), YBS_BAR_RING_BOUND);
    }
}

// A stream of queued bytes that tells how many are ready; each read hands
// out what is queued, up to what it asks for.
struct ReadyStream
{
    std::deque<uint8_t> queued;
    bool tells = true;
    std::vector<size_t> asked;

    void Queue(const Bytes& bytes) { queued.insert(queued.end(), bytes.begin(), bytes.end()); }
    YBSBarReader Reader()
    {
        return [this](uint8_t* into, size_t most) {
            asked.push_back(most);
            const size_t n = std::min(most, queued.size());
            std::copy_n(queued.begin(), n, into);
            queued.erase(queued.begin(), queued.begin() + long(n));
            return YBSBarReadResult{int32_t(n), 0};
        };
    }
    YBSBarReady Ready()
    {
        return [this] { return tells ? queued.size() : size_t(0); };
    }
};

TEST_F(BarRingTest, BytesReadyAreTakenInOneReadWithinTheBound)
{
    const Bytes position = Wire(YBSBarMakePacket({0x24, 0x01, 0x02, 0x03, 0x04}));
    const struct
    {
        bool tells;
        size_t packets;
        std::vector<size_t> asked;
    } cases[] = {
        // A stream that cannot tell is read a piece at a time.
        {false, 3, {8}},
        // One packet is less than a piece: a piece is asked for.
        {true, 1, {8}},
        // Four packets, all ready.
        {true, 4, {24}},
        // Far more than the bound: the ring takes what it may hold.
        {true, 60, {YBS_BAR_RING_BOUND}},
    };
    for (const auto& c : cases)
    {
        m_ring.Clear();
        ReadyStream stream;
        stream.tells = c.tells;
        for (size_t i = 0; i < c.packets; ++i)
            stream.Queue(position);
        EXPECT_TRUE(m_ring.Receive(stream.Reader(), [](uint32_t) {}, true, stream.Ready()));
        EXPECT_EQ(stream.asked, c.asked) << c.packets;
        EXPECT_LE(m_ring.Held(), YBS_BAR_RING_BOUND);
    }
}

TEST_F(BarRingTest, PacketsReadTogetherKeepTheirBoundariesAndDamage)
{
    const Bytes position = Wire(YBSBarMakePacket({0x24, 0x01, 0x02, 0x03, 0x04}));
    const Bytes penUp = Wire(YBSBarMakePacket({0x51, 0x55}));
    const Bytes status = Wire(YBSBarMakePacket({0x92, 0x01, 0x00}));
    Bytes damaged = position;
    damaged.back() ^= 0xFF;
    const std::vector<Bytes> sent = {position, damaged, penUp, status, position, penUp};
    ReadyStream stream;
    for (const Bytes& packet : sent)
        stream.Queue(packet);
    // The last packet's second half comes later.
    Bytes late(stream.queued.end() - 2, stream.queued.end());
    stream.queued.erase(stream.queued.end() - 2, stream.queued.end());
    const auto sleep = [](uint32_t) {};
    std::vector<Bytes> taken;
    while (taken.size() < sent.size() - 1)
    {
        ASSERT_TRUE(m_ring.Receive(stream.Reader(), sleep, true, stream.Ready()));
        taken.push_back(Take());
    }
    EXPECT_EQ(stream.asked.size(), 1u) << "everything ready came in one read";
    EXPECT_TRUE(Take().empty()) << "half a packet is not taken";
    stream.Queue(late);
    ASSERT_TRUE(m_ring.Receive(stream.Reader(), sleep, true, stream.Ready()));
    taken.push_back(Take());
    const std::vector<Bytes> expected = {position, kDamaged, penUp, status, position, penUp};
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(m_ring.Empty());
}
} // namespace
