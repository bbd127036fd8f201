// What the window does when the vote model announces a change, made here or
// by another program: the drop-downs and the view follow. Each reaction
// checks that the change concerns what is shown. Scores, responses,
// attendance and names rewrite their cells and the totals; changes of a
// view's shape (sessions, questions, weights) build the view again.
#include <cstddef>

#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YSAGridWindow.h"

namespace
{
template <class T> YDKPtr<T> EventObject(void* value, const YOSIID& id)
{
    YDKPtr<T> object;
    YOSInterface* base = static_cast<YOSInterface*>(value);
    if (base == nullptr || !base->QueryInterface(id, reinterpret_cast<void**>(object.Receive())))
        object.Release();
    return object;
}

// The model's own object of that class while it still has the class.
YDKPtr<YVMClass> LiveClass(YVMClass* owner)
{
    if (owner != nullptr)
        for (const YDKPtr<YVMClass>& listed : YSAClassesOf(g_oVoteManager))
            if (listed->GetID() == owner->GetID())
                return listed;
    return YDKPtr<YVMClass>();
}

bool SameObject(int32_t a, YVMClass* b)
{
    return b != nullptr && a == b->GetID();
}

YDKPtr<YVMClass> ClassOfSession(YVMSession* session)
{
    YDKPtr<YVMClass> owner;
    if (session == nullptr || !session->GetClass(&owner))
        owner.Release();
    return owner;
}
} // namespace

void YSAGradebookWindow::RefreshClassItem(YVMClass* owner)
{
    const auto listed = owner != nullptr ? m_itemByClass.find(owner->GetID()) : m_itemByClass.end();
    if (listed == m_itemByClass.end() || m_oClassDropDown.IsNull())
        return;
    YWSWindow* dropDown = m_oClassDropDown.Get();
    const uint16_t id = listed->second;
    const bool chosen = dropDown->GetSelection() == id;
    const uint32_t index = dropDown->GetItemIndex(id);
    std::wstring name;
    YSAClassName(owner, &name);
    const bool selecting = m_bSelecting;
    m_bSelecting = true;
    // Same id and place: the maps stay as they are.
    dropDown->RemoveItem(id);
    dropDown->InsertItem(index, id, name.c_str(), nullptr);
    if (chosen)
        dropDown->SetSelection(id);
    m_bSelecting = selecting;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The class drop-down's entry of class %d now reads '%ls'", owner->GetID(),
            name.c_str());
}

void YSAGradebookWindow::_RemoveStudentRow(YVMStudent* student)
{
    const auto row = m_rowByStudent.find(student->GetID());
    if (row == m_rowByStudent.end())
        return;
    const uint16_t id = row->second;
    m_pGridWindow->GetGrid().RemoveRow(id);
    m_studentByRow.erase(id);
    m_rowByStudent.erase(row);
    if (m_nSelectedStudentRow == static_cast<int16_t>(id))
        m_nSelectedStudentRow = -1;
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(id);
}

void YSAGradebookWindow::_RefreshView(bool rows)
{
    // An open cell editor keeps its cell; the view is built when it closes.
    if (!m_oCellEditor.IsNull() || !m_oCellListEditor.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"A change of the vote model waits for the cell edit to end");
        m_bBuildPending = true;
        return;
    }
    m_bKeepPanel = true;
    UpdateView(rows);
    m_bKeepPanel = false;
}

