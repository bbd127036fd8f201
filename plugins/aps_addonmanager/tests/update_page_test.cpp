// The software update page and the agreement dialog in the settings window
// of a bus-host test process, against an update site on loopback, driven as
// a person drives them (xdotool): listing, sizes, checks that carry over,
// the check button, the notification, installing with progress, the
// agreement, cancelling, taking over an installation started elsewhere,
// failure texts and a check asked for by another program. Screenshots of
// the page and the dialog are kept under the build folder.
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>

#include "ProcessPeer.h"
#include "UpdatePageTestSupport.h"
#include "YCMMessageManager.h"
#include "YCMModule.h"
#include "YOSResource.h"
#include "ui/YCMAboutWindow.h"
#include "ui/YCMLicenseWindow.h"
#include "ui/YCMWindowTexts.h"

namespace
{
using namespace pagetest;
using yoreltest::PumpUntil;
namespace fs = std::filesystem;

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(NewEnvironment());

constexpr uint32_t kKilobyte = 1024;

// Three listed groups (an update and two new ones) over four packages, one
// shared; a hidden group and one for another system are never listed.
class UpdatePage : public UpdatePageTest
{
protected:
    void SetUp() override
    {
        UpdatePageTest::SetUp();
        Install({{"maths", "2,1", "Maths", Group("maths_pkg", "2,1"), ""}, {"maths_pkg", "2,1", "", "", ""}});
    }

    std::vector<Offered> Site(const std::string& scienceLicense = "license.zip")
    {
        return {
            {"maths", "2,5", "Maths", Group("maths_pkg", "2,5") + Group("shared_pkg", "1,0") + Requires("science", "1,0"),
             "<ABSTRACT><![CDATA[Geometry and algebra tools.]]></ABSTRACT>"
             "<WEBPAGE><![CDATA[http://127.0.0.1:9/maths]]></WEBPAGE>"},
            {"maths_pkg", "2,5", "", "", "", 300 * kKilobyte},
            {"shared_pkg", "1,0", "", "", "", 700 * kKilobyte},
            {"science", "1,0", "Science", Group("science_pkg", "1,0") + Group("shared_pkg", "1,0"),
             "<ABSTRACT><![CDATA[Experiments.]]></ABSTRACT><WEBPAGE><![CDATA[ftp://127.0.0.1/science]]></WEBPAGE>"
             "<LICENSE HREF=\"" + scienceLicense + "\"/>"},
            {"science_pkg", "1,0", "", "", "", 500 * kKilobyte},
            {"suite", "3,14", "Suite", Group("maths", "2,5") + Group("science", "1,0"), ""},
            {"raz_ivuredazuzi", "1,0", "Hidden", Group("hidden_pkg", "1,0"), ""},
            {"hidden_pkg", "1,0", "", "", "", 10 * kKilobyte},
            {"winonly", "1,0", "Windows only", Group("shared_pkg", "1,0"), "", 0, "WinNT"},
        };
    }

    static std::vector<std::pair<std::string, std::string>> Agreement()
    {
        // An invalid byte shows as U+FFFD.
        return {{"license[en_us].txt", "Science terms: caf\xC3\xA9 \xFF end."},
                {"license[de_de].txt", "Bedingungen."}};
    }

