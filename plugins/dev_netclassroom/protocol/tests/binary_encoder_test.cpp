// The byte form of the primitive values, the reading rules, hostile counts
// and the protocol log the encoder writes to.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "AllocationProbe.h"
#include "CodecTestSupport.h"
#include "YMPBinaryEncoder.h"
#include "YMPLog.h"
#include "YMPServiceFactory.h"

using namespace codectest;

namespace
{
// Checks the encoder's byte form in both directions against fixed hex strings, then its behaviour
// on damaged or oversized input. The first test runs a table: each case writes one value to an
// empty stream, and a second encoder then reads the value from the expected bytes. The later tests
// build short messages by hand and check the returned count, the untouched destination, the bytes
// left and the stream's state. One failed read spoils the stream for good, so cases that must not
// affect each other get their own stream and encoder. The log function is shared by the whole
// process, so the tests that look at log lines install their own capture.
struct PrimitiveCase
{
    const char* name;
    const char* bytes;
    int result; // of the write: the width, or a blob's byte count
    // Returns what the encoder's write call returned, so the table can check the count as well as
    // the bytes.
    std::function<int(YMPBinaryEncoder&)> write;
    // Reads the value back and answers whether it is the one written.
    std::function<bool(YMPBinaryEncoder&)> readsBack;
};

// Builds a check around a pointer to one of the encoder's read methods. T is named by the caller,
// because the literal passed as expected may have another type. The value starts as T{}, so for
// false or zero it is the returned width that shows a read took place.
template <class T, class Reader> std::function<bool(YMPBinaryEncoder&)> ReadsAs(Reader reader, T expected, int width)
{
    return [reader, expected, width](YMPBinaryEncoder& encoder) {
        T value{};
        return (encoder.*reader)(value) == width && value == expected;
    };
}

// The length counts the closing NUL: "1.0" has three characters and reads with 4. The text starts
// as "unchanged", so a reader that returns 1 for an empty text but forgets to clear the
// destination still fails.
std::function<bool(YMPBinaryEncoder&)> ReadsText(const std::string& expected, int length)
{
    return [expected, length](YMPBinaryEncoder& encoder) {
        std::string text = "unchanged";
        return encoder.ReadString(text) == length && text == expected;
    };
}
} // namespace

