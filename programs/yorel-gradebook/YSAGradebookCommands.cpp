// What the selection holds for each command: the selected class, student,
// date, session and question per view, the collections for exports and
// reports, the enabled state of every command, the clipboard (the cell
// editor's text, and students between classes) and the grid's context menu.
#include <cstring>

#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YSAGridWindow.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSEditText.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// An absent window table gives YWS_ID_NONE, the same value callers must expect for "no such item".
// They test for it before they use the id, so commands can be asked about before the window system
// is up.
uint16_t CommandItem(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

// The result is null both without a window system and when the clipboard cannot be had. The
// Release after a failed call makes sure that no half-filled pointer reaches the caller, so one
// IsNull test is enough.
YDKPtr<YWSDataObject> Clipboard()
{
    YDKPtr<YWSDataObject> board;
    if (g_oWindowSystem.IsNull() || !g_oWindowSystem->GetClipboard(&board))
        board.Release();
    return board;
}

// Null for a missing box as well as for a window that does not offer the edit interface, so a
// caller may pass m_oCellEditor without testing it first.
YDKPtr<YWSEditText> EditText(YWSWindow* box)
{
    YDKPtr<YWSEditText> text;
    if (box == nullptr || !box->QueryInterface(IID_YWSEditText, reinterpret_cast<void**>(text.Receive())))
        text.Release();
    return text;
}
} // namespace

// Selection queries.

template <class Map> uint16_t YSAGradebookWindow::_OneSelectedColumn(const Map& columns) const
{
    if (m_pGridWindow == nullptr)
        return YWS_ID_NONE;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    // YWS_ID_NONE stands for "none yet" here and for "not exactly one" in the result. With columns
    // 5 and 7 selected, the walk keeps 5, meets 7 and gives YWS_ID_NONE; with 7 alone it gives 7.
    // Commands on a single date, session or question therefore stay off while several are
    // selected.
    uint16_t found = YWS_ID_NONE;
    for (const auto& entry : columns)
        if (grid.IsColumnSelected(entry.first))
        {
            if (found != YWS_ID_NONE)
                return YWS_ID_NONE;
            found = entry.first;
        }
    return found;
}

// At level 1 the grid's rows are classes, so the selected row decides. At the other levels the
// class is the one the view shows, m_oClass, whatever rows are selected, and it may be null.
YDKPtr<YVMClass> YSAGradebookWindow::GetSelectedClass()
{
    if (GetViewLevel() != 1)
        return m_oClass;
    // The cast turns -1, "no row", into 65535, which could be looked up like a real id. The test
    // against -1 in the next line is what keeps such a hit from being used.
    const auto found = m_classByRow.find(static_cast<uint16_t>(m_nSelectedStudentRow));
    return m_nSelectedStudentRow != -1 && found != m_classByRow.end() ? found->second : YDKPtr<YVMClass>();
}

// At level 1 a row id belongs to a class, so it must not be looked up among the students. A row
// without a student, such as one missing from m_studentByRow, gives null too.
YDKPtr<YVMStudent> YSAGradebookWindow::GetSelectedStudent()
{
    if (GetViewLevel() == 1 || m_nSelectedStudentRow == -1)
        return YDKPtr<YVMStudent>();
    const auto found = m_studentByRow.find(static_cast<uint16_t>(m_nSelectedStudentRow));
    return found != m_studentByRow.end() ? found->second : YDKPtr<YVMStudent>();
}

// The date comes from the one selected date column at level 2 and from the date drop-down at
// levels 3 and 4; level 1 has none. `date` is written only when the result is true, so a caller's
// preset value survives a false one.
bool YSAGradebookWindow::GetSelectedDate(YOS_SYSTEM_TIME* date)
{
    const int32_t level = GetViewLevel();
    if (level == 2)
    {
        const uint16_t column = _OneSelectedColumn(m_dateByColumn);
        if (column == YWS_ID_NONE)
            return false;
        *date = m_dateByColumn[column];
        return true;
    }
    if (level < 3 || m_oDateDropDown.IsNull())
        return false;
    // The drop-down's selection is an item id; an entry that stands for no date is missing from
    // the map and counts as no selection.
    const auto found = m_dateByItem.find(m_oDateDropDown->GetSelection());
    if (found == m_dateByItem.end())
        return false;
    *date = found->second.date;
    return true;
}

