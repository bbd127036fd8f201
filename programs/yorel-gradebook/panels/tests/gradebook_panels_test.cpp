// The class, date, session and student panels over the vote model: what
// each shows for a class, day, session or student made here, the edits
// their links store, and the class panel's links driven by xdotool with a
// screenshot of each panel kept under the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "PanelsTestSupport.h"
#include "XdotoolHand.h"
#include "YSAGradebookPanels.h"
#include "YSAGradebookRoutines.h"
#include "YSAPanelSet.h"

namespace
{
using paneltest::Day;
using paneltest::Lines;
using paneltest::Member;
using paneltest::NewClass;
using paneltest::Manager;
using yoreltest::PumpUntil;
using Texts = std::vector<std::wstring>;

// A failed lookup becomes -1, the same number that stands for no handset when one is set, so a
// test can compare one value. The out parameter is read only when GetHandsetID reports success.
int32_t Handset(YVMClass* owner, YVMStudent* student)
{
    int32_t id = -1;
    return owner->GetHandsetID(student, &id) ? id : -1;
}

// The codes of the class events (group 1) one class announces, on an event
// host of its own.
class ClassEvents final : public YOSEventListenerCallback
{
public:
    // Joins the class's event source to a host owned by this object. Listening starts here, so an
    // object made after a change cannot be relied on to report it; build it before the call under
    // test.
    explicit ClassEvents(YVMClass* owner)
    {
        owner->GetEventSource(&m_source);
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->CreateEventHost(&m_host);
        if (!m_source.IsNull() && !m_host.IsNull())
            m_host->AddSource(m_source, m_listener);
    }
    // Undoes AddSource under the same condition that guarded it. Members are destroyed only after
    // this body has run, so the lock and the code list still exist while the source is being
    // removed.
    ~ClassEvents() override
    {
        if (!m_source.IsNull() && !m_host.IsNull())
            m_host->RemoveSource(m_source, m_listener);
    }
    void OnEvent(YOSEvent* event) override
    {
        // Only the code part of an event is kept in the list, so the group has to be checked
        // first. Otherwise a code from another group could be counted as a class event.
        if (YOSEventGroup(event->GetCode()) != YVM_GROUP_CLASS)
            return;
        // Until reads and empties the list under this same lock, so an event may arrive on another
        // thread than the one that waits.
        std::lock_guard<std::mutex> guard(m_lock);
        m_codes.push_back(YOSEventCode(event->GetCode()));
        m_changed.notify_all();
    }
    // The codes heard once one of them is `until`.
    std::vector<uint32_t> Until(uint32_t until)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The condition is tested before the first wait, so a code that arrived before the call
        // counts at once. After 60 seconds without it the wait simply ends, and the caller gets
        // whatever was heard, possibly nothing.
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
            return std::find(m_codes.begin(), m_codes.end(), until) != m_codes.end();
        });
        std::vector<uint32_t> codes;
        // The swap leaves the member list empty, so the next call reports only codes heard since
        // this one. A test can therefore wait twice and count each stretch on its own.
        codes.swap(m_codes);
        return codes;
    }

private:
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_codes;
};

// Answers every dialog with what the test set, recording the calls.
class ScriptedDialogs final : public YSAPanelDialogs
{
public:
    // Both answers are read at the moment a dialog is asked for, so a test sets them before the
    // click that opens it and may change them between clicks.
    uint32_t result = YWS_RESULT_OK;
    std::wstring name;
    std::vector<std::wstring> titles;

    uint32_t EditClassName(YWSWindow*, const std::wstring& title, std::wstring* edited) override
    {
        titles.push_back(title);
        // Only an OK answer writes the name. After a cancel the caller's string is as it was
        // passed in, so a rename stored after a cancel must come from the caller and not from
        // here.
        if (result == YWS_RESULT_OK)
            *edited = name;
        return result;
    }
    // The fields are left alone even when the answer is OK, so an accepted student dialog amounts
    // to an edit that changes nothing. EditSession below does the same.
    uint32_t EditStudent(YWSWindow*, const std::wstring& title, const std::wstring&, YSA_STUDENT_FIELDS*) override
    {
        titles.push_back(title);
        return result;
    }
    uint32_t EditSession(YWSWindow*, const std::wstring& title, const std::wstring&, YSA_SESSION_FIELDS*) override
    {
        titles.push_back(title);
        return result;
    }
};

