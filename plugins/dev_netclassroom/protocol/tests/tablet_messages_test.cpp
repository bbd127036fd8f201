// The tablet protocol's messages 512 to 519: bytes, frames, file chunks and
// text forms.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "CodecTestSupport.h"
#include "YMPTabletMessages.h"

using namespace codectest;

namespace
{
// Protocol 3, message 0x0203 (515), then the string "1.0" with a count of 4 that includes its zero
// byte. Four big-endian values of four bytes follow; the last two are the position, 0x64 = 100 and
// 0xC8 = 200.
const char* const MOUSE_MOVE_LEFT = "03 02 03 00 04 31 2E 30 00 00 00 00 02 00 00 00 01 00 00 00 64 00 00 00 C8";

// A file of `size` bytes counting up, in the test's temporary HOME.
std::string MakeFile(const std::string& name, size_t size)
{
    // HOME must be set, because a std::string cannot be built from the null that getenv returns
    // otherwise.
    const std::string path = std::string(std::getenv("HOME")) + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i)
        out.put(static_cast<char>(i * 7));
    // The stream is flushed and closed as the function returns, so the whole file is on disk
    // before a caller opens the path.
    return path;
}

struct Chunk
{
    uint32_t offset;
    uint32_t size;
    uint32_t fileSize;
    bool last;
    // Lets gtest compare whole vectors of chunks. A new field must be added here and to the output
    // operator, or a difference in it goes unnoticed or unprinted.
    bool operator==(const Chunk& other) const
    {
        return offset == other.offset && size == other.size && fileSize == other.fileSize && last == other.last;
    }
};

// Stays in the same namespace as Chunk, where gtest finds it by argument-dependent lookup and
// prints readable values when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Chunk& c)
{
    return out << "(" << c.offset << ", " << c.size << ", " << c.fileSize << ", " << c.last << ")";
}

// Every chunk the message sends until a write fails, read back by a receiver;
// `data` gathers the bytes.
std::vector<Chunk> SendFile(YMPFileTransferMsg& message, Bytes& data)
{
    std::vector<Chunk> chunks;
    Bytes bytes;
    // Each successful write sends the next chunk and moves the message on, so this loop uses the
    // message up: afterwards it has nothing more to send.
    while (Writes(message, &bytes))
    {
        YMPFileTransferMsg received;
        EXPECT_TRUE(ReadsMessage(received, bytes));
        int32_t length = 0;
        const uint8_t* chunk = received.GetData(length);
        // Copied at once, because the pointer belongs to a receiver that is destroyed at the end
        // of this pass.
        data.insert(data.end(), chunk, chunk + length);
        chunks.push_back(
            {received.GetOffset(), received.GetChunkSize(), received.GetFileSize(), received.IsLastChunk()});
        EXPECT_EQ(message.IsLastChunk(), received.IsLastChunk());
        // Ends the loop after 11 chunks should a message never stop writing. The largest file in
        // these tests needs two.
        if (chunks.size() > 10)
            break;
    }
    return chunks;
}

// Must use the same formula as MakeFile. Values wrap at 256: byte 36 is 252 and byte 37 is 259 -
// 256 = 3.
Bytes FileBytes(size_t size)
{
    Bytes bytes;
    for (size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 7));
    return bytes;
}

// Offset, ChunkSize, FileSize and the blob's count as `counts`, then the
// blob's bytes and the last-chunk flag.
Bytes ChunkMessage(const char* counts, const Bytes& data, const char* last = "01")
{
    // An empty `last` leaves the flag out altogether, which differs from sending it as 00.
    return Header(3, 519) + Hex(counts) + data + Hex(last);
}
} // namespace

