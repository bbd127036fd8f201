// Moving through the gradebook: the grid's callbacks that select and open
// rows and columns and ask for the matching panel, the back and next
// history with its view records, and the refresh after an import.
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YSAGridWindow.h"
#include "YSAPanelSet.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Each history list keeps this many views; the oldest goes first.
constexpr size_t kHistoryLimit = 100;

// The -1 for an absent object lets two absent objects compare equal, which NavigateHistory needs
// when it compares a record without a session with a view without one. View records use the same
// -1 for nothing recorded.
int32_t IdOf(YVMClass* owner)
{
    return owner != nullptr ? owner->GetID() : -1;
}

int32_t IdOf(YVMSession* session)
{
    return session != nullptr ? session->GetID() : -1;
}

// Compares ids, not pointers, so another object that stands for the same class member still
// matches. The key need not be a grid column: OnColumnHeaderDoubleClick passes the session
// drop-down's map and gets an item id back. Null or not found gives YWS_ID_NONE.
template <class Map, class Object> uint16_t ColumnOfId(const Map& columns, Object* wanted)
{
    if (wanted == nullptr)
        return YWS_ID_NONE;
    for (const auto& [column, object] : columns)
        if (!object.IsNull() && object->GetID() == wanted->GetID())
            return column;
    return YWS_ID_NONE;
}

// A day has no id of its own, so its column is found by comparing calendar days through
// IsSameDate.
uint16_t DateColumn(const std::map<uint16_t, YOS_SYSTEM_TIME>& columns, const YOS_SYSTEM_TIME& date)
{
    for (const auto& [column, day] : columns)
        if (IsSameDate(day, date))
            return column;
    return YWS_ID_NONE;
}
} // namespace

// The gate of the grid callbacks. True also means that m_pGridWindow is set, which is why the
// callbacks use it afterwards without a check of their own.
bool YSAGradebookWindow::_IsOwnGrid(YWSWindow* window) const
{
    return window != nullptr && m_pGridWindow != nullptr && window == m_pGridWindow->GetWindow();
}

void YSAGradebookWindow::ShowPanel(const YSA_PANEL_REQUEST& request)
{
    // Stored before any return below, so the request counts as the last one even when a hook takes
    // it or no panels exist. The reactions to model changes repeat m_lastPanel to bring the panel
    // up to date.
    m_lastPanel = request;
    // An installed hook replaces the panels completely; nothing below runs for it.
    if (m_panelHook)
    {
        m_panelHook(request);
        return;
    }
    if (m_pPanels == nullptr)
        return;
    // A request without an owner means the shown class. Both can be null in the class list: the
    // class panel is then skipped, while the date and student panels are handed the null owner.
    YVMClass* owner = !request.owner.IsNull() ? request.owner.Get() : m_oClass.Get();
    switch (request.kind)
    {
    case YSAPanelKind::Class:
        if (owner != nullptr)
            m_pPanels->ShowClass(owner, nullptr);
        break;
    case YSAPanelKind::Date:
    case YSAPanelKind::Attendance:
    {
        // A day missing from the date list still gets its panel, with an empty session list. Date
        // and attendance differ only in the last argument.
        const YSA_DATE_ITEM* item = FindDateItem(request.date);
        m_pPanels->ShowDate(owner, request.date,
                            item != nullptr ? item->sessions : std::vector<YDKPtr<YVMSession>>(),
                            request.kind == YSAPanelKind::Attendance);
        break;
    }
    case YSAPanelKind::Session:
        if (!request.session.IsNull())
            m_pPanels->ShowSession(request.session);
        break;
    case YSAPanelKind::Student:
        if (!request.student.IsNull())
            m_pPanels->ShowStudent(request.student, owner);
        break;
    case YSAPanelKind::Question:
        if (!request.question.IsNull())
            m_pPanels->ShowQuestion(request.question);
        break;
    case YSAPanelKind::StudentResponse:
        if (!request.question.IsNull() && !request.student.IsNull())
            m_pPanels->ShowStudentResponse(request.question, request.student, request.columnTitle);
        break;
    default:
        break;
    }
}

// A null question stands for the whole row of a student and a null student for the whole column of
// a question, as the header double clicks pass them; a cell double click passes both.
void YSAGradebookWindow::EditStudentResponses(YVMQuestion* question, YVMStudent* student)
{
    EndCellEdit();
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The responses of question %d, student %d are edited",
            question != nullptr ? question->GetID() : -1, student != nullptr ? student->GetID() : -1);
    if (m_responseEditorHook)
        m_responseEditorHook(question, student);
    else
        DefaultEditStudentResponses(question, student);
}