// At level 3 sessions are columns and exactly one must be selected. At level 4 the columns are
// questions, so the session is the drop-down's and does not depend on the grid's selection.
YDKPtr<YVMSession> YSAGradebookWindow::GetSelectedSession()
{
    const int32_t level = GetViewLevel();
    if (level == 3)
    {
        const uint16_t column = _OneSelectedColumn(m_sessionByColumn);
        return column != YWS_ID_NONE ? m_sessionByColumn[column] : YDKPtr<YVMSession>();
    }
    return level == 4 ? _DropDownSession() : YDKPtr<YVMSession>();
}

YDKPtr<YVMQuestion> YSAGradebookWindow::GetSelectedQuestion()
{
    if (GetViewLevel() != 4)
        return YDKPtr<YVMQuestion>();
    const uint16_t column = _OneSelectedColumn(m_questionByColumn);
    return column != YWS_ID_NONE ? m_questionByColumn[column] : YDKPtr<YVMQuestion>();
}

bool YSAGradebookWindow::HasSelectedColumns()
{
    if (m_pGridWindow == nullptr)
        return false;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    // Generic over the map, because the date and session maps differ in their value type while
    // only the column id matters here. Unlike _OneSelectedColumn, several selected columns also
    // count.
    const auto any = [&grid](const auto& columns) {
        for (const auto& entry : columns)
            if (grid.IsColumnSelected(entry.first))
                return true;
        return false;
    };
    switch (GetViewLevel())
    {
    case 2:
        return any(m_dateByColumn);
    case 3:
        return any(m_sessionByColumn);
    case 4:
        // At level 4 the whole view belongs to one session, so this is true without any selected
        // column. CollectSessions relies on it to reach the drop-down's session through
        // CollectColumnSessions.
        return true;
    default:
        return false;
    }
}

// Selected rows at level 1 are classes and do not count. DeleteSelection uses this to choose
// between deleting a student and deleting what a column stands for.
bool YSAGradebookWindow::HasSelectedStudentRows()
{
    return GetViewLevel() != 1 && m_pGridWindow != nullptr && m_pGridWindow->GetGrid().GetSelectedRowCount() > 0;
}

std::vector<YDKPtr<YVMStudent>> YSAGradebookWindow::GetSelectedClassStudents()
{
    const YDKPtr<YVMClass> owner = GetSelectedClass();
    return owner.IsNull() ? std::vector<YDKPtr<YVMStudent>>() : YSAStudentsOf(owner);
}

// Looks at the current class, not at a selected class row: at level 1 it is false even when the
// selected class has students. AddSession tests it again before it opens its dialog.
bool YSAGradebookWindow::SelectedClassHasStudents()
{
    return GetViewLevel() != 1 && !YSAStudentsOf(GetCurrentClass()).empty();
}

// Collections.

void YSAGradebookWindow::CollectStudents(std::vector<YDKPtr<YVMStudent>>& list, bool wholeClass)
{
    // `wholeClass` overrides the selection; without it, selected rows narrow the list and no
    // selected row means the whole class. The students are appended, so `list` keeps what it held.
    if (!wholeClass && HasSelectedStudentRows())
    {
        YSAGridModel& grid = m_pGridWindow->GetGrid();
        // The order is that of m_rowByStudent, not the order of the rows on screen. Both row maps
        // must be kept in step, since operator[] on m_studentByRow would add an empty entry for a
        // row it does not know.
        for (const auto& [id, row] : m_rowByStudent)
            if (grid.IsRowSelected(row))
                list.push_back(m_studentByRow[row]);
        return;
    }
    for (const YDKPtr<YVMStudent>& student : GetSelectedClassStudents())
        list.push_back(student);
}

