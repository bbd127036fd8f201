// Sub-areas of activity pages: splitting overlapping rectangles, the order
// of the look-ups, the answer check, items and the layout geometry.
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <tuple>

#include "RegionTestSupport.h"

namespace
{
using namespace regiontest;
using RegionManagerTest = RegionTest;

// Checks the region manager from the bottom up: the cutting of rectangles, the sub-areas and rules
// made from overlapping areas, the look-ups over them, and the grid arithmetic that sizes and
// places items. Some tests add areas straight to a manager without document or view; others build
// a page and let SetDocument or Refresh collect the areas. Dump lists the sub-areas as text in
// their stored order, and that order matters, since the point look-up takes the last match and the
// answer look-up the first. An overlap or a leftover strip must be wider than 10 to count. The
// plain layout functions are tested with numbers alone.
TEST(RegionSplitTest, StripsBesideTheOverlapOnlyWhenWiderThanTen)
{
    struct Case
    {
        // e is the rectangle to be cut up, b the part taken out of it.
        YOSRECT e, b;
        // The order counts: left before right. With 40,40,60,60 taken out, the side strips run the
        // full height, and what lies above and below the hole gives no piece.
        std::vector<std::string> pieces;
    } cases[] = {
        {{0, 0, 100, 100}, {60, 0, 100, 100}, {"0,0,60,100"}},                // left strip
        {{0, 0, 100, 100}, {0, 0, 40, 100}, {"40,0,100,100"}},                // right strip
        {{0, 0, 100, 100}, {10, 0, 90, 100}, {}},                             // both strips exactly 10
        {{0, 0, 100, 100}, {11, 0, 89, 100}, {"0,0,11,100", "89,0,100,100"}}, // both 11
        {{0, 0, 100, 100}, {0, 50, 100, 100}, {"0,0,100,50"}},                // strip above
        {{0, 0, 100, 100}, {0, 0, 100, 30}, {"0,30,100,100"}},                // strip below
        {{0, 0, 100, 100}, {40, 40, 60, 60}, {"0,0,40,100", "60,0,100,100"}}, // left/right win over above/below
        {{0, 0, 100, 100}, {0, 0, 100, 100}, {}},                             // whole
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> got;
        for (const YOSRECT& piece : YSASplitRectAround(c.e, c.b))
            got.push_back(RectText(piece));
        EXPECT_EQ(got, c.pieces) << RectText(c.e) << " around " << RectText(c.b);
    }
}

TEST_F(RegionManagerTest, AreasBecomeSubAreasSplitAtOverlapsWiderThanTen)
{
    struct Case
    {
        const char* what;
        std::vector<AreaRow> areas;
        // The shared piece keeps the place of the sub-area it was cut from; the leftovers go to
        // the end, first those of the older area, then those of the newer. For 0 to 100 and 60 to
        // 200 that gives 60 to 100 with both rules, then 0 to 60, then 100 to 200. When the
        // leftover is only 10 wide, as with 0 to 100 and 10 to 200, it is dropped and no sub-area
        // covers that strip.
        std::vector<std::string> subAreas;
    } cases[] = {
        {"overlap 40",
         {{false, {0, 0, 100, 100}, L"COLOR", L"red"}, {false, {60, 0, 200, 100}, L"SHAPE", L"square"}},
         {"60,0,100,100 COLOR=red;SHAPE=square", "0,0,60,100 COLOR=red", "100,0,200,100 SHAPE=square"}},
        {"overlap 10: no split, both whole",
         {{false, {0, 0, 100, 100}, L"COLOR", L"red"}, {false, {90, 0, 200, 100}, L"SHAPE", L"square"}},
         {"0,0,100,100 COLOR=red", "90,0,200,100 SHAPE=square"}},
        {"overlap 11",
         {{false, {0, 0, 100, 100}, L"COLOR", L"red"}, {false, {89, 0, 200, 100}, L"SHAPE", L"square"}},
         {"89,0,100,100 COLOR=red;SHAPE=square", "0,0,89,100 COLOR=red", "100,0,200,100 SHAPE=square"}},
        {"remainder strip of 10 dropped",
         {{false, {0, 0, 100, 100}, L"COLOR", L"red"}, {false, {10, 0, 200, 100}, L"SHAPE", L"square"}},
         {"10,0,100,100 COLOR=red;SHAPE=square", "100,0,200,100 SHAPE=square"}},
        {"stacked, given bottom to top",
         {{false, {0, 0, 100, 100}, L"COLOR", L"red"}, {false, {0, -100, 100, 50}, L"SHAPE", L"round"}},
         {"0,0,100,50 COLOR=red;SHAPE=round", "0,50,100,100 COLOR=red", "0,-100,100,0 SHAPE=round"}},
        {"same name twice on the overlap: one rule, two values",
         {{false, {0, 0, 100, 100}, L"COLOR", L"red"}, {false, {50, 0, 150, 100}, L"COLOR", L"blue"}},
         {"50,0,100,100 COLOR=blue|red", "0,0,50,100 COLOR=red", "100,0,150,100 COLOR=blue"}},
        {"ellipses are never split",
         {{false, {0, 0, 100, 100}, L"COLOR", L"red"}, {true, {50, 0, 150, 100}, L"SHAPE", L"round"}},
         {"0,0,100,100 COLOR=red", "50,0,150,100 ellipse SHAPE=round"}},
    };
    for (const Case& c : cases)
    {
        // Neither view nor document is needed for adding areas by hand.
        YSARegionManager manager(nullptr, nullptr);
        for (const AreaRow& row : c.areas)
            manager.AddRegionArea(Area(row));
        // Rule values come out as blue|red even where red was added first, so the text does not
        // show the order in which they arrived.
        EXPECT_EQ(Dump(manager), c.subAreas) << c.what;
    }
}

TEST_F(RegionManagerTest, PointLookupTakesTheLastSubAreaAndTheAnswerLookupTheFirst)
{
    YSARegionManager manager(nullptr, nullptr);
    manager.AddRegionArea(Area({false, {0, 0, 100, 100}, L"COLOR", L"red"}));
    manager.AddRegionArea(Area({true, {50, 0, 150, 100}, L"SHAPE", L"round"}));
    // Reaches into the first rectangle by 5 and across the right part of the ellipse. All three
    // stay whole and overlapping, which gives the look-ups something to choose between.
    manager.AddRegionArea(Area({false, {95, 0, 200, 100}, L"SIZE", L"big"})); // overlap 5: no split
    const auto& subs = manager.GetSubAreas();
    ASSERT_EQ(subs.size(), 3u);

    // Fits the first and the third sub-area, so the answer look-up has two candidates.
    YDKPtr<YOMObject> both = Rect();
    Attribute(both, L"COLOR", {L"red"});
    Attribute(both, L"SIZE", {L"big"});
    // Has the name COLOR but a value no area takes: an activity item without a correct sub-area.
    YDKPtr<YOMObject> wrong = Rect();
    Attribute(wrong, L"COLOR", {L"blue"});
    YDKPtr<YOMObject> stranger = Rect();
    Attribute(stranger, L"OTHER", {L"x"});

    struct Case
    {
        float x, y;
        // 97,50 lies in all three sub-areas and yields the last. 60,5 is inside the ellipse's
        // bounding box but outside its curve: (40/50)² + (45/50)² = 0.64 + 0.81, more than 1, so
        // the rectangle beneath is found.
        int atPoint; // index in the list, -1 for none
    } points[] = {{10, 50, 0}, {75, 50, 1}, {97, 50, 2}, {60, 5, 0}, {175, 50, 2}, {250, 50, -1}};
    for (const Case& c : points)
    {
        const auto found = manager.FindSubAreaAt(c.x, c.y);
        EXPECT_EQ(found, c.atPoint < 0 ? nullptr : subs[size_t(c.atPoint)]) << c.x << "," << c.y;
    }
    // The third sub-area would be right as well; the first in the list wins.
    EXPECT_EQ(manager.FindCorrectSubArea(both), subs[0]);
    EXPECT_EQ(manager.FindCorrectSubArea(wrong), nullptr);
    // None of these objects was given a home, so the answer here depends on the metadata names
    // alone.
    EXPECT_TRUE(manager.IsActivityItem(both));
    EXPECT_TRUE(manager.IsActivityItem(wrong));
    EXPECT_FALSE(manager.IsActivityItem(stranger));
}

TEST_F(RegionManagerTest, CheckNeedsEveryValueOfEveryNameAndAllowsExtras)
{
    YSARegionManager manager(nullptr, nullptr);
    manager.AddRegionArea(Area({false, {0, 0, 100, 100}, L"COLOR", L"red"}));
    manager.AddRegionArea(Area({false, {0, 0, 100, 100}, L"COLOR", L"blue"}));
    manager.AddRegionArea(Area({false, {0, 0, 100, 100}, L"SHAPE", L"round"}));
    // Three equal rectangles overlap completely and leave no strips, so they end as one sub-area
    // that asks for COLOR red and blue and SHAPE round.
    ASSERT_EQ(manager.GetSubAreas().size(), 1u);
    const auto sub = manager.GetSubAreas()[0];

    struct Case
    {
        std::vector<std::pair<const wchar_t*, std::vector<const wchar_t*>>> metadata;
        // None and wrong are different results: an object with none of the ruled names is not
        // judged, even if a value such as red matches under another name. As soon as one ruled
        // name is present, anything missing makes it wrong, including a name with an empty list of
        // values.
        uint32_t expected;
    } cases[] = {
        {{}, kYSACheckNone},
        {{{L"OTHER", {L"red"}}}, kYSACheckNone},
        {{{L"COLOR", {L"red", L"blue"}}, {L"SHAPE", {L"round"}}}, kYSACheckRight},
        {{{L"COLOR", {L"red", L"blue", L"green"}}, {L"SHAPE", {L"round", L"x"}}}, kYSACheckRight},
        {{{L"COLOR", {L"red"}}, {L"SHAPE", {L"round"}}}, kYSACheckWrong}, // one value missing
        {{{L"COLOR", {L"red", L"blue"}}}, kYSACheckWrong},                // one name absent
        {{{L"COLOR", {}}, {L"SHAPE", {L"round"}}}, kYSACheckWrong},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        YDKPtr<YOMObject> object = Rect();
        for (const auto& entry : cases[i].metadata)
            Attribute(object, entry.first, entry.second);
        EXPECT_EQ(sub->Check(object), cases[i].expected) << "case " << i;
    }

    // Removing an area takes its value out of the rule; the sub-area stays
    // while other areas cover it.
    YDKPtr<YOMRegionArea> blue = sub->GetAreas()[1];
    // The areas are kept in the order they were added, so index 1 is blue. Red still rules on
    // COLOR, so the name stays in the rule with one value less.
    manager.RemoveRegionArea(blue);
    EXPECT_EQ(Dump(manager), std::vector<std::string>{"0,0,100,100 COLOR=red;SHAPE=round"});
    // Walks a copy of the list, because each removal changes which areas the sub-area has while
    // the loop runs.
    for (YDKPtr<YOMRegionArea> area : std::vector<YDKPtr<YOMRegionArea>>(sub->GetAreas()))
        manager.RemoveRegionArea(area);
    // With its last area gone the sub-area goes too.
    EXPECT_TRUE(manager.GetSubAreas().empty());
}

TEST_F(RegionManagerTest, HomeLocationIsSixteenBytesOfFiniteFloats)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float good[4] = {1, 2, 3, 4};
    // The size is right, but one value that is not finite spoils the whole home.
    const float bad[4] = {1, nan, 3, 4};
    const float huge[4] = {1, 2, inf, 4};
    // Its first 16 bytes are a good home; the 20 must still be refused, not cut short.
    const float five[5] = {1, 2, 3, 4, 5};
    struct Case
    {
        const void* bytes;
        uint32_t size;
        bool present;
    } cases[] = {{good, 16, true}, {good, 12, false}, {five, 20, false},
                 {bad, 16, false}, {huge, 16, false}, {good, 0, false}};
    for (const Case& c : cases)
    {
        YDKPtr<YOMObject> object = Rect();
        // Stores the raw bytes with the given length, which lets the table write homes that are
        // too short or too long.
        Home(object, c.bytes, c.size);
        YOSRECT home{};
        EXPECT_EQ(YSAGetHomeLocation(object, &home), c.present) << c.size;
        if (c.present)
        {
            EXPECT_EQ(RectText(home), "1,2,3,4");
        }
    }
    YDKPtr<YOMObject> text = Rect();
    // The right numbers in a string are no home either; the value has to be data.
    ASSERT_TRUE(text->SetMetadata(L"HOME_LOCATION", String(L"1,2,3,4"), 0));
    YOSRECT home{};
    EXPECT_FALSE(YSAGetHomeLocation(text, &home));
}

