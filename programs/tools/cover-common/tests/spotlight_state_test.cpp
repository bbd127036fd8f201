// The spotlight's geometry and pointer state machine without a window: a
// cover of the test's own records what the machine asks of the window.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "YPTSpotlightToolCommon.h"

namespace
{
class RecordingCover : public YPTSpotlightToolCommon
{
public:
    // The body runs after the field initialisers, so an override reached from these calls finds
    // its counters at zero. UpdateLayout comes last because the half sizes depend on the sizes and
    // screen extent set before it.
    explicit RecordingCover(const YPTSpotlightStored& stored = {}, float width = 1920, float height = 1080)
    {
        LoadStored(stored);
        SetScreenExtent(width, height);
        SetCentre(width / 2, height / 2);
        UpdateLayout();
    }
    bool Show() override { return true; }
    void Close() override { ++closes; }
    void ShowMenu(const YOSPOINT& point) override { menus.push_back(point); }
    void RebuildShape() override { ++rebuilds; }
    // On the ring: inside the outer outline (an ellipse or a box here).
    bool HitTest(const YOSPOINT& point) override
    {
        // Offsets are scaled by the outer half sizes, so 1 is the outline on either axis. The
        // hole's inside counts as a hit too; the tests that resize press between hole and outline.
        const double dx = (point.x - GetCentre().x) / GetHalfWidth();
        const double dy = (point.y - GetCentre().y) / GetHalfHeight();
        if (GetShape() == 5 || GetShape() == 6)
            return std::fabs(dx) <= 1 && std::fabs(dy) <= 1;
        return dx * dx + dy * dy <= 1;
    }
    void UpdateHole(const YOSPOINT* oldCentre, uint32_t, uint32_t) override
    {
        ++holeUpdates;
        movedFromCentre = oldCentre != nullptr;
    }
    void SetScreenSize(const YOSSIZE&) override {}
    bool ApplyOpacity() override
    {
        ++opacityApplied;
        return true;
    }
    bool SelectPainter(uint32_t shape) override { return shape >= 1 && shape <= 6; }
    void SetMoveBounds(const YOSRECT* bounds) override
    {
        // Null lifts the limit. lastBounds then keeps the previous rectangle, so only hasBounds
        // tells whether one is in force.
        hasBounds = bounds != nullptr;
        if (bounds != nullptr)
            lastBounds = *bounds;
    }
    void SetCursor(uint32_t zone) override { cursors.push_back(zone); }
    bool IsKeyDown(uint32_t code) override { return code == YPT_PROPORTION_KEY && proportionKey; }

    void Drag(YOSPOINT from, YOSPOINT to)
    {
        // The motion before the press lets the machine find the zone as with a real pointer; the
        // way to the end is one jump without steps between.
        OnPointerMotion(from);
        OnPrimaryPress(from);
        OnPointerMotion(to);
        OnPrimaryRelease(to);
    }

    int closes = 0;
    int rebuilds = 0;
    int holeUpdates = 0;
    int opacityApplied = 0;
    bool movedFromCentre = false;
    bool hasBounds = false;
    bool proportionKey = false;
    YOSRECT lastBounds{};
    std::vector<YOSPOINT> menus;
    std::vector<uint32_t> cursors;
};

// Sizes are hundredths of the shorter screen side: 50 on 1080 is a hole 540 pixels across.
// Transparency stays unset, so its default applies.
YPTSpotlightStored Stored(int shape, int sizeX, int sizeY)
{
    YPTSpotlightStored stored;
    stored.shape = shape;
    stored.sizeX = sizeX;
    stored.sizeY = sizeY;
    return stored;
}

TEST(SpotlightGeometry, HalfSizesAndRingFollowTheShorterScreenSide)
{
    // The half sizes include the ring: 0.5 x 1080 / 2 = 270, plus a border of 10 is 280, and plus
    // shape 4's border of 28 is 298.
    const struct
    {
        int shape;
        uint32_t border;
        uint32_t half;
    } cases[] = {{1, 10, 280}, {2, 10, 280}, {4, 28, 298}, {5, 10, 280}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shape);
        RecordingCover cover(Stored(c.shape, 50, 50));
        EXPECT_EQ(cover.GetBorder(), c.border);
        EXPECT_EQ(cover.GetHalfWidth(), c.half);
        EXPECT_EQ(cover.GetHalfHeight(), c.half);
    }
    // A screen too small for a ring: none.
    RecordingCover tiny(Stored(1, 10, 10), 90, 90);
    EXPECT_EQ(tiny.GetBorder(), 0u);
}

