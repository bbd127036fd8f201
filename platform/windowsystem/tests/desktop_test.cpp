// The desktop: screen capture, held keys and buttons, the show state and
// full screen of top-levels under an X server without a window manager.
#include <X11/keysym.h>
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "DesktopTestSupport.h"

namespace
{
using namespace yoreltest;

// Opaque green in alpha, red, green, blue order. Captured pixels are compared with the whole
// value, while ScreenPixel answers without the alpha byte, so those checks use 0x20A040.
constexpr uint32_t kGreen = 0xFF20A040;

// Fills the whole surface whatever part is asked for, so a pixel taken anywhere inside the window
// has a known colour.
void PaintGreen(YGSGraphics* graphics, const YOSRECT&)
{
    graphics->FillRectangle(0, 0, static_cast<float>(graphics->GetWidth()), static_cast<float>(graphics->GetHeight()),
                            kGreen);
}

// Where a top-level is, as the window system reports it.
YOSRECT Bounds(YWSWindow* window)
{
    // The four numbers start at zero, and the size is added to the position to get edges: a window
    // at 300, 200 of 100 by 80 becomes 300, 200, 400, 280.
    float x = 0, y = 0, width = 0, height = 0;
    window->GetPosition(&x, &y);
    window->GetSize(&width, &height);
    return YOSRECT{x, y, x + width, y + height};
}

// Compares the edges exactly, without a tolerance. Window changes reach the X server and come back
// later, so most callers poll this inside PumpUntil.
bool Covers(YWSWindow* window, const YOSRECT& area)
{
    const YOSRECT r = Bounds(window);
    return r.left == area.left && r.top == area.top && r.right == area.right && r.bottom == area.bottom;
}

TEST(ScreenCapture, RectanglesInsideAcrossAndOffTheDesktop)
{
    // The window covers x 300 to 399 and y 200 to 279, and the coordinates below are chosen
    // against those edges. Waiting for the pixel at its middle proves that the paint has reached
    // the screen, which being shown does not.
    PaintedWindow green(MakeTopLevel(L"Green", 300, 200, 100, 80), PaintGreen);
    ASSERT_TRUE(green.Window()->Show(1));
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(350, 240) == (kGreen & 0xFFFFFF); }));

    YDKPtr<YGSBitmapImage> inside;
    ASSERT_TRUE(g_oWindowSystem->CaptureScreen(310, 210, 20, 20, &inside));
    ASSERT_EQ(inside->GetWidth(), 20u);
    ASSERT_EQ(inside->GetHeight(), 20u);
    // The square runs from 310, 210 to 330, 230, well inside the window, so one pixel of another
    // colour means a wrong origin or a wrong row length.
    for (uint32_t pixel : Pixels(inside))
        ASSERT_EQ(pixel, kGreen);

    // Across the right edge: 20 green columns, then the desktop behind.
    YDKPtr<YGSBitmapImage> across;
    ASSERT_TRUE(g_oWindowSystem->CaptureScreen(380, 210, 40, 10, &across));
    const std::vector<uint32_t> pixels = Pixels(across);
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 40; ++column)
        {
            // Rows follow each other without padding, 40 pixels each. Column 20 is screen x 400,
            // the first one past the window.
            const uint32_t pixel = pixels[size_t(row) * 40 + size_t(column)];
            if (column < 20)
                ASSERT_EQ(pixel, kGreen) << column;
            else
                ASSERT_NE(pixel, kGreen) << column;
        }

    // Partly off the desktop: the part off it is transparent.
    YDKPtr<YGSBitmapImage> corner;
    ASSERT_TRUE(g_oWindowSystem->CaptureScreen(-10, -10, 20, 20, &corner));
    const std::vector<uint32_t> cornerPixels = Pixels(corner);
    // The capture starts at -10, -10, so column c and row r are screen c - 10, r - 10. Index 0 is
    // the corner off the desktop, column 15 of row 9 is screen 5, -1, still above it, and column
    // 15 of row 15 is screen 5, 5, on it and opaque.
    EXPECT_EQ(cornerPixels[0] >> 24, 0u);
    EXPECT_EQ(cornerPixels[9 * 20 + 15] >> 24, 0u);
    EXPECT_EQ(cornerPixels[15 * 20 + 15] >> 24, 0xFFu);

    // In order: wholly past the desktop, ending exactly at its left edge (-50 + 50 = 0, so nothing
    // overlaps), no width, a negative height, and a height that is not a number. NaN makes every
    // ordered comparison false, so a plain test for height <= 0 would let it through.
    const struct
    {
        float x, y, width, height;
    } refused[] = {{2000, 2000, 10, 10}, {-50, 0, 50, 10}, {0, 0, 0, 10}, {0, 0, 10, -4}, {0, 0, NAN, 10}};
    for (const auto& r : refused)
    {
        YDKPtr<YGSBitmapImage> none;
        EXPECT_FALSE(g_oWindowSystem->CaptureScreen(r.x, r.y, r.width, r.height, &none)) << r.x << "," << r.width;
        // A refused capture must leave the caller's pointer null, so that nobody uses or releases
        // an image that was not made.
        EXPECT_TRUE(none.IsNull());
    }
    EXPECT_FALSE(g_oWindowSystem->CaptureScreen(0, 0, 10, 10, nullptr));
    SaveScreen("screen_capture.png", 280, 180, 140, 120);
}

