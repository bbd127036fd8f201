// The gradebook's main window in this process on the real window system,
// with the vote model the test's core loads from the staged system folder
// over the fixture: the class drop-down, deleting a class, the days a
// class has, the model look-ups, the toolbar strip and the last folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "GradebookFixture.h"
#include "YDKCounted.h"
#include "PeerProcess.h"
#include "RecordingLogger.h"
#include "ScriptedFileDialog.h"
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
#include "YSAPanelSet.h"
#include "YSAReportPackages.h"
#include "YVMSerializer.h"
#include "yws/YWSDataTransfer.h"

namespace
{
using yoreltest::PumpUntil;

// This binary again, as a second program on the display.
bool IsPeer()
{
    return std::getenv("YWS_TRANSFER_PEER") != nullptr;
}

yoreltest::WindowSystemServices VoteModelServices()
{
    yoreltest::WindowSystemServices services;
    // The peer needs the window system only.
    if (IsPeer())
        return services;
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
        if (IsPeer())
            return;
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
    return Output(std::string(GRADEBOOK_SQLITE3) + " -cmd '.timeout 10000' '" + file + "' \"" + statement + "\"");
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

// The window system's factory making everything but the grid's window, as
// a window system out of resources might.
class NoGridFactory final : public YDKCounted<YWSWindowFactory>
{
public:
    explicit NoGridFactory(YWSWindowFactory* real) : m_real(real) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL CreateWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style,
                         uint32_t flags, YWSWindow* parent, YWSWindow** out) override
    {
        // The grid's own style bit.
        if ((style & 0x8000) != 0)
        {
            if (out != nullptr)
                *out = nullptr;
            return 0;
        }
        return m_real->CreateWindow(name, x, y, width, height, style, flags, parent, out);
    }
    YOSBOOL CreateMessageBox(const wchar_t* caption, const wchar_t* text, uint32_t flags, YWSMessageBox** out) override
    {
        return m_real->CreateMessageBox(caption, text, flags, out);
    }
    uint32_t RegisterDataFormat(const YOSGUID& id) override
    {
        return m_real->RegisterDataFormat(id);
    }
    YOSBOOL CreateDataObject(uint32_t kind, YWSDataObject** out) override
    {
        return m_real->CreateDataObject(kind, out);
    }
    YOSBOOL CreateFileDialog(const wchar_t* folder, YWSWindow* parent, YWSFileDialog** out) override
    {
        return m_real->CreateFileDialog(folder, parent, out);
    }
    YOSBOOL CreateSaveFileDialog(const wchar_t* folder, YWSWindow* parent, YWSFileDialog** out) override
    {
        return m_real->CreateSaveFileDialog(folder, parent, out);
    }
    YOSBOOL CreateColorDialog(uint32_t argb, YWSColorDialog** out) override
    {
        return m_real->CreateColorDialog(argb, out);
    }
    YOSBOOL CreatePrintDialog(uint32_t flags, uint32_t pageCount, uint32_t kinds, YWSPrintDialog** out) override
    {
        return m_real->CreatePrintDialog(flags, pageCount, kinds, out);
    }
    YOSBOOL CreateScrollWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style, uint32_t flags, YWSWindow* parent, YWSScrollWindow** out) override
    {
        return m_real->CreateScrollWindow(name, x, y, width, height, style, flags, parent, out);
    }
    YOSBOOL CreateVirtualScrollWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style, uint32_t flags, YWSWindow* parent, YWSVirtualScrollWindow** out) override
    {
        return m_real->CreateVirtualScrollWindow(name, x, y, width, height, style, flags, parent, out);
    }
    YOSBOOL CreateDockWindow(const wchar_t* title, uint32_t style, float x, float y, float width, float height, uint32_t location, uint32_t allowed, YWSWindow* parent, YWSWindow** out) override
    {
        return m_real->CreateDockWindow(title, style, x, y, width, height, location, allowed, parent, out);
    }
    YOSBOOL CreateStatusBar(const wchar_t* name, uint32_t flags, YWSWindow* parent, YWSWindow** out) override
    {
        return m_real->CreateStatusBar(name, flags, parent, out);
    }
    YOSBOOL CreateButtonWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style, uint32_t flags, YWSWindow* parent, uint16_t item, const wchar_t* text, YWSWindow** out) override
    {
        return m_real->CreateButtonWindow(name, x, y, width, height, style, flags, parent, item, text, out);
    }
    YOSBOOL CreateRichEdit(const wchar_t* name, float x, float y, float width, float height, uint32_t style, uint32_t flags, YWSWindow* parent, const wchar_t* text, YOSTransform* scale, YWSRichEditWindow** out) override
    {
        return m_real->CreateRichEdit(name, x, y, width, height, style, flags, parent, text, scale, out);
    }
    YOSBOOL CreateSlider(const wchar_t* name, float x, float y, float width, float height, uint32_t style, YWSWindow* parent, int32_t min, int32_t max, int32_t step, YWSSliderWindow** out) override
    {
        return m_real->CreateSlider(name, x, y, width, height, style, parent, min, max, step, out);
    }
    YOSBOOL CreateFontDialog(const wchar_t* face, uint32_t size, uint32_t argb, uint32_t values, uint32_t mask, YWSFontDialog** out) override
    {
        return m_real->CreateFontDialog(face, size, argb, values, mask, out);
    }
    YOSBOOL CreateToolbar(const wchar_t* name, uint32_t style, float x, float y, YWSWindow* parent, YWSWindow** out) override
    {
        return m_real->CreateToolbar(name, style, x, y, parent, out);
    }
    YOSBOOL CreateTreeWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style, uint32_t flags, YWSWindow* parent, YWSTreeWindow** out) override
    {
        return m_real->CreateTreeWindow(name, x, y, width, height, style, flags, parent, out);
    }
    YOSBOOL CreateMultimediaWindow(const wchar_t* name, float x, float y, float width, float height, uint32_t style, uint32_t flags, YWSWindow* parent, YMSMultimediaClip* clip, YWSWindow** out) override
    {
        return m_real->CreateMultimediaWindow(name, x, y, width, height, style, flags, parent, clip, out);
    }

private:
    YDKPtr<YWSWindowFactory> m_real;
};

// A grid the window system cannot make leaves no half-made window behind:
// the main window reports itself not made, and going away does not crash.
TEST_F(GradebookWindowTest, AGridThatCannotBeMadeLeavesNoWindowToCrashIn)
{
    YDKPtr<YWSWindowFactory> real = g_oWindowFactory;
    YDKPtr<YWSWindowFactory> failing;
    failing.Attach(new NoGridFactory(real));
    g_oWindowFactory = failing;
    YSAGradebookWindow* window = Open();
    g_oWindowFactory = real;
    EXPECT_FALSE(window->IsValid());
    EXPECT_EQ(window->GetMainWindow(), nullptr);
    Close();
    // The next one, with a grid, is whole.
    EXPECT_TRUE(Open()->IsValid());
}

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
    // The class list shows first: the header row and the row-header column
    // beside the three visible classes and their three columns.
    EXPECT_EQ(m_pWindow->GetGridWindow()->GetGrid().GetRowCount(), 4);
    EXPECT_EQ(m_pWindow->GetGridWindow()->GetGrid().GetColumnCount(), 4);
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
// The views' grid as the teacher reads it: header texts after the
// row-header column, and one cell by row and column id.
std::vector<std::wstring> Headers(YSAGridModel& grid)
{
    std::vector<std::wstring> headers;
    for (int32_t index = 1; index < grid.GetColumnCount(); ++index)
    {
        std::wstring text;
        grid.GetHeaderText(grid.GetColumnIdAt(index), &text);
        headers.push_back(text);
    }
    return headers;
}

std::wstring Cell(YSAGridModel& grid, uint16_t row, uint16_t column)
{
    std::wstring text;
    return grid.GetCellText(row, column, &text) ? text : L"<none>";
}

std::wstring Summary(YSAGridModel& grid, uint16_t column)
{
    std::wstring text;
    return grid.GetSummaryText(column, &text) ? text : L"<none>";
}

YDKPtr<YVMStudent> StudentNamed(YVMClass* owner, const std::wstring& last)
{
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(owner))
    {
        std::wstring text;
        if (YSALastName(student, &text) && text == last)
            return student;
    }
    return YDKPtr<YVMStudent>();
}

std::vector<std::wstring> ItemTexts(YWSWindow* dropDown)
{
    std::vector<std::wstring> texts;
    for (uint32_t index = 0; index < dropDown->GetItemCount(); ++index)
    {
        YDKPtr<YOSString> text;
        dropDown->GetItemText(dropDown->GetItemIdAt(index), &text);
        texts.push_back(YSAText(text));
    }
    return texts;
}

YOS_SYSTEM_TIME Day(uint16_t year, uint16_t month, uint16_t day, uint16_t hour = 0, uint16_t minute = 0)
{
    YOS_SYSTEM_TIME date{};
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    date.minute = minute;
    return date;
}

TEST(GradebookDates, TheOrderKeyPicksTheFormatAndItsArgumentOrder)
{
    const YOS_SYSTEM_TIME date = Day(2011, 3, 7);
    EXPECT_EQ(YSAFormatDate(L"MDY", date), L"03/07/2011");
    EXPECT_EQ(YSAFormatDate(L"DMY", date), L"07/03/2011");
    EXPECT_EQ(YSAFormatDate(L"YMD", date), L"2011-03-07");
    EXPECT_EQ(YSAFormatDate(L"XYZ", date), L"");
}

TEST_F(GradebookWindowTest, TheClassListShowsVisibleClassesTheirSizesAndScores)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    YDKPtr<YVMClass> empty;
    ASSERT_TRUE(Manager()->CreateClass(L"durian", 0, &empty));
    m_pWindow->AddClassToList(empty);
    m_pWindow->UpdateView(false);
    EXPECT_EQ(m_pWindow->GetViewLevel(), 1);
    EXPECT_EQ(Headers(grid), (std::vector<std::wstring>{L"Class Name", L"Students", L"Class Score"}));
    EXPECT_FALSE(grid.IsSummaryRowShown());
    const struct
    {
        const wchar_t* name;
        const wchar_t* students;
    } expected[] = {{L"apple", L"4"}, {L"Banana", L"2"}, {L"cherry", L"1"}, {L"durian", L"0"}};
    EXPECT_EQ(grid.GetRowCount(), 5);
    for (const auto& entry : expected)
    {
        const YDKPtr<YVMClass> owner = ClassNamed(entry.name);
        const uint16_t row = m_pWindow->GetClassRow(owner);
        ASSERT_NE(row, YWS_ID_NONE) << entry.name;
        EXPECT_EQ(Cell(grid, row, m_pWindow->GetColumnId(0)), entry.name);
        EXPECT_EQ(Cell(grid, row, m_pWindow->GetColumnId(1)), entry.students);
        float earned = 0, possible = 0;
        const std::wstring score = owner->GetScore(&earned, &possible)
                                       ? FormatScore(earned, possible, YSA_SCORE_POSSIBLE | YSA_SCORE_PERCENT)
                                       : L"--";
        EXPECT_EQ(Cell(grid, row, m_pWindow->GetColumnId(2)), score) << entry.name;
    }
    EXPECT_EQ(m_pWindow->GetClassRow(ClassNamed(L"attic")), YWS_ID_NONE);
    // Sorted by name as the class list is.
    EXPECT_EQ(grid.GetRowIdAt(1), m_pWindow->GetClassRow(ClassNamed(L"apple")));
    m_pWindow->DeleteClass(empty);
}

TEST_F(GradebookWindowTest, ViewLevelsFollowTheClassDateAndSessionChosen)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    const YDKPtr<YVMClass> banana = ClassNamed(L"Banana");
    const YDKPtr<YVMSession> quiz = YSASessionsOf(apple).front();
    const YOS_SYSTEM_TIME first = gradebooktest::FirstDay(), second = gradebooktest::SecondDay();

    // The class drop-down's choice as the window hears it.
    YWSWindow* classes = m_pWindow->GetClassDropDown();
    for (uint32_t index = 0; index < classes->GetItemCount(); ++index)
    {
        YDKPtr<YOSString> text;
        classes->GetItemText(classes->GetItemIdAt(index), &text);
        if (YSAText(text) == L"apple")
            classes->SetSelection(classes->GetItemIdAt(index));
    }
    m_pWindow->OnWindowListSelectionChanged(classes);
    ASSERT_EQ(m_pWindow->GetCurrentClass(), apple.Get());
    EXPECT_EQ(m_pWindow->GetViewLevel(), 2);
    EXPECT_EQ(Headers(grid), (std::vector<std::wstring>{L"Last Name", L"First Name", L"Average", L"03/02/2026",
                                                        L"03/09/2026"}));
    EXPECT_EQ(ItemTexts(m_pWindow->GetDateDropDown()),
              (std::vector<std::wstring>{L"Choose a date", L"03/02/2026", L"03/09/2026"}));
    EXPECT_TRUE(m_pWindow->GetDateDropDown()->IsEnabled());
    EXPECT_FALSE(m_pWindow->GetSessionDropDown()->IsEnabled());
    EXPECT_TRUE(grid.IsSummaryRowShown());
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(Summary(grid, m_pWindow->GetColumnId(3)), L"Class Average");
    const uint16_t secondColumn = grid.GetColumnIdAt(5);
    // Bob has the project's 4 points on 9 March, Anna (excused) none.
    EXPECT_EQ(Cell(grid, m_pWindow->GetStudentRow(StudentNamed(apple, L"Jones")), secondColumn), L"4.0");
    EXPECT_EQ(Cell(grid, m_pWindow->GetStudentRow(StudentNamed(apple, L"Smith")), secondColumn), L"--");
    EXPECT_EQ(Cell(grid, m_pWindow->GetStudentRow(StudentNamed(apple, L"Carlsen")), m_pWindow->GetColumnId(4)),
              L"");

    // A session without a date stays at the class view.
    m_pWindow->SelectView(apple, nullptr, quiz, true, false);
    EXPECT_EQ(m_pWindow->GetViewLevel(), 2);

    // The day: attendance texts, sessions by time of day.
    m_pWindow->SelectView(apple, &first, nullptr, true, false);
    EXPECT_EQ(m_pWindow->GetViewLevel(), 3);
    EXPECT_EQ(Headers(grid), (std::vector<std::wstring>{L"Last Name", L"First Name", L"Attendance", L"Average",
                                                        L"Quiz 1", L"Reading"}));
    EXPECT_TRUE(m_pWindow->GetSessionDropDown()->IsEnabled());
    const uint16_t attendance = m_pWindow->GetColumnId(6);
    const struct
    {
        const wchar_t* last;
        const wchar_t* text;
    } present[] = {{L"Smith", L"Present"}, {L"Carlsen", L"Absent"}, {L"Kim", L"Tardy"}};
    for (const auto& entry : present)
        EXPECT_EQ(Cell(grid, m_pWindow->GetStudentRow(StudentNamed(apple, entry.last)), attendance), entry.text)
            << entry.last;
    ASSERT_NE(grid.FindColumn(attendance), nullptr);
    EXPECT_EQ(m_pWindow->BuildAttendanceChoices(),
              (std::vector<std::wstring>{L"Present", L"Tardy", L"Absent", L"Excused"}));
    // Anna's 8 homework points; the reading column reads them alone.
    EXPECT_EQ(Cell(grid, m_pWindow->GetStudentRow(StudentNamed(apple, L"Smith")), grid.GetColumnIdAt(6)), L"8.0");

    // The session chosen: level 4; another class and back keeps one name column.
    m_pWindow->SelectView(apple, &first, quiz, true, false);
    EXPECT_EQ(m_pWindow->GetViewLevel(), 4);
    m_pWindow->SelectView(banana, nullptr, nullptr, true, false);
    EXPECT_EQ(grid.GetRowCount(), 3);
    m_pWindow->SelectView(apple, &second, nullptr, true, false);
    EXPECT_EQ(Headers(grid), (std::vector<std::wstring>{L"Last Name", L"First Name", L"Attendance", L"Average",
                                                        L"Project"}));
    EXPECT_EQ(Cell(grid, m_pWindow->GetStudentRow(StudentNamed(apple, L"Smith")), attendance), L"Excused");
    EXPECT_EQ(Cell(grid, m_pWindow->GetStudentRow(StudentNamed(apple, L"Carlsen")), attendance), L"--");
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    EXPECT_EQ(m_pWindow->GetViewLevel(), 1);
    EXPECT_EQ(Headers(grid), (std::vector<std::wstring>{L"Class Name", L"Students", L"Class Score"}));
    EXPECT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(m_pWindow->GetBackHistory().size(), 7u);
}