class GradebookPanelsTest : public paneltest::PanelHost
{
protected:
    void SetUp() override
    {
        // The panel set is built on m_container, which belongs to the base fixture, so the base is
        // set up first. TearDown runs in the opposite order and drops the panels before the base
        // cleans up.
        PanelHost::SetUp();
        set = std::make_unique<YSAPanelSet>(m_container);
    }
    void TearDown() override
    {
        // A test's ScriptedDialogs is a local variable and has been destroyed by the time TearDown
        // runs, so the pointer to it is taken back before anything else is torn down.
        YSASetPanelDialogs(nullptr);
        set.reset();
        PanelHost::TearDown();
    }
    std::unique_ptr<YSAPanelSet> set;
};

TEST_F(GradebookPanelsTest, AClassShowsItsNameCountsAndActions)
{
    YDKPtr<YVMClass> empty = NewClass(L"Empty room");
    set->ShowClass(empty, nullptr);
    EXPECT_EQ(set->GetShown(), set->GetClassPanel());
    // In these lists "G:" precedes a group's title, "*" a link, and "-" stands for a separator. A
    // class without students or sessions has no count lines at all, rather than lines that say 0.
    EXPECT_EQ(Lines(*set->GetClassPanel()), (Texts{L"G:Class", L"Empty room", L"G:Actions", L"*Edit Class",
                                                   L"*Add Student", L"*Generate Report"}));

    YDKPtr<YVMClass> counted = NewClass(L"Counted", {{L"Ann", L"Ash"}, {L"Ben", L"Birch"}});
    YDKPtr<YVMSession> quiz, essay;
    ASSERT_TRUE(counted->CreateSession(L"Quiz", YVM_SESSION_TEST, Day(1), &quiz));
    ASSERT_TRUE(counted->CreateSession(L"Essay", YVM_SESSION_HOMEWORK, Day(2), &essay));
    // Passing nullptr makes the panel count the class's own sessions, here 2. A list that is given
    // replaces that count, even when it is empty, as the next two calls show.
    set->ShowClass(counted, nullptr);
    const Texts lines = Lines(*set->GetClassPanel());
    // The eight lines are the title, the name, two counts, the actions title and its three links.
    // The size is asserted first because the next line takes iterators up to the fourth element.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(Texts(lines.begin(), lines.begin() + 4), (Texts{L"G:Class", L"Counted", L"Students: 2", L"Sessions: 2"}));
    const std::vector<YDKPtr<YVMSession>> none;
    set->ShowClass(counted, &none);
    EXPECT_EQ(Lines(*set->GetClassPanel())[3], L"G:Actions") << "a given empty list shows no sessions line";
    const std::vector<YDKPtr<YVMSession>> one = {quiz};
    set->ShowClass(counted, &one);
    EXPECT_EQ(Lines(*set->GetClassPanel())[3], L"Sessions: 1");
}