TEST(TabletMessagesTest, TheMouseMessage)
{
    YMPTabletMouseMsg move(YMP_MOUSE_MOVE, YMP_MOUSE_LEFT, 100, 200);
    move.SetProtocolID(YMP_PROTOCOL_TABLET);
    EXPECT_EQ(MOUSE_MOVE_LEFT, HexOf(Written(move)));
    const auto read = ReadMessage<YMPTabletMouseMsg>(Hex(MOUSE_MOVE_LEFT));
    ASSERT_TRUE(read);
    int32_t x = 0, y = 0;
    read->GetPosition(x, y);
    EXPECT_EQ(100, x);
    EXPECT_EQ(200, y);
    EXPECT_EQ(" Key = LEFT\n Type = MOVE\n X = 100\n Y = 200\n", BodyOf(*read));

    // Other values print as UP and RIGHT but travel unchanged.
    YMPTabletMouseMsg odd(3, 0, -5, 7);
    const auto oddRead = ReadMessage<YMPTabletMouseMsg>(Written(odd));
    ASSERT_TRUE(oddRead);
    EXPECT_EQ(3u, oddRead->GetType());
    EXPECT_EQ(0u, oddRead->GetKey());
    EXPECT_EQ(" Key = RIGHT\n Type = UP\n X = -5\n Y = 7\n", BodyOf(*oddRead));
    YMPTabletMouseMsg down(YMP_MOUSE_DOWN, YMP_MOUSE_CENTER, 0, 0);
    EXPECT_EQ(" Key = CENTER\n Type = DOWN\n X = 0\n Y = 0\n", BodyOf(down));

    const Bytes whole = Hex(MOUSE_MOVE_LEFT);
    // One byte short, so the final coordinate is incomplete and the whole message is refused.
    EXPECT_FALSE(ReadMessage<YMPTabletMouseMsg>(Bytes(whole.begin(), whole.end() - 1)));
}

TEST(TabletMessagesTest, SmallMessagesReadBackWhatTheyWrote)
{
    YMPTabletInteractiveMsg interactive(4, "Tablet \xC3\xA4", YMP_MODE_COLLABORATE, true);
    const auto mode = ReadMessage<YMPTabletInteractiveMsg>(Written(interactive));
    ASSERT_TRUE(mode);
    EXPECT_EQ(4, mode->GetDeviceNumber());
    EXPECT_EQ("Tablet \xC3\xA4", mode->GetDeviceName());
    EXPECT_EQ(YMP_MODE_COLLABORATE, mode->GetInteractiveMode());
    EXPECT_TRUE(mode->GetKeyboard());
    EXPECT_EQ(" DeviceNumber = 4\n DeviceName = Tablet \xC3\xA4\n InteractiveMode = Collaborate\n Keyboard = Enabled\n",
              BodyOf(*mode));
    YMPTabletInteractiveMsg empty;
    EXPECT_EQ("YOREL IPAD", empty.GetDeviceName());

    // An unknown mode is carried unchanged, but its line is missing from the text form.
    YMPTabletInteractiveMsg nine(1, "x", 9, false);
    const auto nineRead = ReadMessage<YMPTabletInteractiveMsg>(Written(nine));
    ASSERT_TRUE(nineRead);
    EXPECT_EQ(9, nineRead->GetInteractiveMode());
    EXPECT_EQ(" DeviceNumber = 1\n DeviceName = x\n Keyboard = Disabled\n", BodyOf(*nineRead));

    YMPTabletFramebufferUpdateRequestMsg request;
    request.SetTimestamp(12.25);
    const Bytes requestBytes = Written(request);
    // Doubles travel low byte first, unlike the integers: 12.25 is 0x4028800000000000, written
    // here in reverse.
    EXPECT_EQ(Header(3, 513) + Hex("00 00 00 00 00 80 28 40"), requestBytes);
    const auto requested = ReadMessage<YMPTabletFramebufferUpdateRequestMsg>(requestBytes);
    ASSERT_TRUE(requested);
    EXPECT_EQ(12.25, requested->GetTimestamp());

    YMPTabletKeyMsg key("\xE2\x82\xAC");
    const auto typed = ReadMessage<YMPTabletKeyMsg>(Written(key));
    ASSERT_TRUE(typed);
    EXPECT_EQ("\xE2\x82\xAC", typed->GetKeyCharacter());

    // Where char is signed, 200 is stored as -56, so the expected value needs the same cast; a
    // comparison with plain 200 would fail there.
    YMPTabletCommandMsg command(static_cast<char>(200));
    const auto commanded = ReadMessage<YMPTabletCommandMsg>(Written(command));
    ASSERT_TRUE(commanded);
    EXPECT_EQ(static_cast<char>(200), commanded->GetCommand());
    YMPTabletCommandMsg seven(7);
    EXPECT_EQ(" Command = 7\n", BodyOf(seven));

    YMPTabletPropertyMsg property(2.5f, 0xFF0000FF, 1, 3, 0x00FF00FF, 80);
    const Bytes propertyBytes = Written(property);
    // The float goes low byte first (2.5 is 0x40200000), the colours and styles high byte first,
    // and the transparency takes a single byte, 0x50 = 80. The text form prints colours in
    // decimal.
    EXPECT_EQ(Header(3, 518) + Hex("00 00 20 40 FF 00 00 FF 00 00 00 01 00 00 00 03 00 FF 00 FF 50"), propertyBytes);
    const auto properties = ReadMessage<YMPTabletPropertyMsg>(propertyBytes);
    ASSERT_TRUE(properties);
    EXPECT_EQ(2.5f, properties->GetLineWidth());
    EXPECT_EQ(0x00FF00FFu, properties->GetFillColor());
    EXPECT_EQ(80, properties->GetLineTransparency());
    EXPECT_EQ(" LineWidth = 2.5\n LineColor = 4278190335\n LineStyle = 1\n LineCaps = 3\n FillColor = 16711935\n"
              " LineTransparency = 80\n",
              BodyOf(*properties));
}