// A class wins over a student. The student's classes are taken when no class is in view, so a
// student picked there can bring several classes, and with neither of them `list` stays as it was.
void YSAGradebookWindow::CollectClasses(std::vector<YDKPtr<YVMClass>>& list)
{
    const YDKPtr<YVMClass> owner = GetSelectedClass();
    if (!owner.IsNull())
    {
        list.push_back(owner);
        return;
    }
    const YDKPtr<YVMStudent> student = GetSelectedStudent();
    if (!student.IsNull())
        for (const YDKPtr<YVMClass>& other : YSAClassesOf(student))
            list.push_back(other);
}

void YSAGradebookWindow::CollectSessions(std::vector<YDKPtr<YVMSession>>& list)
{
    // Selected columns narrow the result; otherwise the view's level decides in
    // CollectClassSessions. Without columns or a class nothing is added.
    if (HasSelectedColumns())
    {
        CollectColumnSessions(list);
        return;
    }
    const YDKPtr<YVMClass> owner = GetSelectedClass();
    if (!owner.IsNull())
        CollectClassSessions(owner, list);
}

void YSAGradebookWindow::CollectColumnSessions(std::vector<YDKPtr<YVMSession>>& list)
{
    if (m_pGridWindow == nullptr)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    switch (GetViewLevel())
    {
    case 2:
        // One date column stands for all sessions of its day: two selected days with 2 and 3
        // sessions add 5. A date without an item, or with an item that has no sessions, adds
        // nothing.
        for (const auto& [column, date] : m_dateByColumn)
            if (grid.IsColumnSelected(column))
                if (const YSA_DATE_ITEM* item = FindDateItem(date))
                    for (const YDKPtr<YVMSession>& session : item->sessions)
                        list.push_back(session);
        break;
    case 3:
        for (const auto& [column, session] : m_sessionByColumn)
            if (grid.IsColumnSelected(column))
                list.push_back(session);
        break;
    case 4:
    {
        const YDKPtr<YVMSession> session = GetSelectedSession();
        if (!session.IsNull())
            list.push_back(session);
        break;
    }
    default:
        break;
    }
}

void YSAGradebookWindow::CollectClassSessions(YVMClass* owner, std::vector<YDKPtr<YVMSession>>& list)
{
    // The deeper the view, the narrower the result: level 4 gives the drop-down's session, level 3
    // the sessions of the chosen day, other levels every session of `owner`. `owner` is read only
    // in that last case.
    const int32_t level = GetViewLevel();
    if (level == 4)
    {
        const YDKPtr<YVMSession> session = GetSelectedSession();
        if (!session.IsNull())
            list.push_back(session);
    }
    else if (level == 3)
    {
        YOS_SYSTEM_TIME date{};
        if (GetSelectedDate(&date))
            if (const YSA_DATE_ITEM* item = FindDateItem(date))
                for (const YDKPtr<YVMSession>& session : item->sessions)
                    list.push_back(session);
    }
    else
        for (const YDKPtr<YVMSession>& session : YSASessionsOf(owner))
            list.push_back(session);
}

// Command states.

void YSAGradebookWindow::_EnableCommand(const wchar_t* menuItem, uint16_t button, bool enable)
{
    // The menu and the toolbar are set separately, as either may be absent, and a command without
    // a button passes YWS_ID_NONE for it. Both always get the same state, so they cannot disagree
    // after this call.
    const uint16_t item = CommandItem(menuItem);
    if (!m_oMenu.IsNull() && item != YWS_ID_NONE)
        m_oMenu->EnableItem(item, enable ? 1 : 0);
    if (!m_oEditToolbar.IsNull() && button != YWS_ID_NONE)
        m_oEditToolbar->EnableItem(button, enable ? 1 : 0);
}