TEST(BinaryEncoderTest, PrimitivesWriteTheirBytesAndReadBack)
{
    // Integers and length fields go high byte first, floats and doubles low byte first: 1.0f has
    // the bits 0x3F800000 and is written as 00 00 80 3F. A text has a two-byte length that
    // includes its NUL, a blob a four-byte count of its bytes alone.
    const PrimitiveCase cases[] = {
        {"text 1.0", "00 04 31 2E 30 00", 4, [](YMPBinaryEncoder& e) { return e.WriteString("1.0"); },
         ReadsText("1.0", 4)},
        {"empty text", "00 01 00", 1, [](YMPBinaryEncoder& e) { return e.WriteString(""); }, ReadsText("", 1)},
        {"UTF-8 text", "00 03 C3 A4 00", 3, [](YMPBinaryEncoder& e) { return e.WriteString("\xC3\xA4"); },
         ReadsText("\xC3\xA4", 3)},
        {"int16 -2", "FF FE", 2, [](YMPBinaryEncoder& e) { return e.WriteInt16(-2); },
         ReadsAs<int16_t>(&YMPBinaryEncoder::ReadInt16, int16_t(-2), 2)},
        {"uint32 4294967294", "FF FF FF FE", 4, [](YMPBinaryEncoder& e) { return e.WriteUInt32(4294967294u); },
         ReadsAs<uint32_t>(&YMPBinaryEncoder::ReadUInt32, 4294967294u, 4)},
        {"uint32 big-endian", "01 02 03 04", 4, [](YMPBinaryEncoder& e) { return e.WriteUInt32(0x01020304); },
         ReadsAs<uint32_t>(&YMPBinaryEncoder::ReadUInt32, 0x01020304u, 4)},
        {"float 1.0", "00 00 80 3F", 4, [](YMPBinaryEncoder& e) { return e.WriteFloat(1.0f); },
         ReadsAs<float>(&YMPBinaryEncoder::ReadFloat, 1.0f, 4)},
        {"double 1.0", "00 00 00 00 00 00 F0 3F", 8, [](YMPBinaryEncoder& e) { return e.WriteDouble(1.0); },
         ReadsAs<double>(&YMPBinaryEncoder::ReadDouble, 1.0, 8)},
        {"bool true", "01", 1, [](YMPBinaryEncoder& e) { return e.WriteBool(true); },
         ReadsAs<bool>(&YMPBinaryEncoder::ReadBool, true, 1)},
        {"bool false", "00", 1, [](YMPBinaryEncoder& e) { return e.WriteBool(false); },
         ReadsAs<bool>(&YMPBinaryEncoder::ReadBool, false, 1)},
        {"int8 -1", "FF", 1, [](YMPBinaryEncoder& e) { return e.WriteInt8(-1); },
         ReadsAs<char>(&YMPBinaryEncoder::ReadInt8, char(-1), 1)},
        {"empty blob", "00 00 00 00", 0, [](YMPBinaryEncoder& e) { return e.WriteBlob(YMPBlob()); },
         [](YMPBinaryEncoder& e) {
             // An empty blob is a successful read with result 0 and no array, so there is nothing
             // to free here.
             YMPBlob blob;
             return e.ReadBlob(blob) == 0 && blob.pData == nullptr && blob.nLength == 0;
         }},
        {"blob of 3", "00 00 00 03 41 42 43", 3,
         [](YMPBinaryEncoder& e) {
             // The blob only points at this local array, which must stay alive until WriteBlob
             // returns and must not be deleted.
             uint8_t bytes[] = {'A', 'B', 'C'};
             YMPBlob blob;
             blob.pData = bytes;
             blob.nLength = 3;
             return e.WriteBlob(blob);
         },
         [](YMPBinaryEncoder& e) {
             YMPBlob blob;
             // The && matters: the bytes are looked at only once ReadBlob has reported three of
             // them.
             const bool read = e.ReadBlob(blob) == 3 && std::string(blob.pData, blob.pData + 3) == "ABC";
             // The array ReadBlob fills belongs to the caller and is released with delete[]. After
             // a failed read the pointer is null and this does nothing.
             delete[] blob.pData;
             return read;
         }},
    };
    for (const PrimitiveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        YMPByteStream stream;
        YMPBinaryEncoder encoder(&stream);
        const Bytes expected = Hex(c.bytes);
        EXPECT_EQ(c.result, c.write(encoder));
        EXPECT_EQ(c.bytes, HexOf(StreamBytes(stream)));

        // Reads from the expected bytes and not from those just written, so a matching mistake in
        // writer and reader can't cancel out.
        YMPByteStream in(expected.data(), expected.size());
        YMPBinaryEncoder reader(&in);
        EXPECT_TRUE(c.readsBack(reader));
        // A leftover byte would shift every field that follows in a real message.
        EXPECT_EQ(0u, in.Remaining());
    }
}

// Covers input the encoder itself would not write but has to accept or turn down in a fixed way.
// The result is the announced length on success and 0 on failure.
TEST(BinaryEncoderTest, ReadingRules)
{
    struct StringCase
    {
        const char* bytes;
        int result;
        const char* text; // what the destination holds afterwards
        size_t left;
    };
    // The whole announced length is consumed even when the text ends early: with length 5 and a
    // NUL in third place the text is "AB", yet all five bytes are gone. Where the length is
    // refused, only its own two bytes are consumed, so "00 04 41 42" leaves 2.
    const StringCase strings[] = {
        {"00 01 00", 1, "", 0},
        {"00 05 41 42 00 43 44", 5, "AB", 0},   // the text ends at the first NUL
        {"00 02 41 42", 2, "AB", 0},             // no NUL: all bytes
        {"00 00 41", 0, "unchanged", 1},         // length 0
        {"FF FF 41 00", 0, "unchanged", 2},      // negative length
        {"00 04 41 42", 0, "unchanged", 2},      // shorter than its length
    };
    for (const StringCase& c : strings)
    {
        SCOPED_TRACE(c.bytes);
        const Bytes bytes = Hex(c.bytes);
        YMPByteStream stream(bytes.data(), bytes.size());
        YMPBinaryEncoder encoder(&stream);
        // A refused text must leave the destination alone, and this starting value makes that
        // visible.
        std::string text = "unchanged";
        EXPECT_EQ(c.result, encoder.ReadString(text));
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(c.left, stream.Remaining());
    }

    // Any non-zero byte reads as true, not just the 01 that WriteBool produces.
    const Bytes two = Hex("02");
    YMPByteStream stream(two.data(), two.size());
    YMPBinaryEncoder encoder(&stream);
    bool value = false;
    EXPECT_EQ(1, encoder.ReadBool(value));
    EXPECT_TRUE(value);

    // The top bit is the sign: 80 reads as -128 and FF FF as -1. The first comparison relies on
    // plain char being signed.
    const Bytes high = Hex("80 FF FF");
    YMPByteStream signedStream(high.data(), high.size());
    YMPBinaryEncoder signedReader(&signedStream);
    char byte = 0;
    int16_t word = 0;
    EXPECT_EQ(1, signedReader.ReadInt8(byte));
    EXPECT_EQ(-128, byte);
    EXPECT_EQ(2, signedReader.ReadInt16(word));
    EXPECT_EQ(-1, word);
}

