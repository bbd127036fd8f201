// Remote packets on a real socketpair: the bytes a host writes, whole
// packets read back (header, then exactly L payload bytes), group 0 and
// silence as no packet, short payloads and failed streams as failures, and
// a reader that never reads past 3 + L bytes.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <vector>

#include "YBSRemotePacket.h"
#include "YBSSocketConnection.h"

namespace
{
using ybstest::FaultyIO;
using ybstest::SocketIO;
using ybstest::SocketPair;
using ybstest::StreamFault;

class RemotePacketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_socket.Attach(new SocketIO(m_pair.TakeHost()));
        m_socket->SetTimeout(30);
        m_stream.Attach(new FaultyIO(m_socket));
    }
    void WriteFar(const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(ssize_t(bytes.size()), ::send(m_pair.Far(), bytes.data(), bytes.size(), 0));
    }
    SocketPair m_pair;
    YDKPtr<SocketIO> m_socket;
    YDKPtr<FaultyIO> m_stream;
};

TEST(RemotePacket, AHostPacketIsNeverShorterThanFourBytes)
{
    const uint8_t two[] = {7, 8};
    EXPECT_EQ((std::vector<uint8_t>{2, 0x51, 0, 0}), YBSMakePacket(2, 0x51, nullptr, 0));
    EXPECT_EQ((std::vector<uint8_t>{2, 0x81, 1, 7}), YBSMakePacket(2, 0x81, two, 1));
    EXPECT_EQ((std::vector<uint8_t>{6, 0xC3, 2, 7, 8}), YBSMakePacket(6, 0xC3, two, 2));
}

TEST_F(RemotePacketTest, PacketsAreReadWhole)
{
    WriteFar({2, 6, 2, 0xAA, 0xBB, 2, 0x51, 0, 0, 0, 0, 1, 1, 9});
    YBSPacket packet;
    ASSERT_EQ(YBS_PACKET_READ, YBSReadPacket(m_stream, &packet));
    EXPECT_EQ((std::vector<uint8_t>{2, 6, 2, 0xAA, 0xBB}), packet.bytes);
    // L = 0 reads as four bytes without taking a fifth from the stream.
    ASSERT_EQ(YBS_PACKET_READ, YBSReadPacket(m_stream, &packet));
    EXPECT_EQ((std::vector<uint8_t>{2, 0x51, 0, 0}), packet.bytes);
    // Group 0 is no packet.
    EXPECT_EQ(YBS_PACKET_NONE, YBSReadPacket(m_stream, &packet));
    EXPECT_TRUE(packet.bytes.empty());
    // A payload that does not come in full fails the read.
    EXPECT_EQ(YBS_PACKET_FAILED, YBSReadPacket(m_stream, &packet));
    // Silence is no packet; a stream that fails is a failure.
    EXPECT_EQ(YBS_PACKET_NONE, YBSReadPacket(m_stream, &packet));
    m_stream->AddReadFault(StreamFault{StreamFault::Kind::Fail, 0, 1});
    EXPECT_EQ(YBS_PACKET_FAILED, YBSReadPacket(m_stream, &packet));
}

TEST_F(RemotePacketTest, NextReportHandsOutPendingReportsBeforeReadingAPacket)
{
    std::deque<YBSPendingReport> pending{{YBS_REPORT_PEN_MOVE, 3, 2, 1.5f, 2.5f}};
    uint32_t index = 9, buttons = 9;
    YOSPOINT point{0, 0};
    std::vector<std::vector<uint8_t>> dispatched;
    const auto dispatch = [&](const YBSPacket& packet) {
        dispatched.push_back(packet.bytes);
        return YBS_REPORT_PEN_UP;
    };
    WriteFar({2, 4, 0, 0});
    EXPECT_EQ(YBS_REPORT_PEN_MOVE, YBSNextReport(m_stream, &pending, &index, &buttons, &point, dispatch));
    EXPECT_EQ(3u, index);
    EXPECT_EQ(2u, buttons);
    EXPECT_EQ(1.5f, point.x);
    EXPECT_EQ(2.5f, point.y);
    EXPECT_TRUE(dispatched.empty());
    EXPECT_EQ(YBS_REPORT_PEN_UP, YBSNextReport(m_stream, &pending, &index, &buttons, &point, dispatch));
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{{2, 4, 0, 0}}), dispatched);
    // Silence reports none; a failed stream, or none at all, reports the device gone.
    EXPECT_EQ(YBS_REPORT_NONE, YBSNextReport(m_stream, &pending, &index, &buttons, &point, dispatch));
    m_stream->AddReadFault(StreamFault{StreamFault::Kind::Fail, 0, 1});
    EXPECT_EQ(YBS_REPORT_DISCONNECTED, YBSNextReport(m_stream, &pending, &index, &buttons, &point, dispatch));
    EXPECT_EQ(0u, index);
    index = 5;
    EXPECT_EQ(YBS_REPORT_DISCONNECTED, YBSNextReport(nullptr, &pending, &index, &buttons, &point, dispatch));
    EXPECT_EQ(0u, index);
    EXPECT_EQ(1u, dispatched.size());
}

TEST(RemotePacket, TheReaderStopsAtThePacketsLength)
{
    YBSPacket packet;
    // A buffer holding more than its L announces.
    packet.bytes = {2, 4, 2, 1, 2, 3, 4};
    const YBSPayloadReader reader = packet.Reader();
    uint8_t byte = 0;
    EXPECT_TRUE(reader.GetByte(4, &byte));
    EXPECT_EQ(2, byte);
    EXPECT_FALSE(reader.GetByte(5, &byte));
    uint16_t word = 0;
    EXPECT_FALSE(reader.GetU16(4, &word));
    // And one shorter than its L.
    packet.bytes = {2, 4, 9, 1};
    EXPECT_TRUE(packet.Reader().Has(3, 1));
    EXPECT_FALSE(packet.Reader().Has(3, 2));
}

TEST_F(RemotePacketTest, PausingWritesWaitAfterATimeOutAndFailAtOnceOnAnError)
{
    const std::vector<uint8_t> bytes = {2, 0x81, 1, 1};
    m_stream->AddWriteFault(StreamFault{StreamFault::Kind::Fail, 0, YBS_IO_ERROR_TIMEOUT});
    m_stream->AddWriteFault(StreamFault{StreamFault::Kind::Short, 1, 0});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(YBSWriteBytes(m_stream, bytes.data(), 4, 2, true));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(YBS_PACKET_WAIT_MS));
    EXPECT_EQ((std::vector<uint32_t>{4, 4, 3}), m_stream->WriteCounts());
    // Three time-outs use the retries up; another error ends at once.
    for (int i = 0; i < 3; ++i)
        m_stream->AddWriteFault(StreamFault{StreamFault::Kind::Fail, 0, YBS_IO_ERROR_TIMEOUT});
    EXPECT_FALSE(YBSWriteBytes(m_stream, bytes.data(), 4, 2, false));
    m_stream->AddWriteFault(StreamFault{StreamFault::Kind::Fail, 0, YBS_IO_ERROR_TRANSFER});
    EXPECT_FALSE(YBSWriteBytes(m_stream, bytes.data(), 4, 2, true));
    EXPECT_EQ(7u, m_stream->WriteCounts().size());
}
} // namespace
