// The item displays: the cells' layout and the choice pool's drop zones and
// moves as tables, then the displays over a run's items on the test's X
// server: the library's grid and inclusion menu, the pool's places and
// bubbles, a drag of two places with the real pointer, refused drops and
// the bucket menu of the first empty place.
#include <unistd.h>

#include <algorithm>

#include "SelectStepSupport.h"
#include "XdotoolHand.h"
#include "YICActivityItem.h"
#include "YICChoicePoolItemDisplay.h"
#include "YICItemDisplay.h"
#include "YICLayoutFunctions.h"
#include "YICLessonWizardGlobals.h"
#include "yws/YWSDataTransfer.h"

namespace wizardui
{
namespace
{
using yoreltest::PumpFor;
using yoreltest::PumpUntil;

TEST(ItemDisplayRules, CellsFillRowsFromACentredFirstColumn)
{
    const struct
    {
        float width;
        size_t count;
        int32_t offset;
        size_t perRow;
        uint32_t rows;
    } cases[] = {
        {700, 25, 27, 10, 3},  // 10 columns, 3 rows: a virtual height of 205
        {645, 20, 0, 10, 2},   // the ten columns just fit
        {600, 20, 0, 9, 3},    // narrower than ten columns: from the left edge, not left of it
        {0, 3, 0, 1, 3},       // no width: still a column
        {903, 11, 129, 11, 1}, // eleven from 774 on
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(YICColumnOffset(c.width), c.offset) << c.width;
        const std::vector<YOSRECT> cells = YICLayoutCells(c.count, c.width, YICColumnOffset(c.width));
        ASSERT_EQ(cells.size(), c.count);
        EXPECT_EQ(cells[0].left, float(c.offset)) << c.width;
        EXPECT_EQ(cells[0].top, 5);
        size_t perRow = 0;
        while (perRow < cells.size() && cells[perRow].top == cells[0].top)
            ++perRow;
        EXPECT_EQ(perRow, c.perRow) << c.width;
        EXPECT_EQ(YICCellRows(cells), c.rows) << c.width;
        EXPECT_EQ(YICCellRows(cells) * 65 + 10, c.rows * 65 + 10);
    }
    YIC_ITEM_DISPLAY_INFO record;
    YICSetCellAreas(record, YOSRECT{27, 5, 87, 65});
    EXPECT_EQ(record.picture.left, 32);
    EXPECT_EQ(record.frame.right, 80);
    EXPECT_EQ(record.badge.top, 49);
    EXPECT_EQ(record.bubble.bottom, 66) << "one below the cell";
}

TEST(ChoicePoolRules, DropsFindTheirPlaceAndMovesKeepThePoolsOrder)
{
    const std::vector<YOSRECT> cells = YICLayoutCells(20, 700, YICColumnOffset(700));
    const struct
    {
        float x, y;
        bool found;
        int32_t position;
    } drops[] = {
        {cells[7].left + 30, 35, true, 7},  // the middle of place 7
        {cells[7].left + 3, 35, true, 6},   // its first 7 units belong to place 6
        {5, 35, true, -1},                  // left of the first place
        {cells[9].right + 20, 35, true, 9}, // right of the tenth
        {5, 100, true, 9},                  // left of the eleventh
        {cells[3].left + 30, 300, false, 0},
    };
    for (const auto& d : drops)
    {
        int32_t position = 0;
        EXPECT_EQ(YICDropPosition(cells, 700, d.x, d.y, &position), d.found) << d.x << "," << d.y;
        if (d.found)
        {
            EXPECT_EQ(position, d.position) << d.x << "," << d.y;
        }
    }
    auto order = [](const YIC_POOL_MOVE& plan) {
        std::string text;
        for (size_t index : plan.order)
            text += std::to_string(index) + " ";
        return text + "| " + std::to_string(plan.firstMoved);
    };
    std::vector<bool> twoAndFive(10, false);
    twoAndFive[2] = twoAndFive[5] = true;
    EXPECT_EQ(order(YICPlanPoolMove(twoAndFive, 7)), "0 1 3 4 6 7 2 5 8 9 | 6");
    EXPECT_EQ(order(YICPlanPoolMove(twoAndFive, -1)), "2 5 0 1 3 4 6 7 8 9 | 0");
    EXPECT_EQ(order(YICPlanPoolMove(twoAndFive, 2)), "0 1 2 5 3 4 6 7 8 9 | 2");
    std::vector<bool> firstOfSix(6, false);
    firstOfSix[0] = true;
    EXPECT_EQ(order(YICPlanPoolMove(firstOfSix, 9)), "1 2 3 4 5 0 | 5") << "after the empty places: the end";
}

// The refine step as the displays see it: its pool, its bubbles by bucket
// name and what its menus chose.
class TestHost final : public YICItemDisplayHost
{
public:
    int32_t GetItemMode() override { return YIC_ITEM_MODE_TEXT; }
    YOSBOOL GetInclusionImage(int32_t, YGSImage** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetBucketImage(const YDKString& name, YGSImage** out) override
    {
        bubbles.push_back(YDKToUTF8(name.GetBuffer()));
        std::vector<uint32_t> pixels(16 * 16, name == YDKString(L"Empty") ? 0xFFFF0000u : 0xFF00A000u);
        YGSBitmapImage* image = nullptr;
        g_oGraphicsFactory->CreateBitmapImageFromData(16, 16, pixels.data(), &image);
        *out = image;
        return image != nullptr;
    }
    // As the refine step does: the display's selection gets the setting.
    void SetInclusion(int32_t setting, YWSWindow*) override
    {
        settings.push_back(setting);
        YDKPtr<YOSList> added, removed;
        if (display != nullptr)
            display->SetSelectionInclusion(setting, YIC_ITEM_MODE_TEXT, &added, &removed);
    }
    YOSList* GetChoicePool() override { return pool; }
    void SetChoicePool(YOSList* list) override { pool = YDKPtr<YOSList>(list); }
    YOSBOOL GetBucketInfos(YOSArray** out) override
    {
        YDKPtr<YOSArray> infos = YICNewArray();
        YIC_BUCKET_INFO empty;
        empty.commandId = kEmptyCommand;
        empty.name = YDKString(L"Empty");
        YDKPtr<YDKObject<YIC_BUCKET_INFO>> box;
        box.Attach(new YDKObject<YIC_BUCKET_INFO>(empty));
        infos->Add(box.Get());
        *out = infos.Detach();
        return 1;
    }
    YOSBOOL GetBucketById(uint16_t, YICActivityBucketDAO** out) override
    {
        *out = nullptr;
        return 0;
    }
    void ReplaceSelectedItems(YICActivityBucketDAO* bucket) override { replaced.push_back(bucket); }
    int32_t GetSequenceNumber() override { return sequence; }

    static constexpr uint16_t kEmptyCommand = 900;
    YICItemDisplay* display = nullptr;
    YDKPtr<YOSList> pool;
    int32_t sequence = 0;
    std::vector<std::string> bubbles;
    std::vector<int32_t> settings;
    std::vector<YICActivityBucketDAO*> replaced;
};

using ItemDisplaysTest = WizardTest;

// The first `count` items of the run's buckets, in text mode.
YDKPtr<YOSList> RunItems(YICLessonWizardWindowImpl* run, size_t count)
{
    YDKPtr<YOSList> buckets, some = YICNewList();
    EXPECT_TRUE(run->GetManager()->GetBuckets(&buckets));
    YICForEachElement(buckets, [&](YOSInterface* element) {
        YDKPtr<YICActivityBucketDAO> bucket;
        YDKPtr<YOSList> items;
        if (element == nullptr || !element->QueryInterface(YOSIdOf<YICActivityBucketDAO>(), bucket.Receive()) ||
            !run->GetManager()->GetSortedItems(bucket, YIC_ITEM_MODE_TEXT, &items, -1))
            return;
        YICForEachElement(items, [&](YOSInterface* item) {
            if (some->GetCount() < count)
                some->AddTail(item);
        });
    });
    return some;
}

std::vector<int32_t> EntityOrder(YOSList* pool)
{
    std::vector<int32_t> ids;
    for (const YDKPtr<YICActivityItemDAO>& item : YICElementsAs<YICActivityItemDAO>(pool))
        ids.push_back(item->GetIds().entityID);
    return ids;
}

GdkPoint ScreenPoint(YWSWindow* window, float x, float y)
{
    const YOSPOINT at = OnScreen(window, x, y);
    return GdkPoint{int(at.x), int(at.y)};
}

TEST_F(ItemDisplaysTest, ThePoolShowsTwentyPlacesAndMovesTwoDraggedPlaces)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [&](YICLessonWizardWindowImpl* run) {
        ToRefineStep(run);
        RegisterDragFormat();
        TestHost host;
        host.pool = RunItems(run, 10);
        ASSERT_EQ(host.pool->GetCount(), 10u);
        host.sequence = run->GetManager()->GetDataService()->GetSequenceNumber();
        // In the refine step's window, as the refine step places it: the
        // dialog is modal and keeps the pointer to itself. The step's own
        // panes and displays go first.
        run->GetStep(YIC_STEP_REFINE)->ReleasePanes();
        YWSWindow* stepWindow = run->GetStep(YIC_STEP_REFINE)->GetWindow();
        float width = 0, height = 0;
        stepWindow->GetClientSize(&width, &height);
        ASSERT_GT(width, 600);
        YDKPtr<YICChoicePoolItemDisplay> pool;
        pool.Attach(new YICChoicePoolItemDisplay(&host, run->GetManager(), YDKString(L"en_us"), width - 20, 150, 10,
                                                 height - 160, stepWindow));
        ASSERT_NE(pool->GetWindow(), nullptr);
        pool->SetItems(host.pool);
        const std::vector<YIC_ITEM_DISPLAY_INFO>& cells = pool->GetCells();
        ASSERT_EQ(cells.size(), 20u);
        EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const YIC_ITEM_DISPLAY_INFO& c) { return c.item.IsNull(); }),
                  10);
        float clientWidth = 0, clientHeight = 0;
        pool->GetWindow()->GetClientSize(&clientWidth, &clientHeight);
        const std::vector<YOSRECT> laid = YICLayoutCells(20, clientWidth, YICColumnOffset(clientWidth));
        for (size_t i = 0; i < 20; ++i)
            EXPECT_EQ(cells[i].cell.left, laid[i].left) << i;
        EXPECT_GE(YICColumnOffset(clientWidth), 0);
        EXPECT_EQ(std::count(host.bubbles.begin(), host.bubbles.end(), "Empty"), 10) << "every empty place";
        EXPECT_EQ(host.bubbles.size(), 20u) << "a bubble for each place";

