// Interaction objects and operations of the model: the stroke builder and
// erasing along a path.
#include <cmath>

#include "ObjectModelTestSupport.h"
#include "yom/YOMInteraction.h"

namespace
{
using yomtest::EventLog;
using yomtest::ModelTest;

class InteractionTest : public ModelTest
{
protected:
    // A stroke along y = 100 from x = 0 to 200, a point every 10 units, the
    // point at x taken at time x.
    YDKPtr<YOMObject> Line()
    {
        std::vector<YOSPOINT> points;
        std::vector<uint32_t> times;
        for (int i = 0; i <= 20; ++i)
        {
            points.push_back(YOSPOINT{float(i * 10), 100.0f});
            times.push_back(uint32_t(i * 10));
        }
        YDKPtr<YOMObject> stroke;
        Factory()->CreateStroke(nullptr, 0, 100, 200, 100, 0.0f, points.data(), 21, 4.0f, 0xFF112233u, 0,
                                YOM_COLOR_NONE, 200, &stroke);
        stroke->SetPoints(points.data(), 21, times.data());
        stroke->SetMetadata(L"NAME", String(L"ink"), 0);
        return stroke;
    }
    // The points of a stroke in page coordinates (its own turned about its
    // box's centre).
    static std::vector<YOSPOINT> PagePoints(YOMObject* stroke)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        stroke->GetGeometry(&a, &b, &angle);
        const double cx = (a.x + b.x) / 2.0, cy = (a.y + b.y) / 2.0;
        const double r = angle * 3.14159265358979323846 / 180.0;
        std::vector<YOSPOINT> out;
        for (uint32_t i = 0; i < stroke->GetPointCount(); ++i)
        {
            const YOSPOINT p = stroke->GetPoints()[i];
            const double x = p.x - cx, y = p.y - cy;
            out.push_back(YOSPOINT{float(cx + x * std::cos(r) - y * std::sin(r)),
                                   float(cy + x * std::sin(r) + y * std::cos(r))});
        }
        return out;
    }
    static void ExpectNear(YOSPOINT actual, float x, float y)
    {
        EXPECT_NEAR(actual.x, x, 0.01) << "x";
        EXPECT_NEAR(actual.y, y, 0.01) << "y";
    }
};

TEST_F(InteractionTest, StrokeBuilderDropsClosePointsKeepsTheEndAndTimes)
{
    YDKPtr<YOMStrokeBuilder> builder;
    ASSERT_TRUE(Factory()->CreateStrokeBuilder(nullptr, 0xFF000000u, 255, 0, 0, &builder));
    ASSERT_TRUE(builder->SetWidth(60.0f));
    YDKPtr<YOMObject> none;
    EXPECT_FALSE(builder->Move(1, 1, 1));
    EXPECT_FALSE(builder->End(1, 1, 1, &none));
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(builder->SetWidth(0.0f));
    EXPECT_FALSE(builder->SetTransparency(256));

    ASSERT_TRUE(builder->Begin(10, 20, 5000));
    EXPECT_FALSE(builder->Begin(0, 0, 5000)) << "a stroke is open";
    for (uint32_t i = 1; i < 1000; ++i)
        ASSERT_TRUE(builder->Move(10.2f, 20.1f, 5000 + i));
    EXPECT_EQ(builder->GetPointCount(), 1u);
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(builder->End(10, 20, 6000, &stroke));
    EXPECT_FALSE(builder->IsOpen());
    EXPECT_EQ(stroke->GetType(), YOM_OBJECT_STROKE);
    ASSERT_EQ(stroke->GetPointCount(), 2u);
    EXPECT_EQ(stroke->GetTimes()[0], 0u);
    EXPECT_EQ(stroke->GetTimes()[1], 1000u);
    EXPECT_EQ(stroke->GetLineWidth(), 60.0f);
    EXPECT_EQ(stroke->GetLineColor(), 0xFF000000u);
    EXPECT_EQ(stroke->GetTransparency(), 255u);
    YDKPtr<YOMInkStroke> ink;
    EXPECT_TRUE(stroke.QueryInterface(ink)) << "strokes answer YOMInkStroke";

    // Steps of 0.5 and more are kept; the tick counter may wrap.
    builder->SetColor(0xFF00FF00u);
    builder->SetTransparency(128);
    ASSERT_TRUE(builder->Begin(0, 0, 0xFFFFFFF0u));
    builder->Move(0.4f, 0, 0xFFFFFFF8u);
    builder->Move(0.5f, 0, 0x00000010u);
    builder->Move(3, 4, 0x00000020u);
    YDKPtr<YOMObject> second;
    ASSERT_TRUE(builder->End(3, 4.2f, 0x00000030u, &second));
    ASSERT_EQ(second->GetPointCount(), 4u);
    const uint32_t times[] = {0, 0x20, 0x30, 0x40};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(second->GetTimes()[i], times[i]) << i;
    EXPECT_EQ(second->GetLineColor(), 0xFF00FF00u);
    EXPECT_EQ(second->GetTransparency(), 128u);
    YOSPOINT a{}, b{};
    float angle = 1;
    second->GetGeometry(&a, &b, &angle);
    ExpectNear(a, 0, 0);
    ExpectNear(b, 3, 4.2f);
    EXPECT_EQ(angle, 0.0f);
}

