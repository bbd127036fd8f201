// The bytes of every message of the "YCSMessageDevice" bus object, written
// out word by word, and messages that lie about their own size.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include "HexText.h"
#include "YCSDeviceMessages.h"

namespace
{
// Expected bytes, built word by word independently of the encoder.
class Bytes
{
public:
    // Writes the lowest byte first by shifting, so the result does not depend on the byte order of
    // the machine: 0x01230100 becomes 00 01 23 01.
    Bytes& U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    // Writes the bit pattern, not the rounded number: 1.0f is 0x3F800000 and gives 00 00 80 3F.
    Bytes& F32(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return U32(bits);
    }
    // Two words, the low one first: 1.0 is written as the word 0 and then 0x3FF00000.
    Bytes& F64(double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, 8);
        return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
    }
    // Counts words, not bytes: Zeros(8) adds 32 bytes.
    Bytes& Zeros(size_t words)
    {
        m_bytes.insert(m_bytes.end(), 4 * words, 0);
        return *this;
    }
    // One word for each character and a closing zero word, whatever the width of wchar_t. "Wall"
    // takes 5 words; a length in front has to be written by the caller.
    Bytes& Text(const std::wstring& text)
    {
        for (wchar_t c : text)
            U32(static_cast<uint32_t>(c));
        return U32(0);
    }
    const std::vector<uint8_t>& Get() const { return m_bytes; }
    std::string Hex() const { return yoreltest::HexText(m_bytes.data(), m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

std::string Hex(const std::vector<uint8_t>& bytes)
{
    return yoreltest::HexText(bytes.data(), bytes.size());
}

// Three different numbers, so that swapped or repeated key fields show up in the compared bytes.
const YCS_DEVICE kKey = {2, 7, 9};
// The sender's id carries its own type number (0x0123 here) above group
// and code.
uint32_t Id(uint32_t groupAndCode)
{
    return 0x01230000u | groupAndCode;
}

YCSDeviceMessage DeviceMessage(uint32_t groupAndCode)
{
    YCSDeviceMessage message;
    message.kind = YCS_MESSAGE_DEVICE;
    message.id = Id(groupAndCode);
    message.device = kKey;
    return message;
}

// The 20 bytes that begin a device message: kind 0, the id and the three words of the key. Sizes
// worked out in the tests below start from these.
Bytes DeviceHead(uint32_t groupAndCode)
{
    return Bytes().U32(0).U32(Id(groupAndCode)).U32(2).U32(7).U32(9);
}

// Encodes, compares with the expected bytes and decodes again.
YCSDeviceMessage RoundTrip(const YCSDeviceMessage& message, const Bytes& expected)
{
    const std::vector<uint8_t> bytes = YCSEncodeMessage(message);
    // Compared as hex text so that a failure prints both byte sequences. The checks in this helper
    // are EXPECTs because an ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(Hex(bytes), expected.Hex());
    YCSDeviceMessage decoded;
    std::string why;
    EXPECT_TRUE(YCSDecodeMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), decoded, &why)) << why;
    return decoded;
}

TEST(DeviceMessages, TheTableAndTheEmptyTable)
{
    const std::vector<YCSTableEntry> entries = {{{2, 7, 0}, 0x17, {1, 4096, 100}}, {{0, 40, 0}, 0x13, {0, 0, 0}}};
    // After the count each entry takes 7 words: three of key, the flags, then present, capacity
    // and used. Two entries make 4 + 2 * 28 = 60 bytes.
    const Bytes expected =
        Bytes().U32(2).U32(2).U32(7).U32(0).U32(0x17).U32(1).U32(4096).U32(100).U32(0).U32(40).U32(0).U32(0x13).Zeros(3);
    const std::vector<uint8_t> table = YCSEncodeTable(entries);
    EXPECT_EQ(Hex(table), expected.Hex());
    std::vector<YCSTableEntry> decoded;
    ASSERT_TRUE(YCSDecodeTable(table.data(), static_cast<uint32_t>(table.size()), decoded));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[1].key, (YCS_DEVICE{0, 40, 0}));
    EXPECT_EQ(decoded[0].storage.capacity, 4096u);

    const std::vector<uint8_t> empty = YCSEncodeTable({});
    // The size is that of a count and one zeroed entry, 4 + 28 bytes, although the count says
    // there is none.
    EXPECT_EQ(Hex(empty), Bytes().Zeros(8).Hex()) << "32 bytes, count 0";
    // The vector still holds the two entries decoded above, so this also shows that decoding
    // replaces old contents.
    EXPECT_TRUE(YCSDecodeTable(empty.data(), 32, decoded));
    EXPECT_TRUE(decoded.empty());
}

