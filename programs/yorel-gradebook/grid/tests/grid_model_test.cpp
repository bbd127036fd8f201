// The grid's content: columns, rows, cells, selection and sorting.
#include <gtest/gtest.h>

#include "GridTestHost.h"

namespace
{
// Each test starts from a new grid that holds just the two headers and adds the columns and rows
// it needs. The grid is driven through its public calls; the owner records the notices it gets in
// calls and counts the comparisons a sort asks of it in compares.
class GridModelTest : public ::testing::Test
{
protected:
    GridTestHost host;
    GridTestOwner owner;
    YSAGridModel grid{&host, &owner, nullptr, 21};

    // The order starts with YSA_GRID_HEADER, so expected lists name it first.
    std::vector<uint16_t> Rows() const { return grid.GetRowOrder(); }
    std::wstring Text(uint16_t row, uint16_t column) const
    {
        // The question mark tells a lookup that wrote nothing from a cell whose text is empty.
        std::wstring text = L"?";
        grid.GetCellText(row, column, &text);
        return text;
    }
};

TEST_F(GridModelTest, FreshGridHoldsOnlyTheHeaders)
{
    // Counts include the header, so an empty grid has one column and one row, both at index 0.
    EXPECT_EQ(grid.GetColumnCount(), 1);
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetColumnIdAt(0), YSA_GRID_HEADER);
    EXPECT_EQ(grid.GetRowIdAt(0), YSA_GRID_HEADER);
    EXPECT_EQ(grid.GetColumnWidth(YSA_GRID_HEADER), 20u);
    // An index outside the order gives YSA_GRID_NONE, while looking up the index of an absent id
    // gives -1.
    EXPECT_EQ(grid.GetColumnIdAt(1), YSA_GRID_NONE);
    EXPECT_EQ(grid.GetColumnIdAt(-1), YSA_GRID_NONE);
    EXPECT_EQ(grid.GetRowIndex(7), -1);
    EXPECT_EQ(grid.GetSortColumn(), YSA_GRID_NONE);
    EXPECT_EQ(grid.GetFrozenColumn(), YSA_GRID_NONE);
    EXPECT_EQ(grid.GetColumnAlignment(YSA_GRID_HEADER), 16u);
    // The text starts non-empty so that the check sees the header's empty text being written.
    std::wstring text = L"x";
    EXPECT_TRUE(grid.GetHeaderText(YSA_GRID_HEADER, &text));
    EXPECT_EQ(text, L"");
    EXPECT_EQ(grid.GetVerticalScrollPos(), 0);
    EXPECT_EQ(grid.GetHorizontalScrollPos(), 0);
}

TEST_F(GridModelTest, InsertColumnAppendsPastTheEndAndKeepsAnExistingId)
{
    grid.AddColumn(10, L"Name", 80, YSAGridColumn::ReadOnly, 0, nullptr);
    // Index 99 is past the end and appends, giving header, 10, 11. Index 1 then puts 12 straight
    // after the header: header, 12, 10, 11.
    grid.InsertColumn(99, 11, L"Score", 40, YSAGridColumn::Text, 0, nullptr);
    grid.InsertColumn(1, 12, L"Date", 40, YSAGridColumn::Text, 0, nullptr);
    EXPECT_EQ(grid.GetColumnOrder(), (std::vector<uint16_t>{YSA_GRID_HEADER, 12, 10, 11}));

    // An id that is already present makes the whole call a no-op: text, width and place stay those
    // of the first insertion.
    grid.InsertColumn(1, 11, L"Other", 99, YSAGridColumn::Text, 0, nullptr);
    std::wstring header;
    grid.GetHeaderText(11, &header);
    EXPECT_EQ(header, L"Score");
    EXPECT_EQ(grid.GetColumnWidth(11), 40u);
    EXPECT_EQ(grid.GetColumnIndex(11), 3);
}

