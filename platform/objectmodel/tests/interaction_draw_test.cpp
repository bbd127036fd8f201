// What interaction objects draw, probed on off-screen pictures: a
// selection's frame and handles, and the live shapes of tools inside the
// repaint box they report.
#include <cmath>
#include <vector>

#include "DrawTestSupport.h"
#include "YGSLinePath.h"
#include "yom/YOMInteraction.h"

namespace
{
using yomtest::DrawTest;
using yomtest::Near;

// All three are opaque and each sets one colour channel alone, so a pixel tells which part painted
// it: blue the frame, red the size handles, green the turn handle.
constexpr uint32_t kFrame = 0xFF0000FFu;
constexpr uint32_t kHandle = 0xFFFF0000u;
constexpr uint32_t kTurn = 0xFF00FF00u;

class InteractionDrawTest : public DrawTest
{
};

TEST_F(InteractionDrawTest, SelectionsDrawTheirFrameAndHandlesInTheirColours)
{
    YDKPtr<YOMObject> member;
    Factory()->CreateRectangle(nullptr, 20, 40, 120, 100, 0.0f, 1.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &member);
    YDKPtr<YOMObject> layer = Layer({member});
    YDKPtr<YOMPage> page = Page({layer});
    YDKPtr<YOMDocument> document = Document({page});
    YDKPtr<YOMObject> selection;
    ASSERT_TRUE(Factory()->CreateSelection(nullptr, 8, kFrame, YOM_COLOR_NONE, kHandle, kTurn, document, &selection));
    ASSERT_TRUE(selection->AddChild(member));

    YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 200);
    ASSERT_TRUE(selection->Draw(graphics, 0));
    graphics->EndDraw();
    // The probes follow from the member's box, (20, 40) to (120, 100): (20, 40) is its top left
    // corner, (121, 102) lies within the bottom right handle. The turn handle is sought at x 70,
    // half way between 20 and 120, and 20 pixels above the top edge.
    EXPECT_TRUE(Near(At(graphics, 20, 40), kHandle, 2)) << At(graphics, 20, 40);
    EXPECT_TRUE(Near(At(graphics, 121, 102), kHandle, 2)) << At(graphics, 121, 102);
    // Edged in the frame's colour, so that they show on any page.
    EXPECT_TRUE(Near(At(graphics, 123, 102), kFrame, 2)) << At(graphics, 123, 102);
    EXPECT_TRUE(Near(At(graphics, 121, 103), kFrame, 2)) << At(graphics, 121, 103);
    EXPECT_TRUE(Near(At(graphics, 70, 20), kTurn, 2)) << At(graphics, 70, 20);
    // x 45 lies between the corner handle at 20 and the top middle one at 70, so the blue found
    // here comes from the frame line itself.
    const yomtest::Rgba edge = At(graphics, 45, 40);
    EXPECT_GT(edge.a, 100) << edge;
    EXPECT_GT(edge.b, 200) << edge;
    EXPECT_EQ(At(graphics, 70, 70).a, 0) << "the member is not drawn";

    // Frame only: no handles.
    ASSERT_TRUE(selection->SetSelectionMode(YOM_SELECTION_MODE_FRAME));
    // A new picture is needed: the handles drawn above would remain in the old one and hide
    // whether this mode leaves them out.
    YDKPtr<YGSOffScreenGraphics> frame = OffScreen(200, 200);
    ASSERT_TRUE(selection->Draw(frame, 0));
    frame->EndDraw();
    EXPECT_EQ(At(frame, 70, 20).a, 0);
    EXPECT_FALSE(Near(At(frame, 23, 43), kHandle, 40)) << At(frame, 23, 43);
    EXPECT_GT(At(frame, 45, 40).b, 200);
}

