// Scroll bars of owner-drawn windows: the owner shows them and says what they
// span; a person drags one with the pointer, the owner hears the moves and
// the stop and paints its content shifted.
#include <cmath>

#include "DesktopTestSupport.h"
#include "XdotoolHand.h"
#include "YorelTestSupport.h"

namespace
{
using namespace yoreltest;

constexpr float kBand = 50;

// One shade per 50-pixel band of content rows.
uint32_t BandColour(float y)
{
    const uint32_t band = static_cast<uint32_t>(y / kBand) % 20;
    return 0xFF000000u | ((band * 12) << 16) | 0x60 << 8 | (255 - band * 12);
}

TEST(OwnerDrawnBars, HiddenUntilShownSpannedByTheOwnerAndDraggedByAPerson)
{
    PaintedWindow top(MakeTopLevel(L"Owner bars", 0, 0, 420, 320));
    YWSWindow* made = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 0, 0, 400, 300, 0x5002 | YWS_SCROLL_BAR_VERTICAL, 0, top.Window(),
                                               &made));
    YDKPtr<YWSScrollBar> down;
    // The owner paints the content shifted by the bar's position.
    PaintedWindow owner(made, [&](YGSGraphics* graphics, const YOSRECT& dirty) {
        const float shift = down.IsNull() ? 0 : down->GetPosition();
        for (float y = std::floor((dirty.top + shift) / kBand) * kBand; y < dirty.bottom + shift; y += kBand)
            graphics->FillRectangle(dirty.left, y - shift, dirty.right, y - shift + kBand, BandColour(y));
    });
    EventRecorder recorder;
    ASSERT_TRUE(recorder.Watch(owner.Window()));
    ASSERT_TRUE(top.Window()->Show(1));

    ASSERT_TRUE(owner.Window()->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &down));
    YDKPtr<YWSScrollBar> none;
    EXPECT_FALSE(owner.Window()->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &none)) << "the style allows one bar";
    YWSWindow* plain = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 0, 0, 10, 10, 0x5002, 0, top.Window(), &plain));
    PaintedWindow plainChild(plain);
    EXPECT_FALSE(plain->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &none)) << "a child without the bits has no bars";
    ExpectInterfaceContract(static_cast<YWSScrollBar*>(down), {IID_YWSScrollBar});
    void* other = nullptr;
    EXPECT_FALSE(owner.Window()->QueryInterface(IID_YWSScrollWindow, &other)) << "it is no scroll window";

    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(down->IsVisible()) << "hidden until the owner shows it";
    float width = 0, height = 0;
    ASSERT_TRUE(PumpUntil([&] { return owner.Window()->GetClientSize(&width, &height) && width == 400; }));
    EXPECT_EQ(height, 300);

    // Content rows 0..1199 shown 300 at a time.
    ASSERT_TRUE(down->SetRange(0, 1199));
    ASSERT_TRUE(down->SetPageSize(300));
    ASSERT_TRUE(down->SetStep(25));
    ASSERT_TRUE(down->Show(1));
    EXPECT_TRUE(down->IsVisible());
    EXPECT_EQ(down->GetRange(), 1200.0f);
    EXPECT_EQ(down->GetPageSize(), 300.0f);
    EXPECT_EQ(down->GetStep(), 25.0f);
    // The bar takes its width from the client.
    ASSERT_TRUE(PumpUntil([&] { return owner.Window()->GetClientSize(&width, &height) && width < 400; }));
    EXPECT_GT(width, 370);
    EXPECT_EQ(height, 300);

    // Positions stay within the span, and the owner's own changes report nothing.
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(10, 10) == (BandColour(10) & 0xFFFFFF); }));
    recorder.Clear();
    ASSERT_TRUE(down->SetPosition(5000));
    EXPECT_EQ(down->GetPosition(), 900.0f);
    ASSERT_TRUE(down->SetRange(0, 599));
    EXPECT_EQ(down->GetPosition(), 300.0f) << "a shorter span moves the position in";
    ASSERT_TRUE(down->SetPageSize(600));
    EXPECT_EQ(down->GetPosition(), 0.0f) << "a page as long as the span leaves nothing to scroll";
    // Out-of-range words are refused and change nothing.
    EXPECT_FALSE(down->SetRange(0, NAN));
    EXPECT_FALSE(down->SetPageSize(-1));
    EXPECT_FALSE(down->SetPageSize(INFINITY));
    EXPECT_EQ(down->GetRange(), 600.0f);
    EXPECT_EQ(down->GetPageSize(), 600.0f);
    PumpFor(std::chrono::milliseconds(150));
    EXPECT_EQ(recorder.Count(YWS_GROUP_POSITION, 1) + recorder.Count(YWS_GROUP_POSITION, 2), 0u);

    // A person drags the slider down a third of the trough.
    ASSERT_TRUE(down->SetRange(0, 1199));
    ASSERT_TRUE(down->SetPageSize(300));
    ASSERT_TRUE(down->SetPosition(0));
    owner.Window()->Invalidate(1, nullptr);
    ASSERT_TRUE(PumpUntil([] { return ScreenPixel(10, 10) == (BandColour(10) & 0xFFFFFF); }));
    YOSPOINT origin{0, 0};
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(owner.Window(), &origin));
    const int barX = static_cast<int>(origin.x + width + (400 - width) / 2);
    // The slider covers the top quarter of the trough (page / range).
    const int sliderY = static_cast<int>(origin.y + 300 * 0.125);
    recorder.hook = [&](const HeardEvent& heard) {
        if (heard.group == YWS_GROUP_POSITION && heard.code == 1)
            owner.Window()->Invalidate(1, nullptr);
    };
    ASSERT_TRUE(Xdotool(DragArguments(GdkPoint{barX, sliderY}, GdkPoint{barX, sliderY + 100})));
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count(YWS_GROUP_POSITION, 2) > 0; }));
    PumpFor(std::chrono::milliseconds(150));
    const float moved = down->GetPosition();
    EXPECT_GT(moved, 200.0f);
    EXPECT_LE(moved, 900.0f);
    const std::vector<HeardEvent> moves = recorder.Of(YWS_GROUP_POSITION, 1);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().record.value.value, static_cast<uint32_t>(moved));
    const std::vector<HeardEvent> stops = recorder.Of(YWS_GROUP_POSITION, 2);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops.front().record.value.value, static_cast<uint32_t>(moved));
    EXPECT_EQ(stops.front().sender, owner.Window()->GetId()) << "the window reports its bar";
    // The owner's content follows the bar, and the window's origin stays.
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(10, 10) == (BandColour(10 + moved) & 0xFFFFFF); }))
        << std::hex << ScreenPixel(10, 10);
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    SaveScreen("owner_bars.png", 0, 0, 420, 320);

    // Hidden again, the bar gives its width back.
    ASSERT_TRUE(down->Show(0));
    EXPECT_FALSE(down->IsVisible());
    EXPECT_TRUE(PumpUntil([&] { return owner.Window()->GetClientSize(&width, &height) && width == 400; }));
}

