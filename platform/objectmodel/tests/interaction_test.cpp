// Interaction objects and operations of the model: the stroke builder and
// erasing along a path.
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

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
        // 21 points, both ends included. Because time equals x, a test can read from a piece's
        // times where along the stroke it was cut.
        for (int i = 0; i <= 20; ++i)
        {
            points.push_back(YOSPOINT{float(i * 10), 100.0f});
            times.push_back(uint32_t(i * 10));
        }
        YDKPtr<YOMObject> stroke;
        Factory()->CreateStroke(nullptr, 0, 100, 200, 100, 0.0f, points.data(), 21, 4.0f, 0xFF112233u, 0,
                                YOM_COLOR_NONE, 200, &stroke);
        // The times can only be given here, as CreateStroke takes none. The metadata and the
        // uncommon colour and transparency are there to be found again on the pieces an eraser
        // leaves.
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
        // Degrees to radians, then a turn about the box's centre. For Line() turned by 90 the
        // centre is (100, 100); the first point, (0, 100), is (-100, 0) from it, turns to (0,
        // -100) and lands on (100, 0). A parent group's own offset is not added, so strokes in a
        // moved group need another way to be measured.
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
    // With no stroke open, Move and End answer false and End leaves its result null. The refused
    // width 0 and transparency 256 must leave the earlier values standing: the stroke below is
    // still 60 wide and 255 opaque.
    EXPECT_FALSE(builder->Move(1, 1, 1));
    EXPECT_FALSE(builder->End(1, 1, 1, &none));
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(builder->SetWidth(0.0f));
    EXPECT_FALSE(builder->SetTransparency(256));

    ASSERT_TRUE(builder->Begin(10, 20, 5000));
    EXPECT_FALSE(builder->Begin(0, 0, 5000)) << "a stroke is open";
    // (10.2, 20.1) is about 0.22 from the point at (10, 20), under the least step of 0.5, so all
    // 999 moves are dropped and the count stays at 1.
    for (uint32_t i = 1; i < 1000; ++i)
        ASSERT_TRUE(builder->Move(10.2f, 20.1f, 5000 + i));
    EXPECT_EQ(builder->GetPointCount(), 1u);
    YDKPtr<YOMObject> stroke;
    ASSERT_TRUE(builder->End(10, 20, 6000, &stroke));
    EXPECT_FALSE(builder->IsOpen());
    EXPECT_EQ(stroke->GetType(), YOM_OBJECT_STROKE);
    // End adds its point even where it equals the last one kept, so a pen held still still gives a
    // stroke of two points. Times count from Begin: 6000 - 5000 = 1000.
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
    // The start lies 16 ticks before the counter wraps. Unsigned subtraction carries the times
    // across: 0x10 - 0xFFFFFFF0 is 0x20. The move to 0.4 is dropped, the one to 0.5 is just far
    // enough, and the end, only 0.2 past (3, 4), is kept as an end always is, which makes four
    // points.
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
    // Set to 1 beforehand, so that the 0 expected below must have been written by GetGeometry.
    float angle = 1;
    second->GetGeometry(&a, &b, &angle);
    ExpectNear(a, 0, 0);
    ExpectNear(b, 3, 4.2f);
    EXPECT_EQ(angle, 0.0f);
}

// One pass of the eraser over the stroke that Line() makes, with what should be left of it in
// order along the stroke. An empty list of runs means the stroke is gone altogether.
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
    // The stroke is cut where the path's distance to its centre line equals the radius; its own
    // width of 4 is not added. A path across x = 100 with radius 5 therefore leaves ends at 95 and
    // 105, not 93 and 107. A single point erases a disc: at 50 with radius 10, from 40 to 60.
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
        // The rectangle reaches from (90, 90) to (140, 130), so the path through the middle passes
        // over it as well. It also stands first in the layer, which shows that the pieces take the
        // stroke's place behind it.
        YDKPtr<YOMObject> rect = Rect(90, 90);
        YDKPtr<YOMObject> layer = Layer({rect, stroke});
        YDKPtr<YOMPage> page = Page({layer});
        YDKPtr<YOMDocument> document = Document({page});
        YDKPtr<YOSObject> before;
        // A copy of the layer before the eraser runs; Compare against it after the undo proves
        // that the whole content came back.
        layer->Clone(&before);

        ASSERT_TRUE(page->EraseAlong(c.path.data(), uint32_t(c.path.size()), c.radius));
        ASSERT_EQ(layer->GetChildCount(), 1 + c.runs.size());
        EXPECT_EQ(Child(layer, 0).Get(), rect.Get()) << "other kinds stay";
        for (size_t k = 0; k < c.runs.size(); ++k)
        {
            // The pieces follow the rectangle in the order of the stroke's points. Cuts such as 95
            // fall between two stored points, 90 and 100, so the end point and its time are both
            // worked out between those neighbours.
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
            // y 300 marks the case whose path misses the stroke. Only there may the id survive; a
            // stroke that was cut is replaced by new objects with ids of their own, even when a
            // single piece is left.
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
            // The same object returns, not an equal copy, so pointers to it held elsewhere are
            // valid members of the layer again. CanUndo is false after one Undo because removal
            // and adds form a single step.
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
    // The stretch makes x run from 0 to 400, and the offset then brings the stroke down to y =
    // 300, clear of the first path, so that each path cuts one stroke only.
    scaled->SetBounds(0, 100, 400, 100, 0.0f);
    scaled->Offset(0, 200);
    YDKPtr<YOMObject> layer = Layer({turned, scaled});
    YDKPtr<YOMPage> page = Page({layer});
    YDKPtr<YOMDocument> document = Document({page});

    const YOSPOINT across[] = {{50, 100}, {150, 100}};
    // The path runs along y = 100 and meets the turned stroke at (100, 100). One stroke of two is
    // cut in two, which makes three children, and the pieces take the turned stroke's index,
    // moving the scaled one from 1 to 2.
    ASSERT_TRUE(page->EraseAlong(across, 2, 5));
    ASSERT_EQ(layer->GetChildCount(), 3u);
    std::vector<YOSPOINT> first = PagePoints(Child(layer, 0));
    std::vector<YOSPOINT> second = PagePoints(Child(layer, 1));
    ExpectNear(first.front(), 100, 0);
    ExpectNear(first.back(), 100, 95);
    ExpectNear(second.front(), 100, 105);
    ExpectNear(second.back(), 100, 200);
    // The piece starts at y 0 and half its width of 4 lies beyond that. The box is right only if
    // the piece keeps the turn of the stroke it came from.
    EXPECT_NEAR(Child(layer, 0)->GetBoundingRect().top, -2.0f, 0.01);

    const YOSPOINT down[] = {{300, 250}, {300, 350}};
    // The radius is measured on the page, not in the stroke's unstretched points: at twice the
    // length the gap is still 290 to 310, 10 to each side of x = 300.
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
    // GetChildBounds gives the child's box with the group's offset included, so the cut end is
    // read as 1000 + 95 = 1095.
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
    // Only the start of the line is compared, 14 characters, because the two new pieces have not
    // been given names in the log. One stroke cut in two gives one removal and two adds, and the
    // removal comes first.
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
    // The first point is good and the second is not, so a check of the first point alone would let
    // this path through.
    const YOSPOINT bad[] = {{100, 0}, {NAN, 200}};
    // A radius must be a number above 0 and a path needs at least one point. The same path with
    // radius 5 would cut the stroke, as the layer outside the document shows at the end, so each
    // refusal here is due to the one argument that differs or to the object asked.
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
    // The layer belongs to no document, so there is no history to write to; the stroke is still
    // cut at x 95 and 105 into two pieces.
    EXPECT_TRUE(loose->EraseAlong(path, 2, 5));
    EXPECT_EQ(loose->GetChildCount(), 2u);
}
} // namespace

