/*
 * Fills the information panels beside the gradebook and carries out clicks on their links. A Set
 * method clears the panel, reads the model, adds groups and lines in order and lays the panel out
 * last, keeping the ids of the links it added. OnItemClicked compares the clicked id with those:
 * reports and adding a student are posted as commands to the owner window, while an edit runs a
 * dialog on a copy of the fields. The apply functions then compare the copies taken before and
 * after to decide what to store.
 */
#include "YSAGradebookPanels.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "YDKFacilities.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YSAGradebookFormat.h"
#include "YSAGradebookRoutines.h"
#include "YSAAlphanumericResponseDlg.h"
#include "YSAImageDlg.h"
#include "YSAQuestionDialogs.h"

namespace
{
constexpr YGSCOLOR BLUE = 0xFF0000FF;
constexpr YGSCOLOR BLACK = 0xFF000000;
constexpr YGSCOLOR GREY = 0xFF808080;
constexpr YGSCOLOR GREEN = 0xFF00A400;
constexpr YGSCOLOR RED = 0xFFFF0000;
constexpr float TITLE_POINTS = 10.0f;
constexpr float LINE_POINTS = 8.0f;
// Used as the result when no dialogs object is set. It must differ from YWS_RESULT_OK, the only
// result on which the click handlers store anything.
constexpr uint32_t DIALOG_FAILED = 2;

// A key without a text gives an empty string, since a std::wstring must not be built from null.
std::wstring Text(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

// A picture that cannot be found gives an empty pointer, which goes on to the panel as an item
// without an icon.
YDKPtr<YGSBitmapImage> Image(const wchar_t* name)
{
    YDKPtr<YGSBitmapImage> image;
    if (!YDKGetImage(name, &image))
        return {};
    return image;
}

// Runs one of the model's text getters and turns its answer into a string. A failed getter and an
// empty text look the same to the caller.
std::wstring Read(const std::function<YOSBOOL(YOSString**)>& getter)
{
    YDKPtr<YOSString> text;
    return getter(&text) ? YSAText(text) : std::wstring();
}

// The panels chain every item after the one added before it in its pass.
struct Chain
{
    YSAInformationPanel& panel;
    // -1 stands for no group before this one, and in lastItem for no item. Every call moves the
    // mark on, so the order of the calls is the order in the panel.
    int32_t lastGroup = -1;
    // Not reset when a group starts: the first item of a new group is chained after the last item
    // of the group before.
    int32_t lastItem = -1;

    int32_t Group(const wchar_t* key) { return lastGroup = panel.AddGroup(-1, lastGroup, Text(key).c_str()); }
    // Flags come before opacity here but after it in AddText, so that a link can be added without
    // naming an opacity. Keep the two orders apart when changing either.
    int32_t Line(int32_t group, const std::wstring& text, float points, YGSCOLOR colour, YGSBitmapImage* icon,
                 uint32_t flags = 0, uint8_t opacity = 255)
    {
        return lastItem = panel.AddText(group, lastItem, text.c_str(), points, colour, icon, opacity, flags);
    }
    int32_t Separator(int32_t group) { return lastItem = panel.AddSeparator(group, lastItem); }
    int32_t Picture(int32_t group, YGSBitmapImage* image, uint8_t opacity, uint32_t flags)
    {
        return lastItem = panel.AddImage(group, lastItem, image, opacity, flags);
    }
};

// The dialogs run over the main window, the panel container's parent.
YWSWindow* DialogParent(YWSWindow* owner, YDKPtr<YWSWindow>& hold)
{
    // The parent's reference goes into the caller's hold, and the plain pointer returned is good
    // only as long as that lives. Callers therefore declare hold before the dialog call. Without a
    // parent the owner itself is used.
    if (owner != nullptr && owner->GetParent(&hold) && !hold.IsNull())
        return hold.Get();
    return owner;
}

// An unknown type gives an empty text, which the session title then takes as its second value.
std::wstring SessionTypeText(int32_t type)
{
    switch (type)
    {
    case YVM_SESSION_TEST:
        return Text(L"STR_SESSION_TYPE_TEST");
    case YVM_SESSION_HOMEWORK:
        return Text(L"STR_SESSION_TYPE_HOMEWORK");
    case YVM_SESSION_OTHER:
        return Text(L"STR_SESSION_TYPE_MISC");
    default:
        return std::wstring();
    }
}

// The birth date in the order of "STR_DATE_ORDER_FORMAT", as the grid's
// dates; a year alone shows alone, after the text before the format's
// first conversion.
std::wstring BirthDateText(const YOS_SYSTEM_TIME& date)
{
    const int year = date.year, month = date.month, day = date.day;
    if (month == 0 && day == 0)
    {
        const std::wstring format = Text(L"STR_BIRTHDATE_FORMAT");
        // When the format has no conversion, find gives npos and the whole text is kept. With a
        // format such as "Born %d/%d/%d", the year 1990 alone gives "Born 1990".
        return format.substr(0, format.find(L'%')) + std::to_wstring(year);
    }
    const std::wstring order = Text(L"STR_DATE_ORDER_FORMAT");
    // For 4 March 1990, DMY passes 4, 3, 1990 and YMD passes 1990, 3, 4. Any other order text, an
    // empty one included, falls through to 3, 4, 1990.
    if (order == L"DMY")
        return YSAFormatText(L"STR_BIRTHDATE_FORMAT", {day, month, year});
    if (order == L"YMD")
        return YSAFormatText(L"STR_BIRTHDATE_FORMAT", {year, month, day});
    return YSAFormatText(L"STR_BIRTHDATE_FORMAT", {month, day, year});
}
} // namespace

// Looks the command's id up by the item's name in the window table. A name the table does not
// know, or a missing owner, table or window system, means that nothing is posted.
void YSAPostPanelCommand(YWSWindow* owner, const wchar_t* item)
{
    if (owner == nullptr || g_oWindowTable.IsNull() || g_oWindowSystem.IsNull())
        return;
    const uint16_t id = g_oWindowTable->GetItemId(item);
    if (id != YWS_ID_NONE)
        g_oWindowSystem->PostCommand(owner, id, 0);
}

void YSAApplyClassName(YVMClass* owner, const std::wstring& name)
{
    std::wstring current;
    // The null test comes first, so the name is never asked of a missing class. A class whose name
    // cannot be read is given the new one without a comparison.
    if (owner == nullptr || (YSAClassName(owner, &current) && current == name))
        return;
    owner->SetName(name.c_str());
}

// Collects what the student panel shows and the student dialog edits. A null student gives the
// fields as they are first made; a text that cannot be read becomes empty.
YSA_STUDENT_FIELDS YSAStudentFields(YVMClass* owner, YVMStudent* student)
{
    YSA_STUDENT_FIELDS fields;
    if (student == nullptr)
        return fields;
    fields.first = Read([&](YOSString** out) { return student->GetFirstName(out); });
    fields.middle = Read([&](YOSString** out) { return student->GetMiddleName(out); });
    fields.last = Read([&](YOSString** out) { return student->GetLastName(out); });
    fields.address = Read([&](YOSString** out) { return student->GetAddress(out); });
    fields.city = Read([&](YOSString** out) { return student->GetCity(out); });
    fields.state = Read([&](YOSString** out) { return student->GetState(out); });
    fields.zip = Read([&](YOSString** out) { return student->GetZipcode(out); });
    fields.country = Read([&](YOSString** out) { return student->GetCountry(out); });
    // -1 means no number, and the panel leaves it out of the title on that value.
    if (!student->GetStudentID(&fields.number))
        fields.number = -1;
    // A handset belongs to a student within a class, so without the class it counts as unassigned,
    // -1.
    if (owner == nullptr || !owner->GetHandsetID(student, &fields.handset))
        fields.handset = -1;
    return fields;
}

// Writes only the fields that differ between the two copies, so a value changed elsewhere while
// the dialog ran survives unless the user edited that same field.
void YSAApplyStudentEdit(YVMClass* owner, YVMStudent* student, const YSA_STUDENT_FIELDS& before,
                         const YSA_STUDENT_FIELDS& after)
{
    if (student == nullptr)
        return;
    if (after.first != before.first)
        student->SetFirstName(after.first.c_str());
    if (after.middle != before.middle)
        student->SetMiddleName(after.middle.c_str());
    if (after.last != before.last)
        student->SetLastName(after.last.c_str());
    if (after.number != before.number)
        student->SetStudentID(after.number);
    // A new handset goes through YSAAssignHandset, while a negative one clears the assignment with
    // -1. Without a class a handset change is dropped.
    if (owner != nullptr && after.handset != before.handset)
    {
        if (after.handset >= 0)
            YSAAssignHandset(owner, student, after.handset);
        else
            owner->SetHandsetID(student, -1);
    }
    const std::pair<const std::wstring*, std::function<YOSBOOL(const wchar_t*)>> texts[] = {
        {&after.address, [&](const wchar_t* t) { return student->SetAddress(t); }},
        {&after.city, [&](const wchar_t* t) { return student->SetCity(t); }},
        {&after.state, [&](const wchar_t* t) { return student->SetState(t); }},
        {&after.zip, [&](const wchar_t* t) { return student->SetZipcode(t); }},
        {&after.country, [&](const wchar_t* t) { return student->SetCountry(t); }},
    };
    // Entry i here must be the same field as entry i in the table above, and the loop's 5 must
    // match both lengths; otherwise a field is compared with another's old value.
    const std::wstring* olds[] = {&before.address, &before.city, &before.state, &before.zip, &before.country};
    for (size_t i = 0; i < 5; ++i)
        if (*texts[i].first != *olds[i])
            texts[i].second(texts[i].first->c_str());
}

void YSAApplySessionEdit(YVMSession* session, const YSA_SESSION_FIELDS& before, const YSA_SESSION_FIELDS& after)
{
    if (session == nullptr)
        return;
    if (after.name != before.name)
        session->SetName(after.name.c_str());
    if (after.type != before.type)
        session->SetType(after.type);
    // Runs on each accepted edit, even when no field differs.
    session->SetWeight(1);
    // Whether the points are fixed is taken from the copy made before the dialog, so nothing the
    // dialog does to that flag can open them. Differences under 0.0001 count as none: 5 to 5.00005
    // is not stored, 5 to 5.5 is.
    if (!before.fixedPoints && std::fabs(after.points - before.points) >= 0.0001f)
        session->SetPoints(after.points);
}

// The class panel.

YSAClassPanel::YSAClassPanel(YWSWindow* owner)
    : YSAInformationPanel(owner), m_oStudentsIcon(Image(L"IMAGE_STUDENTS")), m_oSessionsIcon(Image(L"IMAGE_SESSIONS")),
      m_oEditIcon(Image(L"IMAGE_EDIT")), m_oReportIcon(Image(L"IMAGE_MENU_CLASS_REPORT")),
      m_oAddStudentIcon(Image(L"IMAGE_MENU_ADD_STUDENT"))
{
}

// The class is kept for the edit link. It may be null: the title line is then empty and the counts
// are left out, unless sessions are passed.
void YSAClassPanel::SetClass(YVMClass* owner, const std::vector<YDKPtr<YVMSession>>* sessions)
{
    m_oClass.Assign(owner);
    RemoveAllItems();
    std::wstring name;
    YSAClassName(owner, &name);
    const size_t students = owner != nullptr ? YSAStudentsOf(owner).size() : 0;
    // A list that is passed decides the count even when it is empty, which hides the line. Only a
    // null list falls back to the class's own sessions.
    const size_t sessionCount = sessions != nullptr ? sessions->size() : (owner != nullptr ? YSASessionsOf(owner).size() : 0);

    Chain chain{*this};
    const int32_t group = chain.Group(L"STR_CLASS");
    chain.Line(group, name, TITLE_POINTS, BLUE, nullptr);
    if (students > 0)
        chain.Line(group, YSAFormatText(L"STR_NUM_STUDENTS_FORMAT", {static_cast<int>(students)}), LINE_POINTS, BLACK,
                   m_oStudentsIcon);
    if (sessionCount > 0)
        chain.Line(group, YSAFormatText(L"STR_NUM_SESSIONS_FORMAT", {static_cast<int>(sessionCount)}), LINE_POINTS,
                   BLACK, m_oSessionsIcon);
    const int32_t actions = chain.Group(L"STR_ACTIONS");
    // Each fill gives the links new ids, so the kept ones are replaced together with the items;
    // OnItemClicked knows the links by nothing else.
    m_nEditItem = chain.Line(actions, Text(L"STR_EDIT_CLASS"), LINE_POINTS, BLUE, m_oEditIcon, YSA_PANEL_ITEM_LINK);
    m_nAddStudentItem =
        chain.Line(actions, Text(L"STR_ADD_STUDENT"), LINE_POINTS, BLUE, m_oAddStudentIcon, YSA_PANEL_ITEM_LINK);
    m_nReportItem =
        chain.Line(actions, Text(L"STR_GENERATE_REPORT"), LINE_POINTS, BLUE, m_oReportIcon, YSA_PANEL_ITEM_LINK);
    // Comes once after the last item, so the layout sees the complete panel.
    UpdateLayout();
}

void YSAClassPanel::OnItemClicked(int32_t itemId)
{
    if (itemId == m_nReportItem)
        YSAPostPanelCommand(GetOwner(), L"MENU_ITEM_REPORT_CLASS");
    else if (itemId == m_nAddStudentItem)
        YSAPostPanelCommand(GetOwner(), L"BUTTON_ADD_STUDENT");
    else if (itemId == m_nEditItem && !m_oClass.IsNull())
    {
        // The class may go while the dialog runs.
        YDKPtr<YVMClass> owner = m_oClass;
        // The dialog starts from the name read now and edits this string in place.
        // YSAApplyClassName later compares it with the name the class has at that time.
        std::wstring name;
        YSAClassName(owner, &name);
        YSAPanelDialogs* dialogs = YSAGetPanelDialogs();
        YDKPtr<YWSWindow> hold;
        const uint32_t result = dialogs != nullptr
                                    ? dialogs->EditClassName(DialogParent(GetOwner(), hold), Text(L"STR_EDIT_CLASS"),
                                                             &name)
                                    : DIALOG_FAILED;
        if (result == YWS_RESULT_OK)
            YSAApplyClassName(owner, name);
    }
}

// The date panel.

YSADatePanel::YSADatePanel(YWSWindow* owner, bool attendanceOnly)
    : YSAInformationPanel(owner), m_oSpacerIcon(Image(L"IMAGE_SPACER")), m_oStudentsIcon(Image(L"IMAGE_STUDENTS")),
      m_oAbsentIcon(Image(L"IMAGE_ABSENT")), m_oTardyIcon(Image(L"IMAGE_TARDY")),
      m_oExcusedIcon(Image(L"IMAGE_EXCUSED")), m_oTestIcon(Image(L"IMAGE_TEST")),
      m_oHomeworkIcon(Image(L"IMAGE_HOMEWORK")), m_oOtherIcon(Image(L"IMAGE_MISC")), m_bAttendanceOnly(attendanceOnly)
{
}

// Keeps neither the class nor the date: all is read out here, and a later change shows after the
// next call. The items it adds carry no link flag.
void YSADatePanel::SetDate(YVMClass* owner, const YSADateData* date)
{
    RemoveAllItems();
    const YOS_SYSTEM_TIME day = date != nullptr ? date->GetDate() : YOS_SYSTEM_TIME{};
    // Attendance needs both a class and a date. Lacking either, the four lists stay empty and the
    // attendance group is not added.
    const YSA_ATTENDANCE_LISTS lists = owner != nullptr && date != nullptr ? GetAttendanceLists(owner, day)
                                                                           : YSA_ATTENDANCE_LISTS{};
    int tests = 0, homework = 0, other = 0;
    if (date != nullptr)
    {
        for (const YDKPtr<YVMSession>& session : date->GetSessions())
        {
            int32_t type = YVM_SESSION_OTHER;
            // A session whose type cannot be read is counted among the others, like one of an
            // unknown type, so the three counts add up to all the day's sessions.
            if (!session->GetType(&type))
                type = YVM_SESSION_OTHER;
            if (type == YVM_SESSION_TEST)
                ++tests;
            else if (type == YVM_SESSION_HOMEWORK)
                ++homework;
            else
                ++other;
        }
    }
    Chain chain{*this};
    // The session group is left out on a panel made for attendance only, and also when the day has
    // no sessions, so no empty heading appears.
    if (!m_bAttendanceOnly && tests + homework + other > 0)
    {
        const int32_t group = chain.Group(L"STR_SESSIONS");
        if (tests > 0)
            chain.Line(group, YSAFormatText(L"STR_TEST_FORMAT", {tests}), LINE_POINTS, BLACK, m_oTestIcon);
        if (homework > 0)
            chain.Line(group, YSAFormatText(L"STR_HOMEWORK_FORMAT", {homework}), LINE_POINTS, BLACK, m_oHomeworkIcon);
        if (other > 0)
            chain.Line(group, YSAFormatText(L"STR_MISC_FORMAT", {other}), LINE_POINTS, BLACK, m_oOtherIcon);
    }
    if (!lists.present.empty() || !lists.absent.empty() || !lists.tardy.empty() || !lists.excused.empty())
    {
        const int32_t group = chain.Group(L"STR_ATTENDANCE");
        // The order of the rows matters: index 0 must stay the present students, because the loop
        // below skips the names for that index. The names are references into lists, which lives
        // to the end of this method.
        const struct
        {
            const std::vector<std::wstring>& names;
            const wchar_t* format;
            YGSCOLOR colour;
            YGSBitmapImage* icon;
        } parts[] = {{lists.present, L"STR_ATTENDANCE_PRESENT_FORMAT", GREEN, m_oStudentsIcon},
                     {lists.absent, L"STR_ATTENDANCE_ABSENT_FORMAT", RED, m_oAbsentIcon},
                     {lists.tardy, L"STR_ATTENDANCE_TARDY_FORMAT", BLACK, m_oTardyIcon},
                     {lists.excused, L"STR_ATTENDANCE_EXCUSED_FORMAT", BLACK, m_oExcusedIcon}};
        bool any = false;
        // With 18 present, none absent and 2 tardy this gives the present line, a separator, the
        // tardy line with 2 and then the two names. The empty absent part adds neither a line nor
        // a separator.
        for (size_t i = 0; i < 4; ++i)
        {
            if (parts[i].names.empty())
                continue;
            // A separator goes between two parts shown, never after the last.
            if (any)
                chain.Separator(group);
            any = true;
            chain.Line(group, YSAFormatText(parts[i].format, {static_cast<int>(parts[i].names.size())}),
                       LINE_POINTS, parts[i].colour, parts[i].icon);
            // The present students are counted, not named.
            if (i == 0)
                continue;
            // The names carry the spacer picture as their icon, below the line that holds the
            // part's own icon.
            for (const std::wstring& name : parts[i].names)
                chain.Line(group, name, LINE_POINTS, BLACK, m_oSpacerIcon);
        }
    }
    UpdateLayout();
}

// The session panel.

YSASessionPanel::YSASessionPanel(YWSWindow* owner)
    : YSAInformationPanel(owner), m_oEditIcon(Image(L"IMAGE_EDIT")), m_oReportIcon(Image(L"IMAGE_MENU_CLASS_REPORT"))
{
}

// Keeps the session for the edit link. With a null session the panel still gets its groups and
// links, with an empty name, the type other and 0 points.
void YSASessionPanel::SetSession(YVMSession* session)
{
    m_oSession.Assign(session);
    RemoveAllItems();
    std::wstring name;
    float points = 0;
    int32_t type = YVM_SESSION_OTHER;
    size_t questions = 0;
    if (session != nullptr)
    {
        name = Read([&](YOSString** out) { return session->GetName(out); });
        // The value is set back to 0 after a failure, so that nothing the getter may have left
        // behind is shown.
        if (!session->GetPoints(&points))
            points = 0;
        questions = YSAQuestionsOf(session).size();
        if (!session->GetType(&type))
            type = YVM_SESSION_OTHER;
    }
    Chain chain{*this};
    const int32_t group = chain.Group(L"STR_SESSION");
    chain.Line(group, YSAFormatText(L"STR_SESSION_NAME_FORMAT", {name, SessionTypeText(type)}), TITLE_POINTS, BLUE,
               nullptr);
    if (questions > 0)
        chain.Line(group, YSAFormatText(L"STR_NUM_QUESTIONS_FORMAT", {static_cast<int>(questions)}), LINE_POINTS,
                   BLACK, nullptr);
    chain.Separator(group);
    chain.Line(group, Text(L"STR_POINTS") + L" " + FormatDecimal(points, 2), LINE_POINTS, GREY, nullptr);
    const int32_t actions = chain.Group(L"STR_ACTIONS");
    m_nEditItem = chain.Line(actions, Text(L"STR_EDIT_SESSION"), LINE_POINTS, BLUE, m_oEditIcon, YSA_PANEL_ITEM_LINK);
    m_nReportItem =
        chain.Line(actions, Text(L"STR_GENERATE_REPORT"), LINE_POINTS, BLUE, m_oReportIcon, YSA_PANEL_ITEM_LINK);
    UpdateLayout();
}

void YSASessionPanel::OnItemClicked(int32_t itemId)
{
    if (itemId == m_nReportItem)
        YSAPostPanelCommand(GetOwner(), L"MENU_ITEM_REPORT_CLASS");
    else if (itemId == m_nEditItem && !m_oSession.IsNull())
    {
        // The local reference keeps the session alive while the dialog runs, since a new
        // SetSession would replace the member. The edit then still goes to the session it was
        // opened for.
        YDKPtr<YVMSession> session = m_oSession;
        YDKPtr<YVMClass> owner;
        std::wstring className;
        // A session without a class leaves the name empty, and the dialog opens all the same.
        if (session->GetClass(&owner))
            YSAClassName(owner, &className);
        YSA_SESSION_FIELDS fields;
        int32_t fromQuestions = 0;
        // The second value tells whether the points come from the questions. Nonzero makes them
        // fixed, and YSAApplySessionEdit then leaves them alone.
        if (!session->GetPoints(&fields.points, &fromQuestions))
            fields.points = 0;
        fields.fixedPoints = fromQuestions != 0;
        fields.name = Read([&](YOSString** out) { return session->GetName(out); });
        if (!session->GetType(&fields.type))
            fields.type = YVM_SESSION_OTHER;
        if (!session->GetDate(&fields.date))
            fields.date = YOS_SYSTEM_TIME{};
        // Copied only after the last field is read; a field filled in later would look like an
        // edit.
        const YSA_SESSION_FIELDS before = fields;
        YSAPanelDialogs* dialogs = YSAGetPanelDialogs();
        YDKPtr<YWSWindow> hold;
        const uint32_t result =
            dialogs != nullptr ? dialogs->EditSession(DialogParent(GetOwner(), hold), Text(L"STR_EDIT_SESSION"),
                                                      className, &fields)
                               : DIALOG_FAILED;
        if (result == YWS_RESULT_OK)
            YSAApplySessionEdit(session, before, fields);
    }
}

// The student panel.

YSAStudentPanel::YSAStudentPanel(YWSWindow* owner)
    : YSAInformationPanel(owner), m_oUnassignedIcon(Image(L"IMAGE_GENDER_UNASSIGNED")),
      m_oMaleIcon(Image(L"IMAGE_GENDER_MALE")), m_oFemaleIcon(Image(L"IMAGE_GENDER_FEMALE")),
      m_oHandsetIcon(Image(L"IMAGE_VOTE_HANDSET")), m_oEditIcon(Image(L"IMAGE_EDIT")),
      m_oReportIcon(Image(L"IMAGE_MENU_STUDENT_REPORT"))
{
}

// The class is kept beside the student because the handset is looked up, and later assigned, for
// the pair. Either may be null.
void YSAStudentPanel::SetStudent(YVMStudent* student, YVMClass* owner)
{
    m_oStudent.Assign(student);
    m_oClass.Assign(owner);
    RemoveAllItems();
    const YSA_STUDENT_FIELDS fields = YSAStudentFields(owner, student);
    YOS_SYSTEM_TIME birth{};
    int32_t gender = 0;
    if (student != nullptr)
    {
        // A date that cannot be read is zeroed, and an all-zero date adds no line further down.
        if (!student->GetBirthdate(&birth))
            birth = YOS_SYSTEM_TIME{};
        if (!student->GetGender(&gender))
            gender = 0;
    }
    Chain chain{*this};
    const int32_t group = chain.Group(L"STR_STUDENT");
    // Indexed by the gender value: 0 unassigned, 1 male, 2 female. Another value adds no picture,
    // and the range test must match the three entries.
    YGSBitmapImage* pictures[] = {m_oUnassignedIcon, m_oMaleIcon, m_oFemaleIcon};
    if (gender >= 0 && gender <= 2)
        chain.Picture(group, pictures[gender], 128, YSA_PANEL_ITEM_NO_BORDER);

    std::wstring name;
    // A space goes in only between two parts that have text, so "Ida", no middle name and "Moss"
    // give "Ida Moss" with a single space.
    for (const std::wstring* part : {&fields.first, &fields.middle, &fields.last})
    {
        if (part->empty())
            continue;
        if (!name.empty())
            name += L' ';
        name += *part;
    }
    // The space before the number is left out when there is no name, so the title does not start
    // with a blank.
    if (fields.number != -1)
        name += (name.empty() ? L"" : L" ") + YSAFormatText(L"STR_STUDENT_ID_FORMAT", {fields.number});
    chain.Line(group, name, TITLE_POINTS, BLUE, nullptr);
    // Handsets show counting from 1.
    chain.Line(group,
               fields.handset == -1 ? Text(L"STR_VOTER_UNASSIGNED")
                                    : YSAFormatText(L"STR_VOTER_FORMAT", {fields.handset + 1}),
               LINE_POINTS, BLACK, m_oHandsetIcon);
    // One part that is set is enough for the line; BirthDateText handles a date with only its
    // year.
    if (birth.year != 0 || birth.month != 0 || birth.day != 0)
    {
        chain.Separator(group);
        chain.Line(group, BirthDateText(birth), LINE_POINTS, BLACK, nullptr);
    }
    // City, state and zip share one formatted line, which appears as soon as one of them is set;
    // the missing ones are passed as empty texts.
    const bool place = !fields.city.empty() || !fields.state.empty() || !fields.zip.empty();
    // The separator belongs to the address block as a whole and is added only when at least one
    // line will follow it.
    if (!fields.address.empty() || place || !fields.country.empty())
    {
        chain.Separator(group);
        if (!fields.address.empty())
            chain.Line(group, fields.address, LINE_POINTS, GREY, nullptr);
        if (place)
            chain.Line(group, YSAFormatText(L"STR_ADDRESS_FORMAT", {fields.city, fields.state, fields.zip}),
                       LINE_POINTS, GREY, nullptr);
        if (!fields.country.empty())
            chain.Line(group, fields.country, LINE_POINTS, GREY, nullptr);
    }
    const int32_t actions = chain.Group(L"STR_ACTIONS");
    m_nEditItem = chain.Line(actions, Text(L"STR_EDIT_STUDENT"), LINE_POINTS, BLUE, m_oEditIcon, YSA_PANEL_ITEM_LINK);
    m_nReportItem =
        chain.Line(actions, Text(L"STR_GENERATE_REPORT"), LINE_POINTS, BLUE, m_oReportIcon, YSA_PANEL_ITEM_LINK);
    UpdateLayout();
}

void YSAStudentPanel::OnItemClicked(int32_t itemId)
{
    if (itemId == m_nReportItem)
        YSAPostPanelCommand(GetOwner(), L"MENU_ITEM_REPORT_STUDENT");
    else if (itemId == m_nEditItem && !m_oStudent.IsNull())
    {
        YDKPtr<YVMStudent> student = m_oStudent;
        // Both references are held through the dialog, as a new SetStudent may replace the members
        // meanwhile. The changes still reach the student and class that were clicked.
        YDKPtr<YVMClass> owner = m_oClass;
        std::wstring className;
        YSAClassName(owner, &className);
        // Read from the model again at the click, so the dialog starts from the current values and
        // not from those the panel was filled with.
        YSA_STUDENT_FIELDS fields = YSAStudentFields(owner, student);
        const YSA_STUDENT_FIELDS before = fields;
        YSAPanelDialogs* dialogs = YSAGetPanelDialogs();
        YDKPtr<YWSWindow> hold;
        const uint32_t result =
            dialogs != nullptr ? dialogs->EditStudent(DialogParent(GetOwner(), hold), Text(L"STR_EDIT_STUDENT"),
                                                      className, &fields)
                               : DIALOG_FAILED;
        if (result == YWS_RESULT_OK)
            YSAApplyStudentEdit(owner, student, before, fields);
    }
}

// The question and student-response panels.

namespace
{
constexpr YGSCOLOR DIMMED = 0xFF5C5C5C;
// Used for the icon of an answer that is not correct, next to the grey in which its text is drawn.
constexpr uint8_t DIMMED_OPACITY = 92;
constexpr float ANSWER_POINTS = 9.0f;
constexpr float WEIGHT_TOLERANCE = 0.0001f;

// Divides questions into typed ones, whose answers are texts, and choice ones, whose answers are
// bits in a mask. Editing, showing and the student's response all branch on this.
bool IsTypedQuestion(int32_t type)
{
    return type == YVM_QUESTION_ALPHA || type == YVM_QUESTION_NUMERIC || type == YVM_QUESTION_ESSAY;
}

// A missing question and a failed read both give an empty list, so callers can loop without a
// test.
std::vector<std::wstring> AnswersOf(YVMQuestion* question)
{
    YDKPtr<YOSArray> answers;
    return question != nullptr && question->GetAnswers(&answers) ? YSATextsOf(answers) : std::vector<std::wstring>();
}
} // namespace

// Reads a question into plain values for the panel and the dialog. What cannot be read gets a mark
// of its own: 0 for the correct mask, -1 for the weight and for the required responses.
YSA_QUESTION_FIELDS YSAQuestionFields(YVMQuestion* question)
{
    YSA_QUESTION_FIELDS fields;
    if (question == nullptr)
        return fields;
    fields.type = question->GetType();
    fields.text = Read([&](YOSString** out) { return question->GetText(out); });
    fields.answers = AnswersOf(question);
    // Bit i of this value stands for answer i, so 0 means that no answer is marked correct.
    if (!question->GetCorrectAnswer(&fields.correct))
        fields.correct = 0;
    if (!question->GetWeight(&fields.weight))
        fields.weight = -1;
    if (!question->GetRequiredResponses(&fields.required))
        fields.required = -1;
    return fields;
}

// Stores the differences between the copies. The type from before decides the path, so the typed
// or choice handling fits the question as it was when the dialog opened.
void YSAApplyQuestionEdit(YVMQuestion* question, const YSA_QUESTION_FIELDS& before, const YSA_QUESTION_FIELDS& after)
{
    if (question == nullptr)
        return;
    const bool typed = IsTypedQuestion(before.type);
    // A choice dialog that switched the type stores nothing.
    if (!typed && after.type != before.type)
        return;
    if (after.text != before.text)
        question->SetText(after.text.c_str());
    if (typed)
    {
        // The number of required responses is read back from the question and passed along with
        // the new answers, so changing the answers keeps it. It is held at 0 or more because the
        // cast to unsigned would turn -1 into 4294967295.
        int32_t required = 0;
        if (!question->GetRequiredResponses(&required))
            required = 0;
        if (after.answers != before.answers)
            question->SetAnswers(YSATextArray(after.answers), static_cast<uint32_t>(std::max(required, 0)));
    }
    else
    {
        if (after.answers != before.answers)
            question->SetAnswers(YSATextArray(after.answers), 0);
        if (after.correct != before.correct)
            question->SetCorrectAnswer(after.correct);
    }
    // A negative weight means none and is never written. Smaller differences than the tolerance
    // are dropped, so a value that only went through rounding is not stored as an edit.
    if (after.weight >= 0 && std::fabs(after.weight - before.weight) >= WEIGHT_TOLERANCE)
        question->SetWeight(after.weight);
}

YSAQuestionPanelBase::YSAQuestionPanelBase(YWSWindow* owner) : YSAInformationPanel(owner), m_oEditIcon(Image(L"IMAGE_EDIT"))
{
    // AnswerIcon depends on this order: the letters A to E stand at 0 to 4, T at 5 and F at 6.
    const wchar_t* names[7] = {L"IMAGE_ANSWER_A", L"IMAGE_ANSWER_B", L"IMAGE_ANSWER_C", L"IMAGE_ANSWER_D",
                               L"IMAGE_ANSWER_E", L"IMAGE_ANSWER_T", L"IMAGE_ANSWER_F"};
    for (size_t i = 0; i < 7; ++i)
        m_oAnswerIcons[i] = Image(names[i]);
}

// The pointer returned is still owned by the panel's icon table; null means the answer is shown
// without an icon.
YGSBitmapImage* YSAQuestionPanelBase::AnswerIcon(int32_t type, size_t i) const
{
    // The second answer of a true/false question gives 5 + 1 = 6, the F; the third of a choice
    // question gives 2, the C. The test below allows only two true/false answers and keeps the
    // index within the seven icons.
    const size_t index = type == YVM_QUESTION_TRUE_FALSE ? 5 + i : i;
    if ((type == YVM_QUESTION_TRUE_FALSE && i > 1) || index > 6)
        return nullptr;
    return m_oAnswerIcons[index];
}

// Builds the question part that both question panels start with. It returns the group and passes
// out the last item, so that the caller can chain its own items after them. Its chain starts at
// -1, so it has to be the first thing added after RemoveAllItems.
int32_t YSAQuestionPanelBase::AddQuestionBlock(YVMQuestion* question, int32_t* lastItem)
{
    const YSA_QUESTION_FIELDS fields = YSAQuestionFields(question);
    YDKPtr<YGSBitmapImage> screenshot;
    if (question == nullptr || !question->GetImage(&screenshot))
        screenshot = nullptr;
    const bool typed = IsTypedQuestion(fields.type);
    const size_t n = fields.answers.size();

    Chain chain{*this};
    const int32_t group = chain.Group(L"STR_QUESTION");
    if (!fields.text.empty())
        chain.Line(group, fields.text, TITLE_POINTS, BLUE, nullptr);
    // Separators are added only where something stands on both sides, so a question with answers
    // but no text does not begin with one.
    if (n > 0 && !fields.text.empty())
        chain.Separator(group);
    for (size_t i = 0; i < n; ++i)
    {
        if (typed)
        {
            chain.Line(group, fields.answers[i], ANSWER_POINTS, BLACK, nullptr);
            continue;
        }
        // With a correct mask of 5 (binary 101) the first and third answers are shown in black and
        // the rest dimmed. The limit of 31 keeps the shift off the sign bit.
        const bool correct = i < 31 && (fields.correct & (1 << i)) != 0;
        chain.Line(group, fields.answers[i], ANSWER_POINTS, correct ? BLACK : DIMMED, AnswerIcon(fields.type, i), 0,
                   correct ? 255 : DIMMED_OPACITY);
    }
    if (!screenshot.IsNull())
    {
        if (n > 0 || !fields.text.empty())
            chain.Separator(group);
        // The id is set only when there is a screenshot. Callers therefore put it back to -1
        // before each fill.
        m_nScreenshotItem = chain.Picture(group, screenshot, 255, YSA_PANEL_ITEM_LINK);
    }
    chain.Separator(group);
    // -1 stands for no weight: -1 + 1 is 0, within the tolerance, and the line is left out. A
    // weight of 1 gives 2 and is shown.
    if (std::fabs(fields.weight + 1) > WEIGHT_TOLERANCE)
        chain.Line(group, YSAFormatText(L"STR_WEIGHT_FORMAT", {static_cast<double>(RoundToDecimals(fields.weight, 2))}),
                   LINE_POINTS, GREY, nullptr);
    if (typed)
    {
        const int32_t required = std::max(fields.required, 0);
        int32_t count = static_cast<int32_t>(n);
        // An essay that requires responses shows a pool of at least 1, even with no answers
        // stored: 2 required and none stored gives the values 2 and 1. Other typed questions show
        // their real number of answers.
        if (fields.type == YVM_QUESTION_ESSAY && required != 0)
            count = std::max(count, 1);
        chain.Line(group, YSAFormatText(L"STR_ANSWER_POOL_FORMAT", {required, count}), LINE_POINTS, GREY, nullptr);
    }
    *lastItem = chain.lastItem;
    return group;
}

// Runs the dialog on a copy and stores the result if accepted. True tells the caller to fill the
// panel again, which for a choice question also happens after a cancelled dialog.
bool YSAQuestionPanelBase::EditQuestion()
{
    // The question may be refilled or go while the dialog runs.
    YDKPtr<YVMQuestion> question = m_oQuestion;
    if (question.IsNull())
        return false;
    const YSA_QUESTION_FIELDS before = YSAQuestionFields(question);
    // The dialog changes only this copy, so a cancelled one leaves the model untouched.
    YSA_QUESTION_FIELDS after = before;
    YSAPanelDialogs* dialogs = YSAGetPanelDialogs();
    YDKPtr<YWSWindow> hold;
    // Without a hook the program's own dialogs run.
    YWSWindow* parent = DialogParent(GetOwner(), hold);
    const std::wstring title = Text(L"STR_EDIT_QUESTION");
    const uint32_t result = dialogs != nullptr ? dialogs->EditQuestion(parent, title, &after)
                                               : YSARunQuestionDialog(parent, title, &after);
    if (result == YWS_RESULT_OK)
        YSAApplyQuestionEdit(question, before, after);
    // A choice question's panel refills whatever the dialog ended with.
    return result == YWS_RESULT_OK || !IsTypedQuestion(before.type);
}

void YSAQuestionPanelBase::ShowScreenshot()
{
    // The picture is asked for again at the click, so a screenshot removed since the panel was
    // filled opens no dialog.
    YDKPtr<YVMQuestion> question = m_oQuestion;
    YDKPtr<YGSBitmapImage> screenshot;
    if (question.IsNull() || !question->GetImage(&screenshot) || screenshot.IsNull())
        return;
    YDKPtr<YWSWindow> hold;
    YSAImageDlg dialog(screenshot);
    dialog.DoModal(DialogParent(GetOwner(), hold));
}

YSAQuestionPanel::YSAQuestionPanel(YWSWindow* owner) : YSAQuestionPanelBase(owner) {}

void YSAQuestionPanel::SetQuestion(YVMQuestion* question)
{
    m_oQuestion.Assign(question);
    RemoveAllItems();
    // The block sets this only when it adds a screenshot. An id left from the last fill could
    // match another item now, and the click handler takes -1 as no screenshot.
    m_nScreenshotItem = -1;
    int32_t last = -1;
    const int32_t group = AddQuestionBlock(question, &last);
    // Carries the chain on by hand: the group follows the question's group, and the link follows
    // the last item of the block.
    const int32_t actions = AddGroup(-1, group, Text(L"STR_ACTIONS").c_str());
    m_nEditItem = AddText(actions, last, Text(L"STR_EDIT_QUESTION").c_str(), LINE_POINTS, BLUE, m_oEditIcon, 255,
                          YSA_PANEL_ITEM_LINK);
    UpdateLayout();
}

// The result of EditQuestion is not used here, unlike in the response panel, which fills itself
// again.
void YSAQuestionPanel::OnItemClicked(int32_t itemId)
{
    // The main window refreshes on the model's change notice.
    if (itemId == m_nEditItem)
        EditQuestion();
    else if (itemId == m_nScreenshotItem && itemId != -1)
        ShowScreenshot();
}

YSAStudentResponsePanel::YSAStudentResponsePanel(YWSWindow* owner)
    : YSAQuestionPanelBase(owner), m_oCorrectIcon(Image(L"IMAGE_CORRECT_ANSWER")),
      m_oIncorrectIcon(Image(L"IMAGE_INCORRECT_ANSWER"))
{
}

// Shows the question block and below it one student's response. Question or student may be null:
// the response group then holds only the name line, separators and the link, and a click on that
// link does nothing.
void YSAStudentResponsePanel::SetStudentResponse(YVMQuestion* question, YVMStudent* student,
                                                 const std::wstring& columnTitle)
{
    m_oQuestion.Assign(question);
    m_oStudent.Assign(student);
    // Kept because the refills and the response dialog need it again after this call has ended.
    m_sColumnTitle = columnTitle;
    RemoveAllItems();
    m_nScreenshotItem = -1;
    Chain chain{*this};
    // The chain takes over the group and last item of the block, so the edit link lands inside the
    // question group and the response group comes after it.
    chain.lastGroup = AddQuestionBlock(question, &chain.lastItem);
    const int32_t questionGroup = chain.lastGroup;
    chain.Separator(questionGroup);
    m_nEditItem = chain.Line(questionGroup, Text(L"STR_EDIT_QUESTION"), LINE_POINTS, BLUE, m_oEditIcon,
                             YSA_PANEL_ITEM_LINK);

    const int32_t group = chain.Group(L"STR_STUDENT_RESPONSE_LABEL");
    std::wstring first, last;
    YSAFirstName(student, &first);
    YSALastName(student, &last);
    std::wstring label = Text(L"STR_STUDENT_NAME");
    // The archive's label has no punctuation of its own.
    if (!label.empty() && label.back() != L' ' && label.back() != L':')
        label += L": ";
    // A label "Student" becomes "Student: " before the name, while one that already ends in a
    // colon or a space is used as it is.
    chain.Line(group, label + first + L" " + last, LINE_POINTS, BLUE, nullptr);
    chain.Separator(group);

    const int32_t type = question != nullptr ? question->GetType() : 0;
    // Choice questions store their response as a mask, typed ones as a list of texts, so each kind
    // has its own branch.
    if (question != nullptr && student != nullptr && !IsTypedQuestion(type))
    {
        const std::vector<std::wstring> answers = AnswersOf(question);
        int32_t mask = 0, time = 0, correct = 0;
        // A failed read counts as no answer: with a mask of 0 the loop finds no bit, and an empty,
        // dimmed line is added.
        if (!question->GetResponse(student, &mask, &time))
            mask = 0;
        if (!question->GetCorrectAnswer(&correct))
            correct = 0;
        // Only the lowest answer chosen shows, also for multiple answers.
        std::wstring text;
        YGSBitmapImage* icon = nullptr;
        // The loop ends at the lowest bit set: a mask of 6 (binary 110) shows the second answer
        // only. A bit beyond the list of answers ends it too and leaves the text empty.
        for (size_t i = 0; i < 31; ++i)
        {
            if ((mask & (1 << i)) == 0)
                continue;
            if (i < answers.size())
            {
                text = answers[i];
                icon = AnswerIcon(type, i);
            }
            break;
        }
        const bool right = (mask & correct) != 0;
        chain.Line(group, text, ANSWER_POINTS, right ? BLACK : DIMMED, icon, 0, right ? 255 : DIMMED_OPACITY);
    }
    else if (question != nullptr && student != nullptr)
    {
        YDKPtr<YOSArray> typedArray;
        int32_t time = 0;
        if (question->GetTextResponse(student, &typedArray, &time) && !typedArray.IsNull())
        {
            const std::vector<std::wstring> accepted = AnswersOf(question);
            int32_t required = 0;
            if (!question->GetRequiredResponses(&required))
                required = 0;
            // Essays and ungraded questions have no right or wrong, so their responses are listed
            // without an icon.
            const bool marked = type != YVM_QUESTION_ESSAY && !IsUngradedQuestion(question);
            int32_t shown = 0;
            for (const std::wstring& response : YSATextsOf(typedArray))
            {
                // Blank responses are skipped before the count goes up, so they are still missing
                // in the loop that follows.
                if (response.empty())
                    continue;
                ++shown;
                YGSBitmapImage* icon = nullptr;
                if (marked)
                    icon = ContainsText(response, accepted) ? m_oCorrectIcon.Get() : m_oIncorrectIcon.Get();
                chain.Line(group, response, LINE_POINTS, BLACK, icon);
            }
            // Fills up to the required number: with 3 required and 2 given, i runs from 2 to 2 and
            // adds one empty line with the incorrect icon.
            for (int32_t i = shown; i < required; ++i)
                chain.Line(group, L"", LINE_POINTS, BLACK, m_oIncorrectIcon);
        }
    }
    chain.Separator(group);
    m_nResponseItem = chain.Line(group, Text(L"STR_STUDENT_RESPONSE_LABEL"), LINE_POINTS, BLUE, m_oEditIcon,
                                 YSA_PANEL_ITEM_LINK);
    UpdateLayout();
}

void YSAStudentResponsePanel::OnItemClicked(int32_t itemId)
{
    // Refills keep the question and student alive while the panel changes.
    YDKPtr<YVMQuestion> question = m_oQuestion;
    YDKPtr<YVMStudent> student = m_oStudent;
    // A copy, because a refill while the dialog runs replaces the member, and the panel must come
    // back with the column it was clicked for.
    const std::wstring column = m_sColumnTitle;
    if (itemId == m_nEditItem)
    {
        // The refill uses the held question and student, so the panel returns to the pair that was
        // clicked even if it was filled with another meanwhile.
        if (EditQuestion())
            SetStudentResponse(question, student, column);
    }
    else if (itemId == m_nScreenshotItem && itemId != -1)
        ShowScreenshot();
    else if (itemId == m_nResponseItem && !question.IsNull() && !student.IsNull())
    {
        YSAPanelDialogs* dialogs = YSAGetPanelDialogs();
        YDKPtr<YWSWindow> hold;
        YWSWindow* parent = DialogParent(GetOwner(), hold);
        const std::wstring title = Text(L"STR_EDIT_STUDENT_RESPONSE");
        // The program's own dialog takes lists, so this one question and student go in as lists of
        // one.
        const uint32_t result = dialogs != nullptr ? dialogs->EditResponses(parent, title, question, student, column)
                                                   : YSAAlphanumericResponseDlg(title.c_str(), {question}, {student},
                                                                                column)
                                                         .DoModal(parent);
        // The response lines were built when the panel was filled, so an accepted edit shows only
        // after filling it again; after any other result they still hold.
        if (result == YWS_RESULT_OK)
            SetStudentResponse(question, student, column);
    }
}