void YSAGradebookWindow::ClearGridSelection()
{
    if (m_pGridWindow == nullptr)
        return;
    m_pGridWindow->GetGrid().ClearSelection();
    m_pGridWindow->GetWindow()->Invalidate(1, nullptr);
}

void YSAGradebookWindow::EndCellEdit()
{
    // The grid hides the editor and reports the edit once.
    if (m_pGridWindow != nullptr && (!m_oCellEditor.IsNull() || !m_oCellListEditor.IsNull()))
        m_pGridWindow->EndEdit(false);
    // The grid's report of the closed edit reaches OnCellEditStateChanged, which drops these
    // references too. Dropping them here as well makes sure that no edit counts as open once this
    // method returns.
    m_oCellEditor.Release();
    m_oCellListEditor.Release();
}

// Follows the drop-down's current choice, not m_oSession. An entry that stands for no session is
// not in m_sessionByItem and gives a null pointer.
YDKPtr<YVMSession> YSAGradebookWindow::_DropDownSession()
{
    if (m_oSessionDropDown.IsNull())
        return YDKPtr<YVMSession>();
    const auto found = m_sessionByItem.find(m_oSessionDropDown->GetSelection());
    return found != m_sessionByItem.end() ? found->second : YDKPtr<YVMSession>();
}

// Grid callbacks.

void YSAGradebookWindow::OnRowHeaderDoubleClick(YWSWindow* window, uint16_t rowId)
{
    if (!_IsOwnGrid(window))
        return;
    // The levels used throughout: 1 lists the classes, 2 shows a class by days, 3 a day by
    // sessions, 4 a session by questions. A header double click goes one level deeper, or opens
    // the response editor at level 4.
    const int32_t level = GetViewLevel();
    if (level == 1)
    {
        m_nSelectedStudentRow = -1;
        // A class opens only while the drop-down lists it too, since the view and the drop-down
        // must show the same choice.
        const auto found = m_classByRow.find(rowId);
        // The temporary pointer holds the class during the call, whatever SelectView does to the
        // row map that found points into. The first flag is true where the user opens a view and
        // false when NavigateHistory does.
        if (found != m_classByRow.end() && m_itemByClass.count(found->second->GetID()) != 0)
            SelectView(YDKPtr<YVMClass>(found->second), nullptr, nullptr, true, false);
    }
    else if (level == 4)
    {
        const auto found = m_studentByRow.find(rowId);
        // The editor opens for one student, so a selection of several rows does nothing here.
        if (found != m_studentByRow.end() && m_pGridWindow->GetGrid().GetSelectedRowCount() == 1)
            EditStudentResponses(nullptr, found->second);
    }
}

void YSAGradebookWindow::OnColumnHeaderDoubleClick(YWSWindow* window, uint16_t columnId)
{
    if (!_IsOwnGrid(window))
        return;
    switch (GetViewLevel())
    {
    case 2:
    {
        const auto found = m_dateByColumn.find(columnId);
        if (found == m_dateByColumn.end() || FindDateItem(found->second) == nullptr)
            return;
        // A copy, because SelectView receives its address and must not depend on an entry of
        // m_dateByColumn that a new view may drop.
        const YOS_SYSTEM_TIME date = found->second;
        SelectView(YDKPtr<YVMClass>(m_oClass), &date, nullptr, true, false);
        break;
    }
    case 3:
    {
        const auto found = m_sessionByColumn.find(columnId);
        // The session must still be an entry of its drop-down; ColumnOfId searches the items here,
        // not the columns.
        if (found == m_sessionByColumn.end() || ColumnOfId(m_sessionByItem, found->second.Get()) == YWS_ID_NONE)
            return;
        const YOS_SYSTEM_TIME date = m_oDate;
        SelectView(YDKPtr<YVMClass>(m_oClass), &date, YDKPtr<YVMSession>(found->second), true, false);
        break;
    }
    case 4:
    {
        const auto found = m_questionByColumn.find(columnId);
        if (found != m_questionByColumn.end() && m_pGridWindow->GetGrid().GetSelectedColumnCount() == 1)
            EditStudentResponses(found->second, nullptr);
        break;
    }
    default:
        break;
    }
}

