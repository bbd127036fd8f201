// Scroll windows over a content window, virtual-scroll windows that paint
// and hear input in content coordinates, rectangle tool tips and picture
// cursors, checked on what the X server shows.
#include <cmath>

#include "DesktopTestSupport.h"
#include "YorelTestSupport.h"

namespace
{
using namespace yoreltest;

// The content's colour at content x: one shade per 100-pixel column.
uint32_t ColumnColour(float x)
{
    // The cast binds before the division, so this is a whole-number column: x = 450 gives 450 /
    // 100 = 4. x must not be negative, because such a float has no defined unsigned value.
    const uint32_t column = static_cast<uint32_t>(x) / 100;
    // Red rises and green falls by 12 a column, so neighbouring columns never match: column 4
    // gives red 48 and green 207, 0xFF30CF40. The shades fit a byte up to column 21 (252). The
    // 2000-pixel content ends at column 19, but a content wider than 2200 would spill red into the
    // alpha byte.
    return 0xFF000000u | ((column * 12) << 16) | ((255 - column * 12) << 8) | 0x40;
}

// Paints by content x alone, so the colour at a fixed screen point tells how far the content has
// been scrolled.
void PaintColumns(YGSGraphics* graphics, const YOSRECT& dirty)
{
    // Starts at the column edge at or left of the dirty area, since the colour is taken from x
    // itself: a dirty.left of 250 starts at 200, and the fills then stay aligned to whole columns.
    for (float x = std::floor(dirty.left / 100) * 100; x < dirty.right; x += 100)
        graphics->FillRectangle(x, dirty.top, x + 100, dirty.bottom, ColumnColour(x));
}

uint32_t Rgb(uint32_t argb)
{
    // ScreenPixel's values are compared without an alpha byte, so the painted colour has to lose
    // its own first.
    return argb & 0xFFFFFF;
}

TEST(ScrollWindows, BarsPositionsAndUserScrollingFollowTheContent)
{
    PaintedWindow top(MakeTopLevel(L"Scrolling", 0, 0, 820, 620));
    YDKPtr<YWSScrollWindow> scroll;
    ASSERT_TRUE(g_oWindowFactory->CreateScrollWindow(L"VIEW", 0, 0, 800, 600,
                                                     YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL, 0,
                                                     top.Window(), &scroll));
    YWSWindow* made = nullptr;
    // The content is made with the scroll window as its parent, because SetContent refuses a
    // window that is not its child. That fixes the order: scroll window, content, SetContent.
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"CONTENT", 0, 0, 2000, 1500, 0x5002, 0, scroll, &made));
    PaintedWindow content(made, PaintColumns);
    ASSERT_TRUE(scroll->SetContent(content.Window()));
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(scroll));
    ASSERT_TRUE(top.Window()->Show(1));

    YDKPtr<YWSScrollBar> across;
    YDKPtr<YWSScrollBar> down;
    ASSERT_TRUE(scroll->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &across));
    ASSERT_TRUE(scroll->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &down));
    ExpectInterfaceContract(static_cast<YWSScrollWindow*>(scroll),
                            {IID_YWSWindow, IID_YWSWindowImpl, IID_YWSScrollWindow});
    ExpectInterfaceContract(static_cast<YWSScrollBar*>(across), {IID_YWSScrollBar});
    void* other = nullptr;
    EXPECT_FALSE(scroll->QueryInterface(IID_YWSVirtualScrollWindow, &other));
    YDKPtr<YWSScrollBar> none;
    EXPECT_FALSE(scroll->GetScrollBar(0x4000000, &none));
    EXPECT_FALSE(top.Window()->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &none)) << "a plain window has no bars";

    // Sizes are settled only while the main loop runs, so the numbers below are read after both
    // bars are visible and a real page size has replaced the initial one.
    ASSERT_TRUE(PumpUntil([&] { return across->IsVisible() && down->IsVisible() && across->GetPageSize() > 1; }));
    EXPECT_EQ(across->GetRange(), 2000.0f);
    EXPECT_EQ(down->GetRange(), 1500.0f);
    // The visible part: the window less the other bar.
    EXPECT_GT(across->GetPageSize(), 740.0f);
    // The vertical bar takes its width out of the 800 pixels, and the lower bound leaves up to 60
    // for it. The exact width depends on the theme, so only a range is checked.
    EXPECT_LT(across->GetPageSize(), 800.0f);
    EXPECT_GT(down->GetPageSize(), 540.0f);
    EXPECT_LT(down->GetPageSize(), 600.0f);
    // 2000 / 100 = 20. An explicit step replaces this value and must be above zero.
    EXPECT_FLOAT_EQ(across->GetStep(), 20.0f) << "1/100 of the range until set";
    EXPECT_TRUE(across->SetStep(35));
    EXPECT_EQ(across->GetStep(), 35.0f);
    EXPECT_FALSE(across->SetStep(0));
    EXPECT_FALSE(across->SetStep(-4));

    // The unscrolled picture has to be on the screen first. Otherwise the colour awaited after
    // SetPosition would not prove that the content moved.
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(50, 50) == Rgb(ColumnColour(50)); }));
    // The count of position events further down covers every SetPosition call from here on, the
    // clamped and the refused ones too.
    recorder.Clear();
    ASSERT_TRUE(across->SetPosition(400));
    EXPECT_EQ(across->GetPosition(), 400.0f);
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(50, 50) == Rgb(ColumnColour(450)); }))
        << "the content's pixel at x + 400";
    // A second point rules out a lucky match: 120 + 400 = 520 lies in column 5, while the point at
    // 50 shows column 4.
    EXPECT_EQ(ScreenPixel(120, 50), Rgb(ColumnColour(520)));
    SaveScreen("scroll_window.png", 0, 0, 820, 620);
    // Positions stay inside the content.
    ASSERT_TRUE(down->SetPosition(99999));
    // The last position still fills the view: with a page of 580 it is 1500 - 580 = 920, not 1500.
    EXPECT_EQ(down->GetPosition(), down->GetRange() - down->GetPageSize());
    ASSERT_TRUE(down->SetPosition(-50));
    EXPECT_EQ(down->GetPosition(), 0.0f);
    // NaN fails every ordered comparison, so it can't be limited to the range like the two values
    // above. The call is refused and the position stays as it was.
    EXPECT_FALSE(down->SetPosition(NAN));
    EXPECT_EQ(down->GetPosition(), 0.0f);
    // A missing event can't be waited for, so late ones get a fixed time to arrive before the
    // count is taken.
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(recorder.Count(YWS_GROUP_POSITION, 1) + recorder.Count(YWS_GROUP_POSITION, 2), 0u)
        << "SetPosition reports nothing";

    // The user drags the horizontal bar's slider 60 pixels to the right.
    YOSPOINT origin{0, 0};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(top.Window(), &origin));
    YOSSIZE bar{};
    ASSERT_TRUE(g_oWindowSystem->GetSystemSize(YWS_SIZE_SCROLL_BAR, &bar));
    // The horizontal bar is as long as the visible part is wide, so the page size also serves as
    // the trough's length in pixels.
    const float trough = across->GetPageSize();
    // The slider's middle stands for the middle of the visible part, scaled from the range to the
    // trough. With a page of 780 that is (400 + 390) / 2000 * 780 = 308 pixels from the window's
    // left edge.
    const int sliderX = static_cast<int>(origin.x + (400 + across->GetPageSize() / 2) / 2000 * trough);
    // The bar lies along the bottom of the 600-pixel scroll window, so half its height up from
    // there is its middle line.
    const int sliderY = static_cast<int>(origin.y + 600 - bar.height / 2);
    FakeMove(sliderX, sliderY);
    // The pointer's arrival must be handled before the press, so that the button goes down on the
    // slider.
    PumpFor(std::chrono::milliseconds(100));
    FakeButton(1, true);
    for (int step = 1; step <= 6; ++step)
    {
        // The pauses let the loop handle each step as a movement of its own, as in a real drag,
        // instead of one jump of 60 pixels.
        PumpFor(std::chrono::milliseconds(30));
        FakeMove(sliderX + step * 10, sliderY);
    }
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_POSITION, 1) > 0; }));
    PumpFor(std::chrono::milliseconds(100));
    // Code 1 reports a move and code 2 the end of scrolling, which must wait for the button's
    // release even when the pointer rests.
    EXPECT_EQ(recorder.Count(YWS_GROUP_POSITION, 2), 0u) << "no stop while the button is held";
    FakeButton(1, false);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_POSITION, 2) > 0; }));
    // Leaves time for a second stop to turn up, so that the count of exactly one below means
    // something.
    PumpFor(std::chrono::milliseconds(200));
    const std::vector<HeardEvent> moves = recorder.Of(YWS_GROUP_POSITION, 1);
    const std::vector<HeardEvent> stops = recorder.Of(YWS_GROUP_POSITION, 2);
    ASSERT_EQ(stops.size(), 1u);
    // 60 pixels of a 780-pixel trough are about 154 units of the range, but the exact distance
    // depends on the theme, so only the direction is checked.
    EXPECT_GT(across->GetPosition(), 400.0f);
    // The event carries the position as a whole number with the fraction cut off: 553.8 is
    // reported as 553.
    EXPECT_EQ(moves.back().record.value.value, static_cast<uint32_t>(across->GetPosition()));
    EXPECT_EQ(stops.front().record.value.value, moves.back().record.value.value);
    bool stopped = false;
    for (const HeardEvent& heard : recorder.Events())
        if (heard.group == YWS_GROUP_POSITION)
        {
            // Once a stop has been seen, any further position event fails here, be it a late move
            // or another stop.
            EXPECT_FALSE(stopped) << "the stop comes last";
            stopped = heard.code == 2;
        }

    // A content the window holds whole shows no bars.
    ASSERT_TRUE(content.Window()->SetSize(700, 500));
    ASSERT_TRUE(PumpUntil([&] { return !across->IsVisible() && !down->IsVisible(); }));
    EXPECT_LE(across->GetRange(), across->GetPageSize()) << "nothing left to scroll";
    EXPECT_EQ(across->GetPosition(), 0.0f);
}

