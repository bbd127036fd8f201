// The window manager's records on the wire and the strip a window shrinks to
// beside a floating window.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "windowmanager/YOMWindowData.h"

namespace
{
// Cuts each float edge to an int, so 200.9 would print as 200; the tests here use whole
// coordinates and lose nothing. Pass only finite rectangles within int's range, since converting
// NaN or 1e30 to int is undefined.
std::string Text(const YOSRECT& rect)
{
    return std::to_string(static_cast<int>(rect.left)) + "," + std::to_string(static_cast<int>(rect.top)) + "," +
           std::to_string(static_cast<int>(rect.right)) + "," + std::to_string(static_cast<int>(rect.bottom));
}

TEST(WindowShrinkAway, TakesTheStrictlyLargestStripOnTheScreenElseKeepsTheWindow)
{
    const YOSRECT screen = {0, 0, 1366, 768};
    // 600 wide and 400 high. A strip keeps the window's full extent along the obstacle's edge, so
    // the first row leaves 500 x 400 on its right.
    const YOSRECT window = {100, 100, 700, 500};
    const struct
    {
        YOSRECT obstacle;
        const char* expected;
        const char* why;
    } rows[] = {
        {{50, 50, 200, 550}, "200,100,700,500", "a band over the left edge: the right strip"},
        {{600, 50, 750, 550}, "100,100,600,500", "over the right edge: the left strip"},
        {{50, 50, 750, 150}, "100,150,700,500", "over the top: the bottom strip"},
        {{50, 420, 750, 550}, "100,100,700,420", "over the bottom: the top strip"},
        {{350, 50, 450, 550}, "100,100,700,500", "equal left and right strips: unchanged"},
        {{50, 50, 750, 550}, "100,100,700,500", "the whole window covered: every strip empty"},
        {{300, 200, 360, 260}, "100,260,700,500", "a small palette inside: the bottom strip is largest"},
        {{150, 50, 200, 550}, "200,100,700,500", "left 50 wide against right 500 wide"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Text(YOMShrinkAway(window, row.obstacle, screen)), row.expected) << row.why;

    // A strip off the screen does not qualify, and a smaller one is never
    // taken in its place.
    EXPECT_EQ(Text(YOMShrinkAway({-900, 100, 300, 500}, {-200, 50, -100, 550}, screen)), "-900,100,300,500");
    // The right strip, 500 wide against 200 on the left, starts exactly at x = 0: touching the
    // screen's edge still counts as on it.
    EXPECT_EQ(Text(YOMShrinkAway({-300, 100, 500, 500}, {-100, 50, 0, 550}, screen)), "0,100,500,500");
}

TEST(WindowData, ListsAndRequestsAreReadWholeOrNotAtAll)
{
    const std::vector<YOM_WINDOW_GLOBAL> two = {{0, 100, 7, {0, 0, 1366, 768}}, {1, 200, 9, {0, 100, 80, 500}}};
    std::vector<uint8_t> bytes = YOMEncodeWindowList(two);
    // A four-byte count, then 28 bytes a record: three 32-bit numbers and four floats, 60 bytes
    // here.
    ASSERT_EQ(bytes.size(), 4u + 2 * 28);
    std::vector<YOM_WINDOW_GLOBAL> read;
    ASSERT_TRUE(YOMDecodeWindowList(bytes.data(), static_cast<uint32_t>(bytes.size()), &read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].kind, 1u);
    EXPECT_EQ(read[1].processId, 200u);
    EXPECT_EQ(read[1].windowId, 9u);
    EXPECT_EQ(Text(read[1].rect), "0,100,80,500");

    // No record: the count and 28 zero bytes.
    const std::vector<uint8_t> none = YOMEncodeWindowList({});
    EXPECT_EQ(none, std::vector<uint8_t>(32, 0));
    // Filled beforehand, so an empty result proves that a successful read replaces the old
    // contents.
    read = two;
    ASSERT_TRUE(YOMDecodeWindowList(none.data(), 32, &read));
    EXPECT_TRUE(read.empty());

    // Sizes that disagree with the count: nothing is read, the list stays.
    read = two;
    // 31 and 33 lie either side of the 32-byte empty list, 59 and 61 either side of the 60 bytes
    // that two records need.
    for (uint32_t length : {0u, 3u, 4u, 27u, 31u, 33u, 59u, 61u})
    {
        // The min keeps the copy inside the 60 bytes for length 61; the resize then adds the extra
        // zero byte.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::min<size_t>(length, bytes.size()));
        cut.resize(length, 0);
        EXPECT_FALSE(YOMDecodeWindowList(cut.data(), length, &read)) << length;
        EXPECT_EQ(read.size(), 2u) << length;
    }
    // A count that would overflow 32 bits.
    std::vector<uint8_t> huge = bytes;
    // Four equal bytes give 0xFFFFFFFF in either byte order.
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    EXPECT_FALSE(YOMDecodeWindowList(huge.data(), static_cast<uint32_t>(huge.size()), &read));

    // A record not finite or beyond a million units is left out, the rest kept.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The last rectangle is finite and just one unit past the limit.
    for (YOSRECT bad : {YOSRECT{1e30f, 0, 10, 10}, YOSRECT{0, nan, 10, 10}, YOSRECT{0, 0, inf, 10},
                        YOSRECT{0, 0, 10, -1000001.0f}})
    {
        std::vector<YOM_WINDOW_GLOBAL> list = two;
        // Placed between the good records, so process 200 is found only if reading carries on past
        // the bad one.
        list.insert(list.begin() + 1, YOM_WINDOW_GLOBAL{1, 300, 3, bad});
        bytes = YOMEncodeWindowList(list);
        ASSERT_TRUE(YOMDecodeWindowList(bytes.data(), static_cast<uint32_t>(bytes.size()), &read));
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].processId, 100u);
        EXPECT_EQ(read[1].processId, 200u);
    }

    // Requests: exactly 32 bytes, code 0 or 1, a usable rectangle.
    const YOM_WINDOW_REQUEST add = {YOM_WINDOW_REQUEST_ADD, {1, 200, 9, {0, 100, 80, 500}}};
    bytes = YOMEncodeWindowRequest(add);
    ASSERT_EQ(bytes.size(), 32u);
    YOM_WINDOW_REQUEST request{};
    ASSERT_TRUE(YOMDecodeWindowRequest(bytes.data(), 32, &request));
    EXPECT_EQ(request.code, 0u);
    EXPECT_EQ(request.record.windowId, 9u);
    EXPECT_EQ(Text(request.record.rect), "0,100,80,500");
    EXPECT_FALSE(YOMDecodeWindowRequest(bytes.data(), 31, &request));
    // The buffer really grows to 33 bytes, so the length passed next stays within it.
    bytes.push_back(0);
    EXPECT_FALSE(YOMDecodeWindowRequest(bytes.data(), 33, &request));
    // One has an unknown code with a good record, the other a valid code with x = 1e30. A list
    // skips such a record, but a request holds just one and is refused.
    for (const YOM_WINDOW_REQUEST& bad :
         {YOM_WINDOW_REQUEST{2, add.record}, YOM_WINDOW_REQUEST{0, {1, 200, 9, {1e30f, 0, 10, 10}}}})
    {
        bytes = YOMEncodeWindowRequest(bad);
        // Reset on each turn: a code of 2 stored before the refusal would show up in the check
        // below.
        request = add;
        EXPECT_FALSE(YOMDecodeWindowRequest(bytes.data(), 32, &request));
        EXPECT_EQ(request.code, 0u) << "left as it was";
    }
}
} // namespace