bool YSAGradebookWindow::IsMenuItemEnabled(const wchar_t* name)
{
    const uint16_t item = CommandItem(name);
    return !m_oMenu.IsNull() && item != YWS_ID_NONE && m_oMenu->IsItemEnabled(item) != 0;
}

bool YSAGradebookWindow::IsToolbarItemEnabled(const wchar_t* name)
{
    const uint16_t item = CommandItem(name);
    // The back and next buttons sit on the navigation toolbar and the others on the edit toolbar,
    // so the bar has to be chosen by id before its item can be asked.
    YWSWindow* bar = item == m_nButtonBack || item == m_nButtonNext ? m_oNavigationToolbar.Get() : m_oEditToolbar.Get();
    return bar != nullptr && item != YWS_ID_NONE && bar->IsItemEnabled(item) != 0;
}

void YSAGradebookWindow::UpdateAddCommands()
{
    _EnableCommand(L"MENU_ITEM_ADD_CLASS", m_nButtonAddClass, true);
    // A student can be added to an empty class, but a session needs a class that already has
    // students, hence the two different tests.
    _EnableCommand(L"MENU_ITEM_ADD_STUDENT", m_nButtonAddStudent, HasCurrentClass());
    _EnableCommand(L"MENU_ITEM_ADD_SESSION", m_nButtonAddSession, SelectedClassHasStudents());
}

void YSAGradebookWindow::UpdateEditCommands()
{
    _EnableCommand(L"MENU_ITEM_CUT", m_nButtonCut, CanCut());
    _EnableCommand(L"MENU_ITEM_COPY", m_nButtonCopy, CanCopy());
    _EnableCommand(L"MENU_ITEM_DELETE", m_nButtonDelete, CanDelete());
    // Kept apart from the other edit commands so that Copy and Paste can refresh this state alone
    // after they touch the clipboard.
    UpdatePasteCommands();
}

void YSAGradebookWindow::UpdatePasteCommands()
{
    _EnableCommand(L"MENU_ITEM_PASTE", m_nButtonPaste, CanPaste());
}

void YSAGradebookWindow::UpdateFileCommands()
{
    const bool selectedClass = !GetSelectedClass().IsNull();
    _EnableCommand(L"MENU_ITEM_IMPORT_CLASSES", YWS_ID_NONE, true);
    _EnableCommand(L"MENU_ITEM_EXPORT_CLASSES", YWS_ID_NONE, selectedClass);
    _EnableCommand(L"MENU_ITEM_IMPORT_STUDENTS", YWS_ID_NONE, selectedClass);
    // This also needs m_oClass, so a class row selected at level 1 is not enough where no class is
    // in view, and an empty class leaves nothing to export.
    _EnableCommand(L"MENU_ITEM_EXPORT_STUDENTS", YWS_ID_NONE,
                   !m_oClass.IsNull() && !GetSelectedClassStudents().empty());
    _EnableCommand(L"MENU_ITEM_EXPORT_SESSIONS", YWS_ID_NONE, !GetSelectedSession().IsNull());
}

void YSAGradebookWindow::UpdateReportCommands()
{
    const bool selectedClass = !GetSelectedClass().IsNull();
    _EnableCommand(L"MENU_ITEM_REPORT_CLASS", YWS_ID_NONE, selectedClass);
    _EnableCommand(L"MENU_ITEM_REPORT_STUDENT", YWS_ID_NONE, selectedClass && !GetSelectedStudent().IsNull());
}

// Each state is worked out afresh from the selection, the open editor and the clipboard, so this
// has to run after any of them changes; _ShowOwnEdit ends with it.
void YSAGradebookWindow::_UpdateCommandStates()
{
    UpdateHistoryButtons();
    UpdateAddCommands();
    UpdateEditCommands();
    UpdateFileCommands();
    UpdateReportCommands();
}

// The clipboard.