TEST_F(GradebookWindowTest, DatesAndSessionColumnsKeepTheirOrder)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    YDKPtr<YVMClass> owner;
    ASSERT_TRUE(Manager()->CreateClass(L"elder", 0, &owner));
    m_pWindow->AddClassToList(owner);
    // Attendance-only days count as dates, in date order whatever the order made.
    YDKPtr<YVMStudent> student;
    ASSERT_TRUE(Manager()->CreateStudent(L"Gil", L"", L"Moss", 0, &student));
    ASSERT_TRUE(owner->AddStudent(student));
    ASSERT_TRUE(student->SetAttendance(Day(2011, 2, 3), owner, YVM_ATTENDANCE_PRESENT));
    ASSERT_TRUE(student->SetAttendance(Day(2010, 12, 20), owner, YVM_ATTENDANCE_PRESENT));
    YDKPtr<YVMSession> nine, early, third;
    ASSERT_TRUE(owner->CreateSession(L"A nine", YVM_SESSION_OTHER, Day(2011, 1, 15, 9, 0), &nine));
    ASSERT_TRUE(owner->CreateSession(L"B early", YVM_SESSION_OTHER, Day(2011, 1, 15, 8, 30), &early));
    ASSERT_TRUE(owner->CreateSession(L"C early", YVM_SESSION_OTHER, Day(2011, 1, 15, 8, 30), &third));
    m_pWindow->SelectView(owner, nullptr, nullptr, true, false);
    EXPECT_EQ(Headers(grid), (std::vector<std::wstring>{L"Last Name", L"First Name", L"Average", L"12/20/2010",
                                                        L"01/15/2011", L"02/03/2011"}));
    // A third 08:30 session goes before the 08:30 one already shown.
    const YOS_SYSTEM_TIME day = Day(2011, 1, 15);
    m_pWindow->SelectView(owner, &day, nullptr, true, false);
    EXPECT_EQ(Headers(grid), (std::vector<std::wstring>{L"Last Name", L"First Name", L"Attendance", L"Average",
                                                        L"C early", L"B early", L"A nine"}));
    // An attendance-only day shows no session column.
    const YOS_SYSTEM_TIME attended = Day(2011, 2, 3);
    m_pWindow->SelectView(owner, &attended, nullptr, true, false);
    EXPECT_EQ(Headers(grid), (std::vector<std::wstring>{L"Last Name", L"First Name", L"Attendance", L"Average"}));
    EXPECT_EQ(Cell(grid, m_pWindow->GetStudentRow(student), m_pWindow->GetColumnId(6)), L"Present");
    m_pWindow->SelectView(nullptr, nullptr, nullptr, false, false);
    m_pWindow->DeleteClass(owner);
}
TEST_F(GradebookWindowTest, TheSessionViewShowsEachAnswerAsLettersAndAPicture)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    const YDKPtr<YVMSession> quiz = YSASessionsOf(apple).front();
    const YOS_SYSTEM_TIME first = gradebooktest::FirstDay();
    m_pWindow->SelectView(apple, &first, quiz, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 4);
    EXPECT_EQ(Headers(grid), (std::vector<std::wstring>{L"Last Name", L"First Name", L"Attendance", L"Average", L"Q1",
                                                        L"Q2", L"Q3", L"Q4", L"Q5", L"Q6"}));
    const uint16_t trueFalse = grid.GetColumnIdAt(5), multipleAnswer = grid.GetColumnIdAt(7);
    ASSERT_NE(grid.FindColumn(trueFalse), nullptr);
    EXPECT_EQ(grid.FindColumn(trueFalse)->type, 5u);
    const auto image = [&](uint16_t row, uint16_t column) {
        uint32_t code = 0xFFFF;
        grid.GetCellImage(row, column, &code);
        return code;
    };
    const uint16_t anna = m_pWindow->GetStudentRow(StudentNamed(apple, L"Smith"));
    const uint16_t bob = m_pWindow->GetStudentRow(StudentNamed(apple, L"Jones"));
    const uint16_t carl = m_pWindow->GetStudentRow(StudentNamed(apple, L"Carlsen"));
    // "T" right, "F" wrong; the absent student shows dashes and no picture.
    EXPECT_EQ(Cell(grid, anna, trueFalse), L"T");
    EXPECT_EQ(image(anna, trueFalse), 0x07u);
    EXPECT_EQ(Cell(grid, bob, trueFalse), L"F");
    EXPECT_EQ(image(bob, trueFalse), 0x30u);
    EXPECT_EQ(Cell(grid, carl, trueFalse), L"--");
    EXPECT_EQ(image(carl, trueFalse), 0u);
    // Several letters have no picture.
    EXPECT_EQ(image(anna, multipleAnswer), 0u);
    EXPECT_NE(Cell(grid, anna, multipleAnswer), L"--");
    // The true/false summary: one right of the attending students.
    int32_t attended = 0, responded = 0, correct = 0;
    ASSERT_TRUE(YSAQuestionsOf(quiz).front()->GetStatistics(&attended, &responded, &correct));
    EXPECT_EQ(Summary(grid, trueFalse), std::to_wstring(correct) + L"/" + std::to_wstring(attended));

    // Averages sort by number, names by text.
    YWSWindow* window = m_pWindow->GetGridWindow()->GetWindow();
    const uint16_t average = m_pWindow->GetColumnId(5), last = m_pWindow->GetColumnId(3);
    EXPECT_LT(m_pWindow->CompareCells(window, average, L"9.5/10.0 (95.0%)", L"10.0/10.0 (100.0%)", false), 0);
    EXPECT_GT(m_pWindow->CompareCells(window, last, L"9.5", L"10.0", false), 0);
    EXPECT_EQ(m_pWindow->CompareCells(nullptr, average, L"1", L"2", false), 0);

    // The average's editor starts with the earned points; other cells with their own text.
    const struct
    {
        const wchar_t* cell;
        bool given;
        const wchar_t* start;
    } starts[] = {{L"7.0/10.0 (70.0%)", true, L"7.0"}, {L"12.5", true, L"12.5"}, {L"", false, L""},
                  {L"/10.0", false, L""}};
    for (const auto& entry : starts)
    {
        grid.SetCellText(anna, average, entry.cell);
        std::wstring start;
        EXPECT_EQ(m_pWindow->GetCellEditText(window, anna, average, &start), entry.given) << entry.cell;
        EXPECT_EQ(start, entry.start) << entry.cell;
    }
    std::wstring start;
    EXPECT_FALSE(m_pWindow->GetCellEditText(window, anna, last, &start));
}
} // namespace

// Navigation, the grid's callbacks, the selection and the clipboard.

// The command's output while this thread keeps serving the display: the
// clipboard this process owns is read by the command through it.
std::string ServedOutput(const std::string& command)
{
    std::atomic<bool> done{false};
    std::string out;
    std::thread reader([&] {
        out = Output(command);
        done = true;
    });
    PumpUntil([&] { return done.load(); }, std::chrono::seconds(30));
    reader.join();
    return out;
}

const std::string kStudentTarget = "application/x-yws-6E1D4B27-93A0-4C5E-8F12-5BC47A09E361";

// The clipboard's bytes in the gradebook's format as this process reads them.
std::string StudentBytes()
{
    YDKPtr<YWSDataObject> board;
    YDKPtr<YOSInterface> data;
    YDKPtr<YOSData> bytes;
    const uint32_t format = g_oWindowFactory->RegisterClipboardFormat(YSA_GRADEBOOK_CLIPBOARD_FORMAT);
    if (!g_oWindowSystem->GetClipboard(&board) || board.IsNull() || !board->GetData(format, &data) ||
        data.IsNull() || !data->QueryInterface(IID_YOSData, reinterpret_cast<void**>(bytes.Receive())))
        return std::string();
    return std::string(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetSize());
}

// xclip owns the clipboard with these bytes in the gradebook's format, once
// this process reads them.
void OfferBytes(const std::string& bytes)
{
    std::string escaped;
    for (const char byte : bytes)
    {
        char text[8];
        // Octal escapes: the shell's printf knows no others.
        std::snprintf(text, sizeof(text), "\\%03o", static_cast<unsigned char>(byte));
        escaped += text;
    }
    ASSERT_EQ(std::system(("printf '" + escaped + "' | xclip -i -selection clipboard -t " + kStudentTarget).c_str()),
              0);
    ASSERT_TRUE(PumpUntil([&] { return StudentBytes() == bytes; }, std::chrono::seconds(30)));
}

std::string BytesOf(int32_t id)
{
    return std::string(reinterpret_cast<const char*>(&id), sizeof(id));
}

// The clipboard's text as this process reads it.
std::wstring ClipboardText()
{
    YDKPtr<YWSDataObject> board;
    YDKPtr<YOSInterface> data;
    YDKPtr<YOSString> text;
    if (!g_oWindowSystem->GetClipboard(&board) || board.IsNull() || !board->GetData(YWS_DATA_TEXT, &data) ||
        data.IsNull() || !data->QueryInterface(IID_YOSString, reinterpret_cast<void**>(text.Receive())))
        return std::wstring();
    return YSAText(text);
}

void ChooseClass(YSAGradebookWindow* window, const std::wstring& name)
{
    YWSWindow* classes = window->GetClassDropDown();
    for (uint32_t index = 0; index < classes->GetItemCount(); ++index)
    {
        YDKPtr<YOSString> text;
        classes->GetItemText(classes->GetItemIdAt(index), &text);
        if (YSAText(text) == name)
            classes->SetSelection(classes->GetItemIdAt(index));
    }
    window->OnWindowListSelectionChanged(classes);
}

std::wstring SessionNameOf(YVMSession* session)
{
    YDKPtr<YOSString> name;
    return session != nullptr && session->GetName(&name) ? YSAText(name) : L"<none>";
}

std::wstring CurrentClassName(YSAGradebookWindow* window)
{
    std::wstring name;
    if (window->GetCurrentClass() != nullptr)
        YSAClassName(window->GetCurrentClass(), &name);
    return name;
}

TEST_F(GradebookWindowTest, TheDropDownsBackAndNextWalkTheHistory)
{
    ASSERT_TRUE(Open()->IsValid());
    YWSWindow* bar = m_pWindow->GetNavigationToolbar();
    const uint16_t back = g_oWindowTable->GetItemId(L"BUTTON_BACK");
    const uint16_t next = g_oWindowTable->GetItemId(L"BUTTON_NEXT");

    // The placeholder in the class list does nothing; from a class it
    // returns to the list and records a step.
    ChooseClass(m_pWindow, L"Choose a class");
    EXPECT_TRUE(m_pWindow->GetBackHistory().empty());
    ChooseClass(m_pWindow, L"apple");
    ChooseClass(m_pWindow, L"Choose a class");
    EXPECT_EQ(m_pWindow->GetViewLevel(), 1);
    EXPECT_EQ(m_pWindow->GetBackHistory().size(), 2u);

    // apple, then Banana: back shows apple and enables next; next Banana.
    ChooseClass(m_pWindow, L"apple");
    ChooseClass(m_pWindow, L"Banana");
    m_pWindow->OnWindowCommand(bar, back);
    EXPECT_EQ(CurrentClassName(m_pWindow), L"apple");
    EXPECT_TRUE(bar->IsItemEnabled(next));
    m_pWindow->OnWindowCommand(bar, next);
    EXPECT_EQ(CurrentClassName(m_pWindow), L"Banana");
    EXPECT_FALSE(bar->IsItemEnabled(next));
    EXPECT_EQ(ItemTexts(m_pWindow->GetClassDropDown())[1], L"apple");

    // A deleted class's view is skipped.
    YDKPtr<YVMClass> zulu;
    ASSERT_TRUE(Manager()->CreateClass(L"zulu", 0, &zulu));
    m_pWindow->AddClassToList(zulu);
    ChooseClass(m_pWindow, L"zulu");
    ChooseClass(m_pWindow, L"cherry");
    m_pWindow->DeleteClass(zulu);
    zulu.Release();
    m_pWindow->OnWindowCommand(bar, back);
    EXPECT_EQ(CurrentClassName(m_pWindow), L"Banana");

    // A record equal to the view shown is skipped and not kept on the
    // other side: the forward list holds cherry once, then Banana's.
    YSA_GRADEBOOK_VIEW_DATA same = m_pWindow->CaptureViewState();
    const size_t forward = m_pWindow->GetForwardHistory().size();
    m_pWindow->GetBackHistory().push_back(same);
    m_pWindow->OnWindowCommand(bar, back);
    EXPECT_EQ(CurrentClassName(m_pWindow), L"apple");
    ASSERT_EQ(m_pWindow->GetForwardHistory().size(), forward + 1);
    EXPECT_EQ(m_pWindow->GetForwardHistory().front().classId, ClassNamed(L"Banana")->GetID());

    // All stale: both lists empty and the class list shows.
    YSA_GRADEBOOK_VIEW_DATA stale;
    stale.classId = 99999;
    m_pWindow->GetBackHistory().assign(3, stale);
    m_pWindow->OnWindowCommand(bar, back);
    EXPECT_EQ(m_pWindow->GetViewLevel(), 1);
    EXPECT_TRUE(m_pWindow->GetBackHistory().empty());
    EXPECT_TRUE(m_pWindow->GetForwardHistory().empty());
    EXPECT_FALSE(bar->IsItemEnabled(back));
    EXPECT_FALSE(bar->IsItemEnabled(next));

    // Each list keeps the newest 100 views.
    for (int i = 0; i < 110; ++i)
        ChooseClass(m_pWindow, i % 2 == 0 ? L"apple" : L"Banana");
    EXPECT_EQ(m_pWindow->GetBackHistory().size(), 100u);
}

TEST_F(GradebookWindowTest, AHistoryStepBringsBackTheDaySelectionAndSort)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    YWSWindow* gridWindow = m_pWindow->GetGridWindow()->GetWindow();
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    const YOS_SYSTEM_TIME first = gradebooktest::FirstDay();
    ChooseClass(m_pWindow, L"apple");
    ASSERT_EQ(m_pWindow->GetViewLevel(), 2);

    // A double click on a day's header opens the day, on a session's the session.
    const uint16_t secondDay = grid.GetColumnIdAt(5);
    grid.SelectColumn(secondDay, true);
    grid.SetSortDescending(true);
    grid.SortByColumn(secondDay, true);
    const uint16_t firstDay = grid.GetColumnIdAt(4);
    m_pWindow->OnColumnHeaderDoubleClick(gridWindow, firstDay);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 3);
    EXPECT_TRUE(IsSameDate(m_pWindow->GetCurrentDate(), first));
    const uint16_t reading = grid.GetColumnIdAt(6);
    std::wstring title;
    grid.GetHeaderText(reading, &title);
    EXPECT_EQ(title, L"Reading");
    m_pWindow->OnColumnHeaderDoubleClick(gridWindow, reading);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 4);
    EXPECT_EQ(SessionNameOf(m_pWindow->GetCurrentSession()), L"Reading");
    // Another window's calls change nothing.
    m_pWindow->OnColumnHeaderDoubleClick(m_pWindow->GetMainWindow(), grid.GetColumnIdAt(5));
    EXPECT_EQ(m_pWindow->GetViewLevel(), 4);

    // Back twice: the class view, with the second day selected and sorted
    // descending again; the date drop-down and next follow.
    const uint16_t back = g_oWindowTable->GetItemId(L"BUTTON_BACK");
    m_pWindow->OnWindowCommand(m_pWindow->GetNavigationToolbar(), back);
    EXPECT_EQ(m_pWindow->GetViewLevel(), 3);
    m_pWindow->OnWindowCommand(m_pWindow->GetNavigationToolbar(), back);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 2);
    ASSERT_EQ(grid.GetSelectedColumnCount(), 1);
    YOS_SYSTEM_TIME selected{};
    ASSERT_TRUE(m_pWindow->GetSelectedDate(&selected));
    EXPECT_TRUE(IsSameDate(selected, gradebooktest::SecondDay()));
    bool descending = false;
    ASSERT_NE(grid.GetSortColumn(), YSA_GRID_NONE);
    EXPECT_TRUE(grid.GetSortDirection(grid.GetSortColumn(), &descending));
    EXPECT_TRUE(descending);
    EXPECT_EQ(grid.GetSortColumn(), grid.GetSelectedColumnAt(0));

    // From the class list straight to the day (its class's dates loaded
    // on the way), then the session.
    const uint16_t next = g_oWindowTable->GetItemId(L"BUTTON_NEXT");
    m_pWindow->OnWindowCommand(m_pWindow->GetNavigationToolbar(), back);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 1);
    ASSERT_EQ(m_pWindow->GetForwardHistory().size(), 3u);
    m_pWindow->GetForwardHistory().erase(m_pWindow->GetForwardHistory().begin());
    m_pWindow->OnWindowCommand(m_pWindow->GetNavigationToolbar(), next);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 3);
    EXPECT_TRUE(IsSameDate(m_pWindow->GetCurrentDate(), first));
    EXPECT_EQ(ItemTexts(m_pWindow->GetDateDropDown()),
              (std::vector<std::wstring>{L"Choose a date", L"03/02/2026", L"03/09/2026"}));
    m_pWindow->OnWindowCommand(m_pWindow->GetNavigationToolbar(), next);
    EXPECT_EQ(m_pWindow->GetViewLevel(), 4);
    EXPECT_EQ(SessionNameOf(m_pWindow->GetCurrentSession()), L"Reading");
    EXPECT_EQ(ItemTexts(m_pWindow->GetSessionDropDown()),
              (std::vector<std::wstring>{L"Choose a session", L"Quiz 1", L"Reading"}));
}

TEST_F(GradebookWindowTest, GridCallbacksOpenViewsAndAskForTheMatchingPanel)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    YWSWindow* gridWindow = m_pWindow->GetGridWindow()->GetWindow();
    std::vector<YSAPanelKind> panels;
    m_pWindow->SetPanelHook([&](const YSA_PANEL_REQUEST& request) { panels.push_back(request.kind); });
    int edits = 0;
    m_pWindow->SetResponseEditorHook([&](YVMQuestion*, YVMStudent*) { ++edits; });
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");

    // The class list: a row is a class's panel; its header's double click opens it.
    const uint16_t appleRow = m_pWindow->GetClassRow(apple);
    grid.SelectRow(appleRow, true);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().kind, YSAPanelKind::Class);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().owner.Get(), apple.Get());
    EXPECT_EQ(m_pWindow->GetSelectedClass().Get(), apple.Get());
    m_pWindow->OnRowHeaderDoubleClick(gridWindow, appleRow);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 2);
    EXPECT_EQ(m_pWindow->GetSelectedStudentRow(), -1);

    // A class: a student's row, a day's column, nothing selected.
    const uint16_t bob = m_pWindow->GetStudentRow(StudentNamed(apple, L"Jones"));
    grid.SelectRow(bob, true);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().kind, YSAPanelKind::Student);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().row, bob);
    grid.SelectColumn(grid.GetColumnIdAt(4), true);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().kind, YSAPanelKind::Date);
    EXPECT_TRUE(IsSameDate(m_pWindow->GetLastPanelRequest().date, gradebooktest::FirstDay()));
    m_pWindow->OnSelectionCleared(gridWindow);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().kind, YSAPanelKind::Class);

    // The session view: a question's header opens the response editor only
    // while it is the one selected column; a cell asks for its response.
    const YOS_SYSTEM_TIME first = gradebooktest::FirstDay();
    const YDKPtr<YVMSession> quiz = YSASessionsOf(apple).front();
    m_pWindow->SelectView(apple, &first, quiz, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 4);
    const uint16_t q1 = grid.GetColumnIdAt(5), q2 = grid.GetColumnIdAt(6);
    grid.SelectColumn(q1, true);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().kind, YSAPanelKind::Question);
    grid.SelectColumn(q2, true);
    ASSERT_EQ(grid.GetSelectedColumnCount(), 2);
    m_pWindow->OnColumnHeaderDoubleClick(gridWindow, q2);
    EXPECT_EQ(edits, 0);
    grid.SelectColumn(q1, false);
    m_pWindow->OnColumnHeaderDoubleClick(gridWindow, q2);
    EXPECT_EQ(edits, 1);
    const uint16_t anna = m_pWindow->GetStudentRow(StudentNamed(apple, L"Smith"));
    m_pWindow->OnCellSelected(gridWindow, anna, q1);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().kind, YSAPanelKind::StudentResponse);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().student->GetID(), StudentNamed(apple, L"Smith")->GetID());
    m_pWindow->OnCellDoubleClick(gridWindow, anna, q1);
    EXPECT_EQ(edits, 2);
    grid.SelectRow(anna, true);
    m_pWindow->OnRowHeaderDoubleClick(gridWindow, anna);
    EXPECT_EQ(edits, 3);
    m_pWindow->OnSelectionCleared(gridWindow);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().kind, YSAPanelKind::Session);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().session->GetID(), quiz->GetID());

    // An edit that ends in a first-name cell selects the row, in a question
    // cell the column.
    m_pWindow->OnCellEditStateChanged(gridWindow, false, anna, m_pWindow->GetColumnId(4));
    EXPECT_TRUE(grid.IsRowSelected(anna));
    m_pWindow->OnCellEditStateChanged(gridWindow, false, anna, q2);
    EXPECT_TRUE(grid.IsColumnSelected(q2));
    EXPECT_FALSE(grid.IsRowSelected(anna));
    // Starting one in a name cell focuses the student's row.
    m_pWindow->OnCellEditStateChanged(gridWindow, true, anna, m_pWindow->GetColumnId(3));
    EXPECT_EQ(m_pWindow->GetSelectedStudentRow(), anna);
    EXPECT_EQ(m_pWindow->GetLastPanelRequest().kind, YSAPanelKind::Student);
    m_pWindow->OnCellEditStateChanged(gridWindow, false, YSA_GRID_NONE, YSA_GRID_NONE);

    // Back in the class list, clearing the selection hides the information dock.
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    m_pWindow->GetInfoDock()->SetVisible(1);
    m_pWindow->OnSelectionCleared(gridWindow);
    EXPECT_FALSE(m_pWindow->GetInfoDock()->IsVisible());
    m_pWindow->GetInfoDock()->SetVisible(1);
}