    // Publishes, starts the page, shows it and checks with the button.
    void CheckWithButton()
    {
        ASSERT_NO_FATAL_FAILURE(StartPage());
        ASSERT_NO_FATAL_FAILURE(ShowSettings());
        ClickButton(ModuleText(L"STR_BUTTON_CHECK"));
        ASSERT_TRUE(PumpUntil([&] { return RowOf("Suite" + ModuleText(L"STR_NEW_SUFFIX")) >= 0; },
                              std::chrono::seconds(60)))
            << ::testing::PrintToString(m_page->statuses) << ::testing::PrintToString(Titles());
    }
};

TEST_F(UpdatePage, CheckNowListsTheGroupsWithVersionsAndSizesAndChecksCarryOver)
{
    Publish(Site(), Agreement());
    ASSERT_NO_FATAL_FAILURE(CheckWithButton());
    const std::string fresh = ModuleText(L"STR_NEW_SUFFIX");
    std::vector<std::string> titles = Titles();
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Maths", "Science" + fresh, "Suite" + fresh}));
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == ModuleText(L"STR_FOUND_UPDATES"); }));
    const std::vector<std::string>& statuses = m_page->statuses;
    const auto checking = std::find(statuses.begin(), statuses.end(), ModuleText(L"STR_CHECKING_FOR_UPDATES"));
    ASSERT_NE(checking, statuses.end());
    EXPECT_NE(std::find(checking, statuses.end(), ModuleText(L"STR_FOUND_UPDATES")), statuses.end());
    EXPECT_EQ(yoreltest::ShownNotification(), nullptr) << "a check from the page shows no notification";

    const int maths = RowOf("Maths");
    const int science = RowOf("Science" + fresh);
    const int suite = RowOf("Suite" + fresh);
    struct Expected
    {
        int row;
        const char* version;
        const char* size;
    };
    for (const Expected& e : {Expected{maths, "2.05", "1,001 KB"}, Expected{science, "1.00", "1,201 KB"},
                              Expected{suite, "3.14", "1,503 KB"}})
    {
        EXPECT_EQ(Cell(e.row, 1), e.version) << e.row;
        EXPECT_EQ(Cell(e.row, 2), e.size) << e.row;
        EXPECT_EQ(Check(e.row), 1u) << e.row;
    }
    // The shared package counts once in the total.
    EXPECT_EQ(TotalText(), "Total download size: 1,503 KB");
    yoreltest::SaveScreenOf("update_page.png", m_view);

    // Clearing the suite clears the groups it bundles.
    ClickScreen(RowPoint(suite, true));
    ASSERT_TRUE(PumpUntil([&] { return Check(suite) == 0 && Check(maths) == 0 && Check(science) == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return TotalText() == "Total download size: 0 KB"; }));
    GtkWidget* install = PageButton(ModuleText(L"STR_BUTTON_INSTALL"));
    ASSERT_NE(install, nullptr);
    EXPECT_FALSE(gtk_widget_is_sensitive(install)) << "nothing checked, nothing to install";
    // Checking maths checks what it requires, not what bundles it.
    ClickScreen(RowPoint(maths, true));
    ASSERT_TRUE(PumpUntil([&] { return Check(maths) == 1 && Check(science) == 1; }));
    EXPECT_EQ(Check(suite), 0u);
    ASSERT_TRUE(PumpUntil([&] { return TotalText() == "Total download size: 1,502 KB"; }));
    EXPECT_TRUE(gtk_widget_is_sensitive(install));

    // A chosen row shows its description; details only for a web address.
    GtkWidget* details = PageButton(ModuleText(L"STR_BUTTON_DETAILS"));
    ASSERT_NE(details, nullptr);
    ClickScreen(RowPoint(maths, false));
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "Geometry and algebra tools."; })) << StatusText();
    EXPECT_TRUE(gtk_widget_is_sensitive(details));
    ClickScreen(RowPoint(science, false));
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "Experiments."; }))
        << "shown: \"" << StatusText() << "\", statuses " << ::testing::PrintToString(m_page->statuses);
    EXPECT_FALSE(gtk_widget_is_sensitive(details)) << "an ftp page gets no details button";
}

TEST_F(UpdatePage, ACheckWithNothingListableSaysNoUpdates)
{
    Publish({{"maths_pkg", "2,5", "", "", "", 300 * kKilobyte},
             {"raz_ivuredazuzi", "1,0", "Hidden", Group("maths_pkg", "2,5"), ""}});
    StartPage();
    ShowSettings();
    ClickButton(ModuleText(L"STR_BUTTON_CHECK"));
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == ModuleText(L"STR_NO_UPDATES"); }, std::chrono::seconds(60)));
    EXPECT_TRUE(Titles().empty());
}

TEST_F(UpdatePage, TheNotificationShowsOnceAndItsClickSelectsThePage)
{
    Publish(Site(), Agreement());
    StartPage();
    m_page->userActive = true;
    CheckFromManager();
    GtkWidget* popup = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (popup = yoreltest::ShownNotification()) != nullptr; }));
    YDKPtr<YWSWindow> system;
    ASSERT_TRUE(g_oWindowSystem->GetSettingsWindow(&system));
    EXPECT_FALSE(system->IsVisible());
    EXPECT_FALSE(m_manager->GetUpdatesAvailable()) << "announced";
    // A second check while the page lives announces nothing.
    gtk_widget_destroy(popup);
    CheckFromManager();
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(yoreltest::ShownNotification(), nullptr);
    // The popup of the first check, clicked, opens the page.
    StopPage();
    StartPage();
    m_page->userActive = true;
    CheckFromManager();
    ASSERT_TRUE(PumpUntil([&] { return (popup = yoreltest::ShownNotification()) != nullptr && gtk_widget_get_mapped(popup); }));
    ClickScreen(WidgetCenter(popup));
    ASSERT_TRUE(PumpUntil([&] { return system->IsVisible() != 0; }));
    YDKPtr<YWSWindow> selected;
    ASSERT_TRUE(system->GetSelectedPage(&selected));
    EXPECT_EQ(selected->GetId(), m_page->GetPanel()->GetId());
    EXPECT_EQ(Titles().size(), 3u);
}

