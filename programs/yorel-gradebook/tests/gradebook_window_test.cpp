// The gradebook's main window in this process on the real window system,
// with the vote model the test's core loads from the staged system folder
// over the fixture: the class drop-down, deleting a class, the days a
// class has, the model look-ups, the toolbar strip and the last folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "GradebookFixture.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKRegistryKey.h"
#include "YDKServices.h"
#include "YOSFileSystem.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"
#include "YSAGridWindow.h"

namespace
{
using yoreltest::PumpUntil;

yoreltest::WindowSystemServices VoteModelServices()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YVMManager};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    // The vote model's message objects live in the bus host.
    services.coreFlags = 1;
    return services;
}

YDKPtr<YVMManager> Manager()
{
    YDKPtr<YVMManager> manager;
    g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(manager.Receive()));
    return manager;
}

// The gradebook's archive as the program's start-up takes it, and the fixture.
class GradebookEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(YDKBindCoreServices(yoreltest::Process().core->Root(), L"app_gradebook.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_FALSE(g_oWindowTable.IsNull());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_FALSE(Manager().IsNull());
        ASSERT_TRUE(gradebooktest::MakeGradebookFixture(Manager()));
    }
    void TearDown() override
    {
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", VoteModelServices()));
::testing::Environment* const g_gradebookEnvironment =
    ::testing::AddGlobalTestEnvironment(new GradebookEnvironment());

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, read);
        ::pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The sqlite3 shell's answer on the user's gradebook file, in the user
// folder of the core.
std::string Sql(const std::string& statement)
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> folder;
    if (!g_oSystem->GetFileSystem(&files) || !files->ChangeDirectory(YOS_FOLDER_USER) ||
        !files->GetCurrentDirectory(&folder))
        return "no user folder";
    const std::string file = YDKToUTF8(folder->GetBuffer()) + "/yorel/vote/gradebook.db";
    return Output(std::string(GRADEBOOK_SQLITE3) + " '" + file + "' \"" + statement + "\"");
}

YDKPtr<YVMClass> ClassNamed(const std::wstring& name)
{
    for (const YDKPtr<YVMClass>& owner : YSAClassesOf(Manager()))
    {
        std::wstring text;
        if (YSAClassName(owner, &text) && text == name)
            return owner;
    }
    return YDKPtr<YVMClass>();
}

class GradebookWindowTest : public ::testing::Test
{
protected:
    void TearDown() override { Close(); }
    YSAGradebookWindow* Open()
    {
        Close();
        m_pWindow = new YSAGradebookWindow();
        return m_pWindow;
    }
    void Close()
    {
        if (m_pWindow != nullptr)
            m_pWindow->Release();
        m_pWindow = nullptr;
    }
    YSAGradebookWindow* m_pWindow = nullptr;
};

TEST_F(GradebookWindowTest, TheClassDropDownListsTheVisibleClassesAfterItsPlaceholder)
{
    ASSERT_TRUE(Open()->IsValid());
    YWSWindow* list = m_pWindow->GetClassDropDown();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(m_pWindow->ListedClassNames(), (std::vector<std::wstring>{L"apple", L"Banana", L"cherry"}));
    ASSERT_EQ(list->GetItemCount(), 4u);
    EXPECT_EQ(list->GetItemIdAt(0), m_pWindow->GetChooseClassItem());
    YDKPtr<YOSString> text;
    ASSERT_TRUE(list->GetItemText(m_pWindow->GetChooseClassItem(), &text));
    EXPECT_EQ(YSAText(text), L"Choose a class");
    EXPECT_TRUE(list->IsEnabled());
    EXPECT_TRUE(m_pWindow->IsClassListEnabled());
    EXPECT_EQ(list->GetSelection(), m_pWindow->GetChooseClassItem());
    EXPECT_EQ(m_pWindow->GetCurrentClass(), nullptr);

    // A class whose name equals a listed one in lower case goes before it;
    // one listed already changes nothing.
    YDKPtr<YVMClass> banana;
    ASSERT_TRUE(Manager()->CreateClass(L"banana", 0, &banana));
    m_pWindow->AddClassToList(banana);
    m_pWindow->AddClassToList(banana);
    EXPECT_EQ(m_pWindow->ListedClassNames(),
              (std::vector<std::wstring>{L"apple", L"banana", L"Banana", L"cherry"}));
    m_pWindow->RemoveClassFromList(banana);
    EXPECT_TRUE(Manager()->DeleteClass(banana));

    // The seventeen menu items and the help item have their commands.
    EXPECT_EQ(m_pWindow->GetCommandMap().size(), 18u);
    EXPECT_EQ(m_pWindow->GetCommandMap().at(4), 11u);
    EXPECT_EQ(m_pWindow->GetAttendanceTexts().at(YVM_ATTENDANCE_TARDY), L"Tardy");
}