TEST_F(RegionManagerTest, PageBuildFindsItemsAndTheStandardSizeAndClearAlwaysEmpties)
{
    YDKPtr<YOMObject> wide = Rect(20, 20);
    Home(wide, 0, 0, 300, 100); // width capped at 250
    Attribute(wide, L"COLOR", {L"red"});
    YDKPtr<YOMObject> tall = Rect(120, 20);
    Home(tall, 0, 0, 80, 120);
    Attribute(tall, L"SHAPE", {L"round"});
    YDKPtr<YOMObject> picked = Rect(20, 20);
    // At 240 high this would raise the standard height if selected objects were counted.
    Home(picked, 0, 0, 240, 240);
    Attribute(picked, L"COLOR", {L"red"});
    // Selected objects are left out of the collected items, and so out of the standard size.
    picked->SetSelected(1);
    YDKPtr<YOMObject> plain = Rect(20, 20);
    // Larger than the others on purpose: it is collected because it has a home, but must not push
    // the standard height of 120 up to 249.
    Home(plain, 0, 0, 249, 249); // no attribute any area rules on
    // Puts one item a level deeper, so the search has to go into groups. The group has no home and
    // is not collected itself.
    YDKPtr<YOMObject> group = Group({tall});
    YDKPtr<YOMObject> layer = Layer({wide, group, picked, plain});
    YDKPtr<YOMPage> page = Page({layer});
    YDKPtr<YOMRegion> region;
    ASSERT_TRUE(page->QueryInterface(IID_YOMRegion, region.Receive()));
    ASSERT_TRUE(region->AddArea(Area({false, {0, 0, 100, 100}, L"COLOR", L"red"})));
    ASSERT_TRUE(region->AddArea(Area({false, {60, 0, 200, 100}, L"SHAPE", L"round"})));
    ASSERT_TRUE(region->AddArea(Area({true, {0, 200, 100, 300}, L"SIZE", L"big"})));
    YDKPtr<YOMDocument> document = Document({page});

    // Works on the page alone, without a manager, and returns the items in page order.
    const std::vector<YDKPtr<YOMObject>> items = YSARegionManager::CollectItems(page);
    ASSERT_EQ(items.size(), 3u); // the selected one is left out
    EXPECT_EQ(items[0], wide);
    EXPECT_EQ(items[1], tall);
    EXPECT_EQ(items[2], plain);

    YSARegionManager manager(nullptr, nullptr);
    manager.SetDocument(document);
    EXPECT_TRUE(manager.IsBuilt());
    EXPECT_EQ(Dump(manager), (std::vector<std::string>{"60,0,100,100 COLOR=red;SHAPE=round", "0,0,60,100 COLOR=red",
                                                       "100,0,200,100 SHAPE=round", "0,200,100,300 ellipse SIZE=big"}));
    // The largest home width among the items the areas rule on is 300, held down to 250. The
    // height is the largest of 100 and 120, so width and height come from different items.
    EXPECT_EQ(manager.GetStandardWidth(), 250.0f);
    EXPECT_EQ(manager.GetStandardHeight(), 120.0f);

    manager.Refresh(); // a rebuild makes the same list, not a second copy
    EXPECT_EQ(manager.GetSubAreas().size(), 4u);
    manager.Clear();
    EXPECT_TRUE(manager.GetSubAreas().empty());
    EXPECT_FALSE(manager.IsBuilt());
    // Building without a document must end quietly with an empty list.
    manager.SetDocument(nullptr);
    manager.Build();
    EXPECT_TRUE(manager.GetSubAreas().empty());
}

