// The gradebook grid's content and geometry: columns, rows and their cells,
// the frozen column, the summary row, row or column selection, sorting,
// layout with shared border pixels, extents and hit testing. The grid
// window paints it and feeds it input; the model reaches the window only
// through YSAGridHost, so it runs without a display too.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "YSAGridCallback.h"

// What the model needs of the window that shows it.
class YSAGridHost
{
public:
    enum ScrollBar : uint32_t
    {
        Horizontal = 0x1000000,
        Vertical = 0x2000000,
    };
    virtual ~YSAGridHost() = default;
    virtual void GetClientSize(float* width, float* height) = 0;
    // Nothing when the window has no such bar.
    virtual void ShowScrollBar(ScrollBar bar, bool show) = 0;
    virtual void SetScrollBar(ScrollBar bar, int32_t minimum, int32_t maximum, int32_t page, int32_t line,
                              int32_t position) = 0;
    // 0 when the bar is missing or hidden.
    virtual int32_t GetScrollPosition(ScrollBar bar) = 0;
    virtual void SetScrollPosition(ScrollBar bar, int32_t position) = 0;
    virtual void Invalidate() = 0;
};

struct YSAGridCell
{
    // 0: no picture, the text is drawn.
    uint32_t imageCode = 0;
    std::wstring text;
    bool operator==(const YSAGridCell& other) const { return imageCode == other.imageCode && text == other.text; }
};

struct YSAGridColumn
{
    enum Type : uint32_t
    {
        ReadOnly = 1,
        Text = 2,
        Choice = 3,
        OwnerEdited = 5,
    };
    static constexpr uint32_t FLAG_SELECTABLE = 1;
    static constexpr uint32_t ALIGN_VCENTER = 2;
    static constexpr uint32_t ALIGN_LEFT = 8;
    static constexpr uint32_t ALIGN_CENTER = 16;
    static constexpr uint32_t ALIGN_RIGHT = 32;

    uint16_t id = YSA_GRID_NONE;
    uint32_t type = ReadOnly;
    uint32_t flags = 0;
    uint32_t width = 0;
    uint32_t alignment = ALIGN_CENTER | ALIGN_VCENTER;
    uint32_t summarySpan = 0;
    // Kept only for Choice columns.
    std::vector<std::wstring> choices;
};

struct YSAGridRow
{
    uint16_t id = YSA_GRID_NONE;
    std::map<uint16_t, YSAGridCell> cells;
    // The empty cell for a column without an entry.
    const YSAGridCell& Cell(uint16_t columnId) const;
};

// Set order of selected ids: low byte first, then high byte, as the owner
// walks them with the index getters.
struct YSAGridIdOrder
{
    bool operator()(uint16_t a, uint16_t b) const
    {
        return (a & 0xFFu) != (b & 0xFFu) ? (a & 0xFFu) < (b & 0xFFu) : (a >> 8) < (b >> 8);
    }
};

struct YSAGridHit
{
    uint16_t columnId = YSA_GRID_NONE;
    uint16_t rowId = YSA_GRID_NONE;
    bool onColumnEdge = false;
    bool onSortButton = false;
    bool Found() const { return columnId != YSA_GRID_NONE && rowId != YSA_GRID_NONE; }
};

class YSAGridModel
{
public:
    // host and callback are not retained and outlive the model; window is
    // what the callback calls receive. rowHeight is in pixels.
    YSAGridModel(YSAGridHost* host, YSAGridCallback* callback, YWSWindow* window, float rowHeight);

    float GetRowHeight() const { return m_fRowHeight; }
    YSAGridCallback* GetCallback() const { return m_pCallback; }
    // Sizes the sort-button area of a header.
    void SetSortGlyphWidth(float width) { m_fSortGlyphWidth = width; }
    float GetSortGlyphWidth() const { return m_fSortGlyphWidth; }

    // Columns. A width below 0 counts as 0.
    void AddColumn(uint16_t columnId, const wchar_t* headerText, int32_t width, uint32_t type, uint32_t flags,
                   const std::vector<std::wstring>* choices);
    void InsertColumn(int32_t index, uint16_t columnId, const wchar_t* headerText, int32_t width, uint32_t type,
                      uint32_t flags, const std::vector<std::wstring>* choices);
    void RemoveColumn(uint16_t columnId);
    void RemoveAllColumns();
    int32_t GetColumnCount() const { return static_cast<int32_t>(m_columnOrder.size()); }
    uint16_t GetColumnIdAt(int32_t index) const;
    int32_t GetColumnIndex(uint16_t columnId) const;
    uint32_t GetColumnWidth(uint16_t columnId) const;
    void SetColumnWidth(uint16_t columnId, int32_t width);
    uint32_t GetColumnAlignment(uint16_t columnId) const;
    void SetColumnAlignment(uint16_t columnId, uint32_t alignment);
    uint32_t GetSummarySpan(uint16_t columnId) const;
    void SetSummarySpan(uint16_t columnId, uint32_t count);
    bool GetHeaderText(uint16_t columnId, std::wstring* text) const;
    void SetHeaderText(uint16_t columnId, const wchar_t* text);
    bool GetSummaryText(uint16_t columnId, std::wstring* text) const;
    void SetSummaryText(uint16_t columnId, const wchar_t* text);
    void SetFrozenColumn(uint16_t columnId);
    uint16_t GetFrozenColumn() const { return m_nFrozenColumn; }
    void ShowSummaryRow(bool show);
    bool IsSummaryRowShown() const { return m_bSummaryShown; }
    const YSAGridColumn* FindColumn(uint16_t columnId) const;
    const std::vector<uint16_t>& GetColumnOrder() const { return m_columnOrder; }

