// Memory streams, byte-order wrappers and the stream factory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "YDKPtr.h"
#include "YOSIOFactoryImpl.h"
#include "YOSMemoryIOImpl.h"
#include "YOSReverseByteOrderIOImpl.h"
#include "YorelTestSupport.h"

namespace
{
// Mode bit 1 allows reading and bit 2 writing, so the tests below pass 3 for both. The open is
// checked with EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns one.
YDKPtr<YOSIO> OpenMemory(uint32_t mode)
{
    YDKPtr<YOSIO> stream;
    stream.Attach(new YOSMemoryIOImpl());
    EXPECT_TRUE(stream->Open(nullptr, mode));
    return stream;
}
} // namespace

TEST(MemoryStream, ObjectsKeepTheInterfaceContract)
{
    YDKPtr<YOSIOFactory> factory;
    factory.Attach(new YOSIOFactoryImpl());
    yoreltest::ExpectInterfaceContract(factory, {IID_YOSIOFactory});
    YDKPtr<YOSIO> memory;
    ASSERT_TRUE(factory->CreateMemoryIO(&memory));
    yoreltest::ExpectInterfaceContract(memory, {IID_YOSIO});
    YDKPtr<YOSIO> swapped;
    // Order 0 is the one that yields a real wrapper here; the host's own order would hand back the
    // memory stream, and its contract would merely be checked twice.
    ASSERT_TRUE(factory->CreateByteOrderIO(memory, 0, &swapped));
    yoreltest::ExpectInterfaceContract(swapped, {IID_YOSIO});
}

