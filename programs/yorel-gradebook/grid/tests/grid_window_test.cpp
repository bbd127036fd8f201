// The grid window embedded in a top-level on this test's X server, filled
// from a table of ten students and six columns and sorted by name: the
// owner's calls it records, what reaches the screen, and a screenshot kept
// under the build folder.
#include <gtk/gtk.h>

#include "GridPictures.h"
#include "GridScreen.h"
#include "GridTestHost.h"
#include "WindowTestSupport.h"
#include "XdotoolHand.h"
#include "YDKFacilities.h"
#include "YSAGridWindow.h"

namespace
{
::testing::Environment* const g_gridWindowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));

// SetUp creates the top-level with this same title and Origin passes it on to find that window, so
// the two texts must stay equal.
constexpr char kTitle[] = "Grid harness";
// Column and row ids are the test's own: names take column 1, sessions run from column 10 up and
// students from row 100 up, so an id gives back its table index.
constexpr uint16_t NAME = 1;

struct Student
{
    const wchar_t* name;
    // Entry i fills column 10 + i, so the fourth entry, 0 for each student, is the Score column
    // with id 13.
    uint32_t results[5];
};
// Result codes: 0x01 correct, 0x12 partial, 0x23 incorrect, 0 a score text.
const Student kStudents[] = {
    {L"Moss, Ida", {0x01, 0x01, 0x23, 0, 0x12}},   {L"Abel, Tom", {0x23, 0x01, 0x01, 0, 0x01}},
    {L"Quist, Ann", {0x12, 0x23, 0x01, 0, 0x01}},  {L"Berg, Lia", {0x01, 0x12, 0x12, 0, 0x23}},
    {L"Holt, Max", {0x01, 0x01, 0x01, 0, 0x01}},   {L"Dunn, Eve", {0x23, 0x23, 0x01, 0, 0x12}},
    {L"Vance, Kai", {0x01, 0x12, 0x23, 0, 0x01}},  {L"Cole, Ben", {0x12, 0x01, 0x01, 0, 0x23}},
    {L"Rowe, Jo", {0x01, 0x23, 0x12, 0, 0x01}},    {L"Finch, Sam", {0x23, 0x01, 0x23, 0, 0x12}},
};
constexpr uint32_t CORRECT = GRID_PICTURE_CORRECT, PARTIAL = GRID_PICTURE_PARTIAL, INCORRECT = GRID_PICTURE_INCORRECT;
// A cell's probe: its picture's pixel off the mark, left of the centre.
constexpr int PROBE = 8 - GRID_PICTURE_PLAIN_X;

// Each test gets a new top-level, grid window and recording owner from SetUp, and fills the grid
// itself.
class GridWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies use m_grid
        // without checking it again.
        ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"Grid harness", 20, 20, 560, 340, 0x14000, 0, nullptr, &m_top));
        m_top->Show(1);
        // Attach takes over the reference the new object starts with and adds none; the counts
        // expected in the second test depend on that.
        m_grid.Attach(new YSAGridWindow(m_top, 4098, 540, 320, &owner));
        ASSERT_TRUE(m_grid->IsValid());
        m_grid->GetWindow()->Show(1);
        // The program's own pictures.
        ASSERT_TRUE(LoadGridPictures(m_grid->GetImages()));
        // The pictures go into the list the grid already has, so the grid is told about them once
        // the load is done.
        m_grid->ImagesChanged();
    }
    void TearDown() override
    {
        // The grid is released before its parent is destroyed. A test that already released it
        // loses nothing here, and m_top stays null when its creation failed.
        m_grid = nullptr;
        if (!m_top.IsNull())
            m_top->Destroy();
    }
        // The top-level's client origin on the screen.
    bool Origin(int* x, int* y) { return GridTopLevelOrigin(kTitle, x, y); }

    // The grid is handed this object's address, so it is declared before m_grid: members go in
    // reverse order, and the owner outlives the grid.
    GridTestOwner owner;
    YDKPtr<YWSWindow> m_top;
    YDKPtr<YSAGridWindow> m_grid;
};