TEST_F(UpdatePage, InstallingAsksForTheAgreementShowsProgressStagesAndRestarts)
{
    Publish(Site(), Agreement());
    ASSERT_NO_FATAL_FAILURE(CheckWithButton());
    Steps steps;
    GtkWidget* dialog = nullptr;
    std::string boxText;
    steps.Then("the install button", [] { return true; }, [&] { ClickButton(ModuleText(L"STR_BUTTON_INSTALL")); });
    std::chrono::steady_clock::time_point shown;
    steps.Then("the agreement dialog", [&] { return (dialog = ShownTop("Science License")) != nullptr; },
               [&] { shown = std::chrono::steady_clock::now(); });
    // Drawn before the picture is taken.
    steps.Then("the dialog drawn",
               [&] { return std::chrono::steady_clock::now() - shown > std::chrono::milliseconds(500); },
               [&] {
                   gdk_window_process_all_updates();
                   GtkWidget* ok = Button(dialog, "OK");
                   ASSERT_NE(ok, nullptr);
                   EXPECT_FALSE(gtk_widget_is_sensitive(ok)) << "OK waits for the box";
                   GtkWidget* text = yoreltest::FindTextView(GTK_WINDOW(dialog));
                   ASSERT_NE(text, nullptr);
                   GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text));
                   GtkTextIter from, to;
                   gtk_text_buffer_get_bounds(buffer, &from, &to);
                   gchar* shown = gtk_text_buffer_get_text(buffer, &from, &to, FALSE);
                   EXPECT_EQ(std::string(shown), "Science terms: caf\xC3\xA9 \xEF\xBF\xBD end.");
                   g_free(shown);
                   yoreltest::SaveScreenOf("license_dialog.png", dialog);
                   ClickScreen(WidgetCenter(Button(dialog, ModuleText(L"STR_LICENSE_ACCEPT"))));
               });
    // OK follows the box both ways.
    const auto tickBox = [&] { ClickScreen(WidgetCenter(Button(dialog, ModuleText(L"STR_LICENSE_ACCEPT")))); };
    steps.Then("OK enabled by the box", [&] { return gtk_widget_is_sensitive(Button(dialog, "OK")) != FALSE; },
               tickBox);
    steps.Then("OK disabled with the box cleared",
               [&] { return gtk_widget_is_sensitive(Button(dialog, "OK")) == FALSE; }, tickBox);
    steps.Then("OK enabled again", [&] { return gtk_widget_is_sensitive(Button(dialog, "OK")) != FALSE; },
               [&] { ClickScreen(WidgetCenter(Button(dialog, "OK"))); });
    steps.Then("the result message", [&] { return yoreltest::ShownMessageDialog() != nullptr; },
               [&] {
                   GtkWidget* box = yoreltest::ShownMessageDialog();
                   gchar* text = nullptr;
                   g_object_get(box, "text", &text, nullptr);
                   boxText = text != nullptr ? text : "";
                   g_free(text);
                   ClickScreen(WidgetCenter(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), YWS_MB_OK)));
               });
    ASSERT_TRUE(steps.RunAll());
    EXPECT_EQ(boxText, ModuleText(L"STR_INSTALL_COMPLETE_REBOOT"));
    ASSERT_TRUE(PumpUntil([&] { return m_events->Count(YCM_EVENT_INSTALL_FINISHED) == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return !m_page->IsInstalling() && !m_manager->restarts.empty(); }));
    EXPECT_EQ(m_manager->restarts, std::vector<uint32_t>{YOS_SHUTDOWN_RESTART | YOS_SHUTDOWN_TERMINATE_ALL});
    for (const char* file : {"maths_pkg.bin", "shared_pkg.bin", "science_pkg.bin"})
        EXPECT_TRUE(fs::is_regular_file(CommitDir() + "/" + file)) << file;
    EXPECT_TRUE(fs::is_regular_file(CommitDir() + "/system/aps_addonmanager/installed/license.zip"));
    // Progress in kilobytes of the whole set, then the installing text.
    std::vector<std::string> progress;
    for (const std::string& status : m_page->statuses)
        if (status.rfind("Downloading: ", 0) == 0)
            progress.push_back(status);
    ASSERT_FALSE(progress.empty());
    EXPECT_NE(progress.back().find(" of 1,503 KB"), std::string::npos) << progress.back();
    EXPECT_NE(std::find(m_page->statuses.begin(), m_page->statuses.end(), ModuleText(L"STR_INSTALL_PROGRESS")),
              m_page->statuses.end());
}

