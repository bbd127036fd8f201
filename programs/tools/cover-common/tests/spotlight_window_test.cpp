// The spotlight program on an X server of 1920 x 1080 without a window
// manager, driven as a person would: the cover and its hole read back from
// the window's X shape and the screen's pixels, a click through the hole,
// dragging the cover and the ring, the menu, and the settings it stores.
//
// Not testable without a window manager: staying above other windows, being
// sticky on every desktop, no taskbar entry, the visible effect of opacity
// and real minimise requests (the filter is driven by hand below).
#include <chrono>
#include <cmath>

#include "CoverProgramSupport.h"

namespace
{
using namespace covertest;
using SpotlightWindow = CoverProgramTest;
using namespace std::chrono_literals;

constexpr unsigned long kGrey = 0x505050;
constexpr unsigned long kBackdrop = 0x20A040;

// Pixels where the shape differs from a hole of the radius at the centre,
// leaving out a band of one pixel either side of its outline.
long OffCircle(const std::vector<bool>& shape, double cx, double cy, double radius, int width = kWidth,
               int height = kHeight)
{
    long off = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (std::abs(d - radius) <= 1.0)
                continue;
            off += (d < radius) == shape[static_cast<size_t>(y) * kWidth + x] ? 1 : 0;
        }
    return off;
}

// The stored value of the spotlight's setting, -1 when missing.
int Stored(const std::string& home, const std::string& name)
{
    const std::string text = Shell("sqlite3 -readonly '" + home + "/.yorel/user.reg' \"SELECT DATA FROM "
                                   "'/Applications/Spotlight' WHERE KEY='" + name +
                                   "'\" | base64 -d | od -An -v -tu4 | tr -d ' \\n'");
    return text.empty() ? -1 : std::atoi(text.c_str());
}

TEST_F(SpotlightWindow, TheHoleShowsTheDesktopTakesItsClicksAndFollowsTheDrag)
{
    const Window backdrop = Backdrop(kBackdrop);
    ProcessPeer spotlight(Program("yorel-spotlight").c_str(), {});
    const Window cover = WaitCover("yorel-spotlight");
    ASSERT_NE(cover, 0u);
    // Size 0.3 of 1080 by default: a circle 324 pixels across at the centre.
    std::vector<bool> shape;
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Missing(shape = ShapeOf(cover)) > 0; }, 60s));
    EXPECT_EQ(OffCircle(shape, 960, 540, 162), 0);
    EXPECT_TRUE(WaitPixel(960, 540, kBackdrop)) << std::hex << Pixel(960, 540);
    EXPECT_TRUE(WaitPixel(10, 10, kGrey)) << std::hex << Pixel(10, 10);
    // The ring: blue between the outer and the inner outline (border 10).
    EXPECT_TRUE(WaitPixel(960 + 162 + 5, 540, 0x0000FF)) << std::hex << Pixel(960 + 167, 540);
    // The opacity given to the window: 0.9 by default.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    ASSERT_EQ(XGetWindowProperty(m_display, cover, XInternAtom(m_display, "_NET_WM_WINDOW_OPACITY", False), 0, 1,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &bytes),
              Success);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(*reinterpret_cast<unsigned long*>(bytes) & 0xFFFFFFFFu, static_cast<unsigned long>(0.9 * 0xFFFFFFFFu));
    XFree(bytes);
    Screenshot("spotlight_start");

    // A click through the hole reaches the window below.
    ASSERT_TRUE(Xdotool("mousemove 960 540 sleep 0.2 click 1"));
    EXPECT_TRUE(Pressed(backdrop));

    // Dragging the cover by 100 pixels carries the hole along.
    ASSERT_TRUE(Xdotool("mousemove 300 300 sleep 0.2 mousedown 1 sleep 0.2 mousemove 340 300 sleep 0.2 "
                        "mousemove 400 300 sleep 0.2 mouseup 1"));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return OffCircle(ShapeOf(cover), 1060, 540, 162) == 0; }, 60s));
    EXPECT_TRUE(WaitPixel(1060 + 150, 540, kBackdrop));
    EXPECT_TRUE(WaitPixel(960 - 150, 540, kGrey));

    // Dragging the ring outwards by 100 pixels: the grabbed point stays
    // under the pointer, the circle grows to about 529 pixels across.
    ASSERT_TRUE(Xdotool("mousemove 1227 540 sleep 0.2 mousedown 1 sleep 0.2 mousemove 1277 540 sleep 0.2 "
                        "mousemove 1327 540 sleep 0.2 mouseup 1"));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return !In(ShapeOf(cover), 1060 + 250, 540); }, 60s));
    Screenshot("spotlight_dragged");

    // The menu as a person opens it from its button at the top right
    // (25 pixels in) and picks Shape, Square with the keyboard.
    const int showing = Showing();
    ASSERT_TRUE(Xdotool("mousemove 1831 45 sleep 0.2 click 1"));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Showing() > showing; }, 60s)) << "no menu";
    ASSERT_TRUE(Xdotool("sleep 0.3 key Down sleep 0.2 key Right"));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return Showing() > showing + 1; }, 60s)) << "no submenu";
    Screenshot("spotlight_menu");
    ASSERT_TRUE(Xdotool("key Down sleep 0.2 key Return"));
    // A square hole: its corner is cut out where a circle's is not.
    const std::vector<bool> before = ShapeOf(cover);
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            const std::vector<bool> now = ShapeOf(cover);
            // The hole's half size from its middle row, then its corner.
            int right = 1060;
            while (right < kWidth && !In(now, right, 540))
                ++right;
            const int half = right - 1060;
            return half > 200 && !In(now, 1060 + half - 3, 540 - half + 3);
        },
        60s));
    Screenshot("spotlight_square");

    // Ending stores the new settings.
    ProcessPeer close(Program("yorel-spotlight").c_str(), {"<CLOSE>"});
    EXPECT_EQ(close.WaitExit(60s), 0);
    EXPECT_EQ(spotlight.WaitExit(60s), 0);
    EXPECT_EQ(Stored(m_home, "Shape"), 2);
    const int sizeX = Stored(m_home, "SizeX");
    EXPECT_EQ(Stored(m_home, "SizeY"), sizeX);
    EXPECT_GT(sizeX, 40);
    EXPECT_LT(sizeX, 50);
    EXPECT_EQ(Stored(m_home, "Transparency"), 229);
}

