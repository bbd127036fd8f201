/*
 * Collects the name, type, points and date of a session and checks them against the class's
 * existing sessions. OnInitDialog fills the lists from freshly created item ids and keeps maps
 * between those ids and the values they stand for; the change handlers and OnOk read selections
 * back through the same maps. The ids are owed to the window system, so OnDialogEnded and the
 * destructor both go through ReleaseItems. Month and year choices drive FitDays, which adds and
 * removes day items but keeps their ids for the whole run.
 */
#include "YSAAddSessionDlg.h"

#include "YDKFacilities.h"

#include <cwchar>

#include "YDKGlobals.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookRoutines.h"
#include "yws/YWSControlWindows.h"

namespace
{
// The day is not looked at: a date with year 0 and month 0 counts as none, even with a day set.
bool HasDate(const YOS_SYSTEM_TIME& date)
{
    return date.year != 0 || date.month != 0;
}

// Starts from a zeroed structure, so every field besides the three copied is 0 in the stored date.
YOS_SYSTEM_TIME DateOnly(const YOS_SYSTEM_TIME& date)
{
    YOS_SYSTEM_TIME only{};
    only.year = date.year;
    only.month = date.month;
    only.day = date.day;
    return only;
}

// Gives IsDecimalNumber the one-argument form in which KeepAccepted takes its check.
bool IsPlainDecimal(const std::wstring& text)
{
    return IsDecimalNumber(text, false);
}
} // namespace

// Answers 0 for a missing list and for a selection the map does not know. DaysInMonth accepts that
// 0 as "none chosen" for year and month.
int YSAAddSessionDlg::DateList::Selected() const
{
    if (list.IsNull())
        return 0;
    const auto it = valueOfItem.find(list->GetSelection());
    return it != valueOfItem.end() ? it->second : 0;
}

// A value without an item leaves the current selection as it was.
void YSAAddSessionDlg::DateList::Select(int value) const
{
    const auto it = itemOfValue.find(value);
    if (!list.IsNull() && it != itemOfValue.end())
        list->SetSelection(it->second);
}

YSAAddSessionDlg::YSAAddSessionDlg(const wchar_t* title, const wchar_t* className, const YOS_SYSTEM_TIME& date,
                                   float points, bool pointsFixed)
    : YSAGradebookDialog(title), m_points(points), m_bPointsFixed(pointsFixed), m_date(DateOnly(date)),
      m_className(className != nullptr ? className : L"")
{
    // Decided once from the title: in edit mode a changed type must not overwrite the session's
    // own name.
    m_bProposeNames = !IsEditMode();
}

YSAAddSessionDlg::~YSAAddSessionDlg()
{
    // Does nothing after a normal run, since OnDialogEnded has already emptied the maps.
    ReleaseItems();
}

void YSAAddSessionDlg::SetDate(const YOS_SYSTEM_TIME& date)
{
    m_date = DateOnly(date);
}

// A month outside 1 to 12 gives 31, so no day is withheld before a month is chosen. For February,
// 2024 and 2000 give 29, while 2023 and 1900 give 28.
int YSAAddSessionDlg::DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    if (month != 2)
        return days[month - 1];
    const bool leap = year == 0 || (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
    return leap ? 29 : 28;
}

uint32_t YSAAddSessionDlg::DoModal(YWSWindow* parent)
{
    return RunLayout(L"LAYOUT_ADD_SESSION_DIALOG", parent);
}

// Gives back the ids that FillList and OnInitDialog created. The maps are cleared even when the
// window system is gone, so a second call releases nothing twice.
void YSAAddSessionDlg::ReleaseItems()
{
    if (!g_oWindowSystem.IsNull())
    {
        for (const auto& [item, text] : m_typeItemText)
            g_oWindowSystem->ReleaseId(item);
        for (DateList* list : {&m_month, &m_day, &m_year})
            for (const auto& [item, value] : list->valueOfItem)
                g_oWindowSystem->ReleaseId(item);
    }
    m_typeItemText.clear();
    m_typeTextItem.clear();
    for (DateList* list : {&m_month, &m_day, &m_year})
    {
        list->valueOfItem.clear();
        list->itemOfValue.clear();
    }
}