TEST(ScrollWindows, BarsOnlyWhereTheStyleAllowsAndContentMustBeAChild)
{
    PaintedWindow top(MakeTopLevel(L"Styles", 0, 0, 420, 320));
    YDKPtr<YWSScrollWindow> scroll;
    ASSERT_TRUE(g_oWindowFactory->CreateScrollWindow(L"VIEW", 0, 0, 400, 300, YWS_SCROLL_BAR_VERTICAL, 0,
                                                     top.Window(), &scroll));
    YWSWindow* made = nullptr;
    // At 1000 pixels the content is wider than the 400-pixel view, so only the style can keep the
    // horizontal bar away.
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"CONTENT", 0, 0, 1000, 1000, 0x5002, 0, scroll, &made));
    PaintedWindow content(made, PaintColumns);
    ASSERT_TRUE(scroll->SetContent(content.Window(), 0, 0));
    ASSERT_TRUE(top.Window()->Show(1));
    YDKPtr<YWSScrollBar> across;
    YDKPtr<YWSScrollBar> down;
    // The bar object is handed out even though the style leaves it out, and it just never becomes
    // visible.
    ASSERT_TRUE(scroll->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &across));
    ASSERT_TRUE(scroll->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &down));
    ASSERT_TRUE(PumpUntil([&] { return down->IsVisible(); }));
    // The vertical bar proves that the layout has run. The extra time lets a wrongly shown
    // horizontal bar appear too.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(across->IsVisible()) << "the style allows the vertical bar only";

    // The content of another window, or a window that is no scroll window.
    PaintedWindow stranger(MakeTopLevel(L"Other", 0, 0, 50, 50));
    EXPECT_FALSE(scroll->SetContent(stranger.Window()));
    EXPECT_FALSE(scroll->SetContent(nullptr));
    YDKPtr<YWSScrollWindow> orphan;
    // A scroll window needs a parent. The failed call leaves the output pointer null, so there is
    // nothing to release.
    EXPECT_FALSE(g_oWindowFactory->CreateScrollWindow(L"ORPHAN", 0, 0, 10, 10, 0, 0, nullptr, &orphan));
    EXPECT_TRUE(orphan.IsNull());

    // The bar of a destroyed window answers nothing.
    ASSERT_TRUE(scroll->Destroy());
    // The test's reference keeps the bar object alive past its window. Its getters then give 0 or
    // false and its setters fail, so callers may hold a bar longer than the window.
    EXPECT_EQ(down->GetRange(), 0.0f);
    EXPECT_FALSE(down->SetPosition(10));
    EXPECT_FALSE(down->IsVisible());
}