TEST(ScreenCapture, PixelsIntoTheCallersBufferFromAnyThread)
{
    PaintedWindow green(MakeTopLevel(L"Green", 300, 200, 100, 80), PaintGreen);
    ASSERT_TRUE(green.Window()->Show(1));
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(350, 240) == (kGreen & 0xFFFFFF); }));

    // From another thread while the GTK thread waits for it: the capture
    // needs nothing of the GTK thread.
    std::vector<uint32_t> inside(20 * 20, 1);
    // Written by the worker and read after join, which orders the two accesses, so a plain
    // variable is enough. The join does not pump events: a capture that handed work to the GTK
    // loop would hang here.
    YOSBOOL got = 0;
    // This call takes the right and bottom edges, not a width and height: 310 to 330 by 210 to 230
    // fills the 400 pixels of the buffer, whose starting value of 1 would show up any pixel left
    // unwritten.
    std::thread worker([&] { got = g_oWindowSystem->CaptureScreenPixels(310, 210, 330, 230, inside.data()); });
    worker.join();
    ASSERT_TRUE(got);
    for (uint32_t pixel : inside)
        ASSERT_EQ(pixel, kGreen);

    // Across the window's right edge, and partly off the desktop (zeros).
    std::vector<uint32_t> across(40 * 10);
    ASSERT_TRUE(g_oWindowSystem->CaptureScreenPixels(380, 210, 420, 220, across.data()));
    // Indexes below 40 are the first row, which is enough to find the window's edge between
    // columns 19 and 20.
    for (int column = 0; column < 40; ++column)
        ASSERT_EQ(across[size_t(column)] == kGreen, column < 20) << column;
    // Filled with ones beforehand, so the zeros expected below prove that the capture clears the
    // part off the desktop and does not merely skip it.
    std::vector<uint32_t> corner(20 * 20, 1);
    ASSERT_TRUE(g_oWindowSystem->CaptureScreenPixels(-10, -10, 10, 10, corner.data()));
    EXPECT_EQ(corner[0], 0u);
    EXPECT_EQ(corner[9 * 20 + 15], 0u);
    EXPECT_EQ(corner[15 * 20 + 15] >> 24, 0xFFu);
    // Fractions truncate the size as the caller sized its buffer.
    std::vector<uint32_t> fraction(2 * 1 + 1, 7);
    // A width of 2.9 and a height of 1.5 count as 2 by 1, so two pixels are written. The third
    // element is a guard that must keep its 7; rounding up to 3 by 2 would write six pixels and
    // run past the buffer.
    ASSERT_TRUE(g_oWindowSystem->CaptureScreenPixels(310, 210, 312.9f, 211.5f, fraction.data()));
    EXPECT_EQ(fraction[0], kGreen);
    EXPECT_EQ(fraction[2], 7u);

    // Several threads at once, each with its own buffer.
    std::vector<std::thread> threads;
    // Shared by the four threads, hence atomic. Each adds one for every capture that succeeded and
    // came out wholly green, so 4 threads of 10 turns must reach 40; a torn or mixed-up picture
    // lowers the count.
    std::atomic<int> good{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            std::vector<uint32_t> own(100 * 80);
            for (int turn = 0; turn < 10; ++turn)
                if (g_oWindowSystem->CaptureScreenPixels(300, 200, 400, 280, own.data()) &&
                    std::all_of(own.begin(), own.end(), [](uint32_t p) { return p == kGreen; }))
                    ++good;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 40);

    // These are edges: left, top, right, bottom. Besides the empty, reversed and off-desktop
    // areas, a width of 40000 is refused and not clipped to the desktop, and a width of 0.5 is
    // refused because it truncates to 0.
    const struct
    {
        float l, t, r, b;
    } refused[] = {{2000, 2000, 2010, 2010}, {-50, 0, 0, 10}, {0, 0, 0, 10}, {0, 0, 10, -4},
                   {0, 0, NAN, 10},          {0, 0, 40000, 10}, {0, 0, 0.5f, 10}};
    for (const auto& r : refused)
    {
        // The nines show that a refused call leaves the buffer alone.
        std::vector<uint32_t> none(16, 9);
        EXPECT_FALSE(g_oWindowSystem->CaptureScreenPixels(r.l, r.t, r.r, r.b, none.data())) << r.l << "," << r.r;
        EXPECT_EQ(none[0], 9u);
    }
    EXPECT_FALSE(g_oWindowSystem->CaptureScreenPixels(0, 0, 10, 10, nullptr));
}