TEST_F(GridModelTest, ColumnSettersAndTheirBadValues)
{
    const std::vector<std::wstring> choices{L"a", L"b"};
    // A null header text is accepted and a negative width becomes 0.
    grid.AddColumn(10, nullptr, -5, YSAGridColumn::Choice, 0, &choices);
    grid.AddColumn(11, L"T", 30, YSAGridColumn::Text, 0, &choices);
    EXPECT_EQ(grid.GetColumnWidth(10), 0u);
    EXPECT_EQ(grid.FindColumn(10)->choices, choices);
    // The choices are kept for a Choice column and dropped for a Text column, even when they are
    // passed in.
    EXPECT_TRUE(grid.FindColumn(11)->choices.empty());
    grid.SetColumnWidth(11, -1);
    EXPECT_EQ(grid.GetColumnWidth(11), 0u);
    // An unknown id also reads as width 0, so a zero does not prove that the column exists.
    EXPECT_EQ(grid.GetColumnWidth(99), 0u);
    // Setting a width on an unknown id must not create the column.
    grid.SetColumnWidth(99, 50);
    EXPECT_EQ(grid.FindColumn(99), nullptr);

    // The getter gives a single alignment bit or 0. When several are set, 16 wins over 8 and 8
    // over 32, so 8 | 16 reads as 16 and 8 | 32 as 8. Bit 2 is not reported.
    struct
    {
        uint32_t set, get;
    } const alignments[] = {{8, 8}, {16, 16}, {32, 32}, {8 | 16, 16}, {8 | 32, 8}, {0, 0}, {2, 0}};
    for (const auto& a : alignments)
    {
        grid.SetColumnAlignment(10, a.set);
        EXPECT_EQ(grid.GetColumnAlignment(10), a.get) << a.set;
        // The stored value carries bit 2 whatever is set: 24 is kept as 26 and read back as 16.
        EXPECT_EQ(grid.FindColumn(10)->alignment, a.set | 2u);
    }
    EXPECT_EQ(grid.GetColumnAlignment(99), 0u);

    grid.SetSummarySpan(10, 3);
    EXPECT_EQ(grid.GetSummarySpan(10), 3u);
    EXPECT_EQ(grid.GetSummarySpan(99), 0u);
    grid.SetSummaryText(10, L"avg");
    std::wstring text;
    EXPECT_TRUE(grid.GetSummaryText(10, &text));
    EXPECT_EQ(text, L"avg");
    EXPECT_EQ(grid.GetRowCount(), 1) << "the summary row is held apart";
}

TEST_F(GridModelTest, RemoveAllColumnsKeepsTheRowHeaderColumnAndTheCells)
{
    grid.AddColumn(10, L"Name", 80, YSAGridColumn::ReadOnly, 1, nullptr);
    grid.AddRow(1);
    grid.SetCellText(1, 10, L"Ann");
    // The column is selected first so that the count below shows the removal emptying the
    // selection.
    grid.SelectColumn(10, true);

    grid.RemoveAllColumns();
    EXPECT_EQ(grid.GetColumnCount(), 1);
    EXPECT_EQ(grid.GetColumnIdAt(0), YSA_GRID_HEADER);
    EXPECT_EQ(grid.GetColumnWidth(YSA_GRID_HEADER), 20u);
    EXPECT_EQ(grid.GetSelectedColumnCount(), 0);

    grid.AddColumn(10, L"Name", 80, YSAGridColumn::ReadOnly, 0, nullptr);
    // Cells belong to the row under their column id, so they outlive the column: adding id 10
    // again brings the old text back.
    EXPECT_EQ(Text(1, 10), L"Ann");
}