TEST_F(GridWindowTest, TenStudentsSortedByName)
{
    // The model is reached by reference through the grid window, so it may only be used while
    // m_grid holds that window.
    YSAGridModel& grid = m_grid->GetGrid();
    EXPECT_GT(grid.GetRowHeight(), 10) << "measured from the dialog font";
    grid.AddColumn(NAME, L"Student", 130, YSAGridColumn::ReadOnly, 0, nullptr);
    grid.SetColumnAlignment(NAME, YSAGridColumn::ALIGN_LEFT);
    const wchar_t* sessions[] = {L"Mon", L"Tue", L"Wed", L"Score", L"Fri"};
    for (uint16_t i = 0; i < 5; ++i)
        grid.AddColumn(10 + i, sessions[i], 70, YSAGridColumn::ReadOnly, YSAGridColumn::FLAG_SELECTABLE, nullptr);
    for (uint16_t s = 0; s < 10; ++s)
    {
        const uint16_t row = 100 + s;
        grid.AddRow(row);
        grid.SetCellText(row, NAME, kStudents[s].name);
        for (uint16_t i = 0; i < 5; ++i)
        {
            // A zero entry becomes a score worked out from the table index: 50 for the first
            // student, 55 for the second and 95 for the tenth.
            if (kStudents[s].results[i] != 0)
                grid.SetCellImage(row, 10 + i, kStudents[s].results[i]);
            else
                grid.SetCellText(row, 10 + i, std::to_wstring(50 + 5 * s).c_str());
        }
    }
    grid.SetFrozenColumn(NAME);
    grid.SetSummaryText(NAME, L"Class average");
    grid.SetSummaryText(13, L"72");
    grid.ShowSummaryRow(true);
    // Sorting moves rows but not their ids. Abel is at table index 1 and keeps id 101, Vance at
    // index 6 keeps 106; the ten students take positions 1 to 10.
    grid.SortByColumn(NAME, false);
    EXPECT_EQ(grid.GetRowIdAt(1), 101) << "Abel first";
    EXPECT_EQ(grid.GetRowIdAt(10), 106) << "Vance last";
    // The whole list of calls is compared, so this also shows that adding columns and rows,
    // filling cells and sorting left no call in the owner's record.
    grid.SelectColumn(13, true);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"ColumnSelected 13"}));

    int x = 0, y = 0;
    ASSERT_TRUE(Origin(&x, &y));
    float left = 0, right = 0, top = 0, bottom = 0;
    // Extents are in the grid's own coordinates. Adding the top-level's origin turns them into
    // screen positions, which works because the grid lies at that origin.
    grid.GetColumnExtent(10, &left, &right);
    grid.GetRowExtent(101, &top, &bottom);
    const int cx = x + int((left + right) / 2) - PROBE;
    const int cy = y + int((top + bottom) / 2);
    // Abel's Monday is incorrect.
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return yoreltest::ScreenPixel(cx, cy) == (INCORRECT & 0xFFFFFF); },
                                     std::chrono::seconds(30)))
        << std::hex << yoreltest::ScreenPixel(cx, cy);
    EXPECT_EQ(yoreltest::ScreenPixel(x + 5, y + 5), YSA_GRID_ROW_HEADER & 0xFFFFFF);
    float headerTop = 0, headerBottom = 0;
    // The header is sampled three pixels in from its left and bottom edges. Column 11 is
    // selectable but not selected, column 13 was selected above, so the two must differ in colour.
    grid.GetRowExtent(YSA_GRID_HEADER, &headerTop, &headerBottom);
    grid.GetColumnExtent(11, &left, &right);
    EXPECT_EQ(yoreltest::ScreenPixel(x + int(left) + 3, y + int(headerBottom) - 3),
              YSA_GRID_HEADER_SELECTABLE & 0xFFFFFF);
    grid.GetColumnExtent(13, &left, &right);
    EXPECT_EQ(yoreltest::ScreenPixel(x + int(left) + 3, y + int(headerBottom) - 3),
              YSA_GRID_HEADER_SELECTED & 0xFFFFFF);
    // The folder has to be there before the picture is written; a folder that already exists is no
    // error for this call.
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("gradebook_grid.png", x, y, 540, 320);
}
TEST_F(GridWindowTest, CountedAndAnsweringOnlyItsOwnId)
{
    void* out = nullptr;
    ASSERT_TRUE(m_grid->QueryInterface(IID_YSAGridWindow, &out));
    EXPECT_EQ(out, static_cast<void*>(m_grid.Get()));
    EXPECT_EQ(m_grid->Retain(), 3) << "the test's, the answer's and this one";
    EXPECT_EQ(m_grid->Release(), 2);
    // The two releases pair with Retain and with the reference QueryInterface gave out, which
    // leaves the one m_grid holds.
    EXPECT_EQ(m_grid->Release(), 1);
    EXPECT_FALSE(m_grid->QueryInterface(IID_YOSInterface, &out));
    // The pointer still held the earlier answer before the refused call, so null here proves that
    // a refusal clears it.
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(m_grid->QueryInterface(IID_YWSWindow, &out));
    EXPECT_FALSE(m_grid->QueryInterface(IID_YSAGridWindow, nullptr));

    // The last release takes the grid's window with it.
    YDKPtr<YWSWindow> window(m_grid->GetWindow());
    // The window was taken into its own pointer first, so it can still be asked for its state
    // after the grid has gone.
    m_grid = nullptr;
    EXPECT_TRUE(window->IsDestroyed());
}

