// The grid's mouse, key and wheel input: what a press selects and reports,
// the sort button's toggling, the header-edge resize and its limits, double
// clicks and the context menu, and scrolling by the arrow keys and the wheel
// with the repaint at the new place.
#include "GridEditHarness.h"

namespace
{
using yoreltest::PumpFor;
using yoreltest::PumpUntil;

using GridInputTest = GridEditHarness;

// The cases run on one grid without a reset, so each also checks that the press drops what the one
// before it selected: the column chosen by the selectable header must be gone after the read-only
// cell.
TEST_F(GridInputTest, WhatAPressSelectsAndReports)
{
    Fill();
    YSAGridModel& grid = Grid();
    float left = 0, right = 0, top = 0, bottom = 0;
    grid.GetRowExtent(YSA_GRID_HEADER, &top, &bottom);
    const float headerY = (top + bottom) / 2;
    // Measures from the column's right edge, because the distance decides the case: 0 hits the
    // resize edge, while 40 or 50 lands on the header's text. It overwrites the shared left and
    // right.
    auto headerAt = [&](uint16_t column, float fromRight) {
        grid.GetColumnExtent(column, &left, &right);
        return right - fromRight;
    };
    // The read-only cell gives two calls: the cell is reported as selected first, and as no edit
    // opens there, the selection is then cleared.
    const struct
    {
        const char* what;
        float x, y;
        std::vector<std::string> calls;
        int selectedColumns, selectedRows;
    } cases[] = {
        {"the corner cell", 5, headerY, {"SelectionCleared"}, 0, 0},
        {"a header without flag bit 0", headerAt(NAME, 50), headerY, {"SelectionCleared"}, 0, 0},
        {"a header edge", headerAt(SCORE, 0), headerY, {"SelectionCleared"}, 0, 0},
        {"a selectable header", headerAt(SCORE, 40), headerY, {"ColumnSelected 10"}, 1, 0},
        {"a read-only cell", headerAt(NAME, 50), float(CellPoint(Row(1), NAME).y),
         {"CellSelected 101 1", "SelectionCleared"}, 0, 0},
        {"a row header", 10, float(CellPoint(Row(2), NAME).y), {"RowSelected 102"}, 0, 1},
        {"nothing", 530, 300, {"SelectionCleared"}, 0, 0},
    };
    for (const auto& c : cases)
    {
        owner.calls.clear();
        Press(c.x, c.y);
        // With no edit open, a press still tells the owner first that none ended. Only() without a
        // name leaves that call out, so it is checked here on the full list.
        EXPECT_EQ(owner.calls.front(), GridEditOwner::kNoEditEnded) << c.what;
        EXPECT_EQ(owner.Only(), c.calls) << c.what;
        EXPECT_EQ(grid.GetSelectedColumnCount(), c.selectedColumns) << c.what;
        EXPECT_EQ(grid.GetSelectedRowCount(), c.selectedRows) << c.what;
    }
    // An edited cell ends with any press.
    PressCell(Row(0), SCORE);
    EXPECT_TRUE(m_grid->IsEditing(Row(0), SCORE));
    owner.calls.clear();
    Press(5, headerY);
    // The full list is compared here: EditOff for the open cell takes the place of the no-edit
    // call and must come before the selection changes.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"EditOff 100 10", "SelectionCleared"}));
}

TEST_F(GridInputTest, TheSortButtonSortsAscendingThenReverses)
{
    Fill();
    YSAGridModel& grid = Grid();
    const float glyph = grid.GetSortGlyphWidth();
    ASSERT_GT(glyph, 0);
    float left = 0, right = 0, top = 0, bottom = 0;
    grid.GetRowExtent(YSA_GRID_HEADER, &top, &bottom);
    // A point just left of the glyph, still inside the button and clear of the right edge, where a
    // press would start a resize instead.
    const auto sortButton = [&](uint16_t column) {
        grid.GetColumnExtent(column, &left, &right);
        return right - glyph - 2;
    };
    // Starts as true so that the first pass, which expects false, proves that GetSortDirection
    // wrote the value.
    bool descending = true;
    // A selectable column: sorted and selected; each further click reverses.
    for (const bool expected : {false, true, false})
    {
        // Clearing the calls on each pass shows that a repeated click selects the column again and
        // reports it once, while only the sort direction flips.
        owner.calls.clear();
        Press(sortButton(SCORE), (top + bottom) / 2);
        ASSERT_TRUE(grid.GetSortDirection(SCORE, &descending));
        EXPECT_EQ(descending, expected);
        EXPECT_TRUE(grid.IsColumnSelected(SCORE));
        EXPECT_EQ(owner.Only("ColumnSelected"), (std::vector<std::string>{"ColumnSelected 10"}));
    }
    // Ascending as plain strings: "--" < "12" < "15" < "7" < "9".
    EXPECT_EQ(grid.GetRowIdAt(1), Row(2));
    // The loop ended ascending, so the greatest text stands at position 5. A numeric sort would
    // put "15" there and "7" before "12"; string order puts the row with "9" last.
    EXPECT_EQ(grid.GetRowIdAt(5), Row(4));
    // A new column starts ascending again; not selectable, so not selected.
    owner.calls.clear();
    Press(sortButton(NAME), (top + bottom) / 2);
    ASSERT_TRUE(grid.GetSortDirection(NAME, &descending));
    EXPECT_FALSE(descending);
    // Only one column carries the sort: sorting NAME takes the direction away from SCORE, and the
    // query then returns false.
    EXPECT_FALSE(grid.GetSortDirection(SCORE, &descending));
    EXPECT_EQ(owner.Only(), (std::vector<std::string>{"SelectionCleared"}));
}

// The drag's width against the rule: never under 26, the frozen area (all
// columns without one) within the client.
TEST_F(GridInputTest, AHeaderEdgeDragKeepsTheColumnWithinItsLimits)
{
    Fill();
    YSAGridModel& grid = Grid();
    float cw = 0, ch = 0;
    Window()->GetClientSize(&cw, &ch);
    float left = 0, right = 0, top = 0, bottom = 0;
    grid.GetRowExtent(YSA_GRID_HEADER, &top, &bottom);
    const float y = (top + bottom) / 2;
    // Calls the handlers directly in the order press, move, release, so the width is final on
    // return and needs no event loop. The press must fall exactly on the column's right edge,
    // which is looked up anew because earlier drags move it.
    auto drag = [&](uint16_t column, float by) {
        grid.GetColumnExtent(column, &left, &right);
        const float x = right;
        m_grid->OnWindowMouseDown(Window(), YWS_BUTTON_LEFT, x, y, 1, -1, -1, 1, 0);
        m_grid->OnWindowMouseMove(Window(), YWS_BUTTON_LEFT, x + by, y, 1, -1, -1, 1, 0);
        m_grid->OnWindowMouseUp(Window(), YWS_BUTTON_LEFT, x + by, y, 1, -1, -1, 1, 0);
        return grid.GetColumnWidth(column);
    };
    // The row header is 20 wide, NAME 110 and the three other columns 70 each, 340 together. In a
    // client 540 wide, SCORE could then grow to 540 - 340 - 1 = 199.
    const float others = 20 + 110 + 70 * 3; // every column but the one resized
    // Starting from 70, a drag of 15 gives 85, and one of -200 would give -130 but stops at 26.
    // With NAME frozen, the other scrolled columns no longer count: NAME is limited by the row
    // header alone, and SCORE by the row header and NAME.
    const struct
    {
        const char* what;
        uint16_t frozen, column;
        float by;
        uint32_t width;
    } cases[] = {
        {"wider", YSA_GRID_NONE, SCORE, 15, 85},
        {"narrower", YSA_GRID_NONE, SCORE, -30, 40},
        {"to the minimum", YSA_GRID_NONE, SCORE, -200, 26},
        {"past the client", YSA_GRID_NONE, SCORE, 400, uint32_t(cw - others - 1)},
        {"a frozen area past the client", NAME, NAME, 600, uint32_t(cw - 20 - 1)},
        {"a scrolled column beside the frozen area", NAME, SCORE, 600, uint32_t(cw - 20 - 110 - 1)},
    };
    for (const auto& c : cases)
    {
        // Each case starts from the same widths, since the drag before it left its result in the
        // column.
        grid.SetColumnWidth(SCORE, 70);
        grid.SetColumnWidth(NAME, 110);
        grid.SetFrozenColumn(c.frozen);
        EXPECT_EQ(drag(c.column, c.by), c.width) << c.what;
    }
    // A grid already wider than its client: the minimum still holds (the
    // client rule alone would give the column a negative width).
    grid.SetFrozenColumn(YSA_GRID_NONE);
    grid.SetColumnWidth(SCORE, 70);
    grid.SetColumnWidth(NAME, 600);
    // The pointer moves 10 to the right, yet the column shrinks from 70 to 26, as the lower limit
    // is applied over the client rule.
    EXPECT_EQ(drag(SCORE, 10), 26u);
    // The calls are never cleared in this test: six drags from the table and the one above make
    // seven, each clearing the selection once on its press.
    EXPECT_EQ(owner.Only("SelectionCleared").size(), 7u) << "an edge press selects nothing";
}

// The same resize through real pointer events. They arrive some time after xdotool returns, so
// each width is waited for instead of read at once.
TEST_F(GridInputTest, APersonDragsAHeaderEdge)
{
    Fill();
    int x = 0, y = 0;
    ASSERT_TRUE(Origin(&x, &y));
    float left = 0, right = 0, top = 0, bottom = 0;
    Grid().GetColumnExtent(GRADE, &left, &right);
    Grid().GetRowExtent(YSA_GRID_HEADER, &top, &bottom);
    // Grid coordinates become screen coordinates by adding the window's origin. The column starts
    // 70 wide, so a drag of 40 must end at 110.
    const GdkPoint from{x + int(right), y + int((top + bottom) / 2)};
    ASSERT_TRUE(yoreltest::Xdotool(yoreltest::DragArguments(from, GdkPoint{from.x + 40, from.y})));
    EXPECT_TRUE(PumpUntil([&] { return Grid().GetColumnWidth(GRADE) == 110; }, std::chrono::seconds(30)))
        << Grid().GetColumnWidth(GRADE);
    // Back below the minimum.
    Grid().GetColumnExtent(GRADE, &left, &right);
    // The first drag moved the edge, so it is looked up again; pressing at the old place would
    // miss it. 110 - 150 is below zero, and the width stops at 26.
    const GdkPoint edge{x + int(right), from.y};
    ASSERT_TRUE(yoreltest::Xdotool(yoreltest::DragArguments(edge, GdkPoint{edge.x - 150, edge.y})));
    EXPECT_TRUE(PumpUntil([&] { return Grid().GetColumnWidth(GRADE) == 26; }, std::chrono::seconds(30)))
        << Grid().GetColumnWidth(GRADE);
}

// The pointer over the headers: the hovered column and its sort button;
// nothing hovers while a button is down.
TEST_F(GridInputTest, TheHoveredHeaderAndItsSortButton)
{
    Fill();
    YSAGridModel& grid = Grid();
    // Held by reference, so it shows the grid's current state after each move without being
    // fetched again.
    const YSAGridPaintState& state = m_grid->GetPaintState();
    float left = 0, right = 0, top = 0, bottom = 0;
    grid.GetRowExtent(YSA_GRID_HEADER, &top, &bottom);
    const float y = (top + bottom) / 2;
    grid.GetColumnExtent(SCORE, &left, &right);
    const float glyph = grid.GetSortGlyphWidth();
    auto move = [&](uint8_t button, float x, float at) {
        m_grid->OnWindowMouseMove(Window(), button, x, at, 1, -1, -1, 1, 0);
    };
    const GdkPoint cell = CellPoint(Row(1), SCORE);
    // The third case adds 70, the width of the next column, to reach the same spot in GRADE's
    // header. For the last two, overButton is not compared, because the flag matters only while a
    // header is hovered.
    const struct
    {
        const char* what;
        float x, y;
        uint16_t hovered;
        bool overButton;
    } cases[] = {
        {"the sort button", right - glyph - 2, y, SCORE, true},
        {"the header's text", left + 8, y, SCORE, false},
        {"the next header's button", right + 70 - glyph - 2, y, GRADE, true},
        {"a cell", float(cell.x), float(cell.y), YSA_GRID_NONE, true},
        {"past the columns", 530, y, YSA_GRID_NONE, true},
    };
    for (const auto& c : cases)
    {
        move(0, c.x, c.y);
        EXPECT_EQ(state.hoveredHeaderColumn, c.hovered) << c.what;
        if (c.hovered != YSA_GRID_NONE)
        {
            EXPECT_EQ(state.overSortButton, c.overButton) << c.what;
        }
    }
    // A button down: no hover.
    m_grid->OnWindowMouseDown(Window(), YWS_BUTTON_LEFT, cell.x, cell.y, 1, -1, -1, 1, 0);
    // This is the point that gave a hovered SCORE in the first case; the button being down is the
    // only difference.
    move(YWS_BUTTON_LEFT, right - glyph - 2, y);
    EXPECT_EQ(state.hoveredHeaderColumn, YSA_GRID_NONE);
    m_grid->OnWindowMouseUp(Window(), YWS_BUTTON_LEFT, right - glyph - 2, y, 1, -1, -1, 1, 0);
    // The press on the SCORE cell opened an edit, which is closed here so that it does not outlast
    // the test.
    m_grid->EndEdit(true);
}

TEST_F(GridInputTest, DoubleClicksAndTheContextMenu)
{
    Fill();
    YSAGridModel& grid = Grid();
    float left = 0, right = 0, top = 0, bottom = 0;
    grid.GetRowExtent(YSA_GRID_HEADER, &top, &bottom);
    const float headerY = (top + bottom) / 2;
    grid.GetColumnExtent(SCORE, &left, &right);
    const float glyph = grid.GetSortGlyphWidth();
    const GdkPoint cell = CellPoint(Row(1), SCORE);
    const GdkPoint rowHeader{10, CellPoint(Row(3), NAME).y};
    // The corner has two halves: near its left side it counts as a column header, at the sort
    // button's place as a row header, both with -2. A double click on a column's sort button or on
    // empty space reports nothing.
    const struct
    {
        float x, y;
        const char* call;
    } cases[] = {
        {left + 10, headerY, "ColumnHeaderDoubleClick 10"},
        {1, headerY, "ColumnHeaderDoubleClick -2"},
        {20 - glyph - 2, headerY, "RowHeaderDoubleClick -2"},
        {right - glyph - 2, headerY, nullptr},
        {float(rowHeader.x), float(rowHeader.y), "RowHeaderDoubleClick 103"},
        {float(cell.x), float(cell.y), "CellDoubleClick 101 10"},
        {530, 300, nullptr},
    };
    for (const auto& c : cases)
    {
        owner.calls.clear();
        // Only the double-click handler is called, with no press before it, so the list holds that
        // one report or stays empty.
        m_grid->OnWindowGroup163Code4(Window(), YWS_BUTTON_LEFT, c.x, c.y, 1, -1, -1, 1, 0);
        EXPECT_EQ(owner.calls, c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{})
            << c.x << "," << c.y;
    }
    // The right button's press keeps a selected row (and selects nothing
    // else), so the context menu that follows can act on it.
    grid.SelectRow(Row(1), true);
    m_grid->OnWindowMouseDown(Window(), YWS_BUTTON_RIGHT, float(cell.x), float(cell.y), 1, -1, -1, 1, 0);
    m_grid->OnWindowMouseUp(Window(), YWS_BUTTON_RIGHT, float(cell.x), float(cell.y), 1, -1, -1, 1, 0);
    EXPECT_TRUE(grid.IsRowSelected(Row(1)));
    EXPECT_EQ(grid.GetSelectedRowCount(), 1);
    // SCORE opens for editing on a left press at this very point; the right button must not do so.
    EXPECT_FALSE(m_grid->IsEditing(Row(1), SCORE));
    owner.calls.clear();
    m_grid->OnWindowContextMenu(Window(), float(cell.x), float(cell.y));
    m_grid->OnWindowContextMenu(Window(), 530, 300);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"GridContextMenu 101 10", "GridContextMenu -1 -1"}));
}