TEST_F(GridModelTest, RowsAndCells)
{
    grid.AddRow(1);
    // Index 99 appends, index 1 inserts after the header, and the repeated id 1 is ignored:
    // header, 1, then header, 1, 2, then header, 3, 1, 2.
    grid.InsertRow(99, 2);
    grid.InsertRow(1, 3);
    grid.InsertRow(1, 1);
    EXPECT_EQ(Rows(), (std::vector<uint16_t>{YSA_GRID_HEADER, 3, 1, 2}));

    // No columns were added: a cell can be written under a column id the grid does not hold.
    grid.SetCellImage(1, 10, 0x23);
    grid.SetCellText(1, 11, L"text");
    grid.SetCellImage(1, 11, 0x01);
    uint32_t code = 7;
    EXPECT_TRUE(grid.GetCellImage(1, 10, &code));
    EXPECT_EQ(code, 0x23u);
    EXPECT_EQ(Text(1, 10), L"");
    EXPECT_EQ(Text(1, 11), L"text") << "an image keeps the text";
    // Text and image do not clear each other alike. A caller that wants both has to set the text
    // first and the image second.
    grid.SetCellText(1, 11, L"again");
    grid.GetCellImage(1, 11, &code);
    EXPECT_EQ(code, 0u) << "a text clears the image";
    // In an existing row a cell that was not written still succeeds, with code 0 and empty text; a
    // missing row returns false.
    EXPECT_TRUE(grid.GetCellImage(2, 11, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Text(2, 11), L"");

    EXPECT_FALSE(grid.GetCellText(9, 10, nullptr));
    EXPECT_FALSE(grid.GetCellImage(9, 10, &code));
    // Writing to a missing row is dropped and does not create the row.
    grid.SetCellText(9, 10, L"lost");
    EXPECT_EQ(grid.FindRow(9), nullptr);

    grid.SelectRow(1, true);
    grid.RemoveRow(1);
    EXPECT_EQ(Rows(), (std::vector<uint16_t>{YSA_GRID_HEADER, 3, 2}));
    EXPECT_FALSE(grid.IsRowSelected(1));
    // Removing the same id twice is harmless: the header and rows 3 and 2 remain.
    grid.RemoveRow(1);
    EXPECT_EQ(grid.GetRowCount(), 3);

    grid.SelectRow(2, true);
    grid.RemoveAllRows();
    EXPECT_EQ(Rows(), (std::vector<uint16_t>{YSA_GRID_HEADER}));
    EXPECT_EQ(grid.GetSelectedRowCount(), 0);
}

TEST_F(GridModelTest, SelectionCallsAndExclusion)
{
    grid.AddColumn(10, L"Plain", 40, YSAGridColumn::ReadOnly, 0, nullptr);
    grid.AddColumn(11, L"Selectable", 40, YSAGridColumn::ReadOnly, YSAGridColumn::FLAG_SELECTABLE, nullptr);
    grid.AddRow(1);

    // A column without FLAG_SELECTABLE and an unknown column are turned down before the owner
    // hears of them.
    EXPECT_FALSE(grid.SelectColumn(10, true));
    EXPECT_FALSE(grid.SelectColumn(99, true));
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(grid.GetSelectedColumnCount(), 0);

    EXPECT_FALSE(grid.SelectRow(99, true));
    // Rows differ from columns here: the owner is told of row 99 first, and the call fails
    // afterwards because the row is absent.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"RowSelected 99"}));
    EXPECT_EQ(grid.GetSelectedRowCount(), 0);

    EXPECT_TRUE(grid.SelectRow(1, true));
    EXPECT_TRUE(grid.SelectColumn(11, true));
    EXPECT_TRUE(grid.IsColumnSelected(11));
    EXPECT_FALSE(grid.IsRowSelected(1)) << "a column selection empties the rows";
    // Rows and columns are not selected together: a successful selection of one kind empties the
    // other, in both directions.
    EXPECT_TRUE(grid.SelectRow(1, true));
    EXPECT_FALSE(grid.IsColumnSelected(11)) << "a row selection empties the columns";
    EXPECT_TRUE(grid.SelectColumn(11, false));
    EXPECT_TRUE(grid.IsRowSelected(1)) << "deselecting a column leaves the rows";

    owner.calls.clear();
    // Clearing one kind is silent; ClearSelection further down is the call that tells the owner.
    grid.ClearRowSelection();
    grid.ClearColumnSelection();
    EXPECT_TRUE(owner.calls.empty());
    grid.SelectRow(1, true);
    grid.ClearSelection();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"RowSelected 1", "SelectionCleared"}));
    EXPECT_EQ(grid.GetSelectedRowCount(), 0);
}