TEST_F(InteractionDrawTest, TheFrameOfAMemberTurnedWithItIsDrawnTurned)
{
    YDKPtr<YOMObject> turned, other;
    Factory()->CreateRectangle(nullptr, 40, 60, 120, 110, 30.0f, 1.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &turned);
    Factory()->CreateRectangle(nullptr, 150, 150, 180, 180, 0.0f, 1.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &other);
    YDKPtr<YOMObject> layer = Layer({turned, other});
    YDKPtr<YOMPage> page = Page({layer});
    YDKPtr<YOMDocument> document = Document({page});
    YDKPtr<YOMObject> selection;
    ASSERT_TRUE(Factory()->CreateSelection(nullptr, 8, kFrame, YOM_COLOR_NONE, kHandle, kTurn, document, &selection));
    ASSERT_TRUE(selection->AddChildren(List({turned, other}), 1));
    ASSERT_TRUE(selection->SetChildFlags(turned, YOM_SELECTION_FOLLOW_ROTATION));
    selection->SetDragging(1);

    YOSPOINT handles[YOM_HANDLE_COUNT];
    ASSERT_TRUE(turned->GetHandlePoints(nullptr, handles));
    YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 200);
    ASSERT_TRUE(selection->Draw(graphics, 0));
    graphics->EndDraw();
    // Handles count clockwise from the top left, so the even ones are the corners. They come from
    // the member itself, which sets the selection's drawing against the member's own turned
    // geometry; turned corners fall between pixels, hence the rounding.
    for (const uint32_t i : {0u, 2u, 4u, 6u})
    {
        const int x = int(std::lround(handles[i].x)), y = int(std::lround(handles[i].y));
        EXPECT_TRUE(Near(At(graphics, x, y), kHandle, 2)) << i << " " << At(graphics, x, y);
    }
    // The joined box of both members would end at (180, 180), the far corner of the upright one,
    // and would show a handle there.
    EXPECT_EQ(At(graphics, 180, 180).a, 0) << "no frame around both members";
}

TEST_F(InteractionDrawTest, BrushStrokesAreThinnerWhereDrawnFaster)
{
    // Slowly from x 20 to 100, fast on to 180.
    const YOSPOINT points[] = {{20, 50}, {100, 50}, {180, 50}};
    // Both segments are 80 units long, so the times alone set their speeds: 80 in 800 ticks is 0.1
    // a tick, 80 in 10 ticks is 8 a tick, fast enough to reach the thinnest scale.
    const uint32_t times[] = {0, 800, 810};
    // Counts the pixels of one column that are more than half covered, which for a level stroke is
    // its width to within about a pixel. The columns asked for, 60 and 140, are the middles of the
    // segments, away from the joint at 100.
    auto thickness = [](YGSOffScreenGraphics* graphics, int x) {
        int inked = 0;
        for (int y = 0; y < 100; ++y)
            inked += At(graphics, x, y).a > 128 ? 1 : 0;
        return inked;
    };
    for (const uint32_t kind : {0u, YOM_STROKE_BRUSH})
    {
        SCOPED_TRACE(kind);
        YDKPtr<YOMObject> stroke;
        ASSERT_TRUE(Factory()->CreateStroke(nullptr, 20, 50, 180, 50, 0.0f, points, 3, 12.0f, 0xFF000000u, 0,
                                            YOM_COLOR_NONE, 255, &stroke));
        // CreateStroke takes points without times, so the same points are set again with theirs; a
        // brush's width depends on both.
        ASSERT_TRUE(stroke->SetPoints(points, 3, times));
        ASSERT_TRUE(stroke->SetAuxValues(kind, 0));
        YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 100);
        ASSERT_TRUE(stroke->Draw(graphics, 0));
        graphics->EndDraw();
        const int slow = thickness(graphics, 60), fast = thickness(graphics, 140);
        EXPECT_NEAR(slow, kind == 0 ? 12.0f : 12 * YOMBrushScale(80, 800), 1.5);
        if (kind == 0)
            EXPECT_EQ(slow, fast);
        else
            EXPECT_NEAR(fast, 12 * YOM_BRUSH_THINNEST, 1.5);
    }

    // Translucent, its segments do not darken where they meet.
    const uint32_t even[] = {0, 800, 1600};
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(Factory()->CreateStroke(nullptr, 20, 50, 180, 50, 0.0f, points, 3, 12.0f, 0xFF000000u, 0,
                                        YOM_COLOR_NONE, 128, &stroke));
    ASSERT_TRUE(stroke->SetPoints(points, 3, even));
    ASSERT_TRUE(stroke->SetAuxValues(YOM_STROKE_BRUSH, 0));
    YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 100);
    ASSERT_TRUE(stroke->Draw(graphics, 0));
    graphics->EndDraw();
    // Segments blended one by one would lie double at this joint and give about 128 + 128 * 127 /
    // 255 = 192, far outside the tolerance of 4.
    EXPECT_NEAR(At(graphics, 100, 50).a, At(graphics, 60, 50).a, 4) << At(graphics, 100, 50);
    EXPECT_NEAR(At(graphics, 60, 50).a, 128, 4);
}