TEST_F(GradebookWindowTest, TheFirstClassEnablesTheListWithThePlaceholderAndTheLastDisablesIt)
{
    ASSERT_TRUE(Open()->IsValid());
    YWSWindow* list = m_pWindow->GetClassDropDown();
    const std::vector<YDKPtr<YVMClass>> classes = YSAClassesOf(Manager());
    for (const YDKPtr<YVMClass>& owner : classes)
        m_pWindow->RemoveClassFromList(owner);
    EXPECT_EQ(list->GetItemCount(), 1u);
    EXPECT_FALSE(list->IsEnabled());
    EXPECT_FALSE(m_pWindow->IsClassListEnabled());
    EXPECT_EQ(list->GetSelection(), YWS_ID_NONE);
    EXPECT_EQ(m_pWindow->GetCurrentClass(), nullptr);

    // Hidden classes never show.
    m_pWindow->AddClassToList(ClassNamed(L"attic"));
    EXPECT_FALSE(list->IsEnabled());
    m_pWindow->AddClassToList(ClassNamed(L"cherry"));
    EXPECT_TRUE(list->IsEnabled());
    EXPECT_EQ(list->GetSelection(), m_pWindow->GetChooseClassItem());
    EXPECT_EQ(m_pWindow->ListedClassNames(), std::vector<std::wstring>{L"cherry"});
    m_pWindow->RemoveClassFromList(ClassNamed(L"cherry"));
    EXPECT_FALSE(list->IsEnabled());
    EXPECT_EQ(list->GetItemCount(), 1u);
}

TEST_F(GradebookWindowTest, DeletingAClassDeletesOnlyTheStudentsInNoOtherClass)
{
    ASSERT_TRUE(Open()->IsValid());
    YDKPtr<YVMManager> manager = Manager();
    YDKPtr<YVMClass> zeta, banana = ClassNamed(L"Banana");
    ASSERT_TRUE(manager->CreateClass(L"zeta", 0, &zeta));
    YDKPtr<YVMStudent> only, shared;
    ASSERT_TRUE(manager->CreateStudent(L"Olga", L"", L"Only", 0, &only));
    ASSERT_TRUE(manager->CreateStudent(L"Sven", L"", L"Shared", 0, &shared));
    ASSERT_TRUE(zeta->AddStudent(only));
    ASSERT_TRUE(zeta->AddStudent(shared));
    ASSERT_TRUE(banana->AddStudent(shared));
    m_pWindow->AddClassToList(zeta);
    EXPECT_EQ(m_pWindow->ListedClassNames().back(), L"zeta");

    m_pWindow->DeleteClass(zeta);
    EXPECT_EQ(m_pWindow->ListedClassNames(), (std::vector<std::wstring>{L"apple", L"Banana", L"cherry"}));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CLASS WHERE Name='zeta'"), "0");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM STUDENT WHERE LastName='Only'"), "0");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM STUDENT WHERE LastName='Shared'"), "1");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CLASS_STUDENT JOIN STUDENT ON STUDENT.ID = CLASS_STUDENT.StudentID "
                  "WHERE LastName='Shared'"),
              "1");
    EXPECT_TRUE(banana->RemoveStudent(shared));
    EXPECT_TRUE(manager->DeleteStudent(shared));
}

TEST_F(GradebookWindowTest, AClassHasTheDaysOfItsSessionsAndAttendanceWhateverTheTime)
{
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    const YDKPtr<YVMClass> banana = ClassNamed(L"Banana");
    EXPECT_TRUE(ClassHasDate(apple, gradebooktest::FirstDay(23)));
    EXPECT_TRUE(ClassHasDate(apple, gradebooktest::SecondDay(0)));
    EXPECT_FALSE(ClassHasDate(apple, gradebooktest::FixtureDay(3, 9)));
    // Banana has no session: its day comes from its attendance.
    EXPECT_TRUE(ClassHasDate(banana, gradebooktest::SecondDay(18)));
    EXPECT_FALSE(ClassHasDate(banana, gradebooktest::FirstDay()));
    EXPECT_TRUE(IsSameDate(gradebooktest::FirstDay(9), gradebooktest::FirstDay(14)));
    EXPECT_TRUE(IsEmptyDate(YOS_SYSTEM_TIME{}));
}