TEST_F(RegionManagerTest, FixturePageOfTwoGroupsOfThreeAreas)
{
    // Left: two boxes overlapping by 50 and a box below them; right: a box,
    // an ellipse beside it and a box overlapping its bottom by 50.
    YDKPtr<YOMDocument> document = ActivityDocument(
        {}, {Area({false, {0, 0, 200, 200}, L"COLOR", L"red"}), Area({false, {150, 0, 350, 200}, L"COLOR", L"blue"}),
             Area({false, {0, 300, 350, 400}, L"SIZE", L"big"}), Area({false, {500, 0, 700, 200}, L"SHAPE", L"round"}),
             Area({true, {650, 0, 850, 200}, L"SHAPE", L"square"}),
             Area({false, {500, 150, 700, 400}, L"SIZE", L"small"})});
    YSARegionManager manager(nullptr, nullptr);
    manager.SetDocument(document);
    // The last box cuts the round one after the ellipse was added. The shared piece stays at index
    // 4, the ellipse keeps index 5, and the leftovers are added behind it at 6 and 7.
    const std::vector<std::string> golden{
        "150,0,200,200 COLOR=blue|red",
        "0,0,150,200 COLOR=red",
        "200,0,350,200 COLOR=blue",
        "0,300,350,400 SIZE=big",
        "500,150,700,200 SHAPE=round;SIZE=small",
        "650,0,850,200 ellipse SHAPE=square",
        "500,0,700,150 SHAPE=round",
        "500,200,700,400 SIZE=small",
    };
    EXPECT_EQ(Dump(manager), golden);
    // Where the ellipse covers the round box, the piece split off after the
    // ellipse was made is found.
    EXPECT_EQ(manager.FindSubAreaAt(600, 175), manager.GetSubAreas()[4]);
    // 690,100 lies in the ellipse as well, 60 from its centre at 750 with a radius of 100. Index 6
    // wins because it is later in the list.
    EXPECT_EQ(manager.FindSubAreaAt(690, 100), manager.GetSubAreas()[6]);
    EXPECT_EQ(manager.FindSubAreaAt(800, 100), manager.GetSubAreas()[5]);
    // The gap between the two groups, from 350 to 500.
    EXPECT_EQ(manager.FindSubAreaAt(400, 100), nullptr);
}