// IsKeyDown answers with separate bits for held and toggled, so each check masks the one it means.
// The faked keys and buttons go through the X server and are polled for; the simulated ones
// further down are sent straight to the window.
TEST(KeyState, ServerKeysButtonsAndOurOwnSentKeys)
{
    // A key held before any window of this test existed shows through the key map.
    FakeKey(XK_Shift_L, true);
    ASSERT_TRUE(PumpUntil([] { return (g_oWindowSystem->IsKeyDown(YWS_KEY_SHIFT) & YWS_KEY_HELD) != 0; }));
    PaintedWindow top(MakeTopLevel(L"Keys", 50, 50, 200, 150));
    ASSERT_TRUE(top.Window()->Show(1));
    EXPECT_NE(g_oWindowSystem->IsKeyDown(YWS_KEY_SHIFT) & YWS_KEY_HELD, 0u);
    FakeKey(XK_Shift_L, false);
    ASSERT_TRUE(PumpUntil([] { return (g_oWindowSystem->IsKeyDown(YWS_KEY_SHIFT) & YWS_KEY_HELD) == 0; }));

    // Ctrl while held, and not after; the right button likewise.
    FakeKey(XK_Control_L, true);
    ASSERT_TRUE(PumpUntil([] { return (g_oWindowSystem->IsKeyDown(YWS_KEY_CONTROL) & YWS_KEY_HELD) != 0; }));
    FakeKey(XK_Control_L, false);
    ASSERT_TRUE(PumpUntil([] { return (g_oWindowSystem->IsKeyDown(YWS_KEY_CONTROL) & YWS_KEY_HELD) == 0; }));
    // The pointer is taken away from the window, which spans 50 to 250 by 50 to 200, so the right
    // button goes down outside it and must still be reported.
    FakeMove(900, 700);
    FakeButton(3, true);
    ASSERT_TRUE(PumpUntil([] { return (g_oWindowSystem->IsKeyDown(YWS_BUTTON_RIGHT) & YWS_KEY_HELD) != 0; }));
    // The state has one bit per button, counted from the left one. Comparing the whole value also
    // proves that no other button is reported as held.
    EXPECT_EQ(g_oWindowSystem->GetButtonState(), 1u << (YWS_BUTTON_RIGHT - YWS_BUTTON_LEFT));
    FakeButton(3, false);
    ASSERT_TRUE(PumpUntil([] { return g_oWindowSystem->GetButtonState() == 0; }));

    // Keys sent to our window (the server's map never shows them) count
    // from our own record; each press toggles.
    int x = 0;
    int y = 0;
    // The point 100, 100 lies inside the window shown above, so this finds the GdkWindow that is
    // to receive the simulated keys.
    GdkWindow* client = WindowUnderPointer(100, 100, &x, &y);
    ASSERT_NE(client, nullptr);
    // The toggle bit may already be set by earlier presses in this process, so the checks compare
    // with this starting value and not with zero. The press flips it and the release must not flip
    // it back.
    const uint32_t toggled = g_oWindowSystem->IsKeyDown(YWS_KEY_A) & YWS_KEY_TOGGLED;
    ASSERT_TRUE(gdk_test_simulate_key(client, x, y, GDK_a, static_cast<GdkModifierType>(0), GDK_KEY_PRESS));
    ASSERT_TRUE(PumpUntil([] { return (g_oWindowSystem->IsKeyDown(YWS_KEY_A) & YWS_KEY_HELD) != 0; }));
    EXPECT_NE(g_oWindowSystem->IsKeyDown(YWS_KEY_A) & YWS_KEY_TOGGLED, toggled);
    ASSERT_TRUE(gdk_test_simulate_key(client, x, y, GDK_a, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE));
    ASSERT_TRUE(PumpUntil([] { return (g_oWindowSystem->IsKeyDown(YWS_KEY_A) & YWS_KEY_HELD) == 0; }));
    EXPECT_NE(g_oWindowSystem->IsKeyDown(YWS_KEY_A) & YWS_KEY_TOGGLED, toggled) << "toggled until the next press";

    // From another thread, and codes outside the table.
    uint32_t fromWorker = 1;
    // The result starts at 1, so the zero expected next has to come from the call made on the
    // worker.
    ASSERT_TRUE(RunOnWorker([&] { fromWorker = g_oWindowSystem->IsKeyDown(YWS_KEY_CONTROL) & YWS_KEY_HELD; }));
    EXPECT_EQ(fromWorker, 0u);
    // Codes without a key answer 0, neither held nor toggled.
    EXPECT_EQ(g_oWindowSystem->IsKeyDown(0), 0u);
    EXPECT_EQ(g_oWindowSystem->IsKeyDown(0x1FF), 0u);
}