TEST_F(GradebookWindowTest, AnImportIntoTheClassListKeepsItsSortColumnAndDirection)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    const uint16_t students = m_pWindow->GetColumnId(1);
    grid.SetSortDescending(true);
    grid.SortByColumn(students, true);
    YDKPtr<YVMClass> imported;
    ASSERT_TRUE(Manager()->CreateClass(L"imported", 0, &imported));
    EXPECT_EQ(YSAFinalizeImportClasses(m_pWindow), 1);
    // The header row and four classes.
    EXPECT_EQ(grid.GetRowCount(), 5);
    EXPECT_EQ(grid.GetSortColumn(), students);
    bool descending = false;
    EXPECT_TRUE(grid.GetSortDirection(students, &descending));
    EXPECT_TRUE(descending);
    // apple's 4 students first, the new class's 0 last.
    EXPECT_EQ(grid.GetRowIdAt(1), m_pWindow->GetClassRow(ClassNamed(L"apple")));
    EXPECT_EQ(grid.GetRowIdAt(4), m_pWindow->GetClassRow(imported));
    m_pWindow->DeleteClass(imported);
}

TEST_F(GradebookWindowTest, SelectionQueriesAndCommandStatesFollowTheView)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    const auto enabled = [&](const wchar_t* item) { return m_pWindow->IsMenuItemEnabled(item); };

    // The class list: no copy, no student paste; a chosen row is the class.
    EXPECT_FALSE(enabled(L"MENU_ITEM_COPY"));
    EXPECT_FALSE(enabled(L"MENU_ITEM_PASTE"));
    EXPECT_FALSE(m_pWindow->IsToolbarItemEnabled(L"BUTTON_COPY"));
    EXPECT_FALSE(enabled(L"MENU_ITEM_EXPORT_CLASSES"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_ADD_CLASS"));
    EXPECT_FALSE(enabled(L"MENU_ITEM_ADD_STUDENT"));
    grid.SelectRow(m_pWindow->GetClassRow(apple), true);
    EXPECT_EQ(m_pWindow->GetCurrentClass(), apple.Get());
    EXPECT_EQ(m_pWindow->GetViewLevel(), 1);
    // A class of the list takes students; sessions need a class's own view.
    EXPECT_TRUE(enabled(L"MENU_ITEM_ADD_STUDENT"));
    EXPECT_FALSE(enabled(L"MENU_ITEM_ADD_SESSION"));
    EXPECT_FALSE(enabled(L"MENU_ITEM_COPY"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_DELETE"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_EXPORT_CLASSES"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_REPORT_CLASS"));
    EXPECT_FALSE(enabled(L"MENU_ITEM_REPORT_STUDENT"));
    EXPECT_TRUE(m_pWindow->GetSelectedStudent().IsNull());

    // A class with a focused student.
    ChooseClass(m_pWindow, L"apple");
    EXPECT_TRUE(enabled(L"MENU_ITEM_ADD_STUDENT"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_ADD_SESSION"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_EXPORT_STUDENTS"));
    EXPECT_FALSE(enabled(L"MENU_ITEM_COPY"));
    const uint16_t bob = m_pWindow->GetStudentRow(StudentNamed(apple, L"Jones"));
    const uint16_t anna = m_pWindow->GetStudentRow(StudentNamed(apple, L"Smith"));
    grid.SelectRow(bob, true);
    EXPECT_TRUE(enabled(L"MENU_ITEM_COPY"));
    EXPECT_TRUE(m_pWindow->IsToolbarItemEnabled(L"BUTTON_COPY"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_REPORT_STUDENT"));
    grid.SelectRow(anna, true);
    std::vector<YDKPtr<YVMStudent>> chosen;
    m_pWindow->CollectStudents(chosen, false);
    EXPECT_EQ(chosen.size(), 2u);
    chosen.clear();
    m_pWindow->CollectStudents(chosen, true);
    EXPECT_EQ(chosen.size(), 4u);
    std::vector<YDKPtr<YVMClass>> classes;
    m_pWindow->CollectClasses(classes);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0]->GetID(), apple->GetID());
    std::vector<YDKPtr<YVMSession>> sessions;
    m_pWindow->CollectSessions(sessions);
    EXPECT_EQ(sessions.size(), 3u);

    // Two sessions of a day selected: no one session to export, both collected.
    const YOS_SYSTEM_TIME first = gradebooktest::FirstDay();
    m_pWindow->SelectView(apple, &first, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 3);
    grid.SelectColumn(grid.GetColumnIdAt(5), true);
    EXPECT_FALSE(m_pWindow->GetSelectedSession().IsNull());
    EXPECT_TRUE(enabled(L"MENU_ITEM_EXPORT_SESSIONS"));
    grid.SelectColumn(grid.GetColumnIdAt(6), true);
    EXPECT_TRUE(m_pWindow->GetSelectedSession().IsNull());
    EXPECT_FALSE(enabled(L"MENU_ITEM_EXPORT_SESSIONS"));
    EXPECT_TRUE(m_pWindow->HasSelectedColumns());
    sessions.clear();
    m_pWindow->CollectSessions(sessions);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(SessionNameOf(sessions[0]) + L"," + SessionNameOf(sessions[1]), L"Quiz 1,Reading");
    YOS_SYSTEM_TIME date{};
    EXPECT_TRUE(m_pWindow->GetSelectedDate(&date));
    EXPECT_TRUE(IsSameDate(date, first));
    EXPECT_TRUE(m_pWindow->GetSelectedQuestion().IsNull());
}

TEST_F(GradebookWindowTest, ACopiedStudentPastesIntoAnotherClassOnly)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    const YDKPtr<YVMStudent> bob = StudentNamed(apple, L"Jones");
    const auto enabled = [&](const wchar_t* item) { return m_pWindow->IsMenuItemEnabled(item); };
    const uint16_t copy = g_oWindowTable->GetItemId(L"MENU_ITEM_COPY");
    const uint16_t paste = g_oWindowTable->GetItemId(L"MENU_ITEM_PASTE");

    ChooseClass(m_pWindow, L"apple");
    grid.SelectRow(m_pWindow->GetStudentRow(bob), true);
    m_pWindow->OnWindowCommand(m_pWindow->GetMenuBar(), copy);
    // Another client reads the 4-byte row id from the clipboard.
    EXPECT_EQ(ServedOutput("xclip -o -selection clipboard -t " + kStudentTarget + " | od -An -v -tx1 | tr -d ' \\n'"),
              [&] {
                  std::string hex;
                  char byte[3];
                  const int32_t id = bob->GetID();
                  for (size_t i = 0; i < sizeof(id); ++i)
                  {
                      std::snprintf(byte, sizeof(byte), "%02x", reinterpret_cast<const unsigned char*>(&id)[i]);
                      hex += byte;
                  }
                  return hex;
              }());
    // apple and Banana hold Bob already; cherry does not.
    EXPECT_FALSE(enabled(L"MENU_ITEM_PASTE"));
    ChooseClass(m_pWindow, L"Banana");
    EXPECT_FALSE(enabled(L"MENU_ITEM_PASTE"));
    ChooseClass(m_pWindow, L"cherry");
    EXPECT_TRUE(enabled(L"MENU_ITEM_PASTE"));
    EXPECT_TRUE(m_pWindow->IsToolbarItemEnabled(L"BUTTON_PASTE"));
    m_pWindow->OnWindowCommand(m_pWindow->GetMenuBar(), paste);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CLASS_STUDENT JOIN CLASS ON CLASS.ID = CLASS_STUDENT.ClassID WHERE "
                  "CLASS.Name='cherry' AND StudentID=" +
                  std::to_string(bob->GetID())),
              "1");
    EXPECT_FALSE(enabled(L"MENU_ITEM_PASTE"));
    EXPECT_TRUE(ClassNamed(L"cherry")->RemoveStudent(bob));

    // A block of another program: exactly 4 bytes of a known, visible student.
    YDKPtr<YVMStudent> hidden;
    ASSERT_TRUE(Manager()->CreateStudent(L"", L"", L"", 1, &hidden));
    ASSERT_TRUE(hidden->IsHidden());
    const struct
    {
        std::string bytes;
        bool pastes;
    } blocks[] = {{BytesOf(bob->GetID()), true},
                  {BytesOf(bob->GetID()).substr(0, 3), false},
                  {BytesOf(bob->GetID()) + BytesOf(0), false},
                  {BytesOf(987654), false},
                  {BytesOf(hidden->GetID()), false}};
    ChooseClass(m_pWindow, L"cherry");
    for (const auto& block : blocks)
    {
        OfferBytes(block.bytes);
        EXPECT_EQ(m_pWindow->CanPasteStudent(), block.pastes) << block.bytes.size();
    }
    // A refused paste says so once and changes nothing.
    const size_t members = YSAStudentsOf(ClassNamed(L"cherry")).size();
    m_pWindow->Paste();
    EXPECT_EQ(YSAStudentsOf(ClassNamed(L"cherry")).size(), members);
    Manager()->DeleteStudent(hidden);

    // A copied student who is then deleted pastes no more.
    YDKPtr<YVMClass> temporary;
    YDKPtr<YVMStudent> gone;
    ASSERT_TRUE(Manager()->CreateClass(L"temporary", 0, &temporary));
    ASSERT_TRUE(Manager()->CreateStudent(L"Gus", L"", L"Gone", 0, &gone));
    ASSERT_TRUE(temporary->AddStudent(gone));
    m_pWindow->AddClassToList(temporary);
    ChooseClass(m_pWindow, L"temporary");
    grid.SelectRow(m_pWindow->GetStudentRow(gone), true);
    m_pWindow->Copy();
    ChooseClass(m_pWindow, L"cherry");
    EXPECT_TRUE(m_pWindow->CanPasteStudent());
    m_pWindow->DeleteClass(temporary);
    EXPECT_FALSE(m_pWindow->CanPasteStudent());
}

TEST_F(GradebookWindowTest, WhileACellIsEditedTheClipboardCommandsActOnItsText)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridWindow* gridWindow = m_pWindow->GetGridWindow();
    YSAGridModel& grid = gridWindow->GetGrid();
    const auto enabled = [&](const wchar_t* item) { return m_pWindow->IsMenuItemEnabled(item); };
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");

    // A student on the clipboard, and a class that can take him.
    ChooseClass(m_pWindow, L"apple");
    grid.SelectRow(m_pWindow->GetStudentRow(StudentNamed(apple, L"Jones")), true);
    m_pWindow->Copy();
    ChooseClass(m_pWindow, L"cherry");
    ASSERT_TRUE(enabled(L"MENU_ITEM_PASTE"));

    // The edit box opens with the whole name selected: no student paste.
    const YDKPtr<YVMStudent> finn = StudentNamed(ClassNamed(L"cherry"), L"Lee");
    const uint16_t row = m_pWindow->GetStudentRow(finn);
    // The keyboard goes to the gradebook (no window manager gives it).
    ASSERT_EQ(ServedOutput("xdotool search --onlyvisible --name 'Gradebook$' windowfocus --sync; echo $?"), "0");
    ASSERT_TRUE(gridWindow->BeginEdit(row, m_pWindow->GetColumnId(3)));
    YWSWindow* box = m_pWindow->GetOpenCellEditor();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return box->HasFocus() != 0; }, std::chrono::seconds(30)));
    EXPECT_FALSE(enabled(L"MENU_ITEM_PASTE"));
    EXPECT_FALSE(m_pWindow->IsToolbarItemEnabled(L"BUTTON_PASTE"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_CUT"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_COPY"));
    EXPECT_TRUE(enabled(L"MENU_ITEM_DELETE"));
    EXPECT_EQ(m_pWindow->GetEditorSelection(), L"Lee");

    // Copy puts the text on the clipboard, which others read.
    m_pWindow->OnWindowCommand(m_pWindow->GetMenuBar(), g_oWindowTable->GetItemId(L"MENU_ITEM_COPY"));
    EXPECT_EQ(ServedOutput("xclip -o -selection clipboard"), "Lee");
    EXPECT_TRUE(enabled(L"MENU_ITEM_PASTE"));

    // A person moves the caret to the end: nothing is selected any more.
    ASSERT_EQ(std::system("xdotool key End"), 0);
    EXPECT_TRUE(PumpUntil([&] { return !enabled(L"MENU_ITEM_CUT"); }, std::chrono::seconds(10)));
    EXPECT_FALSE(enabled(L"MENU_ITEM_COPY"));
    EXPECT_FALSE(enabled(L"MENU_ITEM_DELETE"));

    // A longer text than the box takes pastes cut at 250 characters.
    ASSERT_EQ(std::system(("printf '" + std::string(300, 'x') + "' | xclip -i -selection clipboard").c_str()), 0);
    EXPECT_TRUE(PumpUntil([&] { return ClipboardText().size() == 300; }, std::chrono::seconds(30)));
    m_pWindow->OnWindowCommand(m_pWindow->GetMenuBar(), g_oWindowTable->GetItemId(L"MENU_ITEM_PASTE"));
    YDKPtr<YOSString> text;
    ASSERT_TRUE(box->GetText(&text));
    EXPECT_EQ(YSAText(text), L"Lee" + std::wstring(247, L'x'));
    // Select all again, then cut: the box is empty, the clipboard holds it.
    box->SetSelection(0, -1);
    m_pWindow->Cut();
    ASSERT_TRUE(box->GetText(&text));
    EXPECT_EQ(YSAText(text), L"");
    EXPECT_EQ(ServedOutput("xclip -o -selection clipboard | wc -c"), "250");
    gridWindow->EndEdit(true);
    EXPECT_EQ(m_pWindow->GetOpenCellEditor(), nullptr);

    // The list editor of an attendance cell: no clipboard command at all.
    const YOS_SYSTEM_TIME first = gradebooktest::FirstDay();
    m_pWindow->SelectView(apple, &first, nullptr, true, false);
    ASSERT_TRUE(gridWindow->BeginEdit(m_pWindow->GetStudentRow(StudentNamed(apple, L"Smith")),
                                      m_pWindow->GetColumnId(6)));
    EXPECT_NE(m_pWindow->GetOpenCellListEditor(), nullptr);
    for (const wchar_t* item : {L"MENU_ITEM_CUT", L"MENU_ITEM_COPY", L"MENU_ITEM_PASTE", L"MENU_ITEM_DELETE"})
        EXPECT_FALSE(enabled(item)) << YDKToUTF8(item);
    gridWindow->EndEdit(true);
}

// The items "MENU_GRID" keeps for a click, by name.
std::vector<std::string> MenuItems(YWSWindow* menu)
{
    static const wchar_t* const names[] = {L"MENU_ITEM_ADD_CLASS", L"MENU_ITEM_ADD_STUDENT",
                                           L"MENU_ITEM_ADD_SESSION", L"MENU_ITEM_GRID_SEPARATOR",
                                           L"MENU_ITEM_COPY", L"MENU_ITEM_PASTE", L"MENU_ITEM_DELETE"};
    std::vector<std::string> items;
    for (uint32_t index = 0; menu != nullptr && index < menu->GetItemCount(); ++index)
    {
        const uint16_t id = menu->GetItemIdAt(index);
        std::string name = "?";
        for (const wchar_t* candidate : names)
            if (g_oWindowTable->GetItemId(candidate) == id)
                name = YDKToUTF8(candidate).substr(10);
        items.push_back(name);
    }
    return items;
}

TEST_F(GradebookWindowTest, TheGridsContextMenuOffersWhatTheClickAllows)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    using Items = std::vector<std::string>;
    const auto items = [&](bool onCell, uint16_t row, uint16_t column) {
        return MenuItems(m_pWindow->BuildGridMenu(onCell, row, column));
    };

    EXPECT_EQ(items(false, YSA_GRID_NONE, YSA_GRID_NONE), (Items{"ADD_CLASS"}));
    const uint16_t appleRow = m_pWindow->GetClassRow(apple);
    grid.SelectRow(appleRow, true);
    EXPECT_EQ(items(true, appleRow, m_pWindow->GetColumnId(0)),
              (Items{"ADD_STUDENT", "GRID_SEPARATOR", "PASTE", "DELETE"}));

    ChooseClass(m_pWindow, L"apple");
    const uint16_t anna = m_pWindow->GetStudentRow(StudentNamed(apple, L"Smith"));
    const uint16_t day = grid.GetColumnIdAt(4);
    EXPECT_EQ(items(false, YSA_GRID_NONE, YSA_GRID_NONE), (Items{"ADD_STUDENT", "GRID_SEPARATOR", "PASTE"}));
    EXPECT_TRUE(items(true, anna, day).empty());
    grid.SelectRow(anna, true);
    EXPECT_EQ(items(true, anna, day), (Items{"COPY", "PASTE", "DELETE"}));
    grid.SelectColumn(day, true);
    EXPECT_EQ(items(true, anna, day), (Items{"ADD_SESSION", "GRID_SEPARATOR", "DELETE"}));

    const YOS_SYSTEM_TIME first = gradebooktest::FirstDay();
    m_pWindow->SelectView(apple, &first, nullptr, true, false);
    grid.SelectColumn(grid.GetColumnIdAt(5), true);
    EXPECT_EQ(items(true, anna, grid.GetColumnIdAt(5)), (Items{"ADD_SESSION", "DELETE"}));
    m_pWindow->SelectView(apple, &first, YSASessionsOf(apple).front(), true, false);
    grid.SelectColumn(grid.GetColumnIdAt(5), true);
    EXPECT_EQ(items(true, anna, grid.GetColumnIdAt(5)), (Items{"DELETE"}));

    // Paste is enabled exactly when the clipboard's student can join the class.
    ChooseClass(m_pWindow, L"apple");
    grid.SelectRow(anna, true);
    m_pWindow->Copy();
    const YDKPtr<YWSWindow> menu = m_pWindow->BuildGridMenu(false, YSA_GRID_NONE, YSA_GRID_NONE);
    EXPECT_FALSE(menu->IsItemEnabled(g_oWindowTable->GetItemId(L"MENU_ITEM_PASTE")));
    ChooseClass(m_pWindow, L"Banana");
    const YDKPtr<YWSWindow> other = m_pWindow->BuildGridMenu(false, YSA_GRID_NONE, YSA_GRID_NONE);
    EXPECT_TRUE(other->IsItemEnabled(g_oWindowTable->GetItemId(L"MENU_ITEM_PASTE")));
}