// The failure belongs to the stream and not to the single call, so a caller may read several
// fields in a row and check at the end without taking later bytes for the wrong field.
TEST(BinaryEncoderTest, AReadPastTheEndFailsThatAndEveryLaterRead)
{
    LogCapture log;
    const Bytes bytes = Hex("00 01 41 42 43");
    YMPByteStream stream(bytes.data(), bytes.size());
    YMPBinaryEncoder encoder(&stream);
    int16_t word = 0;
    ASSERT_EQ(2, encoder.ReadInt16(word));

    // The int16 took two of the five bytes. Three remain and a uint32 needs four, so the read
    // fails and the 7 must survive.
    uint32_t value = 7;
    EXPECT_EQ(0, encoder.ReadUInt32(value));
    EXPECT_EQ(7u, value);
    EXPECT_EQ(std::vector<std::string>{"Read: Buffer not good"}, log.Lines());

    // Three bytes are left, yet the message stays failed.
    char byte = 'x';
    std::string text = "kept";
    YMPBlob blob;
    EXPECT_EQ(0, encoder.ReadInt8(byte));
    EXPECT_EQ(0, encoder.ReadString(text));
    // A blob reports failure as -1, because 0 is the valid result for an empty one.
    EXPECT_EQ(-1, encoder.ReadBlob(blob));
    EXPECT_EQ('x', byte);
    EXPECT_EQ("kept", text);
    EXPECT_EQ(nullptr, blob.pData);
    // Writing to the failed stream is refused too, with its own log line.
    EXPECT_EQ(0, encoder.WriteInt8(1));
    // One line per refused call: the uint32, the int8, the text, the blob and the write make five.
    EXPECT_EQ(5u, log.Lines().size());
    EXPECT_EQ("Write: Buffer not good", log.Lines().back());
}

// The count comes from the other side, so it has to be compared with the bytes left before it is
// used as an array size.
TEST(BinaryEncoderTest, HostileBlobCountsFailBeforeAnyAllocation)
{
    struct BlobCase
    {
        const char* name;
        Bytes bytes;
    };
    // The first three messages hold a four-byte count and 16 bytes of content. 0x11 is 17, one too
    // many, which pins the exact limit. The last has three bytes, too few for the count itself.
    const BlobCase cases[] = {
        {"0x7FFFFFFF in a 20-byte message", Hex("7F FF FF FF") + Bytes(16, 0x41)},
        {"0xFFFFFFFF", Hex("FF FF FF FF") + Bytes(16, 0x41)},
        {"one byte more than there is", Hex("00 00 00 11") + Bytes(16, 0x41)},
        {"cut inside the count", Hex("00 00 01")},
    };
    for (const BlobCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the check below sees this case's single line and none
        // from the case before.
        LogCapture log;
        YMPByteStream stream(c.bytes.data(), c.bytes.size());
        YMPBinaryEncoder encoder(&stream);
        YMPBlob blob;
        // Reset right before the read, so that building the case and the stream does not count
        // towards the limit checked below.
        ResetLargestArray();
        EXPECT_EQ(-1, encoder.ReadBlob(blob));
        EXPECT_LT(LargestArray(), 1024u);
        EXPECT_EQ(nullptr, blob.pData);
        EXPECT_EQ(0, blob.nLength);
        EXPECT_FALSE(stream.IsGood());
        EXPECT_EQ(std::vector<std::string>{"Read: Buffer not good"}, log.Lines());
    }
}

// CheckCount takes a count and the smallest size of one item and asks whether that many could fit
// in what is left. Callers can then refuse a list before making its first item.
TEST(BinaryEncoderTest, ListCountsBeyondTheMessageFailWithoutMakingItems)
{
    LogCapture log;
    const Bytes bytes(100, 0);
    YMPByteStream stream(bytes.data(), bytes.size());
    YMPBinaryEncoder encoder(&stream);
    // Zero and negative counts pass, as they ask for no bytes. With 100 bytes left, 12 items of 8
    // need 96 and fit, while 13 need 104 and fail the stream just as a read past the end does.
    EXPECT_TRUE(encoder.CheckCount(0, 8));
    EXPECT_TRUE(encoder.CheckCount(-5, 8));
    EXPECT_TRUE(encoder.CheckCount(12, 8));
    EXPECT_FALSE(encoder.CheckCount(13, 8));
    EXPECT_FALSE(stream.IsGood());
    EXPECT_TRUE(log.Has("Read: Buffer not good"));
}