TEST(ShowState, MinimiseMaximiseAndRestoreWithoutAWindowManager)
{
    PaintedWindow top(MakeTopLevel(L"Shown", 120, 90, 300, 200), PaintGreen);
    ASSERT_TRUE(top.Window()->Show(1));
    ASSERT_TRUE(PumpUntil([] { return TopLevelTitled("Shown") != nullptr && ScreenPixel(200, 150) == 0x20A040; }));
    // Kept from before the window is minimised, since the checks below follow this same GdkWindow
    // as it is unmapped and mapped again.
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(TopLevelTitled("Shown")));
    const YOSRECT before{120, 90, 420, 290};
    ASSERT_TRUE(PumpUntil([&] { return Covers(top.Window(), before); }));
    EXPECT_EQ(top.Window()->GetShowState(), YWS_SHOW_NORMAL);

    ASSERT_TRUE(top.Window()->Minimize());
    // The state is expected to change at once, before any event is pumped. The unmapping is seen
    // later, so that is waited for.
    EXPECT_EQ(top.Window()->GetShowState(), YWS_SHOW_MINIMIZED);
    ASSERT_TRUE(PumpUntil([&] { return !gdk_window_is_visible(window); })) << "unmapped meanwhile";
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(200, 150) != 0x20A040; }));
    ASSERT_TRUE(top.Window()->SetShowState(YWS_SHOW_RESTORE));
    EXPECT_EQ(top.Window()->GetShowState(), YWS_SHOW_NORMAL);
    ASSERT_TRUE(PumpUntil([&] { return gdk_window_is_visible(window) && ScreenPixel(200, 150) == 0x20A040; }));
    // Checked without another wait: once the window is visible and painted again, its place must
    // already be the old one.
    EXPECT_TRUE(Covers(top.Window(), before));

    // Maximised fills the work area (the whole screen here), then comes back.
    ASSERT_TRUE(top.Window()->SetShowState(YWS_SHOW_MAXIMIZED));
    EXPECT_EQ(top.Window()->GetShowState(), YWS_SHOW_MAXIMIZED);
    ASSERT_TRUE(PumpUntil([&] { return Covers(top.Window(), YOSRECT{0, 0, 1024, 768}); }));
    ASSERT_TRUE(top.Window()->SetShowState(YWS_SHOW_RESTORE));
    ASSERT_TRUE(PumpUntil([&] { return Covers(top.Window(), before); }));
    EXPECT_EQ(top.Window()->GetShowState(), YWS_SHOW_NORMAL);

    EXPECT_FALSE(top.Window()->SetShowState(7));
    YWSWindow* made = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"CHILD", 0, 0, 20, 20, 0x5002, 0, top.Window(), &made));
    PaintedWindow child(made);
    EXPECT_FALSE(child.Window()->Minimize()) << "only top-levels";
    EXPECT_FALSE(child.Window()->SetFullScreen(1, 0));
}