TEST_F(GradebookWindowTest, ClearingADaysAttendanceLeavesEveryStudentWithout)
{
    ASSERT_TRUE(Open()->IsValid());
    YDKPtr<YVMClass> owner;
    YDKPtr<YVMStudent> first, second;
    ASSERT_TRUE(Manager()->CreateClass(L"register", 0, &owner));
    ASSERT_TRUE(Manager()->CreateStudent(L"Ida", L"", L"One", 0, &first));
    ASSERT_TRUE(Manager()->CreateStudent(L"Jan", L"", L"Two", 0, &second));
    const YOS_SYSTEM_TIME day = gradebooktest::FirstDay(), other = gradebooktest::SecondDay();
    for (YVMStudent* student : {first.Get(), second.Get()})
    {
        ASSERT_TRUE(owner->AddStudent(student));
        ASSERT_TRUE(student->SetAttendance(day, owner, YVM_ATTENDANCE_PRESENT));
        ASSERT_TRUE(student->SetAttendance(other, owner, YVM_ATTENDANCE_TARDY));
    }
    m_pWindow->ClearAttendance(owner, day);
    for (YVMStudent* student : {first.Get(), second.Get()})
    {
        int32_t code = -1;
        EXPECT_TRUE(!student->GetAttendance(day, owner, &code) || code == 0) << code;
        EXPECT_TRUE(student->GetAttendance(other, owner, &code));
        EXPECT_EQ(code, YVM_ATTENDANCE_TARDY) << "another day keeps its attendance";
    }
    m_pWindow->DeleteClass(owner);
}

TEST_F(GradebookWindowTest, TheSelectionShowsItsInformationPanel)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAPanelSet* panels = m_pWindow->GetPanels();
    ASSERT_NE(panels, nullptr);
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    ChooseClass(m_pWindow, L"apple");
    grid.SelectRow(m_pWindow->GetStudentRow(StudentNamed(apple, L"Jones")), true);
    EXPECT_EQ(panels->GetShown(), panels->GetStudentPanel());
    grid.SelectColumn(grid.GetColumnIdAt(4), true);
    EXPECT_EQ(panels->GetShown(), panels->GetDatePanel());
    m_pWindow->OnSelectionCleared(m_pWindow->GetGridWindow()->GetWindow());
    EXPECT_EQ(panels->GetShown(), panels->GetClassPanel());
    const YOS_SYSTEM_TIME first = gradebooktest::FirstDay();
    m_pWindow->SelectView(apple, &first, nullptr, true, false);
    grid.SelectColumn(grid.GetColumnIdAt(6), true);
    EXPECT_EQ(panels->GetShown(), panels->GetSessionPanel());
}

// The peer's side: it registers the gradebook's clipboard format from the
// same id, then reads ("read": hex bytes, or "none") and offers ("offer
// <hex>") data in it.
TEST(TransferPeer, Serve)
{
    if (!IsPeer())
        GTEST_SKIP() << "runs only as the peer of the two-program tests";
    const uint32_t format = g_oWindowFactory->RegisterClipboardFormat(YSA_GRADEBOOK_CLIPBOARD_FORMAT);
    YDKPtr<YWSWindow> owner;
    ASSERT_TRUE(g_oWindowFactory->CreateWindow(L"peer", 0, 0, 10, 10, 0, 0, nullptr, &owner));
    yoreltest::ServePeer([&](const std::string& line) -> std::string {
        YDKPtr<YWSDataObject> board;
        if (!g_oWindowSystem->GetClipboard(&board) || board.IsNull())
            return "no clipboard";
        if (line == "read")
        {
            const std::string bytes = StudentBytes();
            if (bytes.empty())
                return "none";
            std::string hex;
            char text[3];
            for (const char byte : bytes)
            {
                std::snprintf(text, sizeof(text), "%02x", static_cast<unsigned char>(byte));
                hex += text;
            }
            return hex;
        }
        if (line.compare(0, 6, "offer ") == 0)
        {
            std::string bytes;
            for (size_t i = 6; i + 1 < line.size(); i += 2)
                bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
            YDKPtr<YOSData> data;
            if (!g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, &data))
                return "no data";
            board->Clear();
            board->SetOwner(owner);
            return board->SetData(format, data) ? "ok" : "refused";
        }
        return "unknown " + line;
    });
}

std::string Hex(const std::string& bytes)
{
    std::string hex;
    char text[3];
    for (const char byte : bytes)
    {
        std::snprintf(text, sizeof(text), "%02x", static_cast<unsigned char>(byte));
        hex += text;
    }
    return hex;
}

// Another process of the program registers the format from the same id:
// it reads the student copied here, and what it offers pastes here when it
// is exactly 4 bytes of a student the vote model knows.
TEST_F(GradebookWindowTest, AnotherProcessReadsAndOffersTheCopiedStudent)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    const YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    const YDKPtr<YVMStudent> anna = StudentNamed(apple, L"Smith");
    yoreltest::PeerProcess peer;
    ASSERT_TRUE(peer.Start());

    ChooseClass(m_pWindow, L"apple");
    grid.SelectRow(m_pWindow->GetStudentRow(anna), true);
    m_pWindow->Copy();
    EXPECT_EQ(peer.Ask("read"), Hex(BytesOf(anna->GetID())));

    ChooseClass(m_pWindow, L"Banana");
    const struct
    {
        std::string bytes;
        bool pastes;
    } blocks[] = {{BytesOf(anna->GetID()).substr(0, 3), false},
                  {BytesOf(anna->GetID()) + BytesOf(anna->GetID()), false},
                  {BytesOf(876543), false},
                  {BytesOf(anna->GetID()), true}};
    for (const auto& block : blocks)
    {
        ASSERT_EQ(peer.Ask("offer " + Hex(block.bytes)), "ok");
        ASSERT_TRUE(PumpUntil([&] { return StudentBytes() == block.bytes; }, std::chrono::seconds(30)));
        m_pWindow->UpdateEditCommands();
        EXPECT_EQ(m_pWindow->IsMenuItemEnabled(L"MENU_ITEM_PASTE"), block.pastes) << Hex(block.bytes);
    }
    const YDKPtr<YVMClass> banana = ClassNamed(L"Banana");
    m_pWindow->Paste();
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CLASS_STUDENT JOIN CLASS ON CLASS.ID = CLASS_STUDENT.ClassID WHERE "
                  "CLASS.Name='Banana' AND StudentID=" +
                  std::to_string(anna->GetID())),
              "1");
    EXPECT_TRUE(banana->RemoveStudent(anna));
    EXPECT_TRUE(peer.Stop());
}

// The teacher's edits in the cells and the delete command.
namespace
{
uint16_t ColumnTitled(YSAGridModel& grid, const std::wstring& title)
{
    for (int32_t i = 0; i < grid.GetColumnCount(); ++i)
    {
        std::wstring text;
        if (grid.GetHeaderText(grid.GetColumnIdAt(i), &text) && text == title)
            return grid.GetColumnIdAt(i);
    }
    return YWS_ID_NONE;
}

std::vector<std::wstring> TypedResponses(YVMQuestion* question, YVMStudent* student)
{
    YDKPtr<YOSArray> typed;
    int32_t time = -1;
    if (!question->GetTextResponse(student, &typed, &time))
        return {L"<none>"};
    return YSATextsOf(typed);
}

std::wstring FirstNameOf(YVMStudent* student)
{
    YDKPtr<YOSString> text;
    return student->GetFirstName(&text) ? YSAText(text) : L"";
}

std::wstring LastNameOf(YVMStudent* student)
{
    YDKPtr<YOSString> text;
    return student->GetLastName(&text) ? YSAText(text) : L"";
}

struct EditFixture
{
    YDKPtr<YVMClass> owner;
    YDKPtr<YVMStudent> ida, jan;
    YDKPtr<YVMSession> session;
    YDKPtr<YVMQuestion> numeric, choice;
};

EditFixture MakeEditFixture(const wchar_t* className)
{
    EditFixture f;
    const YOS_SYSTEM_TIME day = gradebooktest::FirstDay();
    EXPECT_TRUE(Manager()->CreateClass(className, 0, &f.owner));
    EXPECT_TRUE(Manager()->CreateStudent(L"Ida", L"", L"One", 0, &f.ida));
    EXPECT_TRUE(Manager()->CreateStudent(L"Jan", L"", L"Two", 0, &f.jan));
    for (YVMStudent* student : {f.ida.Get(), f.jan.Get()})
    {
        EXPECT_TRUE(f.owner->AddStudent(student));
        EXPECT_TRUE(student->SetAttendance(day, f.owner, YVM_ATTENDANCE_PRESENT));
    }
    EXPECT_TRUE(f.owner->CreateSession(L"Test", 0, day, &f.session));
    EXPECT_TRUE(f.session->SetPoints(20));
    EXPECT_TRUE(f.session->CreateQuestion(5, &f.numeric));
    EXPECT_TRUE(f.numeric->SetAnswers(YSATextArray({L"3", L"4", L"5"}), 2));
    EXPECT_TRUE(f.session->CreateQuestion(2, &f.choice));
    EXPECT_TRUE(f.choice->SetAnswers(YSATextArray({L"a", L"b", L"c"}), 1));
    return f;
}
// The main loop run until the model's announcements made `done` true.
bool Settles(const std::function<bool()>& done)
{
    return yoreltest::WaitFor(
        [&] {
            yoreltest::PumpFor(std::chrono::milliseconds(20));
            return done();
        },
        std::chrono::seconds(20));
}
} // namespace

TEST_F(GradebookWindowTest, EditedCellsWriteScoresAttendanceNamesAndResponses)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    YWSWindow* window = m_pWindow->GetGridWindow()->GetWindow();
    EditFixture f = MakeEditFixture(L"edits");
    const YOS_SYSTEM_TIME day = gradebooktest::FirstDay();

    // The day view: scores of the session's column, attendance texts.
    m_pWindow->SelectView(f.owner, &day, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 3);
    const uint16_t test = ColumnTitled(grid, L"Test");
    ASSERT_NE(test, YWS_ID_NONE);
    const auto score = [&](YVMStudent* student) {
        float value = -7, possible = 0;
        int32_t time = 0;
        return f.session->GetStudentScore(student, &value, &possible, &time) ? value : -7.0f;
    };
    const float before = score(f.ida);
    // Out of range or not decimal: no write.
    for (const wchar_t* bad : {L"1000.5", L"-1", L"abc", L"12,5", L"1e2"})
    {
        m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.ida), test, bad);
        EXPECT_EQ(score(f.ida), before) << bad;
    }
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.ida), test, L"12.5");
    EXPECT_FLOAT_EQ(score(f.ida), 12.5f);
    EXPECT_EQ(Sql("SELECT Score FROM SESSION_STUDENT_SCORE WHERE SessionID=" + std::to_string(f.session->GetID()) +
                  " AND StudentID=" + std::to_string(f.ida->GetID())),
              "12.5");
    // A grid that is not the window's own changes nothing.
    m_pWindow->OnCellEdited(nullptr, m_pWindow->GetStudentRow(f.ida), test, L"3");
    EXPECT_FLOAT_EQ(score(f.ida), 12.5f);

    const uint16_t attendance = m_pWindow->GetColumnId(6);
    const std::wstring absent = m_pWindow->GetAttendanceTexts().at(YVM_ATTENDANCE_ABSENT);
    int32_t code = -1;
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.jan), attendance, L"Sometimes");
    EXPECT_TRUE(f.jan->GetAttendance(day, f.owner, &code));
    EXPECT_EQ(code, YVM_ATTENDANCE_PRESENT) << "an unknown text";
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.jan), attendance, absent.c_str());
    EXPECT_TRUE(f.jan->GetAttendance(day, f.owner, &code));
    EXPECT_EQ(code, YVM_ATTENDANCE_ABSENT);

    // Names: a classmate's whole name warns; No (8) keeps the old name.
    int warnings = 0;
    uint32_t answer = 8;
    m_pWindow->SetStudentExistsHook([&] {
        ++warnings;
        return answer;
    });
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.jan), m_pWindow->GetColumnId(4), L"Ida");
    EXPECT_EQ(FirstNameOf(f.jan), L"Ida");
    EXPECT_EQ(warnings, 0);
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.jan), m_pWindow->GetColumnId(3), L"One");
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(LastNameOf(f.jan), L"Two");
    // Blanks only empty the text; first and last both empty drop the edit.
    ASSERT_TRUE(f.ida->SetFirstName(L""));
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.ida), m_pWindow->GetColumnId(3), L"   ");
    EXPECT_EQ(LastNameOf(f.ida), L"One");
    answer = 6;
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.jan), m_pWindow->GetColumnId(3), L"Lee");
    EXPECT_EQ(LastNameOf(f.jan), L"Lee");

    // The session view: "Correct" exactly stores the required answers.
    m_pWindow->SelectView(f.owner, &day, f.session, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 4);
    const uint16_t numeric = ColumnTitled(grid, L"Q1"), choice = ColumnTitled(grid, L"Q2");
    ASSERT_NE(numeric, YWS_ID_NONE);
    ASSERT_NE(choice, YWS_ID_NONE);
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.ida), numeric, L"Correct");
    EXPECT_EQ(TypedResponses(f.numeric, f.ida), (std::vector<std::wstring>{L"3", L"4"}));
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.jan), numeric, L"correct");
    EXPECT_EQ(TypedResponses(f.numeric, f.jan), (std::vector<std::wstring>{L"correct"}));
    m_pWindow->OnCellEdited(window, m_pWindow->GetStudentRow(f.jan), choice, L"B");
    int32_t mask = 0, time = -1;
    EXPECT_TRUE(f.choice->GetResponse(f.jan, &mask, &time));
    EXPECT_EQ(mask, 2);
    EXPECT_EQ(Sql("SELECT group_concat(Answer, ',') FROM (SELECT Answer FROM RESPONSE_ANSWER WHERE QuestionID=" +
                  std::to_string(f.numeric->GetID()) + " AND StudentID=" + std::to_string(f.ida->GetID()) +
                  " ORDER BY SequenceNumber)"),
              "3,4");

    m_pWindow->DeleteClass(f.owner);
}

TEST_F(GradebookWindowTest, DeleteAsksForTheWordAndRemovesWhatTheViewSelected)
{
    ASSERT_TRUE(Open()->IsValid());
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    EditFixture f = MakeEditFixture(L"deletions");
    // Made behind the window's back: listed as the model's event would list it.
    m_pWindow->AddClassToList(f.owner);
    const YOS_SYSTEM_TIME day = gradebooktest::FirstDay();
    std::vector<std::wstring> asked;
    uint32_t answer = YWS_RESULT_CANCEL;
    m_pWindow->SetConfirmDeleteHook([&](const std::wstring& message) {
        asked.push_back(message);
        return answer;
    });
    const auto table = [](const wchar_t* key) { return std::wstring(YDKGetModuleString(key)); };

    // The session view: the question goes, under the session's message.
    m_pWindow->SelectView(f.owner, &day, f.session, true, false);
    grid.SelectColumn(ColumnTitled(grid, L"Q2"), true);
    ASSERT_FALSE(m_pWindow->GetSelectedQuestion().IsNull());
    m_pWindow->DeleteSelection();
    EXPECT_EQ(YSAQuestionsOf(f.session).size(), 2u) << "a refusal keeps it";
    answer = YWS_RESULT_OK;
    grid.SelectColumn(ColumnTitled(grid, L"Q2"), true);
    m_pWindow->DeleteSelection();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], table(L"STR_DELETE_SESSION_MESSAGE"));
    ASSERT_EQ(YSAQuestionsOf(f.session).size(), 1u);
    EXPECT_EQ(YSAQuestionsOf(f.session).front()->GetID(), f.numeric->GetID());

    // The day view: a student row leaves the class (and the model: no other class).
    m_pWindow->SelectView(f.owner, &day, nullptr, true, false);
    const int32_t janId = f.jan->GetID();
    grid.SelectRow(m_pWindow->GetStudentRow(f.jan), true);
    m_pWindow->DeleteSelection();
    EXPECT_EQ(asked.back(), table(L"STR_DELETE_STUDENT_MESSAGE"));
    EXPECT_EQ(YSAStudentsOf(f.owner).size(), 1u);
    EXPECT_EQ(m_pWindow->GetStudentRow(f.jan), YWS_ID_NONE);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM STUDENT WHERE ID=" + std::to_string(janId)), "0");

    // Then the session column of the day.
    grid.SelectColumn(ColumnTitled(grid, L"Test"), true);
    ASSERT_FALSE(m_pWindow->GetSelectedSession().IsNull());
    m_pWindow->DeleteSelection();
    EXPECT_TRUE(YSASessionsOf(f.owner).empty());
    EXPECT_EQ(ColumnTitled(grid, L"Test"), YWS_ID_NONE);

    // The class list: the class.
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 1);
    ASSERT_NE(m_pWindow->GetClassRow(f.owner), YWS_ID_NONE);
    grid.SelectRow(m_pWindow->GetClassRow(f.owner), true);
    ASSERT_EQ(m_pWindow->GetCurrentClass(), f.owner.Get());
    ASSERT_TRUE(m_pWindow->CanDelete());
    const int32_t classId = f.owner->GetID();
    m_pWindow->DeleteSelection();
    EXPECT_EQ(asked.back(), table(L"STR_DELETE_CLASS_MESSAGE"));
    EXPECT_TRUE(ClassNamed(L"deletions").IsNull());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CLASS WHERE ID=" + std::to_string(classId)), "0");
}

// Changes made behind the window's back (the model's events, as another
// program's writes arrive) show in the drop-down and the grid.
TEST_F(GradebookWindowTest, ModelChangesFromElsewhereShowInTheDropDownAndTheGrid)
{
    ASSERT_TRUE(Open()->IsValid());
    EditFixture f = MakeEditFixture(L"reactions");
    m_pWindow->AddClassToList(f.owner);
    m_pWindow->SelectView(f.owner, nullptr, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 2);
    const auto listed = [&](const std::wstring& name) {
        const std::vector<std::wstring> names = m_pWindow->ListedClassNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // A rename: the entry, still chosen.
    ASSERT_TRUE(f.owner->SetName(L"reactions 2"));
    EXPECT_TRUE(Settles([&] { return listed(L"reactions 2") && !listed(L"reactions"); }));
    EXPECT_EQ(CurrentClassName(m_pWindow), L"reactions 2");
    // A member joins: a row, not selected (the add command did not make it).
    YDKPtr<YVMStudent> kim;
    ASSERT_TRUE(Manager()->CreateStudent(L"Kim", L"", L"Three", 0, &kim));
    ASSERT_TRUE(f.owner->AddStudent(kim));
    EXPECT_TRUE(Settles([&] { return m_pWindow->GetStudentRow(kim) != YWS_ID_NONE; }));
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    EXPECT_EQ(grid.GetSelectedRowCount(), 0);
    // A student deleted: the row goes.
    ASSERT_TRUE(f.owner->RemoveStudent(f.jan));
    ASSERT_TRUE(Manager()->DeleteStudent(f.jan));
    EXPECT_TRUE(Settles([&] { return m_pWindow->GetStudentRow(f.jan) == YWS_ID_NONE; }));
    EXPECT_NE(m_pWindow->GetStudentRow(f.ida), YWS_ID_NONE);
    // The shown class deleted: gone from the drop-down, the class list shows.
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(f.owner))
        f.owner->RemoveStudent(student);
    ASSERT_TRUE(Manager()->DeleteClass(f.owner));
    EXPECT_TRUE(Settles([&] { return !listed(L"reactions 2") && m_pWindow->GetViewLevel() == 1; }));
    Manager()->DeleteStudent(f.ida);
    Manager()->DeleteStudent(kim);
}

