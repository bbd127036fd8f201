// The panel frame: layout of groups, lines, separators and images, the
// scroll bar, painting, hover and click, and the broken-chain mend.
#include <gtest/gtest.h>

#include "PanelsTestSupport.h"

namespace
{
using paneltest::Lines;
using yoreltest::PumpUntil;

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", paneltest::VoteModelServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new paneltest::ArchiveEnvironment());

// Opens the protected pointer handling to the tests and records clicked items in order. Tests can
// then send moves and releases directly, without a real pointer.
class TestPanel final : public YSAInformationPanel
{
public:
    using YSAInformationPanel::YSAInformationPanel;
    using YSAInformationPanel::TrackPointer;
    std::vector<int32_t> clicked;

protected:
    void OnItemClicked(int32_t itemId) override { clicked.push_back(itemId); }
};

class PanelFrameTest : public paneltest::PanelHost
{
protected:
    void TearDown() override
    {
        // The panel lives in the base fixture's container, so this reference is dropped before the
        // base cleans up.
        panel = nullptr;
        PanelHost::TearDown();
    }
    TestPanel& Make()
    {
        panel.Attach(new TestPanel(m_container));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns a reference.
        EXPECT_TRUE(panel->IsValid());
        return *panel;
    }
    // An unknown id makes at() throw, which ends the test as a failure instead of handing back an
    // item that was never added.
    const YSA_PANEL_ITEM& Item(int32_t id) { return panel->GetItems().at(id); }
    YDKPtr<YWSScrollBar> Bar()
    {
        YDKPtr<YWSScrollBar> bar;
        panel->GetWindow()->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar);
        return bar;
    }
    float ScrollBarSize()
    {
        YOSSIZE size{};
        g_oWindowSystem->GetSystemSize(YWS_SIZE_SCROLL_BAR, &size);
        return size.width;
    }
    // Adds a line to a group behind the item with the id given in after; -1 makes it the group's
    // first. The returned id is what the next line passes on, and that is how the chain is built.
    int32_t Line(int32_t group, int32_t after, const wchar_t* text, uint32_t flags = 0,
                 YGSBitmapImage* icon = nullptr)
    {
        return panel->AddText(group, after, text, 8.0f, 0xFF000000, icon, 255, flags);
    }

    YDKPtr<TestPanel> panel;
};

TEST_F(PanelFrameTest, AnEmptyPanelPaintsOnlyGreyAndHidesItsBar)
{
    TestPanel& p = Make();
    float w = 0, h = 0;
    p.GetWindow()->GetSize(&w, &h);
    EXPECT_EQ(w, paneltest::kWidth) << "the owner's size";
    EXPECT_EQ(h, paneltest::kHeight);
    ASSERT_FALSE(Bar().IsNull());
    EXPECT_FALSE(Bar()->IsVisible());
    EXPECT_EQ(p.GetScrollPosition(), 0);
    EXPECT_EQ(p.HitTest(20, 20), -1);
    p.RemoveAllItems();
    p.UpdateLayout();
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = paneltest::Paint(p, &width, &height);
    ASSERT_EQ(pixels.size(), size_t(width) * height);
    ASSERT_GT(pixels.size(), 0u);
    size_t other = 0;
    // Each comparison adds 0 or 1, so a wrong picture is reported as one number of stray pixels
    // and not as a failure per pixel.
    for (uint32_t pixel : pixels)
        other += pixel != YSA_PANEL_BACKGROUND;
    EXPECT_EQ(other, 0u);
}