TEST(SpotlightSettings, StoredValuesAreTakenWithinTheirRanges)
{
    // A size out of range goes to the nearest limit (5000 to 0.9, -4 to 0.1), while a shape or
    // transparency out of range falls back to its default, 1 or 0.9. Transparency runs to 255 and
    // comes out in tenths: 178 / 255 = 0.698 is taken as 0.7.
    const struct
    {
        std::optional<int32_t> shape, sizeX, transparency;
        uint32_t wantShape;
        double wantSizeX, wantOpacity;
    } cases[] = {
        {{}, {}, {}, 1, 0.3, 0.9},
        {3, 70, 229, 3, 0.7, 0.9},
        {6, 25, 178, 6, 0.25, 0.7},
        {0, 5000, 256, 1, 0.9, 0.9},
        {7, -4, -1, 1, 0.1, 0.9},
        {4, 90, 255, 4, 0.9, 1.0},
    };
    for (const auto& c : cases)
    {
        RecordingCover cover;
        YPTSpotlightStored stored;
        stored.shape = c.shape;
        stored.sizeX = c.sizeX;
        stored.transparency = c.transparency;
        cover.LoadStored(stored);
        EXPECT_EQ(cover.GetShape(), c.wantShape);
        EXPECT_DOUBLE_EQ(cover.GetSizeX(), c.wantSizeX);
        EXPECT_DOUBLE_EQ(cover.GetOpacity(), c.wantOpacity);
    }
    RecordingCover cover(Stored(5, 40, 60));
    const YPTSpotlightStored back = cover.MakeStored();
    EXPECT_EQ(*back.shape, 5);
    EXPECT_EQ(*back.sizeX, 40);
    EXPECT_EQ(*back.sizeY, 60);
    // Transparency was not given, so the default is written: 0.9 x 255 = 229.5, cut to 229, which
    // the table above reads back as 0.9.
    EXPECT_EQ(*back.transparency, 229);
}

TEST(SpotlightMenu, ShapesSizesAndOpacities)
{
    RecordingCover cover(Stored(5, 40, 60));
    cover.OnMenuCommand(205);
    EXPECT_EQ(cover.GetShape(), 6u);
    EXPECT_DOUBLE_EQ(cover.GetSizeX(), 0.4);
    EXPECT_DOUBLE_EQ(cover.GetSizeY(), 0.6);
    // The mean size already: nothing to do.
    const int updates = cover.holeUpdates;
    // 302 asks for 0.5, and (0.4 + 0.6) / 2 is 0.5, so the unequal sizes must survive.
    cover.OnMenuCommand(302);
    EXPECT_EQ(cover.holeUpdates, updates);
    EXPECT_DOUBLE_EQ(cover.GetSizeY(), 0.6);
    // Shape 1 ends with one size for both axes, so 0.4 and 0.6 become their mean.
    cover.OnMenuCommand(200);
    EXPECT_EQ(cover.GetShape(), 1u);
    EXPECT_DOUBLE_EQ(cover.GetSizeX(), 0.5);
    EXPECT_DOUBLE_EQ(cover.GetSizeY(), 0.5);
    cover.OnMenuCommand(304);
    EXPECT_DOUBLE_EQ(cover.GetSizeX(), 0.9);
    cover.OnMenuCommand(403);
    EXPECT_DOUBLE_EQ(cover.GetOpacity(), 0.7);
    EXPECT_EQ(cover.opacityApplied, 1);
    // The setters refuse a value out of range, where LoadStored replaces it.
    EXPECT_FALSE(cover.SetOpacity(1.5));
    EXPECT_FALSE(cover.SetSize(0.05));
    EXPECT_FALSE(cover.SetShape(7));
    cover.OnMenuCommand(305);
    cover.OnMenuCommand(99);
    EXPECT_EQ(cover.closes, 0);
    cover.OnMenuCommand(100);
    EXPECT_EQ(cover.closes, 1);
}