// A child's screen place asked at once after its show or move, before GTK's
// resize idle has run: the laid-out place, not its parent's corner.
TEST(ScreenPlaces, AChildShownOrMovedAnswersItsLaidOutPlaceAtOnce)
{
    PaintedWindow top(MakeTopLevel(L"Places", 150, 110, 400, 300), PaintGreen);
    ASSERT_TRUE(top.Window()->Show(1));
    ASSERT_TRUE(PumpUntil([] { return TopLevelTitled("Places") != nullptr && ScreenPixel(300, 200) == 0x20A040; }));
    YOSPOINT corner{0, 0};
    ASSERT_TRUE(PumpUntil([&] {
        // ClientToScreen converts the point in place, so it must be reset on each poll. Otherwise
        // a second poll would start from 150, 110 and answer 300, 220, and the wait could not end.
        corner = YOSPOINT{0, 0};
        return g_oWindowSystem->ClientToScreen(top.Window(), &corner) && corner.x == 150 && corner.y == 110;
    }));
    const auto at = [](YWSWindow* window) {
        YOSPOINT point{0, 0};
        EXPECT_TRUE(g_oWindowSystem->ClientToScreen(window, &point));
        return point;
    };
    // Both rounds build their windows afresh, because the question is about a child that has not
    // been laid out before.
    for (const bool worker : {false, true})
    {
        SCOPED_TRACE(worker ? "asked from a worker" : "asked on the GTK thread");
        YWSWindow* made = nullptr;
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"PLACED", 60, 40, 120, 80, 0x5002, 0, top.Window(), &made));
        PaintedWindow child(made, PaintGreen);
        made = nullptr;
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"INNER", 10, 5, 30, 20, 0x5002, 0, child.Window(), &made));
        PaintedWindow inner(made, PaintGreen);
        YOSPOINT shown{}, nested{}, moved{};
        // Nothing is pumped between showing, asking, moving and asking again; a pump here would
        // let the resize idle run and hide a stale answer. The places are stored and compared
        // after the whole sequence.
        const auto ask = [&] {
            child.Window()->Show(1);
            inner.Window()->Show(1);
            shown = at(child.Window());
            nested = at(inner.Window());
            child.Window()->Move(130, 90);
            moved = at(child.Window());
        };
        if (worker)
            ASSERT_TRUE(RunOnWorker(ask));
        else
            ask();
        EXPECT_EQ(shown.x, corner.x + 60);
        EXPECT_EQ(shown.y, corner.y + 40);
        // The inner window adds its own offset to its parent's: 60 + 10 = 70 and 40 + 5 = 45,
        // which is 220, 155 on the screen. An answer that missed one level would be off by one of
        // these offsets.
        EXPECT_EQ(nested.x, corner.x + 70);
        EXPECT_EQ(nested.y, corner.y + 45);
        EXPECT_EQ(moved.x, corner.x + 130);
        EXPECT_EQ(moved.y, corner.y + 90);
        child.Window()->Destroy();
        PumpFor(std::chrono::milliseconds(50));
    }
}

TEST(FullScreen, AllScreensCoversTheDesktopAndOffRestores)
{
    PaintedWindow top(MakeTopLevel(L"Full", 100, 100, 300, 200), PaintGreen);
    ASSERT_TRUE(top.Window()->Show(1));
    const YOSRECT before{100, 100, 400, 300};
    ASSERT_TRUE(PumpUntil([&] { return Covers(top.Window(), before); }));

    // With a single monitor all three selectors must give the same 1024 by 768 area. Each round
    // ends back at the old bounds, so the next one starts from a normal window.
    for (uint32_t selector : {YWS_AREA_ALL_SCREENS, YWS_AREA_WINDOW_MONITOR, 0u})
    {
        ASSERT_TRUE(top.Window()->SetFullScreen(1, selector)) << selector;
        EXPECT_TRUE(top.Window()->IsFullScreen());
        ASSERT_TRUE(PumpUntil([&] { return Covers(top.Window(), YOSRECT{0, 0, 1024, 768}); })) << selector;
        // Opposite corners are sampled because the bounds can be right before the larger surface
        // has been painted.
        ASSERT_TRUE(PumpUntil([] { return ScreenPixel(1, 1) == 0x20A040 && ScreenPixel(1020, 764) == 0x20A040; }));
        ASSERT_TRUE(top.Window()->SetFullScreen(0, 0));
        EXPECT_FALSE(top.Window()->IsFullScreen());
        ASSERT_TRUE(PumpUntil([&] { return Covers(top.Window(), before); })) << selector;
    }
    // Monitors count from 0, so with one monitor 1 is already out of range. A refused selector
    // must leave the window out of full screen.
    EXPECT_FALSE(top.Window()->SetFullScreen(1, 1)) << "one monitor only";
    EXPECT_FALSE(top.Window()->SetFullScreen(1, 0xFFFF0009));
    EXPECT_FALSE(top.Window()->IsFullScreen());
    EXPECT_FALSE(LoggedLines(YOS_LOG_STATUS, "no monitor 0xFFFF0009").empty());
}