TEST_F(RegionManagerTest, AnInactiveRegionLeavesNoStaleSubAreaForTheNextPage)
{
    YDKPtr<YOMPage> first = Page({Layer()});
    YDKPtr<YOMRegion> region;
    ASSERT_TRUE(first->QueryInterface(IID_YOMRegion, region.Receive()));
    ASSERT_TRUE(region->AddArea(Area({false, {0, 0, 100, 100}, L"COLOR", L"red"})));
    ASSERT_TRUE(region->AddArea(Area({false, {300, 0, 400, 100}, L"COLOR", L"blue"})));
    // Set before the document reaches the manager, so the first build already meets the inactive
    // region.
    YOMFacetsOf(YOMNode::Of(first)).regionActive = false;
    YDKPtr<YOMPage> second = Page({Layer()});
    ASSERT_TRUE(second->QueryInterface(IID_YOMRegion, region.Receive()));
    ASSERT_TRUE(region->AddArea(Area({false, {0, 200, 100, 300}, L"SHAPE", L"round"})));
    YDKPtr<YOMDocument> document = Document({first, second});
    ASSERT_TRUE(document->SetActiveChildIndex(0));

    YSARegionManager manager(nullptr, nullptr);
    manager.SetDocument(document);
    // The areas are collected although the page does not count as built. IsBuilt being false
    // therefore does not mean that the list is empty.
    EXPECT_FALSE(manager.IsBuilt());
    EXPECT_EQ(manager.GetSubAreas().size(), 2u);

    ASSERT_TRUE(document->SetActiveChildIndex(1));
    // Has to empty the list without asking IsBuilt first; otherwise the two sub-areas of the first
    // page would remain beside the new one.
    manager.Refresh();
    EXPECT_TRUE(manager.IsBuilt());
    EXPECT_EQ(Dump(manager), std::vector<std::string>{"0,200,100,300 SHAPE=round"});
}

