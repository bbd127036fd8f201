// An activity page in the page view on the test's X server: an item dragged
// with the pointer into a box, nudged by a key, the activity menu's solve,
// check and reset, an answer key written on another thread and applied on
// the GTK thread, and the marks drawn turned with their objects.
#include <thread>

#include "MarkThreads.h"
#include "PageViewFixture.h"

namespace
{
using namespace pageviewtest;
using regiontest::MarkThreads;

::testing::Environment* const g_activityWindows =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));
::testing::Environment* const g_activityModel = ::testing::AddGlobalTestEnvironment(new ModelEnvironment());

constexpr uint32_t kBoxFlags = 0x00110000u | 0x01000000u; // bottom-anchored rows
constexpr uint32_t kGreenMark = 0x1E9E32;
constexpr uint32_t kRedMark = 0xD22323;

class ActivityPageViewTest : public PageViewInputTest
{
protected:
    // The plug-in's menus, as its module binds them.
    void SetUp() override
    {
        PageViewInputTest::SetUp();
        m_savedTable = g_oWindowTable;
        YDKPtr<YOSResource> archive;
        YDKPtr<YOSResourceProperty> table;
        ASSERT_TRUE(g_oResourceFactory->OpenResource(L"obj_canvasview.yrf", L"resource.xml", &archive));
        ASSERT_TRUE(archive->GetProperty(L"WINDOWTABLE", &table));
        ASSERT_TRUE(table.QueryInterface(g_oWindowTable));
    }
    void TearDown() override
    {
        red.Release();
        blue.Release();
        PageViewInputTest::TearDown();
        g_oWindowTable = m_savedTable;
    }
    // A 300 x 200 page: box A (10, 10, 150, 190) takes red; a red and a blue
    // item of 40 x 40 wait at their homes on the right.
    void OpenActivity(uint32_t placedRight, uint32_t placedWrong, uint32_t checkedRight = 0, uint32_t checkedWrong = 0)
    {
        Open(YOM_TOOL_SELECTION);
        red = AddItem({200, 20, 240, 60}, L"red");
        blue = AddItem({200, 120, 240, 160}, L"blue");
        YDKPtr<YOSRectShape> shape;
        ASSERT_TRUE(g_oGeometryFactory->CreateRectShape(10, 10, 150, 190, nullptr, &shape));
        YDKPtr<YOSString> name, value;
        g_oObjectFactory->CreateString(L"COLOR", &name);
        g_oObjectFactory->CreateString(L"red", &value);
        YDKPtr<YOMRegionArea> area;
        ASSERT_TRUE(YOMGlobals().objectFactory->CreateRegionArea(shape, name, value, kBoxFlags, &area));
        area->SetFeedback(1, placedRight, placedWrong);
        area->SetFeedback(2, checkedRight, checkedWrong);
        YDKPtr<YOMPage> page;
        ASSERT_TRUE(m_document->GetCurrentPage(&page));
        YDKPtr<YOMRegion> region;
        ASSERT_TRUE(page->QueryInterface(IID_YOMRegion, region.Receive()));
        // The view's manager hears the area arrive.
        ASSERT_TRUE(region->AddArea(area));
        ASSERT_NE(m_view->GetRegionManager(), nullptr);
        ASSERT_EQ(m_view->GetRegionManager()->GetSubAreas().size(), 1u);
        m_document->ResetUndo();
        Flush(m_view);
    }
    YDKPtr<YOMObject> AddItem(const YOSRECT& home, const wchar_t* colour)
    {
        YDKPtr<YOMObject> item = Rect(home.left, home.top, home.right, home.bottom, 0xFFF0F0F0u);
        const float bytes[4] = {home.left, home.top, home.right, home.bottom};
        YDKPtr<YOSData> data;
        g_oObjectFactory->CreateData(bytes, sizeof(bytes), 0, &data);
        item->SetMetadata(L"HOME_LOCATION", data, 0);
        YDKPtr<YOSList> values;
        g_oObjectFactory->CreateList(&values);
        YDKPtr<YOSString> text;
        g_oObjectFactory->CreateString(colour, &text);
        values->AddTail(text);
        item->SetMetadata(L"COLOR", values, 0);
        Layer()->AppendChild(item);
        return item;
    }
    static YOSPOINT Centre(YOMObject* object)
    {
        const YOSRECT r = object->GetBoundingRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static int32_t Mark(YOMObject* object) { return YSAGetValidation(object); }
    // The share of pixels near the colour in a page rectangle as shown.
    double Share(const YOSRECT& page, uint32_t colour)
    {
        const YOSPOINT a = Canvas(page.left, page.top), b = Canvas(page.right, page.bottom);
        const YOSRECT canvas{std::floor(a.x), std::floor(a.y), std::ceil(b.x), std::ceil(b.y)};
        const std::vector<uint32_t> pixels = Screen(m_view, canvas);
        if (pixels.empty())
            return -1;
        size_t near = 0;
        for (uint32_t pixel : pixels)
            near += Near(pixel, colour, 40) ? 1 : 0;
        return double(near) / double(pixels.size());
    }
    // The share of the mark's colour on the mark of an unturned object:
    // 24 x 24, centred across it, inside its bottom edge.
    double MarkShare(YOMObject* object, uint32_t colour)
    {
        YOSPOINT a{}, b{};
        object->GetGeometry(&a, &b, nullptr);
        const float x = (a.x + b.x) / 2, bottom = std::max(a.y, b.y);
        return Share({x - 12, bottom - 24, x + 12, bottom}, colour);
    }
    void Command(const wchar_t* item) { m_view->OnWindowCommand(m_view->GetCanvas(), g_oWindowTable->GetItemId(item)); }

    YDKPtr<YOMObject> red, blue;
    YDKPtr<YWSWindowTable> m_savedTable;
};

TEST_F(ActivityPageViewTest, AnItemDraggedIntoTheBoxIsLaidOutMarkedAndKeptThereByKeys)
{
    OpenActivity(2, 3);
    // The first tile of 40 in the box is centred at (40, 37) (margins 5,
    // the grid centred across, a fifth of the spare height above it); the
    // item's bottom, line included, sits on the tile's.
    Drag({{220, 40}, {219, 41}, {150, 80}, {80, 100}});
    EXPECT_NEAR(Centre(red).x, 40, 0.01f);
    EXPECT_NEAR(Centre(red).y, 36, 0.01f);
    EXPECT_EQ(Mark(red), 1);
    Flush(m_view);
    EXPECT_GT(MarkShare(red, kGreenMark), 0.3) << "the right mark at the item's bottom";
    // The drag, the drop and the layout are one undo step.
    ASSERT_TRUE(m_document->CanUndo());
    m_manager->ExecuteCommand(YOM_COMMAND_UNDO, nullptr);
    EXPECT_NEAR(Centre(red).x, 220, 0.01f);
    EXPECT_FALSE(m_document->CanUndo());
    m_manager->ExecuteCommand(YOM_COMMAND_REDO, nullptr);

    // A nudge by key is laid out again: back on its tile.
    YDKPtr<YOMObject> selection;
    ASSERT_TRUE(m_view->GetFreeSelection(&selection));
    m_view->SelectOnly(selection, red, m_tools->GetUID());
    m_view->OnWindowKeyDown(m_view->GetCanvas(), YWS_KEY_RIGHT);
    m_view->OnWindowKeyUp(m_view->GetCanvas(), YWS_KEY_RIGHT);
    EXPECT_NEAR(Centre(red).x, 40, 0.01f);
    EXPECT_EQ(Mark(red), 1);
}

TEST_F(ActivityPageViewTest, TheActivityMenuSolvesChecksAndResetsOneUndoStepEach)
{
    OpenActivity(0, 0, 2, 3);
    struct Step
    {
        const wchar_t* item;
        float redX, blueX;
        int32_t redMark, blueMark;
    } steps[] = {
        {L"MENU_ITEM_SOLVE_ACTIVITY", 40, 220, -1, -1},  // red into its box, blue home (no box takes it)
        {L"MENU_ITEM_CHECK_ACTIVITY", 40, 220, 1, -1},   // red in the box is right
        {L"MENU_ITEM_RESET_ACTIVITY", 220, 220, -1, -1}, // home, marks gone
    };
    for (const Step& step : steps)
    {
        Command(step.item);
        EXPECT_NEAR(Centre(red).x, step.redX, 0.01f) << YDKToUTF8(step.item);
        EXPECT_NEAR(Centre(blue).x, step.blueX, 0.01f) << YDKToUTF8(step.item);
        EXPECT_EQ(Mark(red), step.redMark) << YDKToUTF8(step.item);
        EXPECT_EQ(Mark(blue), step.blueMark) << YDKToUTF8(step.item);
    }
    // Solve and reset moved something, check only marked.
    ASSERT_TRUE(m_document->Undo());
    EXPECT_NEAR(Centre(red).x, 40, 0.01f);
    ASSERT_TRUE(m_document->Undo());
    EXPECT_NEAR(Centre(red).x, 220, 0.01f);
    EXPECT_FALSE(m_document->CanUndo());
}

TEST_F(ActivityPageViewTest, AnAnswerKeyOfAWorkerIsAppliedOnTheGtkThreadAndShown)
{
    OpenActivity(0, 0, 2, 3);
    // Blue lies in the box, unmarked.
    blue->Offset(80 - 220, 100 - 140);
    Flush(m_view);
    MarkThreads marks(m_document);
    YDKPtr<YOMObject> keys = Rect(260, 170, 270, 180, 0xFFFFFFFFu);
    Layer()->AppendChild(keys);
    std::thread worker([&] {
        YDKPtr<YOSString> one;
        g_oObjectFactory->CreateString(L"1", &one);
        keys->SetMetadata(L"YM_SHOW_ANSWERS", one, YOM_METADATA_QUIET);
    });
    worker.join();
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return Mark(blue) == 0; }, std::chrono::seconds(20)));
    EXPECT_TRUE(marks.AllOnThisThread()) << "a mark written off the GTK thread";
    // The wrong mark shows without any other repaint.
    EXPECT_NEAR(Centre(blue).x, 40, 0.01f);
    ASSERT_TRUE(yoreltest::PumpUntil(
        [&] {
            m_view->GetCanvas()->Update();
            gdk_flush();
            return MarkShare(blue, kRedMark) > 0.3;
        },
        std::chrono::seconds(20)));
}