TEST(MemoryStream, ReadsWholeElementsOnly)
{
    YDKPtr<YOSIO> s = OpenMemory(YOS_IO_READ | YOS_IO_WRITE);
    const uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint32_t n = 0;
    ASSERT_TRUE(s->Write(ten, 1, 10, &n));
    EXPECT_EQ(n, 10u);
    ASSERT_TRUE(s->SetPosition(0));
    // Four elements of four bytes are asked for, but ten bytes hold just two. The read succeeds
    // with n = 2 and stops at position 8, leaving the last two bytes unread.
    uint32_t words[4] = {};
    ASSERT_TRUE(s->Read(words, 4, 4, &n));
    EXPECT_EQ(n, 2u);
    uint32_t position = 0;
    ASSERT_TRUE(s->GetPosition(&position));
    EXPECT_EQ(position, 8u);
    // Two bytes remain: less than one element, so nothing and still true.
    ASSERT_TRUE(s->Read(words, 4, 1, &n));
    EXPECT_EQ(n, 0u);
    // The stream has ten bytes, so 10 is the last valid position and 11 fails.
    EXPECT_FALSE(s->SetPosition(11));
    EXPECT_EQ(s->GetLastError(), YOS_IO_ERROR_END);
    ASSERT_TRUE(s->SetPosition(10)) << "the end itself is a position";
    // At the very end a read fails with the end error, unlike the read above, which had two bytes
    // left and succeeded with a count of 0. A loop that reads until failure has to handle both.
    EXPECT_FALSE(s->Read(words, 1, 1, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s->GetLastError(), YOS_IO_ERROR_END);
}

TEST(MemoryStream, ErrorCodesAndTheyStick)
{
    struct Case
    {
        const char* what;
        uint32_t mode; // 0: leave closed
        std::function<YOSBOOL(YOSIO*)> call;
        uint32_t error;
    };
    uint8_t byte = 0;
    uint32_t n = 0;
    // The codes fall into groups: 7 for calls on a closed stream, 8 for a second open, 9 for an
    // operation the mode or the stream does not allow, 3 for a null buffer or a move or read past
    // the ends. In the last case 0x10000 * 0x10000 is 2^32, which would become 0 in 32 bits and
    // pass as an empty write.
    const Case cases[] = {
        {"read while closed", 0, [&](YOSIO* s) { return s->Read(&byte, 1, 1, &n); }, 7},
        {"write while closed", 0, [&](YOSIO* s) { return s->Write(&byte, 1, 1, &n); }, 7},
        {"size while closed", 0, [&](YOSIO* s) { return s->GetSize(&n); }, 7},
        {"position while closed", 0, [&](YOSIO* s) { return s->GetPosition(&n); }, 7},
        {"close while closed", 0, [&](YOSIO* s) { return s->Close(); }, 7},
        {"flush while closed", 0, [&](YOSIO* s) { return s->Flush(); }, 7},
        {"open twice", 3, [&](YOSIO* s) { return s->Open(nullptr, 3); }, 8},
        {"read without read flag", 2, [&](YOSIO* s) { return s->Read(&byte, 1, 1, &n); }, 9},
        {"write without write flag", 1, [&](YOSIO* s) { return s->Write(&byte, 1, 1, &n); }, 9},
        {"lock", 3, [&](YOSIO* s) { return s->Lock(); }, 9},
        {"unlock", 3, [&](YOSIO* s) { return s->Unlock(); }, 9},
        {"read empty", 3, [&](YOSIO* s) { return s->Read(&byte, 1, 1, &n); }, 3},
        {"read into null", 3, [&](YOSIO* s) { return s->Read(nullptr, 1, 1, &n); }, 3},
        {"seek past the end", 3, [&](YOSIO* s) { return s->SeekForward(1, &n); }, 3},
        {"seek before the start", 3, [&](YOSIO* s) { return s->SeekBackward(1, &n); }, 3},
        // Sizes that do not fit the 32-bit model fail instead of wrapping.
        {"element size x count overflows", 3,
         [&](YOSIO* s) { return s->Write(&byte, 0x10000, 0x10000, &n); }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        YDKPtr<YOSIO> s;
        // A new stream for each case, because an error code stays set and would hide what the next
        // call does.
        s.Attach(new YOSMemoryIOImpl());
        if (c.mode != 0)
        {
            ASSERT_TRUE(s->Open(nullptr, c.mode));
        }
        EXPECT_EQ(s->GetLastError(), 0u);
        EXPECT_FALSE(c.call(s));
        EXPECT_EQ(s->GetLastError(), c.error);
        // Closed streams are left out, as Flush itself fails on them with code 7.
        if (c.mode != 0)
        {
            // A later success leaves the code alone.
            EXPECT_TRUE(s->Flush());
            EXPECT_EQ(s->GetLastError(), c.error);
        }
    }
}

TEST(MemoryStream, PositionPlusBytesMayNotWrap)
{
    // A stream whose position sits near the 32-bit limit cannot be built
    // cheaply, so the check is shown with the largest count that fits.
    YDKPtr<YOSIO> s = OpenMemory(3);
    uint8_t byte = 1;
    uint32_t n = 0;
    ASSERT_TRUE(s->Write(&byte, 1, 1, &n));
    // The buffer holds a single byte, so the sum has to be checked before anything is copied. In
    // 32 bits 1 + 0xFFFFFFFF wraps to 0, which would look like a write that needs no room.
    EXPECT_FALSE(s->Write(&byte, 1, 0xFFFFFFFFu, &n)) << "1 + 0xFFFFFFFF bytes";
    EXPECT_EQ(s->GetLastError(), YOS_IO_ERROR_FAILED);
    EXPECT_EQ(n, 0u);
    ASSERT_TRUE(s->GetSize(&n));
    EXPECT_EQ(n, 1u) << "nothing changed";
}

TEST(MemoryStream, GrowsOverwritesAndSeeks)
{
    YDKPtr<YOSIO> s = OpenMemory(3);
    std::vector<uint8_t> expected;
    uint32_t n = 0;
    // Single-byte writes make the stream grow many times over. The factor 7 is odd, so the pattern
    // runs through all 256 byte values before it repeats, and a block copied to the wrong place is
    // likely to show.
    for (uint32_t i = 0; i < 100000; ++i)
    {
        const uint8_t b = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(s->Write(&b, 1, 1, &n));
        expected.push_back(b);
    }
    uint32_t size = 0;
    ASSERT_TRUE(s->GetSize(&size));
    EXPECT_EQ(size, expected.size());
    // Overwriting inside leaves the size alone; writing across the end grows it.
    ASSERT_TRUE(s->SetPosition(10));
    const uint8_t patch[3] = {0xAA, 0xBB, 0xCC};
    ASSERT_TRUE(s->Write(patch, 1, 3, &n));
    std::memcpy(&expected[10], patch, 3);
    // Starts on the last byte, so one of the three bytes overwrites and two are added: the size
    // goes from 100000 to 100002. The expected vector is shortened by one and extended by three to
    // match.
    ASSERT_TRUE(s->SetPosition(size - 1));
    ASSERT_TRUE(s->Write(patch, 1, 3, &n));
    expected.resize(size - 1);
    expected.insert(expected.end(), patch, patch + 3);
    ASSERT_TRUE(s->GetSize(&size));
    EXPECT_EQ(size, expected.size());

    uint32_t position = 0;
    // The position is at the end after the last write, so going back by the full size lands
    // exactly on 0.
    ASSERT_TRUE(s->SeekBackward(size, &position));
    EXPECT_EQ(position, 0u);
    ASSERT_TRUE(s->SeekForward(5, &position));
    EXPECT_EQ(position, 5u);
    ASSERT_TRUE(s->SetPosition(0));
    std::vector<uint8_t> back(size);
    ASSERT_TRUE(s->Read(back.data(), 1, size, &n));
    EXPECT_EQ(n, size);
    EXPECT_EQ(back, expected);
}

TEST(MemoryStream, ReopenedAfterCloseIsEmpty)
{
    YDKPtr<YOSIO> s = OpenMemory(3);
    uint32_t n = 0;
    ASSERT_TRUE(s->Write("abc", 1, 3, &n));
    ASSERT_TRUE(s->Close());
    EXPECT_FALSE(s->IsOpen());
    ASSERT_TRUE(s->Open(nullptr, 1));
    EXPECT_EQ(s->GetMode(), 1u);
    ASSERT_TRUE(s->GetSize(&n));
    EXPECT_EQ(n, 0u);
    // Starts as an invalid non-null value to show that GetName sets the pointer to null even
    // though it fails.
    YOSString* name = reinterpret_cast<YOSString*>(1);
    EXPECT_FALSE(s->GetName(&name));
    EXPECT_EQ(name, nullptr);
}

TEST(StreamFactory, ByteOrderStreamsAndUnsupportedKinds)
{
    YDKPtr<YOSIOFactory> factory;
    factory.Attach(new YOSIOFactoryImpl());
    YDKPtr<YOSIO> memory;
    ASSERT_TRUE(factory->CreateMemoryIO(&memory));
    ASSERT_TRUE(memory->Open(nullptr, 3));

    // The host's order (1, or -1 for "the host's") hands out the stream itself.
    for (const int32_t order : {1, -1})
    {
        YDKPtr<YOSIO> same;
        ASSERT_TRUE(factory->CreateByteOrderIO(memory, order, &same));
        // The same object, not a wrapper that happens to change nothing.
        EXPECT_EQ(same.Get(), memory.Get());
    }

    YDKPtr<YOSIO> swapped;
    ASSERT_TRUE(factory->CreateByteOrderIO(memory, 0, &swapped));
    EXPECT_NE(swapped.Get(), memory.Get());
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint32_t n = 0;
    // Written through the memory stream itself, so the bytes lie there unswapped and the reads
    // through the wrapper do the turning.
    ASSERT_TRUE(memory->Write(bytes, 1, 9, &n));

    struct Case
    {
        uint32_t width;
        std::vector<uint8_t> expected;
    };
    // Nine bytes divide evenly by 1 and 3 and leave one over for 2, 4 and 8. Width 2 gives 9 / 2 =
    // 4 elements, so eight bytes are turned in pairs and the ninth is not read.
    const Case cases[] = {
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {2, {2, 1, 4, 3, 6, 5, 8, 7}},
        {3, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {4, {4, 3, 2, 1, 8, 7, 6, 5}},
        {8, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        // The wrapper has no position of its own to rewind: the call moves the memory stream,
        // which the previous case or the write above left further on.
        ASSERT_TRUE(swapped->SetPosition(0));
        std::vector<uint8_t> got(9, 0);
        ASSERT_TRUE(swapped->Read(got.data(), c.width, 9 / c.width, &n));
        EXPECT_EQ(n, 9 / c.width);
        got.resize(n * c.width);
        EXPECT_EQ(got, c.expected);
    }

    // Writes turn the elements round in the stream, never in the caller's data.
    std::vector<uint16_t> words(70000);
    // The values wrap at 16 bits: the last one is 0x0102 + 69999 = 70257, stored as 70257 - 65536
    // = 4721 or 0x1271.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(0x0102 + i);
    const std::vector<uint16_t> original = words;
    ASSERT_TRUE(swapped->SetPosition(0));
    ASSERT_TRUE(swapped->Write(words.data(), 2, static_cast<uint32_t>(words.size()), &n));
    EXPECT_EQ(n, words.size());
    EXPECT_EQ(words, original);
    // Looks at the stored bytes directly, because reading through the wrapper would turn them
    // back. The first word, 0x0102, lies in a little-endian host's memory as 02 01 and in the
    // stream as 01 02.
    const uint8_t* stored = static_cast<YOSMemoryIOImpl*>(memory.Get())->GetBuffer();
    EXPECT_EQ(stored[0], 0x01);
    EXPECT_EQ(stored[1], 0x02);
    // The high byte of the last word now comes first, at offset 139998. Its value is 0x12, the
    // high byte of 0x1271.
    EXPECT_EQ(stored[2 * 69999], static_cast<uint8_t>((0x0102 + 69999) >> 8));

    // Everything else reaches the wrapped stream; dropping the wrapper closes it.
    EXPECT_FALSE(swapped->Lock());
    EXPECT_EQ(swapped->GetLastError(), memory->GetLastError());
    // The memory stream object still exists, since the test holds its own pointer to it, but it
    // has been closed.
    swapped = nullptr;
    EXPECT_FALSE(memory->IsOpen());

    YDKPtr<YOSIO> none;
    EXPECT_FALSE(factory->CreatePipeIO(&none));
    EXPECT_TRUE(none.IsNull());
    // A raw pointer, because a smart pointer would try to release this invalid value. It shows
    // that the failing call leaves the caller's variable as it was.
    YOSIO* untouched = reinterpret_cast<YOSIO*>(0x1);
    EXPECT_FALSE(factory->CreateConsoleIO(&untouched));
    EXPECT_EQ(untouched, reinterpret_cast<YOSIO*>(0x1));
    EXPECT_FALSE(factory->CreateByteOrderIO(nullptr, 0, &none));
}