struct EraseCase
{
    const char* name;
    std::vector<YOSPOINT> path;
    float radius;
    // The expected strokes by their first and last page points.
    std::vector<std::pair<YOSPOINT, YOSPOINT>> runs;
};

TEST_F(InteractionTest, ErasingCutsStrokesIntoTheRunsLeft)
{
    const std::vector<EraseCase> cases = {
        {"through the middle", {{100, 50}, {100, 150}}, 5, {{{0, 100}, {95, 100}}, {{105, 100}, {200, 100}}}},
        {"at an end", {{0, 50}, {0, 150}}, 15, {{{15, 100}, {200, 100}}}},
        {"one point", {{50, 100}}, 10, {{{0, 100}, {40, 100}}, {{60, 100}, {200, 100}}}},
        {"covering all", {{-10, 100}, {210, 100}}, 10, {}},
        {"missing", {{0, 300}, {200, 300}}, 10, {{{0, 100}, {200, 100}}}},
    };
    for (const EraseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        YDKPtr<YOMObject> stroke = Line();
        const uint32_t id = stroke->GetId();
        YDKPtr<YOMObject> rect = Rect(90, 90);
        YDKPtr<YOMObject> layer = Layer({rect, stroke});
        YDKPtr<YOMPage> page = Page({layer});
        YDKPtr<YOMDocument> document = Document({page});
        YDKPtr<YOSObject> before;
        layer->Clone(&before);

        ASSERT_TRUE(page->EraseAlong(c.path.data(), uint32_t(c.path.size()), c.radius));
        ASSERT_EQ(layer->GetChildCount(), 1 + c.runs.size());
        EXPECT_EQ(Child(layer, 0).Get(), rect.Get()) << "other kinds stay";
        for (size_t k = 0; k < c.runs.size(); ++k)
        {
            YDKPtr<YOMObject> piece = Child(layer, uint32_t(1 + k));
            const std::vector<YOSPOINT> points = PagePoints(piece);
            ExpectNear(points.front(), c.runs[k].first.x, c.runs[k].first.y);
            ExpectNear(points.back(), c.runs[k].second.x, c.runs[k].second.y);
            EXPECT_EQ(piece->GetLineWidth(), 4.0f);
            EXPECT_EQ(piece->GetLineColor(), 0xFF112233u);
            EXPECT_EQ(piece->GetTransparency(), 200u);
            YDKPtr<YOSObject> name;
            EXPECT_TRUE(piece->GetMetadata(L"NAME", &name));
            ASSERT_NE(piece->GetTimes(), nullptr);
            // Times follow the points: the point at x was taken at x.
            EXPECT_NEAR(double(piece->GetTimes()[0]), points.front().x, 1.0);
            EXPECT_NEAR(double(piece->GetTimes()[piece->GetPointCount() - 1]), points.back().x, 1.0);
            if (c.path[0].y == 300)
                EXPECT_EQ(piece->GetId(), id) << "a stroke missed stays as it is";
            else
                EXPECT_NE(piece->GetId(), id);
        }
        // One undo step puts back what was.
        if (c.path[0].y != 300)
        {
            ASSERT_TRUE(document->Undo());
            EXPECT_EQ(layer->Compare(before), 0);
            EXPECT_EQ(Child(layer, 1).Get(), stroke.Get());
            EXPECT_FALSE(document->CanUndo());
            EXPECT_TRUE(document->Redo());
            EXPECT_EQ(layer->GetChildCount(), 1 + c.runs.size());
        }
        else
            EXPECT_FALSE(document->CanUndo());
    }
}

