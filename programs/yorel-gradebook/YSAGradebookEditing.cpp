// The teacher's commands that change the vote model: the add flows of
// classes, students and sessions, delete after the typed confirmation, and
// the commit of an edited grid cell. The model's own writes keep it
// consistent; the grid is brought up to date here after each command.
#include <algorithm>

#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YSAAddClassDlg.h"
#include "YSAAddSessionDlg.h"
#include "YSAAddStudentDlg.h"
#include "YSAAlphanumericResponseDlg.h"
#include "YSAConfirmDeleteDlg.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YSAGridWindow.h"
#include "yws/YWSEditText.h"

namespace
{
// A key missing from the string table gives an empty text instead of a null pointer, which
// std::wstring must not be built from.
std::wstring TableText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring();
}

// The question's model answers as texts.
std::vector<std::wstring> AnswersOf(YVMQuestion* question)
{
    // No question, or one that gives no answers, yields an empty list. OnCellEdited tests for that
    // before it scores a text response itself.
    YDKPtr<YOSArray> answers;
    if (question == nullptr || !question->GetAnswers(&answers))
        return {};
    return YSATextsOf(answers);
}

// Reads any of the model's string getters through a member pointer. A null object and a failed
// call both give an empty text, so the caller cannot tell them from a name that is really empty.
template <class T> std::wstring Read(T* object, YOSBOOL (T::*getter)(YOSString**))
{
    YDKPtr<YOSString> text;
    if (object == nullptr || !(object->*getter)(&text))
        return std::wstring();
    return YSAText(text);
}

// The one answer in _RenameAllowed that stops a rename; every other answer lets it through.
constexpr uint32_t kWarningNo = 8;
constexpr uint32_t kStudentExistsFlags = 0x4000C;
} // namespace

