// What the window does when the vote model announces a change, made here or
// by another program: the drop-downs and the view follow. Each reaction
// checks that the change concerns what is shown; a view is rebuilt rather
// than patched cell by cell.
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
    // An open cell editor keeps its cell; the next view change shows the rest.
    if (!m_oCellEditor.IsNull() || !m_oCellListEditor.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"A change of the vote model waits for the cell edit to end");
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
    if (record->size >= offsetof(YVM_EVENT_VALUES, third) && group != YVM_GROUP_STUDENT)
    {
        const auto* values = reinterpret_cast<const YVM_EVENT_VALUES*>(record);
        second = values->secondAccessor != nullptr ? values->secondAccessor(values->second, 1) : nullptr;
    }
    const int32_t level = GetViewLevel();
    YVMClass* current = GetCurrentClass();
    if (group == YVM_GROUP_MANAGER)
    {
        const YDKPtr<YVMClass> owner = EventObject<YVMClass>(first, IID_YVMClass);
        // A class created elsewhere appears when the list is filled again.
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
                _RefreshView(true);
        }
        else if (code == YVM_STUDENT_DELETED)
        {
            const YDKPtr<YVMStudent> student = EventObject<YVMStudent>(first, IID_YVMStudent);
            if (!student.IsNull() && m_rowByStudent.count(student->GetID()) != 0)
                _RefreshView(true);
            else if (level == 1)
                _RefreshView(true);
        }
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
            if (code == YVM_CLASS_NAME || code == YVM_CLASS_STUDENT_ADDED || code == YVM_CLASS_STUDENT_REMOVED ||
                code == YVM_CLASS_SESSION_CREATED || code == YVM_CLASS_SESSION_DELETED)
                _RefreshView(true);
            return;
        }
        if (current == nullptr || current->GetID() != owner->GetID())
            return;
        if (code == YVM_CLASS_STUDENT_ADDED || code == YVM_CLASS_STUDENT_REMOVED)
        {
            const YDKPtr<YVMStudent> student = EventObject<YVMStudent>(second, IID_YVMStudent);
            if (student.IsNull())
                return;
            // Only this student's row changes: the others keep their selection.
            if (code == YVM_CLASS_STUDENT_ADDED)
                AddStudentRow(student);
            else
                _RemoveStudentRow(student);
            m_pGridWindow->GetGrid().UpdateLayout();
            m_pGridWindow->GetWindow()->Invalidate(1, nullptr);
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
        else if (code == YVM_CLASS_SESSION_CREATED || code == YVM_CLASS_SESSION_DELETED)
        {
            const YOS_SYSTEM_TIME date = m_oDate;
            const YDKPtr<YVMSession> session = m_oSession;
            LoadClassDates(owner);
            const bool dayKept = level >= 3 && FindDateItem(date) != nullptr;
            const bool sessionKept = !session.IsNull() && !ClassOfSession(session).IsNull() &&
                                     code == YVM_CLASS_SESSION_CREATED;
            SelectView(owner, dayKept ? &date : nullptr, dayKept && sessionKept ? session.Get() : nullptr, false,
                       true);
        }
        return;
    }
    if (level == 1 || current == nullptr)
        return;
    if (group == YVM_GROUP_STUDENT)
    {
        const YDKPtr<YVMStudent> student = EventObject<YVMStudent>(first, IID_YVMStudent);
        if (student.IsNull() || m_rowByStudent.count(student->GetID()) == 0)
            return;
        if (code == YVM_STUDENT_ATTENDANCE && record->size >= sizeof(YVM_ATTENDANCE_EVENT_VALUES))
        {
            const auto* values = reinterpret_cast<const YVM_ATTENDANCE_EVENT_VALUES*>(record);
            const YDKPtr<YVMClass> owner = EventObject<YVMClass>(
                values->classAccessor != nullptr ? values->classAccessor(values->classValue, 1) : nullptr,
                IID_YVMClass);
            // Another class's or another day's attendance shows nowhere here.
            if (owner.IsNull() || owner->GetID() != current->GetID() ||
                (level >= 3 && !IsSameDate(values->date, m_oDate)))
                return;
        }
        else if (code != YVM_STUDENT_FIRST_NAME && code != YVM_STUDENT_LAST_NAME)
            return;
        _RefreshView(false);
        return;
    }
    YDKPtr<YVMSession> session;
    if (group == YVM_GROUP_SESSION)
        session = EventObject<YVMSession>(first, IID_YVMSession);
    else if (group == YVM_GROUP_QUESTION)
    {
        const YDKPtr<YVMQuestion> question = EventObject<YVMQuestion>(first, IID_YVMQuestion);
        if (question.IsNull() || !question->GetSession(&session))
            session.Release();
    }
    else
        return;
    const YDKPtr<YVMClass> owner = ClassOfSession(session);
    // Sessions and questions of another class leave this grid alone.
    if (owner.IsNull() || owner->GetID() != current->GetID())
        return;
    if (group == YVM_GROUP_QUESTION && (level != 4 || m_oSession.IsNull() || m_oSession->GetID() != session->GetID()))
        return;
    if (group == YVM_GROUP_SESSION && code == 0)
    {
        const YOS_SYSTEM_TIME date = m_oDate;
        LoadClassDates(owner);
        if (level >= 3)
            LoadDateSessions(date);
    }
    _RefreshView(false);
}
