// The activity page as the builder makes it: the category titles, the item
// cells, objects and their metadata bytes, the objective group and its
// animation, the answer areas and the stored description, building twice,
// the clip with and without the multimedia plug-in, and the page saved and
// loaded again.
#include <algorithm>
#include <cmath>

#include "PageBuilderTestSupport.h"
#include "YorelTestSupport.h"

namespace wizardtest
{
namespace
{
using Items = std::vector<YDKPtr<YICActivityItemDAO>>;

// Uses the base fixture unchanged. The LOCKED counts in these tests depend on having neither a
// clip nor an objective group on the page, since both of those carry LOCKED too.
class TitlesTest : public PageBuilderTest
{
};

TEST_F(TitlesTest, NumericFirstValuesNameTheTopicAndTitlesAreLockedInsetAndCentred)
{
    // Each case gives the values of a topic's first and second category, and the text the first
    // title must contain. A numeric first value gets the topic's name in front, so "4" becomes
    // "Legs: 4". The word "four" stays bare even though the second value is the number 6, so the
    // first value alone decides.
    struct Case
    {
        std::wstring first, second, title;
    };
    const Case cases[] = {{L"4", L"6", L"Legs: 4"},
                          {L"1/2", L"3/4", L"Legs: 1/2"},
                          {L"50%", L"75%", L"Legs: 50%"},
                          {L"four", L"6", L"four"},
                          // RTF's own characters in a value's name stay text.
                          {L"{x}\\y", L"6", L"\\'7bx\\'7d\\'5cy"}};
    for (const Case& c : cases)
    {
        // Narrows the name character by character, which is enough here because the case names are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.first.begin(), c.first.end()));
        // Rect takes left, top, width and height. Each category has a title box and, directly
        // under it, the area for its items: the box at 300 is 80 high, so the area starts at 380.
        YDKPtr<YICTemplateInfo> info = Template(
            Rect(262, 60, 500, 200), {{L"legs",
                                       L"Legs",
                                       {{Rect(100, 300, 400, 80), Rect(100, 380, 400, 300), L"k1", c.first},
                                        {Rect(524, 300, 400, 80), Rect(524, 380, 400, 300), L"k2", c.second}}}});
        Build(info, {});
        // Complete has not been called yet, so the objective group, which is also LOCKED, is not
        // on the page and the two titles are the only matches.
        const std::vector<YDKPtr<YOMObject>> titles = ObjectsWith(L"LOCKED");
        ASSERT_EQ(titles.size(), 2u);
        EXPECT_NE(RichTextOf(titles[0]).find(c.title), std::wstring::npos) << RichTextOf(titles[0]);
        for (const YDKPtr<YOMObject>& title : titles)
        {
            EXPECT_EQ(MetadataBytes(title, L"LOCKED"), std::vector<uint8_t>{1});
            const YOSRECT r = CornersOf(title);
            // The inset is 3 on each side, so a box 400 wide leaves 394 for the title. The same 3
            // explains the top of 303 below and the second title's left edge at 524 + 3 = 527.
            EXPECT_FLOAT_EQ(r.right - r.left, 400 - 6);
            // Centred in the 74-pixel title box below its top at 303.
            float w = 0, h = 0;
            // The height has to come from the text object itself, because it depends on how the
            // font lays the line out. A text 30 high, for example, would start at 303 + (74 - 30)
            // / 2 = 325.
            YDKPtr<YOMTextObject> text;
            title.QueryInterface(text);
            ASSERT_FALSE(text.IsNull());
            text->GetTextSize(&w, &h);
            EXPECT_NEAR(r.top, 303 + (74 - h) / 2, 0.5);
        }
        EXPECT_FLOAT_EQ(CornersOf(titles[1]).left, 527);
    }
}

// One title size serves the whole page. The long word sits in the second topic, so a builder that
// measured the first topic alone would leave the size too large.
TEST_F(TitlesTest, TheSecondTopicsSizeGovernsAndATooWideWordKeepsTheSize)
{
    YDKPtr<YICTemplateInfo> info =
        Template(Rect(262, 60, 500, 200),
                 {{L"habitat", L"Habitat", {{Rect(100, 300, 400, 60), Rect(100, 360, 400, 100), L"land", L"land"}}},
                  {L"diet", L"Diet", {{Rect(100, 500, 400, 60), Rect(100, 560, 120, 100), L"meat", L"carnivorous"}}}});
    YICActivityPageBuilder& builder = Build(info, {});
    // The width that matters is the 120 of the item area, not the 400 of the title box above it.
    // Computing the expected size through FitWordsToWidth keeps the test free of a font-dependent
    // constant.
    const float second = builder.FitWordsToWidth(L"carnivorous", 120);
    EXPECT_LT(second, 26.0f);
    EXPECT_FLOAT_EQ(builder.TitleSize(), second);
    // No size makes this word fit into 5, and the answer is then the full 26 rather than some tiny
    // size. One impossible word therefore cannot shrink the rest of the page.
    EXPECT_FLOAT_EQ(builder.FitWordsToWidth(L"Antidisestablishmentarianism", 5), 26.0f);
    // A box narrower than its margins holds no title.
    YDKPtr<YICTemplateInfo> thin = Template(
        Rect(262, 60, 500, 200), {{L"habitat",
                                   L"Habitat",
                                   {{Rect(100, 300, 5, 60), Rect(100, 360, 400, 100), L"land", L"land"},
                                    {Rect(524, 300, 400, 60), Rect(524, 360, 400, 100), L"water", L"water"}}}});
    Build(thin, {});
    // The land box is 5 wide, and less 3 on either side that gives -1, so its title is left out.
    // The water title is still made.
    EXPECT_EQ(ObjectsWith(L"LOCKED").size(), 1u);
}

class ItemsTest : public PageBuilderTest
{
protected:
    // Makes n items that alternate between land and water and share the same text, so the tests
    // that use it see the effect of the count and not of differing words.
    Items Named(uint32_t n)
    {
        Items items;
        for (uint32_t i = 0; i < n; ++i)
            items.push_back(Item(L"animal" + std::to_wstring(i), i % 2 == 0 ? L"land" : L"water", L"cat"));
        return items;
    }
};

// Pins the row break between eight and nine items: eight stay in one row, nine split into five and
// four.
TEST_F(ItemsTest, CellsStandInOneRowOrTwoWithTheShorterShiftedByHalfAColumn)
{
    YDKPtr<YICTemplateInfo> info = Habitats();
    {
        YICActivityPageBuilder& builder = Build(info, Named(8));
        ASSERT_EQ(builder.Cells().size(), 8u);
        for (const YOSRECT& cell : builder.Cells())
            EXPECT_FLOAT_EQ(cell.top, builder.Cells()[0].top);
        EXPECT_EQ(builder.ItemsPerRow(), 8u);
    }
    {
        YICActivityPageBuilder& builder = Build(info, Named(9));
        const std::vector<YOSRECT>& cells = builder.Cells();
        ASSERT_EQ(cells.size(), 9u);
        // Nine items are halved and rounded up, so the first row holds cells 0 to 4 and cell 5 is
        // the first of the shorter second row.
        EXPECT_EQ(builder.ItemsPerRow(), 5u);
        const float width = cells[0].right - cells[0].left;
        const float gap = cells[1].left - cells[0].right;
        EXPECT_GT(cells[5].top, cells[0].bottom);
        // A column is one cell plus one gap. The row of four is one column shorter than the row of
        // five, so moving it right by half a column centres it under the first.
        EXPECT_FLOAT_EQ(cells[5].left, cells[0].left + (width + gap) / 2);
        EXPECT_EQ(ObjectsWith(L"HOME_LOCATION").size(), 9u);
    }
    {
        // One item: at most 250 x 190 of the 500 x 200 pool, and within the
        // first category's area less 10.
        YDKPtr<YICTemplateInfo> small = Template(
            Rect(262, 60, 500, 200),
            {{L"habitat", L"Habitat", {{Rect(100, 300, 400, 60), Rect(100, 360, 180, 120), L"land", L"land"}}}});
        YICActivityPageBuilder& builder = Build(small, Named(1));
        ASSERT_EQ(builder.Cells().size(), 1u);
        const YOSRECT cell = builder.Cells()[0];
        // The category's area is the tighter limit here: 180 - 10 = 170 is below 250, and 120 - 10
        // = 110 is below 190. A lone item must still fit where the pupil drops it.
        EXPECT_FLOAT_EQ(cell.right - cell.left, 170);
        EXPECT_FLOAT_EQ(cell.bottom - cell.top, 110);
        YICActivityPageBuilder& wide = Build(info, Named(1));
        // With the larger areas of the usual template the pool's own limits decide, which gives
        // the full 250 x 190.
        EXPECT_FLOAT_EQ(wide.Cells()[0].right - wide.Cells()[0].left, 250);
        EXPECT_FLOAT_EQ(wide.Cells()[0].bottom - wide.Cells()[0].top, 190);
    }
}

// All items share one font size, so the longest word sets the limit for the short ones as well.
TEST_F(ItemsTest, OneDemandingTextLowersEveryTextAndTextModeShowsPicturesAsText)
{
    YDKPtr<YICTemplateInfo> info = Habitats();
    // The dog has a picture on purpose: text mode must ignore it, which the type check in the loop
    // below confirms for each item.
    Picture(L"dog", 80, 80);
    Items items = {Item(L"dog", L"land"), Item(L"hippo", L"water", L"Hippopotamus"), Item(L"cat", L"land")};
    YICActivityPageBuilder& builder = Build(info, items, YIC_ITEM_MODE_TEXT);
    const float cellWidth = builder.Cells()[0].right - builder.Cells()[0].left;
    const float needed = builder.FitWordsToWidth(L"Hippopotamus", cellWidth);
    EXPECT_LT(needed, 26.0f);
    // The word's width sets an upper bound only, so the test accepts a smaller shared size.
    EXPECT_LE(builder.ItemFontSize(), needed);
    for (YOMObject* object : builder.ItemObjects())
    {
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetType(), YOM_OBJECT_TEXT);
    }
    // The third item's index, little-endian.
    EXPECT_EQ(MetadataBytes(builder.ItemObjects()[2], L"HOME_LOCATION_INDEX"), (std::vector<uint8_t>{2, 0}));
    EXPECT_EQ(MetadataText(builder.ItemObjects()[1], L"ENTITY_NAME"), L"hippo");
    // The item's values, as the answer areas compare them.
    YDKPtr<YOSObject> habitat;
    // The metadata is stored under the topic's key, the same name an answer area carries as its
    // attribute. The value is a list even when the item has just one, so readers must not expect a
    // plain string.
    ASSERT_TRUE(builder.ItemObjects()[1]->GetMetadata(L"habitat", &habitat));
    YDKPtr<YOSList> values;
    habitat.QueryInterface(values);
    ASSERT_FALSE(values.IsNull());
    ASSERT_EQ(values->GetCount(), 1u);
}

// Uses very different shapes, one tall and one flat, so that a shared bottom edge cannot come
// about by chance.
TEST_F(ItemsTest, RowsShareTheirBottomAndAPictureThatDoesNotLoadLeavesItsCellEmpty)
{
    YDKPtr<YICTemplateInfo> info = Habitats();
    Picture(L"giraffe", 40, 400);
    Picture(L"mouse", 60, 30);
    m_assets->pictures[L"ghost"] = YDKPtr<YOMObject>(); // listed, but its object does not load
    YICActivityPageBuilder& builder = Build(
        info, {Item(L"cat", L"land"), Item(L"giraffe", L"land"), Item(L"ghost", L"land"), Item(L"mouse", L"land")});
    const std::vector<YOMObject*> objects = builder.ItemObjects();
    ASSERT_EQ(objects.size(), 4u);
    // The failed item keeps its slot as a null entry, so an index into ItemObjects still matches
    // the item list. Callers have to check for null before using an entry.
    EXPECT_EQ(objects[2], nullptr);
    EXPECT_EQ(Logged(L"*****No image available for ghost *****"), 1u);
    const float bottom = CornersOf(objects[1]).bottom;
    for (YOMObject* object : {objects[0], objects[3]})
    {
        EXPECT_FLOAT_EQ(CornersOf(object).bottom, bottom);
        // HOME_LOCATION must record the final position, after the objects have been moved down to
        // the shared bottom. If it were stored earlier, home and current corners would differ.
        const YOSRECT home = HomeOf(object);
        const YOSRECT now = CornersOf(object);
        EXPECT_FLOAT_EQ(home.left, now.left);
        EXPECT_FLOAT_EQ(home.top, now.top);
        EXPECT_FLOAT_EQ(home.bottom, now.bottom);
    }
    // The tall picture fits its cell at its own aspect.
    const YOSRECT tall = CornersOf(objects[1]);
    EXPECT_NEAR((tall.right - tall.left) / (tall.bottom - tall.top), 0.1, 0.001);
    // Four items less the ghost: an item without an object leaves no home location behind.
    EXPECT_EQ(ObjectsWith(L"HOME_LOCATION").size(), 3u);
    // HOME_LOCATION's bytes are little-endian floats.
    const std::vector<uint8_t> bytes = MetadataBytes(objects[0], L"HOME_LOCATION");
    // Four corner values of four bytes each, with left first.
    ASSERT_EQ(bytes.size(), 16u);
    const float left = CornersOf(objects[0]).left;
    uint32_t word = 0;
    // Copies the float's bit pattern into an integer, so its bytes can be picked out by shifting.
    // Byte 0 must be the lowest eight bits and byte 3 the highest, whatever the byte order of the
    // machine running the test.
    std::memcpy(&word, &left, 4);
    EXPECT_EQ(bytes[0], uint8_t(word));
    EXPECT_EQ(bytes[3], uint8_t(word >> 24));
}

TEST_F(ItemsTest, AnEmptyPoolBuildsThePageWithoutItems)
{
    YDKPtr<YICTemplateInfo> info = Habitats();
    YICActivityPageBuilder& builder = Build(info, {});
    EXPECT_TRUE(builder.Cells().empty());
    EXPECT_TRUE(ObjectsWith(L"HOME_LOCATION").empty());
    // Counted before Complete, which adds a further LOCKED object with the objective group.
    EXPECT_EQ(ObjectsWith(L"LOCKED").size(), 2u);
    EXPECT_TRUE(builder.Complete(YDKString(L"Sort them")));
    // The areas come from the template's categories and not from the items, so an empty pool still
    // gives all three.
    EXPECT_EQ(Areas().size(), 3u);
}

// Shared helpers for looking inside the objective group. Its children stand in a fixed order the
// tests index by: 0 is the tab, 1 the frame and 2 the text.
class ObjectiveTest : public PageBuilderTest
{
protected:
    void TearDown() override
    {
        // The reference is dropped before the base fixture tears down. Left to the member's
        // destructor, it would be released only afterwards.
        m_group.Release();
        PageBuilderTest::TearDown();
    }
    // A child's corners on the page.
    static YOSRECT ChildRect(YOMObject* group, YOMObject* child)
    {
        YOSPOINT a{}, b{};
        float angle = 0;
        group->GetChildBounds(child->GetId(), &a, &b, &angle);
        return YOSRECT{a.x, a.y, b.x, b.y};
    }
    // Finds the page's single objective group and holds it in m_group, so the raw pointer returned
    // stays valid until the next call or TearDown. The check is an EXPECT because gtest's ASSERT
    // macros need a function returning void; callers get null when there is no group.
    YOMObject* Group()
    {
        const std::vector<YDKPtr<YOMObject>> groups = ObjectsWith(L"OBJECTIVE_GROUP");
        EXPECT_EQ(groups.size(), 1u);
        m_group = groups.empty() ? YDKPtr<YOMObject>() : groups[0];
        return m_group.Get();
    }
    // A null group gives a null child, so the result of Group() can be passed straight in.
    YDKPtr<YOMObject> Child(YOMObject* group, uint32_t index)
    {
        YDKPtr<YOMObject> child;
        if (group != nullptr)
            group->GetChild(index, &child);
        return child;
    }
    YDKPtr<YOMObject> m_group;
};

// The blanks around the objective are deliberate: the stored text checked further down must come
// back without them.
TEST_F(ObjectiveTest, TheNoteWaitsBelowTheEdgeWithTheTabAboveItAndTwoStepsInOrder)
{
    YDKPtr<YICTemplateInfo> info = Habitats();
    YICActivityPageBuilder& builder = Build(info, {Item(L"cat", L"land")});
    ASSERT_TRUE(builder.Complete(YDKString(L"  Sort the animals by where they live.  ")));
    YOMObject* group = Group();
    ASSERT_NE(group, nullptr);
    const YOSRECT r = CornersOf(group);
    // The group is 500 wide and centred on a page 1024 wide: (1024 - 500) / 2 = 262.
    EXPECT_FLOAT_EQ(r.left, 262);
    EXPECT_FLOAT_EQ(r.right - r.left, 500);
    // Just the top 60 of the group show above the page's lower edge at 768. The tab ends exactly
    // at that edge and the text starts at or below it, so the note itself is hidden until the
    // group is clicked.
    EXPECT_FLOAT_EQ(r.top, 768 - 60);
    ASSERT_EQ(group->GetChildCount(), 3u);
    const YOSRECT tab = ChildRect(group, Child(group, 0));
    EXPECT_FLOAT_EQ(tab.left, 262 + 202);
    EXPECT_FLOAT_EQ(tab.bottom, 768);
    const YOSRECT text = ChildRect(group, Child(group, 2));
    EXPECT_GE(text.top, 768);
    // One line: h about a line plus 1, the frame 1.2 times (45 + h).
    const float h = text.bottom - text.top;
    EXPECT_LT(h, 30);
    const YOSRECT frame = ChildRect(group, Child(group, 1));
    // With a text height of 20, for example, the frame would be (45 + 20) * 1.2 = 78 high. The
    // result is rounded up to a whole number.
    EXPECT_FLOAT_EQ(frame.bottom - frame.top, std::ceil((45 + h) * 1.2f));
    EXPECT_EQ(MetadataText(Child(group, 2), L"OBJECTIVE_TEXT"), L"OBJECTIVE_TEXT");
    EXPECT_EQ(MetadataText(group, L"ONCLICK"), L"ANIMATION");
    EXPECT_EQ(MetadataBytes(group, L"LOCKED"), std::vector<uint8_t>{1});
    EXPECT_EQ(m_data->objective, YDKString(L"Sort the animals by where they live."));

    // The kinds as an array of little-endian words 4 and 8, and the steps:
    // to the page's centre, then back to the group's own.
    YDKPtr<YOSObject> kinds;
    ASSERT_TRUE(group->GetMetadata(L"ANIMATION", &kinds));
    YDKPtr<YOSArray> array;
    kinds.QueryInterface(array);
    ASSERT_FALSE(array.IsNull());
    ASSERT_EQ(array->GetCount(), 2u);
    YOSInterface* first = nullptr;
    YOSInterface* second = nullptr;
    array->GetAt(0, &first);
    array->GetAt(1, &second);
    EXPECT_EQ(BytesOf(static_cast<YOSObject*>(first)), (std::vector<uint8_t>{4, 0, 0, 0}));
    EXPECT_EQ(BytesOf(static_cast<YOSObject*>(second)), (std::vector<uint8_t>{8, 0, 0, 0}));
    YDKPtr<YOMAnimation> animation;
    m_group.QueryInterface(animation);
    ASSERT_FALSE(animation.IsNull());
    YOM_TRANSITION out{}, back{};
    // The two kinds are separate click sequences, each with its step at index 0: the first brings
    // the note in, the second takes it away.
    ASSERT_TRUE(animation->GetAt(YOM_ANIMATION_ON_CLICK, 0, &out));
    ASSERT_TRUE(animation->GetAt(YOM_ANIMATION_ON_CLICK_2, 0, &back));
    EXPECT_EQ(out.effect, YOM_EFFECT_MOVE_TO);
    // A move packs its target into two fields: x as a float inside parameter, and y in value. The
    // page's centre is 1024 / 2 = 512 and 768 / 2 = 384.
    EXPECT_FLOAT_EQ(YOMTransitionFloat(out.parameter), 512);
    EXPECT_FLOAT_EQ(out.value, 384);
    EXPECT_FLOAT_EQ(YOMTransitionFloat(back.parameter), 512);
    // The target is the group's centre and not its corner, so the way back needs half the group's
    // height added to its top. The x stays 512, because the group is already centred across the
    // page.
    EXPECT_FLOAT_EQ(back.value, r.top + (r.bottom - r.top) / 2);
}

TEST_F(ObjectiveTest, UserTextIsCleanedAndCutAndTheGroupCentresOnAShiftedPage)
{
    struct Case
    {
        std::wstring objective, shown, absent;
    };
    // A tab turns into four blanks. Of 600 characters the first 450 stay, so the sevens survive
    // and the nines are cut. The bell character vanishes without leaving a blank; its escape ends
    // before the h, which is not a hex digit.
    const Case cases[] = {{L"Sort\tthem", L"Sort    them", L"\t"},
                          {std::wstring(450, L'7') + std::wstring(150, L'9'), std::wstring(450, L'7'), L"99"},
                          {L"Bell\x07here", L"Bellhere", L"\x07"}};
    for (const Case& c : cases)
    {
        Build(Habitats(), {});
        ASSERT_TRUE(m_builder->Complete(YDKString(c.objective.c_str())));
        // The group is looked up again on each pass, since every Build gives a new result and the
        // pointer from the pass before must not be reused.
        const std::wstring rtf = RichTextOf(Child(Group(), 2));
        EXPECT_NE(rtf.find(c.shown), std::wstring::npos) << std::string(rtf.begin(), rtf.end());
        EXPECT_EQ(rtf.find(c.absent), std::wstring::npos);
        EXPECT_LE(m_data->objective.GetLength(), 450u);
    }
    YDKPtr<YOMPage> shifted = Page(801, 600);
    shifted->SetGeometry(YOSPOINT{100, 0}, YOSPOINT{901, 600}, 0);
    Build(Habitats(), {}, YIC_ITEM_MODE_IMAGE, YIC_FEEDBACK_IMMEDIATE, shifted);
    ASSERT_TRUE(m_builder->Complete(YDKString(L"Sort them")));
    // Centring has to count from the page's own left edge of 100. That gives 100 + 301 / 2 =
    // 250.5, which is rounded up to 251.
    EXPECT_FLOAT_EQ(CornersOf(Group()).left, std::ceil(100 + (801 - 500) * 0.5f));
}

// Building again must clear what the first build made without taking away what the template
// brought. Being a group is not enough to tell them apart, so the page holds three of different
// origin.
TEST_F(ObjectiveTest, TemplateGroupsAndGroupPicturesSurviveAndBuildingTwiceGivesTheSameObjects)
{
    YDKPtr<YOMPage> page = Page();
    YDKPtr<YOMObject> a, b, mine, antA, antB, ant;
    m_objects->CreateRectangle(nullptr, 0, 0, 10, 10, 0, 1, 0xFF000000, 0, 0xFF000000, 255, &a);
    m_objects->CreateRectangle(nullptr, 20, 0, 30, 10, 0, 1, 0xFF000000, 0, 0xFF000000, 255, &b);
    m_objects->CreateGroup(nullptr, 0, 0, 30, 10, 0, ListOf({a.Get(), b.Get()}), &mine);
    YDKPtr<YOMObject> layer;
    page->GetObjectContainer(&layer);
    // This group is placed on the page before the build, so to the builder it is part of the
    // template.
    layer->AppendChild(mine);
    m_objects->CreateEllipse(nullptr, 0, 0, 40, 20, 0, 1, 0xFF000000, 0, 0xFF000000, 255, &antA);
    m_objects->CreateEllipse(nullptr, 40, 0, 80, 20, 0, 1, 0xFF000000, 0, 0xFF000000, 255, &antB);
    // The ant's picture is itself a group, which a second build must replace with one like it and
    // must not mistake for an objective or for the template's group.
    m_objects->CreateGroup(nullptr, 0, 0, 80, 20, 0, ListOf({antA.Get(), antB.Get()}), &ant);
    PictureObject(L"ant", ant);
    YDKPtr<YICTemplateInfo> info = Habitats();
    Build(info, {Item(L"ant", L"land"), Item(L"cat", L"land")}, YIC_ITEM_MODE_IMAGE, YIC_FEEDBACK_IMMEDIATE, page);
    ASSERT_TRUE(m_builder->Complete(YDKString(L"Sort them")));
    const size_t once = Objects().size();
    const size_t areas = Areas().size();
    // The same builder runs again on the page it has already filled. The comparisons with once and
    // areas would fail if leftovers stayed.
    ASSERT_TRUE(m_builder->BuildContent());
    ASSERT_TRUE(m_builder->Complete(YDKString(L"Sort them again")));
    const std::vector<YDKPtr<YOMObject>> objects = Objects();
    EXPECT_EQ(objects.size(), once);
    EXPECT_EQ(Areas().size(), areas);
    size_t groups = 0;
    for (const YDKPtr<YOMObject>& object : objects)
        groups += object->GetType() == YOM_OBJECT_GROUP ? 1 : 0;
    // The template's group, the ant and one objective.
    EXPECT_EQ(groups, 3u);
    EXPECT_EQ(ObjectsWith(L"OBJECTIVE_GROUP").size(), 1u);
    // The template's group keeps its place at the bottom of the page's order and both of its
    // rectangles, so it was neither removed nor taken apart.
    EXPECT_EQ(objects[0]->GetType(), YOM_OBJECT_GROUP);
    EXPECT_EQ(objects[0]->GetChildCount(), 2u);
}

class RegionsTest : public PageBuilderTest
{
};

TEST_F(RegionsTest, AreasCarryKeysFlagsAndTheFeedbackOfTheirStyle)
{
    struct Case
    {
        int32_t mode;
        uint16_t feedback;
        uint32_t flags;
        uint32_t trigger;
    };
    // Both cases start from a template flag value of 0x10000003. The image case keeps it whole,
    // while the text case must lose bit 0x10000000 and keep the low bits. The trigger is 1 for
    // immediate feedback and 2 for delayed.
    const Case cases[] = {{YIC_ITEM_MODE_IMAGE, YIC_FEEDBACK_IMMEDIATE, 0x10000003, 1},
                          {YIC_ITEM_MODE_TEXT, YIC_FEEDBACK_DELAYED, 0x00000003, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Picture(L"dog", 50, 50);
        YDKPtr<YICTemplateInfo> info =
            Template(Rect(262, 60, 500, 200),
                     {{L" habitat ",
                       L"Habitat",
                       {{Rect(100, 300, 400, 60), Rect(100, 360, 400, 300), L"land", L"land", 0x10000003},
                        {Rect(524, 300, 400, 60), Rect(524, 360, 400, 300), L"water", L"water", 0x10000003}}}});
        Build(info, {Item(L"dog", L"land")}, c.mode, c.feedback);
        ASSERT_TRUE(m_builder->Complete(YDKString(L"Where do they live?")));
        const std::vector<YDKPtr<YOMRegionArea>> areas = Areas();
        // The page-wide area comes first and then one for each category, so areas[1] is land and
        // areas[2] is water.
        ASSERT_EQ(areas.size(), 3u);
        YDKPtr<YOSString> name, value;
        uint32_t a1 = 0, a2 = 0;
        areas[0]->GetAttributeName(&name);
        areas[0]->GetAttributeValue(&value);
        EXPECT_STREQ(name->GetBuffer(), L"");
        EXPECT_STREQ(value->GetBuffer(), L"");
        EXPECT_EQ(areas[0]->GetFlags(), 0u);
        areas[0]->GetFeedback(2, &a1, &a2);
        // Folds the two feedback numbers into one, so a single check covers both: 44 stands for 4
        // and 4, and 23 further down for 2 and 3.
        EXPECT_EQ(a1 * 10 + a2, 44u);
        areas[0]->GetFeedback(1, &a1, &a2);
        EXPECT_EQ(a1 * 10 + a2, 11u);
        areas[1]->GetAttributeName(&name);
        areas[1]->GetAttributeValue(&value);
        EXPECT_STREQ(name->GetBuffer(), L"habitat");
        EXPECT_STREQ(value->GetBuffer(), L"land");
        EXPECT_EQ(areas[1]->GetFlags(), c.flags);
        uint32_t triggers[4] = {};
        // The array has room for four, but the count must be exactly 1. A category area that
        // reacted to both triggers would answer twice.
        ASSERT_EQ(areas[1]->GetFeedbackTriggers(triggers, 4), 1u);
        EXPECT_EQ(triggers[0], c.trigger);
        areas[1]->GetFeedback(c.trigger, &a1, &a2);
        EXPECT_EQ(a1 * 10 + a2, 23u);
        YDKPtr<YOMRegion> region;
        m_data->activityPage.QueryInterface(region);
        EXPECT_TRUE(region->IsActive());

        // The stored description.
        YDKPtr<YOSObject> stored;
        // The description travels with the page as an XML element in its metadata. Reading it back
        // through the DTO shows that what was stored can be loaded, and not merely that something
        // is there.
        ASSERT_TRUE(m_data->activityPage->GetMetadata(L"SAVED_ACTIVITY_DATA", &stored));
        YDKPtr<YOSXMLElement> root;
        stored.QueryInterface(root);
        ASSERT_FALSE(root.IsNull());
        YDKPtr<YOSString> tag;
        root->GetTagName(&tag);
        EXPECT_STREQ(tag->GetBuffer(), L"ACTIVITY");
        YDKPtr<YICActivityDataDTO> read;
        read.Attach(new YICActivityDataDTO());
        ASSERT_TRUE(read->LoadFromXML(root));
        EXPECT_EQ(read->objective, YDKString(L"Where do they live?"));
    }
}

// Saves the finished page in a document and loads it again, to show that the regions and their
// active state survive the file.
TEST_F(RegionsTest, TheSavedLessonLoadsEqualWithItsRegionActive)
{
    Picture(L"dog", 50, 50);
    Build(Habitats(YIC_AREA_FLAG_TILE), {Item(L"dog", L"land"), Item(L"fish", L"water")});
    ASSERT_TRUE(m_builder->Complete(YDKString(L"Sort them")));
    const std::string path = std::string(std::getenv("HOME")) + "/activity.ink";
    YDKPtr<YOSList> pages = YICNewList(), documents = YICNewList(), loaded = YICNewList();
    pages->AddTail(m_data->activityPage.Get());
    YDKPtr<YOMDocument> document;
    ASSERT_TRUE(m_objects->CreateDocument(nullptr, pages, &document));
    // The document is finished before saving, and the same object is later compared with the
    // loaded one.
    document->FinishBuild();
    documents->AddTail(document.Get());
    YDKPtr<YOMSerializer> ink;
    ASSERT_TRUE(m_serializers->FindSerializer(L"ink", &ink));
    ASSERT_EQ(ink->Save(documents, YDKFromUTF8(path.c_str()).c_str(), 1024, 768, nullptr, nullptr, 0),
              YOM_SERIALIZER_OK);
    ASSERT_EQ(ink->Load(loaded, YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr, 1), YOM_SERIALIZER_OK);
    std::vector<YDKPtr<YOMDocument>> read = YICElementsAs<YOMDocument>(loaded);
    ASSERT_EQ(read.size(), 1u);
    // Compare returns 0 for equal documents.
    EXPECT_EQ(read[0]->Compare(document), 0);
    YDKPtr<YOMPage> page;
    ASSERT_TRUE(read[0]->GetPage(0, &page));
    YDKPtr<YOMRegion> region;
    page.QueryInterface(region);
    ASSERT_FALSE(region.IsNull());
    // Checked apart from the comparison, because an inactive region would leave the loaded lesson
    // without working answer areas.
    EXPECT_TRUE(region->IsActive());
    EXPECT_EQ(region->GetAreaCount(), 3u);
}

// With the multimedia plug-in the page carries the library's chime.
class ClipTest : public PageBuilderTest
{
protected:
    // The list stands in full for the base fixture's, so the serializer manager and graphics
    // factory are named here along with the multimedia factory.
    std::vector<YOSIID> Wanted() const override
    {
        return {IID_YOMSerializerManager, IID_YGSGraphicsFactory, IID_YMSMultimediaFactory};
    }
};

TEST_F(ClipTest, TheClipIsALockedMultimediaObjectInTheCorner)
{
    Build(Habitats(), {});
    std::vector<YDKPtr<YOMObject>> clips;
    for (const YDKPtr<YOMObject>& object : Objects())
        if (object->GetType() == YOM_OBJECT_MULTIMEDIA)
            clips.push_back(object);
    ASSERT_EQ(clips.size(), 1u);
    const YOSRECT r = CornersOf(clips[0]);
    // A square of 45 near the lower left corner: 15 to 60 across and 714 to 759 down, which leaves
    // 9 to the page's lower edge at 768.
    EXPECT_FLOAT_EQ(r.left, 15);
    EXPECT_FLOAT_EQ(r.top, 714);
    EXPECT_FLOAT_EQ(r.right, 60);
    EXPECT_FLOAT_EQ(r.bottom, 759);
    EXPECT_EQ(MetadataBytes(clips[0], L"LOCKED"), std::vector<uint8_t>{1});
}

// Belongs to TitlesTest because that fixture keeps the default list of services. A missing plug-in
// is an ordinary case, so the build has to go on without the clip and without a log entry about
// it.
TEST_F(TitlesTest, WithoutTheMultimediaPlugInThereIsNoClipAndNothingLogged)
{
    Build(Habitats(), {});
    for (const YDKPtr<YOMObject>& object : Objects())
        EXPECT_NE(object->GetType(), YOM_OBJECT_MULTIMEDIA);
    EXPECT_EQ(m_log.Count(L"clip"), 0u);
}

TEST(PageTextTest, TabsBecomeBlanksAndControlCharactersGo)
{
    // The tab becomes four blanks, the characters 0x01 and 0x7F disappear, and the line break
    // stays because it is needed to separate lines.
    EXPECT_EQ(YICPageText(L"a\tb\x01\x7F\nc"), L"a    b\nc");
    YOSGUID id{};
    ASSERT_TRUE(YICParseGuidText(YIC_ACTIVITY_CLIP_ID, id));
    // Checks both ends of the parsed id: the first field comes from the first eight hex digits,
    // and the last byte from the final two.
    EXPECT_EQ(id.Data1, 0x2741AA6Cu);
    EXPECT_EQ(id.Data4[7], 0xA5);
    // Closing braces alone are not enough: an id that stops after its second group must be
    // refused.
    EXPECT_FALSE(YICParseGuidText(L"{2741AA6C-AC9A}", id));
}
} // namespace
} // namespace wizardtest
