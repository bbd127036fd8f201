// The byte forms of the shared vote settings: the golden bytes of values 0
// to 4, the claim form, the event word, and what is too short to read.
#include <gtest/gtest.h>

#include "YVMSettingsForms.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// Multi-byte numbers are little-endian 32-bit words: id 300 is 0x12C, so it is written 0x2C, 1, 0,
// 0. A free owner is FF FF FF FF followed by a zero word. A claim is the expected owner, a kind
// word and the claimed owner, 20 bytes; a fourth argument adds a number word, making 24. An answer
// has its number word even when the number is 0. The event word keeps only the low byte, so 0x102
// gives 2.
TEST(VoteSettingsForms, ValuesAreWrittenInTheirGoldenBytes)
{
    const struct
    {
        const char* name;
        Bytes written;
        Bytes golden;
    } cases[] = {
        {"flags", YVMEncodeFlags({{7, 1}, {300, 0x20}}),
         {7, 0, 0, 0, 1, 0, 0, 0, 0x2C, 1, 0, 0, 0x20, 0, 0, 0}},
        {"no flags", YVMEncodeFlags({}), {}},
        {"buttons mode", YVMEncodeButtonsMode(2), {2, 0, 0, 0}},
        {"buttons mode -1", YVMEncodeButtonsMode(-1), {0xFF, 0xFF, 0xFF, 0xFF}},
        {"switch on", YVMEncodeSwitch(true), {1}},
        {"switch off", YVMEncodeSwitch(false), {0}},
        {"owner", YVMEncodeOwner({0x3039, 5}), {0x39, 0x30, 0, 0, 5, 0, 0, 0}},
        {"free", YVMEncodeOwner({}), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"claim", YVMEncodeOwnerRequest({}, YVM_OWNER_ACQUIRE, {0x3039, 5}),
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0, 0x39, 0x30, 0, 0, 5, 0, 0, 0}},
        {"numbered claim", YVMEncodeOwnerRequest({}, YVM_OWNER_RELEASE, {0x3039, 5}, 0x107),
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 2, 0, 0, 0, 0x39, 0x30, 0, 0, 5, 0, 0, 0, 7, 1, 0, 0}},
        {"answer", YVMEncodeOwnerAnswer({7, 1}, {}, 0),
         {7, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"event", YVMEncodeEventCode(0x102), {2, 0, 0, 0}},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the name tells which row failed.
    for (const auto& each : cases)
        EXPECT_EQ(each.written, each.golden) << each.name;
}

TEST(VoteSettingsForms, ReadersTakeWholeEntriesAndRefuseWhatIsTooShort)
{
    YVMStudentFlags flags;
    // Twenty bytes hold two 8-byte entries and four spare bytes, which the reader drops. The 0x77
    // lies above the low byte of the first value and must not show in the result, which stays 1.
    const Bytes twenty = {5, 0, 0, 0, 1, 0x77, 0, 0, 6, 0, 0, 0, 2, 0, 0, 0, 9, 9, 9, 9};
    ASSERT_TRUE(YVMDecodeFlags(twenty.data(), 20, &flags));
    EXPECT_EQ(flags, (YVMStudentFlags{{5, 1}, {6, 2}}));
    // At most 4096 entries are read.
    const Bytes many(8 * 5000, 0);
    // Distinct ids keep the size check meaningful even if equal ids were merged. Ids run to 4999
    // (0x1387), so each needs two bytes.
    Bytes numbered = many;
    for (uint32_t i = 0; i < 5000; ++i)
        numbered[i * 8] = static_cast<uint8_t>(i), numbered[i * 8 + 1] = static_cast<uint8_t>(i >> 8);
    ASSERT_TRUE(YVMDecodeFlags(numbered.data(), static_cast<uint32_t>(numbered.size()), &flags));
    EXPECT_EQ(flags.size(), YVM_SETTINGS_MAX_FLAGS);

    const Bytes three = {1, 0, 0};
    // The 9 shows that a refused read leaves the output as it was.
    int32_t mode = 9;
    EXPECT_FALSE(YVMDecodeButtonsMode(three.data(), 3, &mode));
    EXPECT_EQ(mode, 9);
    bool on = false;
    EXPECT_FALSE(YVMDecodeSwitch(three.data(), 0, &on));
    EXPECT_TRUE(YVMDecodeSwitch(three.data(), 1, &on) && on);

    YVMOwnerValue owner;
    // One 20-byte buffer is read at several lengths: 7 is too short for an owner, 8 gives a plain
    // owner with request 0, 19 is refused and 20 is a whole claim.
    const Bytes claim = YVMEncodeOwnerRequest({}, YVM_OWNER_RELEASE, {12, 3});
    EXPECT_FALSE(YVMDecodeOwner(claim.data(), 7, &owner));
    ASSERT_TRUE(YVMDecodeOwner(claim.data(), 8, &owner));
    EXPECT_TRUE(owner.owner.IsFree());
    EXPECT_EQ(owner.request, 0u);
    // A claim cut short, or of an unknown kind, is refused.
    EXPECT_FALSE(YVMDecodeOwner(claim.data(), 19, &owner));
    Bytes unknown = claim;
    // Byte 8 is the low byte of the kind word, just after the expected owner.
    unknown[8] = 3;
    EXPECT_FALSE(YVMDecodeOwner(unknown.data(), 20, &owner));
    ASSERT_TRUE(YVMDecodeOwner(claim.data(), 20, &owner));
    EXPECT_EQ(owner.request, YVM_OWNER_RELEASE);
    EXPECT_EQ(owner.claim, (YVMOwner{12, 3}));
    // A claim without the number word reads as number 0.
    EXPECT_EQ(owner.number, 0u);
    // The numbered forms: an answer must carry its number.
    const Bytes request = YVMEncodeOwnerRequest({}, YVM_OWNER_ACQUIRE, {12, 3}, 9);
    ASSERT_TRUE(YVMDecodeOwner(request.data(), 24, &owner));
    EXPECT_EQ(owner.number, 9u);
    const Bytes answer = YVMEncodeOwnerAnswer({12, 3}, {12, 3}, 9);
    // Twenty bytes are enough for a claim but not for an answer.
    EXPECT_FALSE(YVMDecodeOwner(answer.data(), 20, &owner));
    ASSERT_TRUE(YVMDecodeOwner(answer.data(), 24, &owner));
    EXPECT_EQ(owner.request, YVM_OWNER_ANSWER);
    EXPECT_EQ(owner.owner, (YVMOwner{12, 3}));
    EXPECT_EQ(owner.number, 9u);

    uint32_t code = 7;
    const Bytes event = {2, 0, 0, 0};
    const Bytes other = {3, 0, 0, 0};
    EXPECT_FALSE(YVMDecodeEventCode(event.data(), 3, &code));
    EXPECT_FALSE(YVMDecodeEventCode(other.data(), 4, &code));
    ASSERT_TRUE(YVMDecodeEventCode(event.data(), 4, &code));
    EXPECT_EQ(code, 2u);
}
} // namespace