TEST_F(RegionManagerTest, ItemsFitTheirTileFromTheirHomeSizeAndMoveByTheirCentre)
{
    YDKPtr<YOMObject> item = Rect(20, 30);
    // The home is 200 x 100, and the item is fitted from that size, whatever size it has at the
    // moment.
    Home(item, 0, 0, 200, 100);
    Attribute(item, L"COLOR", {L"red"});
    YDKPtr<YOMPage> page = Page({Layer({item})});
    YDKPtr<YOMRegion> region;
    ASSERT_TRUE(page->QueryInterface(IID_YOMRegion, region.Receive()));
    ASSERT_TRUE(region->AddArea(Area({false, {0, 0, 500, 500}, L"COLOR", L"red"})));
    YDKPtr<YOMDocument> document = Document({page});
    YSARegionManager manager(nullptr, nullptr);
    manager.SetDocument(document);
    // The one item's home sets the standard width, and tiles smaller than the standard make items
    // shrink.
    ASSERT_EQ(manager.GetStandardWidth(), 200.0f);

    struct Case
    {
        float tw, th;
        // The top-left corner stays at 20,30 and the proportions are kept. The cases run on the
        // same item: after it shrank to 50 x 25, the tile of 250 brings back 200 x 100, so
        // shrinking does not build up. For 100 x 20 the height limits: a factor of 0.2 gives 40 x
        // 20.
        const char* rect;
    } cases[] = {{50, 50, "20,30,70,55"}, {250, 250, "20,30,220,130"}, {100, 20, "20,30,60,50"}};
    for (const Case& c : cases)
    {
        manager.FitObjectToTile(item, c.tw, c.th);
        YOSPOINT first{}, second{};
        // Starts at a value the item cannot be expected to have, so the check for 0 shows that
        // GetRect wrote it.
        float angle = -1;
        ASSERT_TRUE(item->GetRect(&first, &second, &angle));
        EXPECT_EQ(RectText(YOSRECT{first.x, first.y, second.x, second.y}), c.rect) << c.tw << "x" << c.th;
        EXPECT_EQ(angle, 0.0f);
    }
    // The last case left the item 40 x 20 with its centre at 40,40; a move by the corner would
    // miss 300,300 by half that size.
    YSARegionManager::MoveObjectCentreTo(item, YOSPOINT{300, 300});
    const YOSRECT moved = item->GetBoundingRect();
    EXPECT_FLOAT_EQ((moved.left + moved.right) * 0.5f, 300.0f);
    EXPECT_FLOAT_EQ((moved.top + moved.bottom) * 0.5f, 300.0f);
}