TEST_F(GradebookWindowTest, LookUpsFindHandsetsNamesClassesAndSessions)
{
    YDKPtr<YVMManager> manager = Manager();
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    EXPECT_EQ(GetFreeHandsetID(apple), 2);
    EXPECT_EQ(GetFreeHandsetID(ClassNamed(L"cherry")), 1);

    // An empty first name finds the student without one, not another.
    const YDKPtr<YVMStudent> carlsen = FindStudentByName(manager, L"", L"Carlsen");
    ASSERT_FALSE(carlsen.IsNull());
    std::wstring last;
    EXPECT_TRUE(YSALastName(carlsen, &last));
    EXPECT_EQ(last, L"Carlsen");
    EXPECT_TRUE(FindStudentByName(manager, L"", L"Smith").IsNull());
    EXPECT_FALSE(FindStudentByName(manager, L"Anna", L"Smith").IsNull());
    EXPECT_TRUE(FindStudentByName(manager, L"anna", L"Smith").IsNull());

    const YDKPtr<YVMStudent> byHandset = FindStudentByHandsetID(apple, 3);
    ASSERT_FALSE(byHandset.IsNull());
    std::wstring first;
    EXPECT_TRUE(YSAFirstName(byHandset, &first));
    EXPECT_EQ(first, L"Dora");

    const std::wstring appleName = L"apple";
    EXPECT_TRUE(StudentExistsInClass(manager, &appleName, L"ANNA", L"smith"));
    EXPECT_FALSE(StudentExistsInClass(manager, &appleName, L"Eve", L"Stone"));
    EXPECT_TRUE(StudentExistsInClass(manager, nullptr, L"eve", L"STONE"));
    EXPECT_TRUE(ClassNameExists(manager, L"attic"));
    EXPECT_FALSE(ClassNameExists(manager, L"Apple"));
    EXPECT_TRUE(SessionExists(manager, L"apple", gradebooktest::FirstDay(20), L"Reading"));
    EXPECT_FALSE(SessionExists(manager, L"apple", gradebooktest::SecondDay(), L"Reading"));

    const YSA_ATTENDANCE_LISTS day = GetAttendanceLists(apple, gradebooktest::FirstDay());
    // Bob responded in the day's test, which marks him present.
    EXPECT_EQ(day.present, (std::vector<std::wstring>{L"Anna Smith", L"Bob Jones"}));
    EXPECT_EQ(day.absent, std::vector<std::wstring>{L" Carlsen"});
    EXPECT_EQ(day.tardy, std::vector<std::wstring>{L"Dora Kim"});
    EXPECT_TRUE(day.excused.empty());

    // The test's statistics and Anna's hand-given homework score add up.
    float earned = 0, possible = 0;
    EXPECT_TRUE(SumStudentSessionScores(FindStudentByName(manager, L"Anna", L"Smith"), YSASessionsOf(apple),
                                        &earned, &possible));
    EXPECT_GT(earned, 8.0f);
    EXPECT_GT(possible, 10.0f);
    const std::vector<YDKPtr<YVMQuestion>> questions = YSAQuestionsOf(YSASessionsOf(apple).front());
    ASSERT_EQ(questions.size(), 6u);
    EXPECT_FALSE(IsUngradedQuestion(questions[0]));
    EXPECT_TRUE(ContainsText(L"PARIS", {L"Lyon", L"paris"}));
}