// The length field is a signed 16-bit number that includes the NUL, so 32766 characters are the
// most: 32766 + 1 = 32767. A longer text is not cut but left out entirely.
TEST(BinaryEncoderTest, TextsBeyondTheLengthFieldAreRefusedWhole)
{
    LogCapture log;
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    EXPECT_EQ(32767, encoder.WriteString(std::string(32766, 'a')));
    // Remembered to show that a refused text adds nothing, not even its length field.
    const size_t size = stream.Size();
    EXPECT_EQ(0, encoder.WriteString(std::string(32767, 'a')));
    // 70001 bytes cut down to 16 bits would give 4465, a length that looks valid, so the check has
    // to come before the narrowing.
    EXPECT_EQ(0, encoder.WriteString(std::string(70000, 'a')));
    EXPECT_EQ(size, stream.Size());

    // The longest text reads back whole.
    YMPByteStream in(stream.Data(), stream.Size());
    YMPBinaryEncoder reader(&in);
    std::string text;
    EXPECT_EQ(32767, reader.ReadString(text));
    EXPECT_EQ(32766u, text.size());
}

// The values are ones that a conversion through text or arithmetic could change: negative zero, a
// subnormal number, infinity, NaN and a fraction that a float can only approximate.
TEST(BinaryEncoderTest, FloatsKeepTheirBitsThroughTheWire)
{
    const float values[] = {-0.0f, 3.5e-42f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 123456.789f};
    for (float value : values)
    {
        YMPByteStream stream;
        YMPBinaryEncoder encoder(&stream);
        ASSERT_EQ(4, encoder.WriteFloat(value));
        ASSERT_EQ(8, encoder.WriteDouble(value));
        YMPByteStream in(stream.Data(), stream.Size());
        YMPBinaryEncoder reader(&in);
        float f = 0;
        double d = 0;
        ASSERT_EQ(4, reader.ReadFloat(f));
        ASSERT_EQ(8, reader.ReadDouble(d));
        // Compares bits, because -0.0f == 0.0f would hide a lost sign and NaN is unequal even to
        // itself.
        EXPECT_EQ(0, std::memcmp(&f, &value, 4));
        // Widening a float to double is exact, so equality is the right test for all but NaN,
        // which has to be asked for separately.
        EXPECT_TRUE((std::isnan(value) && std::isnan(d)) || d == static_cast<double>(value));
    }
}

// Redirects descriptor 2 to a temporary file for one failing read, since the default output goes
// past any callable a test could install.
TEST(BinaryEncoderTest, WithoutALogFunctionLinesGoToStandardError)
{
    YMPServiceFactory factory;
    std::vector<std::string> seen;
    // The callable refers to the local vector and outlives this statement inside the logger, so it
    // has to be replaced before the test returns.
    factory.SetLogFunction([&seen](const char* line) { seen.push_back(line); });
    YMPLog("Read", "Buffer not good");
    EXPECT_EQ(std::vector<std::string>{"Read: Buffer not good"}, seen);

    // An empty callable sends the next lines to the console again.
    factory.SetLogFunction(YMPLogFunction());
    // Empties what is already buffered to the real standard error, so it does not land in the
    // file.
    std::fflush(stderr);
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char path[] = "/tmp/ymp-log-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    // Keeps the original standard error reachable, so it can be put back after the read.
    const int saved = ::dup(2);
    ::dup2(file, 2);
    // One byte is too short for a uint32, which makes the encoder log exactly one line.
    const Bytes bytes = Hex("00");
    YMPByteStream stream(bytes.data(), bytes.size());
    YMPBinaryEncoder encoder(&stream);
    uint32_t value = 0;
    EXPECT_EQ(0, encoder.ReadUInt32(value));
    // Must come before descriptor 2 is restored, or buffered text would go to the console and the
    // file would stay empty.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);

    char text[256] = {};
    // Reads from offset 0 explicitly, because the duplicated descriptor shares its file position
    // and the log line has moved it to the end. One byte of the buffer stays free.
    const ssize_t size = ::pread(file, text, sizeof(text) - 1, 0);
    ::close(file);
    ::unlink(path);
    // A failed pread gives -1, which as an unsigned length would be enormous, so it counts as an
    // empty text.
    EXPECT_EQ("Read: Buffer not good\n", std::string(text, size > 0 ? static_cast<size_t>(size) : 0));
    // Still the one line from before: the replaced callable was not called again.
    EXPECT_EQ(1u, seen.size());
}