        // The screen: items framed, the empty icon on the first empty place only.
        PumpFor(std::chrono::milliseconds(300));
        const GdkPoint origin = ScreenPoint(pool->GetWindow(), 0, 0);
        yoreltest::SaveScreen("lessonwizard_choice_pool.png", origin.x, origin.y, int(clientWidth), int(clientHeight));
        auto blue = [&](size_t place) {
            // The icon's plus in the middle of the bubble area moved up by 25.
            const YOSRECT& b = cells[place].bubble;
            const GdkPoint at = ScreenPoint(pool->GetWindow(), (b.left + b.right) / 2, (b.top + b.bottom) / 2 - 25);
            return yoreltest::ScreenPixel(at.x, at.y) == 0x2668CEu;
        };
        EXPECT_TRUE(blue(10));
        EXPECT_FALSE(blue(11));
        const GdkPoint bubble = ScreenPoint(pool->GetWindow(), cells[12].bubble.left + 8, cells[12].bubble.top + 8);
        EXPECT_EQ(yoreltest::ScreenPixel(bubble.x, bubble.y), 0xFF0000u) << "the empty bubble";

        // Places 2 and 5 dragged onto place 7.
        const std::vector<int32_t> before = EntityOrder(host.pool);
        YOMSelectionManager* selection = pool->GetSelectionManager();
        selection->ClearSelection();
        selection->Select(2);
        selection->Select(5);
        const YOSRECT& from = cells[5].picture;
        const YOSRECT& to = cells[7].cell;
        ASSERT_TRUE(yoreltest::Xdotool(yoreltest::DragArguments(
            ScreenPoint(pool->GetWindow(), (from.left + from.right) / 2, (from.top + from.bottom) / 2),
            ScreenPoint(pool->GetWindow(), (to.left + to.right) / 2, (to.top + to.bottom) / 2))));
        std::vector<int32_t> after;
        ASSERT_TRUE(PumpUntil([&] { return (after = EntityOrder(host.pool)) != before; }));
        const std::vector<int32_t> expected = {before[0], before[1], before[3], before[4], before[6],
                                               before[7], before[2], before[5], before[8], before[9]};
        EXPECT_EQ(after, expected);
        EXPECT_EQ(selection->GetSelectedCount(), 2u);
        EXPECT_TRUE(selection->IsSelected(6));
        EXPECT_TRUE(selection->IsSelected(7));
        EXPECT_FALSE(pool->IsDragging());

