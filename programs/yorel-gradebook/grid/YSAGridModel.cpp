/*
 * Holds the grid's columns, rows, cells, selection and sort order and works out where they lie.
 * Columns and rows are kept in maps by id, with separate lists for the display order, so adding or
 * removing one must change both. A change of structure ends in UpdateLayout, which measures the
 * content, sets the host's scroll bars and asks for a repaint; a change of text or picture asks
 * only for the repaint. The extent methods and HitTest repeat the same one-pixel overlap and must
 * stay in step. The owner callback compares texts for sorting and hears of selections.
 */
#include "YSAGridModel.h"

#include <algorithm>

namespace
{
const YSAGridCell g_emptyCell;

uint32_t ClampWidth(int32_t width)
{
    // A plain cast would turn -1 into 4294967295.
    return width < 0 ? 0u : static_cast<uint32_t>(width);
}
} // namespace

// Reading does not create a cell. The result may be the shared empty cell, so the setters change a
// copy and store that through _SetCell.
const YSAGridCell& YSAGridRow::Cell(uint16_t columnId) const
{
    const auto it = cells.find(columnId);
    return it == cells.end() ? g_emptyCell : it->second;
}

YSAGridModel::YSAGridModel(YSAGridHost* host, YSAGridCallback* callback, YWSWindow* window, float rowHeight)
    : m_pHost(host), m_pCallback(callback), m_pWindow(window), m_fRowHeight(rowHeight)
{
    m_summary.id = YSA_GRID_SUMMARY;
    // The header column goes in before the header row exists, which InsertColumn allows for this
    // id alone; other columns need the row, because it holds their titles. Both calls run
    // UpdateLayout, so the host is called while the model is still being constructed.
    AddColumn(YSA_GRID_HEADER, nullptr, 20, YSAGridColumn::ReadOnly, 0, nullptr);
    AddRow(YSA_GRID_HEADER);
}

// ---- columns ----

YSAGridColumn* YSAGridModel::_FindColumn(uint16_t columnId)
{
    const auto it = m_columns.find(columnId);
    return it == m_columns.end() ? nullptr : &it->second;
}

const YSAGridColumn* YSAGridModel::FindColumn(uint16_t columnId) const
{
    const auto it = m_columns.find(columnId);
    return it == m_columns.end() ? nullptr : &it->second;
}

void YSAGridModel::AddColumn(uint16_t columnId, const wchar_t* headerText, int32_t width, uint32_t type,
                             uint32_t flags, const std::vector<std::wstring>* choices)
{
    InsertColumn(GetColumnCount(), columnId, headerText, width, type, flags, choices);
}

// A known id changes nothing, and an index outside the order appends. Order list and map are both
// filled before UpdateLayout, which looks up the ids of one in the other.
void YSAGridModel::InsertColumn(int32_t index, uint16_t columnId, const wchar_t* headerText, int32_t width,
                                uint32_t type, uint32_t flags, const std::vector<std::wstring>* choices)
{
    if (m_columns.count(columnId) != 0)
        return;
    YSAGridRow* header = _FindRow(YSA_GRID_HEADER);
    if (header == nullptr && columnId != YSA_GRID_HEADER)
        return;
    YSAGridColumn column;
    column.id = columnId;
    column.type = type;
    column.flags = flags;
    column.width = ClampWidth(width);
    if (type == YSAGridColumn::Choice && choices != nullptr)
        column.choices = *choices;
    if (GetColumnIdAt(index) == YSA_GRID_NONE)
        m_columnOrder.push_back(columnId);
    else
        m_columnOrder.insert(m_columnOrder.begin() + index, columnId);
    m_columns.emplace(columnId, std::move(column));
    if (header != nullptr)
    {
        YSAGridCell cell = header->Cell(columnId);
        cell.text = headerText != nullptr ? headerText : L"";
        _SetCell(*header, columnId, cell);
    }
    UpdateLayout();
}

// The rows keep their cells under the removed id, and a column added later with that id finds
// them. A frozen id is kept as well; UpdateLayout ignores it while the column is gone.
void YSAGridModel::RemoveColumn(uint16_t columnId)
{
    m_selectedColumns.erase(columnId);
    m_columnOrder.erase(std::remove(m_columnOrder.begin(), m_columnOrder.end(), columnId), m_columnOrder.end());
    m_columns.erase(columnId);
    UpdateLayout();
}