TEST(SpotlightPointer, RectangleRingDragsResizeBySide)
{
    // 0.4 x 0.6 on 1080: outer half sizes 226 x 334, ring 10.
    const struct
    {
        const char* name;
        YOSPOINT from, to;
        bool key;
        bool widthChanges, heightChanges;
    } cases[] = {
        {"upper side", {980, 210}, {980, 160}, false, false, true},
        {"left side", {736, 520}, {700, 520}, false, true, false},
        {"corner", {1180, 210}, {1230, 160}, false, true, true},
        {"corner, key held", {1180, 210}, {1235, 127.5}, true, true, true},
    };
    // From the centre at 960, 540 the presses lie 330 up or 224 left, within the ring's bands of
    // 324 to 334 and 216 to 226; the corner press lies in both. With the key held, 220 and 330
    // grow to 275 and 412.5, both by 1.25.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingCover cover(Stored(5, 40, 60));
        ASSERT_EQ(cover.GetHalfWidth(), 226u);
        ASSERT_EQ(cover.GetHalfHeight(), 334u);
        cover.proportionKey = c.key;
        cover.OnPointerMotion(c.from);
        cover.OnPrimaryPress(c.from);
        EXPECT_EQ(cover.GetState(), YPT_SPOTLIGHT_RESIZING);
        cover.OnPointerMotion(c.to);
        // Compared exactly: a size whose side is not dragged must keep its very value.
        EXPECT_EQ(cover.GetSizeX() != 0.4, c.widthChanges);
        EXPECT_EQ(cover.GetSizeY() != 0.6, c.heightChanges);
        if (c.key)
        {
            EXPECT_NEAR(cover.GetSizeX() / cover.GetSizeY(), 0.4 / 0.6, 1e-6);
        }
        cover.OnPrimaryRelease(c.to);
        EXPECT_EQ(cover.GetState(), YPT_SPOTLIGHT_IDLE);
    }
    // The upper side: the grabbed point stays under the pointer.
    RecordingCover cover(Stored(5, 40, 60));
    cover.Drag({980, 210}, {980, 160});
    // The press is 330 from the centre, the outline 334. At 380 the outline goes to 380 x 334 /
    // 330 = 384.6; doubled, less the ring of 10 on both sides, that is 749.2, cut to 749 pixels.
    EXPECT_DOUBLE_EQ(cover.GetSizeY(), std::trunc(2 * 380 / (330.0 / 334) - 20) / 1080);
}

TEST(SpotlightPointer, SizesStayWithinTheirRangeHoweverFarTheRingIsDragged)
{
    RecordingCover cover(Stored(1, 50, 50));
    // The ring's right side, then far beyond the screen.
    cover.Drag({1235, 541}, {9000, 541});
    EXPECT_DOUBLE_EQ(cover.GetSizeX(), 0.9);
    EXPECT_DOUBLE_EQ(cover.GetSizeY(), 0.9);
    EXPECT_EQ(cover.GetZone(), 3u);
    // Read anew because the ring has moved: 0.9 x 540 + 10 = 496, so the next press, 493 from the
    // centre, lands between 486 and 496.
    const uint32_t half = cover.GetHalfWidth();
    cover.Drag({960.0f + half - 3, 541}, {961, 541});
    EXPECT_DOUBLE_EQ(cover.GetSizeX(), 0.1);
}

TEST(SpotlightPointer, MovingCarriesTheHoleAndStopsWithTheCentreOnTheEdge)
{
    RecordingCover cover(Stored(1, 30, 30));
    cover.OnPrimaryPress({100, 100});
    EXPECT_EQ(cover.GetState(), YPT_SPOTLIGHT_MOVING);
    ASSERT_TRUE(cover.hasBounds);
    // The bounds limit the pointer, not the centre. Pressed 860 left of and 440 above the centre,
    // it may go to 1920 - 860 = 1060 and 1080 - 440 = 640; on the left, -860 is cut to the
    // screen's 0.
    EXPECT_FLOAT_EQ(cover.lastBounds.left, 0);
    EXPECT_FLOAT_EQ(cover.lastBounds.right, 1060);
    EXPECT_FLOAT_EQ(cover.lastBounds.bottom, 640);
    cover.OnPointerMotion({200, 150});
    EXPECT_FLOAT_EQ(cover.GetCentre().x, 1060);
    EXPECT_FLOAT_EQ(cover.GetCentre().y, 590);
    EXPECT_TRUE(cover.movedFromCentre);
    // This point lies outside the bounds handed to the window, so the machine has to limit the
    // centre itself.
    cover.OnPointerMotion({-5000, 9000});
    EXPECT_FLOAT_EQ(cover.GetCentre().x, 0);
    EXPECT_FLOAT_EQ(cover.GetCentre().y, 1080);
    // The secondary button ends the move and opens the menu where it is.
    cover.OnSecondaryRelease({5, 6});
    EXPECT_EQ(cover.GetState(), YPT_SPOTLIGHT_IDLE);
    EXPECT_FALSE(cover.hasBounds);
    ASSERT_EQ(cover.menus.size(), 1u);
    EXPECT_FLOAT_EQ(cover.menus[0].x, 5);
}

TEST(SpotlightPointer, LeavingAndEnteringTheCover)
{
    RecordingCover cover;
    cover.OnPointerMotion({10, 10});
    EXPECT_EQ(cover.GetZone(), 1u);
    cover.OnCrossing(true, {10, 10});
    EXPECT_EQ(cover.GetState(), YPT_SPOTLIGHT_OUTSIDE);
    EXPECT_EQ(cover.GetZone(), 0u);
    cover.OnCrossing(false, {10, 10});
    EXPECT_EQ(cover.GetState(), YPT_SPOTLIGHT_IDLE);
    EXPECT_EQ(cover.GetZone(), 1u);
    // One cursor for each change of zone: on the cover, gone, and back.
    EXPECT_EQ(cover.cursors, (std::vector<uint32_t>{1, 0, 1}));
}
} // namespace