std::wstring YSAGradebookWindow::GetEditorSelection()
{
    const YDKPtr<YWSEditText> text = EditText(m_oCellEditor);
    int32_t start = 0, end = 0;
    YDKPtr<YOSString> range;
    // An equal start and end is a bare caret and gives an empty text, as does a failed call. Copy
    // reads an empty text as nothing to copy and leaves the clipboard alone.
    if (text.IsNull() || !text->GetTextSelection(&start, &end) || start == end ||
        !text->GetTextRange(start, end, &range))
        return std::wstring();
    return YSAText(range);
}

// An open text editor takes the command for its own text, an open list editor blocks it, and only
// without either does it mean the selected student. CanPaste and CanDelete test in the same order,
// so the keys act on the editor while one is open.
bool YSAGradebookWindow::CanCopy()
{
    if (!m_oCellEditor.IsNull())
        return HasEditorSelection();
    if (!m_oCellListEditor.IsNull())
        return false;
    return !GetSelectedStudent().IsNull();
}

bool YSAGradebookWindow::ClipboardHasText()
{
    const YDKPtr<YWSDataObject> board = Clipboard();
    return !board.IsNull() && board->HasFormat(YWS_DATA_TEXT) != 0;
}

YDKPtr<YVMStudent> YSAGradebookWindow::GetClipboardStudent()
{
    YDKPtr<YVMStudent> student;
    const YDKPtr<YWSDataObject> board = Clipboard();
    if (board.IsNull() || m_nClipboardFormat == 0 || !board->HasFormat(m_nClipboardFormat))
        return student;
    YDKPtr<YOSInterface> data;
    YDKPtr<YOSData> bytes;
    // The clipboard hands out a plain interface, which must also offer YOSData before its size and
    // bytes can be read.
    if (!board->GetData(m_nClipboardFormat, &data) || data.IsNull() ||
        !data->QueryInterface(IID_YOSData, reinterpret_cast<void**>(bytes.Receive())) || bytes.IsNull())
        return student;
    // Any program can fill the clipboard: exactly 4 bytes, a known student,
    // and not an anonymous one.
    if (bytes->GetSize() != sizeof(int32_t) || bytes->GetData() == nullptr)
        return student;
    int32_t id = 0;
    // Copied rather than read through a cast pointer, as the buffer need not be aligned for an
    // int32_t. These are the 4 bytes that Copy wrote from the student's id.
    std::memcpy(&id, bytes->GetData(), sizeof(id));
    if (g_oVoteManager.IsNull() || !g_oVoteManager->GetStudent(id, &student) || student.IsNull() ||
        student->IsHidden())
        student.Release();
    return student;
}

bool YSAGradebookWindow::CanPasteStudent()
{
    const YDKPtr<YVMClass> owner = GetSelectedClass();
    if (owner.IsNull())
        return false;
    const YDKPtr<YVMStudent> student = GetClipboardStudent();
    if (student.IsNull())
        return false;
    YDKPtr<YOSList> members;
    // A class that gives no member list has nobody to be a duplicate of, so any student the
    // clipboard yields may be pasted.
    if (!owner->GetStudents(&members) || members.IsNull())
        return true;
    // Compared by id, not by pointer, so the same student held in another object still counts as a
    // member.
    for (const YDKPtr<YVMStudent>& member : YSAStudentsOf(owner))
        if (member->GetID() == student->GetID())
            return false;
    return true;
}

bool YSAGradebookWindow::CanPaste()
{
    if (!m_oCellEditor.IsNull())
        return ClipboardHasText();
    if (!m_oCellListEditor.IsNull())
        return false;
    return CanPasteStudent();
}