void YSAGridModel::RemoveAllColumns()
{
    m_columnOrder.clear();
    m_columns.clear();
    ClearColumnSelection();
    AddColumn(YSA_GRID_HEADER, nullptr, 20, YSAGridColumn::ReadOnly, 0, nullptr);
}

uint16_t YSAGridModel::GetColumnIdAt(int32_t index) const
{
    return index >= 0 && index < GetColumnCount() ? m_columnOrder[static_cast<size_t>(index)] : YSA_GRID_NONE;
}

int32_t YSAGridModel::GetColumnIndex(uint16_t columnId) const
{
    const auto it = std::find(m_columnOrder.begin(), m_columnOrder.end(), columnId);
    return it == m_columnOrder.end() ? -1 : static_cast<int32_t>(it - m_columnOrder.begin());
}

uint32_t YSAGridModel::GetColumnWidth(uint16_t columnId) const
{
    const YSAGridColumn* column = FindColumn(columnId);
    return column != nullptr ? column->width : 0;
}

void YSAGridModel::SetColumnWidth(uint16_t columnId, int32_t width)
{
    if (YSAGridColumn* column = _FindColumn(columnId))
        column->width = ClampWidth(width);
    UpdateLayout();
}

// Gives a single horizontal flag even if several are set: centre wins over left, and left over
// right.
uint32_t YSAGridModel::GetColumnAlignment(uint16_t columnId) const
{
    const YSAGridColumn* column = FindColumn(columnId);
    if (column == nullptr)
        return 0;
    for (const uint32_t flag : {YSAGridColumn::ALIGN_CENTER, YSAGridColumn::ALIGN_LEFT, YSAGridColumn::ALIGN_RIGHT})
        if ((column->alignment & flag) != 0)
            return flag;
    return 0;
}

void YSAGridModel::SetColumnAlignment(uint16_t columnId, uint32_t alignment)
{
    if (YSAGridColumn* column = _FindColumn(columnId))
        column->alignment = alignment | YSAGridColumn::ALIGN_VCENTER;
}

uint32_t YSAGridModel::GetSummarySpan(uint16_t columnId) const
{
    const YSAGridColumn* column = FindColumn(columnId);
    return column != nullptr ? column->summarySpan : 0;
}

void YSAGridModel::SetSummarySpan(uint16_t columnId, uint32_t count)
{
    if (YSAGridColumn* column = _FindColumn(columnId))
        column->summarySpan = count;
}

// Only a missing header row gives false; a column without a title gives an empty text.
bool YSAGridModel::GetHeaderText(uint16_t columnId, std::wstring* text) const
{
    const YSAGridRow* header = FindRow(YSA_GRID_HEADER);
    if (header == nullptr)
        return false;
    if (text != nullptr)
        *text = header->Cell(columnId).text;
    return true;
}

void YSAGridModel::SetHeaderText(uint16_t columnId, const wchar_t* text)
{
    if (YSAGridRow* header = _FindRow(YSA_GRID_HEADER))
    {
        YSAGridCell cell = header->Cell(columnId);
        cell.text = text != nullptr ? text : L"";
        _SetCell(*header, columnId, cell);
    }
    _Redraw();
}

bool YSAGridModel::GetSummaryText(uint16_t columnId, std::wstring* text) const
{
    if (text != nullptr)
        *text = m_summary.Cell(columnId).text;
    return true;
}

// The summary row stands outside m_rows and the row order, so it is neither sorted nor counted as
// a row.
void YSAGridModel::SetSummaryText(uint16_t columnId, const wchar_t* text)
{
    YSAGridCell cell = m_summary.Cell(columnId);
    cell.text = text != nullptr ? text : L"";
    _SetCell(m_summary, columnId, cell);
    _Redraw();
}

void YSAGridModel::SetFrozenColumn(uint16_t columnId)
{
    m_nFrozenColumn = columnId;
    UpdateLayout();
}

void YSAGridModel::ShowSummaryRow(bool show)
{
    m_bSummaryShown = show;
    UpdateLayout();
}

// ---- rows and cells ----

YSAGridRow* YSAGridModel::_FindRow(uint16_t rowId)
{
    const auto it = m_rows.find(rowId);
    return it == m_rows.end() ? nullptr : &it->second;
}