        // A drop of an older build of the buckets, or of another process, moves nothing.
        YDKPtr<YWSDataObject> data;
        ASSERT_TRUE(g_oWindowFactory->CreateDataObject(1, &data));
        const uint32_t effect = 2;
        const YIC_ACTIVITY_ITEM_IDS first = YICElementsAs<YICActivityItemDAO>(host.pool)[0]->GetIds();
        const std::vector<std::vector<uint8_t>> refused = {
            YICEncodeDragData(uint32_t(getpid()), host.sequence - 1, {first}),
            YICEncodeDragData(uint32_t(getpid()) + 1, host.sequence, {first}), std::vector<uint8_t>(13, 0)};
        for (const std::vector<uint8_t>& bytes : refused)
        {
            YDKPtr<YOSData> block;
            ASSERT_TRUE(g_oObjectFactory->CreateData(bytes.data(), uint32_t(bytes.size()), 0, &block));
            ASSERT_TRUE(data->SetData(g_nWizardDragFormat, block));
            uint32_t accepted = 7;
            pool->OnWindowDropEnter(pool->GetWindow(), 1, cells[8].cell.left + 30, 35, data, effect, &accepted);
            pool->OnWindowDropDrop(pool->GetWindow(), 1, cells[8].cell.left + 30, 35, data, effect, &accepted);
            EXPECT_EQ(accepted, 0u);
            EXPECT_EQ(EntityOrder(host.pool), expected);
        }