TEST_F(UpdatePage, ADeclinedAgreementInstallsNothing)
{
    Publish(Site(), Agreement());
    ASSERT_NO_FATAL_FAILURE(CheckWithButton());
    Steps steps;
    GtkWidget* dialog = nullptr;
    steps.Then("the install button", [] { return true; }, [&] { ClickButton(ModuleText(L"STR_BUTTON_INSTALL")); });
    steps.Then("the agreement dialog", [&] { return (dialog = ShownTop("Science License")) != nullptr; },
               [&] { ClickScreen(WidgetCenter(Button(dialog, "Cancel"))); });
    steps.Then("the dialog gone", [&] { return ShownTop("Science License") == nullptr; }, [] {});
    ASSERT_TRUE(steps.RunAll());
    yoreltest::PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(m_events->Count(YCM_EVENT_INSTALL_STARTED), 0u);
    EXPECT_FALSE(m_page->IsInstalling());
}

// A reference that leaves the updates folder, and an entry too large to read.
TEST_F(UpdatePage, UnsafeAgreementsAreRefusedWithTheDownloadError)
{
    for (const bool large : {false, true})
    {
        SCOPED_TRACE(large ? "5 MiB entry" : "../x");
        if (large)
            Publish(Site(), {{"license[en_us].txt", std::string(5 * 1024 * 1024, 'a')}});
        else
            Publish(Site("../x"), Agreement());
        ASSERT_NO_FATAL_FAILURE(CheckWithButton());
        ClickButton(ModuleText(L"STR_BUTTON_INSTALL"));
        ASSERT_TRUE(PumpUntil([&] { return StatusText() == ModuleText(L"STR_ERROR_DOWNLOAD_PACKAGE"); }));
        yoreltest::PumpFor(std::chrono::milliseconds(300));
        EXPECT_EQ(ShownTop("Science License"), nullptr);
        EXPECT_EQ(m_events->Count(YCM_EVENT_INSTALL_STARTED), 0u);
        StopPage();
    }
}

TEST_F(UpdatePage, CancelDuringTheDownloadStagesNothing)
{
    Offered slow{"slow_pkg", "1,0", "", "", "", 400 * kKilobyte};
    slow.stall = true;
    Publish({{"slow", "1,0", "Slow", Group("slow_pkg", "1,0"), ""}, slow});
    StartPage();
    ShowSettings();
    ClickButton(ModuleText(L"STR_BUTTON_CHECK"));
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Slow" + ModuleText(L"STR_NEW_SUFFIX")) >= 0; },
                          std::chrono::seconds(60)));
    ClickButton(ModuleText(L"STR_BUTTON_INSTALL"));
    ASSERT_TRUE(PumpUntil([&] {
        for (const std::string& path : m_site->Paths())
            if (path.rfind("/stallsite/", 0) == 0)
                return m_page->IsInstalling();
        return false;
    }, std::chrono::seconds(60)));
    // The install button is the cancel button now.
    ClickButton(Utf8(YCMMacroText(L"%CANCEL%")));
    ASSERT_TRUE(PumpUntil([&] { return m_events->Count(YCM_EVENT_INSTALL_FINISHED) == 1; }, std::chrono::seconds(60)));
    ASSERT_TRUE(PumpUntil([&] { return !m_page->IsInstalling(); }));
    EXPECT_EQ(m_events->WaitFor(YCM_EVENT_INSTALL_FINISHED), 0);
    EXPECT_TRUE(m_manager->restarts.empty());
    EXPECT_FALSE(fs::exists(CommitDir()));
    EXPECT_FALSE(fs::exists(Dir() + "/install"));
    EXPECT_EQ(StatusText(), "");
    EXPECT_NE(PageButton(ModuleText(L"STR_BUTTON_INSTALL")), nullptr) << "the install button again";
}