bool YSAGradebookWindow::_ClassChosen() const
{
    // Three states count as no class: no drop-down, nothing selected, and the entry that only
    // invites a choice.
    const uint16_t chosen = m_oClassDropDown.IsNull() ? YWS_ID_NONE : m_oClassDropDown->GetSelection();
    return chosen != YWS_ID_NONE && chosen != m_nChooseClassItem;
}

// A session view's answer cell: its question and student, while a class is chosen.
bool YSAGradebookWindow::_ResponseCell(uint16_t rowId, uint16_t columnId, YDKPtr<YVMQuestion>& question,
                                       YDKPtr<YVMStudent>& student) const
{
    // The two output pointers are written only on success, so a caller must not read them after
    // false. Rows without a student and columns without a question fail the lookups.
    const auto column = m_questionByColumn.find(columnId);
    const auto row = m_studentByRow.find(rowId);
    if (GetViewLevel() != 4 || column == m_questionByColumn.end() || row == m_studentByRow.end() || !_ClassChosen())
        return false;
    question = column->second;
    student = row->second;
    return true;
}

void YSAGradebookWindow::OnCellDoubleClick(YWSWindow* window, uint16_t rowId, uint16_t columnId)
{
    YDKPtr<YVMQuestion> question;
    YDKPtr<YVMStudent> student;
    if (_IsOwnGrid(window) && _ResponseCell(rowId, columnId, question, student))
        EditStudentResponses(question, student);
}

void YSAGradebookWindow::OnCellSelected(YWSWindow* window, uint16_t rowId, uint16_t columnId)
{
    YSA_PANEL_REQUEST request;
    if (!_IsOwnGrid(window) || !_ResponseCell(rowId, columnId, request.question, request.student))
        return;
    request.kind = YSAPanelKind::StudentResponse;
    request.owner = m_oClass;
    request.session = m_oSession;
    request.row = rowId;
    m_pGridWindow->GetGrid().GetHeaderText(columnId, &request.columnTitle);
    ShowPanel(request);
}

void YSAGradebookWindow::OnRowSelected(YWSWindow* window, uint16_t rowId)
{
    if (!_IsOwnGrid(window))
        return;
    // At level 1 this holds a class row despite its name. The id is narrowed to a signed value, so
    // id 40000 is kept as -25536; _RemoveStudentRow narrows its id the same way before comparing,
    // and -1 means no row.
    m_nSelectedStudentRow = static_cast<int16_t>(rowId);
    YSA_PANEL_REQUEST request;
    if (GetViewLevel() == 1)
    {
        const auto found = m_classByRow.find(rowId);
        request.kind = YSAPanelKind::Class;
        request.owner = found != m_classByRow.end() ? found->second : YDKPtr<YVMClass>();
    }
    else
    {
        const auto found = m_studentByRow.find(rowId);
        request.kind = YSAPanelKind::Student;
        request.owner = m_oClass;
        request.student = found != m_studentByRow.end() ? found->second : YDKPtr<YVMStudent>();
        request.row = rowId;
    }
    ShowPanel(request);
    _UpdateCommandStates();
}

void YSAGradebookWindow::OnColumnSelected(YWSWindow* window, uint16_t columnId)
{
    if (!_IsOwnGrid(window))
        return;
    m_nSelectedStudentRow = -1;
    // With several columns selected the panel stays as it is; only the commands are updated.
    if (m_pGridWindow->GetGrid().GetSelectedColumnCount() == 1)
    {
        YSA_PANEL_REQUEST request;
        request.owner = m_oClass;
        const int32_t level = GetViewLevel();
        // The count test comes before the [] access in each branch, because [] on a missing key
        // would add an empty entry to the map. A column that fits no branch, such as a name
        // column, leaves the kind at None and shows no panel.
        if (level == 2 && m_dateByColumn.count(columnId) != 0)
        {
            request.kind = YSAPanelKind::Date;
            request.date = m_dateByColumn[columnId];
        }
        else if (level == 3 && m_sessionByColumn.count(columnId) != 0)
        {
            request.kind = YSAPanelKind::Session;
            request.date = m_oDate;
            request.session = m_sessionByColumn[columnId];
        }
        else if (level == 4 && m_questionByColumn.count(columnId) != 0)
        {
            request.kind = YSAPanelKind::Question;
            request.date = m_oDate;
            request.session = m_oSession;
            request.question = m_questionByColumn[columnId];
        }
        if (request.kind != YSAPanelKind::None)
            ShowPanel(request);
    }
    _UpdateCommandStates();
}