const YSAGridRow* YSAGridModel::FindRow(uint16_t rowId) const
{
    const auto it = m_rows.find(rowId);
    return it == m_rows.end() ? nullptr : &it->second;
}

void YSAGridModel::AddRow(uint16_t rowId)
{
    InsertRow(GetRowCount(), rowId);
}

// A known id is ignored, and a negative index appends just as one past the end does. Index 0 is
// the header row's place, and _Sort and HitTest count on that, so data rows start at 1.
void YSAGridModel::InsertRow(int32_t index, uint16_t rowId)
{
    if (m_rows.count(rowId) != 0)
        return;
    if (index < 0 || index >= GetRowCount())
        m_rowOrder.push_back(rowId);
    else
        m_rowOrder.insert(m_rowOrder.begin() + index, rowId);
    m_rows[rowId].id = rowId;
    UpdateLayout();
}

void YSAGridModel::RemoveRow(uint16_t rowId)
{
    if (m_rows.count(rowId) == 0)
        return;
    m_rowOrder.erase(std::remove(m_rowOrder.begin(), m_rowOrder.end(), rowId), m_rowOrder.end());
    // Otherwise GetSelectedRowAt could hand out the id of a row that is gone.
    m_selectedRows.erase(rowId);
    m_rows.erase(rowId);
    UpdateLayout();
}

// The header row goes too and comes back without cells, so the titles of columns that remain have
// to be set again.
void YSAGridModel::RemoveAllRows()
{
    m_rowOrder.clear();
    m_rows.clear();
    ClearRowSelection();
    AddRow(YSA_GRID_HEADER);
}

uint16_t YSAGridModel::GetRowIdAt(int32_t index) const
{
    return index >= 0 && index < GetRowCount() ? m_rowOrder[static_cast<size_t>(index)] : YSA_GRID_NONE;
}

int32_t YSAGridModel::GetRowIndex(uint16_t rowId) const
{
    const auto it = std::find(m_rowOrder.begin(), m_rowOrder.end(), rowId);
    return it == m_rowOrder.end() ? -1 : static_cast<int32_t>(it - m_rowOrder.begin());
}

void YSAGridModel::_SetCell(YSAGridRow& row, uint16_t columnId, const YSAGridCell& cell)
{
    row.cells[columnId] = cell;
}

bool YSAGridModel::GetCellText(uint16_t rowId, uint16_t columnId, std::wstring* text) const
{
    const YSAGridRow* row = FindRow(rowId);
    if (row == nullptr)
        return false;
    if (text != nullptr)
        *text = row->Cell(columnId).text;
    return true;
}

void YSAGridModel::SetCellText(uint16_t rowId, uint16_t columnId, const wchar_t* text)
{
    YSAGridRow* row = _FindRow(rowId);
    if (row == nullptr)
        return;
    // A cell with a picture does not show its text, so the code is cleared. This must come before
    // the cell is copied, or the copy would put the old code back.
    SetCellImage(rowId, columnId, 0);
    YSAGridCell cell = row->Cell(columnId);
    cell.text = text != nullptr ? text : L"";
    _SetCell(*row, columnId, cell);
    _Redraw();
}

bool YSAGridModel::GetCellImage(uint16_t rowId, uint16_t columnId, uint32_t* code) const
{
    const YSAGridRow* row = FindRow(rowId);
    if (row == nullptr)
        return false;
    if (code != nullptr)
        *code = row->Cell(columnId).imageCode;
    return true;
}

void YSAGridModel::SetCellImage(uint16_t rowId, uint16_t columnId, uint32_t code)
{
    YSAGridRow* row = _FindRow(rowId);
    if (row == nullptr)
        return;
    YSAGridCell cell = row->Cell(columnId);
    cell.imageCode = code;
    _SetCell(*row, columnId, cell);
    _Redraw();
}

// ---- selection ----

bool YSAGridModel::SelectColumn(uint16_t columnId, bool select)
{
    const YSAGridColumn* column = FindColumn(columnId);
    if (column == nullptr || (column->flags & YSAGridColumn::FLAG_SELECTABLE) == 0)
        return false;
    if (select)
    {
        // Rows and columns are not selected together: choosing one kind empties the other, while
        // ids of the same kind add up.
        m_selectedRows.clear();
        m_selectedColumns.insert(columnId);
    }
    else
    {
        m_selectedColumns.erase(columnId);
    }
    _Redraw();
    // Deselecting makes this call too, so the call alone does not tell the owner which of the two
    // happened.
    if (m_pCallback != nullptr)
        m_pCallback->OnColumnSelected(m_pWindow, columnId);
    return true;
}