// The hook, when set, answers in place of the dialog. Every result other than OK is turned into
// Cancel, so callers need to compare with OK only and a closed dialog never deletes.
uint32_t YSAGradebookWindow::ConfirmDelete(const wchar_t* messageKey)
{
    const std::wstring message = TableText(messageKey);
    if (m_confirmDeleteHook)
        return m_confirmDeleteHook(message) == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
    YSAConfirmDeleteDlg dialog(message.c_str());
    return dialog.DoModal(m_pWindow) == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

void YSAGradebookWindow::AddClass()
{
    // An open cell editor is ended before the dialog comes up, so that it does not stay over a
    // grid whose rows are about to change.
    EndCellEdit();
    YSAAddClassDlg dialog(TableText(L"STR_ADD_CLASS").c_str());
    if (dialog.DoModal(m_pWindow) != YWS_RESULT_OK || g_oVoteManager.IsNull())
        return;
    YDKPtr<YVMClass> created;
    if (!g_oVoteManager->CreateClass(dialog.GetClassName().c_str(), 0, &created) || created.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The class '%ls' could not be created", dialog.GetClassName().c_str());
        return;
    }
    AddClassToList(created);
    // The view moves to the new class only when the list really took it; otherwise there is no
    // entry to select and the present view stays.
    if (m_itemByClass.count(created->GetID()) != 0)
    {
        SelectView(created, nullptr, nullptr, true, false);
        ClearGridSelection();
    }
}

void YSAGradebookWindow::AddStudent()
{
    if (!HasCurrentClass())
        return;
    EndCellEdit();
    // Held in a pointer of its own for the length of the dialog, so the student goes to the class
    // that was current when the command began, even if the view changes meanwhile.
    YDKPtr<YVMClass> owner(GetCurrentClass());
    YSAAddStudentDlg dialog(TableText(L"STR_ADD_STUDENT").c_str(), Read<YVMClass>(owner, &YVMClass::GetName).c_str());
    // Three outcomes: OK creates a student, kResultMerge takes an existing one, and anything else
    // leaves `student` null, which ends the command below.
    const uint32_t result = dialog.DoModal(m_pWindow);
    YDKPtr<YVMStudent> student;
    if (result == YWS_RESULT_OK && !g_oVoteManager.IsNull())
    {
        if (!g_oVoteManager->CreateStudent(dialog.GetFirstName().c_str(), dialog.GetMiddleName().c_str(),
                                           dialog.GetLastName().c_str(), 0, &student) ||
            student.IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The new student could not be created");
            return;
        }
        student->SetStudentID(dialog.GetStudentID());
        // Pairs each optional field with its setter. The loop writes only the fields that were
        // filled in, so an empty one leaves the new student's value as created.
        const std::pair<std::wstring, YOSBOOL (YVMStudent::*)(const wchar_t*)> texts[] = {
            {dialog.GetAddress(), &YVMStudent::SetAddress}, {dialog.GetCity(), &YVMStudent::SetCity},
            {dialog.GetState(), &YVMStudent::SetState},     {dialog.GetZipcode(), &YVMStudent::SetZipcode},
            {dialog.GetCountry(), &YVMStudent::SetCountry}};
        for (const auto& text : texts)
            if (!text.first.empty())
                (student.Get()->*text.second)(text.first.c_str());
    }
    else if (result == YSAAddStudentDlg::kResultMerge)
        // Exactly the student the dialog's question named.
        student = dialog.GetMatchedStudent();
    if (student.IsNull())
        return;
    // Must be set before AddStudent, because the event of the new membership uses this id to find
    // the row to select.
    m_nNewStudentId = student->GetID();
    owner->AddStudent(student);
    YSAAssignHandset(owner, student, dialog.GetHandsetID());
    // Its row only: the others keep their cells.
    AddStudentRow(student);
    _ShowOwnEdit(student);
    // Asked for only after the row was added and the grid sorted again. YWS_ID_NONE means the
    // student got no row, and then nothing is selected.
    const uint16_t row = GetStudentRow(student);
    if (row != YWS_ID_NONE && m_pGridWindow != nullptr)
    {
        m_pGridWindow->GetGrid().ClearSelection();
        m_pGridWindow->GetGrid().SelectRow(row, true);
        m_pGridWindow->GetWindow()->Invalidate(1, nullptr);
    }
    // The model's event of the membership selects the row again and clears the id.
}

void YSAGradebookWindow::AddSession()
{
    if (!SelectedClassHasStudents())
        return;
    EndCellEdit();
    YDKPtr<YVMClass> owner(GetCurrentClass());
    YOS_SYSTEM_TIME start{};
    if (GetViewLevel() == 2)
    {
        // m_nContextColumn is the column BuildGridMenu remembered. A negative value is cast to a
        // large id for the lookup, so the test in the next line has to reject it; without a
        // matching date column `start` stays zeroed for the dialog.
        const auto found = m_dateByColumn.find(static_cast<uint16_t>(m_nContextColumn));
        if (m_nContextColumn >= 0 && found != m_dateByColumn.end())
            start = found->second;
    }
    else if (!GetSelectedDate(&start))
        start = m_oDate;
    YSAAddSessionDlg dialog(TableText(L"STR_ADD_SESSION").c_str(), Read<YVMClass>(owner, &YVMClass::GetName).c_str(), start, 0,
                            false);
    if (dialog.DoModal(m_pWindow) != YWS_RESULT_OK)
        return;
    // The session is made by the class, not by the vote manager, so it belongs to `owner` from the
    // start. A failure leaves the view and the lists untouched.
    YDKPtr<YVMSession> session;
    if (!owner->CreateSession(dialog.GetSessionName().c_str(), static_cast<int32_t>(dialog.GetSessionType()),
                              dialog.GetDate(), &session) ||
        session.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The session '%ls' could not be created", dialog.GetSessionName().c_str());
        return;
    }
    session->SetPoints(dialog.GetPoints());
    session->SetWeight(1);
    // A copy with an address, as SelectView takes the date by pointer and the dialog returns it by
    // value.
    const YOS_SYSTEM_TIME date = dialog.GetDate();
    // The date is entered before SelectView runs, which is asked to show exactly this day and
    // session.
    AddSessionDate(session, nullptr);
    SelectView(owner, &date, session, true, true);
    ClearGridSelection();
}

void YSAGradebookWindow::DeleteSelection()
{
    // With the text editor open, the command removes the selected characters and asks for no
    // confirmation. It never goes on to the grid, even when no text is selected, so a key press
    // while typing cannot delete a student.
    if (!m_oCellEditor.IsNull())
    {
        YDKPtr<YWSEditText> text;
        if (HasEditorSelection() &&
            m_oCellEditor->QueryInterface(IID_YWSEditText, reinterpret_cast<void**>(text.Receive())) &&
            !text.IsNull())
            text->ReplaceSelection(L"");
        UpdateEditCommands();
        return;
    }
    if (!m_oCellListEditor.IsNull() || !CanDelete())
        return;
    YDKPtr<YVMClass> owner(GetCurrentClass());
    const int32_t level = GetViewLevel();
    if (level == 1)
    {
        if (ConfirmDelete(L"STR_DELETE_CLASS_MESSAGE") != YWS_RESULT_OK)
            return;
        // Read after the confirmation, since the selection may change while the dialog is open,
        // and before ClearGridSelection, since the class is found through the selected row. The
        // other branches keep the same order.
        const YDKPtr<YVMClass> chosen = GetSelectedClass();
        if (chosen.IsNull())
            return;
        ClearGridSelection();
        // The row first: the class is gone from the model after.
        _ClassRowChanged(chosen, true);
        DeleteClass(chosen);
        _ShowOwnEdit(nullptr);
        return;
    }
    // Student rows go before columns: with both a student and a date column selected, the student
    // is what the command removes from the class, and the date stays.
    if (HasSelectedStudentRows())
    {
        if (ConfirmDelete(L"STR_DELETE_STUDENT_MESSAGE") != YWS_RESULT_OK)
            return;
        const YDKPtr<YVMStudent> student = GetSelectedStudent();
        if (student.IsNull() || owner.IsNull())
            return;
        ClearGridSelection();
        RemoveStudentFromClass(student, owner);
        _RemoveStudentRow(student);
        _ShowOwnEdit(nullptr);
        return;
    }
    if (level == 2)
    {
        if (ConfirmDelete(L"STR_DELETE_DATE_MESSAGE") != YWS_RESULT_OK)
            return;
        YOS_SYSTEM_TIME date{};
        if (!GetSelectedDate(&date) || owner.IsNull())
            return;
        ClearGridSelection();
        // A copy of the day's list, because deleting a session can change the item's own list
        // while the loop walks it. A day without an item gives an empty list, and its attendance
        // is still cleared below.
        std::vector<YDKPtr<YVMSession>> sessions;
        if (const YSA_DATE_ITEM* item = FindDateItem(date))
            sessions = item->sessions;
        for (const YDKPtr<YVMSession>& session : sessions)
            owner->DeleteSession(session);
        // A day stays in the lists while it has attendance or sessions, so both must be gone
        // before the drop-down and the columns are brought up to date.
        ClearAttendance(owner, date);
        // The day's column and entry go; the other cells stay where they are.
        _ReloadDropDownItems(owner);
        _FollowClassDates(owner);
        _ShowOwnEdit(nullptr);
        return;
    }
    if (level == 3)
    {
        if (ConfirmDelete(L"STR_DELETE_SESSION_MESSAGE") != YWS_RESULT_OK)
            return;
        // The session is deleted through the class it names as its own, which need not be the
        // object in `owner`; `owner` serves for the view's update after.
        const YDKPtr<YVMSession> session = GetSelectedSession();
        YDKPtr<YVMClass> sessionClass;
        if (session.IsNull() || !session->GetClass(&sessionClass) || sessionClass.IsNull())
            return;
        ClearGridSelection();
        sessionClass->DeleteSession(session);
        // Its column and entry go; the day stays in the list while it keeps
        // attendance or sessions (else the class view shows).
        if (!_RemoveDeletedSession(owner, session, level))
            _RefreshView(false);
        _ShowOwnEdit(nullptr);
        return;
    }
    // The session's text serves for its questions too.
    if (ConfirmDelete(L"STR_DELETE_SESSION_MESSAGE") != YWS_RESULT_OK)
        return;
    const YDKPtr<YVMQuestion> question = GetSelectedQuestion();
    const YDKPtr<YVMSession> session = _DropDownSession();
    if (question.IsNull() || session.IsNull())
        return;
    ClearGridSelection();
    session->DeleteQuestion(question);
    RemoveQuestionColumn(question);
    // Runs after the column is gone, so the numbers of the remaining questions close the gap. The
    // average is then filled again, as it no longer includes the deleted question.
    _NumberQuestionColumns();
    FillSessionAverageColumn(session);
    _ShowOwnEdit(nullptr);
}

void YSAGradebookWindow::DefaultEditStudentResponses(YVMQuestion* question, YVMStudent* student)
{
    if (question == nullptr && student == nullptr)
        return;
    std::vector<YDKPtr<YVMQuestion>> questions;
    std::vector<YDKPtr<YVMStudent>> students;
    std::wstring title;
    // May be null. The case of one question and one student works without a grid, while the other
    // two collect from the grid's columns or rows and end with an empty list when there is none.
    YSAGridModel* grid = m_pGridWindow != nullptr ? &m_pGridWindow->GetGrid() : nullptr;
    if (question != nullptr && student != nullptr)
    {
        questions.emplace_back(question);
        students.emplace_back(student);
        title = TableText(L"STR_EDIT_STUDENT_RESPONSE");
    }
    else if (student != nullptr && grid != nullptr)
    {
        // Walks the grid by position, not the map, so the dialog lists the questions in the order
        // seen on screen. Columns that hold no question, such as names, are missing from the map
        // and skipped. The student rows below are gathered the same way.
        for (int32_t i = 0; i < grid->GetColumnCount(); ++i)
        {
            const auto found = m_questionByColumn.find(grid->GetColumnIdAt(i));
            if (found != m_questionByColumn.end() && !found->second.IsNull())
                questions.push_back(found->second);
        }
        students.emplace_back(student);
        title = TableText(L"STR_EDIT_STUDENT_RESPONSE_BY_QUESTION");
    }
    else if (grid != nullptr)
    {
        for (int32_t i = 0; i < grid->GetRowCount(); ++i)
        {
            const auto found = m_studentByRow.find(grid->GetRowIdAt(i));
            if (found != m_studentByRow.end() && !found->second.IsNull())
                students.push_back(found->second);
        }
        questions.emplace_back(question);
        title = TableText(L"STR_EDIT_STUDENT_RESPONSE_BY_STUDENT");
    }
    if (questions.empty() || students.empty())
        return;
    std::wstring label;
    // A header text fits the dialog only when it is about one question; with several the label
    // stays empty. The column is matched by question id, so a different object for the same
    // question is still found.
    if (questions.size() == 1 && grid != nullptr)
        for (const auto& column : m_questionByColumn)
            if (!column.second.IsNull() && column.second->GetID() == questions[0]->GetID())
                grid->GetHeaderText(column.first, &label);
    YSAAlphanumericResponseDlg dialog(title.c_str(), questions, students, label);
    if (dialog.DoModal(m_pWindow) != YWS_RESULT_OK)
        return;
    // All cells are refreshed, as the dialog may have changed many students or many questions at
    // once.
    RefreshCells();
    _ShowOwnEdit(nullptr);
    // Only an edit of a single cell has one response to show again in the panel.
    if (question != nullptr && student != nullptr)
    {
        YSA_PANEL_REQUEST request;
        request.kind = YSAPanelKind::StudentResponse;
        request.question = YDKPtr<YVMQuestion>(question);
        request.student = YDKPtr<YVMStudent>(student);
        request.columnTitle = label;
        ShowPanel(request);
    }
}

bool YSAGradebookWindow::_RenameAllowed(YVMStudent* student, const std::wstring& first, const std::wstring& last)
{
    YVMClass* owner = GetCurrentClass();
    if (owner == nullptr || g_oVoteManager.IsNull())
        return false;
    // One empty name is allowed: an empty first name with the last name "Lee" passes, but two
    // empty ones would leave a row without a name and are refused without a question.
    if (first.empty() && last.empty())
        return false;
    const std::wstring className = Read<YVMClass>(owner, &YVMClass::GetName);
    const YDKPtr<YVMStudent> same = FindStudentInClass(g_oVoteManager, &className, first, last);
    // No student of that name in the class, or only the edited one, as when a name is committed
    // unchanged: no question is needed.
    if (same.IsNull() || same->GetID() == student->GetID())
        return true;
    // Two students of one name are allowed if the teacher agrees. The hook, when set, answers in
    // place of the message box.
    const uint32_t answer = m_studentExistsHook ? m_studentExistsHook()
                                                : YDKMessageBox(m_pWindow, TableText(L"STR_WARNING_STUDENT_EXISTS").c_str(),
                                                                TableText(L"STR_GRADEBOOK_NAME").c_str(),
                                                                kStudentExistsFlags);
    return answer != kWarningNo;
}

void YSAGradebookWindow::OnCellEdited(YWSWindow* window, uint16_t rowId, uint16_t columnId, const wchar_t* edited)
{
    if (!_IsOwnGrid(window))
        return;
    // A null text and one of blanks alone both become empty, so the branches below see a single
    // form of "nothing entered".
    std::wstring text = edited != nullptr ? edited : L"";
    if (IsBlank(text))
        text.clear();
    const auto studentRow = m_studentByRow.find(rowId);
    const YDKPtr<YVMStudent> student =
        studentRow != m_studentByRow.end() ? studentRow->second : YDKPtr<YVMStudent>();
    // Class names come before the test for a student, because a class row has none and would be
    // dropped there. An empty text keeps the old name.
    if (columnId == m_columns[0])
    {
        const auto classRow = m_classByRow.find(rowId);
        if (!text.empty() && classRow != m_classByRow.end() && !classRow->second.IsNull() &&
            !classRow->second->SetName(text.c_str()))
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The class cannot be named '%ls'", text.c_str());
        if (classRow != m_classByRow.end())
        {
            const YDKPtr<YVMClass> renamed = classRow->second;
            // Removed and added again so that the entry is filed under the name the class now has.
            // This also runs when the name was refused, and then shows the kept one.
            RemoveClassFromList(renamed);
            AddClassToList(renamed);
            UpdateClassRow(renamed);
        }
        _ShowOwnEdit(nullptr);
        return;
    }
    if (student.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The edited row %u names no student: the edit is dropped", rowId);
        RefreshCells();
        _ShowOwnEdit(nullptr);
        return;
    }
    if (columnId == m_columns[4] || columnId == m_columns[3])
    {
        const bool first = columnId == m_columns[4];
        // The half of the name that was not edited comes from the model, so the duplicate check
        // sees the full name as it would be after the edit.
        const std::wstring newFirst = first ? text : Read<YVMStudent>(student, &YVMStudent::GetFirstName);
        const std::wstring newLast = first ? Read<YVMStudent>(student, &YVMStudent::GetLastName) : text;
        if (_RenameAllowed(student, newFirst, newLast))
        {
            if (first)
                student->SetFirstName(text.c_str());
            else
                student->SetLastName(text.c_str());
        }
        // Runs for a refused rename too: the row is filled from the model, which puts the old name
        // back in place of the typed one. The other branches undo a rejected text the same way.
        _ShowOwnEdit(student);
        return;
    }
    if (columnId == m_columns[6])
    {
        YOS_SYSTEM_TIME date{};
        if (!GetSelectedDate(&date))
            date = m_oDate;
        // Only a text that is a key of the attendance table changes anything; any other, the empty
        // one included, leaves the student's attendance as it was.
        const auto code = m_attendanceCodeByText.find(text);
        if (code != m_attendanceCodeByText.end() && GetCurrentClass() != nullptr)
            student->SetAttendance(date, GetCurrentClass(), static_cast<int32_t>(code->second));
        _ShowOwnEdit(student);
        return;
    }
    float score = -1;
    if (columnId == m_columns[5])
    {
        const YDKPtr<YVMSession> session = _DropDownSession();
        // The order counts: a text that is no score never reaches the model, and extra credit is
        // told only after the model took the score.
        if (ParseScoreText(text, &score) && !session.IsNull() && session->SetStudentScore(student, score))
            _TellExtraCredit(session, student);
        _ShowOwnEdit(student);
        return;
    }
    // At level 3 the remaining columns are sessions, each edited cell setting the student's score
    // for its own session; at level 4 they are questions.
    if (GetViewLevel() == 3)
    {
        const auto column = m_sessionByColumn.find(columnId);
        if (column != m_sessionByColumn.end() && !column->second.IsNull() && ParseScoreText(text, &score) &&
            column->second->SetStudentScore(student, score))
            _TellExtraCredit(column->second, student);
        _ShowOwnEdit(student);
        return;
    }
    const auto column = m_questionByColumn.find(columnId);
    if (GetViewLevel() != 4 || column == m_questionByColumn.end() || column->second.IsNull())
    {
        _ShowOwnEdit(student);
        return;
    }
    YVMQuestion* question = column->second;
    // Types 1 to 3 take response letters and types 4 to 6 take text. Any other type changes
    // nothing, and the row is simply shown again from the model.
    const int32_t type = question->GetType();
    if (type >= 1 && type <= 3)
        question->SetResponse(student, ParseResponseLetters(text), 0);
    else if (type >= 4 && type <= 6)
    {
        const std::vector<std::wstring> answers = AnswersOf(question);
        // Compared exactly, case included: "correct" is stored as an ordinary typed answer.
        const bool correct = text == L"Correct";
        // Here the score is set explicitly beside the text. With a weight of 2, "Correct" scores 2
        // and any other text is stored and scores 0. Without model answers, type 6 goes the way of
        // types 4 and 5.
        if (type == 6 && !answers.empty())
        {
            std::vector<std::wstring> responses{text};
            int32_t time = 0;
            float weight = 0;
            question->GetWeight(&weight);
            if (correct)
            {
                // Keeps what the student typed; the full weight marks it correct.
                YDKPtr<YOSArray> typed;
                // If the student typed nothing that can be read, the model answers stand in as the
                // response. `time` keeps the student's own response time when there is one and is
                // 0 otherwise.
                responses = question->GetTextResponse(student, &typed, &time) && !typed.IsNull()
                                ? YSATextsOf(typed)
                                : answers;
            }
            question->SetTextResponse(student, YSATextArray(responses), time);
            question->SetResponseScore(student, correct ? weight : 0);
        }
        else
        {
            std::vector<std::wstring> responses{text};
            if (correct)
            {
                // "Correct" becomes as many model answers as the question requires, 1 if it does
                // not say. With answers a, b, c and 2 required, a and b are stored; with 5
                // required, min(3, 5) gives all three; a negative count is raised to 0 and stores
                // none.
                int32_t required = 1;
                question->GetRequiredResponses(&required);
                responses.assign(answers.begin(),
                                 answers.begin() + std::min<size_t>(answers.size(),
                                                                     static_cast<size_t>(std::max(required, 0))));
            }
            question->SetTextResponse(student, YSATextArray(responses), 0);
        }
    }
    _ShowOwnEdit(student);
}

void YSAGradebookWindow::_TellExtraCredit(YVMSession* session, YVMStudent* student)
{
    // Scores above the session's points are extra credit, which the
    // gradebook keeps; the teacher is told what was taken.
    float score = 0, possible = 0;
    // The margin of 0.0001 keeps float rounding from passing for extra credit: 10.5 of 10 is
    // reported with 0.5 extra, while 10.00001 of 10 is not.
    int32_t time = 0;
    if (session != nullptr && session->GetStudentScore(student, &score, &possible, &time) &&
        score > possible + 0.0001f)
    {
        const std::wstring note = YSAFormatText(
            L"STR_EXTRA_CREDIT_FORMAT",
            {static_cast<double>(score), static_cast<double>(possible), static_cast<double>(score - possible)});
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"%ls", note.c_str());
        SetStatusText(note);
        m_bExtraCreditShown = true;
    }
    else if (m_bExtraCreditShown)
    {
        // Clears the status only when the last note there came from this method, so an ordinary
        // score does not wipe a text set elsewhere.
        SetStatusText(L"");
        m_bExtraCreditShown = false;
    }
}

// The common end of the edit commands. Null means that no single row needs filling, as after a
// deletion, and then only the totals, the order and the command states are renewed.
void YSAGradebookWindow::_ShowOwnEdit(YVMStudent* student)
{
    // What the model now holds, in the edited row and the totals: the model's
    // own announcement of the write finds the same cells already written.
    if (student != nullptr)
        UpdateStudentRow(student);
    RefreshTotals();
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    // The new values may move the row under the current sort order, so sorting comes after the
    // cells are written and before the layout and the repaint, which depend on the final places.
    grid.Resort();
    grid.UpdateLayout();
    m_pGridWindow->GetWindow()->Invalidate(1, nullptr);
    _UpdateCommandStates();
}
