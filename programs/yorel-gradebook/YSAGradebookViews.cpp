// The gradebook's views: which one the current objects choose, the date and
// session drop-downs that lead to them, and the grid's rows, columns and
// cells for the class list, a class and a day.
#include <algorithm>

#include "YDKFacilities.h"
#include "YSAActivityWatch.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookImageCodes.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YSAGridWindow.h"
#include "YSAPanelSet.h"
#include "YVMVoteSettings.h"
#include "yws/YWSWindowSystem.h"

namespace
{
constexpr uint32_t kLeft = 8;

// Looks up a display string and falls back to the key itself, so a heading with no string shows
// its key and callers never handle a null pointer.
std::wstring ViewText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : key;
}

// Year, then month, then day.
int32_t CompareDays(const YOS_SYSTEM_TIME& a, const YOS_SYSTEM_TIME& b)
{
    const uint16_t left[] = {a.year, a.month, a.day};
    const uint16_t right[] = {b.year, b.month, b.day};
    // The first field that differs decides. For 31 Dec 2023 against 1 Jan 2024 the years differ,
    // so the result is -1 and the larger month and day are not looked at.
    for (int i = 0; i < 3; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

// Keeps year, month and day and leaves the remaining fields zero, so two moments of the same day
// become the same value.
YOS_SYSTEM_TIME DayOf(const YOS_SYSTEM_TIME& date)
{
    YOS_SYSTEM_TIME day{};
    day.year = date.year;
    day.month = date.month;
    day.day = date.day;
    return day;
}

// A null session and a failed GetName both give an empty string, so callers can use the result as
// a title or a sort key without a test of their own.
std::wstring SessionName(YVMSession* session)
{
    YDKPtr<YOSString> name;
    return session != nullptr && session->GetName(&name) ? YSAText(name) : std::wstring();
}

// "--" stands for no score at all. An answered score of zero still goes through FormatScore, so
// the two cases stay distinct in the grid.
std::wstring ScoreOrDashes(bool answered, float earned, float possible)
{
    return answered ? FormatScore(earned, possible, YSA_SCORE_POSSIBLE | YSA_SCORE_PERCENT) : L"--";
}
// Takes every id of the map out of its window and gives it back.
template <class Map, class Remove> void ReleaseAll(Map& ids, Remove remove)
{
    // The map is walked while remove runs, so the callback must not add or erase entries of this
    // same map.
    for (const auto& entry : ids)
    {
        // The id leaves its window before it is released. The other way round, CreateId could hand
        // out an id that the window still uses.
        remove(entry.first);
        if (!g_oWindowSystem.IsNull())
            g_oWindowSystem->ReleaseId(entry.first);
    }
    // Clearing also drops the references the map holds, so an object kept alive by nothing else
    // ends here. A caller that still needs one must hold it first.
    ids.clear();
}
} // namespace

// The order text picks both the string resource and the order of the numbers given to it; the two
// must agree. For 5 March 2024, "DMY" passes 5, 3, 2024 and "YMD" passes 2024, 3, 5. An order
// other than the three known ones gives an empty string.
std::wstring YSAFormatDate(const std::wstring& order, const YOS_SYSTEM_TIME& date)
{
    const int year = date.year, month = date.month, day = date.day;
    if (order == L"MDY")
        return YSAFormatText(L"STR_DATE_FORMAT_MMDDYYYY", {month, day, year});
    if (order == L"DMY")
        return YSAFormatText(L"STR_DATE_FORMAT_DDMMYYYY", {day, month, year});
    if (order == L"YMD")
        return YSAFormatText(L"STR_DATE_FORMAT_YYYYMMDD", {year, month, day});
    return std::wstring();
}

// The order comes from the string resources as well. If that string is missing, ViewText answers
// its key, which matches no order, and the date text is empty.
std::wstring YSAGradebookWindow::_DateText(const YOS_SYSTEM_TIME& date)
{
    return YSAFormatDate(ViewText(L"STR_DATE_ORDER_FORMAT"), date);
}

// Derives the view from the chosen objects instead of storing it: 1 is the class list, 2 a class,
// 3 a day, 4 a session. The tests run from the outside in, so a session counts only when a class
// and a date are set too.
int32_t YSAGradebookWindow::GetViewLevel() const
{
    if (m_oClass.IsNull())
        return 1;
    if (IsEmptyDate(m_oDate))
        return 2;
    return m_oSession.IsNull() ? 3 : 4;
}

// The chosen class wins. In the class list, where none is chosen, it is the class of the focused
// row, or else that of the first selected row that belongs to a class. The pointer is not owned by
// the caller: a caller that goes on to rebuild the rows must hold it, as SelectView does.
YVMClass* YSAGradebookWindow::GetCurrentClass() const
{
    if (!m_oClass.IsNull() || m_pGridWindow == nullptr)
        return m_oClass.Get();
    // The cast turns a focus of -1 into 65535, which is why the next test checks the uncast value
    // before it uses what was found.
    const auto focused = m_classByRow.find(static_cast<uint16_t>(m_nSelectedStudentRow));
    if (m_nSelectedStudentRow != -1 && focused != m_classByRow.end())
        return focused->second.Get();
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    for (int32_t index = 0; index < grid.GetSelectedRowCount(); ++index)
    {
        const auto found = m_classByRow.find(grid.GetSelectedRowAt(index));
        if (found != m_classByRow.end())
            return found->second.Get();
    }
    return nullptr;
}

// Stores attendance code 0, which UpdateAttendanceCell shows as "--", for each student of the
// class. Only the model changes here; cells on screen have to be refreshed separately.
void YSAGradebookWindow::ClearAttendance(YVMClass* owner, const YOS_SYSTEM_TIME& day)
{
    if (owner == nullptr)
        return;
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(owner))
        student->SetAttendance(day, owner, 0);
}

void YSAGradebookWindow::_SelectDropDownItem(YWSWindow* dropDown, uint16_t id)
{
    if (dropDown == nullptr)
        return;
    // The earlier flag is put back instead of false, so a call made while a selection is already
    // in progress does not end the outer one too soon. While the flag is set,
    // OnWindowListSelectionChanged ignores the event; otherwise a selection made by SelectView
    // would start SelectView again.
    const bool selecting = m_bSelecting;
    m_bSelecting = true;
    dropDown->SetSelection(id);
    m_bSelecting = selecting;
}

// Date items.

const YSA_DATE_ITEM* YSAGradebookWindow::FindDateItem(const YOS_SYSTEM_TIME& date, uint16_t* id) const
{
    // A plain search, since the map is keyed by item id and not by day. The result points into the
    // map and is good only until that entry is removed; id is left untouched when nothing matches.
    for (const auto& [item, data] : m_dateByItem)
        if (IsSameDate(data.date, date))
        {
            if (id != nullptr)
                *id = item;
            return &data;
        }
    return nullptr;
}

