// What the grid does with the mouse, the keys, the wheel and its bars, and
// how it edits a cell in place with its cell editor.
#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YSAGradebookImageCodes.h"
#include "YSAGridWindow.h"

namespace
{
// A column is never dragged narrower.
constexpr float MIN_COLUMN_WIDTH = 26;
constexpr float CURSOR_HOT_SPOT = 16;
// Plain Correct is picture 0 * 11 + 0 + 1 = 1, so 0x01; plain Incorrect is 2 * 11 + 0 + 1 = 23, so
// 0x23 and not 0x17. BeginEdit turns these two codes into words.
constexpr uint32_t CODE_CORRECT = 0x01;
constexpr uint32_t CODE_INCORRECT = 0x23;

bool IsNavigable(const YSAGridColumn* column)
{
    return column != nullptr && (column->type == YSAGridColumn::Text || column->type == YSAGridColumn::Choice);
}

// An OwnerEdited column opens on a click, but Tab passes over it. Return still goes from row to
// row in such a column, since MoveEdit tests a column only when it changes to another.
bool IsEditable(const YSAGridColumn* column)
{
    return IsNavigable(column) || (column != nullptr && column->type == YSAGridColumn::OwnerEdited);
}
} // namespace

// ---- events ----

void YSAGridWindow::OnEvent(YOSEvent* event)
{
    // While m_hold is set, it sees the events of the two editor controls first, and true from it
    // keeps an event from the base class's dispatch.
    if (m_hold)
    {
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record != nullptr && _IsEditorControl(static_cast<YWSWindow*>(record->sender)) && m_hold(event))
            return;
    }
    YDKWindow<YWSWindow>::OnEvent(event);
}

// The pointer is only compared, not followed. Null is refused first, because it would equal a
// control that is not set.
bool YSAGridWindow::_IsEditorControl(YWSWindow* window) const
{
    return window != nullptr && (window == m_editBox.Get() || window == m_dropDown.Get());
}

// Renews the copy of size, scroll positions and edited cell that the painter works from. m_state
// does not follow the model by itself, so this runs after an edit opens or closes and before the
// painter is asked for a rectangle.
void YSAGridWindow::_RefreshState()
{
    GetClientSize(&m_state.width, &m_state.height);
    if (m_pModel != nullptr)
    {
        m_state.horizontal = m_pModel->GetHorizontalScrollPos();
        m_state.vertical = m_pModel->GetVerticalScrollPos();
    }
    m_state.editRow = m_pEditor != nullptr ? m_pEditor->GetRow() : YSA_GRID_NONE;
    m_state.editColumn = m_pEditor != nullptr ? m_pEditor->GetColumn() : YSA_GRID_NONE;
}

void YSAGridWindow::_RepaintSortButton(uint16_t columnId)
{
    if (m_pWindow == nullptr || m_pModel == nullptr)
        return;
    _RefreshState();
    const YOSRECT rect = YSAGridPainter(*m_pModel, m_images, m_state, m_font.c_str()).GetSortButtonRect(columnId);
    // The glyph's edges fall between pixels.
    const YOSRECT area{std::floor(rect.left) - 1, std::floor(rect.top) - 1, std::ceil(rect.right) + 1,
                       std::ceil(rect.bottom) + 1};
    m_pWindow->Invalidate(1, &area);
}

// The window system has moved the bar already; the content follows it.
void YSAGridWindow::OnWindowPositionChanging(YWSWindow* window, int32_t)
{
    if (window != m_pWindow)
        return;
    // The editor sits at client coordinates worked out for the old scroll position, so it has to
    // close before the content is drawn anew. False commits what was typed.
    EndEdit(false);
    Invalidate();
}

void YSAGridWindow::OnWindowPositionChanged(YWSWindow* window, int32_t)
{
    if (window != m_pWindow)
        return;
    EndEdit(false);
    Invalidate();
}

// An editor control that lost the focus hides, which commits its edit.
void YSAGridWindow::OnWindowGroup160Code2(YWSWindow* window)
{
    // IsDestroyed is asked first, so a destroyed control is neither asked for its focus nor
    // hidden. The hiding leads on to OnWindowGroup160Code6, which commits.
    if (_IsEditorControl(window) && !window->IsDestroyed() && !window->HasFocus())
        window->Show(0);
}

