// The grid's layout, extents and hit testing, as tables of points.
#include <functional>

#include <gtest/gtest.h>

#include "GridTestHost.h"

namespace
{
// A row is 21 pixels high but shares one with its neighbour, so the rows advance by 20: the header
// and three rows give 4 x 20 = 80.
constexpr float ROW = 21;
constexpr uint16_t A = 10;
constexpr uint16_t B = 11;
constexpr uint16_t C = 12;

// Columns: row header 0..20, A 19..69, B 68..128, C 127..187 (each shares
// its left border pixel with its neighbour). Rows: header 0..21, then 21..42,
// 41..62, 61..82 (one more pixel under the header).
class GridLayoutTest : public ::testing::Test
{
protected:
    // The grid is handed the addresses of host and owner, so both are declared before it: members
    // are built in this order and destroyed in reverse.
    GridTestHost host;
    GridTestOwner owner;
    YSAGridModel grid{&host, &owner, nullptr, ROW};

    void SetUp() override
    {
        // The sort button reaches two glyph widths left of a column's right edge, so a width of 8
        // starts A's button at 69 - 16 = 53.
        grid.SetSortGlyphWidth(8);
        grid.AddColumn(A, L"A", 50, YSAGridColumn::ReadOnly, 0, nullptr);
        grid.AddColumn(B, L"B", 60, YSAGridColumn::ReadOnly, 0, nullptr);
        grid.AddColumn(C, L"C", 60, YSAGridColumn::ReadOnly, 0, nullptr);
        for (uint16_t id = 1; id <= 3; ++id)
            grid.AddRow(id);
    }
};

TEST_F(GridLayoutTest, ExtentsShareBorderPixels)
{
    struct
    {
        uint16_t id;
        float left, right;
    } const columns[] = {{YSA_GRID_HEADER, 0, 20}, {A, 19, 69}, {B, 68, 128}, {C, 127, 187}};
    for (const auto& c : columns)
    {
        // None of the expected extents is -9, so a call that returns true without writing its
        // outputs fails the comparison below.
        float left = -9, right = -9;
        EXPECT_TRUE(grid.GetColumnExtent(c.id, &left, &right));
        EXPECT_EQ(left, c.left) << c.id;
        EXPECT_EQ(right, c.right) << c.id;
    }
    struct
    {
        uint16_t id;
        float top, bottom;
    } const rows[] = {{YSA_GRID_HEADER, 0, 21}, {1, 21, 42}, {2, 41, 62}, {3, 61, 82}};
    for (const auto& r : rows)
    {
        float top = -9, bottom = -9;
        EXPECT_TRUE(grid.GetRowExtent(r.id, &top, &bottom));
        EXPECT_EQ(top, r.top) << r.id;
        EXPECT_EQ(bottom, r.bottom) << r.id;
    }
    // An unknown id returns false and leaves the caller's value as it was, here still -9.
    float left = -9, right = -9;
    EXPECT_FALSE(grid.GetColumnExtent(99, &left, &right));
    EXPECT_EQ(left, -9);
    EXPECT_EQ(grid.GetTotalWidth(), 20 + 50 + 60 + 60 - 3);
    // The total counts 20 pixels a row, so at 80 it ends two short of the last row's bottom, which
    // is 82.
    EXPECT_EQ(grid.GetTotalHeight(), 4 * (ROW - 1));

    // One more pixel right of the frozen column.
    grid.SetFrozenColumn(A);
    EXPECT_TRUE(grid.GetColumnExtent(B, &left, &right));
    // Freezing A moves B's left from 68 to 69. The frozen width is A's right edge, 69, plus one.
    EXPECT_EQ(left, 69);
    EXPECT_EQ(grid.GetFrozenWidth(), 70);
}

TEST_F(GridLayoutTest, HitTable)
{
    struct Case
    {
        const char* what;
        float x, y;
        uint16_t column, row;
        bool edge, sort;
    };
    // A shared pixel belongs to the column or row before it: x = 19 and 20 still hit the row
    // header, and 21 is the first to hit A. The edge flag covers the last two pixels of a column
    // and excludes the sort flag, so at 68 A reports an edge and at 67 the button. The sort flag
    // does not depend on the row, as the points at y = 30 show.
    const Case cases[] = {
        {"corner", 2, 5, YSA_GRID_HEADER, YSA_GRID_HEADER, false, false},
        {"corner's sort button", 5, 5, YSA_GRID_HEADER, YSA_GRID_HEADER, false, true},
        {"shared pixel of header and A", 19, 30, YSA_GRID_HEADER, 1, true, false},
        {"right edge of the row header", 20, 30, YSA_GRID_HEADER, 1, true, false},
        {"first pixel of A alone", 21, 30, A, 1, false, false},
        {"one pixel before A's edge", 68, 30, A, 1, true, false},
        {"two pixels before A's edge", 67, 30, A, 1, false, true},
        {"start of A's sort button", 53, 10, A, YSA_GRID_HEADER, false, true},
        {"before A's sort button", 52, 10, A, YSA_GRID_HEADER, false, false},
        {"shared pixel of rows 1 and 2", 100, 41, B, 1, false, false},
        {"shared pixel of rows 1 and 2, lower", 100, 42, B, 1, false, false},
        {"row 2", 100, 43, B, 2, false, false},
        {"shared pixel of header and row 1", 100, 21, B, YSA_GRID_HEADER, false, false},
        {"below the last row", 100, 83, B, YSA_GRID_NONE, false, false},
        {"right of the last column", 188, 30, YSA_GRID_NONE, 1, false, false},
    };
    for (const Case& c : cases)
    {
        const YSAGridHit hit = grid.HitTest(c.x, c.y);
        EXPECT_EQ(hit.columnId, c.column) << c.what;
        EXPECT_EQ(hit.rowId, c.row) << c.what;
        EXPECT_EQ(hit.onColumnEdge, c.edge) << c.what;
        EXPECT_EQ(hit.onSortButton, c.sort) << c.what;
        // A header id counts as found; a hit misses when its column or its row is YSA_GRID_NONE.
        EXPECT_EQ(hit.Found(), c.column != YSA_GRID_NONE && c.row != YSA_GRID_NONE) << c.what;
    }
    // HitTest also records whose sort button was hit, and GetSortButtonColumn reads that record:
    // 60 lies between 53 and 67, so it is A.
    grid.HitTest(60, 10);
    EXPECT_EQ(grid.GetSortButtonColumn(), A);
}

TEST_F(GridLayoutTest, ScrolledHits)
{
    host.width = 100;
    host.height = 50;
    // The host's new size reaches the scroll bars through a layout, which has to come before the
    // positions are set because it returns them to zero.
    grid.UpdateLayout();
    ASSERT_TRUE(host.horizontal.shown);
    ASSERT_TRUE(host.vertical.shown);
    grid.SetHorizontalScrollPos(30);
    grid.SetVerticalScrollPos(20);

    // No frozen column: the row-header column scrolls like the others.
    YSAGridHit hit = grid.HitTest(5, 30);
    // 5 + 30 = 35 lies in A (19..69).
    EXPECT_EQ(hit.columnId, A);
    EXPECT_EQ(hit.rowId, 2) << "30 + 20 lies in row 2";
    hit = grid.HitTest(5, 10);
    EXPECT_EQ(hit.rowId, YSA_GRID_HEADER) << "the header row stays";

    // A frozen id the grid does not hold freezes nothing.
    grid.SetFrozenColumn(99);
    EXPECT_EQ(grid.GetFrozenWidth(), 0);
    // SetFrozenColumn lays the grid out and so drops the position, which is why it is set again
    // after each freeze.
    grid.SetHorizontalScrollPos(30);
    EXPECT_EQ(grid.HitTest(5, 30).columnId, A);

    grid.SetFrozenColumn(A);
    grid.SetHorizontalScrollPos(30);
    hit = grid.HitTest(5, 10);
    EXPECT_EQ(hit.columnId, YSA_GRID_HEADER) << "frozen columns stay";
    // Points left of the frozen width of 70 are taken unscrolled; adding 30 here would give 70 and
    // land in B.
    hit = grid.HitTest(40, 10);
    EXPECT_EQ(hit.columnId, A);
    hit = grid.HitTest(80, 10);
    EXPECT_EQ(hit.columnId, B) << "80 + 30 lies in B (69..129)";
}

TEST_F(GridLayoutTest, SummaryRowTakesItsPlaceFromTheHits)
{
    host.height = 300;
    grid.ShowSummaryRow(true);
    float top = 0, bottom = 0;
    grid.GetSummaryRowExtent(&top, &bottom);
    // With room to spare the summary row follows the content: 80 + 2 = 82 down to 103.
    EXPECT_EQ(top, grid.GetTotalHeight() + 2);
    EXPECT_EQ(bottom, grid.GetTotalHeight() + ROW + 2);

    host.height = 60;
    grid.UpdateLayout();
    grid.GetSummaryRowExtent(&top, &bottom);
    // In a host too low for that, the row is held at the lower edge instead: 60 - 21 + 2 = 41 down
    // to 62, two pixels past the host.
    EXPECT_EQ(top, 60 - ROW + 2);
    EXPECT_EQ(bottom, 62);
    EXPECT_EQ(grid.HitTest(100, top - 1).rowId, 1);
    // Without a summary row y = 41 would hit row 1. The summary row takes the row away but leaves
    // the column, as the next check shows.
    EXPECT_EQ(grid.HitTest(100, top).rowId, YSA_GRID_NONE) << "row 2 lies under the summary row";
    EXPECT_EQ(grid.HitTest(100, top).columnId, B);
}

TEST_F(GridLayoutTest, ScrollBars)
{
    host.width = 100;
    host.height = 50;
    // Freezing a column lays the grid out by itself, so the new host size needs no UpdateLayout
    // here.
    grid.SetFrozenColumn(A);
    // Total 187 wide with 70 frozen; two scrollable columns of 60.
    EXPECT_TRUE(host.horizontal.shown);
    EXPECT_EQ(host.horizontal.maximum, 187 - 70);
    EXPECT_EQ(host.horizontal.page, 100 - 70);
    // The step is the mean width of the scrollable columns less the shared pixel: (60 + 60) / 2 -
    // 1 = 59.
    EXPECT_EQ(host.horizontal.line, 59);
    // Total 80 high.
    EXPECT_TRUE(host.vertical.shown);
    // The range leaves out the fixed header row: 80 - 21 - 1 = 58, with a page of 50 - 21 = 29.
    EXPECT_EQ(host.vertical.maximum, 80 - 21 - 1);
    EXPECT_EQ(host.vertical.page, 50 - 21);
    EXPECT_EQ(host.vertical.line, 20);

    // Everything frozen: the line step comes from all columns.
    grid.SetFrozenColumn(C);
    // With no scrollable column left to average, the four columns are used, in whole numbers: 187
    // / 4 = 46, less 1 is 45.
    EXPECT_EQ(host.horizontal.line, 187 / 4 - 1);

    host.width = 400;
    host.height = 300;
    grid.UpdateLayout();
    EXPECT_FALSE(host.horizontal.shown);
    EXPECT_FALSE(host.vertical.shown);
    EXPECT_EQ(grid.GetHorizontalScrollPos(), 0);
}

TEST_F(GridLayoutTest, EveryLayoutReturnsBothPositionsToZero)
{
    // The host is smaller than the content of 187 by 80 in both directions, so a position of 15
    // can be reached on both axes.
    host.width = 60;
    host.height = 40;
    grid.UpdateLayout();
    // The operations run in this order on one grid, and later ones rely on earlier ones: column 21
    // and row 30 are added before they are removed. Removing the absent column 99 changes no
    // content but must reset the positions too.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"UpdateLayout", [&] { grid.UpdateLayout(); }},
        {"AddColumn", [&] { grid.AddColumn(20, L"", 30, 1, 0, nullptr); }},
        {"InsertColumn", [&] { grid.InsertColumn(1, 21, L"", 30, 1, 0, nullptr); }},
        {"RemoveColumn", [&] { grid.RemoveColumn(21); }},
        {"RemoveColumn absent", [&] { grid.RemoveColumn(99); }},
        {"SetColumnWidth", [&] { grid.SetColumnWidth(A, 70); }},
        {"SetFrozenColumn", [&] { grid.SetFrozenColumn(YSA_GRID_HEADER); }},
        {"ShowSummaryRow", [&] { grid.ShowSummaryRow(true); }},
        {"AddRow", [&] { grid.AddRow(30); }},
        {"RemoveRow", [&] { grid.RemoveRow(30); }},
    };
    for (const auto& operation : operations)
    {
        grid.SetHorizontalScrollPos(15);
        grid.SetVerticalScrollPos(15);
        // If the position had not been taken, the zero checked after the operation would prove
        // nothing.
        ASSERT_EQ(grid.GetHorizontalScrollPos(), 15) << operation.first;
        ASSERT_EQ(grid.GetVerticalScrollPos(), 15) << operation.first;
        operation.second();
        EXPECT_EQ(grid.GetHorizontalScrollPos(), 0) << operation.first;
        EXPECT_EQ(grid.GetVerticalScrollPos(), 0) << operation.first;
    }
}
} // namespace