void YSAGradebookWindow::OnSelectionCleared(YWSWindow* window)
{
    if (!_IsOwnGrid(window))
        return;
    // With nothing selected the panel falls back to what surrounds the selection: the session at
    // level 4, the class at levels 2 and 3. The class list has nothing around it, so its info dock
    // is hidden instead.
    const int32_t level = GetViewLevel();
    YSA_PANEL_REQUEST request;
    if (level == 1)
    {
        m_nSelectedStudentRow = -1;
        if (!m_oInfoDock.IsNull() && m_oInfoDock->IsVisible())
        {
            m_oInfoDock->SetVisible(0);
            m_pGridWindow->GetWindow()->Invalidate(2, nullptr);
        }
    }
    else if (level == 4)
    {
        request.kind = YSAPanelKind::Session;
        request.owner = m_oClass;
        request.date = m_oDate;
        request.session = _DropDownSession();
    }
    else
    {
        request.kind = YSAPanelKind::Class;
        request.owner = m_oClass;
    }
    if (request.kind != YSAPanelKind::None)
        ShowPanel(request);
    _UpdateCommandStates();
}

void YSAGradebookWindow::OnCellEditStateChanged(YWSWindow* window, bool editing, uint16_t rowId, uint16_t columnId)
{
    if (!_IsOwnGrid(window))
        return;
    const int32_t level = GetViewLevel();
    if (editing)
    {
        // References from an earlier edit go first. At most one of the two is set afterwards, and
        // while either is set the reactions to model changes hold their work back.
        m_oCellEditor.Release();
        m_oCellListEditor.Release();
        YDKPtr<YWSWindow> box, list;
        if (m_pGridWindow->GetEditBox(&box) && !box.IsNull() && box->IsVisible())
            m_oCellEditor = box;
        else if (m_pGridWindow->GetDropDown(&list) && !list.IsNull() && list->IsVisible())
            m_oCellListEditor = list;
        // Entries 3 and 4 are the last and first name columns. Editing in one of these columns
        // marks the row as selected; editing in any other clears the mark.
        const bool nameColumn = columnId == m_columns[0] || columnId == m_columns[3] || columnId == m_columns[4];
        m_nSelectedStudentRow = nameColumn ? static_cast<int16_t>(rowId) : -1;

        YSA_PANEL_REQUEST request;
        request.owner = m_oClass;
        request.date = m_oDate;
        const auto student = m_studentByRow.find(rowId);
        if (level == 1)
        {
            const auto found = m_classByRow.find(rowId);
            request.kind = YSAPanelKind::Class;
            request.owner = found != m_classByRow.end() ? found->second : YDKPtr<YVMClass>();
        }
        else if (m_sessionByColumn.count(columnId) != 0)
        {
            request.kind = YSAPanelKind::Session;
            request.session = m_sessionByColumn[columnId];
        }
        else if (m_questionByColumn.count(columnId) != 0)
        {
            request.question = m_questionByColumn[columnId];
            request.session = m_oSession;
            // At level 4 the panel needs a student and a chosen class as well. If either is
            // missing the kind stays None and the current panel remains.
            if (level != 4)
                request.kind = YSAPanelKind::Question;
            else if (_ClassChosen() && student != m_studentByRow.end())
            {
                request.kind = YSAPanelKind::StudentResponse;
                request.student = student->second;
                request.row = rowId;
                m_pGridWindow->GetGrid().GetHeaderText(columnId, &request.columnTitle);
            }
        }
        else if (columnId == m_columns[3] || columnId == m_columns[4])
        {
            request.kind = YSAPanelKind::Student;
            request.student = student != m_studentByRow.end() ? student->second : YDKPtr<YVMStudent>();
            request.row = rowId;
        }
        else if (columnId == m_columns[5])
        {
            request.kind = YSAPanelKind::Session;
            request.session = _DropDownSession();
        }
        else if (columnId == m_columns[6])
        {
            // Without a selected date there is no attendance to show, and the request stays at
            // None.
            YOS_SYSTEM_TIME date{};
            if (GetSelectedDate(&date))
            {
                request.kind = YSAPanelKind::Attendance;
                request.date = date;
            }
        }
        if (request.kind != YSAPanelKind::None)
            ShowPanel(request);
    }
    else
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The cell editor of row %u, column %u closed", static_cast<unsigned>(rowId),
                static_cast<unsigned>(columnId));
        // Both references must go before _ShowPendingChanges, which returns at once while either
        // is set; the held changes would otherwise stay hidden.
        m_oCellEditor.Release();
        m_oCellListEditor.Release();
        _ShowPendingChanges();
        YSAGridModel& grid = m_pGridWindow->GetGrid();
        // The changes just shown may have removed the edited row or column, so both are looked up
        // again before one is selected.
        if (grid.FindRow(rowId) != nullptr && grid.FindColumn(columnId) != nullptr)
        {
            if (level == 1 || columnId == m_columns[3] || columnId == m_columns[4])
                grid.SelectRow(rowId, true);
            else
                grid.SelectColumn(columnId, true);
        }
    }
    UpdateEditCommands();
    UpdateAddCommands();
    UpdateReportCommands();
}