// A control of the open edit was hidden from outside an EndEdit (it lost the
// focus): the edit ends and commits. The hiding EndEdit itself causes, and a
// report of it that comes only after EndEdit has returned, find no edit of
// that control open and do nothing.
void YSAGridWindow::OnWindowGroup160Code6(YWSWindow* window)
{
    if (m_bEnding || m_pEditor == nullptr || !_IsEditorControl(window) || window->IsVisible())
        return;
    // Only the control that carries the edit counts; hiding the other one must not end it.
    if (m_pEditor->GetRow() == YSA_GRID_NONE || m_pEditor->GetActiveControl() != window)
        return;
    EndEdit(false);
}

// A press commits the open edit, then acts on what HitTest finds: the header row starts a column
// resize or sorts and selects, a row header selects its row, and a cell opens an edit.
void YSAGridWindow::OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t, int32_t,
                                      int32_t, int32_t, uint32_t)
{
    if (window != m_pWindow || m_pModel == nullptr)
        return;
    YSAGridModel& grid = *m_pModel;
    // The right button keeps the selection: the context menu that follows
    // offers what the selected rows or columns allow.
    if (button == YWS_BUTTON_RIGHT)
    {
        EndEdit(false);
        m_pWindow->SetFocus();
        return;
    }
    m_state.buttonDown = true;
    m_fPressX = x;
    // Commits before SetFocus takes the focus from the editor control, which would set off the
    // same commit through that control's events.
    EndEdit(false);
    m_pWindow->SetFocus();
    const YSAGridHit hit = grid.HitTest(x, y);
    if (!hit.Found())
    {
        grid.ClearSelection();
        return;
    }
    grid.ClearRowSelection();
    grid.ClearColumnSelection();
    bool editing = false;
    if (hit.rowId == YSA_GRID_HEADER)
    {
        if (hit.columnId == YSA_GRID_HEADER)
        {
            // The corner cell.
        }
        else if (hit.onColumnEdge)
        {
            // The resize is measured from the press: OnWindowMouseMove adds the whole distance
            // moved to this width, so cutting to whole pixels does not add up from move to move.
            m_nResizeColumn = hit.columnId;
            m_fWidthAtPress = static_cast<float>(grid.GetColumnWidth(hit.columnId));
        }
        else
        {
            if (hit.onSortButton)
            {
                // With column 3 sorted ascending, a click on its button gives descending; a click
                // on the button of column 5 after that starts ascending again.
                bool descending = false;
                if (grid.GetSortColumn() == hit.columnId && grid.GetSortDirection(hit.columnId, &descending))
                    descending = !descending;
                else
                    descending = false;
                // SortByColumn uses the direction it is given but does not store it, so it is
                // stored here for the next GetSortDirection and Resort.
                grid.SetSortDescending(descending);
                grid.SortByColumn(hit.columnId, descending);
            }
            grid.SelectColumn(hit.columnId, true);
        }
    }
    else if (hit.columnId == YSA_GRID_HEADER)
    {
        grid.SelectRow(hit.rowId, true);
    }
    else
    {
        grid.ClearColumnSelection();
        grid.ClearRowSelection();
        if (YSAGridCallback* owner = grid.GetCallback())
            owner->OnCellSelected(m_pWindow, hit.rowId, hit.columnId);
        editing = BeginEdit(hit.rowId, hit.columnId);
    }
    // True after a press on the corner, a column edge, a column that cannot be selected or a cell
    // that takes no edit.
    if (grid.GetSelectedColumnCount() == 0 && grid.GetSelectedRowCount() == 0 && !editing)
        if (YSAGridCallback* owner = grid.GetCallback())
            owner->OnSelectionCleared(m_pWindow);
}