void YSAAddSessionDlg::OnDialogEnded()
{
    ReleaseItems();
    const auto empty = [](YDKPtr<YWSWindow>& list) {
        if (!list.IsNull())
            list->RemoveAllItems();
        list = nullptr;
    };
    empty(m_typeList);
    empty(m_month.list);
    empty(m_day.list);
    empty(m_year.list);
    m_nameEdit = nullptr;
    m_pointsEdit = nullptr;
    // The day list is empty now; the next OnInitDialog counts its items again.
    m_nDaysShown = 0;
}

// Puts the three date lists behind the "TEXT_DATE" label in the language's order. An order other
// than "DMY" or "YMD" leaves the layout alone.
void YSAAddSessionDlg::OrderDateLists()
{
    const std::wstring order = Text(L"STR_DATE_ORDER_FORMAT");
    std::vector<DateList*> lists;
    if (order == L"DMY")
        lists = {&m_day, &m_month, &m_year};
    else if (order == L"YMD")
        lists = {&m_year, &m_month, &m_day};
    else
        return;
    YDKPtr<YWSLayoutWindow> layout;
    YDKPtr<YWSWindow> text = Control(L"TEXT_DATE");
    if (text.IsNull() || !m_pWindow->QueryInterface(IID_YWSLayoutWindow, reinterpret_cast<void**>(layout.Receive())) ||
        layout.IsNull())
        return;
    // All the layout records are read before any control is removed, so a missing list or a failed
    // read returns with the layout untouched.
    std::vector<YWS_CONTROL_LAYOUT> records(lists.size());
    for (size_t i = 0; i < lists.size(); ++i)
        if (lists[i]->list.IsNull() || !layout->GetControlLayout(lists[i]->list, &records[i]))
            return;
    for (DateList* list : lists)
        layout->RemoveControl(list->list);
    // Each list goes in behind the one before it. For "DMY" the day follows the label, the month
    // follows the day and the year follows the month.
    YWSWindow* after = text;
    for (size_t i = 0; i < lists.size(); ++i)
    {
        layout->InsertControl(&records[i], after);
        after = lists[i]->list;
    }
    layout->UpdateLayout(1);
}

// Appends the numbers from one end to the other, both included, counting down when from is the
// larger: 2024 to 2015 gives ten items, newest first. Each item is entered in both maps, which
// Selected, Select and ReleaseItems depend on.
void YSAAddSessionDlg::FillList(DateList* list, int from, int to)
{
    if (list->list.IsNull() || g_oWindowSystem.IsNull())
        return;
    const int step = from <= to ? 1 : -1;
    for (int value = from;; value += step)
    {
        // When the ids run out the list simply stays shorter, and the maps hold just what was
        // appended.
        const uint16_t item = g_oWindowSystem->CreateId();
        if (item == YWS_ID_NONE)
            break;
        list->list->AppendItem(item, std::to_wstring(value).c_str(), nullptr);
        list->valueOfItem[item] = value;
        list->itemOfValue[value] = item;
        if (value == to)
            break;
    }
}

// Adjusts the end of the day list by the difference between m_nDaysShown and the month's length.
// Going from March to February 2023 deletes 31, 30 and 29; going on to April appends 29 and 30
// again under their old ids, which stay in itemOfValue although the items are gone.
void YSAAddSessionDlg::FitDays()
{
    if (m_day.list.IsNull())
        return;
    const int length = DaysInMonth(m_year.Selected(), m_month.Selected());
    // Moved before the deletion below, so that the chosen day is never one of the items being
    // deleted: day 31 becomes 28 in February 2023.
    if (m_day.Selected() > length)
        m_day.Select(length);
    for (; m_nDaysShown > length; --m_nDaysShown)
        m_day.list->DeleteItem(m_day.itemOfValue[m_nDaysShown]);
    for (; m_nDaysShown < length; ++m_nDaysShown)
        m_day.list->AppendItem(m_day.itemOfValue[m_nDaysShown + 1], std::to_wstring(m_nDaysShown + 1).c_str(),
                               nullptr);
}