void YSAGradebookWindow::OnWindowTextChanged(YWSWindow* window)
{
    // The null test matters: with no editor open Get() is null too, and a null window would
    // otherwise match it.
    if (window != nullptr && window == m_oCellEditor.Get())
        UpdateEditCommands();
}

void YSAGradebookWindow::OnWindowGroup176Code1(YWSWindow* window)
{
    if (window != nullptr && window == m_oCellEditor.Get())
        UpdateEditCommands();
}

// History.

YSA_GRADEBOOK_VIEW_DATA YSAGradebookWindow::CaptureViewState()
{
    // The record keeps ids and dates instead of objects. It therefore holds nothing alive, and
    // ResolveViewData can later tell that a class or session is gone.
    YSA_GRADEBOOK_VIEW_DATA view;
    view.classId = IdOf(m_oClass.Get());
    view.date = m_oDate;
    view.sessionId = IdOf(m_oSession.Get());
    if (m_pGridWindow == nullptr)
        return view;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    const int32_t level = GetViewLevel();
    // Only a single selected row or, failing that, a single selected column is recorded. With two
    // rows and no column selected, the record carries no selection.
    if (grid.GetSelectedRowCount() == 1)
    {
        const uint16_t row = grid.GetSelectedRowAt(0);
        if (level == 1)
        {
            const auto found = m_classByRow.find(row);
            if (found != m_classByRow.end())
                view.selectedRowObject = found->second->GetID();
        }
        else
        {
            const auto found = m_studentByRow.find(row);
            if (found != m_studentByRow.end())
                view.selectedRowObject = found->second->GetID();
        }
    }
    else if (grid.GetSelectedColumnCount() == 1)
    {
        const uint16_t column = grid.GetSelectedColumnAt(0);
        // Column ids are released and given out anew as views change, so a day, session or
        // question column is recorded by what it shows. Only the remaining columns are recorded by
        // their own id.
        if (level == 2 && m_dateByColumn.count(column) != 0)
            view.selectedColumnDate = m_dateByColumn[column];
        else if (level == 3 && m_sessionByColumn.count(column) != 0)
            view.selectedColumnObject = IdOf(m_sessionByColumn[column].Get());
        else if (level == 4 && m_questionByColumn.count(column) != 0 && !m_questionByColumn[column].IsNull())
            view.selectedColumnObject = m_questionByColumn[column]->GetID();
        else
            view.selectedColumnId = static_cast<int16_t>(column);
    }
    const uint16_t sortColumn = grid.GetSortColumn();
    if (sortColumn != YSA_GRID_NONE)
    {
        bool descending = false;
        grid.GetSortDirection(sortColumn, &descending);
        view.sortDescending = descending ? 1 : 0;
        int32_t object = -1;
        YOS_SYSTEM_TIME date{};
        // A column with a sort key is recorded by its object or date, and the -1 in sortColumnId
        // tells RestoreSortColumn to search by that key. Other columns keep their id.
        if (GetColumnSortKey(sortColumn, &object, &date))
        {
            view.sortColumnId = -1;
            view.sortColumnObject = object;
            view.sortColumnDate = date;
        }
        else
            view.sortColumnId = static_cast<int16_t>(sortColumn);
    }
    return view;
}