void YSAGridWindow::OnWindowMouseMove(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                      int32_t, uint32_t)
{
    if (window != m_pWindow || m_pModel == nullptr)
        return;
    YSAGridModel& grid = *m_pModel;
    if (m_nResizeColumn != YSA_GRID_NONE)
    {
        // The frozen area (every column when none is frozen) must stay
        // within the client; the minimum width holds over that.
        const uint16_t frozen = grid.FindColumn(grid.GetFrozenColumn()) != nullptr ? grid.GetFrozenColumn()
                                                                                   : YSA_GRID_NONE;
        // With 300 for the other columns in a client of 500, a column pressed at x 380 with width
        // 100 and dragged to 520 wants 240. As 540 does not fit, it gets 500 - 300 - 1 = 199.
        float others = 0;
        for (const uint16_t id : grid.GetColumnOrder())
        {
            if (id != m_nResizeColumn)
                others += static_cast<float>(grid.GetColumnWidth(id));
            if (id == frozen)
                break;
        }
        float clientWidth = 0, clientHeight = 0;
        GetClientSize(&clientWidth, &clientHeight);
        float width = x - m_fPressX + m_fWidthAtPress;
        if (width > MIN_COLUMN_WIDTH && clientWidth < width + others)
            width = clientWidth - others - 1;
        width = std::max(width, MIN_COLUMN_WIDTH);
        grid.SetColumnWidth(m_nResizeColumn, static_cast<int32_t>(width));
    }

    const uint16_t oldHovered = m_state.hoveredHeaderColumn;
    m_state.hoveredHeaderColumn = YSA_GRID_NONE;
    const YSAGridHit hit = grid.HitTest(x, y);
    if (!hit.Found())
    {
        m_pWindow->SetCursor(nullptr, 0, 0);
        if (oldHovered != YSA_GRID_NONE)
            _RepaintSortButton(oldHovered);
        return;
    }
    if (!m_state.buttonDown)
    {
        if (hit.rowId == YSA_GRID_HEADER && hit.onColumnEdge)
            m_pWindow->SetCursor(m_images.cursor.Get(), CURSOR_HOT_SPOT, CURSOR_HOT_SPOT);
        else
            m_pWindow->SetCursor(nullptr, 0, 0);
        if (hit.rowId == YSA_GRID_HEADER)
            m_state.hoveredHeaderColumn = hit.columnId;
    }
    const uint16_t hovered = m_state.hoveredHeaderColumn;
    if (hovered != YSA_GRID_NONE)
    {
        // A move that stays in the same column and does not enter or leave its sort button returns
        // without a repaint. A change of column always repaints, since overSortButton may be left
        // from the column before.
        const bool same = hovered == oldHovered;
        if (hit.onSortButton)
        {
            if (m_state.overSortButton && same)
                return;
            m_state.overSortButton = true;
        }
        else
        {
            if (!m_state.overSortButton && same)
                return;
            m_state.overSortButton = false;
        }
        _RepaintSortButton(hovered);
        if (!same && oldHovered != YSA_GRID_NONE)
            _RepaintSortButton(oldHovered);
    }
    else if (oldHovered != YSA_GRID_NONE)
    {
        _RepaintSortButton(oldHovered);
    }
}

void YSAGridWindow::OnWindowMouseUp(YWSWindow* window, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                                    uint32_t)
{
    if (window != m_pWindow)
        return;
    m_state.buttonDown = false;
    m_nResizeColumn = YSA_GRID_NONE;
}

void YSAGridWindow::OnWindowGroup163Code4(YWSWindow* window, uint8_t, float x, float y, int32_t, int32_t, int32_t,
                                          int32_t, uint32_t)
{
    if (window != m_pWindow || m_pModel == nullptr)
        return;
    YSAGridModel& grid = *m_pModel;
    YSAGridCallback* owner = grid.GetCallback();
    const YSAGridHit hit = grid.HitTest(x, y);
    if (!hit.Found() || owner == nullptr)
        return;
    if (hit.rowId == YSA_GRID_HEADER)
    {
        if (!hit.onSortButton)
            owner->OnColumnHeaderDoubleClick(m_pWindow, hit.columnId);
        else if (hit.columnId == YSA_GRID_HEADER)
            owner->OnRowHeaderDoubleClick(m_pWindow, YSA_GRID_HEADER);
    }
    else if (hit.columnId == YSA_GRID_HEADER)
    {
        owner->OnRowHeaderDoubleClick(m_pWindow, hit.rowId);
    }
    else
    {
        grid.ClearColumnSelection();
        grid.ClearRowSelection();
        owner->OnCellDoubleClick(m_pWindow, hit.rowId, hit.columnId);
    }
}

// The owner is told even when nothing was hit, so it can offer a menu for the empty area. The
// onCell argument is true for headers as well as cells.
void YSAGridWindow::OnWindowContextMenu(YWSWindow* window, float x, float y)
{
    if (window != m_pWindow || m_pModel == nullptr)
        return;
    const YSAGridHit hit = m_pModel->HitTest(x, y);
    if (YSAGridCallback* owner = m_pModel->GetCallback())
        owner->OnGridContextMenu(m_pWindow, hit.Found(), hit.rowId, hit.columnId, x, y);
}