// The strip's children stand 4 apart from x = 4, centred on the tallest,
// and the window holds a menu bar, the dock of the strip, the information
// dock, a status bar and the grid.
TEST_F(GradebookWindowTest, TheMainWindowHoldsItsBarsDocksAndGrid)
{
    ASSERT_TRUE(Open()->IsValid());
    ASSERT_NE(m_pWindow->GetMenuBar(), nullptr);
    ASSERT_NE(m_pWindow->GetToolbarDock(), nullptr);
    ASSERT_NE(m_pWindow->GetInfoDock(), nullptr);
    ASSERT_NE(m_pWindow->GetStatusBar(), nullptr);
    ASSERT_NE(m_pWindow->GetGridWindow(), nullptr);
    EXPECT_EQ(m_pWindow->GetMenuBar()->GetKind(), YWS_KIND_MENU_BAR);
    EXPECT_EQ(m_pWindow->GetStatusBar()->GetPaneCount(), 1u);
    // Only the header row and the row-header column until the views fill it.
    EXPECT_EQ(m_pWindow->GetGridWindow()->GetGrid().GetRowCount(), 1);
    EXPECT_EQ(m_pWindow->GetGridWindow()->GetGrid().GetColumnCount(), 1);
    // The grid's in-place editor comes from the program's archive.
    YDKPtr<YWSWindow> editBox, choices;
    EXPECT_TRUE(m_pWindow->GetGridWindow()->GetEditBox(&editBox));
    EXPECT_TRUE(m_pWindow->GetGridWindow()->GetDropDown(&choices));

    YWSWindow* strip = m_pWindow->GetToolbarStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->GetChildCount(), 7u);
    float tallest = 0;
    std::vector<YSA_STRIP_CHILD> placed;
    for (uint32_t i = 0; i < strip->GetChildCount(); ++i)
    {
        YDKPtr<YWSWindow> child;
        ASSERT_TRUE(strip->GetChild(i, &child));
        YSA_STRIP_CHILD box;
        child->GetPosition(&box.x, &box.y);
        child->GetSize(&box.width, &box.height);
        tallest = std::max(tallest, box.height);
        placed.push_back(box);
    }
    float x = 4;
    for (const YSA_STRIP_CHILD& box : placed)
    {
        EXPECT_FLOAT_EQ(box.x, x);
        EXPECT_FLOAT_EQ(box.y, 1 + (tallest - box.height) / 2);
        x += box.width + 4;
    }
    // Both toolbars show their items; next is off until there is history.
    EXPECT_EQ(m_pWindow->GetNavigationToolbar()->GetSubItemCount(YWS_ID_ROOT), 2u);
    EXPECT_EQ(m_pWindow->GetEditToolbar()->GetSubItemCount(YWS_ID_ROOT), 9u);
    EXPECT_FALSE(m_pWindow->GetNavigationToolbar()->IsItemEnabled(g_oWindowTable->GetItemId(L"BUTTON_NEXT")));
}

// Recorded views come back as live objects only while their class, day and
// session still exist.
TEST_F(GradebookWindowTest, RecordedViewsResolveWhileTheirClassDayAndSessionExist)
{
    ASSERT_TRUE(Open()->IsValid());
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    const std::vector<YDKPtr<YVMSession>> sessions = YSASessionsOf(apple);
    ASSERT_EQ(sessions.size(), 3u);
    YDKPtr<YVMClass> owner;
    YDKPtr<YVMSession> session;

    YSA_GRADEBOOK_VIEW_DATA list;
    EXPECT_TRUE(m_pWindow->ResolveViewData(list, owner, session));
    EXPECT_TRUE(owner.IsNull());
    EXPECT_TRUE(session.IsNull());

    YSA_GRADEBOOK_VIEW_DATA view;
    view.classId = apple->GetID();
    view.date = gradebooktest::FirstDay(17);
    view.sessionId = sessions[1]->GetID();
    EXPECT_TRUE(m_pWindow->ResolveViewData(view, owner, session));
    EXPECT_EQ(owner.Get(), apple.Get());
    EXPECT_EQ(session.Get(), sessions[1].Get());

    const struct
    {
        int32_t classId;
        YOS_SYSTEM_TIME date;
        int32_t sessionId;
    } gone[] = {{99999, YOS_SYSTEM_TIME{}, -1},
                {apple->GetID(), gradebooktest::FixtureDay(20, 9), -1},
                {apple->GetID(), gradebooktest::FirstDay(), 99999}};
    for (const auto& entry : gone)
    {
        YSA_GRADEBOOK_VIEW_DATA stale;
        stale.classId = entry.classId;
        stale.date = entry.date;
        stale.sessionId = entry.sessionId;
        EXPECT_FALSE(m_pWindow->ResolveViewData(stale, owner, session)) << entry.classId << " " << entry.sessionId;
        EXPECT_TRUE(session.IsNull());
    }

    // Back and next follow the history.
    YWSWindow* bar = m_pWindow->GetNavigationToolbar();
    const uint16_t back = g_oWindowTable->GetItemId(L"BUTTON_BACK");
    const uint16_t next = g_oWindowTable->GetItemId(L"BUTTON_NEXT");
    EXPECT_FALSE(bar->IsItemEnabled(back));
    m_pWindow->GetBackHistory().push_back(view);
    m_pWindow->UpdateHistoryButtons();
    EXPECT_TRUE(bar->IsItemEnabled(back));
    EXPECT_FALSE(bar->IsItemEnabled(next));
    m_pWindow->GetForwardHistory().push_back(list);
    m_pWindow->UpdateHistoryButtons();
    EXPECT_TRUE(bar->IsItemEnabled(next));
}