void YSAGradebookWindow::RecordHistory()
{
    // Must run before the view changes, because it records the view still shown. With 100 records
    // held, the new one makes 101 and the oldest is erased. Opening a view anew also ends the way
    // forward.
    m_backHistory.push_back(CaptureViewState());
    if (m_backHistory.size() > kHistoryLimit)
        m_backHistory.erase(m_backHistory.begin());
    m_forwardHistory.clear();
}

void YSAGradebookWindow::NavigateHistory(bool forward)
{
    // The nearest record is last in the back list and first in the forward list. With A, B behind
    // and C shown, going back puts C at the front of the forward list, takes B and leaves A. Each
    // further round uses up at least one record, so the loop ends.
    for (;;)
    {
        // Ends the edit before the view is captured, since closing it can show held model changes
        // that alter the selection or even the view.
        EndCellEdit();
        std::vector<YSA_GRADEBOOK_VIEW_DATA>& from = forward ? m_forwardHistory : m_backHistory;
        std::vector<YSA_GRADEBOOK_VIEW_DATA>& to = forward ? m_backHistory : m_forwardHistory;
        YSA_GRADEBOOK_VIEW_DATA record;
        YDKPtr<YVMClass> owner;
        YDKPtr<YVMSession> session;
        bool resolved = false;
        if (!from.empty())
        {
            // The view being left goes to the other side.
            if (forward)
                to.push_back(CaptureViewState());
            else
                to.insert(to.begin(), CaptureViewState());
            // The record farthest from the current view is dropped: the first of the back list,
            // the last of the forward list.
            if (to.size() > kHistoryLimit)
                forward ? (void)to.erase(to.begin()) : to.pop_back();
            // Records whose class or session no longer resolves are taken out for good, until one
            // resolves or the list is empty.
            while (!from.empty() && !resolved)
            {
                if (forward)
                {
                    record = from.front();
                    from.erase(from.begin());
                }
                else
                {
                    record = from.back();
                    from.pop_back();
                }
                resolved = ResolveViewData(record, owner, session);
            }
        }
        // Reached with an empty list as well as when no record resolved. Both lists are emptied
        // and the window returns to the view without a class.
        if (!resolved)
        {
            m_backHistory.clear();
            m_forwardHistory.clear();
            SelectView(nullptr, nullptr, nullptr, false, false);
            return;
        }
        ClearGridSelection();
        bool datesLoaded = false;
        YOS_SYSTEM_TIME date{};
        const bool withDate = !IsEmptyDate(record.date);
        if (withDate)
        {
            // FindDateItem searches the dates loaded last, so another class's dates must be read
            // first. The flag then tells SelectView that this is done.
            if (IdOf(owner.Get()) != IdOf(m_oClass.Get()))
            {
                LoadClassDates(owner);
                datesLoaded = true;
            }
            const YSA_DATE_ITEM* item = FindDateItem(record.date);
            date = item != nullptr ? item->date : record.date;
        }
        const bool sameDate = withDate ? IsSameDate(date, m_oDate) : IsEmptyDate(m_oDate);
        // Absent objects compare as -1 on both sides, so two views without a session count as the
        // same. A view can match its record when, for example, a held change has already moved the
        // window there.
        if (IdOf(owner.Get()) == IdOf(m_oClass.Get()) && sameDate && IdOf(session.Get()) == IdOf(m_oSession.Get()))
        {
            // The same view as now: not kept on the other side either.
            if (forward)
                to.pop_back();
            else
                to.erase(to.begin());
            continue;
        }
        // The view is built before the selection is restored, because the row and column ids
        // looked up below belong to the new build.
        SelectView(owner, withDate ? &date : nullptr, session, false, datesLoaded);

        YSAGridModel& grid = m_pGridWindow->GetGrid();
        const int32_t level = GetViewLevel();
        uint16_t column = YWS_ID_NONE, row = YWS_ID_NONE;
        if (level == 4 && record.selectedColumnObject != -1)
        {
            YDKPtr<YVMQuestion> question;
            if (FindQuestionById(m_oSession, record.selectedColumnObject, question))
                column = ColumnOfId(m_questionByColumn, question.Get());
        }
        else if (level == 3 && record.selectedColumnObject != -1)
        {
            YDKPtr<YVMSession> selected;
            if (FindSessionById(m_oClass, record.selectedColumnObject, selected))
                column = ColumnOfId(m_sessionByColumn, selected.Get());
        }
        else if (level == 2 && !IsEmptyDate(record.selectedColumnDate))
            column = DateColumn(m_dateByColumn, record.selectedColumnDate);
        else if (record.selectedColumnId != -1 &&
                 grid.FindColumn(static_cast<uint16_t>(record.selectedColumnId)) != nullptr)
            column = static_cast<uint16_t>(record.selectedColumnId);
        // Class rows are found by id directly, while a student must first be fetched from the vote
        // manager, which may no longer have it. A failed lookup just leaves no row selected.
        if (record.selectedRowObject != -1 && !g_oVoteManager.IsNull())
        {
            if (level == 1)
            {
                const auto found = m_rowByClass.find(record.selectedRowObject);
                if (found != m_rowByClass.end())
                    row = found->second;
            }
            else
            {
                YDKPtr<YVMStudent> student;
                if (g_oVoteManager->GetStudent(record.selectedRowObject, &student) && !student.IsNull())
                    row = GetStudentRow(student);
            }
        }
        // A record carries a row or a column, never both, so this order settles nothing between
        // them; if neither is found again, the selection is cleared.
        if (row != YWS_ID_NONE)
            grid.SelectRow(row, true);
        else if (column != YWS_ID_NONE)
            grid.SelectColumn(column, true);
        else
            ClearGridSelection();
        RestoreSortColumn(record.sortColumnId, record.sortColumnObject, record.sortColumnDate,
                          record.sortDescending != 0);
        UpdateHistoryButtons();
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"History: %ls to view level %d", forward ? L"next" : L"back", level);
        return;
    }
}