// Only the sign of delta counts: 5 scrolls no further than 1. The result stays between 0 and the
// range less one, so with a step of 19, position 12 goes back to 0 and not to -7.
void YSAGridWindow::_ScrollBy(ScrollBar bar, float delta, bool byPage)
{
    YDKPtr<YWSScrollBar> scrollBar = _Bar(bar, true);
    if (scrollBar.IsNull() || m_pModel == nullptr)
        return;
    const float minimum = 0;
    const float maximum = scrollBar->GetRange() - 1;
    const float step = byPage ? scrollBar->GetPageSize() : scrollBar->GetStep();
    const float position = scrollBar->GetPosition();
    float next = position;
    if (delta < 0)
        next = position < step ? minimum : std::max(minimum, position - step);
    else if (delta > 0)
        next = std::min(maximum, position + step);
    if (next == position)
        return;
    EndEdit(false);
    SetScrollPosition(bar, static_cast<int32_t>(next));
}

// Keys come from the grid window and from the editor's controls. From the grid the arrows scroll
// by a page; from a visible editor control Escape cancels, while Return and Tab commit and move
// on, backwards with Shift.
void YSAGridWindow::OnWindowKeyDown(YWSWindow* window, uint8_t key)
{
    if (m_pModel == nullptr)
        return;
    const bool shift = !g_oWindowSystem.IsNull() && (g_oWindowSystem->IsKeyDown(YWS_KEY_SHIFT) & YWS_KEY_HELD) != 0;
    const bool fromEditor = _IsEditorControl(window) && window->IsVisible();
    if (window == m_pWindow && !fromEditor)
    {
        switch (key)
        {
        case YWS_KEY_UP: _ScrollBy(Vertical, -1, true); break;
        case YWS_KEY_DOWN: _ScrollBy(Vertical, 1, true); break;
        case YWS_KEY_LEFT: _ScrollBy(Horizontal, -1, true); break;
        case YWS_KEY_RIGHT: _ScrollBy(Horizontal, 1, true); break;
        default: break;
        }
        return;
    }
    if (!fromEditor)
        return;
    switch (key)
    {
    case YWS_KEY_ESCAPE:
        EndEdit(true);
        m_pModel->ClearSelection();
        break;
    case YWS_KEY_RETURN: MoveEdit(shift ? MoveUp : MoveDown); break;
    case YWS_KEY_TAB: MoveEdit(shift ? MoveLeft : MoveRight); break;
    default: break;
    }
}

void YSAGridWindow::OnWindowGroup163Code8(YWSWindow* window, uint8_t direction, float, float, int32_t)
{
    if (window != m_pWindow)
        return;
    switch (direction)
    {
    case 0: _ScrollBy(Vertical, -1, false); break;
    case 1: _ScrollBy(Vertical, 1, false); break;
    case 2: _ScrollBy(Horizontal, -1, false); break;
    case 3: _ScrollBy(Horizontal, 1, false); break;
    default: break;
    }
}

// ---- editing ----