void YSAGradebookWindow::_OnVoteModelEvent(YOSEvent* event)
{
    YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
    // A closed window (still held, by the clipboard for one) shows nothing.
    if (record == nullptr || m_pWindow == nullptr || m_pWindow->IsDestroyed() || m_pGridWindow == nullptr)
        return;
    const uint32_t group = YOSEventGroup(event->GetCode()), code = YOSEventCode(event->GetCode());
    void* first = YOSEventData(record);
    void* second = nullptr;
    void* third = nullptr;
    if (record->size >= offsetof(YVM_EVENT_VALUES, third) && group != YVM_GROUP_STUDENT)
    {
        const auto* values = reinterpret_cast<const YVM_EVENT_VALUES*>(record);
        second = values->secondAccessor != nullptr ? values->secondAccessor(values->second, 1) : nullptr;
        if (record->size >= sizeof(YVM_EVENT_VALUES) && values->thirdAccessor != nullptr)
            third = values->thirdAccessor(values->third, 1);
    }
    const int32_t level = GetViewLevel();
    YVMClass* current = GetCurrentClass();
    if (group == YVM_GROUP_MANAGER)
    {
        const YDKPtr<YVMClass> owner = EventObject<YVMClass>(first, IID_YVMClass);
        if (code == YVM_CLASS_CREATED)
        {
            // The model's own object: the event's may be a proxy of another program's.
            const YDKPtr<YVMClass> made = LiveClass(owner);
            if (made.IsNull())
                return;
            AddClassToList(made);
            if (GetViewLevel() == 1)
                _ClassRowChanged(made, false);
            return;
        }
        if (code == YVM_CLASS_DELETED && !owner.IsNull())
        {
            const int32_t id = owner->GetID();
            const bool shown = SameObject(id, m_oClass);
            const auto listed = m_itemByClass.find(id);
            if (listed != m_itemByClass.end())
            {
                const YDKPtr<YVMClass> held = m_classByItem[listed->second];
                RemoveClassFromList(held);
            }
            if (shown)
                SelectView(nullptr, nullptr, nullptr, false, false);
            else if (level == 1)
                _ClassRowChanged(owner, true);
        }
        else if (code == YVM_STUDENT_DELETED)
        {
            const YDKPtr<YVMStudent> student = EventObject<YVMStudent>(first, IID_YVMStudent);
            if (level == 1)
            {
                // Any class may have counted the student.
                if (_EditBlocksCells())
                    return;
                for (const auto& entry : std::map<uint16_t, YDKPtr<YVMClass>>(m_classByRow))
                    UpdateClassRow(entry.second);
                _CellsChanged();
            }
            else if (!student.IsNull() && m_rowByStudent.count(student->GetID()) != 0 && !_EditBlocksCells())
            {
                _RemoveStudentRow(student);
                YDK_LOG(YOS_LOG_STATUS, nullptr, L"Student %d's row removed after a change of the vote model",
                        student->GetID());
                RefreshTotals();
                m_pGridWindow->GetGrid().UpdateLayout();
                _CellsChanged();
            }
        }
        return;
    }
    if (group == YVM_GROUP_CLASS && (code == YVM_CLASS_SESSION_CREATED || code == YVM_CLASS_SESSION_DELETED))
    {
        _OnSessionListEvent(code, EventObject<YVMSession>(first, IID_YVMSession), current, level);
        return;
    }
    if (group == YVM_GROUP_CLASS)
    {
        const YDKPtr<YVMClass> owner = EventObject<YVMClass>(first, IID_YVMClass);
        if (LiveClass(owner).IsNull())
        {
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"A class event %u names no class of the model: it is ignored", code);
            return;
        }
        if (code == YVM_CLASS_NAME)
        {
            RefreshClassItem(owner);
            // The class panel shows the name too.
            if (level != 1 && m_lastPanel.kind == YSAPanelKind::Class)
                ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
        }
        if (level == 1)
        {
            if (code == YVM_CLASS_NAME || code == YVM_CLASS_STUDENT_ADDED || code == YVM_CLASS_STUDENT_REMOVED)
                _ClassRowChanged(LiveClass(owner), false);
            return;
        }
        if (current == nullptr || current->GetID() != owner->GetID())
            return;
        // A handset shows only in the student panel (the grid has no column).
        if (code == YVM_CLASS_HANDSET)
        {
            if (m_lastPanel.kind == YSAPanelKind::Student)
                ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
            return;
        }
        if (code == YVM_CLASS_STUDENT_ADDED || code == YVM_CLASS_STUDENT_REMOVED)
        {
            const YDKPtr<YVMStudent> student = EventObject<YVMStudent>(second, IID_YVMStudent);
            if (student.IsNull())
                return;
            // Only this student's row changes: the others keep their selection.
            if (code == YVM_CLASS_STUDENT_ADDED)
            {
                AddStudentRow(student);
                UpdateStudentRow(student);
                m_pGridWindow->GetGrid().Resort();
            }
            else
                _RemoveStudentRow(student);
            YDK_LOG(YOS_LOG_STATUS, nullptr, L"Student %d's row %ls after a change of the vote model", student->GetID(),
                    code == YVM_CLASS_STUDENT_ADDED ? L"added" : L"removed");
            RefreshTotals();
            m_pGridWindow->GetGrid().UpdateLayout();
            // The class panel counts the members too.
            _CellsChanged();
            // Only the student the add command just made is selected.
            if (code == YVM_CLASS_STUDENT_ADDED && student->GetID() == m_nNewStudentId &&
                m_pGridWindow != nullptr)
            {
                const uint16_t row = GetStudentRow(student);
                if (row != YWS_ID_NONE)
                {
                    m_pGridWindow->GetGrid().ClearSelection();
                    m_pGridWindow->GetGrid().SelectRow(row, true);
                }
            }
            if (code == YVM_CLASS_STUDENT_ADDED)
                m_nNewStudentId = -1;
        }
        return;
    }
    if (level == 1 && (group == YVM_GROUP_SESSION || group == YVM_GROUP_QUESTION))
    {
        // The class list shows each class's score.
        const YDKPtr<YVMClass> owner = ClassOfSession(EventObject<YVMSession>(first, IID_YVMSession));
        if (owner.IsNull() || GetClassRow(owner) == YWS_ID_NONE || _EditBlocksCells())
            return;
        UpdateClassRow(owner);
        _CellsChanged();
        return;
    }
    if (level == 1 || current == nullptr)
        return;
    if (group == YVM_GROUP_STUDENT)
    {
        _OnStudentEvent(code, record, EventObject<YVMStudent>(first, IID_YVMStudent), current, level);
        return;
    }
    // Session events carry the session first, question events the session
    // and then the question.
    const YDKPtr<YVMSession> session = EventObject<YVMSession>(first, IID_YVMSession);
    YDKPtr<YVMQuestion> question;
    if (group == YVM_GROUP_QUESTION ||
        (group == YVM_GROUP_SESSION && (code == YVM_SESSION_QUESTION_CREATED || code == YVM_SESSION_QUESTION_DELETED)))
        question = EventObject<YVMQuestion>(second, IID_YVMQuestion);
    else if (group != YVM_GROUP_SESSION)
        return;
    const YDKPtr<YVMClass> owner = ClassOfSession(session);
    // Sessions and questions of another class leave this grid alone.
    if (owner.IsNull() || owner->GetID() != current->GetID())
        return;
    const bool selected = !m_oSession.IsNull() && m_oSession->GetID() == session->GetID();
    if (group == YVM_GROUP_SESSION && code == YVM_SESSION_STUDENT_SCORE)
    {
        const YDKPtr<YVMStudent> student = EventObject<YVMStudent>(second, IID_YVMStudent);
        if (student.IsNull() || _EditBlocksCells())
            return;
        YOS_SYSTEM_TIME when{};
        const YSA_DATE_ITEM* item = session->GetDate(&when) ? FindDateItem(when) : nullptr;
        if (level == 2)
        {
            UpdateStudentClassAverage(student, owner);
            UpdateClassAverageSummary(owner);
            if (item != nullptr)
            {
                UpdateDateScoreCell(student, *item);
                UpdateDateSummary(*item);
            }
        }
        else if (level == 3)
        {
            if (item != nullptr && IsSameDate(item->date, m_oDate))
            {
                UpdateStudentDateAverage(student, *item);
                UpdateDateAverageSummary(*item);
            }
            UpdateSessionScoreCell(student, session);
            UpdateSessionSummary(session);
        }
        else if (level == 4 && selected)
        {
            UpdateStudentSessionAverage(student, session);
            UpdateSessionAverageSummary(session);
        }
        _CellsChanged();
        return;
    }
    if (group == YVM_GROUP_QUESTION)
    {
        if (question.IsNull() || level != 4 || !selected)
            return;
        if (code == YVM_QUESTION_RESPONSE)
        {
            const YDKPtr<YVMStudent> student = EventObject<YVMStudent>(third, IID_YVMStudent);
            if (student.IsNull() || _EditBlocksCells())
                return;
            UpdateStudentSessionAverage(student, session);
            UpdateSessionAverageSummary(session);
            UpdateResponseCell(student, question);
            UpdateQuestionSummary(question);
            _CellsChanged();
            return;
        }
        // The text and the picture show only in the question panel.
        if (code == YVM_QUESTION_TEXT || code == YVM_QUESTION_IMAGE)
        {
            if (m_lastPanel.kind == YSAPanelKind::Question)
                ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
            return;
        }
        // An essay's key scores nobody: only its panel shows it.
        if (code == YVM_QUESTION_CORRECT_ANSWER && question->GetType() == YVM_QUESTION_ESSAY)
        {
            if (m_lastPanel.kind == YSAPanelKind::Question)
                ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
            return;
        }
    }
    if (group == YVM_GROUP_SESSION && code == YVM_SESSION_NAME)
    {
        const YOS_SYSTEM_TIME date = m_oDate;
        LoadClassDates(owner);
        if (level >= 3)
            LoadDateSessions(date);
        // Session columns keep their time order: only the header changes.
        UpdateSessionHeader(session);
        m_pGridWindow->GetWindow()->Invalidate(1, nullptr);
        if (m_lastPanel.kind == YSAPanelKind::Session)
            ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
        return;
    }
    const bool scores = group == YVM_GROUP_QUESTION ||
                        (group == YVM_GROUP_SESSION && (code == YVM_SESSION_TYPE || code == YVM_SESSION_WEIGHT ||
                                                        code == YVM_SESSION_POINTS ||
                                                        code == YVM_SESSION_QUESTION_CREATED ||
                                                        code == YVM_SESSION_QUESTION_DELETED));
    if (!scores)
    {
        _RefreshView(false);
        return;
    }
    if (_EditBlocksCells())
        return;
    _SessionScoresChanged(group, code, session, question, owner, level);
}