TEST_F(InteractionTest, ErasingFollowsTurnedAndScaledStrokesAndGroups)
{
    // Turned a quarter about (100, 100): the stroke runs down x = 100.
    YDKPtr<YOMObject> turned = Line();
    turned->SetGeometry(YOSPOINT{0, 100}, YOSPOINT{200, 100}, 90.0f);
    // Stretched to twice the length.
    YDKPtr<YOMObject> scaled = Line();
    scaled->SetBounds(0, 100, 400, 100, 0.0f);
    scaled->Offset(0, 200);
    YDKPtr<YOMObject> layer = Layer({turned, scaled});
    YDKPtr<YOMPage> page = Page({layer});
    YDKPtr<YOMDocument> document = Document({page});

    const YOSPOINT across[] = {{50, 100}, {150, 100}};
    ASSERT_TRUE(page->EraseAlong(across, 2, 5));
    ASSERT_EQ(layer->GetChildCount(), 3u);
    std::vector<YOSPOINT> first = PagePoints(Child(layer, 0));
    std::vector<YOSPOINT> second = PagePoints(Child(layer, 1));
    ExpectNear(first.front(), 100, 0);
    ExpectNear(first.back(), 100, 95);
    ExpectNear(second.front(), 100, 105);
    ExpectNear(second.back(), 100, 200);
    EXPECT_NEAR(Child(layer, 0)->GetBoundingRect().top, -2.0f, 0.01);

    const YOSPOINT down[] = {{300, 250}, {300, 350}};
    ASSERT_TRUE(layer->EraseAlong(down, 2, 10));
    ASSERT_EQ(layer->GetChildCount(), 4u);
    ExpectNear(PagePoints(Child(layer, 2)).back(), 290, 300);
    ExpectNear(PagePoints(Child(layer, 3)).front(), 310, 300);

    // In a group moved by (1000, 0) the path is read in page coordinates.
    YDKPtr<YOMObject> inner = Line();
    YDKPtr<YOMObject> group = Group({inner});
    group->Offset(1000, 0);
    const YOSPOINT cut[] = {{1100, 50}, {1100, 150}};
    ASSERT_TRUE(group->EraseAlong(cut, 2, 5));
    ASSERT_EQ(group->GetChildCount(), 2u);
    YOSPOINT a{}, b{};
    float angle = 0;
    ASSERT_TRUE(group->GetChildBounds(Child(group, 0)->GetId(), &a, &b, &angle));
    EXPECT_NEAR(b.x, 1095, 0.01);
}

TEST_F(InteractionTest, ErasingIsOneStepWithARemoveAndAnAddPerStroke)
{
    YDKPtr<YOMObject> stroke = Line();
    YDKPtr<YOMObject> layer = Layer({stroke});
    YDKPtr<YOMPage> page = Page({layer});
    YDKPtr<YOMDocument> document = Document({page});
    EventLog log(document);
    log.Name(layer, "layer");
    log.Name(stroke, "s");
    const YOSPOINT path[] = {{100, 0}, {100, 200}};
    ASSERT_TRUE(page->EraseAlong(path, 2, 5));
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "edit 1/1 layer s");
    EXPECT_EQ(log.lines[1].substr(0, 14), "edit 1/0 layer");
    EXPECT_EQ(log.lines[2].substr(0, 14), "edit 1/0 layer");
    ASSERT_TRUE(document->Undo());
    EXPECT_FALSE(document->CanUndo());
}

TEST_F(InteractionTest, ErasingRefusesBadInputAndChangesNothing)
{
    YDKPtr<YOMObject> stroke = Line();
    YDKPtr<YOMObject> layer = Layer({stroke});
    YDKPtr<YOMPage> page = Page({layer});
    YDKPtr<YOMDocument> document = Document({page});
    const YOSPOINT path[] = {{100, 0}, {100, 200}};
    const YOSPOINT bad[] = {{100, 0}, {NAN, 200}};
    EXPECT_FALSE(page->EraseAlong(path, 2, 0));
    EXPECT_FALSE(page->EraseAlong(path, 2, -1));
    EXPECT_FALSE(page->EraseAlong(path, 2, NAN));
    EXPECT_FALSE(page->EraseAlong(nullptr, 2, 5));
    EXPECT_FALSE(page->EraseAlong(path, 0, 5));
    EXPECT_FALSE(page->EraseAlong(bad, 2, 5));
    EXPECT_FALSE(stroke->EraseAlong(path, 2, 5)) << "a stroke holds no strokes";
    EXPECT_FALSE(document->EraseAlong(path, 2, 5));
    EXPECT_EQ(Child(layer, 0).Get(), stroke.Get());
    EXPECT_FALSE(document->CanUndo());
    // Outside a document erasing works and records nothing.
    YDKPtr<YOMObject> loose = Layer({Line()});
    EXPECT_TRUE(loose->EraseAlong(path, 2, 5));
    EXPECT_EQ(loose->GetChildCount(), 2u);
}
} // namespace