void YSAAddSessionDlg::OnInitDialog()
{
    const bool edit = IsEditMode();
    InitButtons(edit);
    m_nameEdit = Control(L"EDIT_SESSION_NAME");
    m_typeList = Control(L"DROP_DOWN_TYPE");
    m_pointsEdit = Control(L"EDIT_POINTS");
    m_month.list = Control(L"DROP_DOWN_DATE_MONTH");
    m_day.list = Control(L"DROP_DOWN_DATE_DAY");
    m_year.list = Control(L"DROP_DOWN_DATE_YEAR");

    // The type texts come from the string table, so both directions are built anew for each run.
    m_typeTextValue.clear();
    m_typeValueText.clear();
    for (const auto& [key, value] : {std::pair<const wchar_t*, uint32_t>{L"STR_SESSION_TYPE_TEST", kTypeTest},
                                     {L"STR_SESSION_TYPE_HOMEWORK", kTypeHomework},
                                     {L"STR_SESSION_TYPE_MISC", kTypeOther}})
    {
        m_typeTextValue[Text(key)] = value;
        m_typeValueText[value] = Text(key);
    }
    // Needs the three list controls fetched above, because it moves them by their pointers.
    OrderDateLists();

    if (!m_pointsEdit.IsNull())
    {
        m_pointsEdit->SetTextLimit(kPointsLimit);
        if (m_bPointsFixed)
            m_pointsEdit->SetReadOnly(1);
    }
    if (!m_nameEdit.IsNull())
        m_nameEdit->SetTextLimit(kNameLimit);

    // Walks a map keyed by text, so the types appear in the order of their texts and not in that
    // of their constants.
    if (!m_typeList.IsNull() && !g_oWindowSystem.IsNull())
        for (const auto& [text, value] : m_typeTextValue)
        {
            const uint16_t item = g_oWindowSystem->CreateId();
            if (item == YWS_ID_NONE)
                break;
            m_typeList->AppendItem(item, text.c_str(), nullptr);
            m_typeItemText[item] = text;
            m_typeTextItem[text] = item;
        }
    FillList(&m_month, 1, 12);
    FillList(&m_day, 1, 31);
    // Counts what FillList really appended, as the starting point for FitDays.
    m_nDaysShown = static_cast<int>(m_day.valueOfItem.size());
    const YOS_SYSTEM_TIME today = g_oSystem.IsNull() ? YOS_SYSTEM_TIME{} : g_oSystem->GetLocalTime();
    FillList(&m_year, today.year, today.year - (kYears - 1));

    // Values.
    const auto typeText = m_typeValueText.find(m_nSessionType);
    // True only if the stored type has a text, an item and an accepted selection; only then may
    // its text stand in for an empty session name below.
    const bool typed = typeText != m_typeValueText.end() && m_typeTextItem.count(typeText->second) != 0 &&
                       !m_typeList.IsNull() && m_typeList->SetSelection(m_typeTextItem[typeText->second]);
    SetTextOf(m_nameEdit, m_sessionName.empty() && typed ? typeText->second : m_sessionName);
    m_pointsText.clear();
    // In add mode with free points the box starts empty, which keeps OK disabled until points are
    // typed.
    if (m_bPointsFixed || edit)
    {
        wchar_t text[64];
        std::swprintf(text, 64, L"%.2f", static_cast<double>(RoundToDecimals(m_points, 2)));
        m_pointsText = text;
        SetTextOf(m_pointsEdit, m_pointsText);
    }
    const YOS_SYSTEM_TIME shown = HasDate(m_date) ? m_date : today;
    // Year and month go first, because FitDays takes the month's length from those two lists; the
    // day is then chosen among the days that are left.
    m_year.Select(shown.year);
    m_month.Select(shown.month);
    FitDays();
    m_day.Select(std::min<int>(shown.day, DaysInMonth(m_year.Selected(), m_month.Selected())));

    // An existing session's date is shown but cannot be changed.
    if (edit)
        for (DateList* list : {&m_month, &m_day, &m_year})
            if (!list->list.IsNull())
                list->list->Enable(0);
    // No text has been typed yet, so the state of OK is worked out by hand here.
    OnWindowTextChanged(m_nameEdit);
    if (!m_nameEdit.IsNull())
    {
        m_nameEdit->SetFocus();
        m_nameEdit->SetTextSelection(0, -1);
    }
    YDKPtr<YWSLayoutWindow> layout;
    if (m_pWindow->QueryInterface(IID_YWSLayoutWindow, reinterpret_cast<void**>(layout.Receive())) &&
        !layout.IsNull())
        layout->UpdateLayout(1);
}

// Compares window ids, not pointers; a null on either side is never a match.
bool YSAAddSessionDlg::SameWindow(YWSWindow* a, YWSWindow* b)
{
    return a != nullptr && b != nullptr && a->GetId() == b->GetId();
}

