// The bar's decoding tables: pen codes, button functions, positions, the
// PM version byte, the placement from memory 13 and the button timer.
#include <gtest/gtest.h>

#include "YBSBarDecode.h"

namespace
{
TEST(BarDecode, PenCodes)
{
    const struct
    {
        int code;
        int32_t index;
        // Codes 16 to 19 share index 0 and differ in aux, one bit each: code 18 gives 1 << (18 -
        // 16) = 4. Codes 33 and 65 both lead to index 1, the same as code 1.
        int32_t aux;
    } cases[] = {
        {1, 1, 0},   {2, 4, 0},   {3, 3, 0},   {4, 2, 0},   {5, 5, 0},  {9, 10, 0}, {10, 9, 0},
        {16, 0, 1},  {17, 0, 2},  {18, 0, 4},  {19, 0, 8},  {33, 1, 0}, {0, -1, -1}, {11, -1, -1},
        {15, -1, -1}, {20, -1, -1}, {21, -1, -1}, {32, -1, -1}, {52, -1, -1}, {53, -1, -1},
        {65, 1, 0},  {255, -1, -1},
    };
    for (const auto& c : cases)
    {
        // Starts from 99, which no case expects, so a code without a pen passes only if both
        // outputs are really written as -1. The return value must be true exactly where an index
        // of 0 or more is expected.
        int32_t index = 99, aux = 99;
        EXPECT_EQ(YBSBarPenFromCode(static_cast<uint8_t>(c.code), &index, &aux), c.index >= 0) << c.code;
        EXPECT_EQ(index, c.index) << c.code;
        EXPECT_EQ(aux, c.aux) << c.code;
    }
}

TEST(BarDecode, ButtonFunctions)
{
    // The position in the array is the button code itself. Codes 0, 1 and 9 give 0, and so does
    // 255 below, far past the table's end.
    const int32_t expected[] = {0, 0, 1, 2, 0x20000, 0x40000, 4, 3, 7, 0};
    for (int code = 0; code < 10; ++code)
        EXPECT_EQ(YBSBarButtonFunction(static_cast<uint8_t>(code)), expected[code]) << code;
    EXPECT_EQ(YBSBarButtonFunction(255), 0);
}

TEST(BarDecode, Positions)
{
    EXPECT_FLOAT_EQ(YBSBarDecodeY(0xFF, 0xFF), 0.0f);
    EXPECT_NEAR(YBSBarDecodeY(0xFF, 0xFE), -0.01f, 1e-4);
    // Y is signed hundredths, but the sign does not turn at 0x8000: 0x7FC6 is 32710 and reads as
    // 32710 - 65535 = -32825, thus -328.25, while 0x7FBC just below it is 32700 and stays 327.00.
    // Taking off 65535 rather than 65536 is what makes 0xFFFF zero.
    EXPECT_NEAR(YBSBarDecodeY(0x7F, 0xC6), -328.25f, 1e-3);
    EXPECT_FLOAT_EQ(YBSBarDecodeY(0x7F, 0xBC), 327.0f);
    // X has no sign: the same two bytes that mean 0 for Y are 65535 hundredths here.
    EXPECT_FLOAT_EQ(YBSBarDecodeX(0xFF, 0xFF), 655.35f);
    EXPECT_FLOAT_EQ(YBSBarDecodeX(0x00, 0x64), 1.0f);
}

TEST(BarDecode, PMVersions)
{
    const struct
    {
        // Both sides of each change of major are tried. Up to 99 the code is the minor of version
        // 1; 100 gives 2.1 and 198 gives 2.99, the code less 99; 199 starts 3.1, so 255 is 3.(255
        // - 198) = 3.57.
        int code;
        uint32_t major, minor;
    } cases[] = {{0, 1, 0}, {99, 1, 99}, {100, 2, 1}, {198, 2, 99}, {199, 3, 1}, {255, 3, 57}};
    for (const auto& c : cases)
    {
        uint32_t major = 0, minor = 0;
        YBSBarPMVersion(static_cast<uint8_t>(c.code), &major, &minor);
        EXPECT_EQ(major, c.major) << c.code;
        EXPECT_EQ(minor, c.minor) << c.code;
    }
}

TEST(BarDecode, PlacementFromMemory)
{
    // Origin (10.00, 20.00); the axis points along +y, +x, -y and -x.
    const struct
    {
        // Four big-endian words in hundredths: the origin's x and y, then x and y of a second
        // point on the axis. In the first case 0x0BB8 is 3000, so the axis runs from (10, 20) to
        // (10, 30), and +y counts as 0 degrees. The angle grows from +y towards -x, which makes +x
        // 270.
        uint8_t memory[8];
        double degrees;
    } cases[] = {
        {{0x03, 0xE8, 0x07, 0xD0, 0x03, 0xE8, 0x0B, 0xB8}, 0.0},
        {{0x03, 0xE8, 0x07, 0xD0, 0x07, 0xD0, 0x07, 0xD0}, 270.0},
        {{0x03, 0xE8, 0x07, 0xD0, 0x03, 0xE8, 0x03, 0xE8}, 180.0},
        {{0x03, 0xE8, 0x07, 0xD0, 0x00, 0x00, 0x07, 0xD0}, 90.0},
    };
    for (const auto& c : cases)
    {
        const YBSBarPlacement placement = YBSBarPlacementFromMemory(c.memory);
        EXPECT_DOUBLE_EQ(placement.x, 10.0);
        EXPECT_DOUBLE_EQ(placement.y, 20.0);
        EXPECT_NEAR(placement.degrees, c.degrees, 1e-9);
    }
}

class BarButtonsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The buttons not set below keep function 0.
        int32_t functions[YBS_BAR_BUTTON_COUNT] = {};
        functions[0] = 1;
        functions[1] = YBS_BAR_FUNCTION_LONG_PRESS;
        functions[2] = 7;
        m_buttons.SetFunctions(functions);
    }
    int32_t Bits(uint16_t bits, uint32_t now)
    {
        // Bit n stands for button n, and the high byte goes first: 0x0002 is sent as 00 02 and
        // means button 1 is held.
        const uint8_t bytes[2] = {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
        return m_buttons.Handle(bytes, now);
    }
    YBSBarButtons m_buttons;
};

