// The advertisement datagram: golden bytes written by Python's struct
// (the seed corpus of the fuzz target) and the decoder's refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FileTestHelpers.h"
#include "YDKPlatform.h"
#include "YNSServicePacket.h"

namespace
{
// 12345678-9abc-def0-1122-334455667788, the type id of the seed packets.
constexpr YOSGUID kType = {0x12345678, 0x9ABC, 0xDEF0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};

std::vector<uint8_t> Seed(const std::string& name)
{
    const std::string bytes = yoreltest::ReadFile(std::string(YNS_SEEDS) + "/" + name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

uint32_t U32At(const std::vector<uint8_t>& packet, size_t offset)
{
    return (uint32_t(packet[offset]) << 24) | (uint32_t(packet[offset + 1]) << 16) |
           (uint32_t(packet[offset + 2]) << 8) | packet[offset + 3];
}

TEST(ServicePacketTest, EncodesLikeTheGoldenPackets)
{
    const std::vector<uint8_t> empty = YNSEncodePacket(kType, 7, L"Lesson", nullptr, 0);
    ASSERT_EQ(545u, empty.size());
    EXPECT_EQ(0, empty.back());
    EXPECT_EQ(Seed("no_data"), empty);

    const uint8_t data[] = {1, 2, 3};
    const std::vector<uint8_t> three = YNSEncodePacket(kType, 7, L"Lesson", data, 3);
    ASSERT_EQ(547u, three.size());
    EXPECT_EQ(3u, U32At(three, 540));
    EXPECT_EQ(547u, U32At(three, 4));
    EXPECT_EQ(Seed("three_bytes"), three);
    EXPECT_EQ(Seed("surrogate_pair"), YNSEncodePacket(kType, 7, L"Kurs \U0001F600", nullptr, 0));
}

TEST(ServicePacketTest, ASixCharacterNameTakesFourteenBytesThenZeros)
{
    const std::vector<uint8_t> packet = YNSEncodePacket(kType, 1, L"Lesson", nullptr, 0);
    const std::vector<uint8_t> name(packet.begin() + 28, packet.begin() + 42);
    EXPECT_EQ((std::vector<uint8_t>{0, 'L', 0, 'e', 0, 's', 0, 's', 0, 'o', 0, 'n', 0, 0}), name);
    for (size_t i = 42; i < 540; ++i)
        ASSERT_EQ(0, packet[i]) << "byte " << i;
}

TEST(ServicePacketTest, TheTypeIdTravelsAsAnRfc4122Uuid)
{
    const std::vector<uint8_t> packet = YNSEncodePacket(kType, 1, L"x", nullptr, 0);
    std::string hex;
    for (size_t i = 8; i < 24; ++i)
    {
        char two[3];
        std::snprintf(two, sizeof(two), "%02x", packet[i]);
        hex += two;
    }
    std::string output;
    ASSERT_EQ(0, YDKRunProcess(YNS_TEST_PYTHON,
                               {YNS_TEST_PYTHON, "-c",
                                "import sys, uuid; print(uuid.UUID(bytes=bytes.fromhex(sys.argv[1])))", hex},
                               YDK_PROCESS_CAPTURE_OUTPUT, &output));
    EXPECT_EQ("12345678-9abc-def0-1122-334455667788\n", output);
}

TEST(ServicePacketTest, LongNamesAreCutTo255Units)
{
    const std::vector<uint8_t> packet = YNSEncodePacket(kType, 7, std::wstring(300, L'n').c_str(), nullptr, 0);
    ASSERT_EQ(545u, packet.size());
    for (size_t unit = 0; unit < 255; ++unit)
        ASSERT_EQ('n', packet[28 + 2 * unit + 1]) << "unit " << unit;
    EXPECT_EQ(0, packet[28 + 510]);
    EXPECT_EQ(0, packet[28 + 511]);
    EXPECT_EQ(Seed("long_name"), packet);

    // A pair that would end past unit 255 is left out whole.
    std::wstring name(254, L'n');
    name += L'\U0001F600';
    YNS_SERVICE_PACKET decoded;
    ASSERT_TRUE(YNSDecodePacket(YNSEncodePacket(kType, 1, name.c_str(), nullptr, 0).data(), 545, &decoded));
    EXPECT_EQ(std::wstring(254, L'n'), decoded.name);
}

TEST(ServicePacketTest, DecodesWhatItEncodes)
{
    const uint8_t data[] = {9, 8, 7, 6};
    const std::vector<uint8_t> packet = YNSEncodePacket(kType, 0xA1B2C3D4u, L"Stunde \u00e4\U0001F600", data, 4);
    YNS_SERVICE_PACKET decoded;
    ASSERT_TRUE(YNSDecodePacket(packet.data(), packet.size(), &decoded));
    EXPECT_EQ(0, std::memcmp(&kType, &decoded.type, sizeof(kType)));
    EXPECT_EQ(0xA1B2C3D4u, decoded.id);
    EXPECT_EQ(L"Stunde \u00e4\U0001F600", decoded.name);
    EXPECT_EQ((std::vector<uint8_t>{9, 8, 7, 6}), decoded.data);
}

TEST(ServicePacketTest, RefusesEveryMalformedDatagram)
{
    std::vector<uint8_t> padded = Seed("no_data");
    padded[28 + 20] = 'x'; // after the name's 0 unit
    std::vector<uint8_t> lowSurrogate = Seed("no_data");
    lowSurrogate[28] = 0xDC;
    std::vector<uint8_t> cut = Seed("three_bytes");
    cut.pop_back();
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"version 2", Seed("version_2")},
        {"data length 0 with a byte 1 at 544", Seed("nonzero_after_empty_data")},
        {"no 0 unit in the name", Seed("no_name_end")},
        {"length field 600 on 545 bytes", Seed("length_600")},
        {"data length 0xFFFFFDE1", Seed("wrapped_data_length")},
        {"header only", Seed("header_only")},
        {"bytes after the name's end", padded},
        {"a lone low surrogate", lowSurrogate},
        {"one byte short", cut},
        {"empty", {}},
    };
    for (const auto& c : cases)
    {
        YNS_SERVICE_PACKET decoded;
        decoded.id = 4711;
        EXPECT_FALSE(YNSDecodePacket(c.second.data(), c.second.size(), &decoded)) << c.first;
        EXPECT_EQ(4711u, decoded.id) << c.first;
    }
}
} // namespace