void YSAGradebookWindow::_SessionScoresChanged(uint32_t group, uint32_t code, YVMSession* session,
                                               YVMQuestion* question, YVMClass* owner, int32_t level)
{
    YOS_SYSTEM_TIME when{};
    const YSA_DATE_ITEM* item = session->GetDate(&when) ? FindDateItem(when) : nullptr;
    const bool selected = !m_oSession.IsNull() && m_oSession->GetID() == session->GetID();
    bool layout = false;
    if (level == 2)
    {
        FillClassAverageColumn(owner);
        if (item != nullptr)
            FillDateColumn(*item);
    }
    else if (level == 3)
    {
        if (item != nullptr && IsSameDate(item->date, m_oDate))
            FillDateAverageColumn(*item);
        FillSessionColumn(session);
    }
    else if (level == 4 && selected)
    {
        FillSessionAverageColumn(session);
        if (group == YVM_GROUP_SESSION && code == YVM_SESSION_QUESTION_CREATED && question != nullptr)
        {
            AddQuestionColumn(question, YSAFormatChecked(L"question title", L"Q%d",
                                                         {static_cast<int32_t>(m_questionByColumn.size()) + 1}));
            layout = true;
        }
        else if (group == YVM_GROUP_SESSION && code == YVM_SESSION_QUESTION_DELETED && question != nullptr)
        {
            RemoveQuestionColumn(question);
            // The questions after it move up one number, as a new build shows them.
            _NumberQuestionColumns();
            layout = true;
        }
        else if (group == YVM_GROUP_QUESTION && question != nullptr)
        {
            // In place: the column keeps its position, header and selection.
            UpdateQuestionColumn(question);
        }
    }
    if (layout)
        m_pGridWindow->GetGrid().UpdateLayout();
    _CellsChanged();
    if ((m_lastPanel.kind == YSAPanelKind::Session && selected) || m_lastPanel.kind == YSAPanelKind::Question)
        ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
}