namespace
{
using yomtest::EventLog;
using yomtest::ModelTest;

// layer: a (10,10)-(60,50) width 2, b (100,100)-(150,140), s a stroke, g a
// group holding c.
class SelectionTest : public ModelTest
{
protected:
    // Built from the inside out, since each helper is given the finished contents of what it
    // makes. c is a child of g and not of layer, which lets the tests tell a member's direct
    // parent from the layer.
    SelectionTest()
    {
        a = Rect();
        b = Rect(100, 100);
        s = Stroke();
        c = Rect(300, 300);
        g = Group({c});
        layer = Layer({a, b, s, g});
        page = Page({layer});
        document = Document({page});
    }
    // Ties a new, empty selection to a document without putting it on a page. Its members must
    // come from that document, and two selections over the same one may share members.
    YDKPtr<YOMObject> Selection(YOMDocument* of)
    {
        YDKPtr<YOMObject> selection;
        Factory()->CreateSelection(nullptr, 8, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF00FF00u, of, &selection);
        return selection;
    }
    YDKPtr<YOMObject> a, b, s, c, g, layer;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> document;
};

TEST_F(SelectionTest, MembersComeAndGoWithQuietEventsAndKeepTheirParents)
{
    YDKPtr<YOMObject> selection = Selection(document);
    ASSERT_FALSE(selection.IsNull());
    EXPECT_EQ(selection->GetType(), YOM_OBJECT_SELECTION);
    YDKPtr<YOMSelectionObject> face;
    EXPECT_TRUE(selection.QueryInterface(face));
    EventLog log(document);
    log.Name(selection, "sel");
    // Taken before the first member is added, so that any change the selection counted against the
    // document would show at the end.
    const uint64_t changes = document->GetChangeCount();

    ASSERT_TRUE(selection->AddChild(a));
    ASSERT_TRUE(selection->AddChildren(List({b, s, c}), 1));
    ASSERT_EQ(selection->GetChildCount(), 4u);
    EXPECT_EQ(Child(selection, 3).Get(), c.Get());
    EXPECT_EQ(selection->IndexOfChild(b), 1);
    YDKPtr<YOMObject> found;
    EXPECT_TRUE(selection->FindChild(s->GetId(), &found));
    EXPECT_EQ(found.Get(), s.Get());
    YDKPtr<YOMObject> parent;
    ASSERT_TRUE(a->GetParent(&parent));
    EXPECT_EQ(parent.Get(), layer.Get()) << "a selection never takes a member's parent";
    ASSERT_TRUE(c->GetParent(&parent));
    EXPECT_EQ(parent.Get(), g.Get());
    EXPECT_EQ(layer->GetChildCount(), 4u);

    ASSERT_TRUE(selection->RemoveChildAt(0));
    ASSERT_TRUE(selection->RemoveChild(b));
    EXPECT_FALSE(selection->RemoveChild(b));
    ASSERT_TRUE(selection->RemoveAllChildren());
    EXPECT_EQ(selection->GetChildCount(), 0u);
    // Five calls succeed and each is told once, however many members it touches: the add of one,
    // the add of three, the removal at 0, the removal of b, and the removal of the last two
    // together. The second removal of b fails and tells nothing.
    const std::vector<std::string> expected(5, "quiet 6/0 sel");
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(document->GetChangeCount(), changes);
    EXPECT_FALSE(document->CanUndo());
    EXPECT_FALSE(document->IsModified());
    YDKPtr<YOSObject> copy;
    EXPECT_FALSE(selection->Clone(&copy)) << "never copied";
}

TEST_F(SelectionTest, RefusesPagesDocumentsItselfTwiceAndStrangers)
{
    YDKPtr<YOMObject> selection = Selection(document);
    YDKPtr<YOMObject> other = Selection(document);
    YDKPtr<YOMObject> loose = Rect();
    ASSERT_TRUE(selection->AddChild(a));
    EventLog log(document);
    // Refused are containers above the layer's contents, other selections and the selection
    // itself, a member held already, and an object outside the document. The one member added
    // before the log began must remain the only one.
    EXPECT_FALSE(selection->AddChild(page));
    EXPECT_FALSE(selection->AddChild(document));
    EXPECT_FALSE(selection->AddChild(layer));
    EXPECT_FALSE(selection->AddChild(selection));
    EXPECT_FALSE(selection->AddChild(other));
    EXPECT_FALSE(selection->AddChild(a)) << "twice";
    EXPECT_FALSE(selection->AddChild(loose)) << "not in the document";
    // A list is taken whole or not at all: b alone would be accepted, but with the page beside it,
    // or listed twice, nothing is added and no event is sent.
    EXPECT_FALSE(selection->AddChildren(List({b, page}), 1));
    EXPECT_FALSE(selection->AddChildren(List({b, b}), 1));
    EXPECT_FALSE(selection->RemoveChildAt(5));
    EXPECT_EQ(selection->GetChildCount(), 1u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SelectionTest, AMemberLeavingTheDocumentLeavesEverySelection)
{
    YDKPtr<YOMObject> first = Selection(document);
    YDKPtr<YOMObject> second = Selection(document);
    ASSERT_TRUE(first->AddChildren(List({a, b, c}), 1));
    ASSERT_TRUE(second->AddChild(a));
    EventLog log(document);
    log.Name(first, "first");
    log.Name(second, "second");
    log.Name(layer, "layer");
    log.Name(a, "a");
    ASSERT_TRUE(layer->RemoveChild(a));
    EXPECT_EQ(first->GetChildCount(), 2u);
    EXPECT_EQ(second->GetChildCount(), 0u);
    // c leaves with its group.
    ASSERT_TRUE(layer->RemoveChild(g));
    ASSERT_EQ(first->GetChildCount(), 1u);
    EXPECT_EQ(Child(first, 0).Get(), b.Get());
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "quiet 6/0 first"), 2);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "quiet 6/0 second"), 1);
    // Undo puts a back in the layer, not in the selections.
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(first->GetChildCount(), 1u);
}