// Registers one day in the date drop-down. With a session, the day comes from the session and date
// is ignored; without one, date names a day that may have attendance but no session. A repeated
// day gets no second item.
void YSAGradebookWindow::AddSessionDate(YVMSession* session, const YOS_SYSTEM_TIME* date)
{
    YOS_SYSTEM_TIME when{};
    if (session != nullptr)
    {
        // A failed read, a month of 0 or 13 and a day of 0 are refused here. Such a session gets
        // no date item and so cannot be reached through the drop-downs.
        if (!session->GetDate(&when) || when.month < 1 || when.month > 12 || when.day < 1 || when.day > 31)
        {
            // A load names them all in one line.
            if (m_pUndatedSessions != nullptr)
                m_pUndatedSessions->push_back(session->GetID());
            else
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"Session %d does not have valid date!", session->GetID());
            return;
        }
    }
    else if (date != nullptr)
        when = *date;
    else
        return;
    // The time of day is dropped, so sessions at 9:00 and 14:00 on one day end up in the same
    // item.
    when = DayOf(when);
    if (m_oDateDropDown.IsNull() || g_oWindowSystem.IsNull())
        return;
    uint16_t found = YWS_ID_NONE;
    if (FindDateItem(when, &found) != nullptr)
    {
        // The day is listed already, so only its session list can grow. Sessions are compared by
        // id, because the same session may come as a different object; a day given without a
        // session changes nothing here.
        auto& sessions = m_dateByItem[found].sessions;
        if (session != nullptr && std::none_of(sessions.begin(), sessions.end(), [&](const YDKPtr<YVMSession>& s) {
                return s->GetID() == session->GetID();
            }))
            sessions.push_back(YDKPtr<YVMSession>(session));
        return;
    }
    const uint16_t id = g_oWindowSystem->CreateId();
    if (id == YWS_ID_NONE)
        return;
    const std::wstring text = _DateText(when);
    YWSWindow* dropDown = m_oDateDropDown.Get();
    bool inserted = false;
    const uint32_t count = dropDown->GetItemCount();
    // Finds the first listed day that is not earlier than the new one. With 3 May and 10 May
    // listed, 7 May passes over the 3rd and goes in at the index of the 10th. Items missing from
    // m_dateByItem, such as the one that asks for a choice, are passed over and keep their place.
    for (uint32_t index = 0; index < count && !inserted; ++index)
    {
        const auto listed = m_dateByItem.find(dropDown->GetItemIdAt(index));
        if (listed != m_dateByItem.end() && CompareDays(listed->second.date, when) >= 0)
            inserted = dropDown->InsertItem(index, id, text.c_str(), nullptr) != 0;
    }
    // Reached when the new day is later than the listed ones, when none is listed, or when
    // InsertItem did not succeed.
    if (!inserted)
        dropDown->AddItem(id, text.c_str(), nullptr);
    YSA_DATE_ITEM& item = m_dateByItem[id];
    item.date = when;
    if (session != nullptr)
        item.sessions.push_back(YDKPtr<YVMSession>(session));
}

// Rebuilds the date items from two sources: the days of the class's sessions, then the days with
// stored attendance. AddSessionDate merges a day found in both, so the second pass adds only days
// without a session.
void YSAGradebookWindow::LoadClassDates(YVMClass* owner)
{
    RemoveAllDateItems();
    std::vector<int32_t> undated;
    // While this points to the local list, AddSessionDate collects undated sessions there instead
    // of logging each one. It must be reset before the function returns, or it would point to a
    // list that no longer exists.
    m_pUndatedSessions = &undated;
    for (const YDKPtr<YVMSession>& session : YSASessionsOf(owner))
        AddSessionDate(session, nullptr);
    m_pUndatedSessions = nullptr;
    if (!undated.empty())
    {
        // Sorted so that the line does not depend on the order in which the sessions came; ids 12,
        // 3 and 7 are logged as "3, 7, 12".
        std::sort(undated.begin(), undated.end());
        std::wstring ids;
        for (const int32_t id : undated)
            ids += (ids.empty() ? L"" : L", ") + std::to_wstring(id);
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Sessions without a valid date, listed under no date: %ls", ids.c_str());
    }
    for (const YOS_SYSTEM_TIME& date : YSAAttendanceDatesOf(owner))
        AddSessionDate(nullptr, &date);
}

// Leaves the drop-down without dates, without a selection and disabled. SelectView enables it
// again once there is something to choose.
void YSAGradebookWindow::RemoveAllDateItems()
{
    ReleaseAll(m_dateByItem, [this](uint16_t item) {
        if (!m_oDateDropDown.IsNull())
            m_oDateDropDown->RemoveItem(item);
    });
    if (!m_oDateDropDown.IsNull() && m_oDateDropDown->IsEnabled())
    {
        _SelectDropDownItem(m_oDateDropDown, YWS_ID_NONE);
        m_oDateDropDown->Enable(0);
    }
}

// Session items.

void YSAGradebookWindow::AddSessionItem(YVMSession* session)
{
    if (session == nullptr || m_oSessionDropDown.IsNull() || g_oWindowSystem.IsNull())
        return;
    // By id: the model may answer another object for the same session.
    for (const auto& entry : m_sessionByItem)
        if (entry.second->GetID() == session->GetID())
            return;
    // The id is created after the duplicate test, so a session that is already listed does not use
    // one up.
    const uint16_t id = g_oWindowSystem->CreateId();
    if (id == YWS_ID_NONE)
        return;
    const std::wstring name = SessionName(session);
    // Names are compared in lower case, so "beta" lands between "Alpha" and "Gamma". The displayed
    // name keeps its own case.
    const std::wstring lower = ToLowerCase(name);
    YWSWindow* dropDown = m_oSessionDropDown.Get();
    bool inserted = false;
    const uint32_t count = dropDown->GetItemCount();
    for (uint32_t index = 0; index < count && !inserted; ++index)
    {
        const auto listed = m_sessionByItem.find(dropDown->GetItemIdAt(index));
        // Equal names also stop the search, so a second session of the same name is placed before
        // the first one.
        if (listed != m_sessionByItem.end() && ToLowerCase(SessionName(listed->second)) >= lower)
            inserted = dropDown->InsertItem(index, id, name.c_str(), nullptr) != 0;
    }
    if (!inserted)
        dropDown->AddItem(id, name.c_str(), nullptr);
    m_sessionByItem[id] = YDKPtr<YVMSession>(session);
}

// Replaces the session items by those of one day. A day with no date item just leaves the list
// empty. The chosen session is released on the way, so the caller has to hold it if it is to be
// chosen again.
void YSAGradebookWindow::LoadDateSessions(const YOS_SYSTEM_TIME& date)
{
    RemoveAllSessionItems();
    // The loop runs over a copy of the list, so it stays valid, and its sessions stay alive,
    // whatever happens to the date entry while items are added.
    if (const YSA_DATE_ITEM* item = FindDateItem(date))
        for (const YDKPtr<YVMSession>& session : std::vector<YDKPtr<YVMSession>>(item->sessions))
            AddSessionItem(session);
}

void YSAGradebookWindow::RemoveAllSessionItems()
{
    ReleaseAll(m_sessionByItem, [this](uint16_t item) {
        if (!m_oSessionDropDown.IsNull())
            m_oSessionDropDown->RemoveItem(item);
    });
    // The chosen session goes together with its item. GetViewLevel then answers 3 instead of 4, so
    // whatever depends on the old session, RemoveViewColumns above all, has to run earlier.
    m_oSession.Release();
    if (!m_oSessionDropDown.IsNull() && m_oSessionDropDown->IsEnabled())
    {
        _SelectDropDownItem(m_oSessionDropDown, YWS_ID_NONE);
        m_oSessionDropDown->Enable(0);
    }
}

// Choosing a view.