TEST_F(PanelFrameTest, GroupsStartFiveDownTheirLinesBelowTheTitleAndLeaveFifteenBetween)
{
    TestPanel& p = Make();
    p.RemoveAllItems();
    const int32_t first = p.AddGroup(-1, -1, L"Class");
    const int32_t a = Line(first, -1, L"apple");
    const int32_t b = Line(first, a, L"banana");
    const int32_t second = p.AddGroup(-1, first, nullptr);
    // The line names the last item of the first group as its predecessor, yet belongs to the
    // second group and must be laid out as that group's first line.
    const int32_t c = Line(second, b, L"cherry");
    EXPECT_EQ(first, 0) << "a fill counts from 0";
    p.UpdateLayout();
    const float W = paneltest::kWidth;
    // Boxes keep 5 from the panel's edges and lines another 10 inside the box, hence 15 on either
    // side. Lines are 5 apart, and the box ends 5 below its last line.
    EXPECT_FLOAT_EQ(Item(first).top, 5.0f);
    EXPECT_FLOAT_EQ(Item(first).left, 5.0f);
    EXPECT_FLOAT_EQ(Item(first).right, W - 5);
    EXPECT_FLOAT_EQ(Item(a).top, 34.0f) << "5 + 5 + the 24 of the title";
    EXPECT_FLOAT_EQ(Item(a).left, 15.0f);
    EXPECT_FLOAT_EQ(Item(a).right, W - 15);
    EXPECT_GT(Item(a).bottom, Item(a).top) << "measured rich text";
    EXPECT_FLOAT_EQ(Item(b).top, Item(a).bottom + 5);
    EXPECT_FLOAT_EQ(Item(first).bottom, Item(b).bottom + 5);
    EXPECT_FLOAT_EQ(Item(second).top, Item(first).bottom + 15);
    EXPECT_FLOAT_EQ(Item(c).top, Item(second).top + 5) << "no title, no title space";
    // The last box ends 5 below its line and the content another 5 below the box, which makes 10.
    EXPECT_FLOAT_EQ(p.GetContentHeight(), Item(c).bottom + 10);

    // The title bar, the box's fill and frame, on the grey.
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = paneltest::Paint(p, &width, &height);
    ASSERT_FALSE(pixels.empty());
    const auto at = [&](float x, float y) { return pixels[size_t(y) * width + size_t(x)]; };
    EXPECT_EQ(at(2, 2), YSA_PANEL_BACKGROUND);
    EXPECT_EQ(at(W - 8, 8), YSA_PANEL_GROUP_FRAME) << "title bar";
    // The box's edge lies at 5, and its stroke may land on the pixel column on either side of
    // that, so a match in one of the two is enough.
    EXPECT_TRUE(at(4, Item(first).bottom - 3) == YSA_PANEL_GROUP_FRAME ||
                at(5, Item(first).bottom - 3) == YSA_PANEL_GROUP_FRAME)
        << "frame";
    // Column 8 is inside the box but left of the text, which starts at 15, so no letter can cover
    // the sampled pixel. The next check looks 7 below the box, about the middle of the gap of 15.
    EXPECT_EQ(at(8, Item(first).bottom - 3), YSA_PANEL_GROUP_FILL);
    EXPECT_EQ(at(8, Item(first).bottom + 7), YSA_PANEL_BACKGROUND) << "the gap";
}