TEST_F(BarButtonsTest, ReleaseReportsTheFunctionAndOnlyTheLowerOfTwo)
{
    // A press reports nothing (-1), since only the release can tell a short press from a long one.
    EXPECT_EQ(Bits(0x0001, 0), -1);
    EXPECT_EQ(Bits(0x0000, 100), 1);
    // Buttons 0 and 2 together: the lower one counts, the other is taken as it is.
    EXPECT_EQ(Bits(0x0005, 200), -1);
    EXPECT_EQ(Bits(0x0000, 300), 1);
    // A call without bytes only lets time pass. No button is held here, so even a long gap reports
    // nothing.
    EXPECT_EQ(m_buttons.Handle(nullptr, 5000), -1);
}

TEST_F(BarButtonsTest, LongPress)
{
    EXPECT_EQ(Bits(0x0002, 1000), -1);
    // Exactly 1500 ms after the press is not yet long; the report comes at 1501.
    EXPECT_EQ(m_buttons.Handle(nullptr, 2500), -1);
    EXPECT_EQ(m_buttons.Handle(nullptr, 2501), YBS_BAR_FUNCTION_LONG_PRESSED);
    // Once a hold: it toggles the location wizard, which a second report
    // would close again.
    EXPECT_EQ(m_buttons.Handle(nullptr, 4000), -1);
    EXPECT_EQ(m_buttons.Handle(nullptr, 8000), -1);
    // The release after a reported hold stays silent, otherwise one hold would give two functions.
    EXPECT_EQ(Bits(0x0000, 4100), -1);
    EXPECT_EQ(m_buttons.Handle(nullptr, 9000), -1);

    // The next hold reports again.
    EXPECT_EQ(Bits(0x0002, 9100), -1);
    EXPECT_EQ(m_buttons.Handle(nullptr, 10700), YBS_BAR_FUNCTION_LONG_PRESSED);
    EXPECT_EQ(Bits(0x0000, 10800), -1);

    // Released within 1500 ms: the function itself.
    EXPECT_EQ(Bits(0x0002, 20000), -1);
    EXPECT_EQ(m_buttons.Handle(nullptr, 21000), -1);
    // Held for 1400 ms, so the release reports the plain function although the timer was asked in
    // between.
    EXPECT_EQ(Bits(0x0000, 21400), YBS_BAR_FUNCTION_LONG_PRESS);
}
} // namespace