void YSAGradebookWindow::SelectView(YVMClass* owner, const YOS_SYSTEM_TIME* date, YVMSession* session,
                                    bool recordHistory, bool datesLoaded)
{
    // Held: the drop-downs' maps may let go of them on the way.
    YDKPtr<YVMClass> newClass(owner);
    // A session counts only together with a class and a date, and a date only with a class. Other
    // combinations are reduced here, so the members set at the end satisfy what GetViewLevel
    // expects.
    YDKPtr<YVMSession> newSession(date != nullptr && owner != nullptr ? session : nullptr);
    const YOS_SYSTEM_TIME newDate = date != nullptr && owner != nullptr ? DayOf(*date) : YOS_SYSTEM_TIME{};
    // Called before any member or drop-down changes, while the window still describes the view
    // being left.
    if (recordHistory)
        RecordHistory();
    // By id: the model may answer another object for the same class.
    const bool classChanged = (owner == nullptr) != m_oClass.IsNull() ||
                              (owner != nullptr && owner->GetID() != m_oClass->GetID());
    // Student rows are built anew only for another class. Moving between the days and sessions of
    // one class keeps the rows and exchanges just the columns to the right of the names.
    const bool rebuild = owner != nullptr && classChanged;
    // Rows of the old kind go first: class rows when the list is left for a class, student rows
    // when the class is left or changed.
    if (m_oClass.IsNull() && owner != nullptr)
        RemoveAllClassRows();
    if (!m_oClass.IsNull() && classChanged)
        RemoveAllStudentRows();
    // Must come before m_oClass, m_oDate and m_oSession change, as these tell which columns are on
    // screen. RemoveAllSessionItems below already releases m_oSession, so the call cannot move
    // past it either.
    RemoveViewColumns();
    // Class list and student views share no columns, so crossing between them empties the grid.
    // From one day to another both sides have a class and the name columns stay.
    if (m_pGridWindow != nullptr && m_oClass.IsNull() != (owner == nullptr))
        m_pGridWindow->GetGrid().RemoveAllColumns();

    if (owner == nullptr)
    {
        // Back to the class list: the class drop-down returns to its choice item, and the other
        // two lose their selection and are disabled, since they mean nothing without a class.
        _SelectDropDownItem(m_oClassDropDown, m_nChooseClassItem);
        RemoveAllSessionItems();
        for (YWSWindow* dropDown : {m_oDateDropDown.Get(), m_oSessionDropDown.Get()})
            if (dropDown != nullptr)
            {
                _SelectDropDownItem(dropDown, YWS_ID_NONE);
                dropDown->Enable(0);
            }
        m_oClass.Release();
    }
    else
    {
        const auto item = m_itemByClass.find(owner->GetID());
        _SelectDropDownItem(m_oClassDropDown, item != m_itemByClass.end() ? item->second : YWS_ID_NONE);
        // datesLoaded is the caller's word that the date items already belong to this class, so
        // they are not loaded a second time.
        if (!datesLoaded && classChanged)
        {
            RemoveAllSessionItems();
            LoadClassDates(owner);
        }
        // More than one item is needed because the first is not a day; UpdateView starts at index
        // 1 for the same reason.
        if (!m_oDateDropDown.IsNull() && m_oDateDropDown->GetItemCount() > 1)
            m_oDateDropDown->Enable(1);
        if (!IsEmptyDate(newDate))
        {
            uint16_t dateItem = YWS_ID_NONE;
            FindDateItem(newDate, &dateItem);
            _SelectDropDownItem(m_oDateDropDown, dateItem);
            // Compared with the old m_oDate, which is why that member is set only at the end. On
            // the same day of the same class the session items are still right and stay.
            if (classChanged || !IsSameDate(newDate, m_oDate))
                LoadDateSessions(newDate);
            if (!m_oSessionDropDown.IsNull() && m_oSessionDropDown->GetItemCount() > 1)
                m_oSessionDropDown->Enable(1);
            // Starts from the choice item and moves to the wanted session if it is listed. The
            // match is by id, so another object for the same session still finds its item.
            uint16_t sessionItem = m_nChooseSessionItem;
            if (!newSession.IsNull())
                for (const auto& entry : m_sessionByItem)
                    if (entry.second->GetID() == newSession->GetID())
                        sessionItem = entry.first;
            // A disabled drop-down has no sessions to offer, so the choice item is selected only
            // when it is enabled; a session that was found is selected in any case.
            if (!m_oSessionDropDown.IsNull() && (sessionItem != m_nChooseSessionItem ||
                                                 m_oSessionDropDown->IsEnabled()))
                _SelectDropDownItem(m_oSessionDropDown, sessionItem);
        }
        else
        {
            if (!m_oDateDropDown.IsNull() && m_oDateDropDown->IsEnabled())
                _SelectDropDownItem(m_oDateDropDown, m_nChooseDateItem);
            // Without a date there is no day whose sessions could be offered. This covers the step
            // back from a day or session to the class.
            RemoveAllSessionItems();
        }
        m_oClass = newClass;
    }
    // The members are set before UpdateView, which reads the level, the day and the session from
    // them.
    m_oDate = newDate;
    m_oSession = newSession;
    UpdateView(rebuild);
}

// Turns a user's choice in one of the three drop-downs into a SelectView call. Choosing what is
// already shown calls nothing, so history and grid stay as they are. A choice item leads one level
// up: from a day to the class, or from a session to its day.
void YSAGradebookWindow::OnWindowListSelectionChanged(YWSWindow* window)
{
    if (m_bSelecting || window == nullptr)
        return;
    const uint16_t selected = window->GetSelection();
    if (window == m_oClassDropDown.Get())
    {
        const auto found = m_classByItem.find(selected);
        if (found != m_classByItem.end())
        {
            if (m_oClass.IsNull() || found->second->GetID() != m_oClass->GetID())
                SelectView(found->second, nullptr, nullptr, true, false);
        }
        else if (selected == m_nChooseClassItem && !m_oClass.IsNull())
            SelectView(nullptr, nullptr, nullptr, true, false);
    }
    else if (window == m_oDateDropDown.Get() && !m_oClass.IsNull())
    {
        const auto found = m_dateByItem.find(selected);
        // An id with no date entry, such as the choice item, becomes the empty date and so a null
        // date for SelectView.
        const YOS_SYSTEM_TIME date = found != m_dateByItem.end() ? found->second.date : YOS_SYSTEM_TIME{};
        if (!IsSameDate(date, m_oDate))
            SelectView(m_oClass, IsEmptyDate(date) ? nullptr : &date, nullptr, true, false);
    }
    else if (window == m_oSessionDropDown.Get() && !m_oClass.IsNull() && !IsEmptyDate(m_oDate))
    {
        const auto found = m_sessionByItem.find(selected);
        YVMSession* session = found != m_sessionByItem.end() ? found->second.Get() : nullptr;
        // Differs if exactly one side has no session, or if both have one and the ids differ.
        // Testing for null first keeps GetID away from a null session.
        if ((session == nullptr) != m_oSession.IsNull() ||
            (session != nullptr && session->GetID() != m_oSession->GetID()))
        {
            // A copy, so that the pointer handed over does not refer to the member SelectView
            // overwrites.
            const YOS_SYSTEM_TIME date = m_oDate;
            SelectView(m_oClass, &date, session, true, false);
        }
    }
    else
        return;
    // Also reached when the choice changed nothing. Only a window or state that belongs to none of
    // the three branches returns before this.
    ClearGridSelection();
    EndCellEdit();
}