bool YSAGridModel::SelectRow(uint16_t rowId, bool select)
{
    const bool present = m_rows.count(rowId) != 0;
    if (present)
    {
        if (select)
        {
            m_selectedColumns.clear();
            m_selectedRows.insert(rowId);
        }
        else
        {
            m_selectedRows.erase(rowId);
        }
        _Redraw();
    }
    if (m_pCallback != nullptr)
        m_pCallback->OnRowSelected(m_pWindow, rowId);
    return present;
}

namespace
{
template <class Set> uint16_t NthId(const Set& set, int32_t index)
{
    // The index counts in the set's own order, not the order on screen.
    if (index < 0 || index >= static_cast<int32_t>(set.size()))
        return YSA_GRID_NONE;
    return *std::next(set.begin(), index);
}
} // namespace

uint16_t YSAGridModel::GetSelectedColumnAt(int32_t index) const
{
    return NthId(m_selectedColumns, index);
}

uint16_t YSAGridModel::GetSelectedRowAt(int32_t index) const
{
    return NthId(m_selectedRows, index);
}

// Does not tell the owner; ClearSelection is the call that does.
void YSAGridModel::ClearColumnSelection()
{
    m_selectedColumns.clear();
    _Redraw();
}

void YSAGridModel::ClearRowSelection()
{
    m_selectedRows.clear();
    _Redraw();
}

void YSAGridModel::ClearSelection()
{
    ClearRowSelection();
    ClearColumnSelection();
    if (m_pCallback != nullptr)
        m_pCallback->OnSelectionCleared(m_pWindow);
}

// ---- sorting ----

void YSAGridModel::SortByColumn(uint16_t columnId, bool descending)
{
    if (columnId == YSA_GRID_NONE)
        return;
    m_nSortColumn = columnId;
    if (columnId != YSA_GRID_HEADER)
        _Sort(columnId, descending);
    _Redraw();
}

// Rows added or changed since the last sort stay where they are until this is called.
void YSAGridModel::Resort()
{
    SortByColumn(m_nSortColumn, m_bSortDescending);
}

bool YSAGridModel::GetSortDirection(uint16_t columnId, bool* descending) const
{
    if (m_nSortColumn == YSA_GRID_NONE || columnId != m_nSortColumn)
        return false;
    if (descending != nullptr)
        *descending = m_bSortDescending;
    return true;
}

void YSAGridModel::_Sort(uint16_t columnId, bool descending)
{
    // Fewer than three entries means the header and at most one row, so nothing can move.
    if (m_pCallback == nullptr || m_rowOrder.size() < 3)
        return;
    // The header row stays first. Equal texts keep their order.
    std::stable_sort(m_rowOrder.begin() + 1, m_rowOrder.end(), [&](uint16_t a, uint16_t b) {
        // The texts go in swapped: row a belongs before row b when the owner puts b's text after
        // a's. If 20 goes after 10, then a = 10 and b = 20 ask for (20, 10), get more than 0, and
        // a comes first. The owner's answers must be consistent with one another, as
        // std::stable_sort requires of its comparison.
        const std::wstring& first = m_rows[b].Cell(columnId).text;
        const std::wstring& second = m_rows[a].Cell(columnId).text;
        return m_pCallback->CompareCells(m_pWindow, columnId, first.c_str(), second.c_str(), descending) > 0;
    });
}

// ---- scrolling and layout ----

int32_t YSAGridModel::GetVerticalScrollPos() const
{
    return m_pHost != nullptr ? m_pHost->GetScrollPosition(YSAGridHost::Vertical) : 0;
}

void YSAGridModel::SetVerticalScrollPos(int32_t position)
{
    if (m_pHost != nullptr)
        m_pHost->SetScrollPosition(YSAGridHost::Vertical, position);
}

int32_t YSAGridModel::GetHorizontalScrollPos() const
{
    return m_pHost != nullptr ? m_pHost->GetScrollPosition(YSAGridHost::Horizontal) : 0;
}

void YSAGridModel::SetHorizontalScrollPos(int32_t position)
{
    if (m_pHost != nullptr)
        m_pHost->SetScrollPosition(YSAGridHost::Horizontal, position);
}