// A sorted column's key: a date in the class view, a session's or
// question's id in the date and session views; the other output untouched.
TEST_F(GradebookWindowTest, ASortColumnIsKeyedByItsDateOrItsModelObject)
{
    ASSERT_TRUE(Open()->IsValid());
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    const YDKPtr<YVMSession> test = YSASessionsOf(apple).front();
    const YDKPtr<YVMQuestion> question = YSAQuestionsOf(test).back();
    m_pWindow->SetDateColumn(501, gradebooktest::SecondDay());
    m_pWindow->SetSessionColumn(502, test);
    m_pWindow->SetQuestionColumn(503, question);
    int32_t id = -7;
    YOS_SYSTEM_TIME date{};
    EXPECT_FALSE(m_pWindow->GetColumnSortKey(501, &id, &date)) << "no class";

    m_pWindow->SetCurrentView(apple, nullptr, nullptr);
    EXPECT_TRUE(m_pWindow->GetColumnSortKey(501, &id, &date));
    EXPECT_TRUE(IsSameDate(date, gradebooktest::SecondDay()));
    EXPECT_EQ(id, -7);
    EXPECT_FALSE(m_pWindow->GetColumnSortKey(502, &id, &date));

    const YOS_SYSTEM_TIME day = gradebooktest::FirstDay();
    date = YOS_SYSTEM_TIME{};
    m_pWindow->SetCurrentView(apple, &day, nullptr);
    EXPECT_TRUE(m_pWindow->GetColumnSortKey(502, &id, &date));
    EXPECT_EQ(id, test->GetID());
    EXPECT_TRUE(IsEmptyDate(date));
    EXPECT_FALSE(m_pWindow->GetColumnSortKey(503, &id, &date));

    m_pWindow->SetCurrentView(apple, &day, test);
    EXPECT_TRUE(m_pWindow->GetColumnSortKey(503, &id, &date));
    EXPECT_EQ(id, question->GetID());
    EXPECT_TRUE(IsEmptyDate(date));
}

TEST_F(GradebookWindowTest, ALastPathNamingADeletedFolderOrNoTextIsRemoved)
{
    const std::string folder = std::string(std::getenv("HOME")) + "/last-folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::wstring wide = YDKFromUTF8(folder.c_str());
    {
        YDKRegistryKey key(1, 2, L"Gradebook", true);
        ASSERT_TRUE(key.SetString(L"Last Path", wide.c_str()));
    }
    ASSERT_TRUE(Open()->IsValid());
    EXPECT_EQ(m_pWindow->GetLastPath(), wide);
    Close();

    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    ASSERT_TRUE(Open()->IsValid());
    EXPECT_TRUE(m_pWindow->GetLastPath().empty());
    YDKPtr<YOSData> bytes;
    EXPECT_FALSE(YDKRegistryKey(1, 2, L"Gradebook", false).GetData(L"Last Path", &bytes));
    Close();

    {
        YDKRegistryKey key(1, 2, L"Gradebook", true);
        ASSERT_TRUE(key.SetInt(L"Last Path", 7));
    }
    ASSERT_TRUE(Open()->IsValid());
    EXPECT_TRUE(m_pWindow->GetLastPath().empty());
    EXPECT_FALSE(YDKRegistryKey(1, 2, L"Gradebook", false).GetData(L"Last Path", &bytes));
}
} // namespace