TEST_F(ActivityPageViewTest, MarksAreDrawnTurnedWithTheirObject)
{
    Open(YOM_TOOL_SELECTION);
    // 120 x 60 turned by 90 degrees about its centre (180, 90): the mark at
    // the bottom of its unturned rectangle, centred at (180, 108), turns to
    // one side of the centre.
    YDKPtr<YOMObject> turned;
    YOMGlobals().objectFactory->CreateRectangle(nullptr, 120, 60, 240, 120, 90.0f, 2.0f, 0xFF000000u, 0, 0xFFFFFFFFu,
                                                255, &turned);
    const uint8_t right = 1;
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(&right, 1, 0, &data);
    turned->SetMetadata(L"VALIDATION", data, 4);
    Layer()->AppendChild(turned);
    Flush(m_view);
    YDKPtr<YOSTransform> rotation;
    ASSERT_TRUE(g_oGeometryFactory->CreateRotationAt(90.0f, 180, 90, &rotation));
    YOSPOINT mark{180, 108};
    rotation->TransformPoint(mark);
    EXPECT_NEAR(std::fabs(mark.x - 180), 18, 0.01f);
    EXPECT_NEAR(mark.y, 90, 0.01f);
    EXPECT_GT(Share({mark.x - 10, mark.y - 10, mark.x + 10, mark.y + 10}, kGreenMark), 0.3);
    EXPECT_LT(Share({176, 104, 192, 120}, kGreenMark), 0.05) << "the unturned place stays free";
    const YOSPOINT a = Canvas(100, 20), b = Canvas(260, 160);
    YOSPOINT origin = a;
    ASSERT_TRUE(g_oWindowSystem->ClientToScreen(m_view->GetCanvas(), &origin));
    yoreltest::SaveScreen("activity_mark_turned.png", int(origin.x), int(origin.y), int(b.x - a.x), int(b.y - a.y));
}
} // namespace