// A dock makes the client smaller than the top-level: leaving full screen
// and maximised gives back the whole window's size, not the client's.
TEST(FullScreen, AWindowWithADockComesBackAtItsWholeSize)
{
    PaintedWindow top(MakeTopLevel(L"Docked", 100, 100, 400, 300), PaintGreen);
    YWSWindow* made = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateDockWindow(L"Bottom", 0, 0, 0, 100, 60, YWS_DOCK_BOTTOM, YWS_DOCK_BOTTOM,
                                                   top.Window(), &made));
    PaintedWindow dock(made);
    ASSERT_TRUE(top.Window()->Show(1));
    // Asks GTK for the size of the top-level itself, dock included. While the window is not found
    // the answer is 0 by 0, which matches no expected size, so the polls simply go on.
    const auto whole = [] {
        GtkWindow* window = TopLevelTitled("Docked");
        gint w = 0, h = 0;
        if (window != nullptr)
            gtk_window_get_size(window, &w, &h);
        return std::make_pair(static_cast<int>(w), static_cast<int>(h));
    };
    float clientWidth = 0, clientHeight = 0;
    // Waits until the dock has really taken height from the client. With both heights at 300, the
    // checks below could not tell the whole window's size from the client's.
    ASSERT_TRUE(PumpUntil([&] {
        return whole() == std::make_pair(400, 300) && top.Window()->GetClientSize(&clientWidth, &clientHeight) &&
               clientHeight > 0 && clientHeight < 300;
    })) << clientHeight;

    ASSERT_TRUE(top.Window()->SetFullScreen(1, YWS_AREA_WINDOW_MONITOR));
    ASSERT_TRUE(PumpUntil([&] { return whole() == std::make_pair(1024, 768); }));
    ASSERT_TRUE(top.Window()->SetFullScreen(0, 0));
    EXPECT_TRUE(PumpUntil([&] { return whole() == std::make_pair(400, 300); }))
        << whole().first << " x " << whole().second;

    // The same round trip through the maximised state, which must also return to 400 by 300.
    ASSERT_TRUE(top.Window()->SetShowState(YWS_SHOW_MAXIMIZED));
    ASSERT_TRUE(PumpUntil([&] { return whole() == std::make_pair(1024, 768); }));
    ASSERT_TRUE(top.Window()->SetShowState(YWS_SHOW_RESTORE));
    EXPECT_TRUE(PumpUntil([&] { return whole() == std::make_pair(400, 300); }))
        << whole().first << " x " << whole().second;
}

// A window that leaves full screen while hidden (as a screen capture does
// at its end) gets its decorations and bounds back when it shows, however it
// shows; in and out of full screen again meanwhile keeps them.
TEST(FullScreen, LeftWhileHiddenTheWindowShowsDecoratedAgain)
{
    PaintedWindow top(MakeTopLevel(L"Hidden full", 100, 100, 300, 200), PaintGreen);
    auto decorated = [] {
        GtkWindow* window = nullptr;
        PumpUntil([&] { return (window = TopLevelTitled("Hidden full")) != nullptr; });
        return window != nullptr && gtk_window_get_decorated(window) != FALSE;
    };
    // The first round shows the window with Show, the second with Activate. Each ends hidden, so
    // the second starts as the first did.
    for (int how = 0; how < 2; ++how)
    {
        ASSERT_TRUE(top.Window()->SetFullScreen(1, YWS_AREA_ALL_SCREENS));
        ASSERT_TRUE(top.Window()->Show(1));
        EXPECT_FALSE(decorated());
        ASSERT_TRUE(top.Window()->Show(0));
        ASSERT_TRUE(top.Window()->SetFullScreen(0, YWS_AREA_WINDOW_MONITOR));
        // Full screen is entered again while the decorations and bounds are still waiting to be
        // restored. If this entry saved the current look as the normal one, the window would come
        // back undecorated or at the size of the desktop.
        ASSERT_TRUE(top.Window()->SetFullScreen(1, YWS_AREA_ALL_SCREENS));
        ASSERT_TRUE(top.Window()->SetFullScreen(0, YWS_AREA_WINDOW_MONITOR));
        ASSERT_TRUE(how == 0 ? top.Window()->Show(1) : top.Window()->Activate());
        EXPECT_TRUE(decorated()) << how;
        ASSERT_TRUE(PumpUntil([&] { return Covers(top.Window(), YOSRECT{100, 100, 400, 300}); })) << how;
        ASSERT_TRUE(top.Window()->Show(0));
    }
}
} // namespace