TEST_F(SelectionTest, PropertiesOfOneTwoEqualAndTwoDifferentMembers)
{
    // The properties that a rectangle has. Line ends are missing here and join the mask only in
    // the case that has a line among its members.
    const uint32_t shape = YOM_PROPERTY_WIDTH | YOM_PROPERTY_LINE_COLOR | YOM_PROPERTY_LINE_STYLE |
                           YOM_PROPERTY_FILL | YOM_PROPERTY_TRANSPARENCY;
    YDKPtr<YOMObject> line;
    Factory()->CreateLine(nullptr, 0, 0, 50, 50, 2.0f, 0xFF0000FFu, 1, YOM_LINE_END_END, 255, &line);
    // The extra objects must be in the layer before the cases run, as a selection refuses objects
    // that are not in its document.
    layer->AddChild(line);
    YDKPtr<YOMObject> red = Rect(200, 200);
    red->SetLineColor(0xFFFF0000u);
    layer->AddChild(red);
    struct Case
    {
        const char* name;
        std::vector<YOMObject*> members;
        // The first mask holds the properties that at least one member has; the second holds those
        // on which the members that have them agree. Line ends and fill stay in the second for the
        // line and rectangle, as only one of the two has each.
        uint32_t any, equal;
        std::vector<uint32_t> values; // colour, style, ends, fill, transparency
    };
    // Each value comes from the first member that has the property. For the line and rectangle the
    // style is 1 and the ends are the line's, but the fill is the rectangle's, since a line has
    // none. Of two colours, the one of the member added first is given.
    const std::vector<Case> cases = {
        {"one rectangle", {a}, shape, shape, {0xFF0000FFu, 0, 0, 0xFF00FF00u, 255}},
        {"two equal", {a, b}, shape, shape, {0xFF0000FFu, 0, 0, 0xFF00FF00u, 255}},
        {"two colours", {a, red}, shape, shape & ~YOM_PROPERTY_LINE_COLOR, {0xFF0000FFu, 0, 0, 0xFF00FF00u, 255}},
        {"line and rectangle",
         {line, a},
         shape | YOM_PROPERTY_LINE_ENDS,
         (shape | YOM_PROPERTY_LINE_ENDS) & ~YOM_PROPERTY_LINE_STYLE,
         {0xFF0000FFu, 1, YOM_LINE_END_END, 0xFF00FF00u, 255}},
        {"none", {}, 0, 0, {0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        YDKPtr<YOMObject> selection = Selection(document);
        for (YOMObject* member : k.members)
            ASSERT_TRUE(selection->AddChild(member));
        // Gathering is a step of its own: the masks and values read below are those collected by
        // this call. With no members they are all 0.
        ASSERT_TRUE(selection->UpdateSelectionProperties(0));
        EXPECT_EQ(selection->GetSelectionProperty(0), k.any);
        EXPECT_EQ(selection->GetSelectionProperty(1), k.equal);
        // The width is a float and is read through its own helper; the properties from index 3 on
        // are the whole numbers listed in the case.
        EXPECT_EQ(YOMSelectionWidth(selection), k.members.empty() ? 0.0f : 2.0f);
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(selection->GetSelectionProperty(3 + i), k.values[i]) << i;
    }
    EXPECT_EQ(a->GetSelectionProperty(0), 0u) << "only selections answer";
}

TEST_F(SelectionTest, BoundsJoinTheMembersAndHandlesAnswerHits)
{
    YDKPtr<YOMObject> selection = Selection(document);
    YOSPOINT first{}, second{};
    float angle = 1;
    EXPECT_FALSE(selection->GetGeometry(&first, &second, &angle)) << "empty";
    a->SetGeometry(YOSPOINT{10, 10}, YOSPOINT{60, 50}, 30.0f);
    ASSERT_TRUE(selection->AddChild(a));
    ASSERT_TRUE(selection->GetGeometry(&first, &second, &angle));
    EXPECT_EQ(angle, 30.0f) << "one member: its own turned box";
    EXPECT_EQ(first.x, 10.0f);
    EXPECT_EQ(second.y, 50.0f);
    a->SetGeometry(YOSPOINT{10, 10}, YOSPOINT{60, 50}, 0.0f);
    ASSERT_TRUE(selection->AddChild(b));
    ASSERT_TRUE(selection->GetGeometry(&first, &second, &angle));
    EXPECT_EQ(angle, 0.0f);
    // a is (10, 10) to (60, 50) and b ends at (150, 140). Their line width of 2 adds 1 on each
    // side, which gives 9, 9, 151, 141.
    const YOSRECT joined = selection->GetBoundingRect();
    EXPECT_EQ(joined.left, 9.0f);
    EXPECT_EQ(joined.top, 9.0f);
    EXPECT_EQ(joined.right, 151.0f);
    EXPECT_EQ(joined.bottom, 141.0f);
    YDKPtr<YOSTransform> zoom;
    ASSERT_TRUE(g_oGeometryFactory->CreateTransform(&zoom));
    zoom->Scale(2, 2);
    zoom->Translate(5, 0);
    const YOSRECT at = selection->GetBoundsAt(zoom);
    // The joined box is 142 by 132 and doubles to 284 by 264. The shift by 5 moves the box without
    // changing its size, so only sizes are compared.
    EXPECT_NEAR(at.right - at.left, 284.0f, 0.01);
    EXPECT_NEAR(at.bottom - at.top, 264.0f, 0.01);

    // A member in a moved group counts in page coordinates.
    ASSERT_TRUE(selection->AddChild(c));
    g->Offset(100, 0);
    // c ends at x 350, the group's move adds 100 and half the line width adds 1. The group is
    // moved after c became a member, so the box has to follow the member and not keep what was
    // read when it was added.
    EXPECT_EQ(selection->GetBoundingRect().right, 451.0f);

    YOSPOINT handles[YOM_HANDLE_COUNT];
    ASSERT_TRUE(selection->GetHandlePoints(zoom, handles));
    // The points come out of GetHandlePoints in the transform's units and go back into HitTest
    // with the same transform. Both calls need the same one, or the handle is looked for in the
    // wrong place.
    EXPECT_EQ(selection->HitTest(handles[2].x, handles[2].y, 0, zoom), YOMMakeHitCode(YOM_HIT_HANDLE, 2, 0xFFFF));
    ASSERT_TRUE(selection->SetSelectionMode(YOM_SELECTION_MODE_FRAME));
    EXPECT_EQ(selection->GetSelectionMode(), YOM_SELECTION_MODE_FRAME);
    EXPECT_EQ(YOMHitKind(selection->HitTest(handles[2].x, handles[2].y, 0, zoom)), YOM_HIT_NONE)
        << "frame only: no handles";
    EXPECT_TRUE(selection->SetChildFlags(a, YOM_SELECTION_FOLLOW_ROTATION | 0x100));
    // Flags are stored as given: 0x100 comes back beside the follow flag and is not masked away.
    EXPECT_EQ(selection->GetChildFlags(a), YOM_SELECTION_FOLLOW_ROTATION | 0x100);
    EXPECT_FALSE(selection->SetChildFlags(s, 1)) << "not a member";
}
} // namespace

namespace
{
using yomtest::ModelTest;

// layer: s1 (0,0)-(16,32), r, s2 (100,0)-(116,32); a copy of the whole
// document for comparing.
class CollectionTest : public ModelTest
{
protected:
    CollectionTest()
    {
        s1 = Stroke(16, 0);
        r = Rect(40, 40);
        s2 = Stroke(16, 100);
        layer = Layer({s1, r, s2});
        page = Page({layer});
        document = Document({page});
        // Made last, when the strokes are on their layer. The rectangle between them is left out
        // of it, so the tests can see that what is done to the collection passes it by.
        Factory()->CreateStrokeCollection(nullptr, List({s1, s2}), &collection);
    }
    // Clones the layer with its strokes and the rectangle. Compare against such a copy shows
    // whether an undo has put back everything a step changed.
    YDKPtr<YOSObject> Copy()
    {
        YDKPtr<YOSObject> copy;
        layer->Clone(&copy);
        return copy;
    }
    YDKPtr<YOMObject> s1, r, s2, layer, collection;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> document;
};

TEST_F(CollectionTest, MovesResizesAndRestylesEveryStrokeInOneStep)
{
    ASSERT_FALSE(collection.IsNull());
    EXPECT_EQ(collection->GetType(), YOM_OBJECT_STROKE_COLLECTION);
    ASSERT_EQ(collection->GetChildCount(), 2u);
    EXPECT_EQ(Child(collection, 1).Get(), s2.Get());
    YDKPtr<YOMObject> parent;
    ASSERT_TRUE(s1->GetParent(&parent));
    EXPECT_EQ(parent.Get(), layer.Get());
    float left = 0, top = 0, right = 0, bottom = 0, angle = 1;
    ASSERT_TRUE(collection->GetBounds(&left, &top, &right, &bottom, &angle));
    EXPECT_EQ(std::vector<float>({left, top, right, bottom, angle}), std::vector<float>({0, 0, 116, 32, 0}));
    // The box from GetBounds runs through the outermost points; the bounding rectangle adds half
    // the line width of 3, so 116 becomes 117.5.
    EXPECT_EQ(collection->GetBoundingRect().right, 117.5f) << "with half the width";

    const YDKPtr<YOSObject> before = Copy();
    struct Step
    {
        const char* name;
        std::function<YOSBOOL()> run;
        std::function<void()> check;
    };
    // Each step starts from the same layout because the one before it is undone. The resize
    // doubles the box from 116 by 32 to 232 by 64, so s2 goes from 100 - 116 to 200 - 232 and the
    // last point of s1 from y 30 to 60. Strokes keep their place within the joined box instead of
    // each filling it.
    const std::vector<Step> steps = {
        {"offset", [&] { return collection->Offset(10, 5); },
         [&] {
             EXPECT_EQ(s1->GetPoints()[0].x, 10.0f);
             EXPECT_EQ(s2->GetPoints()[0].y, 5.0f);
         }},
        {"resize", [&] { return collection->SetBounds(0, 0, 232, 64, 0); },
         [&] {
             float l = 0, t = 0, rr = 0, b = 0, a = 0;
             s2->GetBounds(&l, &t, &rr, &b, &a);
             EXPECT_EQ(std::vector<float>({l, t, rr, b}), std::vector<float>({200, 0, 232, 64}));
             EXPECT_EQ(s1->GetPoints()[15].y, 60.0f);
         }},
        {"turn", [&] { return collection->SetBounds(0, 0, 116, 32, 90); },
         [&] {
             YOSPOINT a{}, b{};
             float turned = 0;
             s2->GetGeometry(&a, &b, &turned);
             EXPECT_EQ(turned, 90.0f);
             // (108, 16) turned a quarter about (58, 16).
             EXPECT_NEAR((a.x + b.x) / 2, 58.0f, 0.01);
             EXPECT_NEAR((a.y + b.y) / 2, 66.0f, 0.01);
         }},
        {"restyle", [&] { return collection->SetLineColor(0xFFFF0000u) && collection->SetLineWidth(7); },
         [&] {
             EXPECT_EQ(s1->GetLineColor(), 0xFFFF0000u);
             EXPECT_EQ(s2->GetLineWidth(), 7.0f);
             EXPECT_EQ(r->GetLineColor(), 0xFF0000FFu) << "only the strokes";
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // The restyle makes two calls, which would otherwise be two undo steps. The group has to
        // be closed before Undo, which then takes back all that the step did to both strokes.
        document->BeginChangeGroup();
        ASSERT_TRUE(step.run());
        document->EndChangeGroup();
        step.check();
        ASSERT_TRUE(document->Undo());
        EXPECT_EQ(layer->Compare(before), 0);
        EXPECT_FALSE(document->CanUndo());
    }
    // Without a caller's group each change is still one step.
    ASSERT_TRUE(collection->Offset(3, 3));
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(layer->Compare(before), 0);
    EXPECT_FALSE(document->CanUndo());
}

TEST_F(CollectionTest, HitsAndGroupsAsItsStrokes)
{
    EXPECT_EQ(YOMHitKind(collection->HitTest(105, 10, 0, nullptr)), YOM_HIT_INSIDE);
    EXPECT_EQ(YOMHitKind(collection->HitTest(60, 60, 0, nullptr)), YOM_HIT_NONE) << "the rectangle is not in it";
    // (50, 5) is within the joined box, (0, 0) to (116, 32), but on neither stroke: a hit is asked
    // of the strokes, not of the box around them.
    EXPECT_EQ(YOMHitKind(collection->HitTest(50, 5, 0, nullptr)), YOM_HIT_NONE) << "between the strokes";

    // The same strokes grouped directly, in a copy.
    YDKPtr<YOSObject> copied;
    document->Clone(&copied);
    YDKPtr<YOMDocument> other;
    copied.QueryInterface(other);
    YDKPtr<YOMObject> otherLayer = Child(Child(other, 0), 0);
    YDKPtr<YOMObject> direct;
    // The comparison is made in a clone so that the first document is untouched. Index 1 there is
    // the rectangle, so 0 and 2 are the copies of s1 and s2.
    ASSERT_TRUE(otherLayer->GroupObjects(List({Child(otherLayer, 0), Child(otherLayer, 2)}), 0, &direct));

    const YDKPtr<YOSObject> before = Copy();
    YDKPtr<YOMObject> group;
    // With no list given the collection groups the strokes it holds. Group and layer must then
    // compare equal to those of the clone, grouped by hand, so the two routes may not differ in
    // order or content.
    ASSERT_TRUE(collection->GroupObjects(nullptr, 0, &group));
    ASSERT_FALSE(group.IsNull());
    EXPECT_EQ(group->GetType(), YOM_OBJECT_GROUP);
    EXPECT_EQ(group->Compare(direct), 0);
    EXPECT_EQ(layer->Compare(otherLayer), 0);
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(layer->Compare(before), 0);
}

// What it holds stays known through removals: a stroke taken out may come
// back, one held is refused wherever it comes in a list.
TEST_F(CollectionTest, RefusesAStrokeHeldAlreadyAfterRemovalsAndInLongLists)
{
    // Removal must also clear whatever record says that a stroke is held, or s1 could not come
    // back. The insert at 2 is refused because s1 is in again, at another index.
    ASSERT_TRUE(collection->RemoveChild(s1));
    EXPECT_TRUE(collection->InsertChild(s1, 0));
    EXPECT_FALSE(collection->InsertChild(s1, 2));
    ASSERT_TRUE(collection->RemoveAllChildren());
    EXPECT_TRUE(collection->AddChildren(List({s2, s1}), 0));
    EXPECT_EQ(collection->IndexOfChild(s1), 1);

    std::vector<YDKPtr<YOMObject>> loose;
    for (int i = 0; i < 40; ++i)
        loose.push_back(Stroke(4, float(i)));
    YDKPtr<YOMObject> pasted;
    ASSERT_TRUE(Factory()->CreateStrokeCollection(nullptr, List({loose[0], loose[1]}), &pasted));
    // The pasted collection holds strokes 0 and 1, and this takes 2 to 39. Stroke 20 is then added
    // again at the end, far from its first place, so a check of neighbours only would miss it.
    std::vector<YDKPtr<YOMObject>> twice(loose.begin() + 2, loose.end());
    twice.push_back(loose[20]);
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (const YDKPtr<YOMObject>& stroke : twice)
        list->AddTail(stroke.Get());
    EXPECT_FALSE(pasted->AddChildren(list, 0)) << "one listed twice";
    list->AddTail(loose[0].Get());
    EXPECT_FALSE(pasted->AddChildren(list, 0)) << "one held already";
    // Neither refused list has left anything behind, although most of its strokes could have been
    // taken.
    EXPECT_EQ(pasted->GetChildCount(), 2u);
    twice.pop_back();
    // A fresh list without the doubled stroke and the one already held. Its 38 strokes join the
    // two present, and all 40 are then found at the index they were made with, so the order of the
    // list is kept.
    g_oObjectFactory->CreateList(&list);
    for (const YDKPtr<YOMObject>& stroke : twice)
        list->AddTail(stroke.Get());
    ASSERT_TRUE(pasted->AddChildren(list, 0));
    ASSERT_EQ(pasted->GetChildCount(), 40u);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(pasted->IndexOfChild(loose[i]), int32_t(i));
}

TEST_F(CollectionTest, TakesOnlyStrokesOfOneLayerOrOfNone)
{
    YDKPtr<YOMObject> elsewhere = Stroke();
    YDKPtr<YOMObject> otherLayer = Layer({elsewhere});
    YDKPtr<YOMObject> refused;
    EXPECT_FALSE(Factory()->CreateStrokeCollection(nullptr, List({s1, r}), &refused));
    EXPECT_TRUE(refused.IsNull());
    // Both are strokes, but on two layers. A collection's strokes share one layer, or none as for
    // the pasted ones below; without a common layer, grouping would have no single place to put
    // the group.
    EXPECT_FALSE(Factory()->CreateStrokeCollection(nullptr, List({s1, elsewhere}), &refused));
    EXPECT_FALSE(Factory()->CreateStrokeCollection(nullptr, List({s1, s1}), &refused));
    EXPECT_FALSE(collection->AddChild(elsewhere));
    EXPECT_FALSE(collection->AddChild(s1)) << "twice";
    EXPECT_FALSE(layer->AddChild(collection)) << "never a child of a layer";
    EXPECT_FALSE(Group({})->AddChild(collection));
    EXPECT_EQ(collection->GetChildCount(), 2u);

    // A paste reader's strokes, on no layer yet.
    YDKPtr<YOMObject> loose1 = Stroke(), loose2 = Stroke(4, 50);
    YDKPtr<YOMObject> pasted;
    ASSERT_TRUE(Factory()->CreateStrokeCollection(L"{00000000-0000-0000-0000-000000000001}",
                                                  List({loose1, loose2}), &pasted));
    EXPECT_EQ(pasted->GetChildCount(), 2u);
    EXPECT_EQ(IdText(pasted), "{00000000-0000-0000-0000-000000000001}");
    YDKPtr<YOMObject> none;
    EXPECT_FALSE(pasted->GroupObjects(nullptr, 0, &none)) << "no layer to group in";

    // A selection shows a collection of its document's strokes.
    YDKPtr<YOMObject> selection;
    Factory()->CreateSelection(nullptr, 8, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF00FF00u, document, &selection);
    // The collection is tied to the selection first and then added as a member. It is accepted
    // though it is on no layer itself, because its strokes are in the document; the pasted strokes
    // are on no page, so their collection is refused.
    EXPECT_TRUE(collection->AttachToSelection(selection));
    EXPECT_TRUE(selection->AddChild(collection));
    EXPECT_FALSE(selection->AddChild(pasted)) << "not in the document";
    ASSERT_TRUE(layer->RemoveChild(s1));
    ASSERT_TRUE(layer->RemoveChild(s2));
    // The collection loses each stroke as it leaves the document and, once empty, is dropped from
    // the selection in turn.
    EXPECT_EQ(selection->GetChildCount(), 0u) << "its strokes left the document";
}
} // namespace

namespace
{
using yomtest::ModelTest;

class ToolTest : public ModelTest
{
protected:
    // Each kind of tool, made with its style.
    YDKPtr<YOMToolObject> Make(uint32_t kind)
    {
        YDKPtr<YOMToolObject> tool;
        // The outline is given in a 10 by 10 box of its own; the tool stretches it to whatever box
        // is dragged.
        const YOSPOINT triangle[] = {{0, 0}, {10, 0}, {5, 10}};
        switch (kind)
        {
        case YOM_OBJECT_LINE:
            Factory()->CreateLineTool(3, 0xFF0000FFu, 1, YOM_LINE_END_END, 200, &tool);
            break;
        case YOM_OBJECT_RECTANGLE:
            Factory()->CreateRectangleTool(3, 0xFF0000FFu, 1, 0xFF00FF00u, 200, &tool);
            break;
        case YOM_OBJECT_ELLIPSE:
            Factory()->CreateEllipseTool(3, 0xFF0000FFu, 1, 0xFF00FF00u, 200, &tool);
            break;
        case YOM_OBJECT_POLYGON:
            Factory()->CreatePolygonTool(triangle, 3, 3, 0xFF0000FFu, 1, 0xFF00FF00u, 200, &tool);
            break;
        case YOM_OBJECT_TEXT:
            Factory()->CreateTextTool(L"hello {you}", L"Serif", 14, YOM_TEXT_BOLD, 0xFF0000FFu, 0, &tool);
            break;
        default:
            Factory()->CreateInkTool(3, 0xFF0000FFu, 200, 0, 0, &tool);
            break;
        }
        return tool;
    }
    // Left, top, right, bottom and angle in one list, so that a test can compare a whole box in
    // one line and see all five values when it fails.
    static std::vector<float> Corners(YOMObject* object)
    {
        float l = 0, t = 0, r = 0, b = 0, a = 0;
        object->GetBounds(&l, &t, &r, &b, &a);
        return {l, t, r, b, a};
    }
    // Plays one press: the first point goes down, those between are moves and the last goes up, 10
    // ticks apart from 1000 on. The path needs at least one point; two points give no move at all.
    // The answer of OnUp is not checked here, since a click may rightly make nothing, which the
    // caller sees as a null result.
    static YDKPtr<YOMObject> Press(YOMToolObject* tool, std::vector<YOSPOINT> path, uint32_t flags = 0,
                                   float grid = 0)
    {
        YDKPtr<YOMObject> made;
        EXPECT_TRUE(tool->OnDown(path[0].x, path[0].y, 1000, flags, grid));
        for (size_t i = 1; i + 1 < path.size(); ++i)
            EXPECT_TRUE(tool->OnMove(path[i].x, path[i].y, uint32_t(1000 + 10 * i), flags, grid));
        tool->OnUp(path.back().x, path.back().y, uint32_t(1000 + 10 * (path.size() - 1)), flags, grid, &made);
        return made;
    }
};

TEST_F(ToolTest, EachToolMakesItsObjectWithItsStyle)
{
    const uint32_t kinds[] = {YOM_OBJECT_LINE,    YOM_OBJECT_RECTANGLE, YOM_OBJECT_ELLIPSE,
                              YOM_OBJECT_POLYGON, YOM_OBJECT_TEXT,      YOM_OBJECT_STROKE};
    for (uint32_t kind : kinds)
    {
        SCOPED_TRACE(kind);
        YDKPtr<YOMToolObject> tool = Make(kind);
        ASSERT_FALSE(tool.IsNull());
        EXPECT_EQ(tool->GetObjectType(), kind);
        YDKPtr<YOMObjectTool> second;
        ASSERT_TRUE(tool.QueryInterface(second));
        // The older interface must lead to the same tool and not to a wrapper, or the two would
        // hold separate drags.
        EXPECT_EQ(static_cast<YOMToolObject*>(second.Get()), tool.Get());
        YDKPtr<YOMObject> none;
        // Without a press there is no drag to carry on, so both calls are refused. The press that
        // follows must still work.
        EXPECT_FALSE(tool->OnMove(5, 5, 0, 0, 0)) << "before OnDown";
        EXPECT_FALSE(tool->OnUp(5, 5, 0, 0, 0, &none));

        YDKPtr<YOMObject> made = Press(tool, {{10, 10}, {50, 40}, {60, 50}});
        ASSERT_FALSE(made.IsNull());
        EXPECT_EQ(made->GetType(), kind);
        YDKPtr<YOMObject> parent;
        EXPECT_FALSE(made->GetParent(&parent)) << "detached";
        EXPECT_EQ(made->GetLineColor(), 0xFF0000FFu);
        if (kind == YOM_OBJECT_TEXT)
        {
            YDKPtr<YOSString> rtf;
            ASSERT_TRUE(made->GetText(&rtf));
            const std::wstring text = rtf->GetBuffer();
            // The text is kept as RTF, where braces are markup, so those typed must be escaped.
            // The size is written in half points, so 14 becomes fs28.
            EXPECT_NE(text.find(L"\\b hello \\{you\\}"), std::wstring::npos) << YDKToUTF8(text.c_str());
            EXPECT_NE(text.find(L"Serif"), std::wstring::npos);
            EXPECT_NE(text.find(L"\\fs28"), std::wstring::npos);
        }
        else
        {
            EXPECT_EQ(made->GetLineWidth(), 3.0f);
            EXPECT_EQ(made->GetTransparency(), 200u);
        }
        if (kind == YOM_OBJECT_STROKE)
        {
            ASSERT_EQ(made->GetPointCount(), 3u);
            EXPECT_EQ(made->GetPoints()[1].x, 50.0f);
            ASSERT_NE(made->GetTimes(), nullptr);
            // Times count from the press, as in the stroke builder: 1020 - 1000 = 20.
            EXPECT_EQ(made->GetTimes()[2], 20u);
            EXPECT_EQ(Corners(made), std::vector<float>({10, 10, 60, 50, 0}));
            continue;
        }
        EXPECT_EQ(Corners(made), std::vector<float>({10, 10, 60, 50, 0}));
        if (kind == YOM_OBJECT_LINE)
        {
            EXPECT_EQ(made->GetLineEnds(), YOM_LINE_END_END);
            EXPECT_EQ(made->GetLineStyle(), 1u);
        }
        if (kind == YOM_OBJECT_RECTANGLE || kind == YOM_OBJECT_ELLIPSE || kind == YOM_OBJECT_POLYGON)
        {
            EXPECT_EQ(made->GetFillColor(), 0xFF00FF00u);
        }
        if (kind == YOM_OBJECT_POLYGON)
        {
            ASSERT_EQ(made->GetPointCount(), 3u);
            // The 10 by 10 outline fills a box of 50 by 40 at (10, 10), a factor of 5 across and 4
            // down: x 10 becomes 10 + 50 = 60, x 5 becomes 35 and y 10 becomes 50.
            EXPECT_EQ(made->GetPoints()[1].x, 60.0f);
            EXPECT_EQ(made->GetPoints()[2].x, 35.0f);
            EXPECT_EQ(made->GetPoints()[2].y, 50.0f);
        }
    }
}

TEST_F(ToolTest, ClicksMakeNothingButInkKeepsADotAndTextABoxToGrow)
{
    for (uint32_t kind : {YOM_OBJECT_LINE, YOM_OBJECT_RECTANGLE, YOM_OBJECT_ELLIPSE, YOM_OBJECT_POLYGON})
    {
        SCOPED_TRACE(kind);
        YDKPtr<YOMToolObject> tool = Make(kind);
        // The pointer travels only 1 by 0.5, which counts as a click and not as a drag, so these
        // kinds give no object instead of a speck.
        EXPECT_TRUE(Press(tool, {{10, 10}, {11, 10.5f}}).IsNull());
    }
    // A clicked text: no box, at the press.
    YDKPtr<YOMObject> text = Press(Make(YOM_OBJECT_TEXT), {{10, 10}, {11, 10.5f}});
    ASSERT_FALSE(text.IsNull());
    EXPECT_EQ(text->GetType(), YOM_OBJECT_TEXT);
    EXPECT_EQ(Corners(text), (std::vector<float>{10, 10, 10, 10, 0}));
    YDKPtr<YOMToolObject> ink = Make(YOM_OBJECT_STROKE);
    // Pressed and lifted on one spot, ink still gives two points, the least that a stroke is drawn
    // from. All ticks are 0, so no times are stored.
    ASSERT_TRUE(ink->OnDown(10, 10, 0, 0, 0));
    YDKPtr<YOMObject> dot;
    ASSERT_TRUE(ink->OnUp(10, 10, 0, 0, 0, &dot));
    ASSERT_EQ(dot->GetPointCount(), 2u);
    EXPECT_EQ(ink->GetPointCount(), 2u) << "the stroke holds what the tool reported";
    EXPECT_EQ(dot->GetTimes(), nullptr) << "no ticks given";

    // What the ink tool reports while drawing is what the stroke holds.
    ASSERT_TRUE(ink->OnDown(0, 0, 5, 0, 0));
    ink->OnMove(0.2f, 0, 6, 0, 0);
    ink->OnMove(3, 4, 7, 0, 0);
    // Copied out before OnUp. The pen goes up 0.1 from the last move, too near to count as another
    // point, so the finished stroke has as many points as were shown while drawing.
    const std::vector<YOSPOINT> reported(ink->GetPoints(), ink->GetPoints() + ink->GetPointCount());
    ink->OnUp(3, 4.1f, 8, 0, 0, &dot);
    ASSERT_EQ(dot->GetPointCount(), reported.size());
    EXPECT_EQ(dot->GetPoints()[1].x, reported[1].x);
}

TEST_F(ToolTest, BrushesMakeBrushStrokesWithTheirTimes)
{
    for (const uint32_t brush : {0u, 1u, 7u})
    {
        SCOPED_TRACE(brush);
        YDKPtr<YOMToolObject> tool;
        ASSERT_TRUE(Factory()->CreateInkTool(4, 0xFF0000FFu, 255, brush, 0, &tool));
        YDKPtr<YOMObject> made = Press(tool, {{10, 10}, {50, 40}, {60, 50}});
        ASSERT_FALSE(made.IsNull());
        // Only brush 1 makes brush strokes; 7 is a number the tool does not know and falls back to
        // the plain pen. The times are stored either way.
        EXPECT_EQ(made->GetAuxValue1(), brush == 1 ? YOM_STROKE_BRUSH : 0u);
        ASSERT_NE(made->GetTimes(), nullptr);
        EXPECT_EQ(made->GetTimes()[1], 10u);
        EXPECT_EQ(made->GetLineWidth(), 4.0f);
    }
    EXPECT_FLOAT_EQ(YOMBrushScale(0, 0), 1.0f) << "a dot";
    // The first argument is the length and the second the ticks taken. One unit a tick halves the
    // width and a higher speed narrows it further, but never below the thinnest scale. With no
    // time passed the speed is unknown, so the full width is used and nothing is divided by 0.
    EXPECT_FLOAT_EQ(YOMBrushScale(10, 10), 0.5f);
    EXPECT_FLOAT_EQ(YOMBrushScale(100, 1), YOM_BRUSH_THINNEST);
    EXPECT_FLOAT_EQ(YOMBrushScale(100, 0), 1.0f) << "no time between two points: none known";
}

TEST_F(ToolTest, GridSquaresAndFortyFiveDegreeLines)
{
    struct Case
    {
        uint32_t kind;
        std::vector<YOSPOINT> path;
        uint32_t flags;
        std::vector<float> corners;
    };
    // On a grid of 20 each point goes to the nearest crossing: 12 to 20, 9 to 0, 47 to 40, 52 to
    // 60. A constrained box takes its longer side both ways, in the direction of the drag. A
    // constrained line keeps its length: (100, 10) is 100.4988 long and becomes level. The last
    // case passes the grid without the flag, and the grid is ignored.
    const std::vector<Case> cases = {
        {YOM_OBJECT_RECTANGLE, {{12, 9}, {47, 52}}, YOM_TOOL_SNAP_TO_GRID, {20, 0, 40, 60, 0}},
        {YOM_OBJECT_LINE, {{12, 9}, {47, 52}}, YOM_TOOL_SNAP_TO_GRID, {20, 0, 40, 60, 0}},
        {YOM_OBJECT_RECTANGLE, {{10, 10}, {60, 30}}, YOM_TOOL_CONSTRAIN, {10, 10, 60, 60, 0}},
        {YOM_OBJECT_ELLIPSE, {{60, 60}, {10, 40}}, YOM_TOOL_CONSTRAIN, {10, 10, 60, 60, 0}},
        {YOM_OBJECT_LINE, {{0, 0}, {100, 10}}, YOM_TOOL_CONSTRAIN, {0, 0, 100.4988f, 0, 0}},
        {YOM_OBJECT_LINE, {{0, 0}, {-3, 100}}, YOM_TOOL_CONSTRAIN, {0, 0, 0, 100.045f, 0}},
        {YOM_OBJECT_RECTANGLE, {{12, 9}, {47, 52}}, 0, {12, 9, 47, 52, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.flags);
        YDKPtr<YOMObject> made = Press(Make(c.kind), c.path, c.flags, 20);
        ASSERT_FALSE(made.IsNull());
        const std::vector<float> corners = Corners(made);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(corners[i], c.corners[i], 0.01) << i;
    }
    // A polygon's outline points land on the grid too, inside its box.
    const YOSPOINT outline[] = {{0, 0}, {10, 0}, {3, 10}, {0, 6}};
    YDKPtr<YOMToolObject> polygon;
    ASSERT_TRUE(Factory()->CreatePolygonTool(outline, 4, 3, 0xFF0000FFu, 0, YOM_COLOR_NONE, 255, &polygon));
    // One tool is used for both rounds, so a finished drag must leave it ready for the next press.
    for (const uint32_t flags : {0u, YOM_TOOL_SNAP_TO_GRID})
    {
        YDKPtr<YOMObject> made = Press(polygon, {{12, 9}, {30, 30}, {47, 52}}, flags, 20);
        ASSERT_FALSE(made.IsNull());
        ASSERT_EQ(made->GetPointCount(), 4u);
        const YOSPOINT* points = made->GetPoints();
        if (flags == 0)
        {
            EXPECT_NEAR(points[2].x, 12 + 0.3f * 35, 0.01);
            EXPECT_NEAR(points[3].y, 9 + 0.6f * 43, 0.01);
            continue;
        }
        // The box snaps to (20, 0) - (40, 60) first. The third point is then at x 20 + 0.3 * 20 =
        // 26 and goes to 20, the fourth at y 0.6 * 60 = 36 and goes to 40.
        const std::vector<YOSPOINT> expected = {{20, 0}, {40, 0}, {20, 60}, {20, 40}};
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(points[i].x, expected[i].x) << i;
            EXPECT_EQ(points[i].y, expected[i].y) << i;
        }
        EXPECT_EQ(Corners(made), std::vector<float>({20, 0, 40, 60, 0}));
    }
    YDKPtr<YOMObject> diagonal = Press(Make(YOM_OBJECT_LINE), {{0, 0}, {100, 90}}, YOM_TOOL_CONSTRAIN);
    const std::vector<float> corners = Corners(diagonal);
    EXPECT_NEAR(corners[2], corners[3], 0.01);
    // (100, 90) is nearest to 45 degrees. The length of about 134.5 is kept, so each side is 134.5
    // / 1.414, about 95.1.
    EXPECT_NEAR(corners[2], std::hypot(100.0, 90.0) / std::sqrt(2.0), 0.01);
}

TEST_F(ToolTest, RepaintBoundsCoverTheLiveShape)
{
    YDKPtr<YOSTransform> zoom;
    ASSERT_TRUE(g_oGeometryFactory->CreateTransform(&zoom));
    zoom->Scale(2, 2);
    for (uint32_t kind : {YOM_OBJECT_LINE, YOM_OBJECT_RECTANGLE, YOM_OBJECT_STROKE})
    {
        SCOPED_TRACE(kind);
        YDKPtr<YOMToolObject> tool = Make(kind);
        // Before a press the box is empty, so there is nothing to repaint.
        EXPECT_EQ(tool->GetBounds(zoom).right, 0.0f) << "nothing live yet";
        ASSERT_TRUE(tool->OnDown(10, 10, 0, 0, 0));
        ASSERT_TRUE(tool->OnMove(60, 50, 0, 0, 0));
        const YOSRECT r = tool->GetBounds(zoom);
        // The shape's ink (half the width beyond its box, arrow heads for
        // lines) in device pixels.
        EXPECT_LE(r.left, 2 * (10 - 1.5f));
        EXPECT_LE(r.top, 2 * (10 - 1.5f));
        EXPECT_GE(r.right, 2 * (60 + (kind == YOM_OBJECT_LINE ? 12 : 1.5f)));
        EXPECT_GE(r.bottom, 2 * (50 + 1.5f));
    }
}
} // namespace

namespace
{
class DragTest : public SelectionTest
{
protected:
    static std::vector<float> Box(YOMObject* object)
    {
        float l = 0, t = 0, r = 0, b = 0, angle = 0;
        object->GetBounds(&l, &t, &r, &b, &angle);
        return {l, t, r, b, angle};
    }
};

TEST_F(DragTest, EachHandleOfAStraightAndATurnedRectangle)
{
    struct Case
    {
        uint32_t handle;
        uint32_t mode;
        std::vector<float> box; // unturned (10,10)-(60,50) dragged by (12, 5)
    };
    // Handles run clockwise from the top left: even ones move two edges, odd ones a single edge.
    // With the aspect 50 : 40 kept, the side that changes more in proportion leads: at handle 4
    // the width grows to 62, so the height is 62 / 1.25 = 49.6. An edge handle spreads the other
    // side evenly about the middle, 5.2 to 54.8. With the grid, handle 0 moves both edges to 20;
    // the height leads with 30 and the width becomes 37.5.
    const std::vector<Case> cases = {
        {0, 0, {22, 15, 60, 50}},
        {1, 0, {10, 15, 60, 50}},
        {2, 0, {10, 15, 72, 50}},
        {3, 0, {10, 10, 72, 50}},
        {4, 0, {10, 10, 72, 55}},
        {5, 0, {10, 10, 60, 55}},
        {6, 0, {22, 10, 60, 55}},
        {7, 0, {22, 10, 60, 50}},
        {4, YOM_DRAG_KEEP_ASPECT, {10, 10, 72, 59.6f}},
        {0, YOM_DRAG_KEEP_ASPECT, {22, 19.6f, 60, 50}},
        {3, YOM_DRAG_KEEP_ASPECT, {10, 5.2f, 72, 54.8f}},
        {5, YOM_DRAG_KEEP_ASPECT, {6.875f, 10, 63.125f, 55}},
        {4, YOM_DRAG_SNAP_TO_GRID, {10, 10, 80, 60}},
        {0, YOM_DRAG_SNAP_TO_GRID | YOM_DRAG_KEEP_ASPECT, {22.5f, 20, 60, 50}},
    };
    const float dx = 12, dy = 5;
    for (const float angle : {0.0f, 30.0f})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "angle " << angle << " handle " << c.handle << " mode " << c.mode);
            YDKPtr<YOMObject> selection = Selection(document);
            // Set anew for each case, as the drag before has changed the rectangle and the
            // expected boxes all start from (10, 10) - (60, 50).
            a->SetGeometry(YOSPOINT{10, 10}, YOSPOINT{60, 50}, angle);
            ASSERT_TRUE(selection->AddChild(a));
            YOSPOINT before[YOM_HANDLE_COUNT], after[YOM_HANDLE_COUNT];
            ASSERT_TRUE(a->GetHandlePoints(nullptr, before));
            // The drag given on the page along the rectangle's own axes.
            const double r = angle * 3.14159265358979323846 / 180;
            // The same drag turned with the rectangle, so that one table serves both angles. At 30
            // degrees (12, 5) becomes about (7.9, 10.3) on the page.
            const float px = float(dx * std::cos(r) - dy * std::sin(r)), py = float(dx * std::sin(r) + dy * std::cos(r));
            ASSERT_TRUE(selection->DragChildHandle(a, c.handle, px, py, c.mode, 20));
            const std::vector<float> box = Box(a);
            EXPECT_EQ(box[4], angle);
            EXPECT_NEAR(box[2] - box[0], c.box[2] - c.box[0], 0.01);
            EXPECT_NEAR(box[3] - box[1], c.box[3] - c.box[1], 0.01);
            ASSERT_TRUE(a->GetHandlePoints(nullptr, after));
            // Four further round the eight handles is the one across: 0 and 4, 3 and 7. It is the
            // fixed point of the drag and must hold its place on the page at any angle.
            const uint32_t opposite = (c.handle + 4) % 8;
            EXPECT_NEAR(after[opposite].x, before[opposite].x, 0.01) << "the opposite handle stays";
            EXPECT_NEAR(after[opposite].y, before[opposite].y, 0.01);
            // A box is stored unturned and turned about its centre. When a turned one grows, its
            // centre moves, and its stored corners must shift to keep the opposite handle still,
            // so only the upright case can compare them with the table.
            if (angle == 0.0f)
            {
                for (size_t i = 0; i < 4; ++i)
                    EXPECT_NEAR(box[i], c.box[i], 0.01) << i;
            }
        }
    YDKPtr<YOMObject> selection = Selection(document);
    EXPECT_FALSE(selection->DragChildHandle(a, 0, 1, 1, 0, 0)) << "not a member";
    selection->AddChild(a);
    // Valid handles are 0 to 7. The member is in the selection this time, so the refusal is due to
    // the handle alone.
    EXPECT_FALSE(selection->DragChildHandle(a, 8, 1, 1, 0, 0)) << "no such handle";
}

TEST_F(DragTest, RotationSnapsAndBothChangesUndoInTheCallersGroup)
{
    YDKPtr<YOMObject> selection = Selection(document);
    ASSERT_TRUE(selection->AddChild(a));
    YDKPtr<YOSObject> before;
    layer->Clone(&before);
    document->BeginChangeGroup();
    ASSERT_TRUE(selection->RotateChild(a, 50, YOM_ROTATE_SNAP, 45));
    // 50 degrees snaps to the nearest multiple of 45. Another 10 from there makes 55, which goes
    // back to 45. Without the flag the step is ignored, and 45 - 100 = -55 is stored as 305,
    // within one full turn.
    EXPECT_EQ(Box(a)[4], 45.0f);
    ASSERT_TRUE(selection->RotateChild(a, 10, YOM_ROTATE_SNAP, 45));
    EXPECT_EQ(Box(a)[4], 45.0f);
    ASSERT_TRUE(selection->RotateChild(a, -100, 0, 45));
    EXPECT_EQ(Box(a)[4], 305.0f);
    ASSERT_TRUE(selection->DragChildHandle(a, 4, 10, 10, 0, 0));
    document->EndChangeGroup();
    EXPECT_EQ(Box(a)[4], 305.0f);
    ASSERT_TRUE(document->Undo());
    // Three rotations and a resize lie between the group's begin and end, and a single undo takes
    // back all of them.
    EXPECT_EQ(layer->Compare(before), 0);
    EXPECT_FALSE(document->CanUndo());

    // While a member that follows its rotation is dragged, every hit is the
    // snapping rotation handle.
    ASSERT_TRUE(selection->SetChildFlags(a, YOM_SELECTION_FOLLOW_ROTATION));
    // The flag alone does not change hit testing; it takes the flag and the drag together. (500,
    // 500) is far from every object, so only the dragging rule can answer with a handle there.
    EXPECT_NE(selection->HitTest(500, 500, 0, nullptr), YOMMakeHitCode(YOM_HIT_HANDLE, 0xA0, 0xFFFF));
    a->SetDragging(1);
    EXPECT_EQ(selection->HitTest(500, 500, 0, nullptr), YOMMakeHitCode(YOM_HIT_HANDLE, 0xA0, 0xFFFF));
    a->SetDragging(0);
}
} // namespace

namespace
{
using yomtest::EventLog;

class SelectionBookkeepingTest : public DragTest
{
};

TEST_F(SelectionBookkeepingTest, FlagsModeFrameAndGatheringCastQuietNotifications)
{
    YDKPtr<YOMObject> selection = Selection(document);
    ASSERT_TRUE(selection->AddChildren(List({a, b}), 1));
    EventLog log(document);
    log.Name(selection, "sel");
    log.Name(a, "a");
    log.Name(b, "b");
    const uint64_t changes = document->GetChangeCount();
    // Read in handle mode, before the selection is switched to its frame only, to be compared with
    // the handles after b has moved.
    YOSPOINT before[YOM_HANDLE_COUNT];
    ASSERT_TRUE(selection->GetHandlePoints(nullptr, before));
    ASSERT_TRUE(selection->SetChildFlags(a, 0x100));
    ASSERT_TRUE(selection->SetChildFlags(a, 0x100)) << "unchanged: told once";
    ASSERT_TRUE(selection->SetSelectionMode(YOM_SELECTION_MODE_FRAME));
    ASSERT_TRUE(selection->SetSelectionMode(YOM_SELECTION_MODE_FRAME));
    ASSERT_TRUE(selection->RefreshSelection()) << "nothing moved: nothing told";
    ASSERT_TRUE(selection->UpdateSelectionProperties(4));
    // Seven calls give three events: a repeated flag or mode and a refresh with nothing moved tell
    // nothing. A gathering is told with the number it was called with, here 4. None of them counts
    // as a change to the document.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"quiet 6/1 sel a", "quiet 6/2 sel", "quiet 6/3 sel 4"}));
    EXPECT_EQ(document->GetChangeCount(), changes);
    EXPECT_FALSE(document->IsModified());

    // A member moved without the selection (a remote copy's geometry): the
    // refresh takes the frame again and tells it.
    log.lines.clear();
    ASSERT_TRUE(b->Offset(10, 0));
    ASSERT_TRUE(selection->RefreshSelection());
    // Counted before the mode is set back to handles, since a change of mode sends the same event
    // and would make it two.
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "quiet 6/2 sel"), 1);
    YOSPOINT handles[YOM_HANDLE_COUNT];
    ASSERT_TRUE(selection->SetSelectionMode(YOM_SELECTION_MODE_HANDLES));
    ASSERT_TRUE(selection->GetHandlePoints(nullptr, handles));
    // Handle 3 is the middle of the right edge, which b alone sets: it goes from x 150 to 160.
    EXPECT_NEAR(handles[3].x - before[3].x, 10.0f, 0.01) << "the right edge follows b";
}