// Thirty students and twelve sessions: a person's arrow keys move a bar by
// its page, the wheel by its step, and the cells repaint at their new place.
TEST_F(GridInputTest, ArrowKeysAndTheWheelScroll)
{
    YSAGridModel& grid = Grid();
    grid.AddColumn(NAME, L"Student", 130, YSAGridColumn::ReadOnly, 0, nullptr);
    for (uint16_t c = 0; c < 12; ++c)
        grid.AddColumn(20 + c, (L"S" + std::to_wstring(c + 1)).c_str(), 70, YSAGridColumn::ReadOnly, 0, nullptr);
    // One code for each of three families, in the same order as the colours below. The index (s +
    // c) % 3 gives neighbouring rows and columns different colours, so a picture painted one row
    // or column off is noticed.
    const uint32_t families[] = {0x01, 0x12, 0x23};
    const uint32_t colours[] = {GRID_PICTURE_CORRECT, GRID_PICTURE_PARTIAL, GRID_PICTURE_INCORRECT};
    for (uint16_t s = 0; s < 30; ++s)
    {
        grid.AddRow(Row(s));
        grid.SetCellText(Row(s), NAME, (L"Student " + std::to_wstring(s + 1)).c_str());
        for (uint16_t c = 0; c < 12; ++c)
            grid.SetCellImage(Row(s), 20 + c, families[(s + c) % 3]);
    }
    grid.SetFrozenColumn(NAME);
    YDKPtr<YWSScrollBar> across, down;
    ASSERT_TRUE(Window()->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &across));
    ASSERT_TRUE(Window()->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &down));
    ASSERT_TRUE(PumpUntil([&] { return across->IsVisible() && down->IsVisible(); }, std::chrono::seconds(30)));
    float w = 0, h = 0;
    // The vertical bar takes its strip from the client, and the page is the client's height less
    // the header row. Reading page and step before this settles would give the checks below
    // outdated numbers.
    ASSERT_TRUE(PumpUntil([&] {
        return Window()->GetClientSize(&w, &h) && w < 540 && down->GetPageSize() == h - grid.GetRowHeight();
    }));
    const int page = int(down->GetPageSize());
    const int step = int(down->GetStep());
    int x = 0, y = 0;
    ASSERT_TRUE(Origin(&x, &y));
    // A click on a name gives the grid the keyboard.
    ASSERT_TRUE(ClickCell(Row(0), NAME));

    auto probe = [&](uint16_t row, uint16_t column) {
        const GdkPoint at = CellPoint(row, column);
        return yoreltest::ScreenPixel(x + at.x - (8 - GRID_PICTURE_PLAIN_X), y + at.y);
    };
    // The first row wholly under the header at the vertical position.
    auto firstShown = [&]() {
        // Row extents do not include the scrolling, so the position is subtracted before comparing
        // with the header's bottom. After two wheel steps this gives 2; -1 means that no row
        // qualifies.
        float top = 0, bottom = 0, headerTop = 0, headerBottom = 0;
        grid.GetRowExtent(YSA_GRID_HEADER, &headerTop, &headerBottom);
        for (int s = 0; s < 30; ++s)
            if (grid.GetRowExtent(Row(s), &top, &bottom) && top - grid.GetVerticalScrollPos() >= headerBottom)
                return s;
        return -1;
    };
    // Waits for the colour, since the repaint follows the change of position. Column ids start at
    // 20: student 1 in column 27 gives (1 + 7) % 3 = 2, the incorrect picture. The mask keeps the
    // three colour bytes.
    auto shows = [&](int student, uint16_t column) {
        const uint32_t expected = colours[(student + column - 20) % 3] & 0xFFFFFF;
        return PumpUntil([&] { return probe(Row(student), column) == expected; }, std::chrono::seconds(30));
    };

    ASSERT_TRUE(Keys("key Down", [&] { return grid.GetVerticalScrollPos() == page; }));
    int student = firstShown();
    ASSERT_GT(student, 3);
    EXPECT_TRUE(shows(student, 20)) << std::hex << probe(Row(student), 20);
    ASSERT_TRUE(Keys("key Up", [&] { return grid.GetVerticalScrollPos() == 0; }));
    ASSERT_TRUE(Keys("key Right", [&] { return grid.GetHorizontalScrollPos() == int(across->GetPageSize()); }));
    // Before column 27 stand 130 + 7 * 70 = 620 pixels of columns, more than the client's width,
    // so it can be seen only once the grid has scrolled.
    EXPECT_TRUE(shows(1, 27)) << std::hex << probe(Row(1), 27);
    ASSERT_TRUE(Keys("key Left", [&] { return grid.GetHorizontalScrollPos() == 0; }));

    // The wheel over the grid: one step down, twice, then one back.
    const GdkPoint over = ScreenPoint(Row(2), 22);
    // The pointer has to be over the grid first, as wheel events go to the window under it.
    // Buttons 5 and 4 are the wheel's down and up in X.
    ASSERT_TRUE(yoreltest::Xdotool(yoreltest::MoveArguments(over)));
    ASSERT_TRUE(Keys("click 5", [&] { return grid.GetVerticalScrollPos() == step; }));
    ASSERT_TRUE(Keys("click 5", [&] { return grid.GetVerticalScrollPos() == 2 * step; }));
    student = firstShown();
    EXPECT_EQ(student, 2) << "two rows up";
    EXPECT_TRUE(shows(student, 21)) << std::hex << probe(Row(student), 21);
    ASSERT_TRUE(Keys("click 4", [&] { return grid.GetVerticalScrollPos() == step; }));
    // Keys never run past the ends.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(yoreltest::Xdotool("key Down"));
    // The last position is the range less one page, where the view ends with the content. The
    // presses were sent without waiting, so the pump handles them all here.
    ASSERT_TRUE(PumpUntil([&] { return grid.GetVerticalScrollPos() == int(down->GetRange() - down->GetPageSize()); }))
        << grid.GetVerticalScrollPos();
    // Paints what is still pending, so that the picture shows the final position.
    gdk_window_process_all_updates();
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("gradebook_grid_keys.png", x, y, 540, 320);
}
} // namespace