// Every cell, picture and summary of the grid, by row and column header, in
// the grid's order.
std::vector<std::wstring> GridSnapshot(YSAGridModel& grid)
{
    std::vector<std::wstring> cells;
    for (int32_t c = 0; c < grid.GetColumnCount(); ++c)
    {
        const uint16_t column = grid.GetColumnIdAt(c);
        std::wstring header, summary;
        grid.GetHeaderText(column, &header);
        grid.GetSummaryText(column, &summary);
        cells.push_back(header + L" total " + summary);
        for (int32_t r = 0; r < grid.GetRowCount(); ++r)
        {
            std::wstring text;
            uint32_t image = 0;
            grid.GetCellText(grid.GetRowIdAt(r), column, &text);
            grid.GetCellImage(grid.GetRowIdAt(r), column, &image);
            cells.push_back(header + L" " + std::to_wstring(r) + L" " + text + L" " + std::to_wstring(image));
        }
    }
    return cells;
}

std::wstring CellOf(YSAGridModel& grid, uint16_t row, uint16_t column)
{
    std::wstring text;
    return grid.GetCellText(row, column, &text) ? text : L"<none>";
}

std::wstring SummaryOf(YSAGridModel& grid, uint16_t column)
{
    std::wstring text;
    return grid.GetSummaryText(column, &text) ? text : L"<none>";
}

// Scores, responses, attendance and names announced by the model rewrite
// their cells and the summary row in place: the view is not built again,
// and what it shows is what a fresh build shows.
TEST_F(GradebookWindowTest, ModelChangesRewriteTheirCellsAndTotalsWithoutABuild)
{
    ASSERT_TRUE(Open()->IsValid());
    EditFixture f = MakeEditFixture(L"cells");
    m_pWindow->AddClassToList(f.owner);
    const YOS_SYSTEM_TIME day = gradebooktest::FirstDay();
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    // The shown cells equal a fresh build of the same view.
    const auto sameAsABuild = [&] {
        const std::vector<std::wstring> shown = GridSnapshot(grid);
        m_pWindow->UpdateView(false);
        return shown == GridSnapshot(grid);
    };

    // The fixture's own announcements first: they come in order, so once the
    // rename shows, they are all behind.
    ASSERT_TRUE(f.choice->SetCorrectAnswer(1));
    ASSERT_TRUE(f.owner->SetName(L"cells 2"));
    ASSERT_TRUE(Settles([&] {
        const std::vector<std::wstring> names = m_pWindow->ListedClassNames();
        return std::find(names.begin(), names.end(), L"cells 2") != names.end();
    }));
    // Session view: responses come in.
    m_pWindow->SelectView(f.owner, &day, f.session, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 4);
    const uint16_t ida = m_pWindow->GetStudentRow(f.ida), jan = m_pWindow->GetStudentRow(f.jan);
    const uint16_t q2 = m_pWindow->GetQuestionColumn(f.choice);
    ASSERT_NE(q2, YWS_ID_NONE);
    EXPECT_EQ(CellOf(grid, ida, q2), L"--");
    EXPECT_EQ(SummaryOf(grid, q2), L"--");
    uint32_t builds = m_pWindow->GetViewBuildCount();
    ASSERT_TRUE(f.choice->SetResponse(f.ida, 1, 5));
    EXPECT_TRUE(Settles([&] { return CellOf(grid, ida, q2) == L"A"; })) << CellOf(grid, ida, q2);
    ASSERT_TRUE(f.choice->SetResponse(f.jan, 2, 6));
    EXPECT_TRUE(Settles([&] { return CellOf(grid, jan, q2) == L"B"; }));
    // The summary counts both answers now.
    EXPECT_EQ(SummaryOf(grid, q2), L"0/2");
    EXPECT_EQ(m_pWindow->GetViewBuildCount(), builds);
    EXPECT_TRUE(sameAsABuild());

    // Attendance of the day: Jan absent shows "--" for the answer.
    builds = m_pWindow->GetViewBuildCount();
    ASSERT_TRUE(f.jan->SetAttendance(day, f.owner, YVM_ATTENDANCE_ABSENT));
    const std::wstring absent = m_pWindow->GetAttendanceTexts().at(YVM_ATTENDANCE_ABSENT);
    EXPECT_TRUE(Settles([&] {
        return CellOf(grid, jan, m_pWindow->GetColumnId(6)) == absent && CellOf(grid, jan, q2) == L"--";
    }));
    // Another day's attendance changes nothing here.
    const YOS_SYSTEM_TIME other = gradebooktest::SecondDay();
    const std::vector<std::wstring> before = GridSnapshot(grid);
    ASSERT_TRUE(f.ida->SetAttendance(other, f.owner, YVM_ATTENDANCE_ABSENT));
    ASSERT_TRUE(f.ida->SetLastName(L"Onesta"));
    EXPECT_TRUE(Settles([&] { return CellOf(grid, ida, m_pWindow->GetColumnId(3)) == L"Onesta"; }));
    std::vector<std::wstring> renamed = GridSnapshot(grid);
    for (std::wstring& cell : renamed)
        if (cell.find(L"Onesta") != std::wstring::npos)
            cell.replace(cell.find(L"Onesta"), 6, L"One");
    EXPECT_EQ(renamed, before);
    EXPECT_EQ(m_pWindow->GetViewBuildCount(), builds);
    EXPECT_TRUE(sameAsABuild());

    // Date view: a session score set directly moves the session cell, the
    // day's average and both totals.
    m_pWindow->SelectView(f.owner, &day, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 3);
    const uint16_t test = m_pWindow->GetSessionColumn(f.session);
    ASSERT_NE(test, YWS_ID_NONE);
    builds = m_pWindow->GetViewBuildCount();
    const std::wstring total = SummaryOf(grid, test);
    ASSERT_TRUE(f.session->SetStudentScore(f.ida, 17.5f));
    EXPECT_TRUE(Settles([&] { return CellOf(grid, m_pWindow->GetStudentRow(f.ida), test) == L"17.5"; }))
        << CellOf(grid, m_pWindow->GetStudentRow(f.ida), test);
    EXPECT_NE(SummaryOf(grid, test), total);
    EXPECT_EQ(m_pWindow->GetViewBuildCount(), builds);
    EXPECT_TRUE(sameAsABuild());

    // Class view: the class average and the day's column.
    m_pWindow->SelectView(f.owner, nullptr, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 2);
    builds = m_pWindow->GetViewBuildCount();
    const uint16_t date = m_pWindow->GetDateColumn(day);
    ASSERT_NE(date, YWS_ID_NONE);
    ASSERT_TRUE(f.session->SetStudentScore(f.jan, 4.0f));
    EXPECT_TRUE(Settles([&] { return CellOf(grid, m_pWindow->GetStudentRow(f.jan), date) == L"4.0"; }))
        << CellOf(grid, m_pWindow->GetStudentRow(f.jan), date);
    EXPECT_EQ(m_pWindow->GetViewBuildCount(), builds);
    EXPECT_TRUE(sameAsABuild());
    // RefreshTotals writes what the summaries already show.
    const std::vector<std::wstring> shown = GridSnapshot(grid);
    m_pWindow->RefreshTotals();
    EXPECT_EQ(GridSnapshot(grid), shown);

    m_pWindow->SelectView(nullptr, nullptr, nullptr, false, false);
    for (const YDKPtr<YVMStudent>& student : {f.ida, f.jan})
    {
        f.owner->RemoveStudent(student);
        Manager()->DeleteStudent(student);
    }
    Manager()->DeleteClass(f.owner);
}

// Weights, points, questions and answer lists announced by the model, and
// the teacher's own edits, rewrite cells in place: the view is not built
// again and shows what a fresh build shows. A change that comes while a cell
// is edited leaves the edit alone and shows when the editor closes.
namespace
{
// No build since the mark, and the cells equal a fresh build (which the
// check itself makes, so the mark moves past it).
bool InPlaceAsABuild(YSAGradebookWindow* window, uint32_t* builds)
{
    YSAGridModel& grid = window->GetGridWindow()->GetGrid();
    const bool none = window->GetViewBuildCount() == *builds;
    const std::vector<std::wstring> shown = GridSnapshot(grid);
    window->UpdateView(false);
    *builds = window->GetViewBuildCount();
    const std::vector<std::wstring> built = GridSnapshot(grid);
    EXPECT_EQ(shown, built);
    return none && shown == built;
}
} // namespace

TEST_F(GradebookWindowTest, ScoreAndQuestionChangesAndOwnEditsRewriteCellsWithoutABuild)
{
    ASSERT_TRUE(Open()->IsValid());
    EditFixture f = MakeEditFixture(L"shapes");
    m_pWindow->AddClassToList(f.owner);
    const YOS_SYSTEM_TIME day = gradebooktest::FirstDay();
    YSAGridWindow* gridWindow = m_pWindow->GetGridWindow();
    YSAGridModel& grid = gridWindow->GetGrid();
    uint32_t builds = 0;
    const auto inPlaceAsABuild = [&] { return InPlaceAsABuild(m_pWindow, &builds); };
    // The model's events come in order: once a rename shows, all before it
    // are behind.
    bool renamed = false;
    const auto sync = [&] {
        renamed = !renamed;
        const wchar_t* name = renamed ? L"Ona" : L"One";
        EXPECT_TRUE(f.ida->SetLastName(name));
        return Settles([&] { return CellOf(grid, m_pWindow->GetStudentRow(f.ida), m_pWindow->GetColumnId(3)) == name; });
    };
    // Points are a session's own only while it has no questions.
    YDKPtr<YVMSession> quiz;
    ASSERT_TRUE(f.owner->CreateSession(L"Quiz", 0, day, &quiz));
    ASSERT_TRUE(quiz->SetPoints(20));
    ASSERT_TRUE(quiz->SetStudentScore(f.ida, 15.0f));
    ASSERT_TRUE(f.choice->SetCorrectAnswer(1));
    ASSERT_TRUE(f.choice->SetResponse(f.ida, 1, 5));
    ASSERT_TRUE(f.choice->SetResponse(f.jan, 2, 5));
    ASSERT_TRUE(f.session->SetStudentScore(f.jan, 6.0f));
    ASSERT_TRUE(f.owner->SetName(L"shapes 2"));
    ASSERT_TRUE(Settles([&] {
        const std::vector<std::wstring> names = m_pWindow->ListedClassNames();
        return std::find(names.begin(), names.end(), L"shapes 2") != names.end();
    }));

    // The class list: the class's score cell follows a score and the points.
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 1);
    // A build makes new rows: the row is looked up each time.
    const auto score = [&] { return CellOf(grid, m_pWindow->GetClassRow(f.owner), m_pWindow->GetColumnId(2)); };
    ASSERT_NE(m_pWindow->GetClassRow(f.owner), YWS_ID_NONE);
    const auto modelScore = [&] {
        float earned = 0, possible = 0;
        return f.owner->GetScore(&earned, &possible) != 0
                   ? FormatScore(earned, possible, YSA_SCORE_POSSIBLE | YSA_SCORE_PERCENT)
                   : std::wstring(L"--");
    };
    builds = m_pWindow->GetViewBuildCount();
    const std::wstring before = score();
    ASSERT_TRUE(f.session->SetStudentScore(f.ida, 10.0f));
    EXPECT_TRUE(Settles([&] { return score() != before; })) << before;
    EXPECT_EQ(score(), modelScore());
    EXPECT_TRUE(inPlaceAsABuild());
    ASSERT_TRUE(quiz->SetPoints(40));
    ASSERT_TRUE(f.session->SetStudentScore(f.jan, 7.0f));
    EXPECT_TRUE(Settles([&] { return score() == modelScore(); }))
        << YDKToUTF8(score().c_str()) << " against "
        << YDKToUTF8(modelScore().c_str());
    EXPECT_TRUE(inPlaceAsABuild());
    // A question's weight moves the class's score too.
    const std::wstring weighed = score();
    ASSERT_TRUE(f.choice->SetWeight(6.0f));
    EXPECT_TRUE(Settles([&] { return score() != weighed; })) << YDKToUTF8(weighed.c_str());
    EXPECT_EQ(score(), modelScore());
    EXPECT_TRUE(inPlaceAsABuild());

    // The class view: the session's weight and points.
    m_pWindow->SelectView(f.owner, nullptr, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 2);
    builds = m_pWindow->GetViewBuildCount();
    ASSERT_TRUE(f.session->SetWeight(3));
    ASSERT_TRUE(quiz->SetPoints(30));
    ASSERT_TRUE(sync());
    EXPECT_TRUE(inPlaceAsABuild());
    // A session of an earlier day, made elsewhere: its column comes first.
    const YOS_SYSTEM_TIME earlier = gradebooktest::FixtureDay(1, 9);
    YDKPtr<YVMSession> early;
    ASSERT_TRUE(f.owner->CreateSession(L"Early", 0, earlier, &early));
    ASSERT_TRUE(early->SetPoints(10));
    ASSERT_TRUE(early->SetType(YVM_SESSION_HOMEWORK));
    ASSERT_TRUE(sync());
    ASSERT_NE(m_pWindow->GetDateColumn(earlier), YWS_ID_NONE);
    EXPECT_LT(grid.GetColumnIndex(m_pWindow->GetDateColumn(earlier)), grid.GetColumnIndex(m_pWindow->GetDateColumn(day)));
    EXPECT_TRUE(inPlaceAsABuild());

    // The day view: points move the session column, its total and the average.
    m_pWindow->SelectView(f.owner, &day, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 3);
    const uint16_t test = m_pWindow->GetSessionColumn(f.session);
    ASSERT_NE(test, YWS_ID_NONE);
    builds = m_pWindow->GetViewBuildCount();
    const std::wstring quizTotal = SummaryOf(grid, m_pWindow->GetSessionColumn(quiz));
    ASSERT_TRUE(quiz->SetPoints(25));
    ASSERT_TRUE(f.session->SetWeight(2));
    ASSERT_TRUE(sync());
    EXPECT_NE(SummaryOf(grid, m_pWindow->GetSessionColumn(quiz)), quizTotal);
    EXPECT_TRUE(inPlaceAsABuild());
    // A session of the day made elsewhere gets its column in time order; one
    // of another day gets none here.
    YDKPtr<YVMSession> late, other;
    ASSERT_TRUE(f.owner->CreateSession(L"Late", 0, gradebooktest::FixtureDay(2, 15), &late));
    ASSERT_TRUE(f.owner->CreateSession(L"Other", 0, gradebooktest::FixtureDay(3, 9), &other));
    ASSERT_TRUE(sync());
    ASSERT_NE(m_pWindow->GetSessionColumn(late), YWS_ID_NONE);
    EXPECT_EQ(grid.GetColumnIndex(m_pWindow->GetSessionColumn(late)), grid.GetColumnCount() - 1);
    EXPECT_EQ(m_pWindow->GetSessionColumn(other), YWS_ID_NONE);
    EXPECT_TRUE(inPlaceAsABuild());
    // The teacher's own score: the row and the totals, no build.
    m_pWindow->OnCellEdited(gridWindow->GetWindow(), m_pWindow->GetStudentRow(f.ida), test, L"12.5");
    EXPECT_EQ(CellOf(grid, m_pWindow->GetStudentRow(f.ida), test), L"12.5");
    ASSERT_TRUE(sync());
    EXPECT_TRUE(inPlaceAsABuild());
    // A refused score shows the stored one again.
    m_pWindow->OnCellEdited(gridWindow->GetWindow(), m_pWindow->GetStudentRow(f.ida), test, L"1e2");
    EXPECT_EQ(CellOf(grid, m_pWindow->GetStudentRow(f.ida), test), L"12.5");
    EXPECT_TRUE(inPlaceAsABuild());

    // A score arriving while a cell is edited: the edit keeps its text, the
    // other cell waits; both show when the editor closes.
    const uint16_t janRow = m_pWindow->GetStudentRow(f.jan), idaRow = m_pWindow->GetStudentRow(f.ida);
    // The keyboard goes to the gradebook (no window manager gives it).
    ASSERT_EQ(ServedOutput("xdotool search --onlyvisible --name 'Gradebook$' windowfocus --sync; echo $?"), "0");
    ASSERT_TRUE(gridWindow->BeginEdit(janRow, test));
    YWSWindow* box = m_pWindow->GetOpenCellEditor();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return box->HasFocus() != 0; }, std::chrono::seconds(30)));
    ASSERT_EQ(std::system("xdotool key ctrl+a && xdotool type 9"), 0);
    YDKPtr<YOSString> typed;
    ASSERT_TRUE(PumpUntil([&] { return box->GetText(&typed) && YSAText(typed) == L"9"; }, std::chrono::seconds(30)));
    ASSERT_TRUE(f.session->SetStudentScore(f.ida, 3.0f));
    EXPECT_TRUE(Settles([&] { return m_pWindow->HasPendingChanges(); }));
    EXPECT_EQ(CellOf(grid, idaRow, test), L"12.5");
    typed.Release();
    ASSERT_TRUE(box->GetText(&typed));
    EXPECT_EQ(YSAText(typed), L"9");
    EXPECT_EQ(m_pWindow->GetOpenCellEditor(), box);
    gridWindow->EndEdit(false);
    EXPECT_FALSE(m_pWindow->HasPendingChanges());
    EXPECT_EQ(CellOf(grid, idaRow, test), L"3.0");
    EXPECT_EQ(CellOf(grid, janRow, test), L"9.0");
    EXPECT_TRUE(inPlaceAsABuild());

    // Deleted elsewhere: the day's view is built without it (a deletion
    // names only the session, which no longer knows its class).
    ASSERT_TRUE(f.owner->DeleteSession(late));
    ASSERT_TRUE(sync());
    EXPECT_EQ(m_pWindow->GetViewLevel(), 3);
    EXPECT_EQ(m_pWindow->GetSessionColumn(late), YWS_ID_NONE);
    EXPECT_NE(m_pWindow->GetSessionColumn(quiz), YWS_ID_NONE);
    EXPECT_TRUE(inPlaceAsABuild());

    // Sessions made and deleted elsewhere while a cell is edited wait for
    // the editor, then show in place: one of the day gets its column in
    // time order, a deleted one loses it, one made and deleted meanwhile
    // never shows, another day's gets none here.
    ASSERT_TRUE(gridWindow->BeginEdit(janRow, test));
    box = m_pWindow->GetOpenCellEditor();
    ASSERT_NE(box, nullptr);
    YDKPtr<YVMSession> noon, brief, later;
    ASSERT_TRUE(f.owner->CreateSession(L"Noon", 0, gradebooktest::FixtureDay(2, 12), &noon));
    ASSERT_TRUE(f.owner->CreateSession(L"Brief", 0, gradebooktest::FixtureDay(2, 13), &brief));
    ASSERT_TRUE(f.owner->DeleteSession(brief));
    ASSERT_TRUE(f.owner->DeleteSession(quiz));
    ASSERT_TRUE(f.owner->CreateSession(L"Later", 0, gradebooktest::FixtureDay(3, 10), &later));
    // Held in order: Noon, the quiz's deletion, Later.
    EXPECT_TRUE(Settles([&] { return m_pWindow->GetHeldSessionChangeCount() == 3; }))
        << m_pWindow->GetHeldSessionChangeCount();
    EXPECT_EQ(m_pWindow->GetOpenCellEditor(), box);
    EXPECT_NE(m_pWindow->GetSessionColumn(quiz), YWS_ID_NONE);
    EXPECT_EQ(m_pWindow->GetSessionColumn(noon), YWS_ID_NONE);
    gridWindow->EndEdit(true);
    EXPECT_FALSE(m_pWindow->HasPendingChanges());
    EXPECT_EQ(m_pWindow->GetViewBuildCount(), builds);
    EXPECT_EQ(m_pWindow->GetSessionColumn(quiz), YWS_ID_NONE);
    EXPECT_EQ(m_pWindow->GetSessionColumn(brief), YWS_ID_NONE);
    EXPECT_EQ(m_pWindow->GetSessionColumn(later), YWS_ID_NONE);
    ASSERT_NE(m_pWindow->GetSessionColumn(noon), YWS_ID_NONE);
    EXPECT_LT(grid.GetColumnIndex(test), grid.GetColumnIndex(m_pWindow->GetSessionColumn(noon)));
    EXPECT_TRUE(inPlaceAsABuild());

    // The session view: a question's weight, its answers (the column keeps
    // its place, header and selection), a question made and one deleted.
    m_pWindow->SelectView(f.owner, &day, f.session, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 4);
    builds = m_pWindow->GetViewBuildCount();
    ASSERT_TRUE(f.choice->SetWeight(4.0f));
    ASSERT_TRUE(sync());
    EXPECT_TRUE(inPlaceAsABuild());
    const uint16_t q2 = m_pWindow->GetQuestionColumn(f.choice);
    ASSERT_NE(q2, YWS_ID_NONE);
    grid.SelectColumn(q2, true);
    const int32_t place = grid.GetColumnIndex(q2);
    ASSERT_TRUE(f.choice->SetAnswers(YSATextArray({L"a", L"b"}), 1));
    ASSERT_TRUE(sync());
    EXPECT_EQ(m_pWindow->GetQuestionColumn(f.choice), q2);
    EXPECT_EQ(grid.GetColumnIndex(q2), place);
    EXPECT_TRUE(grid.IsColumnSelected(q2));
    std::wstring header;
    grid.GetHeaderText(q2, &header);
    EXPECT_EQ(header, L"Q2");
    EXPECT_TRUE(inPlaceAsABuild());
    grid.ClearSelection();
    YDKPtr<YVMQuestion> third;
    ASSERT_TRUE(f.session->CreateQuestion(1, &third));
    ASSERT_TRUE(third->SetResponse(f.jan, 1, 3));
    ASSERT_TRUE(sync());
    const uint16_t q3 = m_pWindow->GetQuestionColumn(third);
    ASSERT_NE(q3, YWS_ID_NONE);
    grid.GetHeaderText(q3, &header);
    EXPECT_EQ(header, L"Q3");
    EXPECT_TRUE(inPlaceAsABuild());
    // Deleting the first renumbers the others as a build would.
    ASSERT_TRUE(f.session->DeleteQuestion(f.numeric));
    ASSERT_TRUE(sync());
    EXPECT_EQ(m_pWindow->GetQuestionColumn(f.numeric), YWS_ID_NONE);
    EXPECT_EQ(ColumnTitled(grid, L"Q1"), q2);
    EXPECT_EQ(ColumnTitled(grid, L"Q2"), q3);
    EXPECT_TRUE(inPlaceAsABuild());
    // The teacher's own answer and the deletion of a question: no build.
    m_pWindow->OnCellEdited(gridWindow->GetWindow(), m_pWindow->GetStudentRow(f.jan), q3, L"F");
    EXPECT_EQ(CellOf(grid, m_pWindow->GetStudentRow(f.jan), q3), L"F");
    ASSERT_TRUE(sync());
    EXPECT_TRUE(inPlaceAsABuild());
    m_pWindow->SetConfirmDeleteHook([](const std::wstring&) { return static_cast<uint32_t>(YWS_RESULT_OK); });
    grid.SelectColumn(q2, true);
    m_pWindow->DeleteSelection();
    EXPECT_EQ(m_pWindow->GetQuestionColumn(f.choice), YWS_ID_NONE);
    EXPECT_EQ(ColumnTitled(grid, L"Q1"), q3);
    ASSERT_TRUE(sync());
    EXPECT_TRUE(inPlaceAsABuild());

    m_pWindow->SelectView(nullptr, nullptr, nullptr, false, false);
    for (const YDKPtr<YVMStudent>& student : {f.ida, f.jan})
    {
        f.owner->RemoveStudent(student);
        Manager()->DeleteStudent(student);
    }
    Manager()->DeleteClass(f.owner);
}

