// The hub frame: checksum, length limits, sequence numbers, version order
// and the bounded payload reader.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RecordingLogger.h"
#include "YBSMessage.h"
#include "YDKGlobals.h"

namespace
{
// Each test runs with m_log as the global logger, so that the lines ValidateChecksum writes can be
// counted.
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override { g_oDebug.Attach(&m_log); }
    // Detached before m_log is destroyed with the fixture, or the global would keep pointing at a
    // dead logger.
    void TearDown() override { g_oDebug.Detach(); }

    // A received frame: 128 bytes as they came off the stream.
    static YDKPtr<YBSMessage> Received(uint8_t group, uint8_t identifier, const std::vector<uint8_t>& payload)
    {
        YDKPtr<YBSMessage> frame;
        frame.Attach(new YBSMessage());
        uint8_t* data = frame->GetData();
        data[YBS_FRAME_GROUP] = group;
        data[YBS_FRAME_IDENTIFIER] = identifier;
        data[YBS_FRAME_LENGTH] = static_cast<uint8_t>(payload.size());
        // The copy has no bound of its own. Callers must stay within 115 bytes, the most that
        // leaves room for the checksum.
        std::copy(payload.begin(), payload.end(), data + YBS_FRAME_PAYLOAD);
        // Comes last because the sum covers the group, identifier, length and payload written
        // above.
        frame->SetChecksum(frame->ComputeChecksum());
        return frame;
    }

    yoreltest::RecordingLogger m_log;
};

TEST_F(FrameTest, ChecksumIsTheXorOfGroupIdentifierLengthAndPayload)
{
    // Length 0: group XOR identifier, at byte 12.
    YDKPtr<YBSMessage> empty = Received(0x01, 0xC3, {});
    EXPECT_EQ(0x01 ^ 0xC3, empty->GetData()[12]);
    EXPECT_TRUE(empty->ValidateChecksum());

    YDKPtr<YBSMessage> frame = Received(0x80, 0xC4, {0xF4, 0x01});
    // The running XOR is 0x44, 0x46, 0xB2 and finally 0xB3. Two payload bytes move the checksum
    // from byte 12 to byte 14.
    EXPECT_EQ(0x80 ^ 0xC4 ^ 0x02 ^ 0xF4 ^ 0x01, frame->GetData()[14]);
    EXPECT_TRUE(frame->ValidateChecksum());
    EXPECT_EQ(0u, m_log.Records().size());

    // Flips one bit of the second payload byte, so the computed sum becomes 0xF3 while the stored
    // one stays 0xB3.
    frame->GetData()[13] ^= 0x40;
    EXPECT_FALSE(frame->ValidateChecksum());
    EXPECT_EQ(1u, m_log.Count(L"2 Failed Checksum CmdGrp:80, MsgID:C4"));
}

TEST_F(FrameTest, LengthBeyondTheFrameIsRefusedBeforeTheChecksumIsRead)
{
    // 115 payload bytes put the checksum on byte 127, the last one.
    YDKPtr<YBSMessage> longest = Received(0x10, 0x20, std::vector<uint8_t>(115, 0x5A));
    EXPECT_TRUE(longest->HasValidLength());
    EXPECT_TRUE(longest->ValidateChecksum());

    // A frame announcing 116 (or 253, or 255) would have its checksum
    // beyond byte 127: refused, logged, and nothing past the buffer read
    // (the sanitizer build would stop here otherwise).
    for (uint8_t length : {116, 117, 253, 255})
    {
        YDKPtr<YBSMessage> frame;
        frame.Attach(new YBSMessage());
        // The filler makes a stray write visible: byte 127 must still be 0xA5 after
        // SetChecksum(0x77).
        std::memset(frame->GetData(), 0xA5, YBS_FRAME_SIZE);
        frame->GetData()[YBS_FRAME_LENGTH] = length;
        EXPECT_FALSE(frame->HasValidLength());
        EXPECT_EQ(0, frame->ComputeChecksum());
        EXPECT_EQ(0, frame->GetChecksum());
        frame->SetChecksum(0x77);
        EXPECT_EQ(0xA5, frame->GetData()[127]);
        EXPECT_FALSE(frame->ValidateChecksum());
    }
    EXPECT_EQ(1u, m_log.Count(L"2 Frame length 116 beyond the frame"));
    // The length check returns before the comparison, so a bad length must not be logged as a bad
    // checksum as well.
    EXPECT_EQ(0u, m_log.Count(L"Failed Checksum"));
}