void YSAGradebookWindow::RestoreSortColumn(int16_t columnId, int32_t objectId, const YOS_SYSTEM_TIME& date,
                                           bool descending)
{
    if (m_pGridWindow == nullptr)
        return;
    // A -1 becomes 65535 here and is replaced once the object or date below names a column. A
    // column the grid lacks ends the method further down with the sorting untouched.
    uint16_t column = static_cast<uint16_t>(columnId);
    if (columnId == -1 && !m_oClass.IsNull())
    {
        const int32_t level = GetViewLevel();
        if (level == 4 && objectId != -1)
        {
            YDKPtr<YVMQuestion> question;
            if (FindQuestionById(m_oSession, objectId, question))
                column = ColumnOfId(m_questionByColumn, question.Get());
        }
        else if (level == 3 && objectId != -1)
        {
            YDKPtr<YVMSession> session;
            if (FindSessionById(m_oClass, objectId, session))
                column = ColumnOfId(m_sessionByColumn, session.Get());
        }
        else if (level == 2 && !IsEmptyDate(date))
            column = DateColumn(m_dateByColumn, date);
    }
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    if (column == YSA_GRID_NONE || grid.FindColumn(column) == nullptr)
        return;
    grid.SetSortDescending(descending);
    grid.SortByColumn(column, descending);
    m_pGridWindow->GetWindow()->Invalidate(1, nullptr);
}

void YSAGradebookWindow::RefreshAfterImport()
{
    if (m_pGridWindow == nullptr)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    // Taken before the columns are removed, since the sort key is read from the present sort
    // column. Only the sort fields are used afterwards; the selection is not restored.
    const YSA_GRADEBOOK_VIEW_DATA sort = CaptureViewState();
    if (!m_oClass.IsNull())
    {
        // In a class's view the columns of the view and the two name columns go, and the other
        // fixed columns stay. The class list drops all its columns.
        RemoveViewColumns();
        grid.RemoveColumn(m_columns[3]);
        grid.RemoveColumn(m_columns[4]);
    }
    else
        grid.RemoveAllColumns();
    UpdateView(true);
    RestoreSortColumn(sort.sortColumnId, sort.sortColumnObject, sort.sortColumnDate, sort.sortDescending != 0);
}

int32_t YSAGradebookWindow::FinalizeImportClasses()
{
    FillClassList();
    // The drop-down is refilled in either case, but the grid is built again only when no class is
    // open. An open class keeps its grid, selection and sorting.
    if (m_oClass.IsNull())
        RefreshAfterImport();
    return 1;
}

// The pointer must have been a YSAGradebookWindow pointer when it became void, as the cast back
// checks nothing. Null gives 0 and does nothing.
int32_t YSAFinalizeImportClasses(void* window)
{
    if (window != nullptr)
        return static_cast<YSAGradebookWindow*>(window)->FinalizeImportClasses();
    return 0;
}