TEST(DeviceMessages, ChangesOfADevice)
{
    YCSDeviceMessage state = DeviceMessage(0x100);
    state.value = 0x15;
    EXPECT_EQ(RoundTrip(state, DeviceHead(0x100).U32(0x15)).value, 0x15u);

    YCSDeviceMessage name = DeviceMessage(0x101);
    name.text = L"Bar \u00e9";
    // The 5 counts characters without the closing zero, and the accented letter is one of them.
    // The zero is written all the same, so the text part takes 6 words.
    EXPECT_EQ(RoundTrip(name, DeviceHead(0x101).U32(5).Text(L"Bar \u00e9")).text, L"Bar \u00e9");
    YCSDeviceMessage description = DeviceMessage(0x102);
    EXPECT_EQ(RoundTrip(description, DeviceHead(0x102).U32(0).U32(0)).text, L"") << "28 bytes when empty";

    YCSDeviceMessage connection = DeviceMessage(0x103);
    connection.connected = true;
    connection.storage = {1, 65536, 12};
    const YCSDeviceMessage connected =
        RoundTrip(connection, DeviceHead(0x103).U32(1).U32(1).U32(65536).U32(12));
    EXPECT_TRUE(connected.connected);
    EXPECT_EQ(connected.storage.used, 12u);

    // Rects are floats in their four slots: 47.3 x 35.1 stays as it is.
    YCSDeviceMessage shape = DeviceMessage(0x104);
    shape.rect = {0, 0, 47.3f, 35.1f};
    const YCSDeviceMessage shaped = RoundTrip(shape, DeviceHead(0x104).U32(0).F32(0).F32(0).F32(47.3f).F32(35.1f));
    EXPECT_EQ(shaped.rect.right, 47.3f);
    EXPECT_EQ(shaped.rect.bottom, 35.1f);

    RoundTrip(DeviceMessage(0x105), DeviceHead(0x105).U32(0));
}

TEST(DeviceMessages, MountingStylesWithAndWithoutSurfaceShapes)
{
    YCSDeviceMessage style = DeviceMessage(0x110);
    style.transform = {1, 0, 10, 0, 1, 20};
    style.alignment = 0x22;
    style.maximum = {1600, 1200};
    style.minimum = {1200, 900};
    style.styleName = L"Wall";
    style.currentShape = 1;
    style.shapes = {{0, 0, 1200, 900}, {0, 0, 1600, 1200.5f}};
    // The number of surface shapes comes first, then the transform as six doubles and the
    // alignment.
    Bytes expected = DeviceHead(0x110).U32(2).F64(1).F64(0).F64(10).F64(0).F64(1).F64(20).U32(0x22);
    // The maximum size precedes the minimum. The name has a fixed field of 64 words, so the 5
    // words of "Wall" are padded with 59 zeros, and the index of the current shape follows.
    expected.F32(1600).F32(1200).F32(1200).F32(900).Text(L"Wall").Zeros(64 - 5).U32(1);
    expected.F32(0).F32(0).F32(1200).F32(900).F32(0).F32(0).F32(1600).F32(1200.5f);
    // 20 for the head, 4 for the count, 48 for the transform, 4 for the alignment, 16 for the
    // sizes, 256 for the name, 4 for the index and 2 * 16 for the shapes.
    ASSERT_EQ(expected.Get().size(), 384u);
    const YCSDeviceMessage decoded = RoundTrip(style, expected);
    EXPECT_EQ(decoded.styleName, L"Wall");
    ASSERT_EQ(decoded.shapes.size(), 2u);
    EXPECT_EQ(decoded.shapes[1].bottom, 1200.5f);
    EXPECT_EQ(decoded.transform.DY, 20);

    YCSDeviceMessage bare = DeviceMessage(0x110);
    bare.styleName = std::wstring(80, L'x');
    // No transform was set on this message, so these doubles show that it starts as the identity.
    Bytes none = DeviceHead(0x110).U32(0).F64(1).F64(0).F64(0).F64(0).F64(1).F64(0).U32(0);
    // The name fills its field with 63 characters and a zero. The last four words are room for one
    // shape, kept even when the count is 0, which makes 352 + 16 = 368 bytes.
    none.Zeros(4).Text(std::wstring(63, L'x')).U32(0).Zeros(4);
    ASSERT_EQ(none.Get().size(), 368u);
    const YCSDeviceMessage cut = RoundTrip(bare, none);
    EXPECT_EQ(cut.styleName.size(), 63u) << "a longer name is cut to 63 characters";
    EXPECT_TRUE(cut.shapes.empty());
}