        // A click on the first empty place opens the bucket menu; Escape closes it.
        const YOSRECT& empty = cells[10].cell;
        ASSERT_TRUE(yoreltest::Xdotool(
            yoreltest::MoveArguments(ScreenPoint(pool->GetWindow(), empty.left + 30, empty.top + 30)) +
            " sleep 0.05 click 1 sleep 0.8 key Escape"));
        EXPECT_TRUE(PumpUntil([&] { return pool->GetLastMenu() == 2; }));
        EXPECT_EQ(pool->GetBucketEntryIds(), std::vector<uint16_t>{TestHost::kEmptyCommand});

        // The menu of a selected item: its first entry includes it.
        const YOSRECT& item = cells[0].cell;
        ASSERT_TRUE(yoreltest::Xdotool(
            yoreltest::MoveArguments(ScreenPoint(pool->GetWindow(), item.left + 30, item.top + 30)) +
            " sleep 0.05 click 1 sleep 0.2 click 3 sleep 0.8 key Down key Return"));
        EXPECT_TRUE(PumpUntil([&] { return !host.settings.empty(); }));
        EXPECT_EQ(host.settings, std::vector<int32_t>{1});
        EXPECT_EQ(pool->GetLastMenu(), 1u);
        pool.Release();
        run->Cancel();
    });
}
GtkWidget* FindLabel(GtkWidget* root)
{
    if (GTK_IS_LABEL(root))
        return root;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root))
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
            found = FindLabel(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return found;
}

// A shown tool tip's text; empty while none shows.
std::string ShownToolTip()
{
    std::string text;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        GtkWidget* top = GTK_WIDGET(item->data);
        if (!gtk_widget_get_mapped(top) || gtk_widget_get_name(top) == nullptr ||
            std::string(gtk_widget_get_name(top)) != "gtk-tooltip")
            continue;
        GtkWidget* label = FindLabel(top);
        if (label != nullptr)
            text = gtk_label_get_text(GTK_LABEL(label));
    }
    g_list_free(all);
    return text;
}