TEST(TabletMessagesTest, AFrameTravelsOnceAndNeverEmpty)
{
    Bytes frame(5000);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i);
    // The final false leaves the buffer with the vector, which frees it; a message that owned it
    // would free it a second time. The message that is read back has a buffer of its own.
    YMPTabletFramebufferUpdateMsg update(1280, 800, frame.data(), 5000, 1.5, 0.25, 0.125, false);
    EXPECT_FALSE(update.OwnsFrameData());
    const Bytes bytes = Written(update);
    EXPECT_EQ(Header(3, 514) + Hex("00 00 00 01 00 00 05 00 00 00 03 20 00 00 13 88") + frame +
                  Hex("00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 D0 3F 00 00 00 00 00 00 C0 3F"),
              bytes);

    const auto read = ReadMessage<YMPTabletFramebufferUpdateMsg>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(YMP_ENCODING_VP8, read->GetEncodingType());
    EXPECT_EQ(1280u, read->GetWidth());
    EXPECT_EQ(800u, read->GetHeight());
    EXPECT_EQ(5000, read->GetImageSize());
    EXPECT_TRUE(read->OwnsFrameData());
    EXPECT_EQ(frame, Bytes(read->GetImageData(), read->GetImageData() + 5000));
    EXPECT_EQ(1.5, read->GetRequestedTime());
    EXPECT_EQ(0.25, read->GetScreenCaptureTime());
    EXPECT_EQ(0.125, read->GetEncodeTime());
    EXPECT_EQ(" EncodingType = 1\n Width = 1280\n Height = 800\n ImageSize = 5000\n RequestedTime = 1.5\n"
              " ScreenCaptureTime = 0.25\n EncodeTime = 0.125\n",
              BodyOf(*read));

    // An empty frame neither writes nor reads.
    YMPTabletFramebufferUpdateMsg empty(1280, 800, nullptr, 0, 0, 0, 0, false);
    // The bytes below are complete apart from the frame, with all 24 bytes of the three times
    // present, so the zero size alone makes the read fail.
    EXPECT_FALSE(Writes(empty));
    EXPECT_FALSE(ReadMessage<YMPTabletFramebufferUpdateMsg>(
        Header(3, 514) + Hex("00 00 00 01 00 00 05 00 00 00 03 20 00 00 00 00") + Bytes(24, 0)));
    // Nor does a frame that is cut short.
    EXPECT_FALSE(ReadMessage<YMPTabletFramebufferUpdateMsg>(Bytes(bytes.begin(), bytes.end() - 30)));
}

