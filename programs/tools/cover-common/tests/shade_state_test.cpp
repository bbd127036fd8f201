// The screen shade's slide without a window: which way a drag goes, how far,
// and the strip, grip, buttons and arrows that follow from the offset.
#include <vector>

#include <gtest/gtest.h>

#include "YPTBlindToolCommon.h"

namespace
{
// Stands in for the shade's window: the overrides only count calls or store arguments, so the
// slide logic of the base class runs without a display. The constructor sets a 1920 x 1080 screen,
// from which the expected numbers in these tests follow. Members with initialisers are ready
// before the constructor body runs, so an override called from ResizeScreen finds them usable.
class RecordingShade : public YPTBlindToolCommon
{
public:
    RecordingShade() { ResizeScreen(1920, 1080, {0, 0}); }
    bool Show() override { return true; }
    void Close() override { ++closes; }
    bool ApplyOpacity(double value) override
    {
        applied.push_back(value);
        return true;
    }
    void Redraw() override {}
    void ShowMenu(const YOSPOINT& point) override { menus.push_back(point); }
    void UpdateReveal(int32_t, int32_t) override { ++reveals; }
    void SetCursor(uint32_t index) override { cursors.push_back(index); }

    // Press, the motions, and no release.
    void Pull(YOSPOINT from, std::initializer_list<YOSPOINT> path)
    {
        // The button is left held, so a test can look at the state in mid-drag; one that needs the
        // end of the drag calls a release itself.
        OnPrimaryPress(from);
        for (const YOSPOINT& point : path)
            OnPointerMotion(point);
    }