void YSAGradebookWindow::_OnSessionListEvent(uint32_t code, YVMSession* session, YVMClass* current, int32_t level)
{
    // These carry the session, not the class: the class is the session's.
    // A deleted session may no longer name its class; it counts for the
    // shown class when that class listed it.
    const YDKPtr<YVMClass> owner = ClassOfSession(session);
    if (level == 1)
    {
        if (!owner.IsNull() && GetClassRow(owner) != YWS_ID_NONE && !_EditBlocksCells())
        {
            UpdateClassRow(owner);
            _CellsChanged();
        }
        return;
    }
    if (session == nullptr || current == nullptr)
        return;
    // The edited cell keeps its column: the change waits for the edit.
    if (!m_oCellEditor.IsNull() || !m_oCellListEditor.IsNull())
    {
        _HoldSessionEvent(code, session);
        return;
    }
    bool listed = false;
    for (const auto& [item, data] : m_dateByItem)
        for (const YDKPtr<YVMSession>& held : data.sessions)
            listed = listed || held->GetID() == session->GetID();
    const bool ours = owner.IsNull() ? code == YVM_CLASS_SESSION_DELETED && listed : owner->GetID() == current->GetID();
    if (!ours)
        return;
    if (code == YVM_CLASS_SESSION_CREATED && _AddCreatedSession(current, session, level))
    {
        if (m_lastPanel.kind == YSAPanelKind::Class)
            ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
        return;
    }
    if (code == YVM_CLASS_SESSION_DELETED && _RemoveDeletedSession(current, session, level))
        return;
    // The days and their sessions again; the shown day and session stay
    // while they exist.
    const YDKPtr<YVMClass> shown(current);
    const YOS_SYSTEM_TIME date = m_oDate;
    const YDKPtr<YVMSession> kept = m_oSession;
    LoadClassDates(shown);
    const bool dayKept = level >= 3 && FindDateItem(date) != nullptr;
    const bool sessionKept = !kept.IsNull() && !ClassOfSession(kept).IsNull();
    // The class first: the day's session list is read again when the day
    // is chosen anew.
    SelectView(shown, nullptr, nullptr, false, true);
    if (dayKept)
        SelectView(shown, &date, sessionKept ? kept.Get() : nullptr, false, true);
}