namespace
{
using namespace yoreltest;

TEST(FocusKnobs, AWindowThatTakesNoKeyboardNeverHoldsTheFocus)
{
    PaintedWindow top(MakeTopLevel(L"Focus", 60, 60, 300, 200));
    YWSWindow* made = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"VIEW", 10, 10, 100, 80, 0x5002, 0, top.Window(), &made));
    PaintedWindow view(made);
    ASSERT_TRUE(top.Window()->Show(1));
    ASSERT_TRUE(top.Window()->Activate());
    ASSERT_TRUE(PumpUntil([&] { return top.Window()->IsActive() != 0; }));
    ASSERT_TRUE(view.Window()->SetFocus());
    ASSERT_TRUE(PumpUntil([&] { return view.Window()->HasFocus() != 0; }));

    // Losing the knob gives the focus up; SetFocus then does nothing.
    ASSERT_TRUE(view.Window()->SetFocusable(0));
    EXPECT_FALSE(view.Window()->HasFocus());
    // The call still reports success although the window refuses the focus. The pause after it
    // gives a late focus change time to arrive before the check.
    ASSERT_TRUE(view.Window()->SetFocus());
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(view.Window()->HasFocus());

    // Taking the keyboard again: its keys are its own.
    ASSERT_TRUE(view.Window()->SetTakesKeyboard(1));
    // SetTakesKeyboard has undone the earlier SetFocusable(0), so this same call now works. The
    // focus must have arrived before the keys are faked, as the server sends them to whatever
    // holds it.
    ASSERT_TRUE(view.Window()->SetFocus());
    ASSERT_TRUE(PumpUntil([&] { return view.Window()->HasFocus() != 0; }));
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(view.Window()));
    FakeKey(XK_Right, true);
    FakeKey(XK_Right, false);
    // The release comes after the press, so once it is recorded the press is too, and front()
    // below has an element to return.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_INPUT, YWS_EVENT_KEY_UP) > 0; }));
    EXPECT_EQ(recorder.Of(YWS_GROUP_INPUT, YWS_EVENT_KEY_DOWN).front().record.key.key, YWS_KEY_RIGHT);
}
TEST(Injection, AProgramThatDoesNotHostTheBusMovesNoPointerAndTypesNothing)
{
    // The test core is a bus client.
    FakeMove(40, 30);
    // Makes the server finish the pointer move first, so that 40, 30 is a firm starting place for
    // the comparison at the end.
    XSync(XDisplay(), False);
    EXPECT_FALSE(g_oWindowSystem->PointerDown(YWS_BUTTON_LEFT, 300, 200, 0, 1, 1));
    EXPECT_FALSE(g_oWindowSystem->MouseMove(0, 310, 210, 0, 1, 1));
    EXPECT_FALSE(g_oWindowSystem->SendPointerUp(YWS_BUTTON_LEFT, 300, 200, 0, 1, 1));
    EXPECT_FALSE(g_oWindowSystem->KeyDown(YWS_KEY_SHIFT));
    EXPECT_FALSE(g_oWindowSystem->SendKeyUp(YWS_KEY_SHIFT));
    // Leaves time for an injected event to take effect, so that a call which refuses but still
    // sends something is caught.
    PumpFor(std::chrono::milliseconds(200));
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // Asks the X server itself and not the window system under test. One mask shows both the left
    // button and Shift, the two things the refused calls would have pressed.
    XQueryPointer(XDisplay(), DefaultRootWindow(XDisplay()), &root, &child, &x, &y, &wx, &wy, &mask);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(mask & (Button1Mask | ShiftMask), 0u);
    // One line for the process, however often it is refused.
    EXPECT_EQ(LoggedLines(YOS_LOG_ERROR, "only the program that hosts the message bus").size(), 1u);
}
} // namespace