// Goes from item id to text to type value. The outputs are written only when all steps succeed, so
// callers keep their own defaults on false.
bool YSAAddSessionDlg::SelectedType(std::wstring* text, uint32_t* value) const
{
    if (m_typeList.IsNull())
        return false;
    const auto item = m_typeItemText.find(m_typeList->GetSelection());
    if (item == m_typeItemText.end())
        return false;
    const auto found = m_typeTextValue.find(item->second);
    if (found == m_typeTextValue.end())
        return false;
    *text = item->second;
    *value = found->second;
    return true;
}

YOS_SYSTEM_TIME YSAAddSessionDlg::SelectedDate() const
{
    YOS_SYSTEM_TIME date{};
    date.year = static_cast<uint16_t>(m_year.Selected());
    date.month = static_cast<uint16_t>(m_month.Selected());
    date.day = static_cast<uint16_t>(m_day.Selected());
    return date;
}

void YSAAddSessionDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    // A new month or year only refits the days. The proposed name is not renewed for the new date;
    // OnOk checks the name against the final one.
    if (SameWindow(sender, m_month.list) || SameWindow(sender, m_year.list))
    {
        FitDays();
        return;
    }
    if (!SameWindow(sender, m_typeList) || !m_bProposeNames)
        return;
    std::wstring type;
    uint32_t value = 0;
    if (!SelectedType(&type, &value))
        return;
    const YOS_SYSTEM_TIME date = SelectedDate();
    std::wstring candidate = type;
    // The bare type text counts as the first, so numbering starts at 2. If the format yields "Test
    // 2", a class with "Test" and "Test 2" on that date gets "Test 3".
    for (int n = 2; SessionExists(Manager(), m_className, date, candidate); ++n)
    {
        const std::wstring next = YSAFormatText(L"STR_SESSION_NAME_FORMAT", {type, std::to_wstring(n)});
        // A format that ignores its number would propose forever.
        if (next == candidate)
            break;
        candidate = next;
    }
    SetTextOf(m_nameEdit, candidate);
    // Brings OK in line with the name just proposed.
    OnWindowTextChanged(m_nameEdit);
}

void YSAAddSessionDlg::OnWindowTextChanged(YWSWindow* sender)
{
    if (!SameWindow(sender, m_nameEdit) && !SameWindow(sender, m_pointsEdit))
        return;
    const bool named = HasName(TextOf(m_nameEdit));
    // Runs before the test below, which reads m_pointsText and not the box. A lone "." has no
    // digit and does not count as points.
    KeepAccepted(m_pointsEdit, &m_pointsText, IsPlainDecimal);
    const bool points = !m_pointsText.empty() && m_pointsText != L".";
    Enable(m_okButton, named && points);
}

void YSAAddSessionDlg::OnOk()
{
    const std::wstring text = TextOf(m_nameEdit);
    const YOS_SYSTEM_TIME date = SelectedDate();
    // In edit mode the unchanged name would find the session itself, so it skips the duplicate
    // check.
    if (!(IsEditMode() && text == m_sessionName) && SessionExists(Manager(), m_className, date, text))
    {
        ShowMessage(L"STR_ERROR_SESSION_EXISTS", YWS_MB_ICON_ERROR | YWS_MB_OK);
        return;
    }
    m_sessionName = text;
    std::wstring type;
    uint32_t value = 0;
    // Without a valid selection the earlier type is kept.
    if (SelectedType(&type, &value))
        m_nSessionType = value;
    // Fixed points are not read back from the box, which shows them rounded to two decimals;
    // m_points keeps its full value.
    if (!m_bPointsFixed)
    {
        float points = 0;
        if (std::swscanf(TextOf(m_pointsEdit).c_str(), L"%f", &points) == 1)
        {
            m_points = points;
            // Anything within a millionth of zero counts as zero; the message then leaves the
            // dialog open.
            if (points > -0.000001f && points < 0.000001f)
            {
                ShowMessage(L"STR_WARNING_POINTS_IS_ZERO", YWS_MB_ICON_ERROR | YWS_MB_OK);
                return;
            }
        }
    }
    m_date = date;
    EndDialog(m_sessionName.empty() ? YWS_RESULT_CANCEL : YWS_RESULT_OK);
}

const wchar_t* YSAAddSessionDlg::HelpTopic() const
{
    if (IsEditMode())
        return L"yorelVote/Using the Gradebook/Modifying the Gradebook/Editing Activities.htm";
    if (TitleIs(L"STR_ADD_SESSION"))
        return L"yorelVote/Using the Gradebook/Entering Hand-Graded Results.htm";
    return nullptr;
}