void YSAGradebookWindow::_HoldSessionEvent(uint32_t code, YVMSession* session)
{
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"A change of the vote model waits for the cell edit to end");
    // A session made and deleted during one edit was never shown.
    if (code == YVM_CLASS_SESSION_DELETED)
        for (auto held = m_pendingSessionEvents.begin(); held != m_pendingSessionEvents.end(); ++held)
            if (held->first == YVM_CLASS_SESSION_CREATED && held->second->GetID() == session->GetID())
            {
                m_pendingSessionEvents.erase(held);
                return;
            }
    m_pendingSessionEvents.emplace_back(code, YDKPtr<YVMSession>(session));
}

void YSAGradebookWindow::_ClassRowChanged(YVMClass* owner, bool removed)
{
    if (owner == nullptr || m_pGridWindow == nullptr || _EditBlocksCells())
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    const uint16_t row = GetClassRow(owner);
    if (removed)
    {
        if (row == YWS_ID_NONE)
            return;
        grid.RemoveRow(row);
        m_classByRow.erase(row);
        m_rowByClass.erase(owner->GetID());
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->ReleaseId(row);
    }
    else if (row == YWS_ID_NONE)
        AddClassRow(owner);
    else
        UpdateClassRow(owner);
    // A name or a size may move the row in the sorted list.
    grid.Resort();
    grid.UpdateLayout();
    _CellsChanged();
}

void YSAGradebookWindow::_FollowClassDates(YVMClass* owner)
{
    // A day left with no session and no attendance loses its column; the
    // others and the class average show what is left.
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    for (const auto& [column, when] : std::map<uint16_t, YOS_SYSTEM_TIME>(m_dateByColumn))
    {
        if (const YSA_DATE_ITEM* item = FindDateItem(when))
            FillDateColumn(*item);
        else
        {
            grid.RemoveColumn(column);
            m_dateByColumn.erase(column);
            if (!g_oWindowSystem.IsNull())
                g_oWindowSystem->ReleaseId(column);
        }
    }
    FillClassAverageColumn(owner);
}

