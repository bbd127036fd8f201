// WriteFrame and ReadFrame on a real socketpair: partial transfers go on
// with the rest, time-outs use up the retries, other errors end at once.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "YBSFrameIO.h"
#include "YBSSocketConnection.h"

namespace
{
using ybstest::FaultyIO;
using ybstest::SocketIO;
using ybstest::SocketPair;
using ybstest::StreamFault;

class FrameIOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_socket.Attach(new SocketIO(m_pair.TakeHost()));
        // Short: the time-out tests wait it out three times.
        m_socket->SetTimeout(30);
        m_stream.Attach(new FaultyIO(m_socket));
        for (uint32_t i = 0; i < sizeof(m_frame); ++i)
            m_frame[i] = static_cast<uint8_t>(i * 7 + 1);
    }

    std::vector<uint8_t> ReadFar(size_t count)
    {
        std::vector<uint8_t> bytes(count);
        size_t done = 0;
        while (done < count)
        {
            const ssize_t got = ::recv(m_pair.Far(), bytes.data() + done, count - done, 0);
            if (got <= 0)
                break;
            done += size_t(got);
        }
        bytes.resize(done);
        return bytes;
    }
    void WriteFar(const uint8_t* bytes, size_t count)
    {
        ASSERT_EQ(ssize_t(count), ::send(m_pair.Far(), bytes, count, 0));
    }

    SocketPair m_pair;
    YDKPtr<SocketIO> m_socket;
    YDKPtr<FaultyIO> m_stream;
    uint8_t m_frame[128];
};

TEST_F(FrameIOTest, PartialWriteGoesOnWithTheRest)
{
    m_stream->AddWriteFault({StreamFault::Kind::Short, 60, 0});
    EXPECT_TRUE(WriteFrame(m_stream, m_frame, 128, 2));
    EXPECT_EQ((std::vector<uint32_t>{128, 68}), m_stream->WriteCounts());
    EXPECT_EQ(std::vector<uint8_t>(m_frame, m_frame + 128), ReadFar(128));
}

TEST_F(FrameIOTest, WriteRetriesOnlyAfterTimeOuts)
{
    struct Case
    {
        std::vector<StreamFault> faults;
        bool written;
        size_t calls;
    };
    const Case cases[] = {
        // A time-out that wrote 10 bytes, then the rest.
        {{{StreamFault::Kind::Short, 10, 2}}, true, 2},
        // Two time-outs, then success on the third and last call.
        {{{StreamFault::Kind::Fail, 0, 2}, {StreamFault::Kind::Fail, 0, 2}}, true, 3},
        // Three time-outs use up retries 2.
        {{{StreamFault::Kind::Fail, 0, 2}, {StreamFault::Kind::Fail, 0, 2}, {StreamFault::Kind::Fail, 0, 2}},
         false,
         3},
        // A failure that is no time-out ends at once.
        {{{StreamFault::Kind::Fail, 0, 1}}, false, 1},
    };
    for (const Case& c : cases)
    {
        YDKPtr<FaultyIO> stream;
        stream.Attach(new FaultyIO(m_socket));
        for (const StreamFault& fault : c.faults)
            stream->AddWriteFault(fault);
        EXPECT_EQ(c.written, WriteFrame(stream, m_frame, 128, 2));
        EXPECT_EQ(c.calls, stream->WriteCounts().size());
        if (c.written)
        {
            EXPECT_EQ(std::vector<uint8_t>(m_frame, m_frame + 128), ReadFar(128));
        }
    }
}

TEST_F(FrameIOTest, ThreeTimeOutsGiveNothing)
{
    uint8_t buffer[128];
    EXPECT_EQ(YBS_READ_NOTHING, ReadFrame(m_stream, buffer, 128, 2));
    EXPECT_EQ((std::vector<uint32_t>{128, 128, 128}), m_stream->ReadCounts());
}

TEST_F(FrameIOTest, PartialReadGoesOnWithTheRest)
{
    WriteFar(m_frame, 128);
    // The first read times out after 60 bytes.
    m_stream->AddReadFault({StreamFault::Kind::Short, 60, 2});
    uint8_t buffer[128] = {};
    EXPECT_EQ(YBS_READ_COMPLETE, ReadFrame(m_stream, buffer, 128, 2));
    EXPECT_EQ((std::vector<uint32_t>{128, 68}), m_stream->ReadCounts());
    EXPECT_EQ(0, std::memcmp(m_frame, buffer, 128));
}

TEST_F(FrameIOTest, ATimedOutReadThatCompletedCountsAsComplete)
{
    WriteFar(m_frame, 128);
    m_stream->AddReadFault({StreamFault::Kind::CompleteButFail, 0, 2});
    uint8_t buffer[128] = {};
    EXPECT_EQ(YBS_READ_COMPLETE, ReadFrame(m_stream, buffer, 128, 2));
    EXPECT_EQ(1u, m_stream->ReadCounts().size());
    EXPECT_EQ(0, std::memcmp(m_frame, buffer, 128));
}

TEST_F(FrameIOTest, AnotherErrorFailsAtOnce)
{
    uint8_t buffer[128];
    m_stream->AddReadFault({StreamFault::Kind::Fail, 0, 1});
    EXPECT_EQ(YBS_READ_FAILED, ReadFrame(m_stream, buffer, 128, 2));
    EXPECT_EQ(1u, m_stream->ReadCounts().size());

    // The real thing: the far end goes away in the middle of a frame.
    WriteFar(m_frame, 40);
    ::shutdown(m_pair.Far(), SHUT_WR);
    YDKPtr<FaultyIO> plain;
    plain.Attach(new FaultyIO(m_socket));
    EXPECT_EQ(YBS_READ_FAILED, ReadFrame(plain, buffer, 128, 2));
    EXPECT_EQ(1u, plain->ReadCounts().size());
    EXPECT_EQ(YBS_IO_ERROR_TRANSFER, plain->GetLastError());
}
} // namespace
