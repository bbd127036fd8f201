// Geometry of objects (scaling content into new boxes, bounding rectangles,
// children of groups in page coordinates), stacking order and grouping.
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "ObjectModelTestSupport.h"

namespace
{
using yomtest::EventLog;
using yomtest::ModelTest;

// Turning and scaling round in float. Neighbouring floats near 180, the largest value in the group
// cases, lie about 0.000015 apart, so this leaves room for a few roundings and still catches a
// real error.
constexpr float kNear = 1e-4f;

// Two corners in the order given, not sorted: x1 above x2 means a mirrored box. The angle is in
// degrees and turns the box about its centre, so the corners are those of the box before turning.
struct Box
{
    float x1, y1, x2, y2, angle;
};

// Each number has its own EXPECT, so a failure shows all that are off, and the text names the case
// of the table it came from.
void ExpectBox(const Box& expected, const YOSPOINT& first, const YOSPOINT& second, float angle,
               const std::string& what)
{
    EXPECT_NEAR(expected.x1, first.x, kNear) << what;
    EXPECT_NEAR(expected.y1, first.y, kNear) << what;
    EXPECT_NEAR(expected.x2, second.x, kNear) << what;
    EXPECT_NEAR(expected.y2, second.y, kNear) << what;
    EXPECT_NEAR(expected.angle, angle, kNear) << what;
}

void ExpectRect(const YOSRECT& expected, const YOSRECT& actual, const std::string& what)
{
    EXPECT_NEAR(expected.left, actual.left, kNear) << what;
    EXPECT_NEAR(expected.top, actual.top, kNear) << what;
    EXPECT_NEAR(expected.right, actual.right, kNear) << what;
    EXPECT_NEAR(expected.bottom, actual.bottom, kNear) << what;
}

class GeometryTest : public ModelTest
{
public:
    // Every kind gets the same box, (0,0)-(10,20), so the tests can run one table of new boxes
    // over all of them. A kind that isn't listed gives a null handle.
    YDKPtr<YOMObject> Make(uint32_t kind)
    {
        // Two opposite corners and the centre of the box: after scaling, their right places can be
        // read off the new box directly.
        const YOSPOINT points[] = {{0, 0}, {10, 20}, {5, 10}};
        YDKPtr<YOMObject> object;
        switch (kind)
        {
        case YOM_OBJECT_STROKE:
            m_factory->CreateStroke(nullptr, 0, 0, 10, 20, 0, points, 3, 2, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                    &object);
            break;
        case YOM_OBJECT_POLYGON:
            m_factory->CreatePolygon(nullptr, 0, 0, 10, 20, 0, points, 3, 2, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                     &object);
            break;
        case YOM_OBJECT_LINE:
            m_factory->CreateLine(nullptr, 0, 0, 10, 20, 2, 0xFF000000u, 0, 0, 255, &object);
            break;
        case YOM_OBJECT_IMAGE:
        {
            YDKPtr<YGSImage> image;
            image.Attach(new yomtest::TestBitmap(4, 4, 9));
            m_factory->CreateRotatedImageObject(nullptr, 0, 0, 10, 20, 0, image, 255, &object);
            break;
        }
        case YOM_OBJECT_TEXT:
            m_factory->CreateText(nullptr, 0, 0, 10, 20, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255, L"{\\rtf1 hi}",
                                  &object);
            break;
        default:
            break;
        }
        return object;
    }

    // A group (0,0)-(100,100) of two turned rectangles given in page
    // coordinates: a (10,10)-(30,20) at 30 degrees, b (50,60)-(90,80) at 90.
    YDKPtr<YOMObject> TurnedPair(YDKPtr<YOMObject>& a, YDKPtr<YOMObject>& b)
    {
        // The callers get both rectangles back besides the group, since they need their ids to ask
        // the group for them.
        m_factory->CreateRectangle(nullptr, 10, 10, 30, 20, 30, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &a);
        m_factory->CreateRectangle(nullptr, 50, 60, 90, 80, 90, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &b);
        YDKPtr<YOMObject> group;
        m_factory->CreateGroup(nullptr, 0, 0, 100, 100, 0, List({a, b}), &group);
        return group;
    }