TEST(RegionLayoutTest, LayoutRectCentresTheGridWithAFifthAbove)
{
    struct Case
    {
        YOSRECT bounds;
        uint32_t flags;
        float tw, th;
        // The result spans the tile centres, not the tiles. For 137 x 127 the margins leave 127 x
        // 117, room for 2 x 2 tiles with 27 and 17 over. Across, 13.5 is floored to 13 on both
        // sides, giving 5 + 13 + 25 = 43 and 132 - 13 - 25 = 94. Down, 3 above and 13 below give
        // 33 and 84. Spread takes nothing off the height, so only margin and half a tile count.
        const char* expected;
    } cases[] = {
        {{0, 0, 110, 110}, kYSALayoutRowTiling, 50, 50, "30,30,80,80"}, // exact fit
        {{0, 0, 130, 120}, kYSALayoutRowTiling, 50, 50, "40,32,90,82"}, // 20 across, 10 down
        {{0, 0, 130, 120}, kYSALayoutSpread, 50, 50, "40,30,90,90"},    // spread keeps the height
        {{0, 0, 137, 127}, kYSALayoutRowTiling, 50, 50, "43,33,94,84"}, // floors of 13.5, 3.4, 13.6
        {{0, 0, 130, 120}, kYSALayoutRowTiling, 0, 50, "5,5,125,115"},  // no tile: the margin only
        {{0, 0, 110.00005f, 110}, kYSALayoutRowTiling, 50, 50, "30,30,80.0001,80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectText(YSAGetLayoutRect(c.bounds, c.flags, c.tw, c.th)), c.expected) << RectText(c.bounds);
}

TEST(RegionLayoutTest, GridSizeShrinksTilesUntilEveryItemHasOne)
{
    const uint32_t fitRows = kYSALayoutFitToGrid | kYSALayoutRowTiling;
    const uint32_t fitColumns = kYSALayoutFitToGrid | kYSALayoutColumnTiling;
    struct Case
    {
        uint32_t flags;
        uint32_t n;
        float standardW, standardH;
        // False tells the caller to lay nothing out; the size then comes back as the standard one.
        bool laidOut;
        // The margins leave 300 x 200. Seven items do not fit 3 x 2 tiles of 100, so a third row
        // is tried: 200 / 3 floors to 66, four of those fit across, and 12 places suffice. By
        // columns the fourth gives 300 / 4 = 75 with two rows, 8 places. Tiles of 100 x 50 keep
        // their proportions: five rows for 13 items make them 80 x 40.
        float tw, th;
    } cases[] = {
        {kYSALayoutRowTiling, 50, 100, 100, true, 100, 100}, // no fit: the standard size
        {fitRows, 6, 100, 100, true, 100, 100},              // 3 x 2 suffice
        {fitRows, 7, 100, 100, true, 66, 66},                // a third row
        {fitColumns, 7, 100, 100, true, 75, 75},             // a fourth column
        {fitRows, 7, 100, 50, true, 100, 50},                // 3 x 4
        {fitRows, 13, 100, 50, true, 80, 40},
        {fitRows, 3, 0, 0, true, 0, 0},                     // no standard size yet
        {kYSALayoutFitToGrid, 7, 100, 100, true, 100, 100}, // no tiling bit: as reached
        {fitRows, 3, 0.5f, 0.5f, false, 0.5f, 0.5f},        // tile under one unit
        {fitRows, 100000, 100, 100, false, 100, 100},       // tiles would shrink below one unit
    };
    // 300 x 200 units hold 60000 tiles of one unit, so 100000 items cannot be placed.
    const YOSRECT bounds{0, 0, 310, 210};
    for (const Case& c : cases)
    {
        // Starting values that no case expects, so an output left unwritten shows up, also where
        // the function returns false.
        float tw = -1, th = -1;
        EXPECT_EQ(YSACalculateGridSize(bounds, c.flags, c.n, c.standardW, c.standardH, &tw, &th), c.laidOut) << c.n;
        EXPECT_EQ(tw, c.tw) << c.n;
        EXPECT_EQ(th, c.th) << c.n;
    }
}

TEST(RegionLayoutTest, DegenerateGridsEndWithinTheItemCount)
{
    const uint32_t fitRows = kYSALayoutFitToGrid | kYSALayoutRowTiling;
    const uint32_t fitColumns = kYSALayoutFitToGrid | kYSALayoutColumnTiling;
    struct Case
    {
        YOSRECT bounds;
        uint32_t flags;
        bool laidOut;
        // For 1000 items in 30 x 290, 96 rows give tiles of 3 and 96 x 10 = 960 places, too few;
        // 97 rows give tiles of 2 and 97 x 15 = 1455. By columns, 10 give 10 x 96 = 960 places and
        // 11 give 11 x 145 = 1595.
        float tw, th;
    } cases[] = {
        {{0, 0, 40, 300}, fitRows, true, 2, 2},         // 97 rows of 2 x 2 tiles
        {{0, 0, 40, 300}, fitColumns, true, 2, 2},      // 11 columns of 2 x 2 tiles
        {{0, 0, 300, 10.5f}, fitRows, false, 100, 100}, // half a unit high inside the margins
        {{0, 0, 300, 10.5f}, fitColumns, false, 100, 100},
        {{0, 0, 10, 10}, fitRows, false, 100, 100},    // nothing inside the margins
        {{0, 0, 1e30f, 300}, fitRows, true, 100, 100}, // counts beyond any integer are capped
        {{0, 0, 1e30f, 300}, fitColumns, true, 100, 100},
    };
    for (const Case& c : cases)
    {
        // Run aside so that a search that does not end fails by the clock. The size starts at the
        // standard 100 and is handed back by value with the result.
        auto run = std::async(std::launch::async, [&] {
            float tw = 100, th = 100;
            const bool laidOut = YSACalculateGridSize(c.bounds, c.flags, 1000, 100, 100, &tw, &th);
            return std::make_tuple(laidOut, tw, th);
        });
        ASSERT_EQ(run.wait_for(std::chrono::seconds(1)), std::future_status::ready) << RectText(c.bounds);
        const auto got = run.get();
        EXPECT_EQ(std::get<0>(got), c.laidOut) << RectText(c.bounds) << " " << c.flags;
        // For a grid that is not laid out, the sizes in the table are not compared.
        if (c.laidOut)
        {
            EXPECT_EQ(std::get<1>(got), c.tw) << RectText(c.bounds);
            EXPECT_EQ(std::get<2>(got), c.th) << RectText(c.bounds);
        }
    }
}

TEST(RegionLayoutTest, ItemsScaleIntoTilesSmallerThanTheStandardSize)
{
    struct Case
    {
        // The standard size decides whether to scale; by how much follows from the item and the
        // tile. An item of 100 x 100 in a tile of 50 x 40 takes the smaller factor, 0.4, and
        // becomes 40 x 40, though the standard is 200.
        float w, h, tw, th, standardW, standardH;
        // 300 x 100 in 50 x 10 allows a factor of 1/6 by width and 1/10 by height; the smaller one
        // gives 30 x 10. An item without width has no proportions to keep and returns as it came.
        float width, height;
    } cases[] = {
        {200, 100, 50, 50, 200, 200, 50, 25},     // wide
        {100, 200, 50, 50, 200, 200, 25, 50},     // tall
        {100, 100, 50, 40, 200, 200, 40, 40},     // square, tile lower than wide
        {300, 100, 50, 10, 300, 300, 30, 10},     // wide but the height limits
        {200, 100, 250, 250, 200, 200, 200, 100}, // tile not smaller: own size
        {0, 100, 50, 50, 200, 200, 0, 100},       // no width: unchanged
    };
    for (const Case& c : cases)
    {
        float width = -1, height = -1;
        YSAFitSizeToTile(c.w, c.h, c.tw, c.th, c.standardW, c.standardH, &width, &height);
        EXPECT_FLOAT_EQ(width, c.width) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(height, c.height) << c.w << "x" << c.h;
    }
}
} // namespace