TEST(VirtualScrollWindows, PaintInputAndToolTipsAreInContentCoordinates)
{
    PaintedWindow top(MakeTopLevel(L"Virtual", 0, 0, 420, 320));
    YDKPtr<YWSVirtualScrollWindow> view;
    ASSERT_TRUE(g_oWindowFactory->CreateVirtualScrollWindow(
        L"VIRTUAL", 0, 0, 400, 300, YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL, 0, top.Window(), &view));
    // Bands of 20 content rows: one colour from 30000 to 30020, another below.
    PaintedWindow painted(view, [](YGSGraphics* graphics, const YOSRECT& dirty) {
        graphics->FillRectangle(dirty.left, dirty.top, dirty.right, dirty.bottom, 0xFF808080);
        graphics->FillRectangle(0, 30000, 1000, 30020, 0xFFC02020);
        graphics->FillRectangle(0, 30020, 1000, 30060, 0xFF2020C0);
    });
    // The painted window and view each give up one reference at the end of the test. Without this
    // extra one the second release would hit an object already let go.
    view->Retain(); // the painted window's reference
    ASSERT_TRUE(view->SetVirtualSize(1000, 40000));
    float width = 0;
    float height = 0;
    ASSERT_TRUE(view->GetContentSize(&width, &height));
    EXPECT_EQ(width, 1000.0f);
    EXPECT_EQ(height, 40000.0f);
    // Negative, oversized and NaN sizes are refused, whichever side they are on.
    EXPECT_FALSE(view->SetVirtualSize(-1, 10));
    EXPECT_FALSE(view->SetVirtualSize(10, 1e12f));
    EXPECT_FALSE(view->SetVirtualSize(NAN, 10));
    ExpectInterfaceContract(static_cast<YWSVirtualScrollWindow*>(view),
                            {IID_YWSWindow, IID_YWSWindowImpl, IID_YWSScrollWindow, IID_YWSVirtualScrollWindow});
    void* other = nullptr;
    EXPECT_FALSE(top.Window()->QueryInterface(IID_YWSVirtualScrollWindow, &other)) << "not a virtual-scroll window";
    EXPECT_FALSE(top.Window()->QueryInterface(IID_YWSScrollWindow, &other));
    ASSERT_TRUE(view->QueryInterface(IID_YWSScrollWindow, &other));
    // A successful query hands out a reference that the caller must release, through the type of
    // the interface asked for.
    static_cast<YWSScrollWindow*>(other)->Release();
    // The conversion is spelled out to get the raw pointer, which can then be cast to the base
    // interface, so that SetContent is called as on an ordinary scroll window.
    EXPECT_FALSE(static_cast<YWSScrollWindow*>(view.operator YWSVirtualScrollWindow*())->SetContent(top.Window()))
        << "a virtual-scroll window takes no content window";
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(view));
    ASSERT_TRUE(top.Window()->Show(1));

    YDKPtr<YWSScrollBar> down;
    ASSERT_TRUE(view->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &down));
    // The first paint must already be recorded, or it would land in the list after the clear below
    // and fail the check on the painted rows.
    ASSERT_TRUE(PumpUntil([&] { return down->IsVisible() && down->GetPageSize() > 1 && !painted.dirty.empty(); }));
    EXPECT_EQ(down->GetRange(), 40000.0f);
    EXPECT_FLOAT_EQ(down->GetStep(), 400.0f);
    painted.dirty.clear();
    ASSERT_TRUE(down->SetPosition(30000));
    // With the position at 30000, window row 5 is content row 30005 in the upper band and row 30
    // is 30030 in the lower one.
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(5, 5) == 0xC02020 && ScreenPixel(5, 30) == 0x2020C0; }))
        << "the graphics comes translated";
    ASSERT_FALSE(painted.dirty.empty());
    for (const YOSRECT& dirty : painted.dirty)
    {
        // The jump leaves no old row in view, so a whole page may be repainted, but the dirty
        // areas must come in content rows and stay inside that page.
        EXPECT_GE(dirty.top, 30000.0f);
        EXPECT_LE(dirty.bottom, 30000.0f + down->GetPageSize());
    }
    SaveScreen("virtual_scroll_window.png", 0, 0, 420, 320);

    // A small step paints only the strip it uncovers.
    painted.dirty.clear();
    ASSERT_TRUE(down->SetPosition(30010));
    ASSERT_TRUE(PumpUntil([&] { return !painted.dirty.empty(); }));
    PumpFor(std::chrono::milliseconds(100));
    // The view moves by 10 rows, so the rest can be reused and a strip of 10 rows is new. One more
    // is allowed for rounding.
    for (const YOSRECT& dirty : painted.dirty)
        EXPECT_LE(dirty.bottom - dirty.top, 10.0f + 1.0f);
    // Row 12 now shows content row 30022, the lower band. Before the step it showed 30012 in the
    // upper one, so this proves that the reused pixels moved.
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(5, 5) == 0xC02020 && ScreenPixel(5, 12) == 0x2020C0; }));
    // The click and tool tip checks below count from position 30000.
    ASSERT_TRUE(down->SetPosition(30000));

    // A click at window (10, 10) arrives at content (10, 30010).
    YOSPOINT corner{0, 30000};
    // Content row 30000 is the top row in view, so its screen point is the window's visible
    // corner, and offsets from it are plain window pixels.
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(view, &corner));
    int localX = 0;
    int localY = 0;
    GdkWindow* under = WindowUnderPointer(static_cast<int>(corner.x) + 10, static_cast<int>(corner.y) + 10, &localX,
                                          &localY);
    ASSERT_NE(under, nullptr);
    recorder.Clear();
    Click(under, localX, localY, 1);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_DOWN) > 0; }));
    const YWS_MOUSE_PAYLOAD mouse = recorder.Of(YWS_GROUP_INPUT, YWS_EVENT_MOUSE_DOWN).front().record.mouse;
    EXPECT_EQ(mouse.x, 10.0f);
    EXPECT_EQ(mouse.y, 30010.0f);

    // A tool tip over content rows 30020 to 30060 shows on hover.
    const YOSRECT tip{0, 30020, 200, 30060};
    ASSERT_TRUE(view->AddToolTip(L"Row thirty thousand", &tip));
    EXPECT_FALSE(view->AddToolTip(L"Empty", nullptr));
    const YOSRECT empty{5, 5, 5, 9};
    // Left and right are both 5, so the area has no width, and a height of 4 doesn't save it.
    EXPECT_FALSE(view->AddToolTip(L"Empty", &empty));
    FakeMove(static_cast<int>(corner.x) + 50, static_cast<int>(corner.y) + 35);
    PumpFor(std::chrono::milliseconds(50));
    // A tool tip answers to pointer motion inside the window, so a second small move follows the
    // arrival. Both points lie in the tip's area, at content rows 30035 and 30036.
    FakeMove(static_cast<int>(corner.x) + 52, static_cast<int>(corner.y) + 36);
    ASSERT_TRUE(PumpUntil([] { return ShownToolTip() == "Row thirty thousand"; }, std::chrono::seconds(10)))
        << "shown: '" << ShownToolTip() << "'";
    SaveScreen("virtual_scroll_tool_tip.png", 0, 0, 420, 320);
    ASSERT_TRUE(view->RemoveToolTips());
    // Content point (60, 30040) is still inside the old area, so the tip goes because it was
    // removed and not because the pointer left it.
    FakeMove(static_cast<int>(corner.x) + 60, static_cast<int>(corner.y) + 40);
    ASSERT_TRUE(PumpUntil([] { return ShownToolTip().empty(); }, std::chrono::seconds(10)));
}