void YSAGradebookWindow::_ReloadDropDownItems(YVMClass* owner)
{
    // The shown day and session stay chosen; the items are read again.
    const YOS_SYSTEM_TIME date = m_oDate;
    const YDKPtr<YVMSession> session = m_oSession;
    const bool selecting = m_bSelecting;
    m_bSelecting = true;
    LoadClassDates(owner);
    if (!m_oDateDropDown.IsNull() && m_oDateDropDown->GetItemCount() > 1)
        m_oDateDropDown->Enable(1);
    uint16_t dateItem = m_nChooseDateItem;
    if (!IsEmptyDate(date))
        FindDateItem(date, &dateItem);
    _SelectDropDownItem(m_oDateDropDown, dateItem);
    if (!IsEmptyDate(date))
    {
        LoadDateSessions(date);
        m_oSession = session;
        if (!m_oSessionDropDown.IsNull() && m_oSessionDropDown->GetItemCount() > 1)
            m_oSessionDropDown->Enable(1);
        uint16_t sessionItem = m_nChooseSessionItem;
        for (const auto& entry : m_sessionByItem)
            if (!session.IsNull() && entry.second->GetID() == session->GetID())
                sessionItem = entry.first;
        _SelectDropDownItem(m_oSessionDropDown, sessionItem);
    }
    m_bSelecting = selecting;
}

bool YSAGradebookWindow::_RemoveDeletedSession(YVMClass* owner, YVMSession* session, int32_t level)
{
    // While a cell is edited the view is built after the edit.
    if (!m_oCellEditor.IsNull() || !m_oCellListEditor.IsNull())
        return false;
    const YDKPtr<YVMClass> shown(owner);
    const YOS_SYSTEM_TIME date = m_oDate;
    const bool wasShown = !m_oSession.IsNull() && m_oSession->GetID() == session->GetID();
    _ReloadDropDownItems(shown);
    const YSA_DATE_ITEM* day = level >= 3 ? FindDateItem(date) : nullptr;
    // The shown session or day gone: one build, of the day or the class.
    if (level >= 3 && day == nullptr)
    {
        SelectView(shown, nullptr, nullptr, false, true);
        return true;
    }
    if (level == 4 && wasShown)
    {
        SelectView(shown, &date, nullptr, false, true);
        return true;
    }
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    if (level == 2)
        _FollowClassDates(shown);
    else if (level == 3)
    {
        const uint16_t column = GetSessionColumn(session);
        if (column != YWS_ID_NONE)
        {
            grid.RemoveColumn(column);
            m_sessionByColumn.erase(column);
            if (!g_oWindowSystem.IsNull())
                g_oWindowSystem->ReleaseId(column);
        }
        FillDateAverageColumn(*day);
    }
    grid.UpdateLayout();
    _CellsChanged();
    if (m_lastPanel.kind == YSAPanelKind::Class || m_lastPanel.kind == YSAPanelKind::Date)
        ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
    return true;
}

bool YSAGradebookWindow::_AddCreatedSession(YVMClass* owner, YVMSession* session, int32_t level)
{
    YOS_SYSTEM_TIME when{};
    // Without a readable date, or while a cell is edited, the view is
    // built again (after the edit).
    if (session == nullptr || !session->GetDate(&when) || !m_oCellEditor.IsNull() || !m_oCellListEditor.IsNull())
        return false;
    // Its day in the date list (once: the add command may have listed it).
    AddSessionDate(session, nullptr);
    const YSA_DATE_ITEM* item = FindDateItem(when);
    if (item == nullptr)
        return false;
    if (!m_oDateDropDown.IsNull() && m_oDateDropDown->GetItemCount() > 1)
        m_oDateDropDown->Enable(1);
    const bool today = level >= 3 && IsSameDate(item->date, m_oDate);
    if (level == 2)
    {
        AddDateColumn(*item);
        FillClassAverageColumn(owner);
    }
    else if (today)
    {
        AddSessionItem(session);
        if (!m_oSessionDropDown.IsNull() && m_oSessionDropDown->GetItemCount() > 1)
            m_oSessionDropDown->Enable(1);
        if (level == 3)
        {
            AddSessionColumn(session);
            FillDateAverageColumn(*item);
        }
    }
    m_pGridWindow->GetGrid().UpdateLayout();
    _CellsChanged();
    return true;
}