TEST_F(UpdatePage, AnInstallationStartedElsewhereIsTakenOver)
{
    Publish(Site(), Agreement());
    ASSERT_NO_FATAL_FAILURE(CheckWithButton());
    YDKPtr<YWSWindow> system;
    ASSERT_TRUE(g_oWindowSystem->GetSettingsWindow(&system));
    system->Show(0);
    YDKPtr<YOSList> offered;
    ASSERT_TRUE(m_manager->GetComponents(YCM_STATUS_NEW, &offered));
    YDKPtr<YCMComponent> suite;
    for (const YDKPtr<YCMComponent>& component : YCMTakeItems<YCMComponent>(offered))
        if (YCMComponentName(component) == L"suite")
            suite = component;
    ASSERT_FALSE(suite.IsNull());
    ASSERT_TRUE(m_manager->InstallComponent(suite));
    ASSERT_TRUE(PumpUntil([&] { return m_events->Count(YCM_EVENT_INSTALL_FINISHED) == 1; }, std::chrono::seconds(60)));
    EXPECT_NE(std::find(m_page->statuses.begin(), m_page->statuses.end(), ModuleText(L"STR_INSTALL_COMPONENT")),
              m_page->statuses.end());
    ASSERT_TRUE(PumpUntil([&] { return system->IsVisible() != 0; }));
    EXPECT_EQ(StatusText(), ModuleText(L"STR_INSTALL_COMPONENT")) << "the offer stays";
    EXPECT_EQ(m_events->WaitFor(YCM_EVENT_INSTALL_FINISHED), 0);
    EXPECT_TRUE(m_manager->restarts.empty());
    EXPECT_FALSE(fs::exists(CommitDir()));
    EXPECT_EQ(Titles().size(), 3u);
}

TEST_F(UpdatePage, EachFailureStatusHasItsText)
{
    StartPage();
    struct Case
    {
        uint32_t status;
        const wchar_t* key;
    };
    for (const Case& c : {Case{1, L"STR_ERROR_COMPONENTS_UNREADABLE"}, Case{2, L"STR_ERROR_DOWNLOAD_PACKAGE"},
                          Case{3, L"STR_ERROR_CONNECTION"}, Case{4, L"STR_ERROR_ADMINISTRATOR"},
                          Case{9, L"STR_ERROR_ADMINISTRATOR"}})
    {
        m_page->statuses.clear();
        m_manager->PostStatus(c.status);
        EXPECT_TRUE(PumpUntil([&] { return StatusText() == ModuleText(c.key) && !m_page->statuses.empty(); }))
            << c.status;
    }
    // Installed already: a message, the status text kept.
    yoreltest::MessageBoxAnswer answer;
    m_manager->PostStatus(0);
    ASSERT_TRUE(PumpUntil([&] { return answer.answered; }));
    EXPECT_EQ(answer.text, ModuleText(L"STR_ERROR_INSTALLED"));
    EXPECT_EQ(StatusText(), ModuleText(L"STR_ERROR_ADMINISTRATOR"));
}

TEST_F(UpdatePage, InstallingWithoutAdministratorSaysSo)
{
    Publish(Site(), Agreement());
    StartPage(false);
    ShowSettings();
    CheckFromManager();
    // Only maths and what it requires, science with its agreement.
    const int suite = RowOf("Suite" + ModuleText(L"STR_NEW_SUFFIX"));
    ClickScreen(RowPoint(suite, true));
    ASSERT_TRUE(PumpUntil([&] { return Check(suite) == 0; }));
    ClickScreen(RowPoint(RowOf("Maths"), true));
    ASSERT_TRUE(PumpUntil([&] { return Check(RowOf("Maths")) == 1; }));
    Steps steps;
    GtkWidget* dialog = nullptr;
    steps.Then("the install button", [] { return true; }, [&] { ClickButton(ModuleText(L"STR_BUTTON_INSTALL")); });
    steps.Then("the agreement", [&] { return (dialog = ShownTop("Science License")) != nullptr; },
               [&] { ClickScreen(WidgetCenter(Button(dialog, ModuleText(L"STR_LICENSE_ACCEPT")))); });
    steps.Then("OK", [&] { return gtk_widget_is_sensitive(Button(dialog, "OK")) != FALSE; },
               [&] { ClickScreen(WidgetCenter(Button(dialog, "OK"))); });
    ASSERT_TRUE(steps.RunAll());
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == ModuleText(L"STR_ERROR_ADMINISTRATOR"); }));
    EXPECT_EQ(m_events->Count(YCM_EVENT_INSTALL_STARTED), 0u);
}