    int closes = 0;
    int reveals = 0;
    std::vector<double> applied;
    std::vector<YOSPOINT> menus;
    // Cursor indexes in call order, so back() is the latest: 2 during a downward drag, 1 once
    // closed again, 0 with the pointer outside.
    std::vector<uint32_t> cursors;
};

void ExpectStrip(const YPTPixelRect& strip, int32_t x, int32_t y, int32_t width, int32_t height)
{
    EXPECT_EQ(strip.x, x);
    EXPECT_EQ(strip.y, y);
    EXPECT_EQ(strip.width, width);
    EXPECT_EQ(strip.height, height);
}

TEST(ShadeSlide, AWobbleChoosesNothing)
{
    RecordingShade shade;
    // Taken after construction, so that a reveal caused by the constructor's ResizeScreen is not
    // counted against the wobble.
    const int reveals = shade.reveals;
    // The motions stay within 4 pixels of the press on both axes, too little to choose a
    // direction, yet the state is already dragging.
    shade.Pull({500, 500}, {{503, 502}, {497, 504}, {504, 496}});
    EXPECT_EQ(shade.GetState(), YPT_SHADE_DRAGGING);
    EXPECT_EQ(shade.GetDirection(), YPT_SHADE_UNCHOSEN);
    EXPECT_EQ(shade.GetVerticalOffset(), 0);
    EXPECT_EQ(shade.GetHorizontalOffset(), 0);
    EXPECT_EQ(shade.reveals, reveals);
}

TEST(ShadeSlide, PulledDownTwoHundredPixels)
{
    RecordingShade shade;
    shade.Pull({500, 300}, {{500, 500}});
    EXPECT_EQ(shade.GetDirection(), YPT_SHADE_DOWN);
    EXPECT_EQ(shade.GetVerticalOffset(), 200);
    EXPECT_EQ(shade.cursors.back(), 2u);
    // The top row stays covered, so a travel of 200 uncovers rows 1 to 199, which is 199 rows.
    ExpectStrip(shade.RevealedStrip(), 0, 1, 1920, 199);
    const YPTShadeGrip grip = shade.Grip();
    EXPECT_TRUE(grip.shown && grip.rows);
    EXPECT_EQ(grip.light, 200);
    EXPECT_EQ(grip.dark, 209);
    // 200 of travel, 12 for the grip and a margin of 25 make 237; the arrow below has no margin
    // and starts at 212.
    EXPECT_FLOAT_EQ(shade.ButtonsOrigin(100).y, 237);
    EXPECT_FLOAT_EQ(shade.ButtonsOrigin(100).x, 1920 - 25 - 100);
    EXPECT_FLOAT_EQ(shade.ArrowOrigin(YPT_SHADE_DOWN, 40, 30).y, 212);
    EXPECT_FLOAT_EQ(shade.ArrowOrigin(YPT_SHADE_DOWN, 40, 30).x, 960 - 20);
    // Released open, the direction stays: only the down arrow.
    shade.OnPrimaryRelease({500, 500});
    EXPECT_EQ(shade.GetDirection(), YPT_SHADE_DOWN);
}

// The first motion that is long enough fixes the axis and the sign; later ones only change the
// distance, held between 0 and 90 % of that side: 972 of 1080, 1728 of 1920. So "back past closed"
// ends at 0 instead of turning upwards, and "down then sideways" ignores the 400 pixels to the
// right.
TEST(ShadeSlide, TravelStopsAtNinetyPercentAndAtClosed)
{
    const struct
    {
        const char* name;
        YOSPOINT from;
        std::vector<YOSPOINT> path;
        int32_t horizontal, vertical;
    } cases[] = {
        {"down past 90 %", {500, 300}, {{500, 400}, {500, 5000}}, 0, 972},
        {"up past 90 %", {500, 900}, {{500, 800}, {500, -5000}}, 0, -972},
        {"right past 90 %", {300, 500}, {{400, 500}, {9000, 500}}, 1728, 0},
        {"left", {1000, 500}, {{800, 505}}, -200, 0},
        {"back past closed", {500, 300}, {{500, 500}, {500, -400}}, 0, 0},
        {"down then sideways", {500, 300}, {{500, 500}, {900, 500}}, 0, 200},
        {"one pixel", {500, 300}, {{500, 310}, {500, 301}}, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new shade for each case, because a direction chosen in one would carry over into the
        // next.
        RecordingShade shade;
        shade.OnPrimaryPress(c.from);
        for (const YOSPOINT& point : c.path)
            shade.OnPointerMotion(point);
        EXPECT_EQ(shade.GetHorizontalOffset(), c.horizontal);
        EXPECT_EQ(shade.GetVerticalOffset(), c.vertical);
    }
}

TEST(ShadeSlide, StripsOfEveryEdge)
{
    RecordingShade shade;
    // The 10 pixels down choose the direction, then the way back leaves an offset of 1, which is
    // just the row that stays covered.
    shade.Pull({500, 300}, {{500, 310}, {500, 301}});
    ExpectStrip(shade.RevealedStrip(), 0, 0, 0, 0); // one pixel uncovers nothing
    RecordingShade left;
    left.Pull({1000, 500}, {{800, 505}});
    // Only the downward pull gives up a line: here all 200 columns from 1920 - 200 = 1720 are
    // open. The grip lies on the covered side, so its light line is at 1720 - 12 = 1708.
    ExpectStrip(left.RevealedStrip(), 1720, 0, 200, 1080);
    EXPECT_EQ(left.Grip().light, 1708);
    EXPECT_FALSE(left.Grip().rows);
    EXPECT_FLOAT_EQ(left.ButtonsOrigin(100).x, 1920 - 200 - 25 - 12 - 100);
    EXPECT_FLOAT_EQ(left.ArrowOrigin(YPT_SHADE_LEFT, 30, 40).x, 1920 - 200 - 12 - 30);
    RecordingShade up;
    up.Pull({500, 900}, {{500, 800}});
    ExpectStrip(up.RevealedStrip(), 0, 980, 1920, 100);
    EXPECT_EQ(up.Grip().light, 968);
    RecordingShade right;
    right.Pull({300, 500}, {{400, 500}});
    ExpectStrip(right.RevealedStrip(), 0, 0, 100, 1080);
    EXPECT_EQ(right.Grip().dark, 109);
}

TEST(ShadeSlide, ClosedReleaseResetsTheDirectionAndTheTopRowStartsNothing)
{
    RecordingShade shade;
    shade.Pull({500, 300}, {{500, 500}, {500, 100}});
    // The offset is back at 0, but the direction holds until the button is released.
    EXPECT_EQ(shade.GetDirection(), YPT_SHADE_DOWN);
    shade.OnPrimaryRelease({500, 100});
    EXPECT_EQ(shade.GetDirection(), YPT_SHADE_UNCHOSEN);
    EXPECT_EQ(shade.cursors.back(), 1u);
    EXPECT_FALSE(shade.Grip().shown);
    // Now any direction may be chosen.
    shade.Pull({500, 500}, {{300, 500}});
    EXPECT_EQ(shade.GetDirection(), YPT_SHADE_LEFT);
    shade.OnPrimaryRelease({300, 500});
    RecordingShade top;
    top.OnPrimaryPress({500, 0});
    EXPECT_EQ(top.GetState(), YPT_SHADE_IDLE);
    // The press on row 0 began no drag, so this motion has no starting point to measure from and
    // moves nothing.
    top.OnPointerMotion({500, 400});
    EXPECT_EQ(top.GetVerticalOffset(), 0);
}

TEST(ShadeSlide, ScreenChangeEndsTheDragAndKeepsPixelOffsets)
{
    RecordingShade shade;
    shade.Pull({500, 300}, {{500, 500}});
    shade.ResizeScreen(1280, 720, {500, 500});
    EXPECT_EQ(shade.GetState(), YPT_SHADE_IDLE);
    // The offset is not scaled to the new height: 200 stays 200, still below 90 % of 720, and only
    // the strip's width follows the screen.
    EXPECT_EQ(shade.GetVerticalOffset(), 200);
    ExpectStrip(shade.RevealedStrip(), 0, 1, 1280, 199);
}

TEST(ShadeMenu, OpacitiesExitAndTheSecondaryButton)
{
    RecordingShade shade;
    shade.OnMenuCommand(201);
    shade.OnMenuCommand(203);
    // 201 and 203 apply 0.9 and 0.7; 204 adds no entry to the list.
    shade.OnMenuCommand(204);
    EXPECT_EQ(shade.applied, (std::vector<double>{0.9, 0.7}));
    EXPECT_DOUBLE_EQ(shade.GetOpacity(), 0.7);
    EXPECT_FALSE(shade.SetOpacity(-0.1));
    shade.Pull({500, 300}, {{500, 500}});
    // Sent while the primary button is still held: it ends the drag and opens the menu once,
    // without closing the shade.
    shade.OnSecondaryRelease({7, 8});
    EXPECT_EQ(shade.GetState(), YPT_SHADE_IDLE);
    ASSERT_EQ(shade.menus.size(), 1u);
    EXPECT_EQ(shade.closes, 0);
    shade.OnMenuCommand(100);
    EXPECT_EQ(shade.closes, 1);
    shade.OnCrossing(true);
    EXPECT_EQ(shade.GetState(), YPT_SHADE_OUTSIDE);
    EXPECT_EQ(shade.cursors.back(), 0u);
    shade.OnCrossing(false);
    EXPECT_EQ(shade.cursors.back(), 1u);
}
} // namespace
