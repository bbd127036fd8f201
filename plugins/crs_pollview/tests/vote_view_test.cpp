// The vote view plug-in in a process that hosts the bus: the anonymous
// class its start makes, the factory's student names, and managers that
// follow the fake master device, the vote model's classes and the day's
// sessions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ProcessPeer.h"
#include "VoteViewTestSupport.h"
#include "YDKPlatform.h"
#include "YOSFileSystem.h"
#include "YOSSystem.h"
#include "YVMAnonymousClass.h"

namespace
{
using namespace pollviewtest;

::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", VoteViewHost()));

// Gives the first hidden class in the model's order, or an empty pointer when there is none. The 1
// passed to GetClasses asks for hidden classes too; a later test relies on the same argument to
// list them.
YDKPtr<YVMClass> HiddenClass()
{
    YDKPtr<YOSList> classes;
    VoteModel()->GetClasses(&classes, 1);
    for (YVMClass* each : Items<YVMClass>(classes))
        if (each->IsHidden())
            return YDKPtr<YVMClass>(each);
    return YDKPtr<YVMClass>();
}

// Names come in the order the model gives them, so a caller that compares more than one name sorts
// them first.
std::vector<std::string> SessionNames(YVMClass* classObject)
{
    YDKPtr<YOSList> sessions;
    classObject->GetSessions(&sessions, 0);
    std::vector<std::string> names;
    for (YVMSession* each : Items<YVMSession>(sessions))
        names.push_back(NameOf(each));
    return names;
}

// ---- module

TEST(VoteViewModule, TheBusHostsFirstStartMakesOneAnonymousClassOf64Handsets)
{
    EXPECT_EQ(Query("SELECT Name FROM CLASS WHERE Hidden"), std::vector<std::string>{"Anonymous Class"});
    // Each row folds into one string of first name, last name, hidden flag and handset. In SQL,
    // joining text with a null gives null, so ifnull is what keeps a student without a last name
    // from blanking the whole row.
    const std::vector<std::string> members =
        Query("SELECT s.FirstName || ',' || ifnull(s.LastName, '') || ',' || s.Hidden || ',' || cs.HandsetID "
              "FROM CLASS_STUDENT cs JOIN STUDENT s ON s.ID = cs.StudentID JOIN CLASS c ON c.ID = cs.ClassID "
              "WHERE c.Hidden ORDER BY cs.HandsetID");
    ASSERT_EQ(members.size(), 64u);
    // Students are named from 1 but handsets count from 0: for n = 7 the expected row is "7,,1,6".
    for (int n = 1; n <= 64; ++n)
        EXPECT_EQ(members[n - 1], std::to_string(n) + ",,1," + std::to_string(n - 1));
}

TEST(VoteViewModule, ALaterStartRenamesTheFirstHiddenClassOnlyAndAddsNobody)
{
    YDKPtr<YVMManager> model = VoteModel();
    YDKPtr<YVMClass> second;
    // Created after the anonymous class, so ordering by ID puts it second, and the rename must
    // leave it alone.
    ASSERT_TRUE(model->CreateClass(L"Second Hidden", 1, &second));
    YDKPtr<YOSList> before;
    model->GetStudents(&before);
    // As a start under another language would.
    YVMEnsureAnonymousClass(model, L"Anonyme Klasse");
    EXPECT_EQ(Query("SELECT Name FROM CLASS WHERE Hidden ORDER BY ID"),
              (std::vector<std::string>{"Anonyme Klasse", "Second Hidden"}));
    YDKPtr<YOSList> after;
    model->GetStudents(&after);
    // Equal totals show that the second start reused the 64 students already there.
    EXPECT_EQ(after->GetCount(), before->GetCount());
    // The extra class goes and the first name comes back, because the other tests share this
    // database and expect one hidden class named "Anonymous Class".
    EXPECT_TRUE(model->DeleteClass(second));
    YVMEnsureAnonymousClass(model, L"Anonymous Class");
    EXPECT_EQ(Query("SELECT Name FROM CLASS WHERE Hidden"), std::vector<std::string>{"Anonymous Class"});
}

TEST(VoteViewModule, AProgramThatIsNoBusHostMakesNothingOfTheAnonymousClass)
{
    YDKPtr<YVMClass> anonymous = HiddenClass();
    // A name that no start would choose shows whether the client touched the class: a rename would
    // replace it, and a second hidden class would add a row to the query below.
    ASSERT_TRUE(anonymous->SetName(L"Renamed"));
    // Copied into a string at once, since the pointer getenv returns may not survive the setenv
    // that follows.
    const std::string caseHome = std::getenv("HOME");
    ::setenv("HOME", CoreHome().c_str(), 1);
    // HOME points at the core's home only while the peer is constructed; right after that this
    // process gets its own value back.
    yoreltest::ProcessPeer client(VOTE_SETTINGS_PEER, {"module"});
    ::setenv("HOME", caseHome.c_str(), 1);
    std::string hidden;
    // The wait of 0 ms lets the lambda return at once, so Pump decides how long to go on trying.
    // The same expression stores the line in hidden and tests it for being non-empty.
    ASSERT_TRUE(Pump([&] { return !(hidden = client.WaitLine("hidden", 0, std::chrono::milliseconds(0))).empty(); }));
    // The client's start neither renamed the class nor made another.
    EXPECT_EQ(hidden, "hidden Renamed");
    EXPECT_EQ(Query("SELECT Name FROM CLASS WHERE Hidden"), std::vector<std::string>{"Renamed"});
    client.Command("quit");
    EXPECT_TRUE(Pump([&] { return !client.WaitLine("bye", 0, std::chrono::milliseconds(0)).empty(); }));
    EXPECT_EQ(client.WaitExit(), 0);
    // Puts the shared class back under the name that other tests wait for.
    EXPECT_TRUE(anonymous->SetName(L"Anonymous Class"));
}

// ---- factory

TEST(VoteViewFactory, StudentNamesAreShownAsTheVoteWindowsShowThem)
{
    YDKPtr<YVMClass> anonymous = HiddenClass();
    ASSERT_FALSE(anonymous.IsNull());
    YDKPtr<YOSList> hidden;
    anonymous->GetStudents(&hidden);
    // A plain pointer into the hidden list, which stays in scope until the end of the test.
    YVMStudent* seventh = nullptr;
    for (YVMStudent* each : Items<YVMStudent>(hidden))
    {
        YDKPtr<YOSString> first;
        each->GetFirstName(&first);
        // The first name is only the number, so "7" finds the student whose shown name should
        // become "Student 7".
        if (Text(first) == "7")
            seventh = each;
    }
    ASSERT_NE(seventh, nullptr);
    YDKPtr<YVMStudent> ann;
    YDKPtr<YVMStudent> lee;
    ASSERT_TRUE(VoteModel()->CreateStudent(L"Ann", L"", L"Lee", 0, &ann));
    ASSERT_TRUE(VoteModel()->CreateStudent(L"", L"", L"Lee", 0, &lee));
    // Three shapes of name: a numbered student of the anonymous class gets the word in front, a
    // full name is joined with one space, and a missing first name leaves no leading space before
    // "Lee".
    const struct
    {
        YVMStudent* student;
        const char* name;
    } cases[] = {{seventh, "Student 7"}, {ann, "Ann Lee"}, {lee, "Lee"}};
    for (const auto& each : cases)
    {
        YDKPtr<YOSString> name;
        EXPECT_TRUE(Factory()->GetStudentName(each.student, &name));
        EXPECT_EQ(Text(name), each.name);
    }
    // A null student is refused with a false result rather than given an empty name.
    YDKPtr<YOSString> none;
    EXPECT_FALSE(Factory()->GetStudentName(nullptr, &none));
    // No toolbar without a host window or a manager; the class connection
    // window is not there yet.
    YDKPtr<YVMVoteViewToolbar> toolbar;
    EXPECT_FALSE(Factory()->CreateToolbar(0, nullptr, NewManager(), nullptr, &toolbar));
    EXPECT_TRUE(toolbar.IsNull());
    EXPECT_FALSE(Factory()->CreateToolbar(25, nullptr, nullptr, nullptr, &toolbar));
    YDKPtr<YVMVoteViewClassConnectionWindow> connection;
    EXPECT_FALSE(Factory()->CreateClassConnectionWindow(0, 1, nullptr, &connection));
    EXPECT_TRUE(connection.IsNull());
}

// ---- managers

class VoteViewManager : public ::testing::Test
{
protected:
    // The master device and the active class are shared by the whole process, so both are reset
    // after each test, even one that ended early at a failed ASSERT. The short pump gives
    // notifications still under way time to arrive before the next test adds its windows.
    void TearDown() override
    {
        Devices()->SetConnected(false);
        Activate(nullptr);
        yoreltest::PumpFor(std::chrono::milliseconds(50));
    }
};

TEST_F(VoteViewManager, WithoutAWindowAManagerMakesItsHiddenHostWindow)
{
    YDKPtr<YVMVoteViewManager> first = NewManager();
    YDKPtr<YVMVoteViewManager> second = NewManager();
    YDKPtr<YWSWindow> host;
    ASSERT_TRUE(Details(first)->GetHostWindow(&host));
    YDKPtr<YOSString> title;
    host->GetText(&title);
    EXPECT_EQ(Text(title), "Vote Manager Dummy Host Window");
    EXPECT_FALSE(host->IsVisible());
    YDKPtr<YWSWindow> other;
    ASSERT_TRUE(Details(second)->GetHostWindow(&other));
    EXPECT_NE(host.Get(), other.Get());
    // The token is what a manager claims the shared activity with, so two managers with equal
    // tokens could not be told apart.
    EXPECT_NE(Details(first)->GetActivityToken(), Details(second)->GetActivityToken());
}

TEST_F(VoteViewManager, AConnectedMasterReachesEveryWindowAndTwoManagersShareIt)
{
    YDKPtr<YVMVoteViewManager> first = NewManager();
    YDKPtr<YVMVoteViewManager> second = NewManager();
    RecordingWindow a, b, c;
    first->AddCallback(&a);
    first->AddCallback(&b);
    second->AddCallback(&c);
    EXPECT_FALSE(first->HasVoteDevice());
    Devices()->SetConnected(true);
    // Notifications arrive through the event loop, so the test pumps until all three windows have
    // heard, across both managers, before it asks for the state.
    ASSERT_TRUE(Pump([&] { return a.Heard("device on") && b.Heard("device on") && c.Heard("device on"); }));
    EXPECT_TRUE(first->HasVoteDevice() && second->HasVoteDevice());
    EXPECT_TRUE(first->IsDeviceReady() && first->CanStartAssessment());
    EXPECT_TRUE(first->CanTakeAttendance());
    // The activity one manager holds the other may not use.
    YDKPtr<YVMVoteSettings> settings = Settings();
    ASSERT_TRUE(settings->AcquireActivity(Details(first)->GetActivityToken()));
    EXPECT_TRUE(first->CanStartAssessment());
    EXPECT_FALSE(second->CanStartAssessment());
    EXPECT_FALSE(second->IsDeviceReady());
    ASSERT_TRUE(Pump([&] { return a.Heard("owner") && c.Heard("owner"); }));
    // A release with the wrong token fails and leaves the claim in place; the next line, with the
    // holder's token, can therefore still succeed.
    EXPECT_FALSE(settings->ReleaseActivity(Details(second)->GetActivityToken()));
    EXPECT_TRUE(settings->ReleaseActivity(Details(first)->GetActivityToken()));
    EXPECT_TRUE(second->CanStartAssessment());
    // Attendance needs an active class.
    EXPECT_FALSE(first->StartAttendance());
    EXPECT_EQ(first->GetAssessmentState(), YVM_ASSESSMENT_IDLE);

    Devices()->SetConnected(false);
    ASSERT_TRUE(Pump([&] { return a.Heard("device off") && c.Heard("device off"); }));
    EXPECT_FALSE(first->HasVoteDevice());
    // The windows are locals declared after the managers and so are destroyed before them; they
    // must be taken off the callback lists while they still exist.
    first->RemoveCallback(&a);
    first->RemoveCallback(&b);
    second->RemoveCallback(&c);
}

TEST_F(VoteViewManager, AWindowAddedLaterHearsEveryClassTheMasterAndTheActiveClass)
{
    YDKPtr<YVMClass> biology = MakeClass(L"Biology", {{L"Ann", L"Lee"}});
    // Class and device are set before the manager exists, so it has to pick up the present state
    // by itself instead of waiting for a change.
    Activate(biology);
    Devices()->SetConnected(true);
    YDKPtr<YVMVoteViewManager> manager = NewManager();
    RecordingWindow first;
    manager->AddCallback(&first);
    ASSERT_TRUE(manager->HasVoteDevice());
    RecordingWindow later;
    manager->AddCallback(&later);
    // Every class, hidden ones included, then the master and the class.
    YDKPtr<YOSList> classes;
    VoteModel()->GetClasses(&classes, 1);
    std::vector<std::string> expected;
    for (YVMClass* each : Items<YVMClass>(classes))
        expected.push_back("created " + NameOf(each));
    expected.push_back("device on");
    expected.push_back("class Biology");
    // Compares the whole list, so order and repeats count as much as content.
    EXPECT_EQ(later.calls, expected);
    // The catch-up calls go to the new window alone: the first one still has its class message
    // exactly once.
    EXPECT_EQ(first.Count("class Biology"), 1u);
    // Adding it twice tells it nothing more.
    manager->AddCallback(&later);
    EXPECT_EQ(later.calls.size(), expected.size());
    manager->RemoveCallback(&first);
    manager->RemoveCallback(&later);
    EXPECT_TRUE(VoteModel()->DeleteClass(biology));
}

TEST_F(VoteViewManager, SessionsOfOneDayAreNumberedAndTheAnonymousClassKeepsNone)
{
    YDKPtr<YVMClass> algebra = MakeClass(L"Algebra", {{L"Ann", L"Lee"}});
    YDKPtr<YVMVoteViewManager> manager = NewManager();
    RecordingWindow window;
    manager->AddCallback(&window);
    // Without an active class nothing starts.
    EXPECT_FALSE(manager->StartSession(YVM_SESSION_TEST));
    // "Test" of another day does not count.
    YOS_SYSTEM_TIME other = g_oSystem->GetLocalTime();
    // Same name, day and month but a year earlier, so only a comparison of the full date tells
    // this session from today's.
    other.year = static_cast<uint16_t>(other.year - 1);
    YDKPtr<YVMSession> old;
    ASSERT_TRUE(algebra->CreateSession(L"Test", YVM_SESSION_TEST, other, &old));
    Activate(algebra);
    ASSERT_TRUE(Pump([&] { return window.Heard("class Algebra"); }));
    // The first start finds no "Test" today and takes the plain name; the next two get [2] and
    // [3]. With last year's session the class then holds four, two of them named "Test".
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(manager->StartSession(YVM_SESSION_TEST));
    std::vector<std::string> names = SessionNames(algebra);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Test", "Test", "Test[2]", "Test[3]"}));
    YDKPtr<YVMSession> current;
    ASSERT_TRUE(manager->GetSession(&current));
    EXPECT_EQ(NameOf(current.Get()), "Test[3]");
    int32_t weight = 0;
    EXPECT_TRUE(current->GetWeight(&weight));
    EXPECT_EQ(weight, 1);
    // Ending a session of a named class keeps it.
    manager->EndSession();
    EXPECT_FALSE(manager->GetSession(&current));
    // One old session plus the three started here; ending cleared only the manager's current
    // session.
    EXPECT_EQ(SessionNames(algebra).size(), 4u);

    YDKPtr<YVMClass> anonymous = HiddenClass();
    Activate(anonymous);
    ASSERT_TRUE(Pump([&] { return window.Heard("class Anonymous Class"); }));
    ASSERT_TRUE(manager->StartSession(YVM_SESSION_HOMEWORK));
    EXPECT_EQ(SessionNames(anonymous), std::vector<std::string>{"Homework"});
    manager->EndSession();
    // The anonymous class loses its session when it ends, unlike Algebra above.
    EXPECT_TRUE(SessionNames(anonymous).empty());
    manager->RemoveCallback(&window);
    // Lets go of any session still held before its class is deleted.
    current = nullptr;
    EXPECT_TRUE(VoteModel()->DeleteClass(algebra));
}

TEST_F(VoteViewManager, AClassChangeDropsTheSessionClearsTheFlagsAndRebuildsTheHandsets)
{
    YDKPtr<YVMClass> chemistry = MakeClass(L"Chemistry", {{L"Ann", L"Lee"}, {L"Bo", L"Kim"}});
    YDKPtr<YVMClass> physics = MakeClass(L"Physics", {{L"Cy", L"Ng"}});
    YDKPtr<YVMVoteViewManager> manager = NewManager();
    YDKPtr<YVMVoteViewManagerDetails> details = Details(manager);
    RecordingWindow window;
    manager->AddCallback(&window);
    Activate(chemistry);
    ASSERT_TRUE(Pump([&] { return window.Heard("class Chemistry"); }));
    EXPECT_EQ(details->GetStudentCount(), 2u);
    YDKPtr<YVMStudent> second;
    // Handsets follow the members from 10 upward here: Ann has 10 and Bo 11.
    ASSERT_TRUE(details->GetStudentByHandset(11, &second));
    YDKPtr<YOSString> first;
    second->GetFirstName(&first);
    EXPECT_EQ(Text(first), "Bo");
    ASSERT_TRUE(manager->StartSession(YVM_SESSION_TEST));
    Settings()->SetStudentFlag(second->GetID(), 1);
    // Waits until the flag has come round as a notification, so it is known to be set before the
    // class change has to clear it.
    ASSERT_TRUE(Pump([&] { return window.Heard("flags"); }));

    // Emptied so that the "session" heard below can only come from the class change and not from
    // the start above.
    window.calls.clear();
    Activate(physics);
    ASSERT_TRUE(Pump([&] { return window.Heard("class Physics"); }));
    YDKPtr<YVMSession> current;
    EXPECT_FALSE(manager->GetSession(&current));
    EXPECT_TRUE(window.Heard("session"));
    EXPECT_TRUE(Settings()->GetStudentFlags().empty());
    EXPECT_EQ(details->GetStudentCount(), 1u);
    // Physics has one member, so handset 11 must be gone from the map, and 10 must now lead to Cy
    // instead of Ann.
    EXPECT_FALSE(details->GetStudentByHandset(11, &second));
    ASSERT_TRUE(details->GetStudentByHandset(10, &second));
    second->GetFirstName(&first);
    EXPECT_EQ(Text(first), "Cy");
    // A new member of the active class is in the maps at once.
    YDKPtr<YVMStudent> dee;
    ASSERT_TRUE(VoteModel()->CreateStudent(L"Dee", L"", L"Ray", 0, &dee));
    ASSERT_TRUE(physics->AddStudent(dee));
    // The model reports the new member through the event loop; once the window has heard the id,
    // the manager's count must already include it.
    ASSERT_TRUE(Pump([&] { return window.Heard("added " + std::to_string(dee->GetID())); }));
    EXPECT_EQ(details->GetStudentCount(), 2u);
    manager->RemoveCallback(&window);
    EXPECT_TRUE(VoteModel()->DeleteClass(chemistry));
    EXPECT_TRUE(VoteModel()->DeleteClass(physics));
}
} // namespace