void YSAGridModel::UpdateLayout()
{
    // A frozen id the grid does not hold freezes nothing.
    const bool anyFrozen = m_nFrozenColumn != YSA_GRID_NONE && m_columns.count(m_nFrozenColumn) != 0;
    float total = 0;
    float scrollable = 0;
    int32_t scrollableCount = 0;
    bool frozen = anyFrozen;
    for (const uint16_t id : m_columnOrder)
    {
        const float width = static_cast<float>(m_columns[id].width);
        total += width;
        if (!frozen)
        {
            scrollable += width;
            ++scrollableCount;
        }
        // Comes after the width is added, so the frozen column itself counts as frozen.
        if (id == m_nFrozenColumn)
            frozen = false;
    }
    // Taken before the shared borders leave the total. Widths 20, 100 and 80 with the second
    // frozen give a total of 200, 80 of it scrollable, and a frozen width of 120; the total then
    // drops to 198.
    m_fFrozenWidth = total - scrollable;
    const int32_t count = GetColumnCount();
    if (count > 1)
        total -= static_cast<float>(count - 1);
    m_fTotalWidth = total;
    // Rows share a pixel too: 30 rows of height 20, header included, measure 30 * 19 = 570.
    m_fTotalHeight = static_cast<float>(GetRowCount()) * (m_fRowHeight - 1);
    if (m_pHost == nullptr)
        return;

    float clientWidth = 0;
    float clientHeight = 0;
    m_pHost->GetClientSize(&clientWidth, &clientHeight);
    const float available = m_bSummaryShown ? clientHeight - m_fRowHeight : clientHeight;
    // Leaves the scrolling part one pixel, so the horizontal page below does not fall to 0 or
    // less.
    if (clientWidth <= m_fFrozenWidth)
        m_fFrozenWidth = clientWidth - 1;

    if (m_fTotalHeight > available)
    {
        m_pHost->ShowScrollBar(YSAGridHost::Vertical, true);
        // The header row does not scroll and is left out. For a height of 570 with 400 available
        // and rows of 20, the bar gets 549, a page of 380 and a step of 19, which is one row.
        m_pHost->SetScrollBar(YSAGridHost::Vertical, 0, static_cast<int32_t>(m_fTotalHeight - m_fRowHeight - 1),
                              static_cast<int32_t>(available - m_fRowHeight), static_cast<int32_t>(m_fRowHeight - 1),
                              0);
    }
    else
    {
        m_pHost->ShowScrollBar(YSAGridHost::Vertical, false);
    }

    if (clientWidth < m_fTotalWidth && count > 0)
    {
        // The step is the mean width of the scrolling columns less one, as in 300 / 3 - 1 = 99. If
        // none scrolls, the mean of all columns is used, which avoids a division by 0.
        const int32_t line = scrollableCount > 0 ? static_cast<int32_t>(scrollable) / scrollableCount - 1
                                                 : static_cast<int32_t>(m_fTotalWidth) / count - 1;
        m_pHost->ShowScrollBar(YSAGridHost::Horizontal, true);
        m_pHost->SetScrollBar(YSAGridHost::Horizontal, 0, static_cast<int32_t>(m_fTotalWidth - m_fFrozenWidth),
                              static_cast<int32_t>(clientWidth - m_fFrozenWidth), line, 0);
    }
    else
    {
        m_pHost->ShowScrollBar(YSAGridHost::Horizontal, false);
    }
    _Redraw();
}

void YSAGridModel::_Redraw()
{
    if (m_pHost != nullptr)
        m_pHost->Invalidate();
}

// ---- geometry ----

bool YSAGridModel::GetColumnExtent(uint16_t columnId, float* left, float* right) const
{
    // Gives content coordinates, before scrolling. Columns share a border pixel except after the
    // frozen one: widths 20, 100 and 80 with the second frozen lie at 0 to 20, 19 to 119 and 119
    // to 199. An unknown id leaves the outputs alone.
    float x = 0;
    for (const uint16_t id : m_columnOrder)
    {
        const float width = static_cast<float>(m_columns.at(id).width);
        if (id == columnId)
        {
            *left = x;
            *right = x + width;
            return true;
        }
        x += width - 1;
        if (id == m_nFrozenColumn)
            x += 1;
    }
    return false;
}