TEST_F(FrameTest, SequenceNumbersWrapAndEveryUseTakesTheNext)
{
    YDKPtr<YBSMessage> frame;
    frame.Attach(new YBSMessage());
    frame->NextSequence();
    // The counter is shared by the process and may have moved in other tests, so the first number
    // taken is the base rather than an expected 0.
    uint8_t previous = frame->GetSequence();
    bool wrapped = false;
    // More than 256 steps pass the wrap whatever the starting value.
    for (int i = 0; i < 300; ++i)
    {
        frame->NextSequence();
        const uint8_t current = frame->GetSequence();
        // The cast is needed because previous + 1 is an int: after 255 it would be 256, not 0.
        EXPECT_EQ(static_cast<uint8_t>(previous + 1), current);
        wrapped = wrapped || (previous == 255 && current == 0);
        previous = current;
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(FrameTest, InitFromBufferWritesHeaderChecksumAndFrameControl)
{
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
    const uint8_t payload[] = {0x12, 0x34, 0x01, 0x56};
    ASSERT_TRUE(YBSComposeFrame(buffer, 0x5601, 0x80, 0x29, payload, sizeof(payload)));
    YDKPtr<YBSMessage> frame;
    frame.Attach(new YBSMessage());
    // Stale bytes show that InitFromBuffer overwrites the whole frame, including the part beyond
    // the send buffer.
    std::memset(frame->GetData(), 0xEE, YBS_FRAME_SIZE);
    frame->InitFromBuffer(buffer, 0x3412, 0x5600, true);
    // Addresses are little-endian: pan 0x3412 gives 12 34, destination 0x5601 gives 01 56 and
    // source 0x5600 gives 00 56. Byte 2, the sequence, stays 0 because NextSequence was not
    // called. The closing 0xDC is the XOR from 0x80 up to the last payload byte.
    const uint8_t expected[] = {0x71, 0x88, 0x00, 0x12, 0x34, 0x01, 0x56, 0x00, 0x56,
                                0x80, 0x29, 0x04, 0x12, 0x34, 0x01, 0x56, 0xDC};
    EXPECT_EQ(0, std::memcmp(expected, frame->GetData(), sizeof(expected)));
    for (uint32_t i = sizeof(expected); i < YBS_FRAME_SIZE; ++i)
        ASSERT_EQ(0, frame->GetData()[i]) << "byte " << i;
    EXPECT_TRUE(frame->IsPending());
    frame->SetFrameControl(false);
    // Clearing pending takes 0x10 off the first byte, 0x71 to 0x61, and leaves the second as it
    // was.
    EXPECT_EQ(0x61, frame->GetData()[0]);
    EXPECT_EQ(0x88, frame->GetData()[1]);
}

TEST_F(FrameTest, ComposeRefusesPayloadsThatDoNotFitASendBuffer)
{
    uint8_t buffer[YBS_FRAME_BUFFER_SIZE];
    // One byte longer than allowed, so the refused call still has a valid pointer and fails on the
    // length alone.
    std::vector<uint8_t> payload(YBS_FRAME_BUFFER_MAX_PAYLOAD + 1, 1);
    EXPECT_TRUE(YBSComposeFrame(buffer, 1, 2, 3, payload.data(), YBS_FRAME_BUFFER_MAX_PAYLOAD));
    EXPECT_EQ(YBS_FRAME_BUFFER_MAX_PAYLOAD, buffer[YBS_FRAME_LENGTH]);
    EXPECT_FALSE(YBSComposeFrame(buffer, 1, 2, 3, payload.data(), YBS_FRAME_BUFFER_MAX_PAYLOAD + 1));
    // The successful call above left group 2 here; the 0 shows that a refusal clears the buffer
    // too.
    EXPECT_EQ(0, buffer[YBS_FRAME_GROUP]);
}

TEST_F(FrameTest, VersionsTravelAsHighBytesThenALittleEndianLowHalf)
{
    struct Case
    {
        uint32_t version;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {0x01020304, {0x01, 0x02, 0x04, 0x03}},
        {0x0000C123, {0x00, 0x00, 0x23, 0xC1}},
        {0xFFEE8001, {0xFF, 0xEE, 0x01, 0x80}},
        {0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        uint8_t bytes[4];
        // For 0x01020304 the upper half goes out in order as 01 02, and the lower half 0x0304 as
        // 04 03.
        YBSPutVersion(bytes, c.version);
        EXPECT_EQ(0, std::memcmp(c.bytes, bytes, 4)) << std::hex << c.version;
        EXPECT_EQ(c.version, YBSGetVersion(bytes));
    }
}

TEST_F(FrameTest, PayloadReaderNeverReadsBeyondTheAnnouncedLength)
{
    YDKPtr<YBSMessage> frame = Received(0x01, 0x03, {0x10, 0x20, 0x30, 0x40, 0x50});
    YBSPayloadReader reader(*frame);
    EXPECT_EQ(5u, reader.GetLength());
    uint32_t word = 0;
    EXPECT_TRUE(reader.GetU32(1, &word));
    // Bytes 1 to 4 are 20 30 40 50, read with the least significant first.
    EXPECT_EQ(0x50403020u, word);
    // Offset 2 plus 4 bytes would end at 6, past the 5 announced.
    EXPECT_FALSE(reader.GetU32(2, &word));
    uint16_t half = 0;
    EXPECT_TRUE(reader.GetU16(3, &half));
    EXPECT_FALSE(reader.GetU16(4, &half));
    uint8_t byte = 0;
    EXPECT_TRUE(reader.GetByte(4, &byte));
    EXPECT_FALSE(reader.GetByte(5, &byte)); // the checksum's place
    // Adding 1 to this offset would wrap to 0, so the check must not rely on the sum.
    EXPECT_FALSE(reader.GetByte(0xFFFFFFFF, &byte));
    EXPECT_FALSE(reader.GetVersion(0xFFFFFFFE, &word));
    // An empty range at the very end is still inside the payload.
    EXPECT_TRUE(reader.Has(5, 0));

    // A length byte larger than the bytes held is cut to them.
    uint8_t record[YBS_FRAME_BUFFER_SIZE] = {};
    // 115 fits a full frame but not this shorter send buffer, so the size held must win.
    record[YBS_FRAME_LENGTH] = 115;
    YBSPayloadReader cut(record, sizeof(record));
    EXPECT_EQ(YBS_FRAME_BUFFER_SIZE - YBS_FRAME_PAYLOAD, cut.GetLength());
    EXPECT_FALSE(cut.GetByte(113, &byte));
    // The size ends just before the length byte, so there is no announced length to read and the
    // reader stays empty.
    YBSPayloadReader nothing(record, YBS_FRAME_LENGTH);
    EXPECT_EQ(0u, nothing.GetLength());
}
} // namespace