TEST(WindowCursors, PictureCursorKeepsItsHotSpotAndNullGivesTheArrow)
{
    PaintedWindow top(MakeTopLevel(L"Cursor", 100, 100, 200, 200));
    ASSERT_TRUE(top.Window()->Show(1));
    YDKPtr<YGSBitmapImage> picture = SolidImage(32, 32, 0xFF0000FF);
    ASSERT_FALSE(picture.IsNull());
    ASSERT_TRUE(top.Window()->SetCursor(picture, 10, 10));
    ASSERT_NE(WindowUnderPointer(180, 180), nullptr);
    // The X server takes up a new cursor with some delay, so size and hot spot are polled together
    // until both match.
    ASSERT_TRUE(PumpUntil([] {
        const ShownCursor c = CursorShown();
        return c.hotX == 10 && c.hotY == 10 && c.width == 32 && c.height == 32;
    }));

    // The busy cursor's end brings back the window's own.
    ASSERT_TRUE(top.Window()->RestoreCursor());
    // The expected state equals the one before the call, so there is no change to wait for, only a
    // pause in which a wrong cursor could appear.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(CursorShown().hotX, 10);

    // Hot spots outside the picture are clamped into it.
    ASSERT_TRUE(top.Window()->SetCursor(picture, 50, -3));
    // In a 32-pixel picture the hot spot runs from 0 to 31, so 50 becomes 31 and -3 becomes 0. The
    // call still succeeds and leaves a status line in the log.
    ASSERT_TRUE(PumpUntil([] {
        const ShownCursor c = CursorShown();
        return c.hotX == 31 && c.hotY == 0;
    }));
    EXPECT_FALSE(LoggedLines(YOS_LOG_STATUS, "outside the 32x32 picture").empty());

    ASSERT_TRUE(top.Window()->SetCursor(nullptr, 0, 0));
    ASSERT_TRUE(PumpUntil([] {
        const ShownCursor c = CursorShown();
        // The default pointer's size depends on the theme, so the check is only that the clamped
        // picture cursor is gone.
        return c.width != 32 || c.hotX != 31;
    })) << "the default pointer again";
}
} // namespace