bool YSAGridWindow::BeginEdit(uint16_t rowId, uint16_t columnId)
{
    // Refusing here leaves selection and scroll positions untouched. The steps below find the
    // cell's rectangle in client coordinates, scroll it into view, choose the start text and open
    // the editor last, since the handlers for a moved bar end an open edit.
    if (m_pModel == nullptr || m_pEditor == nullptr)
        return false;
    YSAGridModel& grid = *m_pModel;
    const YSAGridColumn* column = grid.FindColumn(columnId);
    if (!IsEditable(column) || grid.FindRow(rowId) == nullptr)
        return false;
    grid.ClearRowSelection();
    grid.ClearColumnSelection();

    float left = 0, right = 0, top = 0, bottom = 0;
    grid.GetColumnExtent(columnId, &left, &right);
    grid.GetRowExtent(rowId, &top, &bottom);
    float frozenRight = 0;
    bool afterFrozen = false;
    const uint16_t frozen = grid.GetFrozenColumn();
    float frozenLeft = 0;
    if (grid.FindColumn(frozen) != nullptr && grid.GetColumnExtent(frozen, &frozenLeft, &frozenRight))
        afterFrozen = grid.GetColumnIndex(frozen) < grid.GetColumnIndex(columnId);
    int32_t horizontal = grid.GetHorizontalScrollPos();
    int32_t vertical = grid.GetVerticalScrollPos();
    // A column that ends within the frozen area does not scroll, so its extent is a client
    // position already; others are shifted by the scroll position. Either way the editor sits one
    // pixel inside the cell.
    if (left >= 0 && frozenRight >= right)
    {
        left += 1;
        right -= 1;
    }
    else
    {
        left = left - static_cast<float>(horizontal) + 1;
        right = right - static_cast<float>(horizontal) - 1;
    }
    top = top - static_cast<float>(vertical) + 1;
    bottom = bottom - static_cast<float>(vertical) - 1;

    float w = 0, h = 0;
    GetClientSize(&w, &h);
    const float rowHeight = grid.GetRowHeight();
    if (grid.IsSummaryRowShown())
        h -= rowHeight;

    // Into view: under the frozen area, within the client.
    if (afterFrozen)
    {
        if (frozenRight > left)
        {
            // The column starts under the frozen area. With frozenRight 120 and left 90, the bar
            // goes back by 30 and the rectangle moves right by 30, so the two stay in step.
            const int32_t d = static_cast<int32_t>(frozenRight - left);
            grid.SetHorizontalScrollPos(horizontal - d);
            left += static_cast<float>(d);
            right += static_cast<float>(d);
        }
        else if (right > w)
        {
            // A column that fits beside the frozen area is aligned at its right end, a wider one
            // at its left. With a client of 400, frozenRight 120 and a column of width 100 at 351
            // to 449, 280 > 100 holds, so it scrolls by 49 to 302 to 400.
            const float d = w - frozenRight > static_cast<float>(column->width) ? right - w : left - frozenRight;
            grid.SetHorizontalScrollPos(horizontal + static_cast<int32_t>(d));
            left -= d;
            right -= d;
        }
    }
    else if (right > w)
    {
        // No scrolling is tried for a column that does not follow a frozen one. MoveEdit then goes
        // on to another cell.
        return false;
    }
    if (rowHeight > top)
    {
        // The header row covers the top rowHeight pixels. With height 20 and the bar at 50, a row
        // at 58 has top 9, so d is 11, the bar goes to 39 and top becomes 20.
        const float d = rowHeight - top;
        grid.SetVerticalScrollPos(vertical - static_cast<int32_t>(d));
        top += d;
        bottom += d;
    }
    else if (bottom > h)
    {
        const float d = bottom - h;
        grid.SetVerticalScrollPos(vertical + static_cast<int32_t>(d));
        top -= d;
        bottom -= d;
    }

    std::wstring text;
    YSAGridCallback* owner = grid.GetCallback();
    // The owner's text wins. Otherwise the cell's own text is used, and the two plain result
    // pictures become words, because the text behind a picture is not what the cell shows.
    if (owner == nullptr || !owner->GetCellEditText(m_pWindow, rowId, columnId, &text))
    {
        grid.GetCellText(rowId, columnId, &text);
        uint32_t code = 0;
        grid.GetCellImage(rowId, columnId, &code);
        if (code == CODE_CORRECT)
            text = L"Correct";
        else if (code == CODE_INCORRECT)
            text = L"Incorrect";
    }
    if (text == L"--")
        text.clear();
    m_pEditor->Open(left, top, right, bottom, text.c_str(), columnId, rowId, column->type, &column->choices);
    _RefreshState();
    Invalidate();
    if (owner != nullptr)
        owner->OnCellEditStateChanged(m_pWindow, true, rowId, columnId);
    return true;
}

void YSAGridWindow::EndEdit(bool cancel)
{
    // Close hides the control, whose events can lead back here before Close has returned;
    // m_bEnding turns that second entry away.
    if (m_pEditor == nullptr || m_bEnding)
        return;
    // What the edit was, before closing resets it: the window system may
    // report the control's hiding now or later, and the edit is reported
    // here, once, either way.
    const uint16_t row = m_pEditor->GetRow();
    const uint16_t column = m_pEditor->GetColumn();
    const bool changed = !cancel && row != YSA_GRID_NONE && m_pEditor->IsModified();
    const std::wstring text = m_pEditor->GetCurrentText();
    m_bEnding = true;
    m_pEditor->Close(cancel);
    m_bEnding = false;
    if (row != YSA_GRID_NONE)
    {
        _RefreshState();
        Invalidate();
    }
    YSAGridCallback* owner = m_pModel != nullptr ? m_pModel->GetCallback() : nullptr;
    if (owner == nullptr)
        return;
    // The new text goes out before the state change, so the owner has it when it hears that
    // editing ended. The state change is sent even if no edit was open, then with YSA_GRID_NONE as
    // the row.
    if (changed)
        owner->OnCellEdited(m_pWindow, row, column, text.c_str());
    owner->OnCellEditStateChanged(m_pWindow, false, row, column);
}