TEST_F(SelectionBookkeepingTest, TheFrameFollowsAMemberTurnedWithIt)
{
    YDKPtr<YOMObject> selection = Selection(document);
    a->SetGeometry(YOSPOINT{10, 10}, YOSPOINT{60, 50}, 30.0f);
    ASSERT_TRUE(selection->AddChildren(List({a, b}), 1));
    YOSPOINT first{}, second{};
    float angle = 1;
    ASSERT_TRUE(selection->GetGeometry(&first, &second, &angle));
    EXPECT_EQ(angle, 0.0f) << "two members: their joined box";
    ASSERT_TRUE(selection->SetChildFlags(a, YOM_SELECTION_FOLLOW_ROTATION));
    ASSERT_TRUE(selection->GetGeometry(&first, &second, &angle));
    // With the flag set on one member the frame is that member's own unturned box and angle; b no
    // longer takes part in it.
    EXPECT_EQ(std::vector<float>({first.x, first.y, second.x, second.y, angle}),
              std::vector<float>({10, 10, 60, 50, 30}));
    YOSPOINT mine[YOM_HANDLE_COUNT], its[YOM_HANDLE_COUNT];
    ASSERT_TRUE(selection->GetHandlePoints(nullptr, mine));
    ASSERT_TRUE(a->GetHandlePoints(nullptr, its));
    for (uint32_t i = 0; i < YOM_HANDLE_COUNT; ++i)
    {
        EXPECT_NEAR(mine[i].x, its[i].x, 0.01) << i;
        EXPECT_NEAR(mine[i].y, its[i].y, 0.01) << i;
    }
    // Turning it turns the frame; the view drags the selection meanwhile.
    selection->SetDragging(1);
    ASSERT_TRUE(selection->RotateChild(a, 15, 0, 45));
    ASSERT_TRUE(selection->GetGeometry(&first, &second, &angle));
    EXPECT_EQ(angle, 45.0f);
    EXPECT_EQ(selection->HitTest(500, 500, 0, nullptr), YOMMakeHitCode(YOM_HIT_HANDLE, 0xA0, 0xFFFF));
    selection->SetDragging(0);
    EXPECT_NE(selection->HitTest(500, 500, 0, nullptr), YOMMakeHitCode(YOM_HIT_HANDLE, 0xA0, 0xFFFF));
    ASSERT_TRUE(selection->SetChildFlags(a, 0));
    ASSERT_TRUE(selection->GetGeometry(&first, &second, &angle));
    // Without the flag the frame is the upright box around both members again.
    EXPECT_EQ(angle, 0.0f);
}

