// The screen shade program on an X server of 1920 x 1080 without a window
// manager, driven as a person would: the strip it uncovers read back from
// the window's X shape, the grip, the buttons and the arrows from the
// screen's pixels.
//
// Not testable without a window manager: staying above other windows, being
// sticky on every desktop, no taskbar entry, the visible effect of opacity
// and real minimise requests.
#include <chrono>

#include "CoverProgramSupport.h"

namespace
{
using namespace covertest;
using ShadeWindow = CoverProgramTest;
using namespace std::chrono_literals;

constexpr unsigned long kGrey = 0x505050;
constexpr unsigned long kAmber = 0xF4A52A;
constexpr unsigned long kInk = 0x2B3A55;
constexpr unsigned long kBackdrop = 0x20A040;

// The rows the shape leaves out, as first and one past the last; each such
// row must be left out entirely. {0, 0} when none is; {-1, -1} when the
// cut is no band of whole rows.
std::pair<int, int> OpenRows(const std::vector<bool>& shape, int width = kWidth, int height = kHeight)
{
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y)
    {
        int out = 0;
        for (int x = 0; x < width; ++x)
            out += shape[static_cast<size_t>(y) * kWidth + x] ? 0 : 1;
        if (out == 0)
            continue;
        if (out != width || (last >= 0 && last != y))
            return {-1, -1};
        if (first < 0)
            first = y;
        last = y + 1;
    }
    return first < 0 ? std::make_pair(0, 0) : std::make_pair(first, last);
}

// The middle of the arrows when the shade is closed (64 pixels, 12 in from
// the edge): where their shafts are amber.
constexpr int kUpArrowY = 1080 - 12 - 64 + 45;
constexpr int kDownArrowY = 12 + 16;

TEST_F(ShadeWindow, DraggingDownUncoversRowsUpToNinetyPercentAndBackToClosed)
{
    Backdrop(kBackdrop);
    ProcessPeer shade(Program("yorel-reveal").c_str(), {});
    const Window cover = WaitCover("yorel-reveal");
    ASSERT_NE(cover, 0u);
    // Closed: all four arrows, the buttons 25 pixels inside the top right.
    ASSERT_TRUE(WaitPixel(960, kUpArrowY, kAmber)) << std::hex << Pixel(960, kUpArrowY);
    EXPECT_TRUE(WaitPixel(960, kDownArrowY, kAmber));
    EXPECT_TRUE(WaitPixel(1920 - 25 - 84 + 5, 25 + 20, kInk)) << std::hex << Pixel(1816, 45);
    EXPECT_EQ(OpenRows(ShapeOf(cover)), std::make_pair(0, 0));
    Screenshot("shade_closed");

    // A press on the topmost row starts no drag.
    ASSERT_TRUE(Xdotool("mousemove 960 0 sleep 0.2 mousedown 1 sleep 0.2 mousemove 960 100 sleep 0.2 "
                        "mousemove 960 200 sleep 0.2 mouseup 1"));
    // A wobble of 3 pixels chooses nothing and moves nothing.
    ASSERT_TRUE(Xdotool("mousemove 960 300 sleep 0.2 mousedown 1 sleep 0.2 mousemove 963 303 sleep 0.2 "
                        "mousemove 960 300 sleep 0.2 mouseup 1"));
    // A drag of 10 down and 9 back leaves the shade 1 pixel down: nothing uncovered.
    ASSERT_TRUE(Xdotool("mousemove 960 300 sleep 0.2 mousedown 1 sleep 0.2 mousemove 960 310 sleep 0.2 "
                        "mousemove 960 301 sleep 0.2"));
    // The light grip line runs along row 1 once the 1-pixel drag is painted.
    EXPECT_TRUE(WaitPixel(100, 2, 0x707070)) << std::hex << Pixel(100, 2);
    EXPECT_EQ(OpenRows(ShapeOf(cover)), std::make_pair(0, 0));
    // Back to closed: the next drag chooses afresh.
    ASSERT_TRUE(Xdotool("mousemove 960 300 sleep 0.2 mouseup 1"));
    EXPECT_TRUE(WaitPixel(960, kUpArrowY, kAmber));

    // 200 pixels down: rows 1 to 199 uncovered, the grip at 200-202 and
    // 209-211, the buttons at 237, only the down arrow, its top at 212.
    ASSERT_TRUE(Xdotool("mousemove 960 300 sleep 0.2 mousedown 1 sleep 0.2 mousemove 960 400 sleep 0.2 "
                        "mousemove 960 500 sleep 0.2 mouseup 1"));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return OpenRows(ShapeOf(cover)) == std::make_pair(1, 200); }, 60s));
    EXPECT_TRUE(WaitPixel(100, 100, kBackdrop));
    EXPECT_TRUE(WaitPixel(100, 0, kGrey)) << "the topmost row stays covered";
    for (int row : {200, 202})
        EXPECT_TRUE(WaitPixel(100, row, 0x707070)) << row;
    for (int row : {209, 211})
        EXPECT_TRUE(WaitPixel(100, row, 0x303030)) << row;
    EXPECT_TRUE(WaitPixel(100, 212, kGrey));
    EXPECT_TRUE(WaitPixel(1920 - 25 - 84 + 5, 237 + 20, kInk));
    EXPECT_TRUE(WaitPixel(1920 - 25 - 84 + 5, 236, kGrey));
    EXPECT_TRUE(WaitPixel(960, 212 + 16, kAmber));
    EXPECT_TRUE(WaitPixel(960, 211, 0x303030)) << "the arrow's top is below the grip";
    EXPECT_TRUE(WaitPixel(960, kUpArrowY, kGrey)) << "no up arrow";
    Screenshot("shade_half_open");

    // A change of the screen size keeps the offset in pixels.
    for (const std::pair<int, int>& size : {std::make_pair(1280, 720), std::make_pair(kWidth, kHeight)})
    {
        XResizeWindow(m_display, cover, size.first, size.second);
        XSync(m_display, False);
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                return Size(cover) == static_cast<long>(size.first) * size.second &&
                       OpenRows(ShapeOf(cover), size.first, size.second) == std::make_pair(1, 200);
            },
            60s))
            << size.first;
    }
    EXPECT_TRUE(WaitPixel(1920 - 25 - 84 + 5, 237 + 20, kInk));

    // Further than 90 % of the height: it stops at trunc(0.9 x 1080).
    ASSERT_TRUE(Xdotool("mousemove 960 300 sleep 0.2 mousedown 1 sleep 0.2 mousemove 960 700 sleep 0.2 "
                        "mousemove 960 1079 sleep 0.2 mouseup 1"));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return OpenRows(ShapeOf(cover)) == std::make_pair(1, 972); }, 60s));

    // Pulled back past closed: it stops at 0 and all four arrows return.
    ASSERT_TRUE(Xdotool("mousemove 960 1000 sleep 0.2 mousedown 1 sleep 0.2 mousemove 960 500 sleep 0.2 "
                        "mousemove 960 1 sleep 0.2 mouseup 1"));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return OpenRows(ShapeOf(cover)) == std::make_pair(0, 0); }, 60s));
    EXPECT_TRUE(WaitPixel(960, kUpArrowY, kAmber));
    EXPECT_TRUE(WaitPixel(960, kDownArrowY, kAmber));

    // The exit button ends the program.
    ASSERT_TRUE(Xdotool("mousemove 1875 45 sleep 0.2 click 1"));
    EXPECT_EQ(shade.WaitExit(60s), 0);
}
} // namespace