// A brush stroke of a million points draws as a few thousand pieces, each
// as wide as the pen's speed along the points it spans, and still reaches
// from its first point to its last.
TEST_F(InteractionDrawTest, ABrushStrokeOfAMillionPointsDrawsInBoundedPieces)
{
    std::vector<YOSPOINT> points(1000000);
    std::vector<uint32_t> times(points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        // x creeps by 0.00016 a point while y flips between 40 and 60, so neighbours are 20 units
        // and one tick apart. The last index is odd, so the stroke ends at y 60.
        points[i] = YOSPOINT{20 + 160 * float(i) / float(points.size()), float(i % 2 == 0 ? 40 : 60)};
        times[i] = uint32_t(i);
    }
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(Factory()->CreateStroke(nullptr, 20, 40, 180, 60, 0.0f, points.data(), uint32_t(points.size()), 4.0f,
                                        0xFF000000u, 0, YOM_COLOR_NONE, 255, &stroke));
    ASSERT_TRUE(stroke->SetPoints(points.data(), uint32_t(points.size()), times.data()));
    ASSERT_TRUE(stroke->SetAuxValues(YOM_STROKE_BRUSH, 0));
    YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(200, 100);
    // Only the difference in the count belongs to this draw. Going from point to point would
    // stroke 999,999 segments.
    const uint64_t before = YGSStrokedSegments();
    ASSERT_TRUE(stroke->Draw(graphics, 0));
    graphics->EndDraw();
    EXPECT_LE(YGSStrokedSegments() - before, 4096u);
    EXPECT_GT(At(graphics, 21, 40).a, 100);
    EXPECT_GT(At(graphics, 178, 60).a + At(graphics, 178, 40).a, 100);
}

TEST_F(InteractionDrawTest, ToolsInkOnlyInsideTheirRepaintBox)
{
    // GetBounds and the picture share this transform, so box and pixels are in the same units.
    // Doubled, the drag spans 60 to 200 by 60 to 160, which leaves room in the picture for stray
    // ink to show.
    YDKPtr<YOSTransform> zoom = Scaling(2);
    for (uint32_t kind : {YOM_OBJECT_LINE, YOM_OBJECT_RECTANGLE, YOM_OBJECT_ELLIPSE, YOM_OBJECT_STROKE})
    {
        SCOPED_TRACE(kind);
        YDKPtr<YOMToolObject> tool;
        if (kind == YOM_OBJECT_LINE)
            Factory()->CreateLineTool(6, 0xFF000000u, 0, YOM_LINE_END_START | YOM_LINE_END_END, 255, &tool);
        else if (kind == YOM_OBJECT_RECTANGLE)
            Factory()->CreateRectangleTool(6, 0xFF000000u, 0, 0xFF808080u, 255, &tool);
        else if (kind == YOM_OBJECT_ELLIPSE)
            Factory()->CreateEllipseTool(6, 0xFF000000u, 0, 0xFF808080u, 255, &tool);
        else
            Factory()->CreateInkTool(6, 0xFF000000u, 255, 0, 0, &tool);
        ASSERT_TRUE(tool->OnDown(30, 30, 0, 0, 0));
        ASSERT_TRUE(tool->OnMove(60, 45, 0, 0, 0));
        ASSERT_TRUE(tool->OnMove(100, 80, 0, 0, 0));
        const YOSRECT box = tool->GetBounds(zoom);
        YDKPtr<YGSOffScreenGraphics> graphics = OffScreen(300, 300);
        graphics->SetTransform(zoom);
        ASSERT_TRUE(tool->Draw(graphics, 0));
        graphics->EndDraw();
        int inked = 0, outside = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                if (At(graphics, x, y).a > 0)
                {
                    ++inked;
                    // The right and bottom edges are exclusive: a pixel at x equal to right is
                    // already outside.
                    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom)
                        ++outside;
                }
        // Without this a tool that draws nothing would pass the next check.
        EXPECT_GT(inked, 100);
        EXPECT_EQ(outside, 0) << box.left << " " << box.top << " " << box.right << " " << box.bottom;
    }
}
} // namespace