TEST_F(SelectionBookkeepingTest, ABoundCollectionKeepsToItsDocumentAndLosesStrokesThatGo)
{
    YDKPtr<YOMObject> s2 = Stroke(16, 100), s3 = Stroke(16, 200);
    ASSERT_TRUE(layer->AddChild(s2));
    ASSERT_TRUE(layer->AddChild(s3));
    YDKPtr<YOMObject> collection;
    // Three strokes, so that one can go while the collection still has enough left to remain a
    // member.
    ASSERT_TRUE(Factory()->CreateStrokeCollection(nullptr, List({s, s2, s3}), &collection));
    YDKPtr<YOMObject> selection = Selection(document), other = Selection(document);
    // A refused attachment must leave the collection free, as the valid one after these is
    // expected to work.
    EXPECT_FALSE(collection->AttachToSelection(a)) << "not a selection";
    EXPECT_FALSE(collection->AttachToSelection(nullptr));
    YDKPtr<YOMDocument> elsewhere = Document({Page({Layer()})});
    EXPECT_FALSE(collection->AttachToSelection(Selection(elsewhere))) << "strokes of another document";
    ASSERT_TRUE(collection->AttachToSelection(selection));
    ASSERT_TRUE(selection->AddChild(collection));
    // The collection is attached to the first selection only, yet a second of the same document
    // may hold it, and both must then hear of its losses.
    ASSERT_TRUE(other->AddChild(collection)) << "a combined selection holds it too";

    ASSERT_TRUE(s3->SetLineColor(0xFFFF0000u));
    ASSERT_TRUE(selection->UpdateSelectionProperties(1));
    EXPECT_EQ(selection->GetSelectionProperty(0) & YOM_PROPERTY_LINE_COLOR, YOM_PROPERTY_LINE_COLOR)
        << "the strokes' styles are gathered";
    EXPECT_EQ(selection->GetSelectionProperty(1) & YOM_PROPERTY_LINE_COLOR, 0u) << "and differ";

    EventLog log(document);
    log.Name(selection, "sel");
    log.Name(other, "other");
    // The collection drops the stroke and each selection that holds it is told once, whether or
    // not it is the one attached. The collection itself stays a member, as two strokes are left.
    ASSERT_TRUE(layer->RemoveChild(s2));
    ASSERT_EQ(collection->GetChildCount(), 2u);
    EXPECT_EQ(Child(collection, 1).Get(), s3.Get());
    EXPECT_EQ(selection->GetChildCount(), 1u);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "quiet 6/0 sel"), 1);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "quiet 6/0 other"), 1) << "whichever drops it";
    // The selection's frame must be taken from the strokes that remain; a box still including s2
    // would be out of date.
    EXPECT_EQ(selection->GetBoundingRect().left, collection->GetBoundingRect().left);
    ASSERT_TRUE(layer->RemoveChild(s));
    ASSERT_TRUE(layer->RemoveChild(s3));
    EXPECT_EQ(collection->GetChildCount(), 0u);
    EXPECT_EQ(selection->GetChildCount(), 0u) << "an empty collection leaves";
    EXPECT_EQ(other->GetChildCount(), 0u);
    YDKPtr<YOMObject> foreign = Stroke(4, 0);
    YDKPtr<YOMObject> foreignLayer = Layer({foreign});
    YDKPtr<YOMDocument> third = Document({Page({foreignLayer})});
    // The attachment outlives the membership: the collection is empty and in no selection now, but
    // it still refuses strokes of another document.
    EXPECT_FALSE(collection->AddChild(foreign)) << "not in the document of its selection";
    EXPECT_TRUE(collection->AddChild(Stroke(4, 0))) << "a stroke on no layer yet";
    ASSERT_TRUE(document->Undo());
    // The removals of s2 and s are not undone, so the layer is a, b, g and then s3, at index 3.
    EXPECT_EQ(layer->IndexOfChild(s3), 3) << "undo puts the stroke back in the layer only";
    EXPECT_EQ(selection->GetChildCount(), 0u);
}

TEST_F(SelectionBookkeepingTest, OperationsWaitForTheDocumentsLock)
{
    YDKPtr<YOMObject> selection = Selection(document);
    // Taken before the thread starts, so that nothing it does can slip in ahead of the lock.
    document->Lock();
    std::atomic<int> done{0};
    std::thread other([&] {
        selection->AddChild(a);
        selection->UpdateSelectionProperties(1);
        done = 1;
    });
    // Whatever the other thread got to run, it cannot pass the lock.
    for (int i = 0; i < 50 && done == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(done.load(), 0);
    // Asked while the lock is held: the count would already be 1 if AddChild had run without
    // waiting.
    EXPECT_EQ(selection->GetChildCount(), 0u) << "the lock is recursive for its holder";
    // The order matters: joining while still holding the lock would wait for ever on a thread that
    // waits for the lock. After the join both operations have finished and the member is in.
    document->Unlock();
    other.join();
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(selection->GetChildCount(), 1u);
}
} // namespace