TEST(DeviceMessages, PointsButtonsAndPens)
{
    YCSDeviceMessage point = DeviceMessage(0x202);
    point.value = 77;
    float size = 0.25f;
    uint32_t sizeBits = 0;
    std::memcpy(&sizeBits, &size, 4);
    // The size travels as float bits inside an integer field, so the expected bytes can be written
    // with F32 at that place.
    point.pen = {2, 1, sizeBits};
    point.x = 110.5f;
    point.y = -3;
    const YCSDeviceMessage moved =
        RoundTrip(point, DeviceHead(0x202).U32(77).U32(2).U32(1).F32(0.25f).F32(110.5f).F32(-3));
    EXPECT_EQ(moved.x, 110.5f);
    EXPECT_EQ(moved.pen.value, sizeBits);

    YCSDeviceMessage button = DeviceMessage(0x203);
    button.value = 5;
    RoundTrip(button, DeviceHead(0x203).U32(5));

    YCSDeviceMessage pen;
    pen.kind = YCS_MESSAGE_PEN;
    pen.id = Id(0x101);
    pen.pen = {1, 4, 3};
    pen.value = 0xFFFF0000u;
    // A pen message has no device key: the pen's three words come directly after the id, and the
    // value ends it at 24 bytes.
    RoundTrip(pen, Bytes().U32(1).U32(Id(0x101)).U32(1).U32(4).U32(3).U32(0xFFFF0000u));
    pen.id = Id(0x001);
    EXPECT_TRUE(YCSEncodeMessage(pen).empty()) << "pen events outside group 1 make no message";
}

TEST(DeviceMessages, StorageRequestsAndEvents)
{
    YCSDeviceMessage request;
    request.kind = YCS_MESSAGE_STORAGE;
    request.id = Id(0xFF00);
    request.device = kKey;
    RoundTrip(request, Bytes().U32(2).U32(Id(0xFF00)).U32(2).U32(7).U32(9).U32(0));
    request.id = Id(0xFF01);
    RoundTrip(request, Bytes().U32(2).U32(Id(0xFF01)).U32(2).U32(7).U32(9).U32(0));
    request.id = Id(0x302);
    RoundTrip(request, Bytes().U32(2).U32(Id(0x302)).U32(2).U32(7).U32(9).U32(0));
    // From here on the value is 42; the requests before it carried a zero word in the same place.
    request.id = Id(0x100);
    request.value = 42;
    RoundTrip(request, Bytes().U32(2).U32(Id(0x100)).U32(2).U32(7).U32(9).U32(42));

    // Copied with the value 42 still set, yet the expected bytes have 0 after the key: a stroke
    // message does not carry the value.
    YCSDeviceMessage stroke = request;
    stroke.id = Id(0x101);
    stroke.pen = {1, 0, 2};
    stroke.items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    Bytes three = Bytes().U32(2).U32(Id(0x101)).U32(2).U32(7).U32(9).U32(0).U32(1).U32(0).U32(2).U32(3);
    // Items are copied byte for byte, so the bytes 1, 2, 3, 4 read as the word 0x04030201. Three
    // items of 8 bytes after 40 bytes of head make 64.
    three.U32(0x04030201).U32(0x08070605).U32(0x0C0B0A09).U32(0x100F0E0D).U32(0x14131211).U32(0x18171615);
    EXPECT_EQ(RoundTrip(stroke, three).items, stroke.items);
    stroke.items.resize(8);
    Bytes one = Bytes().U32(2).U32(Id(0x101)).U32(2).U32(7).U32(9).U32(0).U32(1).U32(0).U32(2).U32(1);
    one.U32(0x04030201).U32(0x08070605);
    EXPECT_EQ(RoundTrip(stroke, one).items.size(), 8u) << "48 bytes for fewer than two items";
    stroke.items.clear();
    // With no items two zero words still follow the count, so the message keeps the 48 bytes it
    // has with one item.
    RoundTrip(stroke, Bytes().U32(2).U32(Id(0x101)).U32(2).U32(7).U32(9).U32(0).U32(1).U32(0).U32(2).U32(0).Zeros(2));
}