// The stored settings come back: a 0.5 circle is 540 pixels across (the
// inner outline) with a ring of 10; a stored size of several screens is
// taken as 0.9. A cover hidden by hand (as a window manager minimises)
// shows again.
TEST_F(SpotlightWindow, StoredSettingsComeBackClampedAndAHiddenCoverShowsAgain)
{
    for (const auto& size : {std::make_pair(50, 270.0), std::make_pair(5000, 486.0)})
    {
        SCOPED_TRACE(size.first);
        const std::string reg = m_home + "/.yorel/user.reg";
        ::mkdir((m_home + "/.yorel").c_str(), 0700);
        if (size.first != 50)
        {
            // The first run made the key; a size of 50 screen widths is
            // written as another program would.
            const std::string value = Shell("printf '\\210\\023\\000\\000' | base64");
            ASSERT_EQ(std::system(("sqlite3 '" + reg + "' \"UPDATE '/Applications/Spotlight' SET DATA='" + value +
                                   "' WHERE KEY IN ('SizeX','SizeY')\"")
                                      .c_str()),
                      0);
        }
        ProcessPeer spotlight(Program("yorel-spotlight").c_str(), {});
        const Window cover = WaitCover("yorel-spotlight");
        ASSERT_NE(cover, 0u);
        std::vector<bool> shape;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Missing(shape = ShapeOf(cover)) > 0; }, 60s));
        if (size.first == 50)
        {
            // First run: the default size 0.3; the menu's Medium makes it 0.5.
            ASSERT_TRUE(Xdotool("mousemove 1831 45 sleep 0.2 click 1 sleep 0.5 key Down sleep 0.2 key Down sleep 0.2 "
                                "key Right sleep 0.2 key Down sleep 0.2 key Down sleep 0.2 key Return"));
            EXPECT_TRUE(yoreltest::WaitFor([&] { return OffCircle(shape = ShapeOf(cover), 960, 540, 270) == 0; }, 60s));
            EXPECT_TRUE(WaitPixel(960 + 275, 540, 0x0000FF));
            EXPECT_TRUE(WaitPixel(960 + 281, 540, kGrey));
            // The screen becomes 1280 x 720 (the cover resized as a window
            // manager would): the hole keeps its place relative to the
            // screen, its size follows the shorter side (0.5 x 720).
            XResizeWindow(m_display, cover, 1280, 720);
            XSync(m_display, False);
            EXPECT_TRUE(yoreltest::WaitFor(
                [&] { return Size(cover) == 1280L * 720 && OffCircle(ShapeOf(cover), 640, 360, 180, 1280, 720) == 0; },
                60s));
            Screenshot("spotlight_resized");
        }
        else
            EXPECT_EQ(OffCircle(shape, 960, 540, size.second), 0);

        // Unmapped and marked hidden, as a window manager minimises it.
        XUnmapWindow(m_display, cover);
        XSync(m_display, False);
        const Atom hidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
        XChangeProperty(m_display, cover, XInternAtom(m_display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&hidden), 1);
        XSync(m_display, False);
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(m_display, cover, &attributes) != 0 &&
                       attributes.map_state == IsViewable;
            },
            60s));
        ProcessPeer close(Program("yorel-spotlight").c_str(), {"<CLOSE>"});
        EXPECT_EQ(close.WaitExit(60s), 0);
        EXPECT_EQ(spotlight.WaitExit(60s), 0);
    }
    EXPECT_EQ(Stored(m_home, "SizeX"), 90);
}
} // namespace