TEST_F(GradebookPanelsTest, ADayShowsItsSessionsByTypeAndItsAttendance)
{
    YDKPtr<YVMClass> owner = NewClass(L"Day class", {{L"Ann", L"Ash"}, {L"Ben", L"Birch"}, {L"Cy", L"Cedar"}});
    YDKPtr<YVMStudent> ann = Member(owner, L"Ash"), ben = Member(owner, L"Birch"), cy = Member(owner, L"Cedar");
    YDKPtr<YVMSession> first, second;
    // Both sessions fall on day 6, at different hours and with the same type, so they should be
    // added up in one "Homework: 2" line.
    ASSERT_TRUE(owner->CreateSession(L"Reading", YVM_SESSION_HOMEWORK, Day(6, 9), &first));
    ASSERT_TRUE(owner->CreateSession(L"Writing", YVM_SESSION_HOMEWORK, Day(6, 14), &second));
    for (YVMStudent* student : {ann.Get(), ben.Get(), cy.Get()})
        ASSERT_TRUE(student->SetAttendance(Day(6), owner, YVM_ATTENDANCE_PRESENT));

    // The last argument picks the panel: false fills the date panel with sessions and attendance,
    // true fills the attendance panel, which leaves the given sessions out.
    set->ShowDate(owner, Day(6), {first, second}, false);
    EXPECT_EQ(set->GetShown(), set->GetDatePanel());
    EXPECT_EQ(Lines(*set->GetDatePanel()),
              (Texts{L"G:Sessions", L"Homework: 2", L"G:Attendance", L"Present: 3"}))
        << "only homework; everybody present, no separator";

    // A second mark for the same day and class replaces the first. Of the three students marked
    // present above only one remains so, and the count falls from 3 to 1.
    ASSERT_TRUE(ben->SetAttendance(Day(6), owner, YVM_ATTENDANCE_ABSENT));
    ASSERT_TRUE(cy->SetAttendance(Day(6), owner, YVM_ATTENDANCE_EXCUSED));
    set->ShowDate(owner, Day(6), {first}, true);
    EXPECT_EQ(set->GetShown(), set->GetAttendancePanel());
    // Present students are only counted, while absent and excused ones are also listed by name
    // below their count. Each further status is set off by a separator.
    EXPECT_EQ(Lines(*set->GetAttendancePanel()),
              (Texts{L"G:Attendance", L"Present: 1", L"-", L"Absent: 1", L"Ben Birch", L"-", L"Excused: 1",
                     L"Cy Cedar"}))
        << "the attendance panel never shows sessions";

    // A day nobody attended and nothing was held on shows nothing.
    set->ShowDate(owner, Day(20), {}, false);
    EXPECT_TRUE(Lines(*set->GetDatePanel()).empty());
}

// Uses no fixture, because the date data works on sessions and dates alone and needs no panel or
// window.
TEST(GradebookDateData, SessionsOnceEachAndTheDayAloneCompared)
{
    YDKPtr<YVMClass> owner = NewClass(L"Date data");
    YDKPtr<YVMSession> session, other;
    ASSERT_TRUE(owner->CreateSession(L"Once", YVM_SESSION_TEST, Day(3), &session));
    ASSERT_TRUE(owner->CreateSession(L"Twice", YVM_SESSION_TEST, Day(3), &other));
    YDKPtr<YSADateData> data;
    data.Attach(new YSADateData(Day(3, 9), session));
    YDKPtr<YVMSession> again;
    // The same session is fetched again by its ID into a second pointer. The count must stay at 1
    // after it is added, and null must be ignored as well.
    ASSERT_TRUE(owner->GetSession(session->GetID(), &again));
    data->AddSession(again);
    data->AddSession(nullptr);
    EXPECT_EQ(data->GetSessionCount(), 1u);
    data->AddSession(other);
    EXPECT_EQ(data->GetSessionCount(), 2u);
    // The session was added through one pointer and is removed through the other. The second
    // removal finds nothing and returns false, as does null, and the other session is the one left
    // in front.
    EXPECT_TRUE(data->RemoveSession(again));
    EXPECT_FALSE(data->RemoveSession(again));
    EXPECT_FALSE(data->RemoveSession(nullptr));
    EXPECT_EQ(data->GetSessions().front()->GetID(), other->GetID());

    // The data was made for day 3 at 9 o'clock. A time of 23:59:59 and a different day of the week
    // must still compare as the same day.
    YOS_SYSTEM_TIME later = Day(3, 23);
    later.minute = 59;
    later.second = 59;
    later.dayOfWeek = 5;
    EXPECT_EQ(data->CompareDate(later), 0);
    // The sign describes the argument and not the data: 1 when the given day lies after the stored
    // one, -1 when it lies before.
    EXPECT_EQ(data->CompareDate(Day(4)), 1);
    EXPECT_EQ(data->CompareDate(Day(2)), -1);
    // Day 1 is lower than the stored day 3, so a comparison of day numbers alone would give -1.
    // The later year has to decide first, which gives 1.
    YOS_SYSTEM_TIME nextYear = Day(1);
    nextYear.year = 2027;
    EXPECT_EQ(data->CompareDate(nextYear), 1);
}