// Fills the grid for the current level. The old view's columns must be gone already, which
// SelectView sees to; this method adds and fills, then sorts, and lays out the grid last.
void YSAGradebookWindow::UpdateView(bool rebuildStudentRows)
{
    // The builders called below use the grid window without testing it, so this test protects them
    // as well.
    if (m_pGridWindow == nullptr)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"************** UpdateView BEGIN ********************");
    ++m_nViewBuilds;
    // A build shows whatever waited for a cell edit.
    m_bCellsPending = m_bBuildPending = false;
    m_pendingSessionEvents.clear();
    // The attendance cache starts empty and is used just for this build, so that it cannot answer
    // with values from an earlier one.
    m_attendedByStudent.clear();
    m_bCacheAttendance = true;
    uint16_t sortColumn = m_columns[3];
    const int32_t level = GetViewLevel();
    if (level == 1)
    {
        BuildClassListView();
        sortColumn = m_columns[0];
    }
    else
    {
        if (rebuildStudentRows)
            BuildStudentRows();
        else
            grid.SetFrozenColumn(m_columns[4]);
        if (level == 2)
        {
            AddClassAverageColumn(m_oClass);
            if (!m_oDateDropDown.IsNull())
            {
                const uint32_t count = m_oDateDropDown->GetItemCount();
                for (uint32_t index = 1; index < count; ++index)
                {
                    // Follows the order of the drop-down, so the date columns start out in the
                    // order of the days.
                    const auto found = m_dateByItem.find(m_oDateDropDown->GetItemIdAt(index));
                    if (found != m_dateByItem.end())
                        AddDateColumn(found->second);
                }
            }
        }
        else
        {
            // Attendance is added before the average, and each freezes itself, so the frozen part
            // ends up as last name, first name, attendance, average.
            AddAttendanceColumn(m_oDate);
            const YSA_DATE_ITEM* item = FindDateItem(m_oDate);
            // If the day has no date item, the day view shows names and attendance alone.
            if (level == 3 && item != nullptr)
            {
                AddDateAverageColumn(*item);
                if (!m_oSessionDropDown.IsNull())
                {
                    const uint32_t count = m_oSessionDropDown->GetItemCount();
                    for (uint32_t index = 1; index < count; ++index)
                    {
                        const auto found = m_sessionByItem.find(m_oSessionDropDown->GetItemIdAt(index));
                        if (found != m_sessionByItem.end())
                            AddSessionColumn(found->second);
                    }
                }
            }
            else if (level == 4)
            {
                AddSessionAverageColumn(m_oSession);
                // Numbers follow the order of YSAQuestionsOf: three questions become Q1, Q2 and
                // Q3.
                int32_t number = 1;
                for (const YDKPtr<YVMQuestion>& question : YSAQuestionsOf(m_oSession))
                    AddQuestionColumn(question, YSAFormatChecked(L"question title", L"Q%d", {number++}));
            }
        }
    }
    // Switched off after the build, so that later single-cell updates read the model and see an
    // attendance changed in the meantime.
    m_bCacheAttendance = false;
    m_attendedByStudent.clear();
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"************** UpdateView END ********************");
    // Sorted after filling, because rows are added in the model's order: by class name in the
    // class list, by last name elsewhere.
    grid.SortByColumn(sortColumn, false);
    // The class list sets no summary texts, so its summary row is hidden.
    grid.ShowSummaryRow(level != 1);
    grid.UpdateLayout();
    m_pGridWindow->GetWindow()->Invalidate(1, nullptr);
    // Beside the grid, what the view is about.
    if (m_pPanels != nullptr && !m_bKeepPanel)
        m_pPanels->ShowViewPanel(*this);
    _UpdateCommandStates();
}

// Rows.

uint16_t YSAGradebookWindow::GetClassRow(YVMClass* owner) const
{
    // Looked up by id, not by pointer, so another object for the same class finds the same row.
    // Null and unlisted classes both give YWS_ID_NONE, which callers use as their test for null.
    const auto found = owner != nullptr ? m_rowByClass.find(owner->GetID()) : m_rowByClass.end();
    return found != m_rowByClass.end() ? found->second : YWS_ID_NONE;
}

uint16_t YSAGradebookWindow::GetStudentRow(YVMStudent* student) const
{
    const auto found = student != nullptr ? m_rowByStudent.find(student->GetID()) : m_rowByStudent.end();
    return found != m_rowByStudent.end() ? found->second : YWS_ID_NONE;
}

void YSAGradebookWindow::BuildClassListView()
{
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    // The class list can be rebuilt while it is on screen. Without this step AddClassRow would
    // skip classes that already have a row, and rows of classes no longer listed would remain.
    RemoveAllClassRows();
    grid.AddColumn(m_columns[0], ViewText(L"STR_HEADER_CLASS_NAME").c_str(), 160, 2, 0, nullptr);
    grid.SetColumnAlignment(m_columns[0], kLeft);
    grid.AddColumn(m_columns[1], ViewText(L"STR_HEADER_NUMBER_OF_STUDENTS").c_str(), 160, 1, 0, nullptr);
    grid.AddColumn(m_columns[2], ViewText(L"STR_HEADER_CLASS_SCORE").c_str(), 160, 1, 0, nullptr);
    grid.SetFrozenColumn(YSA_GRID_NONE);
    // A copy of the map holds the classes while their rows are added. The order here does not
    // matter, since UpdateView sorts afterwards.
    for (const auto& entry : std::map<uint16_t, YDKPtr<YVMClass>>(m_classByItem))
        AddClassRow(entry.second);
}

// Hidden classes and classes that already have a row are skipped, so the method may be called
// again for the same class.
void YSAGradebookWindow::AddClassRow(YVMClass* owner)
{
    if (owner == nullptr || owner->IsHidden() || m_pGridWindow == nullptr || GetClassRow(owner) != YWS_ID_NONE)
        return;
    const uint16_t row = g_oWindowSystem->CreateId();
    if (row == YWS_ID_NONE)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    grid.AddRow(row);
    // Both maps are set before UpdateClassRow, which finds its row through m_rowByClass. They are
    // two directions of one relation and have to change together.
    m_classByRow[row] = YDKPtr<YVMClass>(owner);
    m_rowByClass[owner->GetID()] = row;
    UpdateClassRow(owner);
}

void YSAGradebookWindow::UpdateClassRow(YVMClass* owner)
{
    const uint16_t row = GetClassRow(owner);
    // The three class columns belong to the class list, so an update that arrives in another view
    // is dropped.
    if (row == YWS_ID_NONE || GetViewLevel() != 1)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    std::wstring name;
    YSAClassName(owner, &name);
    grid.SetCellText(row, m_columns[0], name.c_str());
    grid.SetCellText(row, m_columns[1], std::to_wstring(YSAStudentsOf(owner).size()).c_str());
    float earned = 0, possible = 0;
    const bool scored = owner->GetScore(&earned, &possible) != 0;
    grid.SetCellText(row, m_columns[2], ScoreOrDashes(scored, earned, possible).c_str());
}

// ReleaseAll clears the map by row, so the map by class is cleared here. A leftover entry would
// make GetClassRow answer an id that has been released.
void YSAGradebookWindow::RemoveAllClassRows()
{
    ReleaseAll(m_classByRow, [this](uint16_t row) {
        if (m_pGridWindow != nullptr)
            m_pGridWindow->GetGrid().RemoveRow(row);
    });
    m_rowByClass.clear();
}

// Sets up what the three student views share: the two name columns and one row per student. The
// remaining cells are filled by the columns that UpdateView adds afterwards.
void YSAGradebookWindow::BuildStudentRows()
{
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    RemoveAllStudentRows();
    grid.AddColumn(m_columns[3], ViewText(L"STR_HEADER_LAST_NAME").c_str(), 160, 2, 0, nullptr);
    grid.SetColumnAlignment(m_columns[3], kLeft);
    grid.SetSummaryText(m_columns[3], ViewText(L"STR_SUMMARY_CLASS_AVERAGE").c_str());
    // The summary label takes the width of both name columns.
    grid.SetSummarySpan(m_columns[3], 2);
    grid.AddColumn(m_columns[4], ViewText(L"STR_HEADER_FIRST_NAME").c_str(), 160, 2, 0, nullptr);
    grid.SetColumnAlignment(m_columns[4], kLeft);
    grid.SetFrozenColumn(m_columns[4]);
    // Runs before the rows are added, once for the whole class; AddStudentRow relies on that and
    // does not look after handset numbers itself.
    CompleteHandsets(m_oClass);
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(m_oClass))
        AddStudentRow(student);
}