    // Asks the group by the child's id, which gives the child's box in page coordinates rather
    // than its stored one. A failing ASSERT leaves this helper only; the test that called it goes
    // on.
    static void ExpectChild(YOMObject* group, YOMObject* child, const Box& expected, const std::string& what)
    {
        YOSPOINT first{}, second{};
        float angle = 0;
        ASSERT_TRUE(group->GetChildBounds(child->GetId(), &first, &second, &angle)) << what;
        ExpectBox(expected, first, second, angle, what);
    }
};

// New boxes for an object of (0,0)-(10,20): larger, smaller, mirrored, turned.
const Box kLarger{0, 0, 20, 40, 0};
const Box kSmaller{10, 10, 15, 20, 0};
// The first corner lies to the right of the second. That must survive as it is: sorting the
// corners would lose the mirroring.
const Box kMirrored{10, 0, 0, 20, 0};
// The same box with an angle. The points of an object must not change for it, because the turn is
// kept apart from them.
const Box kTurned{0, 0, 10, 20, 30};

TEST_F(GeometryTest, SetBoundsScalesPointsOfStrokesAndPolygonsIntoTheNewBox)
{
    struct Case
    {
        const char* name;
        Box box;
        std::vector<YOSPOINT> points;
    };
    // A point keeps its share of the box. (5,10) lies halfway in (0,0)-(10,20), so in
    // (10,10)-(15,20) it goes to (12.5,15). In the mirrored box x runs from 10 down to 0, which
    // sends (10,20) to (0,20).
    const std::vector<Case> cases = {
        {"larger", kLarger, {{0, 0}, {20, 40}, {10, 20}}},
        {"smaller", kSmaller, {{10, 10}, {15, 20}, {12.5f, 15}}},
        {"mirrored", kMirrored, {{10, 0}, {0, 20}, {5, 10}}},
        {"turned", kTurned, {{0, 0}, {10, 20}, {5, 10}}},
    };
    for (uint32_t kind : {YOM_OBJECT_STROKE, YOM_OBJECT_POLYGON})
        for (const Case& c : cases)
        {
            const std::string what = std::string(c.name) + " of kind " + std::to_string(kind);
            // A new object for each case, as scaling an object that was already scaled would mix
            // the cases.
            YDKPtr<YOMObject> object = Make(kind);
            ASSERT_TRUE(object->SetBounds(c.box.x1, c.box.y1, c.box.x2, c.box.y2, c.box.angle)) << what;
            YOSPOINT first{}, second{};
            float angle = 0;
            object->GetGeometry(&first, &second, &angle);
            ExpectBox(c.box, first, second, angle, what);
            ASSERT_EQ(3u, object->GetPointCount()) << what;
            for (size_t i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(c.points[i].x, object->GetPoints()[i].x, kNear) << what << " point " << i;
                EXPECT_NEAR(c.points[i].y, object->GetPoints()[i].y, kNear) << what << " point " << i;
            }
            // The line width stays 2 even where the box doubles: scaling moves the points and not
            // the pen.
            EXPECT_EQ(2.0f, object->GetLineWidth()) << what;
        }
}

TEST_F(GeometryTest, LinesImagesAndTextsTakeTheBoxAndKeepTheirContent)
{
    for (uint32_t kind : {YOM_OBJECT_LINE, YOM_OBJECT_IMAGE, YOM_OBJECT_TEXT})
        for (const Box& box : {kLarger, kSmaller, kMirrored, kTurned})
        {
            const std::string what = "kind " + std::to_string(kind);
            YDKPtr<YOMObject> object = Make(kind);
            // A twin made by the same calls. It compares equal although it is another object, so
            // Compare goes by content.
            YDKPtr<YOMObject> before = Make(kind);
            ASSERT_TRUE(object->SetBounds(box.x1, box.y1, box.x2, box.y2, box.angle)) << what;
            YOSPOINT first{}, second{};
            float angle = 0;
            object->GetGeometry(&first, &second, &angle);
            // The mirrored box has to come back with its corners as given, 10 before 0.
            ExpectBox(box, first, second, angle, what);
            // Back in the old box it compares equal: nothing but the box changed.
            object->SetBounds(0, 0, 10, 20, 0);
            EXPECT_EQ(0, object->Compare(before)) << what;
        }
}

TEST_F(GeometryTest, AGroupScalesItsTurnedChildrenAndTurnsThemWithIt)
{
    struct Case
    {
        const char* name;
        Box group;
        Box a, b;
    };
    // In "larger" x doubles and y halves, so a's (10,10)-(30,20) becomes (20,5)-(60,10). In
    // "smaller" all halves and moves by 10: b's 50 becomes 50 / 2 + 10 = 35. Mirroring takes x to
    // 100 - x and turns the angles' sign, as 30 becomes -30. Turning by 90 adds to the child's
    // angle, as 30 becomes 120, and leaves its size.
    const std::vector<Case> cases = {
        {"larger", {0, 0, 200, 50, 0}, {20, 5, 60, 10, 30}, {100, 30, 180, 40, 90}},
        {"smaller", {10, 10, 60, 60, 0}, {15, 15, 25, 20, 30}, {35, 40, 55, 50, 90}},
        {"mirrored", {100, 0, 0, 100, 0}, {90, 10, 70, 20, -30}, {50, 60, 10, 80, -90}},
        // Turning the group about its centre (50,50) carries the children's
        // centres round it: a's (20,15) goes to (85,20), b's (70,70) to (30,70).
        {"turned", {0, 0, 100, 100, 90}, {75, 15, 95, 25, 120}, {10, 60, 50, 80, 180}},
    };
    for (const Case& c : cases)
    {
        YDKPtr<YOMObject> a, b;
        // The pair is made anew for each case, so every expected box follows from the same
        // starting place.
        YDKPtr<YOMObject> group = TurnedPair(a, b);
        ASSERT_TRUE(group->SetBounds(c.group.x1, c.group.y1, c.group.x2, c.group.y2, c.group.angle)) << c.name;
        ExpectChild(group, a, c.a, std::string(c.name) + " a");
        ExpectChild(group, b, c.b, std::string(c.name) + " b");
        EXPECT_EQ(1.0f, a->GetLineWidth()) << "line widths stay";
    }
}

TEST_F(GeometryTest, ACollapsedBoxKeepsItsContentCollapsed)
{
    YDKPtr<YOMObject> stroke = Make(YOM_OBJECT_STROKE);
    // Both corners get x = 5, so the box has no width and all three points share one x. What they
    // were across the width can't be worked out again from that.
    ASSERT_TRUE(stroke->SetBounds(5, 0, 5, 20, 0));
    ASSERT_TRUE(stroke->SetBounds(0, 0, 10, 20, 0));
    // Widening again offers no share to scale by, since the old width is zero. The points must
    // land on the new first corner, x = 0, and not become NaN from dividing by zero.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(0.0f, stroke->GetPoints()[i].x) << "on the new first corner";
    EXPECT_EQ(20.0f, stroke->GetPoints()[1].y) << "the other side kept its content";
}

TEST_F(GeometryTest, OffsetMovesWithoutScalingAndChildrenOfGroupsFollow)
{
    YDKPtr<YOMObject> stroke = Make(YOM_OBJECT_STROKE);
    // Both corners and every point move by the same amount: the second corner (10,20) goes to
    // (13,16) and the point (5,10) to (8,6).
    ASSERT_TRUE(stroke->Offset(3, -4));
    YOSPOINT first{}, second{};
    float angle = 0;
    stroke->GetGeometry(&first, &second, &angle);
    ExpectBox({3, -4, 13, 16, 0}, first, second, angle, "stroke");
    EXPECT_EQ(8.0f, stroke->GetPoints()[2].x);
    EXPECT_EQ(6.0f, stroke->GetPoints()[2].y);

    // Two groups deep: the rectangle sits at (160,170)-(180,190) in the page.
    YDKPtr<YOMObject> rect, inner, outer;
    // All three boxes are given in page coordinates, although each object ends up inside the next.
    m_factory->CreateRectangle(nullptr, 160, 170, 180, 190, 0, 1, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &rect);
    m_factory->CreateGroup(nullptr, 150, 150, 250, 250, 0, List({rect}), &inner);
    m_factory->CreateGroup(nullptr, 100, 100, 300, 300, 0, List({inner}), &outer);
    ExpectChild(outer, rect, {160, 170, 180, 190, 0}, "two deep");
    // The outer and the inner group must give the same answer for the rectangle, because both
    // answer in page coordinates and not in their own.
    ExpectChild(inner, rect, {160, 170, 180, 190, 0}, "asked of the inner group");
    ExpectChild(outer, inner, {150, 150, 250, 250, 0}, "the inner group");
    // Only the outer group is moved. The rectangle two levels down must follow by (10,5), from
    // (160,170) to (170,175), without being touched itself.
    ASSERT_TRUE(outer->Offset(10, 5));
    ExpectChild(outer, rect, {170, 175, 190, 195, 0}, "after the offset");
    EXPECT_FALSE(outer->GetChildBounds(outer->GetId(), &first, &second, &angle)) << "not its own descendant";
}

TEST_F(GeometryTest, BoundingRectanglesCoverTheTurnedBoxAndHalfTheLine)
{
    const std::vector<std::pair<float, YOSRECT>> cases = {
        {0.0f, {-1, -1, 41, 21}},
        {30.0f, {-3.320508f, -9.660254f, 43.320508f, 29.660254f}},
        {90.0f, {9, -11, 31, 31}},
        {180.0f, {-1, -1, 41, 21}},
    };
    for (const auto& c : cases)
    {
        YDKPtr<YOMObject> rect;
        m_factory->CreateRectangle(nullptr, 0, 0, 40, 20, c.first, 2, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &rect);
        ExpectRect(c.second, rect->GetBoundingRect(), "angle " + std::to_string(c.first));
    }

    YDKPtr<YOMObject> rect;
    m_factory->CreateRectangle(nullptr, 0, 0, 40, 20, 0, 2, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &rect);
    YDKPtr<YOSTransform> view;
    ASSERT_TRUE(g_oGeometryFactory->CreateTransform(&view));
    // The first three numbers give x' = 2x + 10, the last three y' = 3y + 20. The bounds with the
    // line, (-1,-1)-(41,21), so become (8,17)-(92,83); the line's share is scaled as well.
    view->SetMatrix(YOSMATRIX{2, 0, 10, 0, 3, 20});
    ExpectRect({8, 17, 92, 83}, rect->GetBoundsAt(view), "scaled and moved");
    ExpectRect({-1, -1, 41, 21}, rect->GetBoundsAt(nullptr), "without a transform");
}

TEST_F(GeometryTest, BadValuesAreRefusedAndChangeNothing)
{
    YDKPtr<YOMObject> stroke = Make(YOM_OBJECT_STROKE);
    // An untouched twin to compare with after each refused call, which shows that no part of a bad
    // value was taken over.
    YDKPtr<YOMObject> before = Make(YOM_OBJECT_STROKE);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const YOSPOINT badPoints[] = {{0, 0}, {nan, 1}};
    // Long runs are tested in blocks: a bad value inside one and in the tail.
    std::vector<YOSPOINT> badInBlock(37, YOSPOINT{1, 2}), badInTail(37, YOSPOINT{1, 2});
    // 37 is a prime number, so blocks of any length from 2 to 36 leave a tail. The last point,
    // index 36, is then always in it, and a test that covered whole blocks alone would miss it.
    badInBlock[11].y = -inf;
    badInTail[36].x = nan;
    // The calls are stored and run later, one by one, so that the stroke can be compared after
    // each. They hold the stroke and the values by reference, so these must live as long as the
    // table.
    const std::vector<std::pair<const char*, std::function<YOSBOOL()>>> cases = {
        {"NaN corner", [&] { return stroke->SetBounds(nan, 0, 1, 1, 0); }},
        {"infinite angle", [&] { return stroke->SetBounds(0, 0, 1, 1, inf); }},
        {"infinite offset", [&] { return stroke->Offset(inf, 0); }},
        {"NaN width", [&] { return stroke->SetLineWidth(nan); }},
        {"negative width", [&] { return stroke->SetLineWidth(-1); }},
        {"transparency above 255", [&] { return stroke->SetTransparency(256); }},
        {"line style out of its table", [&] { return stroke->SetLineStyle(5); }},
        {"line ends out of their table", [&] { return stroke->SetLineEnds(4); }},
        {"style byte above 255", [&] { return stroke->SetStyleFlag(256); }},
        {"a point not finite", [&] { return stroke->SetPoints(badPoints, 2, nullptr); }},
        {"a long run, one point infinite", [&] { return stroke->SetPoints(badInBlock.data(), 37, nullptr); }},
        {"a long run, its last point NaN", [&] { return stroke->SetPoints(badInTail.data(), 37, nullptr); }},
        {"no points but a count", [&] { return stroke->SetPoints(nullptr, 3, nullptr); }},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(c.second()) << c.first;
        // The same stroke serves all cases, so a change that slipped through would show here under
        // the name of the call that made it.
        EXPECT_EQ(0, stroke->Compare(before)) << c.first;
    }
}

TEST_F(GeometryTest, ExtremeFinitePointsAreKept)
{
    std::vector<YOSPOINT> points(37, YOSPOINT{1, 2});
    // The largest floats are finite and must pass. A test for bad values that added up magnitudes
    // would overflow to infinity on this point and refuse it.
    points[3] = YOSPOINT{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    points[20] = YOSPOINT{std::numeric_limits<float>::denorm_min(), -0.0f};
    points[36] = YOSPOINT{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::min()};
    YDKPtr<YOMObject> stroke = Make(YOM_OBJECT_STROKE);
    ASSERT_TRUE(stroke->SetPoints(points.data(), 37, nullptr));
    ASSERT_EQ(37u, stroke->GetPointCount());
    // Compared byte by byte, because == takes -0.0 and 0.0 for the same value and would not notice
    // a lost sign.
    EXPECT_EQ(0, std::memcmp(points.data(), stroke->GetPoints(), points.size() * sizeof(YOSPOINT)));
    // Null with a count of 0 is valid and empties the stroke, whereas null with a count of 3 is
    // refused in the test before.
    EXPECT_TRUE(stroke->SetPoints(nullptr, 0, nullptr));
    EXPECT_EQ(0u, stroke->GetPointCount());
}

// ---- stacking order and groups

class OrderTest : public ModelTest
{
public:
    // The rectangles start at (0,0), (10,10) and so on to (40,40) and are called a to e by their
    // index. The layer lists them from the bottom up, so it begins as "abcde".
    OrderTest()
    {
        for (int i = 0; i < 5; ++i)
            objects.push_back(Rect(float(10 * i), float(10 * i)));
        layer = Layer({objects[0], objects[1], objects[2], objects[3], objects[4]});
        page = Page({layer});
        document = Document({page});
    }
    // Writes the layer's children as letters from bottom to top, matching them by pointer. A child
    // that isn't one of the five, such as a group or a stroke, is left out.
    std::string Order()
    {
        std::string order;
        for (uint32_t i = 0; i < layer->GetChildCount(); ++i)
            for (size_t n = 0; n < objects.size(); ++n)
                if (Child(layer, i).Get() == objects[n].Get())
                    order += char('a' + n);
        return order;
    }
    // Makes a list in the order of the letters, which may differ from the stacking order. Each
    // letter must be from a to e, as it is used as an index without a check.
    YDKPtr<YOSList> Letters(const std::string& letters)
    {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (char letter : letters)
            list->AddTail(objects[size_t(letter - 'a')]);
        return list;
    }

    // This order never changes after the constructor, so a letter names the same rectangle however
    // the layer is restacked.
    std::vector<YDKPtr<YOMObject>> objects;
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> document;
};

TEST_F(OrderTest, StackingCallsKeepTheListsOrderAndRedrawTheContainerOnce)
{
    struct Case
    {
        const char* call;
        const char* list;
        const char* order;
    };
    // Front and back put the objects down in the list's order: "ba" to the front gives c, d, e, b,
    // a. Forward and backward move each by one place: with "ac", a passes b and c passes d, which
    // gives "badce". With "de" forward, e is already on top and d may not pass it, so nothing
    // changes.
    const std::vector<Case> cases = {
        {"front", "ba", "cdeba"},   {"front", "c", "abdec"},   {"front", "de", "abcde"},
        {"back", "ed", "edabc"},    {"back", "c", "cabde"},    {"back", "ab", "abcde"},
        {"forward", "ac", "badce"}, {"forward", "e", "abcde"}, {"forward", "de", "abcde"},
        {"backward", "be", "baced"}, {"backward", "a", "abcde"},
        {"backward", "ce", "acbed"},
    };
    for (const Case& c : cases)
    {
        // Back to a..e, recorded: every case starts from the same order.
        layer->SendToBack(Letters("abcde"), 1);
        ASSERT_EQ("abcde", Order());
        // The log is created after the reset, whose own redraw would otherwise be counted with the
        // case.
        EventLog log(document);
        log.Name(layer, "layer");
        YDKPtr<YOSList> list = Letters(c.list);
        const std::string call = c.call;
        // Whatever isn't one of the first three names runs SendBackward, so a new kind of call in
        // the table needs a branch here.
        const YOSBOOL done = call == "front"     ? layer->BringToFront(list, 1)
                             : call == "back"    ? layer->SendToBack(list, 1)
                             : call == "forward" ? layer->BringForward(list, 1)
                                                 : layer->SendBackward(list, 1);
        EXPECT_TRUE(done) << call << " " << c.list;
        EXPECT_EQ(c.order, Order()) << call << " " << c.list;
        const std::vector<std::string> redraw = {"edit 3/1 layer"};
        // One redraw of the layer however many objects moved, and none when the order stays as it
        // was. Such a call still returns true.
        EXPECT_EQ(std::string(c.order) == "abcde" ? std::vector<std::string>{} : redraw, log.lines)
            << call << " " << c.list;
    }
    YDKPtr<YOMObject> stranger = Rect();
    // One foreign object makes the call refuse the whole list: objects[0], which is a child of the
    // layer, must not move either.
    EXPECT_FALSE(layer->BringToFront(List({objects[0], stranger}), 1)) << "a list with a stranger";
    EXPECT_EQ("acbed", Order()) << "as the last case left it";
}

TEST_F(OrderTest, GroupThenUngroupGivesTheSamePage)
{
    YDKPtr<YOMObject> stroke = Stroke();
    // Index 2 puts the stroke between b and c, so the layer holds a, b, stroke, c, d, e.
    layer->InsertChild(stroke, 2);
    YDKPtr<YOSObject> copied;
    // A clone serves as the picture of the page before grouping, since the page itself is changed
    // by what follows.
    page->Clone(&copied);
    YDKPtr<YOMObject> before;
    copied.QueryInterface(before);
    const uint32_t count = layer->GetChildCount();

    YDKPtr<YOMObject> group;
    // b, the stroke and c, named out of their stacking order.
    ASSERT_TRUE(layer->GroupObjects(List({objects[2], stroke, objects[1]}), 1, &group));
    ASSERT_FALSE(group.IsNull());
    // Three children leave and the group comes in, so 6 become 4. The topmost, c, was at index 3,
    // and with the two below it gone the group lands at 1, between a and d.
    EXPECT_EQ(count - 2, layer->GetChildCount());
    EXPECT_EQ(1, layer->IndexOfChild(group)) << "at the topmost child's place";
    ASSERT_EQ(3u, group->GetChildCount());
    EXPECT_EQ(stroke.Get(), Child(group, 1).Get()) << "children keep their stacking order";
    const YOSRECT box = group->GetBoundingRect();
    // The left edge comes from the stroke, as b and c begin at 10 and 20. The bottom comes from c:
    // it ends at 60, and half its line adds 1.
    EXPECT_EQ(-1.5f, box.left) << "the union of what the children cover";
    EXPECT_EQ(61.0f, box.bottom);
    YOSPOINT first{}, second{};
    ASSERT_TRUE(group->GetChildBounds(objects[2]->GetId(), &first, &second, nullptr));
    // The group stores its children in its own way, but asked for c it still gives the 20 at which
    // c was made.
    EXPECT_EQ(20.0f, first.x) << "children answer in page coordinates";

    YDKPtr<YOSList> released;
    g_oObjectFactory->CreateList(&released);
    ASSERT_TRUE(layer->Ungroup(group, 1, released));
    EXPECT_EQ(3u, released->GetCount());
    // Exact equality with the clone: grouping and ungrouping must bring back every place, the
    // stacking order and the stroke's points.
    EXPECT_EQ(0, page->Compare(before));
    EXPECT_EQ(-1, layer->IndexOfChild(group));
}

TEST_F(OrderTest, UngroupKeepsTheTurnTheGroupGave)
{
    YDKPtr<YOMObject> group;
    ASSERT_TRUE(layer->GroupObjects(Letters("a"), 1, &group));
    // a covers (-1,-1)-(51,41); its centre (25,20) is the group's centre.
    ASSERT_TRUE(group->SetBounds(-1, -1, 51, 41, 90));
    // The list for the released children may be null when the caller doesn't want them.
    ASSERT_TRUE(layer->Ungroup(group, 1, nullptr));
    YOSPOINT first{}, second{};
    float angle = 0;
    objects[0]->GetGeometry(&first, &second, &angle);
    // The group was turned about the centre it shares with a, so the box of a stays (0,0)-(50,40)
    // and just the angle goes from 0 to 90.
    ExpectBox({0, 0, 50, 40, 90}, first, second, angle, "ungrouped");
}

TEST_F(OrderTest, GroupingIsRefusedForChildrenOfOtherParentsAndEmptyLists)
{
    YDKPtr<YOMObject> group;
    ASSERT_TRUE(layer->GroupObjects(Letters("de"), 1, &group));
    // Taken after the grouping: d and e now sit in the group, which has no letter, so this reads
    // "abc".
    const std::string order = Order();
    YDKPtr<YOMObject> refused;
    // a is a child of the layer and d a child of the group. The call must refuse both together
    // instead of grouping a alone.
    EXPECT_FALSE(layer->GroupObjects(Letters("ad"), 1, &refused));
    EXPECT_TRUE(refused.IsNull());
    EXPECT_FALSE(layer->GroupObjects(Letters(""), 1, &refused));
    EXPECT_FALSE(layer->Ungroup(objects[0], 1, nullptr)) << "no group";
    EXPECT_FALSE(group->Ungroup(group, 1, nullptr)) << "not its own child";
    // None of the refused calls may leave something half done, so both the layer and the group are
    // looked at again.
    EXPECT_EQ(order, Order());
    EXPECT_EQ(2u, group->GetChildCount());
}
} // namespace