TEST_F(GradebookPanelsTest, ASessionShowsNameTypeQuestionsAndPoints)
{
    YDKPtr<YVMClass> owner = NewClass(L"Session class");
    YDKPtr<YVMSession> plain, asked;
    ASSERT_TRUE(owner->CreateSession(L"Lab", YVM_SESSION_OTHER, Day(8), &plain));
    // As a float this value is about 12.3450003, just above the halfway point, so two decimals
    // give 12.35. The session has no questions, and its panel shows no questions line.
    ASSERT_TRUE(plain->SetPoints(12.345f));
    set->ShowSession(plain);
    EXPECT_EQ(Lines(*set->GetSessionPanel()), (Texts{L"G:Session", L"Lab (Other)", L"-", L"Points 12.35",
                                                     L"G:Actions", L"*Edit Session", L"*Generate Report"}));
    ASSERT_TRUE(owner->CreateSession(L"Check", YVM_SESSION_TEST, Day(8), &asked));
    YDKPtr<YVMQuestion> question;
    ASSERT_TRUE(asked->CreateQuestion(YVM_QUESTION_TRUE_FALSE, &question));
    // The weight is what the panel shows as points: one graded question of weight 3 gives "Points
    // 3.00", although SetPoints is not called on this session.
    ASSERT_TRUE(question->SetWeight(3));
    // Only graded questions count.
    ASSERT_TRUE(question->SetCorrectAnswer(1));
    set->ShowSession(asked);
    const Texts lines = Lines(*set->GetSessionPanel());
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(Texts(lines.begin(), lines.begin() + 5),
              (Texts{L"G:Session", L"Check (Test)", L"Questions: 1", L"-", L"Points 3.00"}));
    // A type the program does not know shows an empty type text.
    if (plain->SetType(7))
    {
        // Reached only when the model accepts the type number 7. If SetType refuses it, the check
        // is skipped and the test does not fail.
        set->ShowSession(plain);
        EXPECT_EQ(Lines(*set->GetSessionPanel())[1], L"Lab ()");
    }
}

TEST_F(GradebookPanelsTest, AStudentShowsNamesNumberHandsetBirthDateAndAddress)
{
    // The empty first name tests how the name line is joined: it must begin with "Carlsen",
    // without a blank in front.
    YDKPtr<YVMClass> owner = NewClass(L"Student class", {{L"", L"Carlsen"}, {L"Anna", L"Smith"}});
    YDKPtr<YVMStudent> carl = Member(owner, L"Carlsen"), anna = Member(owner, L"Smith");
    ASSERT_TRUE(carl->SetStudentID(12));
    // Setting -1 takes the handset away, and the panel then says "No handset" instead of leaving
    // the line out.
    ASSERT_TRUE(owner->SetHandsetID(carl, -1));
    // Month and day stay 0 from the initialisation, so only the year is known and the panel shows
    // "Born 2010". With all three set, as for Anna below, it shows 02/28/2011 with padded month
    // and day.
    YOS_SYSTEM_TIME yearOnly{};
    yearOnly.year = 2010;
    ASSERT_TRUE(carl->SetBirthdate(yearOnly));
    ASSERT_TRUE(carl->SetCountry(L"Norway"));
    set->ShowStudent(carl, owner);
    EXPECT_EQ(set->GetShown(), set->GetStudentPanel());
    EXPECT_EQ(Lines(*set->GetStudentPanel()),
              (Texts{L"G:Student", L"I", L"Carlsen Student number: 12", L"No handset", L"-", L"Born 2010", L"-",
                     L"Norway", L"G:Actions", L"*Edit Student", L"*Generate Report"}));

    YOS_SYSTEM_TIME born{};
    born.year = 2011;
    born.month = 2;
    born.day = 28;
    ASSERT_TRUE(anna->SetBirthdate(born));
    ASSERT_TRUE(anna->SetAddress(L"1 Main St"));
    ASSERT_TRUE(anna->SetCity(L"Springfield"));
    ASSERT_TRUE(anna->SetZipcode(L"12345"));
    set->ShowStudent(anna, owner);
    // No state is set, so its place between city and zip code stays empty. That leaves the comma
    // followed by two blanks in "Springfield,  12345". Without a student number the name stands
    // alone.
    EXPECT_EQ(Lines(*set->GetStudentPanel()),
              (Texts{L"G:Student", L"I", L"Anna Smith", L"Handset 2", L"-", L"Born 02/28/2011", L"-", L"1 Main St",
                     L"Springfield,  12345", L"G:Actions", L"*Edit Student", L"*Generate Report"}))
        << "no middle name, one blank; handset 1 counts from 1";
    // Handsets are stored from 0 and shown from 1. This makes 0 a real handset that must read
    // "Handset 1" and not be taken for none.
    ASSERT_TRUE(owner->SetHandsetID(anna, 0));
    set->ShowStudent(anna, owner);
    EXPECT_EQ(Lines(*set->GetStudentPanel())[3], L"Handset 1");
}