// Answers from the first source available: the hook if one is set, the vote settings of this
// process if it has them, and otherwise the watch.
bool YSAGradebookWindow::ActivityRuns()
{
    if (m_activityHook)
        return m_activityHook();
    // A process with the vote view reads its own copy of the shared settings.
    YDKPtr<YOSInterface> factory;
    YDKPtr<YVMVoteSettings> settings;
    // Each step is tried only if the one before succeeded, so a missing root, factory or settings
    // object leads on to the watch.
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YVMVoteViewFactory, reinterpret_cast<void**>(factory.Receive())) &&
        !factory.IsNull() && factory->QueryInterface(IID_YVMVoteSettings, reinterpret_cast<void**>(settings.Receive())) &&
        !settings.IsNull())
        return !settings->GetActivityOwner().IsFree();
    // The gradebook has none: it asks the settings' owner process, whichever
    // program runs the poll.
    if (!m_pActivityWatch)
        m_pActivityWatch = std::make_unique<YSAActivityWatch>();
    return m_pActivityWatch->ActivityRuns();
}

void YSAGradebookWindow::CompleteHandsets(YVMClass* owner)
{
    // A running poll reads the class's handset numbers: they are completed
    // at the next opening instead.
    if (owner == nullptr)
        return;
    if (ActivityRuns())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr,
                L"A vote activity may run: the class's handset numbers stay as they are until the next opening");
        return;
    }
    int32_t completed = 0;
    // Failure is logged and nothing more; the class still opens with the numbers it has.
    if (!owner->CompleteHandsetIDs(&completed))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The class's missing handset numbers could not be stored");
    else if (completed > 0)
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"%d handset numbers completed", completed);
}

void YSAGradebookWindow::AddStudentRow(YVMStudent* student)
{
    // A student whose id already has a row is skipped, so one listed twice appears once.
    if (student == nullptr || m_pGridWindow == nullptr || GetStudentRow(student) != YWS_ID_NONE)
        return;
    const uint16_t row = g_oWindowSystem->CreateId();
    if (row == YWS_ID_NONE)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    grid.AddRow(row);
    std::wstring last, first;
    YSALastName(student, &last);
    YSAFirstName(student, &first);
    grid.SetCellText(row, m_columns[3], last.c_str());
    grid.SetCellText(row, m_columns[4], first.c_str());
    // Handset numbers were completed for the whole class before the rows.
    m_studentByRow[row] = YDKPtr<YVMStudent>(student);
    // From here on GetStudentRow finds the student. The cell updates silently skip a student
    // without this entry.
    m_rowByStudent[student->GetID()] = row;
}

void YSAGradebookWindow::RemoveAllStudentRows()
{
    ReleaseAll(m_studentByRow, [this](uint16_t row) {
        if (m_pGridWindow != nullptr)
            m_pGridWindow->GetGrid().RemoveRow(row);
    });
    m_rowByStudent.clear();
}

// Columns of a class, a day and a session.

void YSAGradebookWindow::AddClassAverageColumn(YVMClass* owner)
{
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    grid.AddColumn(m_columns[5], ViewText(L"STR_HEADER_AVERAGE").c_str(), 130, 1, 0, nullptr);
    grid.SetFrozenColumn(m_columns[5]);
    FillClassAverageColumn(owner);
}

void YSAGradebookWindow::FillClassAverageColumn(YVMClass* owner)
{
    for (const auto& [row, student] : m_studentByRow)
        UpdateStudentClassAverage(student, owner);
    UpdateClassAverageSummary(owner);
}

// The value covers the whole class, not one day. A missing class and a failed GetStudentScore both
// show "--".
void YSAGradebookWindow::UpdateStudentClassAverage(YVMStudent* student, YVMClass* owner)
{
    const uint16_t row = GetStudentRow(student);
    if (row == YWS_ID_NONE)
        return;
    float earned = 0, possible = 0;
    const bool scored = owner != nullptr && owner->GetStudentScore(student, &earned, &possible);
    m_pGridWindow->GetGrid().SetCellText(row, m_columns[5], ScoreOrDashes(scored, earned, possible).c_str());
}

void YSAGradebookWindow::UpdateClassAverageSummary(YVMClass* owner)
{
    float earned = 0, possible = 0;
    const bool scored = owner != nullptr && owner->GetScore(&earned, &possible);
    m_pGridWindow->GetGrid().SetSummaryText(m_columns[5], ScoreOrDashes(scored, earned, possible).c_str());
}

// Finds the column of a day by search, as the map is keyed by column id. YWS_ID_NONE means that
// the day is not on screen, which is normal in the other views.
uint16_t YSAGradebookWindow::GetDateColumn(const YOS_SYSTEM_TIME& date) const
{
    for (const auto& [id, listed] : m_dateByColumn)
        if (IsSameDate(listed, date))
            return id;
    return YWS_ID_NONE;
}

uint16_t YSAGradebookWindow::GetSessionColumn(YVMSession* session) const
{
    for (const auto& [id, listed] : m_sessionByColumn)
        if (session != nullptr && !listed.IsNull() && listed->GetID() == session->GetID())
            return id;
    return YWS_ID_NONE;
}

uint16_t YSAGradebookWindow::GetQuestionColumn(YVMQuestion* question) const
{
    for (const auto& [id, listed] : m_questionByColumn)
        if (question != nullptr && !listed.IsNull() && listed->GetID() == question->GetID())
            return id;
    return YWS_ID_NONE;
}

void YSAGradebookWindow::AddDateColumn(const YSA_DATE_ITEM& item)
{
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    // A day that already has a column keeps it and is just filled again, so the method can be
    // called for both new and changed days.
    uint16_t column = GetDateColumn(item.date);
    if (column == YWS_ID_NONE)
    {
        column = g_oWindowSystem->CreateId();
        if (column == YWS_ID_NONE)
            return;
        // Before the first later day: a day made after the build keeps the order.
        bool inserted = false;
        for (int32_t index = 0; index < grid.GetColumnCount() && !inserted; ++index)
        {
            const auto listed = m_dateByColumn.find(grid.GetColumnIdAt(index));
            // Names, average and days that are not later are passed over. With columns for 3 May
            // and 10 May, 7 May is inserted where the 10th stands.
            if (listed == m_dateByColumn.end() || CompareDays(listed->second, item.date) <= 0)
                continue;
            grid.InsertColumn(index, column, _DateText(item.date).c_str(), 160, 1, 1, nullptr);
            inserted = true;
        }
        if (!inserted)
            grid.AddColumn(column, _DateText(item.date).c_str(), 160, 1, 1, nullptr);
        // Must precede FillDateColumn, which looks the column up in this map and does nothing if
        // it is missing.
        m_dateByColumn[column] = item.date;
    }
    FillDateColumn(item);
}

void YSAGradebookWindow::FillDateColumn(const YSA_DATE_ITEM& item)
{
    if (GetDateColumn(item.date) == YWS_ID_NONE)
        return;
    for (const auto& [row, student] : m_studentByRow)
        UpdateDateScoreCell(student, item);
    UpdateDateSummary(item);
}