// Commits the edit and opens one in a neighbouring cell, going on in the same direction until an
// editor control has the focus. Up and down wrap into the previous or next navigable column, left
// and right into the row above or below. Past the ends the selection is cleared and no edit is
// opened.
void YSAGridWindow::MoveEdit(uint32_t direction)
{
    if (m_pModel == nullptr || m_pEditor == nullptr)
        return;
    YSAGridModel& grid = *m_pModel;
    const int32_t count = grid.GetRowCount();
    const std::vector<uint16_t>& order = grid.GetColumnOrder();
    const int32_t columns = static_cast<int32_t>(order.size());
    auto navigable = [&](int32_t index) { return IsNavigable(grid.FindColumn(grid.GetColumnIdAt(index))); };
    // Both searches leave out the index they start from and give -1 for none, so previous(columns)
    // finds the last navigable column.
    auto next = [&](int32_t from) {
        for (int32_t i = from + 1; i < columns; ++i)
            if (navigable(i))
                return i;
        return -1;
    };
    auto previous = [&](int32_t from) {
        for (int32_t i = std::min(from, columns) - 1; i >= 0; --i)
            if (navigable(i))
                return i;
        return -1;
    };
    // Read before the loop, because EndEdit resets the editor's row and column.
    int32_t rowIndex = grid.GetRowIndex(m_pEditor->GetRow());
    int32_t columnIndex = grid.GetColumnIndex(m_pEditor->GetColumn());
    for (;;)
    {
        EndEdit(false);
        switch (direction)
        {
        case MoveUp:
            if (rowIndex == 1)
            {
                rowIndex = count - 1;
                columnIndex = previous(columnIndex);
            }
            else
            {
                --rowIndex;
            }
            break;
        case MoveDown:
            // With rows 1 to 9 under the header, Down from row 9 goes to row 1 of the next
            // navigable column. From the last such column next gives -1, which ends the loop.
            if (rowIndex == count - 1)
            {
                rowIndex = 1;
                columnIndex = next(columnIndex);
            }
            else
            {
                ++rowIndex;
            }
            break;
        case MoveLeft:
        {
            const int32_t before = previous(columnIndex);
            if (before == -1)
            {
                columnIndex = previous(columns);
                --rowIndex;
            }
            else
            {
                columnIndex = before;
            }
            break;
        }
        case MoveRight:
        {
            const int32_t after = next(columnIndex);
            if (after == -1)
            {
                // Starts looking at index 1, past the row-header column.
                columnIndex = next(0);
                ++rowIndex;
            }
            else
            {
                columnIndex = after;
            }
            break;
        }
        default:
            return;
        }
        if (rowIndex <= 0 || rowIndex >= count || columnIndex == -1)
            break;
        BeginEdit(grid.GetRowIdAt(rowIndex), grid.GetColumnIdAt(columnIndex));
        // The control is asked instead of BeginEdit's result: an edit that opened without the
        // focus is closed by the next turn's EndEdit, and the search goes on.
        YWSWindow* control = m_pEditor->GetActiveControl();
        if (control != nullptr && control->IsVisible() && control->HasFocus())
            return;
    }
    grid.ClearSelection();
}

bool YSAGridWindow::IsEditing(uint16_t rowId, uint16_t columnId) const
{
    return m_pEditor != nullptr && m_pEditor->GetRow() == rowId && m_pEditor->GetColumn() == columnId;
}

// False without an editor, and *out is then left as it was.
bool YSAGridWindow::GetEditBox(YWSWindow** out) const
{
    return m_pEditor != nullptr && m_pEditor->GetEditBox(out);
}

bool YSAGridWindow::GetDropDown(YWSWindow** out) const
{
    return m_pEditor != nullptr && m_pEditor->GetDropDown(out);
}