TEST_F(GradebookPanelsTest, EditsStoreWhatChangedAndAHandsetMovesItsHolder)
{
    YDKPtr<YVMClass> owner = NewClass(L"Edit class", {{L"Ann", L"Ash"}, {L"Ben", L"Birch"}});
    YDKPtr<YVMStudent> ann = Member(owner, L"Ash"), ben = Member(owner, L"Birch");
    // The swap below depends on these starting numbers: handsets were given out from 0 in the
    // order of the students, so handset 1 is Ben's.
    ASSERT_EQ(Handset(owner, ann), 0);
    ASSERT_EQ(Handset(owner, ben), 1);
    YSA_STUDENT_FIELDS before = YSAStudentFields(owner, ann);
    YSA_STUDENT_FIELDS after = before;
    after.handset = 1;
    after.middle = L"Q";
    after.city = L"Oslo";
    // Both states are passed so that the edit can be judged by what differs. Ann gives up handset
    // 0 when she takes 1, and that free 0 is where Ben ends up. Her first name is equal on both
    // sides and stays.
    YSAApplyStudentEdit(owner, ann, before, after);
    EXPECT_EQ(Handset(owner, ann), 1);
    EXPECT_EQ(Handset(owner, ben), 0) << "the classmate moves to the next free handset";
    const YSA_STUDENT_FIELDS stored = YSAStudentFields(owner, ann);
    EXPECT_EQ(stored.middle, L"Q");
    EXPECT_EQ(stored.city, L"Oslo");
    EXPECT_EQ(stored.first, L"Ann");

    YDKPtr<YVMSession> session;
    ASSERT_TRUE(owner->CreateSession(L"Points", YVM_SESSION_OTHER, Day(9), &session));
    ASSERT_TRUE(session->SetPoints(10));
    YSA_SESSION_FIELDS was;
    was.name = L"Points";
    was.type = YVM_SESSION_OTHER;
    was.points = 10;
    was.fixedPoints = true;
    YSA_SESSION_FIELDS now = was;
    now.points = 20;
    now.name = L"Renamed";
    // With fixedPoints set on both sides the new name is stored but the 20 points are not, so the
    // session still reports 10.
    YSAApplySessionEdit(session, was, now);
    float points = 0;
    ASSERT_TRUE(session->GetPoints(&points));
    EXPECT_FLOAT_EQ(points, 10) << "points from the questions are never stored";
    EXPECT_EQ(YSAText([&] {
                  YDKPtr<YOSString> name;
                  session->GetName(&name);
                  return name;
              }()),
              L"Renamed");
    // The flag is cleared on both sides, so the pair still differs only in name and points. The
    // same edit now takes the points from 10 to 20.
    was.fixedPoints = now.fixedPoints = false;
    YSAApplySessionEdit(session, was, now);
    ASSERT_TRUE(session->GetPoints(&points));
    EXPECT_FLOAT_EQ(points, 20);
}