TEST(TabletMessagesTest, AFileTravelsInChunksOf64KiB)
{
    struct FileCase
    {
        const char* name;
        size_t size;
        std::vector<Chunk> chunks;
    };
    // 100000 bytes split into 65536 and 34464. A file of exactly 65536 bytes is one chunk already
    // marked last, with no empty chunk after it, and one more byte starts a second chunk. An empty
    // file sends nothing at all, not even a last-chunk flag.
    const FileCase cases[] = {
        {"100000 bytes", 100000, {{0, 65536, 100000, false}, {65536, 34464, 100000, true}}},
        {"65536 bytes", 65536, {{0, 65536, 65536, true}}},
        {"65537 bytes", 65537, {{0, 65536, 65537, false}, {65536, 1, 65537, true}}},
        {"one byte", 1, {{0, 1, 1, true}}},
        {"an empty file", 0, {}},
    };
    for (const FileCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        YMPFileTransferMsg message(MakeFile("file.bin", c.size));
        EXPECT_EQ(c.size, message.GetFileSize());
        Bytes data;
        // Fills `data` as well, so the comparison of contents has to come after this statement.
        EXPECT_EQ(c.chunks, SendFile(message, data));
        EXPECT_EQ(FileBytes(c.size), data);
        EXPECT_FALSE(Writes(message));
    }

    YMPFileTransferMsg missing(std::string(std::getenv("HOME")) + "/no-such-file");
    EXPECT_EQ(0u, missing.GetFileSize());
    EXPECT_FALSE(Writes(missing));
    // A directory exists but is no regular file, and it sends nothing either.
    YMPFileTransferMsg notAFile(std::getenv("HOME"));
    EXPECT_FALSE(Writes(notAFile));
    YMPFileTransferMsg chunk(MakeFile("small.bin", 10));
    EXPECT_EQ("", BodyOf(chunk));
}

TEST(TabletMessagesTest, AFileOf4GiBOrMoreSendsNothing)
{
    // FileSize has 32 bits on the wire. 0x100000000 is the first size that does not fit, and its
    // low 32 bits are 0.
    const std::string path = std::string(std::getenv("HOME")) + "/huge.bin";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    // Sparse: no blocks behind the hole.
    ASSERT_EQ(0, ::ftruncate(fileno(file), 0x100000000LL));
    std::fclose(file);
    YMPFileTransferMsg message(path);
    EXPECT_EQ(0u, message.GetFileSize());
    EXPECT_FALSE(Writes(message));
    ::unlink(path.c_str());
}

TEST(TabletMessagesTest, ChunksWhoseCountsDisagreeFailToRead)
{
    struct ChunkCase
    {
        const char* name;
        Bytes bytes;
        bool read;
    };
    const Bytes ten(10, 0x41);
    // Apart from the missing bytes, three rules show here. ChunkSize must equal the blob's count
    // and lie between 1 and 65536. Offset plus ChunkSize may reach FileSize but not pass it: 6 +
    // 10 = 16 is read, 8 + 10 = 18 is not. That sum must not wrap: 0xFFFFFFFC + 10 is 6 in 32
    // bits, which would look as if it were inside the file.
    const ChunkCase cases[] = {
        {"a chunk of 10", ChunkMessage("00 00 00 00 00 00 00 0A 00 00 00 0A 00 00 00 0A", ten), true},
        {"without its last flag", ChunkMessage("00 00 00 00 00 00 00 0A 00 00 00 0A 00 00 00 0A", ten, ""), false},
        {"claims 65536, carries 10", ChunkMessage("00 00 00 00 00 01 00 00 00 01 00 00 00 00 00 0A", ten), false},
        {"a blob of 65536 with 10 bytes", ChunkMessage("00 00 00 00 00 01 00 00 00 01 00 00 00 01 00 00", ten), false},
        {"ChunkSize 10, blob 9", ChunkMessage("00 00 00 00 00 00 00 0A 00 00 00 0A 00 00 00 09", Bytes(9, 1)), false},
        {"ChunkSize 0", ChunkMessage("00 00 00 00 00 00 00 00 00 00 00 0A 00 00 00 00", Bytes()), false},
        {"ChunkSize 65537", ChunkMessage("00 00 00 00 00 01 00 01 00 02 00 00 00 01 00 01", Bytes(65537, 2)), false},
        {"beyond FileSize", ChunkMessage("00 00 00 08 00 00 00 0A 00 00 00 10 00 00 00 0A", ten), false},
        {"Offset wraps past 4 GiB", ChunkMessage("FF FF FF FC 00 00 00 0A FF FF FF FF 00 00 00 0A", ten), false},
        {"ends inside the data", ChunkMessage("00 00 00 00 00 00 00 0A 00 00 00 0A 00 00 00 0A", Bytes(5, 1), ""), false},
        {"the last chunk of a file", ChunkMessage("00 00 00 06 00 00 00 0A 00 00 00 10 00 00 00 0A", ten), true},
    };
    for (const ChunkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read, static_cast<bool>(ReadMessage<YMPFileTransferMsg>(c.bytes)));
    }
}