// The class list follows classes made, renamed and deleted elsewhere and
// members joining, leaving and deleted, row by row; a session deleted
// elsewhere leaves its day's and class's cells in place, and only a shown
// session or day that is gone makes one build, of what is left.
TEST_F(GradebookWindowTest, ClassesMembersAndSessionsChangedElsewhereRewriteRowsWithoutABuild)
{
    ASSERT_TRUE(Open()->IsValid());
    EditFixture f = MakeEditFixture(L"rows");
    m_pWindow->AddClassToList(f.owner);
    const YOS_SYSTEM_TIME day = gradebooktest::FirstDay();
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    uint32_t builds = 0;
    const auto listed = [&](const std::wstring& name) {
        const std::vector<std::wstring> names = m_pWindow->ListedClassNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const auto cell = [&](YVMClass* owner, int32_t column) {
        return CellOf(grid, m_pWindow->GetClassRow(owner), m_pWindow->GetColumnId(column));
    };

    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 1);
    ASSERT_TRUE(Settles([&] { return cell(f.owner, 1) == L"2"; }));
    builds = m_pWindow->GetViewBuildCount();
    // Made elsewhere: in the drop-down and a row of the list.
    YDKPtr<YVMClass> made;
    ASSERT_TRUE(Manager()->CreateClass(L"rows made", 0, &made));
    EXPECT_TRUE(Settles([&] { return listed(L"rows made") && m_pWindow->GetClassRow(made) != YWS_ID_NONE; }));
    EXPECT_EQ(cell(made, 0), L"rows made");
    EXPECT_EQ(cell(made, 1), L"0");
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));
    // Renamed, joined, left: the name and size cells.
    ASSERT_TRUE(f.owner->SetName(L"rows 2"));
    EXPECT_TRUE(Settles([&] { return cell(f.owner, 0) == L"rows 2"; }));
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));
    YDKPtr<YVMStudent> kim;
    ASSERT_TRUE(Manager()->CreateStudent(L"Kim", L"", L"Three", 0, &kim));
    ASSERT_TRUE(f.owner->AddStudent(kim));
    ASSERT_TRUE(made->AddStudent(kim));
    EXPECT_TRUE(Settles([&] { return cell(f.owner, 1) == L"3" && cell(made, 1) == L"1"; }));
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));
    ASSERT_TRUE(f.owner->RemoveStudent(kim));
    EXPECT_TRUE(Settles([&] { return cell(f.owner, 1) == L"2"; }));
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));
    // Deleted: every class that counted the student.
    ASSERT_TRUE(Manager()->DeleteStudent(kim));
    EXPECT_TRUE(Settles([&] { return cell(made, 1) == L"0"; })) << cell(made, 1);
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));
    // A class deleted elsewhere: its row and entry go.
    ASSERT_TRUE(Manager()->DeleteClass(made));
    EXPECT_TRUE(Settles([&] { return !listed(L"rows made") && m_pWindow->GetClassRow(made) == YWS_ID_NONE; }));
    EXPECT_EQ(m_pWindow->GetViewLevel(), 1);
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));

    // The class view: a day's only session deleted takes the day's column
    // unless the day has attendance (a score gave Ida hers); the class
    // average follows.
    const YOS_SYSTEM_TIME later = gradebooktest::SecondDay(), last = gradebooktest::FixtureDay(16, 10);
    YDKPtr<YVMSession> second, third, extra;
    ASSERT_TRUE(f.owner->CreateSession(L"Second", 0, later, &second));
    ASSERT_TRUE(second->SetPoints(10));
    ASSERT_TRUE(second->SetStudentScore(f.ida, 4.0f));
    ASSERT_TRUE(f.owner->CreateSession(L"Third", 0, last, &third));
    ASSERT_TRUE(f.owner->CreateSession(L"Extra", 0, gradebooktest::FirstDay(15), &extra));
    ASSERT_TRUE(extra->SetPoints(5));
    m_pWindow->SelectView(f.owner, nullptr, nullptr, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 2);
    ASSERT_TRUE(Settles([&] { return m_pWindow->GetDateColumn(last) != YWS_ID_NONE; }));
    m_pWindow->UpdateView(false);
    builds = m_pWindow->GetViewBuildCount();
    ASSERT_TRUE(f.owner->DeleteSession(third));
    EXPECT_TRUE(Settles([&] { return m_pWindow->GetDateColumn(last) == YWS_ID_NONE; }));
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));
    ASSERT_TRUE(f.owner->DeleteSession(second));
    EXPECT_TRUE(Settles([&] { return CellOf(grid, m_pWindow->GetStudentRow(f.ida), m_pWindow->GetDateColumn(later)) == L"--"; }));
    EXPECT_NE(m_pWindow->GetDateColumn(day), YWS_ID_NONE);
    EXPECT_EQ(ItemTexts(m_pWindow->GetDateDropDown()).size(), 3u) << "the placeholder, 2 and 9 March";
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));

    // The session shown deleted: one build, of its day.
    m_pWindow->SelectView(f.owner, &day, extra, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 4);
    builds = m_pWindow->GetViewBuildCount();
    ASSERT_TRUE(f.owner->DeleteSession(extra));
    EXPECT_TRUE(Settles([&] { return m_pWindow->GetViewLevel() == 3; }));
    EXPECT_EQ(m_pWindow->GetViewBuildCount(), builds + 1);
    EXPECT_EQ(m_pWindow->GetSessionColumn(extra), YWS_ID_NONE);
    EXPECT_NE(m_pWindow->GetSessionColumn(f.session), YWS_ID_NONE);
    EXPECT_EQ(ItemTexts(m_pWindow->GetSessionDropDown()).size(), 2u) << "the placeholder and Test";
    builds = m_pWindow->GetViewBuildCount();
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));

    // The teacher's own deletions: the day, the session and the class go
    // cell by cell, and so do the model's announcements of them after.
    m_pWindow->SetConfirmDeleteHook([](const std::wstring&) { return YWS_RESULT_OK; });
    int32_t renames = 0;
    const auto sync = [&] {
        const std::wstring name = L"rows " + std::to_wstring(3 + renames++);
        EXPECT_TRUE(f.owner->SetName(name.c_str()));
        return Settles([&] { return listed(name); });
    };
    YDKPtr<YVMSession> fourth, fifth;
    ASSERT_TRUE(f.owner->CreateSession(L"Fourth", 0, last, &fourth));
    ASSERT_TRUE(f.owner->CreateSession(L"Fifth", 0, gradebooktest::FirstDay(11), &fifth));
    m_pWindow->SelectView(f.owner, nullptr, nullptr, true, false);
    ASSERT_TRUE(sync());
    builds = m_pWindow->GetViewBuildCount();
    for (const YOS_SYSTEM_TIME& gone : {last, later})
    {
        ASSERT_NE(m_pWindow->GetDateColumn(gone), YWS_ID_NONE);
        grid.ClearSelection();
        grid.SelectColumn(m_pWindow->GetDateColumn(gone), true);
        m_pWindow->DeleteSelection();
        EXPECT_EQ(m_pWindow->GetDateColumn(gone), YWS_ID_NONE);
        ASSERT_TRUE(sync());
        EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));
    }
    EXPECT_EQ(YSAAttendanceDatesOf(f.owner).size(), 1u) << "9 March's attendance cleared";
    EXPECT_EQ(ItemTexts(m_pWindow->GetDateDropDown()).size(), 2u);
    m_pWindow->SelectView(f.owner, &day, nullptr, true, false);
    builds = m_pWindow->GetViewBuildCount();
    grid.SelectColumn(m_pWindow->GetSessionColumn(fifth), true);
    m_pWindow->DeleteSelection();
    EXPECT_EQ(m_pWindow->GetSessionColumn(fifth), YWS_ID_NONE);
    EXPECT_EQ(ItemTexts(m_pWindow->GetSessionDropDown()).size(), 2u);
    ASSERT_TRUE(sync());
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));
    YDKPtr<YVMClass> doomed;
    ASSERT_TRUE(Manager()->CreateClass(L"rows doomed", 0, &doomed));
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    ASSERT_TRUE(Settles([&] { return m_pWindow->GetClassRow(doomed) != YWS_ID_NONE; }));
    builds = m_pWindow->GetViewBuildCount();
    grid.SelectRow(m_pWindow->GetClassRow(doomed), true);
    m_pWindow->DeleteSelection();
    EXPECT_EQ(m_pWindow->GetClassRow(doomed), YWS_ID_NONE);
    EXPECT_FALSE(listed(L"rows doomed"));
    ASSERT_TRUE(sync());
    EXPECT_TRUE(InPlaceAsABuild(m_pWindow, &builds));
    Manager()->DeleteStudent(f.ida);
    Manager()->DeleteStudent(f.jan);
}

// A chosen handset a classmate holds: the classmate moves to the next free one.
TEST_F(GradebookWindowTest, AChosenHandsetMovesTheClassmateToTheNextFreeOne)
{
    EditFixture f = MakeEditFixture(L"handsets");
    YDKPtr<YVMStudent> kim;
    ASSERT_TRUE(Manager()->CreateStudent(L"Kim", L"", L"Three", 0, &kim));
    ASSERT_TRUE(f.owner->AddStudent(kim));
    ASSERT_TRUE(f.owner->SetHandsetID(f.ida, 0));
    ASSERT_TRUE(f.owner->SetHandsetID(f.jan, 1));
    ASSERT_TRUE(f.owner->SetHandsetID(kim, -1));
    const auto handset = [&](YVMStudent* student) {
        int32_t id = -5;
        return f.owner->GetHandsetID(student, &id) ? id : -5;
    };
    YSAAssignHandset(f.owner, kim, 1);
    EXPECT_EQ(handset(kim), 1);
    EXPECT_EQ(handset(f.jan), 2) << "the next free id";
    EXPECT_EQ(handset(f.ida), 0);
    // Automatic: one held is kept; none held takes the next free.
    YSAAssignHandset(f.owner, kim, -1);
    EXPECT_EQ(handset(kim), 1);
    ASSERT_TRUE(f.owner->SetHandsetID(f.ida, -1));
    YSAAssignHandset(f.owner, f.ida, -1);
    EXPECT_EQ(handset(f.ida), 0);
    // Its own handset again changes nobody.
    YSAAssignHandset(f.owner, kim, 1);
    EXPECT_EQ(handset(kim), 1);
    EXPECT_EQ(handset(f.jan), 2);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CLASS_STUDENT WHERE ClassID=" + std::to_string(f.owner->GetID()) +
                  " GROUP BY HandsetID HAVING COUNT(*) > 1"),
              "");
    for (YVMStudent* student : {f.ida.Get(), f.jan.Get(), kim.Get()})
        f.owner->RemoveStudent(student);
    Manager()->DeleteClass(f.owner);
    for (YVMStudent* student : {f.ida.Get(), f.jan.Get(), kim.Get()})
        Manager()->DeleteStudent(student);
}

// The archive import's window side: the serializer on the processing thread,
// every status text and message box on the GTK thread (this one).
class GradebookImportTest : public GradebookWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Open()->IsValid());
        m_pWindow->SetStatusTextHook([this](const std::wstring& text) {
            m_texts.push_back(text);
            m_offThread = m_offThread || std::this_thread::get_id() != m_gtk;
            m_disabledSeen = m_disabledSeen || !m_pWindow->GetMainWindow()->IsEnabled();
        });
        m_pWindow->SetMessageBoxHook([this](const std::wstring& caption, const std::wstring& text) {
            m_boxes.push_back(caption + L": " + text);
            m_offThread = m_offThread || std::this_thread::get_id() != m_gtk;
        });
        m_folder = std::string(std::getenv("HOME")) + "/import-test";
        ::mkdir(m_folder.c_str(), 0700);
    }
    void TearDown() override
    {
        for (const YDKPtr<YVMClass>& owner : YSAClassesOf(Manager()))
        {
            std::wstring name;
            if (YSAClassName(owner, &name) && name.find(L'[') != std::wstring::npos)
                m_pWindow->DeleteClass(owner);
        }
        GradebookWindowTest::TearDown();
    }
    std::string ExportArchive(const std::string& name, const std::vector<std::wstring>& classes)
    {
        YDKPtr<YVMSerializer> serializer;
        EXPECT_TRUE(m_pWindow->GetSerializerByType(YVM_ARCHIVE_TYPE, serializer));
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (const std::wstring& owner : classes)
            list->AddTail(ClassNamed(owner).Get());
        const std::string path = m_folder + "/" + name;
        EXPECT_EQ(serializer->Export(list, YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr), YVM_SERIALIZE_DONE);
        return path;
    }
    // Runs an import to its end, the GTK thread serving it meanwhile.
    bool Import(const std::string& path)
    {
        m_pWindow->ImportClasses(YDKFromUTF8(path.c_str()).c_str());
        return PumpUntil([&] { return !m_pWindow->GetEventManager()->IsProcessing(); }, std::chrono::seconds(60));
    }
    size_t ClassItems() const { return m_pWindow->GetClassDropDown()->GetItemCount(); }
    std::thread::id m_gtk = std::this_thread::get_id();
    std::vector<std::wstring> m_texts, m_boxes;
    bool m_offThread = false, m_disabledSeen = false;
    std::string m_folder;
};

TEST_F(GradebookImportTest, AnArchiveOfTwoClassesImportsTwiceUnderFreeNamesWithProgress)
{
    const std::string path = ExportArchive("two.YVA", {L"apple", L"Banana"});
    const size_t items = ClassItems();
    const std::string students = Sql("SELECT COUNT(*) FROM STUDENT");
    ASSERT_TRUE(Import(path));
    EXPECT_FALSE(ClassNamed(L"apple[1]").IsNull());
    EXPECT_FALSE(ClassNamed(L"Banana[1]").IsNull());
    EXPECT_EQ(ClassItems(), items + 2);
    EXPECT_TRUE(m_pWindow->GetMainWindow()->IsEnabled());
    EXPECT_TRUE(m_disabledSeen);
    EXPECT_FALSE(m_offThread);
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_FALSE(m_texts.empty());
    EXPECT_EQ(m_texts.back(), L"");
    bool percent = false;
    for (const std::wstring& text : m_texts)
        percent = percent || (text.rfind(L"Importing classes... ", 0) == 0 && text.back() == L'%');
    EXPECT_TRUE(percent);
    EXPECT_EQ(m_pWindow->GetProgressKind(), 0);
    // Again: new names, and the students again as new students.
    ASSERT_TRUE(Import(path));
    EXPECT_FALSE(ClassNamed(L"apple[2]").IsNull());
    EXPECT_EQ(ClassItems(), items + 4);
    EXPECT_GT(std::stoi(Sql("SELECT COUNT(*) FROM STUDENT")), std::stoi(students));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CLASS_STUDENT m JOIN CLASS c ON c.ID = m.ClassID WHERE c.Name = 'apple[2]'"),
              Sql("SELECT COUNT(*) FROM CLASS_STUDENT m JOIN CLASS c ON c.ID = m.ClassID WHERE c.Name = 'apple'"));
}