TEST_F(UpdatePage, ACheckAskedByAnotherProgramShowsThePageAndChecksThere)
{
    Publish(Site(), Agreement());
    StartPage();
    YDKPtr<YCMMessageManager> owner;
    owner.Attach(new YCMMessageManager(true, m_manager, m_manager->EventType()));
    m_manager->SetMessageManager(owner);
    owner->SetUpdateWindow(m_page.get());
    // The client finds the bus through the host's port file.
    const std::string home = std::getenv("HOME");
    ::setenv("HOME", HostHome().c_str(), 1);
    yoreltest::ProcessPeer client(CHECK_REQUEST_PEER, {});
    ::setenv("HOME", home.c_str(), 1);
    std::string line;
    ASSERT_TRUE(yoreltest::RunOnWorker([&] { line = client.WaitLine("ready", 0, std::chrono::seconds(60)); },
                                       std::chrono::seconds(90)));
    ASSERT_EQ(line, "ready");
    client.Command("check");
    YDKPtr<YWSWindow> system;
    ASSERT_TRUE(g_oWindowSystem->GetSettingsWindow(&system));
    ASSERT_TRUE(PumpUntil([&] { return system->IsVisible() && RowOf("Maths") >= 0; }, std::chrono::seconds(60)));
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == ModuleText(L"STR_FOUND_UPDATES"); }));
    EXPECT_NE(std::find(m_page->statuses.begin(), m_page->statuses.end(), ModuleText(L"STR_CHECKING_FOR_UPDATES")),
              m_page->statuses.end());
    EXPECT_EQ(m_events->Count(YCM_EVENT_CHECK_STARTED), 1u);
    ASSERT_TRUE(yoreltest::RunOnWorker([&] {
        client.Command("stop");
        line = client.WaitLine("jobs ", 0, std::chrono::seconds(60));
    }, std::chrono::seconds(90)));
    EXPECT_EQ(line, "jobs 0 checks 0");
    EXPECT_EQ(client.Quit(), 0);
    owner->SetUpdateWindow(nullptr);
    m_manager->SetMessageManager(nullptr);
}

// The module makes the page only where the string table names a site.
TEST_F(UpdatePage, AnyOfTheThreeUpdateSiteKeysMakesThePage)
{
    const YDKPtr<YOSStringTable> archive = g_oStringTable;
    int archives = 0;
    struct Case
    {
        const char* strings;
        bool site;
    };
    for (const Case& c : {Case{"", false}, Case{"<STRING NAME=\"STR_YCM_UPDATE_SITE_1\">http://a/</STRING>", true},
                          Case{"<STRING NAME=\"STR_YCM_UPDATE_SITE_3\">http://a/</STRING>", true},
                          Case{"<STRING NAME=\"STR_YCM_UPDATE_SITE_4\">http://a/</STRING>", false}})
    {
        const std::string name = "sites" + std::to_string(++archives) + ".yrf";
        yoreltest::WriteZip(yoreltest::Process().installation->ResourcesDir() + "/" + name,
                            {{L"resource.xml",
                              yoreltest::ResourceIndex(std::string("<STRINGTABLE>") + c.strings + "</STRINGTABLE>")}});
        YDKPtr<YOSResource> resource;
        YDKPtr<YOSResourceProperty> table;
        ASSERT_TRUE(g_oResourceFactory->OpenResource(yoreltest::Wide(name).c_str(), L"resource.xml", &resource));
        ASSERT_TRUE(resource->GetProperty(L"STRINGTABLE", &table));
        g_oStringTable.Release();
        table.QueryInterface(g_oStringTable);
        EXPECT_EQ(YCMModule::HasUpdateSite(), c.site) << c.strings;
    }
    g_oStringTable = archive;
}

// ---- texts and the agreement's entry, without windows

TEST(UpdatePageTexts, SizesKeepOneThousandsSeparator)
{
    struct Case
    {
        uint32_t kilobytes;
        const wchar_t* text;
    };
    for (const Case& c : {Case{0, L"0 KB"}, Case{999, L"999 KB"}, Case{1000, L"1,000 KB"}, Case{1005, L"1,005 KB"},
                          Case{1234567, L"1234,567 KB"}})
        EXPECT_EQ(YCMUpdateWindow::FormatSize(c.kilobytes), c.text) << c.kilobytes;
}