bool YSAGridModel::GetRowExtent(uint16_t rowId, float* top, float* bottom) const
{
    // Here the header row is the one that shares no pixel: at height 20 it lies at 0 to 20, the
    // next rows at 20 to 40 and 39 to 59.
    float y = 0;
    for (const uint16_t id : m_rowOrder)
    {
        if (id == rowId)
        {
            *top = y;
            *bottom = y + m_fRowHeight;
            return true;
        }
        y += m_fRowHeight - 1;
        if (id == YSA_GRID_HEADER)
            y += 1;
    }
    return false;
}

void YSAGridModel::GetSummaryRowExtent(float* top, float* bottom) const
{
    float clientWidth = 0;
    float clientHeight = 0;
    if (m_pHost != nullptr)
        m_pHost->GetClientSize(&clientWidth, &clientHeight);
    GetSummaryRowExtentFor(clientHeight, top, bottom);
}

// Follows the last row while there is room and otherwise sticks to the client's bottom. With rows
// of 20 and content 190 high, a client of 300 gives 192 to 212 and one of 200 gives 182 to 202.
void YSAGridModel::GetSummaryRowExtentFor(float clientHeight, float* top, float* bottom) const
{
    if (clientHeight >= m_fTotalHeight + m_fRowHeight)
    {
        *top = m_fTotalHeight + 2;
        *bottom = m_fTotalHeight + m_fRowHeight + 2;
    }
    else
    {
        *top = clientHeight - m_fRowHeight + 2;
        *bottom = clientHeight + 2;
    }
}

bool YSAGridModel::IsColumnScrolled(uint16_t columnId) const
{
    if (m_nFrozenColumn == YSA_GRID_NONE || m_columns.count(m_nFrozenColumn) == 0)
        return true;
    const int32_t index = GetColumnIndex(columnId);
    return index > GetColumnIndex(m_nFrozenColumn);
}

// Takes client coordinates. Column and row are looked up apart, so the edge and sort flags can be
// set in any row; the mouse handlers read them only for the header row.
YSAGridHit YSAGridModel::HitTest(float x, float y)
{
    YSAGridHit hit;
    const float hpos = static_cast<float>(GetHorizontalScrollPos());
    const float vpos = static_cast<float>(GetVerticalScrollPos());

    bool scrolled = m_nFrozenColumn == YSA_GRID_NONE || m_columns.count(m_nFrozenColumn) == 0;
    float left = 0;
    for (const uint16_t id : m_columnOrder)
    {
        const float width = static_cast<float>(m_columns[id].width);
        const float right = left + width;
        // Frozen columns are tested first and with the bare x, so they win over scrolled columns
        // lying beneath them.
        const float cx = scrolled ? x + hpos : x;
        if (cx >= left && cx <= right)
        {
            hit.columnId = id;
            // A shared border goes to the column on its left, since that one is tested first: with
            // columns at 0 to 20 and 19 to 119, x = 20 is the edge of the first.
            hit.onColumnEdge = cx >= right - 1 && cx <= right + 1;
            // Stops short of the edge, which stays free for resizing: with a glyph width of 10 and
            // right at 119, the button reaches from 99 to 117 and the edge starts at 118.
            if (cx >= right - 2 * m_fSortGlyphWidth && cx <= right - 2)
            {
                hit.onSortButton = true;
                m_nSortButtonColumn = id;
            }
            break;
        }
        left += width - 1;
        if (id == m_nFrozenColumn)
        {
            left += 1;
            scrolled = true;
        }
    }

    float summaryTop = 0;
    float summaryBottom = 0;
    if (m_bSummaryShown)
        GetSummaryRowExtent(&summaryTop, &summaryBottom);
    float top = 0;
    bool first = true;
    for (const uint16_t id : m_rowOrder)
    {
        // The header row stays in place; the rows under it scroll.
        const float cy = first ? y : y + vpos;
        first = false;
        if (cy >= top && cy <= top + m_fRowHeight)
        {
            // The summary row covers the rows, so a point at or below its top hits no row, though
            // the column stays set. It does not scroll, hence the bare y.
            if (!(m_bSummaryShown && y >= summaryTop))
                hit.rowId = id;
            break;
        }
        top += m_fRowHeight - 1;
        if (id == YSA_GRID_HEADER)
            top += 1;
    }
    return hit;
}