// Each case: the bytes and the reason the decoder gives.
TEST(DeviceMessages, MessagesThatLieAboutTheirSizeAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Several cases have the right size and a single wrong value, so that no length check can hide
    // the one under test. The style name of 64 letters sits in a message of the regular 368 bytes,
    // where only the zero inside the name field is lacking.
    const struct
    {
        const char* what;
        // The wrapping count shows why sizes need care: 0x40000000 characters of 4 bytes are 2^32,
        // which is 0 in 32 bits. The message would then seem to need 24 + 0 + 4 = 28 bytes,
        // exactly what it has.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"shorter than kind and id", Bytes().U32(0).Get()},
        {"truncated key", Bytes().U32(0).U32(0x100).U32(2).Get()},
        {"state too long", DeviceHead(0x100).U32(1).U32(0).Get()},
        {"name longer than its message", DeviceHead(0x101).U32(10).Text(L"ab").Get()},
        {"name shorter than its message", DeviceHead(0x101).U32(1).Text(L"abc").Get()},
        {"name count wrapping", DeviceHead(0x101).U32(0x40000000u).U32(0).Get()},
        {"name without zero", DeviceHead(0x101).U32(1).U32('a').U32('b').Get()},
        {"truncated name", DeviceHead(0x101).U32(3).Get()},
        {"connection short", DeviceHead(0x103).U32(1).U32(1).Get()},
        {"shape short", DeviceHead(0x104).U32(0).F32(0).F32(0).F32(1).Get()},
        {"shape not finite", DeviceHead(0x104).U32(0).F32(0).F32(nan).F32(1).F32(1).Get()},
        {"style count 0xFFFFFFFF", DeviceHead(0x110).U32(0xFFFFFFFFu).Zeros(83).Get()},
        {"style shorter than its fixed part", DeviceHead(0x110).U32(0).Zeros(10).Get()},
        {"style name without zero", DeviceHead(0x110).U32(0).Zeros(17).Text(std::wstring(64, L'n')).Zeros(4).Get()},
        {"point short", DeviceHead(0x200).U32(0).U32(0).U32(0).U32(0).F32(1).Get()},
        {"point not finite", DeviceHead(0x200).U32(0).U32(0).U32(0).U32(0).F32(nan).F32(1).Get()},
        {"unknown device group", DeviceHead(0x300).U32(0).Get()},
        {"pen event of group 0", Bytes().U32(1).U32(0x000).U32(0).U32(0).U32(0).U32(0).Get()},
        {"pen event long", Bytes().U32(1).U32(0x100).U32(0).U32(0).U32(0).U32(0).U32(0).Get()},
        {"stroke count larger than the message", Bytes().U32(2).U32(0x101).Zeros(7).U32(100).Zeros(2).Get()},
        {"stroke short", Bytes().U32(2).U32(0x101).Zeros(7).U32(0).Get()},
        {"unknown kind", Bytes().U32(7).U32(0x100).Zeros(4).Get()},
    };
    for (const auto& c : cases)
    {
        // Copied into a buffer of exactly its size, so that a read past it
        // is caught by the address checker.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        // Message and reason are new for each case, so a reason left by an earlier one cannot
        // satisfy the check that it is filled in.
        YCSDeviceMessage message;
        std::string why;
        EXPECT_FALSE(YCSDecodeMessage(exact.get(), static_cast<uint32_t>(c.bytes.size()), message, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }

    std::vector<YCSTableEntry> entries;
    // Five entries would need 4 + 5 * 28 = 144 bytes; these 60 hold two.
    const std::vector<uint8_t> overCounted = Bytes().U32(5).Zeros(14).Get();
    EXPECT_FALSE(YCSDecodeTable(overCounted.data(), static_cast<uint32_t>(overCounted.size()), entries));
    const std::vector<uint8_t> emptyShort = Bytes().U32(0).Get();
    EXPECT_FALSE(YCSDecodeTable(emptyShort.data(), 4, entries)) << "an empty table is 32 bytes";
    // As long as a valid empty table, so the count alone is what has to be refused; multiplied by
    // the entry size it does not fit in 32 bits.
    const std::vector<uint8_t> huge = Bytes().U32(0xFFFFFFFFu).Zeros(7).Get();
    EXPECT_FALSE(YCSDecodeTable(huge.data(), static_cast<uint32_t>(huge.size()), entries));
}
} // namespace