bool YSAGradebookWindow::CanDelete()
{
    if (!m_oCellEditor.IsNull())
        return HasEditorSelection();
    if (!m_oCellListEditor.IsNull())
        return false;
    // A selected student is enough at levels 2 to 4; the column's date, session or question is the
    // other choice. DeleteSelection asks this first and then decides between them, the student
    // rows going first.
    switch (GetViewLevel())
    {
    case 1:
        return !GetSelectedClass().IsNull();
    case 2:
    {
        YOS_SYSTEM_TIME date{};
        return !GetSelectedStudent().IsNull() || GetSelectedDate(&date);
    }
    case 3:
        return !GetSelectedStudent().IsNull() || !GetSelectedSession().IsNull();
    default:
        return !GetSelectedStudent().IsNull() || !GetSelectedQuestion().IsNull();
    }
}

void YSAGradebookWindow::Copy()
{
    if (!CanCopy())
        return;
    const YDKPtr<YWSDataObject> board = Clipboard();
    if (board.IsNull() || g_oObjectFactory.IsNull())
        return;
    if (!m_oCellEditor.IsNull())
    {
        const std::wstring text = GetEditorSelection();
        YDKPtr<YOSString> data;
        // The string is made before the clipboard is cleared, so when that fails the earlier
        // contents stay. The student's branch below keeps the same order.
        if (!text.empty() && g_oObjectFactory->CreateString(text.c_str(), &data))
        {
            board->Clear();
            board->SetOwner(m_pWindow);
            board->SetData(YWS_DATA_TEXT, data);
        }
    }
    else if (m_oCellListEditor.IsNull())
    {
        const YDKPtr<YVMStudent> student = GetSelectedStudent();
        // No null test is needed: with neither editor open, CanCopy was true only because a
        // student is selected. The id alone is stored, so a later paste looks the student up again
        // and fails if it is gone.
        const int32_t id = student->GetID();
        YDKPtr<YOSData> data;
        if (m_nClipboardFormat != 0 && g_oObjectFactory->CreateData(&id, sizeof(id), 0, &data))
        {
            board->Clear();
            board->SetOwner(m_pWindow);
            board->SetData(m_nClipboardFormat, data);
        }
    }
    UpdatePasteCommands();
}

void YSAGradebookWindow::Cut()
{
    if (!CanCut())
        return;
    // The copy comes first because the deletion takes away the selection that Copy reads. What was
    // copied stays on the clipboard even if the deletion is then cancelled.
    Copy();
    DeleteSelection();
}

void YSAGradebookWindow::Paste()
{
    if (!m_oCellEditor.IsNull())
    {
        const YDKPtr<YWSDataObject> board = Clipboard();
        YDKPtr<YOSInterface> data;
        YDKPtr<YOSString> text;
        const YDKPtr<YWSEditText> edit = EditText(m_oCellEditor);
        // The edit box's limit (250 characters) cuts a longer text.
        if (!board.IsNull() && !edit.IsNull() && board->GetData(YWS_DATA_TEXT, &data) && !data.IsNull() &&
            data->QueryInterface(IID_YOSString, reinterpret_cast<void**>(text.Receive())) && !text.IsNull())
            edit->ReplaceSelection(YSAText(text).c_str());
        UpdateEditCommands();
        return;
    }
    if (!m_oCellListEditor.IsNull())
        return;
    const YDKPtr<YVMClass> owner = GetSelectedClass();
    const YDKPtr<YVMStudent> student = GetClipboardStudent();
    if (owner.IsNull() || student.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The clipboard holds no student this gradebook knows: nothing is pasted");
        UpdatePasteCommands();
        return;
    }
    // Tested again here because the command may run while its shown state is out of date. A
    // student who is already a member is passed over without a log entry, unlike an unusable
    // clipboard.
    if (CanPasteStudent())
        owner->AddStudent(student);
    UpdatePasteCommands();
}

// The grid's context menu.