TEST_F(ItemDisplaysTest, TheLibraryWrapsLongNamesShowsThemWholeAndIncludesThroughItsMenu)
{
    YDKPtr<YICLessonWizardWindowImpl> dialog;
    dialog.Attach(new YICLessonWizardWindowImpl());
    RunWhileOpen(dialog, YIC_WIZARD_NEW, nullptr, [&](YICLessonWizardWindowImpl* run) {
        ToRefineStep(run);
        TestHost host;
        YDKPtr<YOSList> items = RunItems(run, 25);
        ASSERT_GE(items->GetCount(), 10u);
        run->GetStep(YIC_STEP_REFINE)->ReleasePanes();
        YWSWindow* stepWindow = run->GetStep(YIC_STEP_REFINE)->GetWindow();
        float width = 0, height = 0;
        stepWindow->GetClientSize(&width, &height);
        YDKPtr<YICLibraryItemDisplay> library;
        library.Attach(new YICLibraryItemDisplay(&host, run->GetManager(), YDKString(L"en_us"), width - 20, 150, 10,
                                                 height - 160, stepWindow));
        ASSERT_NE(library->GetWindow(), nullptr);
        host.display = library;
        library->SetItems(items);

        // The rows the cells take are the height it scrolls over, with the
        // bar beside them: the cells are laid out in the client it leaves.
        YDKPtr<YWSScrollBar> bar;
        ASSERT_TRUE(library->GetWindow()->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar));
        ASSERT_TRUE(PumpUntil([&] { return bar->IsVisible() != 0; })) << "three rows in 150";
        float clientWidth = 0, clientHeight = 0, virtualWidth = 0, virtualHeight = 0;
        YOSSIZE thickness{0, 0};
        g_oWindowSystem->GetSystemSize(YWS_SIZE_SCROLL_BAR, &thickness);
        ASSERT_TRUE(PumpUntil([&] {
            library->GetWindow()->GetClientSize(&clientWidth, &clientHeight);
            return clientWidth <= width - 20 - thickness.width;
        })) << clientWidth;
        const std::vector<YIC_ITEM_DISPLAY_INFO>& cells = library->GetCells();
        ASSERT_EQ(cells.size(), items->GetCount());
        const std::vector<YOSRECT> laid = YICLayoutCells(cells.size(), clientWidth, YICColumnOffset(clientWidth));
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(cells[i].cell.left, laid[i].left) << i;
        EXPECT_EQ(cells.back().cell.top, laid.back().top);
        ASSERT_TRUE(PumpUntil([&] {
            library->GetWindow()->GetContentSize(&virtualWidth, &virtualHeight);
            return virtualHeight == YICCellRows(laid) * 65.0f + 10;
        })) << virtualHeight;
        // On the screen: each cell's grey frame (its left edge's pixel is
        // the one before it) on white.
        const YIC_ITEM_DISPLAY_INFO& second = cells[1];
        const YOSPOINT frame =
            OnScreen(library->GetWindow(), second.frame.left - 1, (second.frame.top + second.frame.bottom) / 2);
        const YOSPOINT between = OnScreen(library->GetWindow(), second.cell.left - 2, second.cell.top + 30);
        EXPECT_TRUE(PumpUntil([&] {
            return yoreltest::ScreenPixel(int(frame.x), int(frame.y)) == 0x9B9B9Bu &&
                   yoreltest::ScreenPixel(int(between.x), int(between.y)) == 0xFFFFFFu;
        })) << std::hex << yoreltest::ScreenPixel(int(frame.x), int(frame.y));
        // A click on the bar's lower arrow scrolls a row, here to the last
        // (205 high in 150); the bar is put back at the top for the
        // pointer's places below.
        ClickAt(OnScreen(library->GetWindow(), clientWidth + thickness.width / 2, clientHeight - 4));
        const float last = std::min(YIC_CELL_PITCH, virtualHeight - clientHeight);
        EXPECT_TRUE(PumpUntil([&] { return bar->GetPosition() == last; })) << bar->GetPosition();
        bar->SetPosition(0);
        ASSERT_TRUE(PumpUntil([&] { return bar->GetPosition() == 0; }));

        // A name longer than its cell ends in the ellipsis; its tool tip shows it whole.
        const auto longName = std::find_if(cells.begin(), cells.end(), [](const YIC_ITEM_DISPLAY_INFO& c) {
            return c.text != c.fullText && c.text.GetLength() > 0 &&
                   c.text.GetAt(c.text.GetLength() - 1) == YIC_ELLIPSIS;
        });
        ASSERT_NE(longName, cells.end()) << "the demo's elephant";
        const std::string whole = YDKToUTF8(longName->fullText.GetBuffer());
        const YOSPOINT over = OnScreen(library->GetWindow(), longName->cell.left + 30, longName->cell.top + 30);
        ASSERT_TRUE(yoreltest::Xdotool("mousemove " + std::to_string(int(over.x) - 3) + " " +
                                       std::to_string(int(over.y)) + " sleep 0.1 mousemove " +
                                       std::to_string(int(over.x)) + " " + std::to_string(int(over.y))));
        EXPECT_TRUE(PumpUntil([&] { return ShownToolTip() == whole; }, std::chrono::seconds(10))) << whole;

        // Include through the menu reaches the item in its bucket.
        const size_t index = size_t(longName - cells.begin());
        YDKPtr<YICActivityItemDAO> item = cells[index].item;
        ASSERT_NE(item->GetInclusion(), 1);
        ASSERT_TRUE(yoreltest::Xdotool("mousemove " + std::to_string(int(over.x)) + " " + std::to_string(int(over.y)) +
                                       " sleep 0.05 click 1 sleep 0.2 click 3 sleep 0.8 key Down key Return"));
        EXPECT_TRUE(PumpUntil([&] { return !host.settings.empty(); }));
        EXPECT_EQ(host.settings, std::vector<int32_t>{1});
        EXPECT_EQ(item->GetInclusion(), 1) << "the bucket's item is included";
        host.display = nullptr;
        library.Release();
        run->Cancel();
    });
}
} // namespace
} // namespace wizardui