// An archive whose class name is longer than the gradebook keeps comes in
// cut, and the one message about it is shown on the GTK thread while the
// import runs on the processing thread.
TEST_F(GradebookImportTest, AnArchiveOfAnOverLongClassNameComesInCutWithOneMessage)
{
    YDKPtr<YVMClass> banana = ClassNamed(L"Banana");
    const std::wstring longName(300, L'b');
    ASSERT_TRUE(banana->SetName(longName.c_str()));
    const std::string path = ExportArchive("long.yva", {longName});
    ASSERT_TRUE(banana->SetName(L"Banana"));
    ASSERT_TRUE(Import(path));
    EXPECT_FALSE(ClassNamed(std::wstring(250, L'b')).IsNull());
    EXPECT_EQ(m_boxes, (std::vector<std::wstring>{L"Import: Some names or texts of the file were longer than the "
                                                  L"gradebook keeps and were shortened (1 in all): names to 250 "
                                                  L"characters, questions and typed answers to 500."}));
    EXPECT_FALSE(m_offThread);
    m_pWindow->DeleteClass(ClassNamed(std::wstring(250, L'b')));
}

// An archive named while another import runs (a later launch) is imported
// after it, not dropped.
TEST_F(GradebookImportTest, AnArchiveNamedDuringAnImportIsImportedAfterIt)
{
    const std::string first = ExportArchive("first.yva", {L"apple"});
    const std::string second = ExportArchive("second.yva", {L"Banana"});
    const size_t items = ClassItems();
    m_pWindow->ImportClasses(YDKFromUTF8(first.c_str()).c_str());
    ASSERT_TRUE(m_pWindow->GetEventManager()->IsProcessing());
    m_pWindow->ImportClasses(YDKFromUTF8(second.c_str()).c_str());
    EXPECT_EQ(m_pWindow->GetWaitingImportCount(), 1u);
    ASSERT_TRUE(PumpUntil(
        [&] { return m_pWindow->GetWaitingImportCount() == 0 && !m_pWindow->GetEventManager()->IsProcessing(); },
        std::chrono::seconds(60)));
    EXPECT_FALSE(ClassNamed(L"apple[1]").IsNull());
    EXPECT_FALSE(ClassNamed(L"Banana[1]").IsNull());
    EXPECT_EQ(ClassItems(), items + 2);
    EXPECT_TRUE(m_pWindow->GetMainWindow()->IsEnabled());
    EXPECT_TRUE(m_boxes.empty());
}

// The vote model's progress event (group 5, code 0) as the window's
// dispatcher gets it: the title of the running operation and the percent in
// the status bar, nothing for another kind or operation or a short record;
// the view is not touched.
TEST_F(GradebookImportTest, ProgressEventsShowTheRunningOperationsTitleAndPercent)
{
    const uint32_t type = g_oEventFactory->RegisterEventType(&YVM_EVENT_TYPE);
    const auto post = [&](int32_t kind, int32_t percentage, uint32_t size = sizeof(YVM_PROGRESS_RECORD)) {
        YVM_PROGRESS_RECORD record{};
        record.size = size;
        record.id = YOSMakeEventId(type, YVM_GROUP_PROGRESS, 0);
        record.accessor = &YOSEventValueAccessor;
        record.kind = kind;
        record.percentage = percentage;
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(reinterpret_cast<const YOS_EVENT_RECORD*>(&record), &event));
        m_pWindow->OnEvent(event);
    };
    struct Case
    {
        int32_t operation, kind, percentage;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {1, YVM_PROGRESS_IMPORT, 0, L"Importing classes..."},
        {1, YVM_PROGRESS_IMPORT, 40, L"Importing classes... 40 %"},
        {2, YVM_PROGRESS_IMPORT, 100, L"Importing students... 100 %"},
        {1, YVM_PROGRESS_EXPORT, 5, L"Exporting classes... 5 %"},
        {2, YVM_PROGRESS_EXPORT, 0, L"Exporting students..."},
        {3, YVM_PROGRESS_EXPORT, 60, L"Generating the report... 60 %"},
        // No title: the text is emptied.
        {3, YVM_PROGRESS_IMPORT, 10, L""},
        {0, YVM_PROGRESS_EXPORT, 10, L""},
        {1, 7, 10, L""},
    };
    const uint32_t builds = m_pWindow->GetViewBuildCount();
    for (const Case& c : cases)
    {
        m_pWindow->SetProgressKind(c.operation);
        m_texts.clear();
        post(c.kind, c.percentage);
        EXPECT_EQ(m_texts, std::vector<std::wstring>{c.shown}) << c.operation << " " << c.kind << " " << c.percentage;
    }
    // The same text again is not written again; a short record is ignored.
    m_pWindow->SetProgressKind(1);
    post(YVM_PROGRESS_IMPORT, 50);
    m_texts.clear();
    post(YVM_PROGRESS_IMPORT, 50);
    post(YVM_PROGRESS_IMPORT, 70, offsetof(YVM_PROGRESS_RECORD, percentage));
    EXPECT_TRUE(m_texts.empty());
    // Once an operation has emptied the status bar, the next one's first
    // text shows although it equals the last one.
    m_pWindow->SetStatusText(L"");
    m_texts.clear();
    post(YVM_PROGRESS_IMPORT, 50);
    EXPECT_EQ(m_texts, std::vector<std::wstring>{L"Importing classes... 50 %"});
    m_pWindow->SetProgressKind(0);
    m_pWindow->SetStatusText(L"");
    EXPECT_EQ(m_pWindow->GetViewBuildCount(), builds);
}

TEST_F(GradebookImportTest, ABadArchiveGivesTheMessageAndOtherFilesAreIgnored)
{
    const size_t items = ClassItems();
    const std::string bad = m_folder + "/bad.yva";
    FILE* file = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not an archive", file);
    std::fclose(file);
    ASSERT_TRUE(Import(bad));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"Import: The file is not a gradebook file.");
    EXPECT_FALSE(m_offThread);
    EXPECT_EQ(ClassItems(), items);
    EXPECT_TRUE(m_pWindow->GetMainWindow()->IsEnabled());
    // Another extension, a missing file: nothing, no message.
    const std::string zip = ExportArchive("two.zip", {L"apple"});
    ASSERT_TRUE(Import(zip));
    ASSERT_TRUE(Import(m_folder + "/missing.yva"));
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(ClassItems(), items);
    EXPECT_TRUE(ClassNamed(L"apple[1]").IsNull());
}

// Exports with the kind chooser answered by a hook and a scripted save
// dialog; the files are read back by Python's csv module and zipfile.
class GradebookExportTest : public GradebookImportTest
{
protected:
    void SetUp() override
    {
        GradebookImportTest::SetUp();
        m_pWindow->SetExportDialogHooks(
            [this](const std::vector<YSA_EXPORT_KIND>& kinds) {
                m_offered.clear();
                for (const YSA_EXPORT_KIND& kind : kinds)
                    m_offered.push_back(kind.name);
                return m_choice;
            },
            [this] { return Scripted(); });
    }
    // A file dialog answering with the folder, name, filter and result set.
    YDKPtr<YWSFileDialog> Scripted()
    {
        m_dialog.Attach(new ScriptedFileDialog());
        m_dialog->folder = YDKFromUTF8((m_folder + "/").c_str());
        m_dialog->name = m_name;
        m_dialog->selectedFilter = m_filter;
        m_dialog->result = m_result;
        return YDKPtr<YWSFileDialog>(m_dialog.Get());
    }
    // The export of that kind, with the row, file name and filter chosen.
    void Export(uint32_t kind, const std::wstring& row, const std::wstring& name, uint32_t filter)
    {
        m_choice = row;
        m_name = name;
        m_filter = filter;
        m_dialog = nullptr;
        m_pWindow->Export(kind);
    }
    std::vector<std::wstring> Names(uint32_t kind)
    {
        std::vector<std::wstring> names;
        for (const YSA_EXPORT_KIND& found : m_pWindow->CollectExportKinds(kind))
            names.push_back(found.name + L":" + std::to_wstring(found.serializers.size()));
        return names;
    }
    std::string Python(const std::string& script, const std::string& file)
    {
        return Output(GRADEBOOK_PYTHON " -c \"" + script + "\" '" + m_folder + "/" + file + "' 2>&1");
    }
    std::wstring m_choice;
    std::wstring m_name;
    uint32_t m_filter = 0;
    uint32_t m_result = YWS_RESULT_OK;
    std::vector<std::wstring> m_offered;
    YDKPtr<ScriptedFileDialog> m_dialog;
};

TEST_F(GradebookExportTest, TheRowsFollowTheObjectKindAndTheClassesSessions)
{
    YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    YDKPtr<YVMClass> banana = ClassNamed(L"Banana");
    ASSERT_TRUE(YSASessionsOf(banana).empty());
    m_pWindow->SelectView(banana, nullptr, nullptr, true, false);
    // Rows come in the registry's order of type names.
    const std::vector<std::wstring> plain = {L"Class results:2", L"Gradebook archive:1"};
    EXPECT_EQ(Names(YSAGradebookWindow::kExportClass), plain);
    m_pWindow->SelectView(apple, nullptr, nullptr, true, false);
    std::vector<std::wstring> withSessions = plain;
    withSessions.push_back(L"Class session results:2");
    EXPECT_EQ(Names(YSAGradebookWindow::kExportClass), withSessions);
    EXPECT_EQ(Names(YSAGradebookWindow::kExportStudents), (std::vector<std::wstring>{L"Student list:2"}));
    EXPECT_EQ(Names(YSAGradebookWindow::kExportSession), (std::vector<std::wstring>{L"Session results:2"}));
    EXPECT_TRUE(Names(7).empty());

    // A cancelled chooser or save dialog writes nothing and asks nothing.
    Export(YSAGradebookWindow::kExportClass, L"", L"none.csv", 0);
    EXPECT_EQ(m_offered, (std::vector<std::wstring>{L"Class results", L"Gradebook archive", L"Class session results"}));
    EXPECT_TRUE(m_dialog.IsNull());
    m_result = YWS_RESULT_CANCEL;
    Export(YSAGradebookWindow::kExportClass, L"Class results", L"none.csv", 0);
    ASSERT_FALSE(m_dialog.IsNull());
    EXPECT_EQ(Output("ls '" + m_folder + "' | grep -c none"), "0");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(GradebookExportTest, TheShownFilterPicksTheSerializerAndTheFilesReadBack)
{
    YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    m_pWindow->SelectView(apple, nullptr, nullptr, true, false);
    // Class results as text, the name typed without extension: the text
    // type's is added.
    Export(YSAGradebookWindow::kExportClass, L"Class results", L"results", 1);
    ASSERT_FALSE(m_dialog.IsNull());
    ASSERT_EQ(m_dialog->filters.size(), 2u);
    EXPECT_EQ(m_dialog->filters[0].second, (std::vector<std::wstring>{L"csv"}));
    EXPECT_EQ(m_dialog->filters[1].second, (std::vector<std::wstring>{L"txt"}));
    EXPECT_EQ(YDKToUTF8(m_pWindow->GetLastPath().c_str()), m_folder + "/");
    EXPECT_EQ(::access((m_folder + "/results.txt").c_str(), R_OK), 0);
    EXPECT_NE(::access((m_folder + "/results").c_str(), F_OK), 0);
    // The same row under the CSV filter writes CSV: csv reads the same rows
    // from both, the class name first. A name ending in the type's own
    // extension, in any letter case, keeps it.
    Export(YSAGradebookWindow::kExportClass, L"Class results", L"results.csv", 0);
    Export(YSAGradebookWindow::kExportClass, L"Class results", L"upper.CSV", 0);
    EXPECT_EQ(::access((m_folder + "/upper.CSV").c_str(), R_OK), 0);
    EXPECT_EQ(Output(GRADEBOOK_PYTHON " " GRADEBOOK_EXPORT_CHECK " '" + m_folder + "/results.csv' '" + m_folder +
                     "/results.txt' && echo same"),
              "same");
    // A bare name whose completed one exists (which the dialog never saw) is
    // asked about first: no keeps the file and offers the dialog again with
    // the completed name; yes replaces it.
    std::vector<std::wstring> asked;
    bool replace = false;
    m_pWindow->SetQuestionHook([&](const std::wstring& question) {
        asked.push_back(question);
        if (!replace)
            m_dialog->result = YWS_RESULT_CANCEL;
        return replace;
    });
    std::ofstream(m_folder + "/results.csv", std::ios::binary | std::ios::trunc) << "old";
    Export(YSAGradebookWindow::kExportClass, L"Class results", L"results", 0);
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"A file named \"results.csv\" exists already. Do you want to "
                                                L"replace it?"}));
    EXPECT_EQ(m_dialog->proposed, L"results.csv");
    EXPECT_EQ(Python("import sys; print(open(sys.argv[1]).read())", "results.csv"), "old");
    replace = true;
    Export(YSAGradebookWindow::kExportClass, L"Class results", L"results", 0);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(Output(GRADEBOOK_PYTHON " " GRADEBOOK_EXPORT_CHECK " '" + m_folder + "/results.csv' '" + m_folder +
                     "/results.txt' && echo same"),
              "same");
    m_pWindow->SetQuestionHook(nullptr);
    EXPECT_EQ(Python("import csv, sys; rows = list(csv.reader(open(sys.argv[1], encoding='utf-8'))); "
                     "print(rows[0], rows[2][:3], rows[3][:2], len(rows))",
                     "results.csv"),
              "['apple'] ['First Name', 'Last Name', 'Student ID'] ['Anna', 'Smith'] 7");
    // Students: the whole class, whatever the grid selects, with progress.
    m_texts.clear();
    Export(YSAGradebookWindow::kExportStudents, L"Student list", L"students.csv", 0);
    EXPECT_EQ(Python("import csv, sys; rows = list(csv.reader(open(sys.argv[1], encoding='utf-8'))); "
                     "print(len(rows) - 1, sorted(r[3] for r in rows[1:]))",
                     "students.csv"),
              "4 ['Carlsen', 'Jones', 'Kim', 'Smith']");
    bool progress = false;
    for (const std::wstring& text : m_texts)
        progress = progress || text.rfind(L"Exporting students...", 0) == 0;
    EXPECT_TRUE(progress);
    ASSERT_FALSE(m_texts.empty());
    EXPECT_EQ(m_texts.back(), L"");
    // The archive, read by zipfile.
    Export(YSAGradebookWindow::kExportClass, L"Gradebook archive", L"apple.yva", 0);
    EXPECT_EQ(Python("import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).testzip(), "
                     "'apple' in zipfile.ZipFile(sys.argv[1]).read('data.xml').decode('utf-16'))",
                     "apple.yva"),
              "None True");
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_pWindow->GetProgressKind(), 0);
    // A folder that cannot take the file: the box, nothing written.
    m_name = L"";
    Export(YSAGradebookWindow::kExportClass, L"Gradebook archive", L"missing/apple.yva", 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], L"Export: The file cannot be opened.");
    // A filter index the dialog did not offer exports nothing.
    Export(YSAGradebookWindow::kExportClass, L"Class results", L"odd.csv", 5);
    EXPECT_EQ(Output("ls '" + m_folder + "' | grep -c odd"), "0");
    EXPECT_FALSE(m_offThread);
}

// Reports: packages the test puts into the user's "reports" folder beside
// the installation's samples, and the reports written from them.
class GradebookReportTest : public GradebookImportTest
{
protected:
    void SetUp() override
    {
        GradebookImportTest::SetUp();
        YDKPtr<YOSFileSystem> files;
        YDKPtr<YOSString> folder;
        ASSERT_TRUE(g_oSystem->GetFileSystem(&files) && files->ChangeDirectory(YOS_FOLDER_USER) &&
                    files->GetCurrentDirectory(&folder));
        m_reports = YDKToUTF8(folder->GetBuffer()) + "/reports";
        ASSERT_EQ(std::system(("rm -rf '" + m_reports + "' && mkdir -p '" + m_reports + "'").c_str()), 0);
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + m_reports + "'").c_str());
        GradebookImportTest::TearDown();
    }
    // A package of that descriptor (python's zipfile writes report.yrr).
    void Package(const std::string& name, const std::string& descriptor, const std::string& templateText = "<p/>")
    {
        const std::string folder = m_reports + "/" + name;
        ::mkdir(folder.c_str(), 0755);
        std::FILE* file = std::fopen((folder + "/report.xml.in").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(descriptor.data(), 1, descriptor.size(), file);
        std::fclose(file);
        ASSERT_EQ(Output("cd '" + folder + "' && " GRADEBOOK_PYTHON " -c \"import zipfile; z = zipfile.ZipFile('report.yrr', 'w'); "
                         "z.write('report.xml.in', 'report.xml'); z.close()\" && rm report.xml.in && echo made"),
                  "made");
        file = std::fopen((folder + "/template.html").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(templateText.data(), 1, templateText.size(), file);
        std::fclose(file);
    }
    static std::string Report(const std::string& type, const std::string& data, const std::string& name)
    {
        return "<REPORT TYPE=\"" + type + "\" DATA=\"" + data + "\"><NAME><![CDATA[" + name +
               "]]></NAME><DESCRIPTION><![CDATA[" + name + " text]]></DESCRIPTION></REPORT>";
    }
    std::vector<std::string> Names(uint32_t mask)
    {
        std::vector<std::string> names;
        for (const YSA_REPORT_INFO& report : YSAFindInstalledReports(mask))
            names.push_back(YDKToUTF8(report.name.c_str()) + ":" + std::to_string(report.objectType));
        return names;
    }
    std::string m_reports;
};

TEST_F(GradebookReportTest, PackagesAreListedByMaskAndRefusedWhenBrokenOrTooLarge)
{
    // The samples alone: a class report without and with a session.
    EXPECT_EQ(Names(0x210), (std::vector<std::string>{"Class students:528"}));
    EXPECT_EQ(Names(0x610), (std::vector<std::string>{"Class sessions:1040", "Class students:528"}));
    EXPECT_EQ(Names(0x120), (std::vector<std::string>{"Student results:288"}));
    // A package of the user's: the string table's texts, a key it lacks and
    // a session subject are left out; its folder name hides the sample's.
    Package("class_students",
            "<RESOURCE>" + Report("CLASS", "STUDENT", "STR_MINE") + Report("CLASS", "STUDENT", "STR_MISSING") +
                Report("SESSION", "STUDENT", "STR_MINE") + Report("Class", "STUDENT", "STR_MINE") +
                "<STRINGTABLE><STRING NAME=\"STR_MINE\">Mine</STRING><STRING NAME=\"STR_MINE text\">x</STRING>"
                "</STRINGTABLE></RESOURCE>");
    // No string table: the texts as written.
    Package("plain", "<R>" + Report("CLASS", "SESSION", "Plain") + "</R>");
    // Not listed: no REPORT, a descriptor that does not parse, one of 2 MiB.
    Package("empty", "<RESOURCE/>");
    Package("broken", "<RESOURCE><REPORT");
    Package("huge", "<RESOURCE>" + Report("CLASS", "STUDENT", "Huge") + "<!--" + std::string(2 << 20, 'x') +
                        "--></RESOURCE>");
    EXPECT_EQ(Names(0x210), (std::vector<std::string>{"Mine:528"}));
    EXPECT_EQ(Names(0x610), (std::vector<std::string>{"Mine:528", "Plain:1040", "Class sessions:1040"}));
    // The reader keeps what a mask allows; the gradebook's masks never hold
    // the session subject (checked with its commands).
    EXPECT_EQ(Names(0x240), (std::vector<std::string>{"Mine:576"}));
    // A template above 16 MiB keeps its package off the list.
    std::FILE* file = std::fopen((m_reports + "/plain/data.html").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, long(YSA_REPORT_MAX_TEMPLATE), SEEK_SET), 0);
    std::fputc('x', file);
    std::fclose(file);
    EXPECT_EQ(Names(0x610), (std::vector<std::string>{"Mine:528", "Class sessions:1040"}));
}