TEST(UpdatePageTexts, VersionsTitlesAndNames)
{
    EXPECT_EQ(YCMShortVersionText(YCMVersion{6, 2, 15, 3}), L"6.02");
    EXPECT_EQ(YCMShortVersionText(YCMVersion{3, 14, 0, 0}), L"3.14");
    EXPECT_EQ(YCMShortVersionText(YCMVersion{0, 0, 0, 0}), L"0.00") << "fewer than two words";
    EXPECT_EQ(YCMCleanText(L"Ma\tths\x7F\x85 pack\n", 256), L"Maths pack");
    EXPECT_EQ(YCMCleanText(std::wstring(300, L'x'), YCM_TITLE_MAX).size(), 256u);
    for (const wchar_t* bad : {L"", L"../x", L"a/b", L"a\\b", L".."})
        EXPECT_FALSE(YCMIsPlainFileName(bad)) << bad;
    EXPECT_TRUE(YCMIsPlainFileName(L"license.zip"));
    EXPECT_EQ(YCMFillText(L"%ls of %ls", {L"1 KB", L"2 KB"}), L"1 KB of 2 KB");
}

TEST(AgreementEntry, TheLocaleRuleChoosesTheEntry)
{
    const std::vector<std::wstring> two = {L"license[en_us].txt", L"license[fr_fr].txt"};
    struct Case
    {
        std::vector<std::wstring> names;
        const wchar_t* locale;
        const wchar_t* chosen;
    };
    const std::vector<Case> cases = {
        {two, L"fr_ca", L"license[fr_fr].txt"},
        {two, L"de_de", L"license[en_us].txt"},
        {two, L"fr_fr", L"license[fr_fr].txt"},
        {{L"license[es_es].txt"}, L"de_de", L"license[es_es].txt"},
        {{L"other[de_de].txt", L"license[es_es].txt", L"license[de_de].txt"}, L"de_de", L"license[de_de].txt"},
        {{L"notes[fr_fr].txt", L"license.txt"}, L"fr_fr", L"license[en_us].txt"},
        {{L"license[es_es].txt", L"license[it_it].txt"}, L"de_de", L"license[en_us].txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(YCMChooseLicenseEntry(c.names, L"license.txt", c.locale), c.chosen) << Utf8(c.locale);
    EXPECT_EQ(YCMChooseLicenseEntry(two, L"license", L"en_us"), L"") << "a base name without a dot";
}

TEST(AgreementEntry, InvalidUtf8BecomesReplacementCharacters)
{
    EXPECT_EQ(YCMDecodeUTF8("caf\xC3\xA9"), L"caf\u00E9");
    EXPECT_EQ(YCMDecodeUTF8("a\xFF" "b"), L"a\uFFFDb");
    EXPECT_EQ(YCMDecodeUTF8("\xC0\xAF"), L"\uFFFD\uFFFD") << "overlong";
    EXPECT_EQ(YCMDecodeUTF8("\xED\xA0\x80"), L"\uFFFD") << "a surrogate";
    EXPECT_EQ(YCMDecodeUTF8("\xE2\x82"), L"\uFFFD") << "cut short";
    EXPECT_EQ(YCMDecodeUTF8("\xF0\x9F\x98\x80"), L"\U0001F600");
}
} // namespace

namespace
{
// The GtkImage of the picture that wide below the widget, or null.
GtkWidget* FindPicture(GtkWidget* widget, int width)
{
    if (GTK_IS_IMAGE(widget) && gtk_image_get_storage_type(GTK_IMAGE(widget)) == GTK_IMAGE_PIXBUF &&
        gdk_pixbuf_get_width(gtk_image_get_pixbuf(GTK_IMAGE(widget))) == width)
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget))
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
            found = FindPicture(GTK_WIDGET(child->data), width);
        g_list_free(children);
    }
    return found;
}

// The about picture's size (the archive's about.png).
constexpr int kAboutWidth = 420;

// Installed groups with the two version forms and a title to clean; a plain
// package and a group built only for another system are never listed.
class AboutDialog : public UpdatePageTest
{
protected:
    void SetUp() override
    {
        UpdatePageTest::SetUp();
        Install({{"maths", "6,2,3,15", "Maths", Group("maths_pkg", "6,2,3,15"), ""},
                 {"maths_pkg", "6,2,3,15", "Maths package", "", ""},
                 {"science", "6,2,0,15", "Science", Group("science_pkg", "6,2,0,15"), ""},
                 {"science_pkg", "6,2,0,15", "", "", ""},
                 {"long", "1,0", "Long\tTitle" + std::string(300, 'x'), Group("maths_pkg", "1,0"), ""},
                 {"winonly", "1,0", "Windows only", Group("maths_pkg", "1,0"), "", 0, "WinNT"}});
        ASSERT_NO_FATAL_FAILURE(StartPage());
    }
};