namespace
{
// A cursor set on a window that has no X window yet (not shown, or a
// child made in a hidden top-level, as a page is while its frame is built)
// shows once the window does, without another call.
TEST(WindowCursors, ACursorSetBeforeTheWindowShowsIsShownWithIt)
{
    for (const bool child : {false, true})
    {
        SCOPED_TRACE(child ? "child of a hidden top-level" : "hidden top-level");
        PaintedWindow top(MakeTopLevel(L"Cursor before", 100, 100, 200, 200));
        YWSWindow* target = top.Window();
        YDKPtr<YWSWindow> inner;
        if (child)
        {
            YWSWindow* made = nullptr;
            ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"CONTENT", 20, 20, 160, 160, 0x5002, 0, top.Window(),
                                                       &made));
            // Takes over the reference from CreateWindow without adding one. target only borrows
            // the pointer.
            inner.Attach(made);
            target = made;
        }
        YDKPtr<YGSBitmapImage> picture = SolidImage(24, 24, 0xFF00FF00);
        ASSERT_FALSE(picture.IsNull());
        // This must stay before Show, as the case under test is a cursor set while there is no X
        // window to put it on.
        ASSERT_TRUE(target->SetCursor(picture, 5, 6));
        ASSERT_TRUE(top.Window()->Show(1));
        // The point lies inside both windows: the top-level spans 100 to 300 on the screen and the
        // child 120 to 280.
        ASSERT_NE(WindowUnderPointer(200, 200), nullptr);
        // A failed expectation lets the loop go on, so the child is still destroyed and the second
        // case still runs.
        EXPECT_TRUE(PumpUntil([] {
            const ShownCursor c = CursorShown();
            return c.hotX == 5 && c.hotY == 6 && c.width == 24 && c.height == 24;
        })) << "shown: " << CursorShown().width << "x" << CursorShown().height << " hot " << CursorShown().hotX << ","
            << CursorShown().hotY;
        if (!inner.IsNull())
            inner->Destroy();
    }
}
} // namespace