TEST_F(GridModelTest, SelectedIdsAreWalkedLowByteFirst)
{
    // The ids are chosen so that the walk differs from both insertion order and numeric order. Low
    // bytes are compared first, then high bytes: 0x0101 (01, 01), 0x0201 (01, 02), 0x0102 (02,
    // 01).
    for (const uint16_t id : {0x0102, 0x0201, 0x0101})
    {
        grid.AddColumn(id, L"", 10, YSAGridColumn::ReadOnly, YSAGridColumn::FLAG_SELECTABLE, nullptr);
        grid.SelectColumn(id, true);
    }
    EXPECT_EQ(grid.GetSelectedColumnAt(0), 0x0101);
    EXPECT_EQ(grid.GetSelectedColumnAt(1), 0x0201);
    EXPECT_EQ(grid.GetSelectedColumnAt(2), 0x0102);
    EXPECT_EQ(grid.GetSelectedColumnAt(3), YSA_GRID_NONE);
    EXPECT_EQ(grid.GetSelectedRowAt(0), YSA_GRID_NONE);
}

TEST_F(GridModelTest, SortingKeepsTheHeaderFirstAndEqualRowsInOrder)
{
    grid.AddColumn(10, L"Name", 80, YSAGridColumn::ReadOnly, 0, nullptr);
    // Rows 2 and 4 share the text Al, which makes the order of equal rows visible.
    const wchar_t* names[] = {L"Cy", L"Al", L"Bo", L"Al"};
    for (uint16_t id = 1; id <= 4; ++id)
    {
        grid.AddRow(id);
        grid.SetCellText(id, 10, names[id - 1]);
    }
    grid.SortByColumn(10, false);
    EXPECT_EQ(Rows(), (std::vector<uint16_t>{YSA_GRID_HEADER, 2, 4, 3, 1}));
    EXPECT_EQ(grid.GetSortColumn(), 10);
    grid.SortByColumn(10, true);
    // Descending is not the ascending list reversed, which would end in 4, 2: the equal rows 2 and
    // 4 keep their order.
    EXPECT_EQ(Rows(), (std::vector<uint16_t>{YSA_GRID_HEADER, 1, 3, 2, 4}));

    bool descending = true;
    EXPECT_TRUE(grid.GetSortDirection(10, &descending));
    // The direction passed to SortByColumn applies to that one sort. Resort uses the recorded
    // direction, so the next call returns to ascending until SetSortDescending changes the record.
    EXPECT_FALSE(descending) << "sorting leaves the recorded direction";
    EXPECT_FALSE(grid.GetSortDirection(11, &descending));
    grid.Resort();
    EXPECT_EQ(Rows(), (std::vector<uint16_t>{YSA_GRID_HEADER, 2, 4, 3, 1}));
    grid.SetSortDescending(true);
    grid.Resort();
    EXPECT_EQ(Rows(), (std::vector<uint16_t>{YSA_GRID_HEADER, 1, 3, 2, 4}));
}

TEST_F(GridModelTest, ReservedSortColumns)
{
    grid.AddColumn(10, L"Name", 80, YSAGridColumn::ReadOnly, 0, nullptr);
    for (uint16_t id = 3; id >= 1; --id)
        grid.AddRow(id);
    // Row 3 stands first but has the greatest text, so a sort by column 10 would move it.
    grid.SetCellText(3, 10, L"z");

    // The header is recorded as the sort column but sorts nothing, which leaves the rows as they
    // were added and asks for no comparison.
    grid.SortByColumn(YSA_GRID_HEADER, false);
    EXPECT_EQ(grid.GetSortColumn(), YSA_GRID_HEADER);
    EXPECT_EQ(owner.compares, 0);
    EXPECT_EQ(Rows(), (std::vector<uint16_t>{YSA_GRID_HEADER, 3, 2, 1}));

    // YSA_GRID_NONE is ignored outright; the recorded sort column stays the header.
    grid.SortByColumn(YSA_GRID_NONE, false);
    EXPECT_EQ(grid.GetSortColumn(), YSA_GRID_HEADER);
    EXPECT_EQ(owner.compares, 0);

    // Three rows whose texts compare equal (all empty in column 11).
    grid.SortByColumn(11, false);
    EXPECT_EQ(Rows(), (std::vector<uint16_t>{YSA_GRID_HEADER, 3, 2, 1}));
    // The comparisons took place, so the unchanged order comes from stable sorting and not from a
    // skipped sort.
    EXPECT_GT(owner.compares, 0);
}
} // namespace