TEST(OwnerDrawnBars, BarsOfScrollWindowsFollowTheirContentAndRefuseTheOwnersWords)
{
    PaintedWindow top(MakeTopLevel(L"Scroll bars", 0, 0, 220, 220));
    YDKPtr<YWSScrollWindow> scroll;
    ASSERT_TRUE(g_oWindowFactory->CreateScrollWindow(L"VIEW", 0, 0, 200, 200, YWS_SCROLL_BAR_VERTICAL, 0, top.Window(),
                                                     &scroll));
    YDKPtr<YWSScrollBar> down;
    ASSERT_TRUE(scroll->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &down));
    EXPECT_FALSE(down->Show(1));
    EXPECT_FALSE(down->SetRange(0, 99));
    EXPECT_FALSE(down->SetPageSize(10));

    // The bar of a destroyed owner-drawn window answers nothing.
    YWSWindow* made = nullptr;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"", 0, 0, 100, 100,
                                               YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL, 0, top.Window(),
                                               &made));
    PaintedWindow owner(made);
    YDKPtr<YWSScrollBar> across;
    ASSERT_TRUE(owner.Window()->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &across));
    ASSERT_TRUE(owner.Window()->Destroy());
    EXPECT_FALSE(across->Show(1));
    EXPECT_FALSE(across->SetRange(0, 10));
    EXPECT_FALSE(across->SetPageSize(5));
    EXPECT_FALSE(across->IsVisible());
}
} // namespace