TEST_F(GradebookReportTest, ReportsGoToTheFirstFreeNumberAndNamesStayText)
{
    YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    YDKPtr<YVMStudent> bold;
    ASSERT_TRUE(Manager()->CreateStudent(L"<b>x</b>", L"", L"Bold & Co", 0, &bold));
    ASSERT_TRUE(apple->AddStudent(bold));
    std::vector<std::wstring> shown;
    std::vector<std::string> offered;
    std::string wanted = "Class students";
    m_pWindow->SetReportHooks(
        [&](const std::vector<YSA_REPORT_INFO>& reports) {
            offered.clear();
            int index = -1;
            for (size_t i = 0; i < reports.size(); ++i)
            {
                offered.push_back(YDKToUTF8(reports[i].name.c_str()));
                if (offered.back() == wanted)
                    index = int(i);
            }
            return index;
        },
        [&](const std::wstring& path) { shown.push_back(path); });
    m_pWindow->SelectView(apple, nullptr, nullptr, true, false);
    const std::string first = YDKToUTF8(m_pWindow->GenerateReport(YSAGradebookWindow::kExportClass).c_str());
    EXPECT_EQ(offered, (std::vector<std::string>{"Class students"}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(YDKToUTF8(shown[0].c_str()), first);
    ASSERT_GT(first.size(), 20u);
    EXPECT_EQ(first.substr(first.rfind('/') + 1), "yorel_report_0.html");
    struct stat info{};
    ASSERT_EQ(::stat(first.substr(0, first.rfind('/')).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(Output(GRADEBOOK_PYTHON " " GRADEBOOK_REPORT_CHECK " '" + first + "' 2>&1 && echo passed"), "passed");
    // html.parser reads the class and every student as text.
    EXPECT_EQ(Output(GRADEBOOK_PYTHON " -c \"import html.parser, sys\n"
                     "class P(html.parser.HTMLParser):\n"
                     "    text = ''\n"
                     "    bold = False\n"
                     "    def handle_data(self, d): P.text += d\n"
                     "    def handle_starttag(self, t, a): P.bold = P.bold or t == 'b'\n"
                     "P().feed(open(sys.argv[1], encoding='utf-16').read())\n"
                     "print(all(n in P.text for n in ['apple', 'Smith', 'Jones', 'Carlsen', 'Kim', '<b>x</b>']), P.bold)"
                     "\" '" + first + "'"),
              "True False");
    // The next report of the run, of another kind, takes the next number.
    EXPECT_EQ(m_pWindow->ReportMask(YSAGradebookWindow::kExportClass), 0x210u);
    const YOS_SYSTEM_TIME day = gradebooktest::FirstDay();
    m_pWindow->SelectView(apple, &day, YSASessionsOf(apple).front(), true, false);
    EXPECT_EQ(m_pWindow->ReportMask(YSAGradebookWindow::kExportClass), 0x610u);
    wanted = "Class sessions";
    const std::string second = YDKToUTF8(m_pWindow->GenerateReport(YSAGradebookWindow::kExportClass).c_str());
    EXPECT_EQ(offered, (std::vector<std::string>{"Class sessions", "Class students"}));
    EXPECT_EQ(second.substr(second.rfind('/') + 1), "yorel_report_1.html");
    EXPECT_EQ(Output(GRADEBOOK_PYTHON " " GRADEBOOK_REPORT_CHECK " '" + second + "' 2>&1 && echo passed"), "passed");
    EXPECT_EQ(shown.size(), 2u);
    // A student report: the open class's results of the selected student.
    m_pWindow->SelectView(apple, nullptr, nullptr, true, false);
    const uint16_t anna = m_pWindow->GetStudentRow(StudentNamed(apple, L"Smith"));
    m_pWindow->GetGridWindow()->GetGrid().SelectRow(anna, true);
    m_pWindow->OnRowSelected(m_pWindow->GetGridWindow()->GetWindow(), anna);
    EXPECT_EQ(m_pWindow->ReportMask(YSAGradebookWindow::kExportStudents), 0x120u);
    wanted = "Student results";
    const std::string third = YDKToUTF8(m_pWindow->GenerateReport(YSAGradebookWindow::kExportStudents).c_str());
    EXPECT_EQ(offered, (std::vector<std::string>{"Student results"}));
    EXPECT_EQ(third.substr(third.rfind('/') + 1), "yorel_report_2.html");
    EXPECT_EQ(Output(GRADEBOOK_PYTHON " " GRADEBOOK_REPORT_CHECK " '" + third + "' 2>&1 && echo passed"), "passed");
    EXPECT_EQ(Output(GRADEBOOK_PYTHON " -c \"import sys; t = open(sys.argv[1], encoding='utf-16').read(); "
                     "print('Anna' in t, 'apple' in t)\" '" + third + "'"),
              "True True");
    // Cancelled: nothing written, nothing shown.
    wanted = "none";
    EXPECT_EQ(m_pWindow->GenerateReport(YSAGradebookWindow::kExportClass), L"");
    EXPECT_EQ(shown.size(), 3u);
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    m_pWindow->RemoveStudentFromClass(bold, apple);
}

TEST_F(GradebookExportTest, StudentListsComeIntoTheSelectedClassAndTheDialogsOfferOnlyTheirSerializers)
{
    m_pWindow->SetOpenDialogHook([this] { return Scripted(); });
    YDKPtr<YVMClass> apple = ClassNamed(L"apple");
    YDKPtr<YVMClass> cherry = ClassNamed(L"cherry");
    m_pWindow->SelectView(apple, nullptr, nullptr, true, false);
    Export(YSAGradebookWindow::kExportStudents, L"Student list", L"list.csv", 0);
    const auto members = [&] { return YSAStudentsOf(cherry).size(); };
    const size_t before = members();
    std::set<int32_t> original;
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(cherry))
        original.insert(student->GetID());
    m_pWindow->SelectView(cherry, nullptr, nullptr, true, false);
    m_texts.clear();
    m_name = L"list.csv";
    m_pWindow->ImportStudents();
    ASSERT_FALSE(m_dialog.IsNull());
    ASSERT_EQ(m_dialog->filters.size(), 2u);
    EXPECT_EQ(m_dialog->filters[0].second, (std::vector<std::wstring>{L"csv"}));
    EXPECT_EQ(m_dialog->filters[1].second, (std::vector<std::wstring>{L"txt"}));
    EXPECT_EQ(members(), before + 4);
    bool progress = false;
    for (const std::wstring& text : m_texts)
        progress = progress || text.rfind(L"Importing students...", 0) == 0;
    EXPECT_TRUE(progress);
    EXPECT_EQ(m_texts.back(), L"");
    // Twice: the students twice, as new students.
    m_pWindow->ImportStudents();
    EXPECT_EQ(members(), before + 8);
    // Another extension: ignored without a message.
    m_name = L"list.doc";
    m_pWindow->ImportStudents();
    EXPECT_EQ(members(), before + 8);
    EXPECT_TRUE(m_boxes.empty());
    // The archive import's dialog offers the archive only; cancelled, it
    // changes nothing, not even the folder kept.
    m_pWindow->SaveLastPath(L"");
    m_result = YWS_RESULT_CANCEL;
    const size_t items = ClassItems();
    m_pWindow->ImportClasses(L"");
    ASSERT_EQ(m_dialog->filters.size(), 1u);
    EXPECT_EQ(m_dialog->filters[0].second, (std::vector<std::wstring>{L"yva"}));
    EXPECT_EQ(ClassItems(), items);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CLASS WHERE Name LIKE 'cherry%'"), "1");
    // The class's own students stay; the imported ones go.
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(cherry))
        if (original.count(student->GetID()) == 0)
            m_pWindow->RemoveStudentFromClass(student, cherry);
    EXPECT_EQ(members(), before);
}

// A list whose names are longer than the gradebook keeps: they come in cut,
// and one message says how many were.
TEST_F(GradebookExportTest, AListOfOverLongNamesComesInCutWithOneMessage)
{
    m_pWindow->SetOpenDialogHook([this] { return Scripted(); });
    YDKPtr<YVMClass> cherry = ClassNamed(L"cherry");
    std::set<int32_t> original;
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(cherry))
        original.insert(student->GetID());
    std::ofstream(m_folder + "/long.csv", std::ios::binary)
        << "FirstName,LastName\r\n" << std::string(1024 * 1024, 'x') << ",Long\r\nShort," << std::string(300, 'y')
        << "\r\n";
    m_pWindow->SelectView(cherry, nullptr, nullptr, true, false);
    m_name = L"long.csv";
    m_boxes.clear();
    m_pWindow->ImportStudents();
    EXPECT_EQ(m_boxes, (std::vector<std::wstring>{L"Import: Some names or texts of the file were longer than the "
                                                  L"gradebook keeps and were shortened (2 in all): names to 250 "
                                                  L"characters, questions and typed answers to 500."}));
    EXPECT_EQ(Sql("SELECT group_concat(length(FirstName) || '/' || length(LastName), ',') FROM STUDENT WHERE "
                  "LastName = 'Long' OR FirstName = 'Short'"),
              "250/4,5/250");
    // A list the gradebook keeps whole says nothing.
    m_boxes.clear();
    m_pWindow->ImportStudents();
    EXPECT_EQ(m_boxes.size(), 1u);
    m_boxes.clear();
    std::ofstream(m_folder + "/long.csv", std::ios::binary) << "FirstName\r\nPlain\r\n";
    m_pWindow->ImportStudents();
    EXPECT_TRUE(m_boxes.empty());
    for (const YDKPtr<YVMStudent>& student : YSAStudentsOf(cherry))
        if (original.count(student->GetID()) == 0)
            m_pWindow->RemoveStudentFromClass(student, cherry);
}

// Opening a class completes its members' missing handset numbers with the
// lowest free ones, all at once; while an activity runs nothing is written
// and the next opening completes them.
TEST_F(GradebookWindowTest, OpeningAClassCompletesMissingHandsetsUnlessAnActivityRuns)
{
    ASSERT_TRUE(Open()->IsValid());
    YDKPtr<YVMClass> owner;
    ASSERT_TRUE(Manager()->CreateClass(L"Handsets", 0, &owner));
    std::vector<YDKPtr<YVMStudent>> members;
    for (const wchar_t* name : {L"One", L"Two", L"Three"})
    {
        YDKPtr<YVMStudent> student;
        ASSERT_TRUE(Manager()->CreateStudent(name, L"", L"Handset", 0, &student));
        ASSERT_TRUE(owner->AddStudent(student));
        members.push_back(student);
    }
    ASSERT_TRUE(owner->SetHandsetID(members[1], 0));
    const std::string numbers = "SELECT group_concat(ifnull(m.HandsetID, '-'), ',') FROM (SELECT m.HandsetID FROM "
                                "CLASS_STUDENT m JOIN STUDENT s ON s.ID = m.StudentID JOIN CLASS c ON c.ID = "
                                "m.ClassID WHERE c.Name = 'Handsets' ORDER BY s.ID) m";
    bool running = true;
    m_pWindow->SetActivityHook([&] { return running; });
    m_pWindow->AddClassToList(owner);
    m_pWindow->SelectView(owner, nullptr, nullptr, true, false);
    EXPECT_EQ(Sql(numbers), "-,0,-");
    // The student shows without a number meanwhile.
    EXPECT_NE(m_pWindow->GetStudentRow(members[0]), YWS_ID_NONE);
    running = false;
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    m_pWindow->SelectView(owner, nullptr, nullptr, true, false);
    EXPECT_EQ(Sql(numbers), "1,0,2");
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    m_pWindow->DeleteClass(owner);
}

// A class of 1,000 students and a session of 199 questions, written behind
// the model's back in one sqlite3 transaction, one of them of a type the
// program does not know: the views build, the unknown question shows no
// letters and no picture, and only 64 students get handset numbers.
TEST_F(GradebookWindowTest, ALargeClassAndAnUnknownQuestionTypeShowWithoutHarm)
{
    const std::string big = "(SELECT ID FROM CLASS WHERE Name = 'Big')";
    const std::string session = "(SELECT ID FROM SESSION WHERE Name = 'Long')";
    ASSERT_EQ(Sql("BEGIN; INSERT INTO CLASS (Name, Hidden) VALUES ('Big', 0); "
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                  "INSERT INTO STUDENT (Hidden, FirstName, LastName) SELECT 0, 'S' || i, printf('Big%04d', i) FROM n; "
                  "INSERT INTO CLASS_STUDENT (ClassID, StudentID) SELECT " + big +
                  ", ID FROM STUDENT WHERE LastName LIKE 'Big%'; "
                  "INSERT INTO SESSION (Type, ClassID, Name, Date) VALUES (0, " + big +
                  ", 'Long', '2026-04-01 09:00:00'); "
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 199) "
                  "INSERT INTO QUESTION (ID, SessionID, Type, Text, CorrectAnswer, Weight) SELECT "
                  "(SELECT ifnull(max(ID), 0) FROM QUESTION) + i, " + session +
                  ", CASE WHEN i = 2 THEN 9 ELSE 1 END, 'Q' || i, 1, 1 FROM n; "
                  "INSERT INTO QUESTION_RESPONSE (QuestionID, StudentID, Response, ResponseTime) SELECT q.ID, s.ID, 1, "
                  "5 FROM QUESTION q, STUDENT s WHERE q.SessionID = " + session +
                  " AND q.Text IN ('Q1', 'Q2') AND s.LastName LIKE 'Big%'; "
                  "INSERT INTO STUDENT_ATTENDANCE (StudentID, Date, ClassID, Attendance) SELECT ID, '2026-04-01', " +
                  big + ", 1 FROM STUDENT WHERE LastName LIKE 'Big%'; COMMIT; SELECT COUNT(*) FROM STUDENT "
                  "WHERE LastName LIKE 'Big%'"),
              "1000");
    ASSERT_TRUE(Open()->IsValid());
    const YDKPtr<YVMClass> owner = ClassNamed(L"Big");
    ASSERT_FALSE(owner.IsNull());
    m_pWindow->SetActivityHook([] { return false; });
    const YDKPtr<YVMSession> quiz = YSASessionsOf(owner).front();
    YOS_SYSTEM_TIME day{};
    ASSERT_TRUE(quiz->GetDate(&day));
    m_pWindow->SelectView(owner, &day, quiz, true, false);
    ASSERT_EQ(m_pWindow->GetViewLevel(), 4);
    YSAGridModel& grid = m_pWindow->GetGridWindow()->GetGrid();
    EXPECT_EQ(Headers(grid).size(), 4u + 199u);
    const uint16_t last = m_pWindow->GetStudentRow(StudentNamed(owner, L"Big1000"));
    ASSERT_NE(last, YWS_ID_NONE);
    const uint16_t known = grid.GetColumnIdAt(5), unknown = grid.GetColumnIdAt(6);
    EXPECT_EQ(Cell(grid, last, known), L"T");
    uint32_t code = 0xFFFF;
    grid.GetCellImage(last, unknown, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(Cell(grid, last, unknown) == L"" || Cell(grid, last, unknown) == L"--") << YDKToUTF8(Cell(grid, last, unknown).c_str());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM CLASS_STUDENT WHERE HandsetID IS NOT NULL AND ClassID = " + big), "64");
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    EXPECT_EQ(Sql("BEGIN; DELETE FROM QUESTION_RESPONSE WHERE QuestionID IN (SELECT ID FROM QUESTION WHERE SessionID "
                  "= " + session + "); DELETE FROM QUESTION WHERE SessionID = " + session +
                  "; DELETE FROM SESSION WHERE Name = 'Long'; DELETE FROM CLASS_STUDENT WHERE ClassID = " + big +
                  "; DELETE FROM STUDENT_ATTENDANCE WHERE ClassID = " + big +
                  "; DELETE FROM STUDENT WHERE LastName LIKE 'Big%'; DELETE FROM CLASS WHERE Name = 'Big'; COMMIT; "
                  "SELECT COUNT(*) FROM STUDENT WHERE LastName LIKE 'Big%'"),
              "0");
}

// Sessions whose date the model cannot read (written behind its back) are
// listed under no date, and each load of the class's dates says so in one
// line naming them all.
TEST_F(GradebookWindowTest, SessionsWithoutAReadableDateAreLoggedOncePerLoad)
{
    ASSERT_EQ(Sql("INSERT INTO CLASS (Name, Hidden) VALUES ('Undated', 0); "
                  "INSERT INTO SESSION (Type, ClassID, Name, Date) SELECT 0, ID, 'Bad one', 'not a day' FROM CLASS "
                  "WHERE Name = 'Undated'; "
                  "INSERT INTO SESSION (Type, ClassID, Name, Date) SELECT 0, ID, 'Bad two', '2026-13-40 09:00:00' "
                  "FROM CLASS WHERE Name = 'Undated'; "
                  "INSERT INTO SESSION (Type, ClassID, Name, Date) SELECT 0, ID, 'Good', '2026-05-04 09:00:00' "
                  "FROM CLASS WHERE Name = 'Undated';"),
              "");
    const YDKPtr<YVMClass> owner = ClassNamed(L"Undated");
    ASSERT_FALSE(owner.IsNull());
    ASSERT_TRUE(Open()->IsValid());
    yoreltest::RecordingLogger logger;
    const YDKPtr<YOSDebug> kept = g_oDebug;
    g_oDebug = YDKPtr<YOSDebug>(&logger);
    m_pWindow->AddClassToList(owner);
    m_pWindow->SelectView(owner, nullptr, nullptr, true, false);
    const std::wstring line = L"Sessions without a valid date, listed under no date: ";
    const std::vector<std::wstring> records = logger.Records();
    EXPECT_EQ(logger.Count(line), 1u);
    EXPECT_EQ(logger.Count(L"does not have valid date"), 0u);
    const auto named = std::find_if(records.begin(), records.end(),
                                    [&](const std::wstring& record) { return record.find(line) != std::wstring::npos; });
    ASSERT_NE(named, records.end());
    EXPECT_EQ(named->substr(named->find(line) + line.size()),
              YDKFromUTF8(Sql("SELECT group_concat(ID, ', ') FROM (SELECT ID FROM SESSION WHERE Name LIKE 'Bad %' "
                              "ORDER BY ID)")
                              .c_str()));
    EXPECT_EQ(named->substr(0, 2), L"2 ");
    // Only the readable session's day is listed.
    ASSERT_NE(m_pWindow->GetDateDropDown(), nullptr);
    EXPECT_EQ(m_pWindow->GetDateDropDown()->GetItemCount(), 2u);
    // The next load says it again, once.
    m_pWindow->LoadClassDates(owner);
    EXPECT_EQ(logger.Count(line), 2u);
    g_oDebug = kept;
    m_pWindow->SelectView(nullptr, nullptr, nullptr, true, false);
    m_pWindow->DeleteClass(owner);
}