YDKPtr<YWSWindow> YSAGradebookWindow::BuildGridMenu(bool onCell, uint16_t rowId, uint16_t columnId)
{
    YDKPtr<YWSWindow> menu;
    if (g_oWindowTable.IsNull() || m_pGridWindow == nullptr ||
        !g_oWindowTable->CreateMenu(L"MENU_GRID", YWS_MENU_POPUP, nullptr, &menu) || menu.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The grid's context menu cannot be made");
        menu.Release();
        return menu;
    }
    // Remembered for AddSession, which at level 2 takes the day from the column the menu was
    // opened on. A negative value there means no column.
    m_nContextColumn = static_cast<int16_t>(columnId);
    const uint16_t addClass = CommandItem(L"MENU_ITEM_ADD_CLASS"), addStudent = CommandItem(L"MENU_ITEM_ADD_STUDENT"),
                   addSession = CommandItem(L"MENU_ITEM_ADD_SESSION"), copy = CommandItem(L"MENU_ITEM_COPY"),
                   paste = CommandItem(L"MENU_ITEM_PASTE"), remove = CommandItem(L"MENU_ITEM_DELETE");
    // The separator is found by its place right after "add session". This must happen before any
    // item is removed, as a removal would shift the indexes.
    const uint32_t addSessionIndex = menu->GetItemIndex(addSession);
    const uint16_t separator =
        addSessionIndex != YWS_NO_INDEX ? menu->GetItemIdAt(addSessionIndex + 1) : static_cast<uint16_t>(YWS_ID_NONE);
    // Asks about the student only, not CanPaste: this menu acts on the grid, so text in an open
    // cell editor has no say.
    menu->EnableItem(paste, CanPasteStudent() ? 1 : 0);

    YSAGridModel& grid = m_pGridWindow->GetGrid();
    const int32_t level = GetViewLevel();
    std::vector<uint16_t> removed;
    bool removeAll = false;
    if (!onCell)
    {
        // Off the cells at level 1, "add class" is what stays of these items; at the other levels
        // "add student", the separator and "paste" stay.
        if (level == 1)
            removed = {addStudent, addSession, separator, copy, paste, remove};
        else
            removed = {addClass, addSession, copy, remove};
    }
    else if (grid.IsRowSelected(rowId))
    {
        if (level == 1 && !GetSelectedClass().IsNull())
            removed = {addClass, addSession, copy};
        else if (level != 1 && !GetSelectedStudent().IsNull())
            removed = {addClass, addStudent, addSession, separator};
    }
    else if (grid.IsColumnSelected(columnId))
    {
        // What a column's menu keeps depends on what the column is: a date keeps "add session",
        // the separator and "delete", a session the same without the separator, and a question
        // "delete" alone.
        if (level == 2)
            removed = {addClass, addStudent, copy, paste};
        else if (level == 3)
            removed = {addClass, addStudent, separator, copy, paste};
        else if (level == 4)
            removed = {addClass, addStudent, addSession, separator, copy, paste};
    }
    else
        removeAll = true;
    // A cell in neither a selected row nor a selected column gets an emptied menu, which
    // OnGridContextMenu takes as nothing to show.
    if (removeAll)
        menu->RemoveAllItems();
    for (const uint16_t item : removed)
        if (item != YWS_ID_NONE)
            menu->RemoveItem(item);
    return menu;
}

void YSAGradebookWindow::OnGridContextMenu(YWSWindow* window, bool onCell, uint16_t rowId, uint16_t columnId,
                                           float x, float y)
{
    if (!_IsOwnGrid(window) || window->GetId() != m_pGridWindow->GetWindow()->GetId())
        return;
    const YDKPtr<YWSWindow> menu = BuildGridMenu(onCell, rowId, columnId);
    if (menu.IsNull() || menu->GetItemCount() == 0)
        return;
    // The grid's point in the main window's client area.
    float gridX = 0, gridY = 0;
    // For example, a click at (15, 30) in a grid placed at (200, 60) opens the menu at (215, 90).
    m_pGridWindow->GetWindow()->GetPosition(&gridX, &gridY);
    m_pWindow->TrackPopupMenu(menu, x + gridX, y + gridY);
}
