// The markup window in this process on the real window system and object
// view, against an application manager of the test's own (the gallery and
// the tools program recorded) and a clock the test sets: where and under
// which names markups are saved, a later start's command words, the page's
// menu and hot keys.
#include <dirent.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "FakeApplications.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMObjectView.h"
#include "YOSCommandLine.h"
#include "YOSFileSystem.h"
#include "YSAMarkupFiles.h"
#include "YSAMarkupGlobals.h"
#include "YSAMarkupProgram.h"
#include "YSAMarkupWindow.h"
#include "YorelTestSupport.h"
#include "yom/YOMObjectModel.h"

// Last: its X headers' macros clash with the names above.
#include "PopupMenus.h"

namespace
{
using yoreltest::FakeApplication;
using yoreltest::FakeApplications;
using yoreltest::PumpUntil;

int s_nShutdowns = 0;
YOS_SYSTEM_TIME s_now{};

YOS_SYSTEM_TIME Time(uint16_t hour, uint16_t minute, uint16_t second)
{
    YOS_SYSTEM_TIME time{};
    time.year = 2026;
    time.month = 3;
    time.day = 9;
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    return time;
}

// The kit bound to the markup's archive as its start binds it, the four
// services it asks for, and recorders in place of its clock and its end.
class MarkupArchiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        YOSRoot* root = yoreltest::Process().core->Root();
        ASSERT_TRUE(YDKBindCoreServices(root, L"app_markup.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        YSA_MARKUP_STATE& state = YSAMarkupState();
        ASSERT_TRUE(root->GetInterface(IID_YOMObjectFactory, state.objectFactory.Receive()));
        ASSERT_TRUE(root->GetInterface(IID_YOMCanvasViewFactory, state.viewFactory.Receive()));
        ASSERT_TRUE(root->GetInterface(IID_YOMEditorToolsManager, state.editorToolsManager.Receive()));
        ASSERT_TRUE(root->GetInterface(IID_YOMSettingsManager, state.settingsManager.Receive()));
        state.clock = [] { return s_now; };
        state.shutdown = [] { ++s_nShutdowns; };
    }
    void TearDown() override
    {
        YSA_MARKUP_STATE& state = YSAMarkupState();
        state = YSA_MARKUP_STATE{};
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

yoreltest::WindowSystemServices MarkupServices()
{
    yoreltest::WindowSystemServices services;
    services.services = {IID_YOMCanvasViewFactory, IID_YOMObjectFactory, IID_YOMEditorToolsManager,
                         IID_YOMSettingsManager};
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", MarkupServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new MarkupArchiveEnvironment());

std::wstring UserFolder()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> full;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || !files->ChangeDirectory(YOS_FOLDER_USER) ||
        !files->GetFullPath(L"", &full) || full.IsNull())
        return L"";
    std::wstring folder = full->GetBuffer();
    while (!folder.empty() && folder.back() == L'/')
        folder.pop_back();
    return folder;
}

std::string Narrow(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

time_t ModifiedAt(const std::string& path)
{
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

// Page objects on the page's object layer.
uint32_t PageObjects(YSAMarkupWindow* markup)
{
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMPage> page;
    YDKPtr<YOMObject> layer;
    if (!markup->GetDocumentManager()->GetDocument(&document) || !document->GetPage(0, &page) ||
        !page->GetObjectLayer(&layer) || layer.IsNull())
        return 0;
    return layer->GetChildCount();
}

std::wstring FilePath(YSAMarkupWindow* markup)
{
    YDKPtr<YOSString> path;
    return markup->GetDocumentManager()->GetFilePath(&path) && !path.IsNull() && path->GetBuffer() != nullptr
               ? std::wstring(path->GetBuffer())
               : std::wstring();
}

bool MenuShows()
{
    return yoreltest::ShownMenu().width > 0;
}

class Markup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = g_oApplicationManager;
        m_apps.Attach(new FakeApplications());
        g_oApplicationManager = YDKPtr<YOSApplicationManager>(m_apps.Get());
        m_gallery = m_apps->Add(L"bus:gallery", L"");
        m_tools = m_apps->Add(L"bus:tools", L"");
        s_nShutdowns = 0;
        s_now = Time(10, 20, 30);
        m_user = Narrow(UserFolder());
        ASSERT_FALSE(m_user.empty());
        m_markups = m_user + "/markups";
        for (const std::string& file : Markups())
            ::unlink((m_markups + "/" + file).c_str());
    }
    void TearDown() override
    {
        Close();
        g_oApplicationManager = m_saved;
    }
    YSAMarkupWindow* Open(const wchar_t* path = nullptr)
    {
        Close();
        m_pMarkup = new YSAMarkupWindow(path);
        EXPECT_NE(m_pMarkup->GetMainWindow(), nullptr);
        EXPECT_NE(m_pMarkup->GetDocumentManager(), nullptr);
        return m_pMarkup;
    }
    // As the program's exit: the last release saves.
    void Close()
    {
        if (m_pMarkup != nullptr)
            m_pMarkup->Release();
        m_pMarkup = nullptr;
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    std::vector<std::string> Markups() const
    {
        std::vector<std::string> files;
        if (DIR* folder = ::opendir(m_markups.c_str()))
        {
            while (const dirent* entry = ::readdir(folder))
                if (entry->d_name[0] != '.')
                    files.emplace_back(entry->d_name);
            ::closedir(folder);
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    // A saved markup moved out of the folder to `name` in the user folder.
    std::string Lesson(const std::string& name)
    {
        Open();
        m_pMarkup->SaveMarkup(nullptr);
        Close();
        const std::vector<std::string> files = Markups();
        EXPECT_EQ(files.size(), 1u);
        const std::string lesson = m_user + "/" + name;
        EXPECT_EQ(std::rename((m_markups + "/" + files.at(0)).c_str(), lesson.c_str()), 0);
        // Long ago: a later save shows.
        const utimbuf old{1000000000, 1000000000};
        ::utime(lesson.c_str(), &old);
        return lesson;
    }
    void SendCommandLine(const std::wstring& line)
    {
        YOS_APP_ARGUMENTS* arguments = SplitCommandLine(line.c_str());
        ASSERT_NE(arguments, nullptr);
        YDKApplicationCallbackImpl callback;
        g_pMarkupWindow = m_pMarkup;
        EXPECT_TRUE(callback.OnCommandLine(arguments));
        g_pMarkupWindow = nullptr;
        YOSFreeAppArguments(arguments);
    }

    YDKPtr<YOSApplicationManager> m_saved;
    YDKPtr<FakeApplications> m_apps;
    FakeApplication* m_gallery = nullptr;
    FakeApplication* m_tools = nullptr;
    std::string m_user;
    std::string m_markups;
    YSAMarkupWindow* m_pMarkup = nullptr;
};

TEST(MarkupFiles, NamesAndCommandWords)
{
    EXPECT_EQ(YSAMarkupFileName(Time(9, 5, 7)), L"03_09_2026_09_05_07.ink");
    EXPECT_EQ(YSAMarkupFileName(Time(9, 5, 7), 3), L"03_09_2026_09_05_07_3.ink");
    EXPECT_FALSE(YSAIsTimeSet(YOS_SYSTEM_TIME{}));
    const struct
    {
        const wchar_t* line;
        bool close;
        size_t paths;
    } cases[] = {
        {L"<CLOSE> a.ink b.ink", true, 2}, {L"<close>", false, 0}, {L"<Close> a.ink", false, 1},
        {L"a.ink <CLOSE>", true, 1},       {L"", false, 0},
    };
    for (const auto& c : cases)
    {
        YOS_APP_ARGUMENTS* arguments = SplitCommandLine(c.line);
        const YSA_MARKUP_REQUEST request = YSAReadMarkupRequest(arguments);
        EXPECT_EQ(request.close, c.close) << c.line;
        EXPECT_EQ(request.paths.size(), c.paths) << c.line;
        YOSFreeAppArguments(arguments);
    }
    EXPECT_FALSE(YSAReadMarkupRequest(nullptr).close);
}

// A new markup takes the desktop at the monitor's size, one page pixel a
// screen pixel; every save of it writes the one file named from the
// snapshot's time, and a second markup of that second never replaces it.
// Without a running gallery nothing is sent and none started; a running one
// hears "IMPORT_MARKUPS" after each save.
TEST_F(Markup, ANewMarkupSavesOneDatedFileAndOneOfTheSameSecondGetsACopyNumber)
{
    YSAMarkupWindow* markup = Open();
    EXPECT_TRUE(YSAIsTimeSet(markup->GetSnapshotTime()));
    EXPECT_EQ(PageObjects(markup), 1u) << "the snapshot";
    s_now = Time(10, 21, 0);
    markup->SaveMarkup(nullptr);
    markup->SaveMarkup(nullptr);
    EXPECT_EQ(Markups(), std::vector<std::string>{"03_09_2026_10_20_30.ink"});
    EXPECT_TRUE(m_gallery->launches.empty());
    Close();
    EXPECT_EQ(Markups(), std::vector<std::string>{"03_09_2026_10_20_30.ink"});

    yoreltest::FakeInstance* gallery = m_gallery->AddInstance(4242);
    s_now = Time(10, 20, 30);
    Open();
    Close();
    EXPECT_EQ(Markups(), (std::vector<std::string>{"03_09_2026_10_20_30.ink", "03_09_2026_10_20_30_2.ink"}));
    EXPECT_EQ(gallery->commandLines, std::vector<std::wstring>{L"IMPORT_MARKUPS"});
    EXPECT_TRUE(m_gallery->launches.empty());
}

// Without the default input's tool set no snapshot is taken: the page stays
// empty and the first save's time names the file.
TEST_F(Markup, WithoutTheDefaultInputsToolsNoSnapshotAndTheFirstSaveNamesTheFile)
{
    YSA_MARKUP_STATE& state = YSAMarkupState();
    YDKPtr<YOMEditorToolsManager> tools = state.editorToolsManager;
    state.editorToolsManager.Release();
    YSAMarkupWindow* markup = Open();
    state.editorToolsManager = tools;
    EXPECT_FALSE(YSAIsTimeSet(markup->GetSnapshotTime()));
    EXPECT_EQ(PageObjects(markup), 0u);
    s_now = Time(11, 0, 5);
    markup->SaveMarkup(nullptr);
    s_now = Time(11, 0, 9);
    Close();
    EXPECT_EQ(Markups(), std::vector<std::string>{"03_09_2026_11_00_05.ink"});
}

// Opened on a lesson it saves back into it, never into the markups; a file
// that does not load leaves an empty page that is saved nowhere.
TEST_F(Markup, OpenedFromAFileItSavesBackThereAndAFileThatDoesNotLoadNowhere)
{
    const std::string lesson = Lesson("lesson.ink");
    YSAMarkupWindow* markup = Open(YDKFromUTF8(lesson.c_str()).c_str());
    EXPECT_EQ(Narrow(FilePath(markup)), lesson);
    EXPECT_EQ(PageObjects(markup), 1u);
    Close();
    EXPECT_TRUE(Markups().empty());
    EXPECT_GT(ModifiedAt(lesson), 1000000000);

    const std::string missing = m_user + "/missing.ink";
    markup = Open(YDKFromUTF8(missing.c_str()).c_str());
    EXPECT_EQ(PageObjects(markup), 0u);
    EXPECT_FALSE(YSAIsTimeSet(markup->GetSnapshotTime()));
    Close();
    EXPECT_TRUE(Markups().empty());
    EXPECT_EQ(ModifiedAt(missing), 0);
}

// "<CLOSE>" with two paths: the markup is saved, the window closes, and
// each path is still opened after the page before it was saved. The word in
// another letter case is not the command; a path that does not exist saves
// the markup and keeps its page.
TEST_F(Markup, ACloseWithTwoPathsSavesClosesAndStillOpensEachPath)
{
    const std::string first = Lesson("first.ink"), second = Lesson("second.ink");
    YSAMarkupWindow* markup = Open();
    const int shutdowns = s_nShutdowns;
    SendCommandLine(L"<close>");
    EXPECT_FALSE(markup->GetMainWindow()->IsDestroyed());

    SendCommandLine(L"<CLOSE> " + YDKFromUTF8(first.c_str()) + L" " + YDKFromUTF8(second.c_str()));
    EXPECT_TRUE(PumpUntil([&] { return s_nShutdowns == shutdowns + 1; }));
    EXPECT_TRUE(markup->GetMainWindow()->IsDestroyed());
    EXPECT_EQ(Markups(), std::vector<std::string>{"03_09_2026_10_20_30.ink"});
    EXPECT_EQ(Narrow(FilePath(markup)), second);
    EXPECT_GT(ModifiedAt(first), 1000000000) << "saved after it was opened";
    EXPECT_EQ(ModifiedAt(second), 1000000000) << "not saved yet";
    Close();
    EXPECT_GT(ModifiedAt(second), 1000000000);

    const std::string missing = m_user + "/missing.ink";
    s_now = Time(12, 0, 0);
    markup = Open();
    const int ended = s_nShutdowns;
    SendCommandLine(YDKFromUTF8(missing.c_str()));
    EXPECT_EQ(Markups(), (std::vector<std::string>{"03_09_2026_10_20_30.ink", "03_09_2026_12_00_00.ink"}));
    EXPECT_EQ(Narrow(FilePath(markup)), m_markups + "/03_09_2026_12_00_00.ink");
    EXPECT_EQ(PageObjects(markup), 1u) << "the page stays";
    EXPECT_EQ(s_nShutdowns, ended);
}

// A secondary press on the page shows the markup's menu; its items run the
// object view's commands on the page (select all, delete, undo), the
// toolbox item hands "<TOGGLE>" to the tools program, and Escape ends the
// markup, which is then saved.
TEST_F(Markup, ThePagesMenuAndHotKeysRunThePagesCommandsAndEscapeEndsIt)
{
    YSAMarkupWindow* markup = Open();
    YWSWindow* window = markup->GetMainWindow();
    ASSERT_TRUE(PumpUntil([&] { return window->IsVisible() && window->IsActive(); }));
    // The menu runs a loop of its own until it closes: a person watching
    // for it closes it with Escape.
    std::atomic<bool> shown{false};
    std::thread person([&] {
        shown = yoreltest::WaitFor(MenuShows, std::chrono::seconds(30));
        std::system("xdotool key Escape");
    });
    ASSERT_EQ(std::system("xdotool mousemove 600 400 sleep 0.2 click 3"), 0);
    EXPECT_TRUE(PumpUntil([&] { return shown.load(); })) << "no menu on a secondary press";
    person.join();
    ASSERT_TRUE(PumpUntil([] { return !MenuShows(); }));
    EXPECT_EQ(s_nShutdowns, 0) << "Escape in the menu closes only the menu";

    const auto run = [&](const wchar_t* item) {
        const uint16_t id = g_oWindowTable->GetItemId(item);
        ASSERT_NE(id, YWS_ID_NONE) << item;
        markup->OnWindowCommand(window, id);
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    };
    ASSERT_EQ(PageObjects(markup), 1u);
    run(L"MENU_ITEM_SELECT_ALL");
    run(L"MENU_ITEM_DELETE");
    EXPECT_EQ(PageObjects(markup), 0u);
    // The hot key of Undo, as a person presses it.
    ASSERT_EQ(std::system("xdotool key ctrl+z"), 0);
    EXPECT_TRUE(PumpUntil([&] { return PageObjects(markup) == 1; }));
    run(L"MENU_ITEM_ZOOM_IN");
    run(L"MENU_ITEM_EDIT_TOOLS");
    EXPECT_EQ(m_tools->launches, std::vector<std::wstring>{L"<TOGGLE>"});

    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    EXPECT_TRUE(PumpUntil([&] { return s_nShutdowns == 1 && window->IsDestroyed(); }));
    Close();
    EXPECT_EQ(Markups(), std::vector<std::string>{"03_09_2026_10_20_30.ink"});
}
} // namespace