// Thirty students and twelve sessions in a window that shows a third of
// them: both bars are shown and spanned as the layout says, and a person
// dragging them scrolls the cells under the header row and the frozen names.
TEST_F(GridWindowTest, APersonScrollsWithTheBarsAndTheFrozenPartsStay)
{
    YSAGridModel& grid = m_grid->GetGrid();
    grid.AddColumn(NAME, L"Student", 130, YSAGridColumn::ReadOnly, 0, nullptr);
    grid.SetColumnAlignment(NAME, YSAGridColumn::ALIGN_LEFT);
    for (uint16_t c = 0; c < 12; ++c)
        grid.AddColumn(10 + c, (L"S" + std::to_wstring(c + 1)).c_str(), 70, YSAGridColumn::ReadOnly,
                       YSAGridColumn::FLAG_SELECTABLE, nullptr);
    const uint32_t families[] = {0x01, 0x12, 0x23};
    // Same order as the families above, so one index gives both the picture set in a cell and the
    // colour expected on the screen.
    const uint32_t colours[] = {CORRECT, PARTIAL, INCORRECT};
    for (uint16_t s = 0; s < 30; ++s)
    {
        grid.AddRow(100 + s);
        grid.SetCellText(100 + s, NAME, (L"Student " + std::to_wstring(s + 1)).c_str());
        // Neighbours differ along the row and down the column, so a cell that is off by one row or
        // column shows the wrong colour. Row 104, column 12 gives (4 + 2) % 3 = 0, correct.
        for (uint16_t c = 0; c < 12; ++c)
            grid.SetCellImage(100 + s, 10 + c, families[(s + c) % 3]);
    }
    grid.SetFrozenColumn(NAME);

    YDKPtr<YWSScrollBar> across, down;
    ASSERT_TRUE(m_grid->GetWindow()->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &across));
    ASSERT_TRUE(m_grid->GetWindow()->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &down));
    int x = 0, y = 0;
    ASSERT_TRUE(Origin(&x, &y));
    // Showing the bars narrows the client, which lays the grid out again.
    float width = 0, height = 0;
    // The page size is part of the condition, so the wait ends only when the grid has been laid
    // out for the narrower client; the figures read below rely on that.
    ASSERT_TRUE(yoreltest::PumpUntil(
        [&] {
            return across->IsVisible() && down->IsVisible() && m_grid->GetWindow()->GetClientSize(&width, &height) &&
                   width < 540 && height < 320 && down->GetPageSize() == height - grid.GetRowHeight();
        },
        std::chrono::seconds(30)));
    const float row = grid.GetRowHeight();
    // The header row does not scroll, so its height is left out of the range.
    EXPECT_EQ(down->GetRange(), grid.GetTotalHeight() - row);
    EXPECT_EQ(down->GetStep(), row - 1);
    EXPECT_EQ(across->GetRange(), grid.GetTotalWidth() - grid.GetFrozenWidth() + 1);
    EXPECT_EQ(across->GetPageSize(), width - grid.GetFrozenWidth());
    // All twelve scrolled columns are 70 wide, so the mean is 70 and the step 69.
    EXPECT_EQ(across->GetStep(), 69.0f) << "the mean scrolled column width less one";
    EXPECT_EQ(grid.GetVerticalScrollPos(), 0);

    // Drags of both sliders from near their start.
    const int barRight = x + int(width) + 7;
    // The bars lie outside the client size, so seven pixels past its edge lands on them.
    const int barBottom = y + int(height) + 7;
    ASSERT_TRUE(yoreltest::Xdotool(yoreltest::DragArguments(GdkPoint{barRight, y + 30}, GdkPoint{barRight, y + 110})));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return grid.GetVerticalScrollPos() > 0; }, std::chrono::seconds(30)));
    ASSERT_TRUE(
        yoreltest::Xdotool(yoreltest::DragArguments(GdkPoint{x + 40, barBottom}, GdkPoint{x + 140, barBottom})));
    ASSERT_TRUE(yoreltest::PumpUntil([&] { return grid.GetHorizontalScrollPos() > 0; }, std::chrono::seconds(30)));
    // The wait above ends at the first movement. The rest of the drag has to arrive before the
    // positions are read, or the sums below would use old values.
    yoreltest::PumpFor(std::chrono::milliseconds(200));
    const int vertical = grid.GetVerticalScrollPos();
    const int horizontal = grid.GetHorizontalScrollPos();
    EXPECT_EQ(vertical, int(down->GetPosition()));
    EXPECT_GT(vertical, int(row)) << "more than a row";
    EXPECT_GT(horizontal, 70) << "more than a column";

    // The first data row and scrolled column wholly in view after the scroll.
    float headerTop = 0, headerBottom = 0;
    grid.GetRowExtent(YSA_GRID_HEADER, &headerTop, &headerBottom);
    uint16_t shownRow = 0, shownColumn = 0;
    float top = 0, bottom = 0, left = 0, right = 0;
    // Extents do not change with scrolling, so the scroll position is subtracted. The loop stops
    // at the first match and leaves that row's top and bottom for the probe below; the column loop
    // does the same with left and right.
    for (uint16_t s = 0; s < 30 && shownRow == 0; ++s)
        if (grid.GetRowExtent(100 + s, &top, &bottom) && top - vertical > headerBottom + 1)
            shownRow = 100 + s;
    for (uint16_t c = 0; c < 12 && shownColumn == 0; ++c)
        if (grid.GetColumnExtent(10 + c, &left, &right) && left - horizontal > grid.GetFrozenWidth() + 1)
            shownColumn = 10 + c;
    ASSERT_NE(shownRow, 0);
    ASSERT_NE(shownColumn, 0);
    EXPECT_GT(shownRow, 101) << "rows went up under the header";
    EXPECT_GT(shownColumn, 11) << "columns went left under the names";
    // The same sum as in the fill: row 103 and column 12 would give (3 + 2) % 3 = 2, incorrect.
    const uint32_t expected = colours[(shownRow - 100 + shownColumn - 10) % 3] & 0xFFFFFF;
    const int cx = x + int((left + right) / 2) - PROBE - horizontal;
    const int cy = y + int((top + bottom) / 2) - vertical;
    EXPECT_TRUE(yoreltest::PumpUntil([&] { return yoreltest::ScreenPixel(cx, cy) == expected; },
                                     std::chrono::seconds(30)))
        << std::hex << yoreltest::ScreenPixel(cx, cy) << " for " << expected;
    // The corner, the frozen names' header and the scrolled header stay on the header row.
    EXPECT_EQ(yoreltest::ScreenPixel(x + 5, y + 5), YSA_GRID_ROW_HEADER & 0xFFFFFF);
    // The name column is frozen, so its position is used as it stands. The scrolled header below
    // moves by the horizontal position only.
    grid.GetColumnExtent(NAME, &left, &right);
    EXPECT_EQ(yoreltest::ScreenPixel(x + int(left) + 3, y + int(headerBottom) - 3), YSA_GRID_HEADER_PLAIN & 0xFFFFFF);
    grid.GetColumnExtent(shownColumn, &left, &right);
    EXPECT_EQ(yoreltest::ScreenPixel(x + int(left) - horizontal + 3, y + int(headerBottom) - 3),
              YSA_GRID_HEADER_SELECTABLE & 0xFFFFFF);
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("gradebook_grid_scrolled.png", x, y, 540, 320);

    // A layout brings both back to the start.
    grid.SetColumnWidth(13, 80);
    EXPECT_EQ(grid.GetVerticalScrollPos(), 0);
    EXPECT_EQ(grid.GetHorizontalScrollPos(), 0);
    // The bar has to follow the model back, not just the cells.
    EXPECT_EQ(down->GetPosition(), 0.0f);
}
} // namespace