void YSAGradebookWindow::_ShowPendingChanges()
{
    if (!m_oCellEditor.IsNull() || !m_oCellListEditor.IsNull() || !HasPendingChanges())
        return;
    const bool build = m_bBuildPending;
    const std::vector<std::pair<uint32_t, YDKPtr<YVMSession>>> sessions = std::move(m_pendingSessionEvents);
    m_pendingSessionEvents.clear();
    m_bBuildPending = m_bCellsPending = false;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The cell edit ended: the waiting changes of the vote model show");
    // A build shows the sessions as they are now.
    if (build)
    {
        _RefreshView(false);
        return;
    }
    // The sessions as they came, each in place as if no edit had been open;
    // one that builds the view (the shown session gone) leaves the cells
    // fresh.
    const uint32_t builds = m_nViewBuilds;
    for (const auto& [code, session] : sessions)
        _OnSessionListEvent(code, session, GetCurrentClass(), GetViewLevel());
    if (m_nViewBuilds != builds)
        return;
    RefreshCells();
    _CellsChanged();
}

bool YSAGradebookWindow::_EditBlocksCells()
{
    // The edited cell keeps what the teacher types; the rest waits for the
    // next build of the view.
    if (m_oCellEditor.IsNull() && m_oCellListEditor.IsNull())
        return false;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"A change of the vote model waits for the cell edit to end");
    m_bCellsPending = true;
    return true;
}

void YSAGradebookWindow::_CellsChanged()
{
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"Cells rewritten after a change of the vote model");
    m_pGridWindow->GetWindow()->Invalidate(1, nullptr);
    if (m_lastPanel.kind == YSAPanelKind::Student || m_lastPanel.kind == YSAPanelKind::Class)
        ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
}

void YSAGradebookWindow::_OnStudentEvent(uint32_t code, YOS_EVENT_RECORD* record, YVMStudent* student,
                                         YVMClass* current, int32_t level)
{
    if (student == nullptr || GetStudentRow(student) == YWS_ID_NONE || _EditBlocksCells())
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    if (code == YVM_STUDENT_FIRST_NAME || code == YVM_STUDENT_LAST_NAME)
    {
        const uint16_t row = GetStudentRow(student);
        std::wstring last, first;
        YSALastName(student, &last);
        YSAFirstName(student, &first);
        grid.SetCellText(row, m_columns[3], last.c_str());
        grid.SetCellText(row, m_columns[4], first.c_str());
        _CellsChanged();
        return;
    }
    if (code != YVM_STUDENT_ATTENDANCE || record->size < sizeof(YVM_ATTENDANCE_EVENT_VALUES))
    {
        if (m_lastPanel.kind == YSAPanelKind::Student)
            ShowPanel(YSA_PANEL_REQUEST(m_lastPanel));
        return;
    }
    const auto* values = reinterpret_cast<const YVM_ATTENDANCE_EVENT_VALUES*>(record);
    const YDKPtr<YVMClass> owner = EventObject<YVMClass>(
        values->classAccessor != nullptr ? values->classAccessor(values->classValue, 1) : nullptr, IID_YVMClass);
    // Another class's attendance shows nowhere here.
    if (owner.IsNull() || owner->GetID() != current->GetID())
        return;
    if (level == 2)
    {
        UpdateStudentClassAverage(student, owner);
        UpdateClassAverageSummary(owner);
        // A first attendance on a day without sessions brings a date column.
        const YOS_SYSTEM_TIME date = values->date;
        if (FindDateItem(date) == nullptr)
        {
            LoadClassDates(owner);
            if (const YSA_DATE_ITEM* item = FindDateItem(date))
                AddDateColumn(*item);
            grid.UpdateLayout();
        }
        _CellsChanged();
        return;
    }
    // Another day's attendance changes nothing in the day's views.
    if (!IsSameDate(values->date, m_oDate))
        return;
    UpdateAttendanceCell(student, m_oDate);
    if (level == 3)
    {
        if (const YSA_DATE_ITEM* item = FindDateItem(m_oDate))
        {
            UpdateStudentDateAverage(student, *item);
            UpdateDateAverageSummary(*item);
        }
        for (const auto& [column, session] : m_sessionByColumn)
        {
            UpdateSessionScoreCell(student, session);
            UpdateSessionSummary(session);
        }
    }
    else if (level == 4)
    {
        UpdateStudentSessionAverage(student, m_oSession);
        UpdateSessionAverageSummary(m_oSession);
        for (const auto& [column, question] : m_questionByColumn)
        {
            UpdateResponseCell(student, question);
            UpdateQuestionSummary(question);
        }
    }
    _CellsChanged();
}