    // Rows.
    void AddRow(uint16_t rowId);
    void InsertRow(int32_t index, uint16_t rowId);
    void RemoveRow(uint16_t rowId);
    void RemoveAllRows();
    int32_t GetRowCount() const { return static_cast<int32_t>(m_rowOrder.size()); }
    uint16_t GetRowIdAt(int32_t index) const;
    int32_t GetRowIndex(uint16_t rowId) const;
    const YSAGridRow* FindRow(uint16_t rowId) const;
    const YSAGridRow& GetSummaryRow() const { return m_summary; }
    const std::vector<uint16_t>& GetRowOrder() const { return m_rowOrder; }

    // Cells: false or nothing for an absent row.
    bool GetCellText(uint16_t rowId, uint16_t columnId, std::wstring* text) const;
    void SetCellText(uint16_t rowId, uint16_t columnId, const wchar_t* text);
    bool GetCellImage(uint16_t rowId, uint16_t columnId, uint32_t* code) const;
    void SetCellImage(uint16_t rowId, uint16_t columnId, uint32_t code);

    // Selection: rows or columns, never both.
    bool SelectColumn(uint16_t columnId, bool select);
    bool SelectRow(uint16_t rowId, bool select);
    bool IsColumnSelected(uint16_t columnId) const { return m_selectedColumns.count(columnId) != 0; }
    int32_t GetSelectedColumnCount() const { return static_cast<int32_t>(m_selectedColumns.size()); }
    uint16_t GetSelectedColumnAt(int32_t index) const;
    bool IsRowSelected(uint16_t rowId) const { return m_selectedRows.count(rowId) != 0; }
    int32_t GetSelectedRowCount() const { return static_cast<int32_t>(m_selectedRows.size()); }
    uint16_t GetSelectedRowAt(int32_t index) const;
    void ClearColumnSelection();
    void ClearRowSelection();
    void ClearSelection();

    // Sorting: stable, through the owner's CompareCells.
    void SortByColumn(uint16_t columnId, bool descending);
    void Resort();
    uint16_t GetSortColumn() const { return m_nSortColumn; }
    bool GetSortDirection(uint16_t columnId, bool* descending) const;
    // The recorded direction (the glyph shown; a click on the sort button
    // toggles it).
    void SetSortDescending(bool descending) { m_bSortDescending = descending; }

    // Scrolling and layout. Every layout returns both positions to 0.
    int32_t GetVerticalScrollPos() const;
    void SetVerticalScrollPos(int32_t position);
    int32_t GetHorizontalScrollPos() const;
    void SetHorizontalScrollPos(int32_t position);
    void UpdateLayout();
    float GetTotalWidth() const { return m_fTotalWidth; }
    float GetTotalHeight() const { return m_fTotalHeight; }
    float GetFrozenWidth() const { return m_fFrozenWidth; }

    // Geometry in content coordinates (before scrolling); outputs are left
    // unchanged for an absent id.
    bool GetColumnExtent(uint16_t columnId, float* left, float* right) const;
    bool GetRowExtent(uint16_t rowId, float* top, float* bottom) const;
    // Window coordinates.
    void GetSummaryRowExtent(float* top, float* bottom) const;
    void GetSummaryRowExtentFor(float clientHeight, float* top, float* bottom) const;
    // Whether the column moves with the horizontal scroll position: those
    // after the frozen column, every column when none is frozen.
    bool IsColumnScrolled(uint16_t columnId) const;
    // Window coordinates. Records the column whose sort-button area was hit.
    YSAGridHit HitTest(float x, float y);
    uint16_t GetSortButtonColumn() const { return m_nSortButtonColumn; }

private:
    YSAGridColumn* _FindColumn(uint16_t columnId);
    YSAGridRow* _FindRow(uint16_t rowId);
    void _SetCell(YSAGridRow& row, uint16_t columnId, const YSAGridCell& cell);
    void _Sort(uint16_t columnId, bool descending);
    void _Redraw();

    YSAGridHost* m_pHost = nullptr;
    YSAGridCallback* m_pCallback = nullptr;
    YWSWindow* m_pWindow = nullptr;
    float m_fRowHeight = 0;
    float m_fSortGlyphWidth = 0;

    std::map<uint16_t, YSAGridColumn> m_columns;
    std::vector<uint16_t> m_columnOrder;
    std::map<uint16_t, YSAGridRow> m_rows;
    std::vector<uint16_t> m_rowOrder;
    YSAGridRow m_summary;

    uint16_t m_nFrozenColumn = YSA_GRID_NONE;
    bool m_bSummaryShown = false;
    uint16_t m_nSortColumn = YSA_GRID_NONE;
    bool m_bSortDescending = false;
    std::set<uint16_t, YSAGridIdOrder> m_selectedColumns;
    std::set<uint16_t, YSAGridIdOrder> m_selectedRows;

    float m_fTotalWidth = 0;
    float m_fTotalHeight = 0;
    float m_fFrozenWidth = 0;
    uint16_t m_nSortButtonColumn = YSA_GRID_NONE;
};