void YSAGradebookWindow::UpdateDateScoreCell(YVMStudent* student, const YSA_DATE_ITEM& item)
{
    const uint16_t row = GetStudentRow(student), column = GetDateColumn(item.date);
    if (row == YWS_ID_NONE || column == YWS_ID_NONE)
        return;
    float earned = 0, possible = 0;
    // Adds up the student's scores over the day's sessions. The cell shows just the points earned;
    // the points possible appear in the summary.
    const bool scored = SumStudentSessionScores(student, item.sessions, &earned, &possible);
    m_pGridWindow->GetGrid().SetCellText(row, column, scored ? FormatPoints(earned).c_str() : L"--");
}

void YSAGradebookWindow::UpdateDateSummary(const YSA_DATE_ITEM& item)
{
    const uint16_t column = GetDateColumn(item.date);
    if (column == YWS_ID_NONE)
        return;
    float earned = 0, possible = 0;
    const bool counted = SumSessionStatistics(item.sessions, &earned, &possible);
    m_pGridWindow->GetGrid().SetSummaryText(column, counted ? FormatPointsPair(earned, possible).c_str() : L"--");
}

// A code without a text is left out, so the list can be shorter than four entries.
std::vector<std::wstring> YSAGradebookWindow::BuildAttendanceChoices() const
{
    // Present, tardy, absent, excused: the order a teacher reads them in.
    std::vector<std::wstring> choices;
    for (uint32_t code : {YVM_ATTENDANCE_PRESENT, YVM_ATTENDANCE_TARDY, YVM_ATTENDANCE_ABSENT,
                          YVM_ATTENDANCE_EXCUSED})
    {
        const auto found = m_attendanceTextByCode.find(code);
        if (found != m_attendanceTextByCode.end())
            choices.push_back(found->second);
    }
    return choices;
}

void YSAGradebookWindow::AddAttendanceColumn(const YOS_SYSTEM_TIME& day)
{
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    const std::vector<std::wstring> choices = BuildAttendanceChoices();
    const uint16_t column = m_columns[6];
    grid.AddColumn(column, ViewText(L"STR_HEADER_ATTENDANCE").c_str(), 105, 3, 0, &choices);
    grid.SetColumnAlignment(column, kLeft);
    grid.SetFrozenColumn(column);
    for (const auto& [row, student] : m_studentByRow)
        UpdateAttendanceCell(student, day);
}

void YSAGradebookWindow::UpdateAttendanceCell(YVMStudent* student, const YOS_SYSTEM_TIME& day)
{
    const uint16_t row = GetStudentRow(student);
    if (row == YWS_ID_NONE)
        return;
    int32_t code = 0;
    // A failed read counts as code 0. Code 0 and a code without a text both show "--".
    if (!student->GetAttendance(day, m_oClass, &code))
        code = 0;
    const auto found = m_attendanceTextByCode.find(static_cast<uint32_t>(code));
    m_pGridWindow->GetGrid().SetCellText(row, m_columns[6],
                                         code != 0 && found != m_attendanceTextByCode.end() ? found->second.c_str()
                                                                                            : L"--");
}

void YSAGradebookWindow::AddDateAverageColumn(const YSA_DATE_ITEM& item)
{
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    grid.AddColumn(m_columns[5], ViewText(L"STR_HEADER_AVERAGE").c_str(), 130, 1, 0, nullptr);
    grid.SetFrozenColumn(m_columns[5]);
    FillDateAverageColumn(item);
}

// The day's average for each student, then for the class. Unlike the date column of the class
// view, these cells carry points possible and percent as well.
void YSAGradebookWindow::FillDateAverageColumn(const YSA_DATE_ITEM& item)
{
    for (const auto& [row, student] : m_studentByRow)
        UpdateStudentDateAverage(student, item);
    UpdateDateAverageSummary(item);
}

void YSAGradebookWindow::UpdateStudentDateAverage(YVMStudent* student, const YSA_DATE_ITEM& item)
{
    const uint16_t row = GetStudentRow(student);
    if (row == YWS_ID_NONE)
        return;
    float earned = 0, possible = 0;
    const bool scored = SumStudentSessionScores(student, item.sessions, &earned, &possible);
    m_pGridWindow->GetGrid().SetCellText(row, m_columns[5], ScoreOrDashes(scored, earned, possible).c_str());
}

void YSAGradebookWindow::UpdateDateAverageSummary(const YSA_DATE_ITEM& item)
{
    float earned = 0, possible = 0;
    const bool counted = SumSessionStatistics(item.sessions, &earned, &possible);
    m_pGridWindow->GetGrid().SetSummaryText(m_columns[5], ScoreOrDashes(counted, earned, possible).c_str());
}

void YSAGradebookWindow::AddSessionColumn(YVMSession* session)
{
    if (session == nullptr)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    uint16_t column = GetSessionColumn(session);
    YOS_SYSTEM_TIME when{};
    if (column == YWS_ID_NONE)
    {
        // A session without a readable date has no place in the order and gets no column.
        if (!session->GetDate(&when))
            return;
        column = g_oWindowSystem->CreateId();
        if (column == YWS_ID_NONE)
            return;
        const std::wstring title = SessionName(session);
        bool inserted = false;
        // The drop-down is sorted by name, but the columns are sorted by time. If Alpha at 14:00
        // is added first and Beta at 9:00 second, Alpha is not earlier than Beta, so Beta is
        // inserted before it.
        for (int32_t index = 0; index < grid.GetColumnCount() && !inserted; ++index)
        {
            const auto listed = m_sessionByColumn.find(grid.GetColumnIdAt(index));
            YOS_SYSTEM_TIME other{};
            // Non-session columns and sessions without a readable date are passed over, as are
            // earlier ones. GetDate fills other before CompareTimes reads it, so the order of
            // these tests matters.
            if (listed == m_sessionByColumn.end() || listed->second.IsNull() || !listed->second->GetDate(&other) ||
                CompareTimes(other, when) < 0)
                continue;
            grid.InsertColumn(index, column, title.c_str(), 160, 2, 1, nullptr);
            inserted = true;
        }
        if (!inserted)
            grid.AddColumn(column, title.c_str(), 160, 2, 1, nullptr);
        // Entered before the fill, because FillSessionColumn finds its column through this map.
        m_sessionByColumn[column] = YDKPtr<YVMSession>(session);
    }
    FillSessionColumn(session);
}

// Changes the column title alone. The drop-down item keeps its text and its place until the items
// are loaded again.
void YSAGradebookWindow::UpdateSessionHeader(YVMSession* session)
{
    const uint16_t column = GetSessionColumn(session);
    if (column != YWS_ID_NONE)
        m_pGridWindow->GetGrid().SetHeaderText(column, SessionName(session).c_str());
}

void YSAGradebookWindow::FillSessionColumn(YVMSession* session)
{
    if (GetSessionColumn(session) == YWS_ID_NONE)
        return;
    for (const auto& [row, student] : m_studentByRow)
        UpdateSessionScoreCell(student, session);
    UpdateSessionSummary(session);
}

void YSAGradebookWindow::UpdateSessionScoreCell(YVMStudent* student, YVMSession* session)
{
    // GetSessionColumn answers YWS_ID_NONE for a null session, so the test below also guards the
    // call on session.
    const uint16_t row = GetStudentRow(student), column = GetSessionColumn(session);
    if (row == YWS_ID_NONE || column == YWS_ID_NONE)
        return;
    float score = 0, possible = 0;
    int32_t time = 0;
    const bool scored = session->GetStudentScore(student, &score, &possible, &time);
    m_pGridWindow->GetGrid().SetCellText(row, column, scored ? FormatPoints(score).c_str() : L"--");
}