TEST_F(GradebookPanelsTest, ARenameToTheSameTextStoresNothing)
{
    YDKPtr<YVMClass> owner = NewClass(L"Same name");
    ClassEvents events(owner);
    YSAApplyClassName(owner, L"Same name");
    // A password change after it: its event comes after any name event.
    ASSERT_TRUE(owner->SetPassword(L"12345"));
    std::vector<uint32_t> heard = events.Until(YVM_CLASS_PASSWORD);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(std::count(heard.begin(), heard.end(), YVM_CLASS_NAME), 0);
    // The counterpart to the check above: a different name is heard exactly once, which shows that
    // the earlier count of 0 did not come from a listener that hears no name events.
    YSAApplyClassName(owner, L"Other name");
    heard = events.Until(YVM_CLASS_NAME);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), YVM_CLASS_NAME), 1);
}

// The class panel beside nothing else, as a person uses it: the pointer over
// its rename link, a click, the dialog's new name in the model.
TEST_F(GradebookPanelsTest, TheRenameLinkHighlightsUnderThePointerAndOpensTheDialog)
{
    // Installed before the first click, so the rename link gets its answer from the script and no
    // dialog waits for a person.
    ScriptedDialogs dialogs;
    YSASetPanelDialogs(&dialogs);
    YDKPtr<YVMClass> owner = NewClass(L"Link class", {{L"Ann", L"Ash"}, {L"Ben", L"Birch"}, {L"Cy", L"Cedar"}});
    YDKPtr<YVMSession> session;
    ASSERT_TRUE(owner->CreateSession(L"Quiz", YVM_SESSION_TEST, Day(10), &session));
    set->ShowClass(owner, nullptr);
    YSAClassPanel& panel = *set->GetClassPanel();
    int x = 0, y = 0;
    ASSERT_TRUE(Origin(&x, &y));
    // Item edges are in panel coordinates, while xdotool and the screenshots use the screen's, so
    // the panel's origin is added below. The point lies 30 to the right of the left edge and
    // halfway down, well inside the line.
    const YSA_PANEL_ITEM edit = panel.GetItems().at(panel.GetEditItem());
    const GdkPoint over{x + int(edit.left) + 30, y + int((edit.top + edit.bottom) / 2)};
    // The title bar's blue shows first.
    ASSERT_TRUE(PumpUntil([&] { return yoreltest::ScreenPixel(x + 100, y + 10) == (YSA_PANEL_GROUP_FRAME & 0xFFFFFF); },
                          std::chrono::seconds(30)))
        << std::hex << yoreltest::ScreenPixel(x + 100, y + 10);
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    yoreltest::SaveScreen("gradebook_class_panel.png", x, y, int(paneltest::kWidth), 220);

    ASSERT_TRUE(yoreltest::Xdotool(yoreltest::MoveArguments(over)));
    EXPECT_TRUE(PumpUntil([&] { return panel.GetHotItem() == panel.GetEditItem(); }, std::chrono::seconds(30)));
    yoreltest::SaveScreen("gradebook_class_panel_hover.png", x, y, int(paneltest::kWidth), 220);

    // Cancel stores nothing.
    dialogs.result = YWS_RESULT_CANCEL;
    ASSERT_TRUE(yoreltest::Xdotool("click 1"));
    // The click arrives as a window event, so events must be pumped until the dialog is asked for.
    // The number of recorded titles tells when that has happened.
    ASSERT_TRUE(PumpUntil([&] { return dialogs.titles.size() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(dialogs.titles[0], L"Edit Class");
    std::wstring kept;
    ASSERT_TRUE(YSAClassName(owner, &kept));
    EXPECT_EQ(kept, L"Link class");
    dialogs.result = YWS_RESULT_OK;
    dialogs.name = L"Link class, renamed";
    // The pointer already rests on the link, and moving it to the same spot would produce no
    // motion event. One pixel lower is a real move that stays on the line.
    ASSERT_TRUE(yoreltest::Xdotool(yoreltest::MoveArguments({over.x, over.y + 1}) + " click 1"));
    ASSERT_TRUE(PumpUntil([&] { return dialogs.titles.size() == 2; }, std::chrono::seconds(30)));
    std::wstring name;
    ASSERT_TRUE(YSAClassName(owner, &name));
    EXPECT_EQ(name, L"Link class, renamed");

    // The report and add-student links post their commands; nothing else runs them here.
    const YSA_PANEL_ITEM report = panel.GetItems().at(panel.GetReportItem());
    ASSERT_TRUE(yoreltest::Xdotool(
        yoreltest::MoveArguments({x + int(report.left) + 30, y + int((report.top + report.bottom) / 2)}) +
        " click 1"));
    EXPECT_TRUE(PumpUntil([&] { return panel.GetHotItem() == -1; }, std::chrono::seconds(30)));
    EXPECT_EQ(dialogs.titles.size(), 2u);
}

// Each panel on the screen, for a person to look at.
TEST_F(GradebookPanelsTest, ScreenshotsOfTheDateSessionAndStudentPanels)
{
    YDKPtr<YVMClass> owner = NewClass(L"Shown class", {{L"Ann", L"Ash"}, {L"Ben", L"Birch"}, {L"Cy", L"Cedar"}});
    YDKPtr<YVMStudent> ann = Member(owner, L"Ash"), ben = Member(owner, L"Birch"), cy = Member(owner, L"Cedar");
    YDKPtr<YVMSession> quiz, reading;
    ASSERT_TRUE(owner->CreateSession(L"Quiz 1", YVM_SESSION_TEST, Day(12, 9), &quiz));
    ASSERT_TRUE(owner->CreateSession(L"Reading", YVM_SESSION_HOMEWORK, Day(12, 14), &reading));
    YDKPtr<YVMQuestion> question;
    ASSERT_TRUE(quiz->CreateQuestion(YVM_QUESTION_MULTIPLE_CHOICE, &question));
    ASSERT_TRUE(question->SetWeight(2));
    // Without a correct answer the question would not be graded, and the session panel would leave
    // it out of its count.
    ASSERT_TRUE(question->SetCorrectAnswer(1));
    ASSERT_TRUE(ann->SetAttendance(Day(12), owner, YVM_ATTENDANCE_PRESENT));
    ASSERT_TRUE(ben->SetAttendance(Day(12), owner, YVM_ATTENDANCE_TARDY));
    ASSERT_TRUE(cy->SetAttendance(Day(12), owner, YVM_ATTENDANCE_ABSENT));
    ASSERT_TRUE(ann->SetAddress(L"1 Main St"));
    ASSERT_TRUE(ann->SetCity(L"Springfield"));
    ASSERT_TRUE(ann->SetState(L"IL"));
    ASSERT_TRUE(ann->SetZipcode(L"62701"));
    ASSERT_TRUE(ann->SetStudentID(1042));
    ASSERT_TRUE(ann->SetGender(2));

    int x = 0, y = 0;
    ASSERT_TRUE(Origin(&x, &y));
    g_mkdir_with_parents(YWS_SCREENSHOT_DIR, 0755);
    const auto shoot = [&](const char* name) {
        // The first group's title bar is painted once the panel shows.
        EXPECT_TRUE(PumpUntil([&] { return yoreltest::ScreenPixel(x + 100, y + 10) == (YSA_PANEL_GROUP_FRAME & 0xFFFFFF); },
                              std::chrono::seconds(30)));
        // The pixel tested lies in the title bar at the top and says nothing about the lines below
        // it. The extra 200 milliseconds give the rest of the panel time to be painted before the
        // picture is taken.
        yoreltest::PumpFor(std::chrono::milliseconds(200));
        yoreltest::SaveScreen(name, x, y, int(paneltest::kWidth), int(paneltest::kHeight));
    };
    set->ShowDate(owner, Day(12), {quiz, reading}, false);
    shoot("gradebook_date_panel.png");
    set->ShowSession(quiz);
    shoot("gradebook_session_panel.png");
    set->ShowStudent(ann, owner);
    shoot("gradebook_student_panel.png");
    EXPECT_EQ(Lines(*set->GetStudentPanel())[2], L"Ann Ash Student number: 1042");
}
} // namespace