TEST_F(PanelFrameTest, TheScrollBarShowsOnlyForContentTallerThanTheWindow)
{
    TestPanel& p = Make();
    p.RemoveAllItems();
    const int32_t group = p.AddGroup(-1, -1, L"Lines");
    int32_t last = -1;
    for (int i = 0; i < 12; ++i)
        last = Line(group, last, (L"line " + std::to_wstring(i)).c_str());
    p.UpdateLayout();
    const float content = p.GetContentHeight();
    ASSERT_LT(content, paneltest::kHeight);
    EXPECT_FALSE(Bar()->IsVisible());

    // One pixel short: the panel lays out again when its window is resized.
    const float short1 = std::ceil(content) - 1;
    // UpdateLayout is deliberately not called: the resize alone has to bring the new layout, which
    // arrives while events are pumped.
    p.GetWindow()->SetSize(paneltest::kWidth, short1);
    ASSERT_TRUE(PumpUntil([&] { return Bar()->IsVisible() != 0; }, std::chrono::seconds(30)));
    EXPECT_FLOAT_EQ(Bar()->GetPageSize(), short1);
    // The bar's range counts positions: 0 to the content height.
    EXPECT_FLOAT_EQ(Bar()->GetRange(), float(int32_t(content)) + 1);
    EXPECT_FLOAT_EQ(Bar()->GetStep(), 10.0f);
    // Room to scroll: half the content shows.
    const float half = std::floor(content / 2);
    p.GetWindow()->SetSize(paneltest::kWidth, half);
    // The bar is visible already, so visibility could not tell when the second resize has been
    // handled. The page size changes with it and can.
    ASSERT_TRUE(PumpUntil([&] { return Bar()->GetPageSize() == half; }, std::chrono::seconds(30)));
    Bar()->SetPosition(4);
    EXPECT_EQ(p.GetScrollPosition(), 4);
    // Hit testing reads the position: the first line moved up by 4.
    EXPECT_EQ(p.HitTest(20, Item(0 + 1).top - 2), 1);
    p.UpdateLayout();
    EXPECT_EQ(p.GetScrollPosition(), 0) << "every layout scrolls back to the top";

    // Rounded up, the window is at least as tall as the content, so nothing is left to scroll and
    // the bar must hide again.
    p.GetWindow()->SetSize(paneltest::kWidth, std::ceil(content));
    ASSERT_TRUE(PumpUntil([&] { return Bar()->IsVisible() == 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(p.GetScrollPosition(), 0);
}

// One line of rich text here is about 20 high at any small size, so the
// icon that is taller than its text is a 24 x 24 one.
TEST_F(PanelFrameTest, AnIconLineIsTheIconsHeightWithItsTextAfterTheGap)
{
    TestPanel& p = Make();
    constexpr int ICON = 24;
    YDKPtr<YGSBitmapImage> icon = paneltest::SolidImage(ICON, ICON, 0xFFFF0000);
    p.RemoveAllItems();
    const int32_t group = p.AddGroup(-1, -1, nullptr);
    const int32_t line = Line(group, -1, L"Wm", 0, icon);
    const int32_t bare = Line(group, line, L"Wm");
    p.UpdateLayout();
    const YSA_PANEL_ITEM& item = Item(line);
    // If the text alone were 24 high or more, the height of the icon line would prove nothing
    // about the icon.
    ASSERT_LT(Item(bare).bottom - Item(bare).top, float(ICON)) << "the text alone is lower";
    EXPECT_FLOAT_EQ(item.bottom - item.top, float(ICON));
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = paneltest::Paint(p, &width, &height);
    ASSERT_FALSE(pixels.empty());
    const int left = int(item.left);
    EXPECT_EQ(pixels[size_t(item.top + 8) * width + left], 0xFFFF0000u);
    EXPECT_EQ(pixels[size_t(item.top + 8) * width + left + ICON - 1], 0xFFFF0000u);
    // Nothing in the gap; the text's first pixel soon after it.
    int firstText = -1;
    // Scans the whole line: the five columns after the icon must be plain fill, and from there on
    // the leftmost coloured column over all rows is where the text begins.
    for (int y = int(item.top); y < int(item.bottom); ++y)
        for (int x = left + ICON; x < int(item.right); ++x)
        {
            const uint32_t pixel = pixels[size_t(y) * width + x];
            if (x < left + ICON + 5)
                ASSERT_EQ(pixel, YSA_PANEL_GROUP_FILL) << x << "," << y;
            else if (pixel != YSA_PANEL_GROUP_FILL && (firstText < 0 || x < firstText))
                firstText = x;
        }
    EXPECT_GE(firstText, left + ICON + 5);
    // A letter may start a little inside its box, so up to 6 columns beyond the gap are accepted.
    // The line without an icon gets the same allowance from its own left edge.
    EXPECT_LT(firstText, left + ICON + 12);
    // The plain line starts at its own edge.
    int bareText = -1;
    for (int y = int(Item(bare).top); y < int(Item(bare).bottom); ++y)
        for (int x = int(Item(bare).left); x < int(Item(bare).right); ++x)
            if (pixels[size_t(y) * width + x] != YSA_PANEL_GROUP_FILL && (bareText < 0 || x < bareText))
                bareText = x;
    EXPECT_GE(bareText, int(Item(bare).left));
    EXPECT_LT(bareText, int(Item(bare).left) + 7);
}

TEST_F(PanelFrameTest, ImagesAreCentredAtTheirSizeOrScaledDownKeepingTheirProportions)
{
    TestPanel& p = Make();
    p.RemoveAllItems();
    const int32_t narrow = p.AddImage(-1, -1, paneltest::SolidImage(40, 30, 0xFF00FF00), 255, 0);
    const int32_t wide = p.AddImage(-1, narrow, paneltest::SolidImage(1000, 500, 0xFF00FF00), 255, 0);
    p.UpdateLayout();
    // The bar's room is kept while it is hidden.
    const float bar = ScrollBarSize();
    // Half the bar's width is put on the left and the whole of it is taken off the room. With a
    // bar 15 wide, images would start at 5 + 7 = 12 and have the panel's width less 25.
    const float start = 5 + std::floor(bar / 2), room = paneltest::kWidth - 10 - bar;
    EXPECT_FLOAT_EQ(Item(narrow).right - Item(narrow).left, 40.0f);
    EXPECT_FLOAT_EQ(Item(narrow).bottom - Item(narrow).top, 30.0f);
    EXPECT_FLOAT_EQ((Item(narrow).left + Item(narrow).right) / 2, start + room / 2);
    EXPECT_FLOAT_EQ(Item(wide).left, start);
    EXPECT_FLOAT_EQ(Item(wide).right - Item(wide).left, room);
    // The picture is 1000 by 500, so at the full width of the room its height must be half of
    // that.
    EXPECT_FLOAT_EQ(Item(wide).bottom - Item(wide).top, room / 2);
    EXPECT_FLOAT_EQ(Item(wide).top, Item(narrow).bottom + 5);
}

TEST_F(PanelFrameTest, OnlyLinksGetHotAndAReleaseOverOneClicksItOnce)
{
    TestPanel& p = Make();
    p.RemoveAllItems();
    const int32_t group = p.AddGroup(-1, -1, L"Actions");
    const int32_t plain = Line(group, -1, L"Not a link");
    const int32_t first = Line(group, plain, L"Edit", YSA_PANEL_ITEM_LINK);
    const int32_t second = Line(group, first, L"Report", YSA_PANEL_ITEM_LINK);
    p.UpdateLayout();
    const auto middle = [&](int32_t id) { return (Item(id).top + Item(id).bottom) / 2; };

    // The first argument is false for a move and true for a release of the button.
    p.TrackPointer(false, 30, middle(plain));
    EXPECT_EQ(p.GetHotItem(), -1);
    EXPECT_FLOAT_EQ(p.GetLastInvalidation().bottom, 0) << "nothing repainted";
    p.TrackPointer(false, 30, middle(first));
    EXPECT_EQ(p.GetHotItem(), first);
    p.TrackPointer(false, 30, middle(second));
    EXPECT_EQ(p.GetHotItem(), second);
    // The old link must lose its highlight and the new one gain it, so the repainted area spans
    // both lines with 1 to spare on each side.
    const YOSRECT area = p.GetLastInvalidation();
    EXPECT_FLOAT_EQ(area.top, Item(first).top - 1) << "both lines in one repaint";
    EXPECT_FLOAT_EQ(area.bottom, Item(second).bottom + 1);
    EXPECT_FLOAT_EQ(area.left, Item(first).left - 1);
    p.TrackPointer(false, 30, middle(plain));
    EXPECT_EQ(p.GetHotItem(), -1);

    // The pointer was last over the plain line and nothing is hot, so the release finds its link
    // by position alone. The click also leaves no item hot.
    p.TrackPointer(true, 30, middle(second));
    EXPECT_EQ(p.clicked, std::vector<int32_t>{second});
    EXPECT_EQ(p.GetHotItem(), -1);
    // The point 2, 2 lies in the grey margin outside the group's box, where there is no item to
    // click.
    p.TrackPointer(true, 2, 2);
    p.TrackPointer(true, 30, middle(plain));
    EXPECT_EQ(p.clicked, std::vector<int32_t>{second}) << "empty space and plain lines click nothing";
}

TEST_F(PanelFrameTest, ItemsAddedAfterALayoutWaitForTheNext)
{
    TestPanel& p = Make();
    p.RemoveAllItems();
    const int32_t group = p.AddGroup(-1, -1, L"G");
    const int32_t a = Line(group, -1, L"first");
    p.UpdateLayout();
    const int32_t b = Line(group, a, L"later");
    EXPECT_FLOAT_EQ(Item(b).bottom, 0);
    // The point is 8 below the first line, where the new line will lie after the 5 of spacing. It
    // must not be hit yet, since its rectangle is still empty.
    EXPECT_EQ(p.HitTest(30, Item(a).bottom + 8), -1);
    p.UpdateLayout();
    EXPECT_FLOAT_EQ(Item(b).top, Item(a).bottom + 5);
}

TEST_F(PanelFrameTest, ABrokenChainLaysOutInIdOrderAndEnds)
{
    TestPanel& p = Make();
    p.RemoveAllItems();
    const int32_t group = p.AddGroup(-1, -1, L"G");
    const int32_t a = Line(group, -1, L"placed");
    // No item has the id 99, nor the ids 77 and 98 used below, so following the chain reaches none
    // of these three. They have to be placed after the reachable items, in the order of their ids.
    const int32_t lost = Line(group, 99, L"after nothing");
    const int32_t orphanGroup = p.AddGroup(-1, 77, L"H");
    const int32_t next = Line(orphanGroup, 98, L"after nothing either");
    p.UpdateLayout();
    EXPECT_FLOAT_EQ(Item(lost).top, Item(a).bottom + 5);
    // Added up from the lost line's bottom: 5 to the end of its box, 15 to the next box, then 5
    // and the title's 24 down to the first line, 49 in all.
    EXPECT_FLOAT_EQ(Item(next).top, Item(lost).bottom + 5 + 5 + 24 + 15) << "the next group's first line";
    EXPECT_FLOAT_EQ(Item(orphanGroup).top, Item(group).bottom + 15);
    EXPECT_FLOAT_EQ(Item(orphanGroup).bottom, Item(next).bottom + 5);
}

TEST_F(PanelFrameTest, AGroupWithoutItemsTakesNoRoomAndPaintsNothing)
{
    TestPanel& p = Make();
    p.RemoveAllItems();
    const int32_t empty = p.AddGroup(-1, -1, L"Nothing here");
    p.UpdateLayout();
    EXPECT_FLOAT_EQ(Item(empty).bottom - Item(empty).top, 0);
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = paneltest::Paint(p, &width, &height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[size_t(height / 2) * width + width / 2], YSA_PANEL_BACKGROUND);
    // This is where the title bar would be painted, so a group without lines must leave out its
    // title as well as its box.
    EXPECT_EQ(pixels[size_t(10) * width + 20], YSA_PANEL_BACKGROUND);
    EXPECT_FALSE(Bar()->IsVisible());
}

TEST_F(PanelFrameTest, TextIsPlainCutPerLineAndAThousandLinesLayOutInOrder)
{
    TestPanel& p = Make();
    p.RemoveAllItems();
    const int32_t group = p.AddGroup(-1, -1, L"Students");
    // Holds both rich text control words and angle bracket tags. The plain text must come back
    // unchanged, and the rich text must not contain the control word in a form that would be
    // obeyed.
    const std::wstring markup = L"{\\rtf1 \\b bold} <b>x</b> & \\par";
    const int32_t marked = Line(group, -1, markup.c_str());
    const int32_t longOne = Line(group, marked, (std::wstring(5000, L'x') + L"\n" + std::wstring(10, L'y')).c_str());
    int32_t last = longOne;
    for (int i = 0; i < 1000; ++i)
        last = Line(group, last, (L"Student " + std::to_wstring(i)).c_str());
    p.UpdateLayout();
    EXPECT_EQ(Item(marked).plain, markup);
    EXPECT_EQ(Item(marked).text.find(L"\\b bold"), std::wstring::npos) << "no markup read from a name";
    // The cut at 4096 characters is made for each line separately: the 5000 are shortened, while
    // the 10 after the line break are all kept.
    EXPECT_EQ(Item(longOne).plain, std::wstring(4096, L'x') + L"\n" + std::wstring(10, L'y'));
    float top = Item(longOne).bottom;
    // Ids are handed out one after another, so counting up from the long item visits the thousand
    // lines in the order they were added.
    for (int32_t id = longOne + 1; id <= last; ++id)
    {
        ASSERT_FLOAT_EQ(Item(id).top, top + 5) << id;
        top = Item(id).bottom;
    }
    EXPECT_TRUE(PumpUntil([&] { return Bar()->IsVisible() != 0; }, std::chrono::seconds(30)));
    // The total is one group title, the markup line, the long item, which counts once in spite of
    // its line break, and the thousand students.
    EXPECT_EQ(Lines(p).size(), 1003u);
}
} // namespace