void YSAGradebookWindow::UpdateSessionSummary(YVMSession* session)
{
    const uint16_t column = GetSessionColumn(session);
    if (column == YWS_ID_NONE)
        return;
    float earned = 0, possible = 0;
    const bool counted = session->GetStatistics(&earned, &possible);
    m_pGridWindow->GetGrid().SetSummaryText(column, counted ? FormatPointsPair(earned, possible).c_str() : L"--");
}

void YSAGradebookWindow::AddSessionAverageColumn(YVMSession* session)
{
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    grid.AddColumn(m_columns[5], ViewText(L"STR_HEADER_AVERAGE").c_str(), 130, 2, 0, nullptr);
    grid.SetFrozenColumn(m_columns[5]);
    FillSessionAverageColumn(session);
}

void YSAGradebookWindow::FillSessionAverageColumn(YVMSession* session)
{
    for (const auto& [row, student] : m_studentByRow)
        UpdateStudentSessionAverage(student, session);
    UpdateSessionAverageSummary(session);
}

// Reads the same score as a cell of the day view's session column, but shows points possible and
// percent with it.
void YSAGradebookWindow::UpdateStudentSessionAverage(YVMStudent* student, YVMSession* session)
{
    const uint16_t row = GetStudentRow(student);
    if (row == YWS_ID_NONE)
        return;
    float score = 0, possible = 0;
    int32_t time = 0;
    const bool scored = session != nullptr && session->GetStudentScore(student, &score, &possible, &time);
    m_pGridWindow->GetGrid().SetCellText(row, m_columns[5], ScoreOrDashes(scored, score, possible).c_str());
}

void YSAGradebookWindow::UpdateSessionAverageSummary(YVMSession* session)
{
    float earned = 0, possible = 0;
    const bool counted = session != nullptr && session->GetStatistics(&earned, &possible);
    m_pGridWindow->GetGrid().SetSummaryText(m_columns[5], ScoreOrDashes(counted, earned, possible).c_str());
}

// Removes what the current view has added beside the names, and so must run while m_oClass,
// m_oDate and m_oSession still describe that view. Were m_oDate emptied first, leaving a day would
// look for date columns and leave the session columns behind.
void YSAGradebookWindow::RemoveViewColumns()
{
    if (m_oClass.IsNull() || m_pGridWindow == nullptr)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    const auto removeColumn = [&grid](uint16_t column) { grid.RemoveColumn(column); };
    // These columns have ids created per view, which ReleaseAll gives back. The ids in m_columns
    // are used again by later views, so their columns are removed without releasing the id.
    const auto removeAll = [&](auto& columns) { ReleaseAll(columns, removeColumn); };
    if (!IsEmptyDate(m_oDate))
    {
        if (!m_oSession.IsNull())
            removeAll(m_questionByColumn);
        else
            removeAll(m_sessionByColumn);
        grid.RemoveColumn(m_columns[6]);
    }
    else
        removeAll(m_dateByColumn);
    grid.RemoveColumn(m_columns[5]);
}

// Question columns of the session view.

bool YSAGradebookWindow::StudentAttended(YVMStudent* student) const
{
    if (student == nullptr || IsEmptyDate(m_oDate))
        return false;
    // Within one UpdateView every question column asks for every student.
    if (m_bCacheAttendance)
    {
        // With 30 students and 20 questions, 600 questions about attendance are answered by 30
        // reads of the model.
        const auto known = m_attendedByStudent.find(student->GetID());
        if (known != m_attendedByStudent.end())
            return known->second;
    }
    int32_t code = 0;
    // Present and tardy count as attended. Absent, excused, no entry and a failed read do not.
    const bool attended = student->GetAttendance(m_oDate, m_oClass, &code) &&
                          (code == YVM_ATTENDANCE_PRESENT || code == YVM_ATTENDANCE_TARDY);
    if (m_bCacheAttendance)
        m_attendedByStudent[student->GetID()] = attended;
    return attended;
}

uint32_t YSAGradebookWindow::GetResponseImage(YVMQuestion* question, YVMStudentResponse* response)
{
    if (question == nullptr || response == nullptr)
        return 0;
    using Variant = YSAGridImageVariant;
    // Chooses the picture variant. Types without a case of their own, multiple answer among them,
    // stay Plain.
    const int32_t type = question->GetType();
    Variant variant = Variant::Plain;
    if (type == YVM_QUESTION_ALPHA)
        variant = Variant::Short;
    else if (type == YVM_QUESTION_NUMERIC)
        variant = Variant::Numeric;
    else if (type == YVM_QUESTION_ESSAY)
        variant = Variant::Essay;
    else if (type == YVM_QUESTION_TRUE_FALSE || type == YVM_QUESTION_MULTIPLE_CHOICE)
    {
        const std::wstring letters = FormatResponseLetters(type, response->GetResponse());
        const struct
        {
            int32_t type;
            const wchar_t* letters;
            Variant variant;
        } variants[] = {{YVM_QUESTION_TRUE_FALSE, L"T", Variant::T},      {YVM_QUESTION_TRUE_FALSE, L"F", Variant::F},
                        {YVM_QUESTION_MULTIPLE_CHOICE, L"A", Variant::A}, {YVM_QUESTION_MULTIPLE_CHOICE, L"B", Variant::B},
                        {YVM_QUESTION_MULTIPLE_CHOICE, L"C", Variant::C}, {YVM_QUESTION_MULTIPLE_CHOICE, L"D", Variant::D},
                        {YVM_QUESTION_MULTIPLE_CHOICE, L"E", Variant::E}};
        // The letters must match exactly and belong to the same type. A multiple choice answer "C"
        // gives Variant::C; an empty answer or a letter after E matches nothing and stays Plain.
        for (const auto& entry : variants)
            if (entry.type == type && letters == entry.letters)
                variant = entry.variant;
    }
    return YSAResponseImageCode(IsUngradedQuestion(question), static_cast<uint32_t>(response->GetResult()),
                                variant);
}

void YSAGradebookWindow::FillResponseCell(YVMQuestion* question, YVMStudentResponse* response, uint16_t row,
                                          uint16_t column, bool attended)
{
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    uint32_t image = 0;
    // Attendance comes before the response: a student who did not attend shows "--" even if a
    // response is stored. One who attended but has no response shows the same.
    if (question != nullptr && response != nullptr && attended)
    {
        const int32_t type = question->GetType();
        const bool lettered = type == YVM_QUESTION_TRUE_FALSE || type == YVM_QUESTION_MULTIPLE_CHOICE ||
                              type == YVM_QUESTION_MULTIPLE_ANSWER;
        // Types answered by letters show them as text; the others get an empty text and are told
        // by the picture alone.
        grid.SetCellText(row, column, lettered ? FormatResponseLetters(type, response->GetResponse()).c_str() : L"");
        image = GetResponseImage(question, response);
    }
    else
        grid.SetCellText(row, column, L"--");
    // After the text: setting a text clears the picture.
    grid.SetCellImage(row, column, image);
}

void YSAGradebookWindow::AddQuestionColumn(YVMQuestion* question, const std::wstring& title)
{
    if (question == nullptr || m_pGridWindow == nullptr)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    // A question that already has a column is just refilled and keeps its old title. A new one
    // goes to the right end, so the order of the calls is the order of the columns.
    uint16_t column = GetQuestionColumn(question);
    if (column == YWS_ID_NONE)
    {
        column = g_oWindowSystem->CreateId();
        if (column == YWS_ID_NONE)
            return;
        grid.AddColumn(column, title.c_str(), 80, 5, 1, nullptr);
        m_questionByColumn[column] = YDKPtr<YVMQuestion>(question);
    }
    UpdateQuestionColumn(question);
}