TEST_F(AboutDialog, ListsTheInstalledGroupsWithVersionsAndSelectsTheNamedRow)
{
    struct Case
    {
        const wchar_t* selected;
        const char* selectedTitle; // null: the first row
    };
    const Case cases[] = {{nullptr, nullptr}, {L"nosuch", nullptr}, {L"science", "Science "}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.selected != nullptr ? Utf8(test.selected) : "no name");
        YCMAboutWindow about(m_manager.Get(), test.selected);
        std::map<std::string, std::string> versions;
        std::string selected;
        std::string first;
        float clientWidth = 0;
        float columns = 0;
        uint32_t corner = 0;
        GtkWidget* top = nullptr;
        Steps steps;
        steps.Then("the about dialog",
                   [&] {
                       if (about.GetDialog() == nullptr || about.GetGrid() == nullptr)
                           return false;
                       for (GList* l = gtk_window_list_toplevels(), *i = l; i != nullptr || (g_list_free(l), false);
                            i = i->next)
                           if (gtk_widget_get_mapped(GTK_WIDGET(i->data)) &&
                               FindPicture(GTK_WIDGET(i->data), kAboutWidth) != nullptr)
                           {
                               top = GTK_WIDGET(i->data);
                               g_list_free(l);
                               return true;
                           }
                       return false;
                   },
                   [] {});
        steps.Then("the dialog laid out", [&] { return yoreltest::PumpFor(std::chrono::milliseconds(300)), true; },
                   [&] {
                       YWSGridWindow* grid = about.GetGrid();
                       for (uint32_t i = 0; i < grid->GetRowCount(); ++i)
                       {
                           const uint16_t row = grid->GetRowIdAt(i);
                           YDKPtr<YOSString> title;
                           YDKPtr<YOSString> version;
                           grid->GetCellText(row, 0, &title);
                           grid->GetCellText(row, 1, &version);
                           const std::string text = Utf8(YCMStringText(title));
                           versions[text] = Utf8(YCMStringText(version));
                           if (i == 0)
                               first = text;
                           if (grid->GetSelectedRow() == row)
                               selected = text;
                       }
                       float height = 0;
                       grid->GetClientSize(&clientWidth, &height);
                       columns = grid->GetColumnWidth(0) + grid->GetColumnWidth(1);
                       GtkWidget* picture = FindPicture(top, kAboutWidth);
                       // A transparent corner of the picture shows the panel colour.
                       GdkPixbuf* shown = gtk_image_get_pixbuf(GTK_IMAGE(picture));
                       const guchar* pixel = gdk_pixbuf_get_pixels(shown);
                       // Opaque: the colour is in the picture, not behind it.
                       corner = (gdk_pixbuf_get_has_alpha(shown) ? uint32_t(pixel[3]) << 24 : 0xFF000000u) |
                                uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
                       if (test.selected == nullptr)
                       {
                           gdk_window_process_all_updates();
                           yoreltest::SaveScreenOf("about_dialog.png", top);
                       }
                       ClickScreen(WidgetCenter(Button(top, "OK")));
                   });
        EXPECT_EQ(YWS_RESULT_OK, about.Run(nullptr));
        ASSERT_TRUE(steps.RunAll());
        const std::string longTitle = "LongTitle" + std::string(YCM_TITLE_MAX - 9, 'x') + " ";
        EXPECT_EQ((std::map<std::string, std::string>{{"Maths ", "6.02.03"}, {"Science ", "6.02"}, {longTitle, "1.00"}}),
                  versions);
        EXPECT_EQ(test.selectedTitle != nullptr ? test.selectedTitle : first, selected);
        EXPECT_FLOAT_EQ(clientWidth, columns);
        EXPECT_EQ(0xFF000000u | g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL), corner);
    }
}

TEST_F(AboutDialog, VersionTexts)
{
    EXPECT_EQ(L"6.02.03", YCMAboutVersionText({6, 2, 15, 3}));
    EXPECT_EQ(L"6.02", YCMAboutVersionText({6, 2, 15, 0}));
    EXPECT_EQ(L"12.10.99", YCMAboutVersionText({12, 10, 0, 99}));
}
} // namespace