void YSAGradebookWindow::UpdateQuestionColumn(YVMQuestion* question)
{
    const uint16_t column = GetQuestionColumn(question);
    if (column == YWS_ID_NONE)
        return;
    for (const auto& [row, student] : m_studentByRow)
    {
        YDKPtr<YVMStudentResponse> response;
        // When the call fails, the pointer is emptied, so the cell is filled as one without a
        // response.
        if (!question->GetStudentResult(student, &response))
            response.Release();
        FillResponseCell(question, response, row, column, StudentAttended(student));
    }
    UpdateQuestionSummary(question);
}

// Takes out a single column, in the same order as ReleaseAll: grid, map, then id. The titles of
// the others do not change, so Q1, Q2, Q3 without Q2 reads Q1, Q3 until _NumberQuestionColumns
// runs.
void YSAGradebookWindow::RemoveQuestionColumn(YVMQuestion* question)
{
    const uint16_t column = GetQuestionColumn(question);
    if (column == YWS_ID_NONE)
        return;
    m_pGridWindow->GetGrid().RemoveColumn(column);
    m_questionByColumn.erase(column);
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(column);
}

// Numbers by position in the grid and not by map order, so the titles run without gaps from left
// to right. Names, attendance and average are not counted.
void YSAGradebookWindow::_NumberQuestionColumns()
{
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    int32_t number = 1;
    for (int32_t index = 0; index < grid.GetColumnCount(); ++index)
    {
        const uint16_t column = grid.GetColumnIdAt(index);
        if (m_questionByColumn.count(column) != 0)
            grid.SetHeaderText(column, YSAFormatChecked(L"question title", L"Q%d", {number++}).c_str());
    }
}

// Refreshes one student's cells for whichever view is shown. Summaries are left alone, so a
// changed score also needs RefreshTotals.
void YSAGradebookWindow::UpdateStudentRow(YVMStudent* student)
{
    const uint16_t row = GetStudentRow(student);
    const int32_t level = GetViewLevel();
    if (row == YWS_ID_NONE || level == 1)
        return;
    YSAGridModel& grid = m_pGridWindow->GetGrid();
    std::wstring last, first;
    YSALastName(student, &last);
    YSAFirstName(student, &first);
    grid.SetCellText(row, m_columns[3], last.c_str());
    grid.SetCellText(row, m_columns[4], first.c_str());
    if (level == 2)
    {
        UpdateStudentClassAverage(student, m_oClass);
        for (const auto& [column, date] : m_dateByColumn)
            if (const YSA_DATE_ITEM* item = FindDateItem(date))
                UpdateDateScoreCell(student, *item);
        return;
    }
    // Day and session views both have the attendance column; the class view has returned by now.
    UpdateAttendanceCell(student, m_oDate);
    if (level == 3)
    {
        if (const YSA_DATE_ITEM* item = FindDateItem(m_oDate))
            UpdateStudentDateAverage(student, *item);
        for (const auto& [column, session] : m_sessionByColumn)
            UpdateSessionScoreCell(student, session);
        return;
    }
    UpdateStudentSessionAverage(student, m_oSession);
    for (const auto& [column, question] : m_questionByColumn)
        UpdateResponseCell(student, question);
}

// Rereads the values into the existing rows and columns. It adds and removes none and does not
// sort again, so a change of structure needs UpdateView.
void YSAGradebookWindow::RefreshCells()
{
    if (m_pGridWindow == nullptr)
        return;
    if (GetViewLevel() == 1)
    {
        // Copies of the maps are walked here and below, so the loop and the objects in it stay
        // valid even if an update changes the rows.
        for (const auto& [row, owner] : std::map<uint16_t, YDKPtr<YVMClass>>(m_classByRow))
            UpdateClassRow(owner);
        return;
    }
    // Each student's attendance is read once, not once per question.
    m_attendedByStudent.clear();
    m_bCacheAttendance = true;
    for (const auto& [row, student] : std::map<uint16_t, YDKPtr<YVMStudent>>(m_studentByRow))
        UpdateStudentRow(student);
    m_bCacheAttendance = false;
    m_attendedByStudent.clear();
    // Runs after the cells, since UpdateStudentRow does not touch the summary row. The class list
    // returned earlier because it shows no summary.
    RefreshTotals();
}

// One cell of the session view. It does nothing if the student or the question is not on screen,
// so it can be called in any view.
void YSAGradebookWindow::UpdateResponseCell(YVMStudent* student, YVMQuestion* question)
{
    const uint16_t row = GetStudentRow(student), column = GetQuestionColumn(question);
    if (row == YWS_ID_NONE || column == YWS_ID_NONE)
        return;
    YDKPtr<YVMStudentResponse> response;
    if (!question->GetStudentResult(student, &response))
        response.Release();
    FillResponseCell(question, response, row, column, StudentAttended(student));
}

void YSAGradebookWindow::UpdateQuestionSummary(YVMQuestion* question)
{
    const uint16_t column = GetQuestionColumn(question);
    if (column == YWS_ID_NONE)
        return;
    int32_t attended = 0, responded = 0, correct = 0;
    std::wstring summary = L"--";
    // Ungraded questions and questions without a response keep "--". Otherwise the correct answers
    // stand against those who attended, not those who responded: 20 attended, 18 responded and 12
    // correct give "12/20".
    if (!IsUngradedQuestion(question) && question->GetStatistics(&attended, &responded, &correct) && responded > 0)
        summary = YSAFormatChecked(L"question summary", L"%d/%d", {correct, attended});
    m_pGridWindow->GetGrid().SetSummaryText(column, summary.c_str());
}

// Refreshes the summary row alone, for the columns the current level has. The class list matches
// no branch, so nothing happens there.
void YSAGradebookWindow::RefreshTotals()
{
    if (m_pGridWindow == nullptr)
        return;
    const int32_t level = GetViewLevel();
    if (level == 2)
    {
        UpdateClassAverageSummary(m_oClass);
        for (const auto& [column, date] : m_dateByColumn)
            if (const YSA_DATE_ITEM* item = FindDateItem(date))
                UpdateDateSummary(*item);
    }
    else if (level == 3)
    {
        if (const YSA_DATE_ITEM* item = FindDateItem(m_oDate))
            UpdateDateAverageSummary(*item);
        for (const auto& [column, session] : m_sessionByColumn)
            UpdateSessionSummary(session);
    }
    else if (level == 4)
    {
        UpdateSessionAverageSummary(m_oSession);
        for (const auto& [column, question] : m_questionByColumn)
            UpdateQuestionSummary(question);
    }
}

// Supplies the text an edit of an average cell starts with. For other windows and columns, or a
// cell that cannot be read, it answers false and leaves text unchanged.
bool YSAGradebookWindow::GetCellEditText(YWSWindow* window, uint16_t rowId, uint16_t columnId, std::wstring* text)
{
    std::wstring cell;
    if (m_pGridWindow == nullptr || window != m_pGridWindow->GetWindow() || columnId != m_columns[5] ||
        text == nullptr || !m_pGridWindow->GetGrid().GetCellText(rowId, columnId, &cell))
        return false;
    // Keeps what stands before the first slash, so "7/10" starts the edit with "7". Without a
    // slash the whole text remains, so "--" comes back as it is.
    cell = cell.substr(0, cell.find(L'/'));
    if (cell.empty())
        return false;
    *text = cell;
    return true;
}
