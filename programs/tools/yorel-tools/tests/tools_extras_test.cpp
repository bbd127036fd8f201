// The main toolbox's extras in this process, against an application manager
// of the test's own (manifests from text, launches and terminations
// recorded) and the fake interactive system: the applications menu, the
// gallery, markup, right-click and interactive buttons, and the boxes the
// interactive button opens.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <functional>

#include "MenuTestSupport.h"
#include "ToolsTestSupport.h"
#include "YDKXMLUtils.h"
#include "FakeApplications.h"
#include "YOSApplication.h"

namespace
{
using namespace toolstest;
using yoreltest::FakeApplication;
using yoreltest::FakeApplications;
using yoreltest::PumpUntil;

::testing::Environment* const g_windowEnvironment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", ToolsServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolsArchiveEnvironment());

// Builds the manifest text for one application. Both arguments are pasted in unescaped, so callers
// pass text that is already valid XML: ToolMenu(L"0x05") gives a TOOL_MENU PARAM holding only
// MENU_LEVEL LEVEL="0x05".
std::wstring ToolMenu(const wchar_t* level, const std::wstring& command = L"")
{
    return L"<PARAM NAME=\"TOOL_MENU\"><MENU_LEVEL LEVEL=\"" + std::wstring(level) + L"\"/>" + command + L"</PARAM>";
}

// Tests that need applications add them before calling Make, so they are in place when the toolbox
// is built. Make is called by the test and not by SetUp for that reason.
class Extras : public ::testing::Test
{
protected:
    // The interactive fake is fetched, not made, here, so whatever an earlier test recorded in it
    // has to be cleared by hand.
    void SetUp() override
    {
        m_saved = g_oApplicationManager;
        m_apps.Attach(new FakeApplications());
        g_oApplicationManager = YDKPtr<YOSApplicationManager>(m_apps.Get());
        FakeInteractive* interactive = Interactive();
        interactive->mode = YIS_MODE_PRIMARY_BUTTON;
        interactive->enabled = false;
        interactive->enableAnswer = 0;
        interactive->modesSet.clear();
        interactive->enables.clear();
        interactive->calibrations = 0;
    }
    void TearDown() override
    {
        // Null when a test never reached the construction in Make.
        if (m_pToolbox != nullptr)
        {
            m_pToolbox->Close();
            m_pToolbox->Release();
        }
        m_pToolbox = nullptr;
        // Put back only after the toolbox has closed, so that closing still sees the manager it
        // was built with.
        g_oApplicationManager = m_saved;
    }
    // The pointer is stored before the first assertion, so TearDown closes the toolbox even when a
    // later step here fails.
    void Make()
    {
        m_tools.Attach(new RecordingTools(7));
        m_pToolbox = new YSAToolsWindow(m_tools, true);
        ASSERT_NE(m_pToolbox->GetMainWindow(), nullptr);
        m_pToolbox->ShowWindow(true);
        // The shell turns up only while the main loop runs. The condition stores it in m_shell as
        // it polls, so the next wait can use it.
        ASSERT_TRUE(PumpUntil([&] { return (m_shell = ToolboxShell()) != nullptr; }));
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(m_shell) != FALSE; }));
    }
    // Looked up afresh on each call: the bar in the last row that has one, or null when there is
    // none.
    YWSWindow* ApplicationsBar()
    {
        const AreaBars bars = Bars(m_pToolbox->GetApplicationsArea());
        return bars.empty() ? nullptr : bars.back();
    }
    using AreaBars = std::vector<YWSWindow*>;
    // Goes two levels down, from the area to its rows and to the first child of each; rows without
    // children are skipped. The returned pointers are borrowed, since the local references end
    // with each pass, so use them only while the toolbox keeps its bars.
    static AreaBars Bars(YWSWindow* area)
    {
        AreaBars bars;
        for (uint32_t i = 0; area != nullptr && i < area->GetChildCount(); ++i)
        {
            YDKPtr<YWSWindow> row, bar;
            if (area->GetChild(i, &row) && row->GetChildCount() > 0 && row->GetChild(0, &bar))
                bars.push_back(bar.Get());
        }
        return bars;
    }
    // The menu under an item: each entry's text, "-" for a separator.
    std::vector<std::wstring> Entries(uint16_t parent)
    {
        std::vector<std::wstring> entries;
        YWSWindow* bar = ApplicationsBar();
        for (uint32_t i = 0; i < bar->GetSubItemCount(parent); ++i)
        {
            YDKPtr<YOSString> text;
            bar->GetItemText(bar->GetSubItemId(parent, i), &text);
            // A missing text and an empty one both count as a separator.
            const std::wstring shown = text.IsNull() ? L"" : text->GetBuffer();
            entries.push_back(shown.empty() ? L"-" : shown);
        }
        return entries;
    }
    // The index counts separators too. With beta, "-", alpha, gamma, "-", More Tools, index 2 is
    // alpha and 5 is the sub-menu.
    uint16_t EntryId(uint16_t parent, uint32_t index) { return ApplicationsBar()->GetSubItemId(parent, index); }
    void Command(uint16_t id) { g_oWindowSystem->SendCommand(m_pToolbox->GetMainWindow(), id, 1); }
    void Command(const wchar_t* item) { Command(Item(item)); }
    bool Checked(YWSWindow* area, const wchar_t* item) { return YSAToolsWindow::IsItemChecked(area, Item(item)); }
    // The markup program's application event, as its caster sends it.
    void ReportMarkup(uint32_t code)
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        record.id = YOSMakeEventId(YSAToolsState().applicationEvent, 0, code);
        YDKPtr<YOSEvent> event;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(&record, &event));
        // Handed straight to the toolbox, so a test can check the marks as soon as this returns.
        m_pToolbox->OnEvent(event);
    }

    YDKPtr<YOSApplicationManager> m_saved;
    // Kept beside the global pointer so that tests can add applications and read what was launched
    // or terminated.
    YDKPtr<FakeApplications> m_apps;
    YDKPtr<RecordingTools> m_tools;
    YSAToolsWindow* m_pToolbox = nullptr;
    GtkWidget* m_shell = nullptr;
};

// Levels 0x00 and 0x01 land in the top menu, 0x03 and 0x05 under More Tools, with a separator
// wherever the level changes. Epsilon, lambda, mu and nu must appear in neither list.
TEST_F(Extras, TheApplicationsMenuGroupsLevelsAndChoosingOneLaunchesIt)
{
    m_apps->Add(L"bus:alpha", ToolMenu(L"0x01", L"<COMMAND NAME=\"YOS_OPEN\" FILE=\"a &amp; &quot;b&quot; &lt;c&gt;.ylf\"/>"));
    m_apps->Add(L"bus:beta", ToolMenu(L"0x00"));
    m_apps->Add(L"bus:delta", ToolMenu(L"0x05"));
    m_apps->Add(L"bus:epsilon", ToolMenu(L"0xFF"));
    m_apps->Add(L"bus:gamma", ToolMenu(L"0x01"));
    m_apps->Add(L"bus:kappa", ToolMenu(L"0x03"));
    // CDATA lets a bare quote into the command. Its level would place it beside alpha, but it is
    // left out and logged once.
    m_apps->Add(L"bus:lambda", ToolMenu(L"0x01", L"<COMMAND><![CDATA[\">]]></COMMAND>"));
    m_apps->Add(L"bus:mu", ToolMenu(L"zz"));
    // A valid level under another PARAM name does not list the application.
    m_apps->Add(L"bus:nu", L"<PARAM NAME=\"SYSTEM_MENU\"><MENU_LEVEL LEVEL=\"0x01\"/></PARAM>");
    Make();
    const uint16_t applications = Item(L"TOOLBAR_ITEM_APPLICATIONS");
    ASSERT_NE(ApplicationsBar(), nullptr);
    const std::vector<std::wstring> top = Entries(applications);
    ASSERT_EQ(top, (std::vector<std::wstring>{L"bus:beta", L"-", L"bus:alpha", L"bus:gamma", L"-", L"More Tools"}));
    EXPECT_EQ(Entries(EntryId(applications, 5)), (std::vector<std::wstring>{L"bus:kappa", L"-", L"bus:delta"}));
    EXPECT_EQ(yoreltest::LoggedLines(YOS_LOG_ERROR, "The tool menu command of 'bus:lambda'").size(), 1u);
    // The row grew with the drop-down arrow: it does not clip it.
    YWSWindow* area = m_pToolbox->GetApplicationsArea();
    YDKPtr<YWSWindow> row;
    ASSERT_TRUE(area->GetChild(area->GetChildCount() - 1, &row));
    YOSSIZE ideal{0, 0};
    ApplicationsBar()->GetIdealSize(&ideal);
    float rowWidth = 0, rowHeight = 0, areaWidth = 0, areaHeight = 0;
    row->GetSize(&rowWidth, &rowHeight);
    area->GetSize(&areaWidth, &areaHeight);
    EXPECT_GE(rowWidth, ideal.width);
    EXPECT_GE(areaWidth, ideal.width);
    // The command line reaches Launch whole and parses back to its element.
    Command(EntryId(applications, 2));
    // This list is in the order of the Add calls, not of the menu: alpha is 0 here but entry 2 in
    // the menu.
    FakeApplication* alpha = m_apps->applications[0].Get();
    ASSERT_EQ(alpha->launches.size(), 1u);
    const std::wstring line = alpha->launches[0];
    ASSERT_GE(line.size(), 2u);
    YDKPtr<YOSXMLDocument> parsed;
    // Drops the quote at each end before parsing. The size check above keeps size() - 2 from
    // wrapping round.
    ASSERT_TRUE(YDKStringToXML(line.substr(1, line.size() - 2).c_str(), &parsed));
    YDKPtr<YOSXMLElement> command;
    ASSERT_TRUE(parsed->GetDocumentElement(&command));
    YDKPtr<YOSString> file;
    ASSERT_TRUE(command->GetAttribute(L"FILE", &file));
    EXPECT_EQ(std::wstring(file->GetBuffer()), L"a & \"b\" <c>.ylf");
    Command(EntryId(applications, 0));
    // Beta's manifest has no command, which is recorded as "-".
    EXPECT_EQ(m_apps->applications[1]->launches, std::vector<std::wstring>{L"-"});
    // Separators and the sub-menu start nothing.
    Command(EntryId(applications, 1));
    Command(EntryId(applications, 5));
    for (const auto& application : m_apps->applications)
        EXPECT_LE(application->launches.size(), 1u);
}

TEST_F(Extras, WithoutApplicationsTheMenuButtonIsDisabledAndTheGalleryStartsBare)
{
    // An empty manifest has no TOOL_MENU, so the gallery adds nothing to the menu, yet its own
    // button still finds it.
    FakeApplication* gallery = m_apps->Add(L"bus:gallery", L"");
    Make();
    ASSERT_NE(ApplicationsBar(), nullptr);
    EXPECT_FALSE(YSAToolsWindow::IsItemEnabled(ApplicationsBar(), Item(L"TOOLBAR_ITEM_APPLICATIONS")));
    // The gallery shares the row and stays usable.
    EXPECT_NE(ApplicationsBar()->IsEnabled(), 0);
    EXPECT_TRUE(YSAToolsWindow::IsItemEnabled(ApplicationsBar(), Item(L"TOOLBAR_ITEM_GALLERY_BROWSER")));
    Command(L"TOOLBAR_ITEM_GALLERY_BROWSER");
    EXPECT_EQ(gallery->launches, std::vector<std::wstring>{L"-"});
}

TEST_F(Extras, MarkupMarksFollowTheProgramsEventsNotTheClicks)
{
    FakeApplication* markup = m_apps->Add(L"bus:markup", L"");
    Make();
    YWSWindow* area = m_pToolbox->GetMarkupArea();
    EXPECT_TRUE(Checked(area, L"TOOLBAR_ITEM_SCREEN_MOUSE"));
    // Screen mouse while checked does nothing.
    Command(L"TOOLBAR_ITEM_SCREEN_MOUSE");
    EXPECT_EQ(markup->terminations, 0);
    Command(L"TOOLBAR_ITEM_SCREEN_MARKUP");
    EXPECT_EQ(markup->launches.size(), 1u);
    // Launching alone does not set the mark; that waits for the started event.
    EXPECT_FALSE(Checked(area, L"TOOLBAR_ITEM_SCREEN_MARKUP"));
    // No real program runs behind the fake, so the test plays its part: first the running state,
    // then the event.
    markup->running = true;
    ReportMarkup(YOS_APPLICATION_EVENT_STARTED);
    EXPECT_TRUE(Checked(area, L"TOOLBAR_ITEM_SCREEN_MARKUP"));
    EXPECT_FALSE(Checked(area, L"TOOLBAR_ITEM_SCREEN_MOUSE"));
    // A second choice starts nothing more; screen mouse ends it.
    Command(L"TOOLBAR_ITEM_SCREEN_MARKUP");
    EXPECT_EQ(markup->launches.size(), 1u);
    Command(L"TOOLBAR_ITEM_SCREEN_MOUSE");
    EXPECT_EQ(markup->terminations, 1);
    // The termination was only counted, so the end is played by hand as well.
    markup->running = false;
    ReportMarkup(YOS_APPLICATION_EVENT_ENDED);
    EXPECT_TRUE(Checked(area, L"TOOLBAR_ITEM_SCREEN_MOUSE"));
}

TEST_F(Extras, RightClickAsksForTheOtherModeAndTheMarkFollowsTheSystem)
{
    Make();
    FakeInteractive* interactive = Interactive();
    Command(L"TOOLBAR_ITEM_RIGHT_CLICK");
    EXPECT_EQ(interactive->modesSet, std::vector<uint32_t>{YIS_MODE_SECONDARY_BUTTON});
    EXPECT_FALSE(Checked(m_pToolbox->GetInteractiveArea(), L"TOOLBAR_ITEM_RIGHT_CLICK"));
    // The click only recorded a request. The test changes the mode itself and has the toolbox read
    // it again.
    interactive->mode = YIS_MODE_SECONDARY_BUTTON;
    m_pToolbox->UpdateInteractiveItems();
    EXPECT_TRUE(Checked(m_pToolbox->GetInteractiveArea(), L"TOOLBAR_ITEM_RIGHT_CLICK"));
    Command(L"TOOLBAR_ITEM_RIGHT_CLICK");
    // The list still holds the first request, so only the last one is compared.
    EXPECT_EQ(interactive->modesSet.back(), YIS_MODE_PRIMARY_BUTTON);
}

TEST_F(Extras, AFailingSwitchOnShowsTheErrorCentredOnTheToolboxsMonitor)
{
    Make();
    FakeInteractive* interactive = Interactive();
    interactive->enableAnswer = 0;
    // Values no centred box can have, so the checks below fail if the box never shows.
    int centreX = -1, centreY = -1;
    // Set up before the command, because the box is answered while the command is still being
    // handled. That also keeps the captured locals alive.
    WhenModalShows([&](GtkWindow* box) {
        // Mapped is not yet painted: the shot waits for the box's text and button.
        EXPECT_TRUE(PumpUntil([&] { return ShowsContent(GTK_WIDGET(box)); }));
        ::mkdir(YWS_SCREENSHOT_DIR, 0755);
        yoreltest::SaveScreenOf("tools_interactive_error.png", GTK_WIDGET(box));
        gint x = 0, y = 0, w = 0, h = 0;
        gtk_window_get_position(box, &x, &y);
        gtk_window_get_size(box, &w, &h);
        // A box at x 500 that is 280 wide has its centre at 640, the middle of a screen 1280 wide.
        centreX = x + w / 2;
        centreY = y + h / 2;
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    });
    Command(L"TOOLBAR_ITEM_INTERACTIVE");
    EXPECT_EQ(interactive->enables, std::vector<bool>{true});
    GdkScreen* screen = gdk_screen_get_default();
    // The screen's size spans all monitors, so this holds for a display with one monitor. Four
    // pixels of slack are allowed.
    EXPECT_NEAR(centreX, gdk_screen_get_width(screen) / 2, 4);
    EXPECT_NEAR(centreY, gdk_screen_get_height(screen) / 2, 4);
}

TEST_F(Extras, WhileOnTheModeBoxRecalibratesExitsOrCancels)
{
    Make();
    FakeInteractive* interactive = Interactive();
    interactive->enabled = true;
    // Arms the answer for one box, then opens it with the interactive button, so each call deals
    // with exactly one box.
    const auto press = [&](const char* label) {
        WhenModalShows([label](GtkWindow* box) {
            GtkWidget* button = yoreltest::FindWidget(GTK_WIDGET(box), [&](GtkWidget* widget) {
                // A button can have no label, and a std::string must not be built from null, so
                // that is tested first.
                return GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) != nullptr &&
                       std::string(gtk_button_get_label(GTK_BUTTON(widget))) == label;
            });
            if (button != nullptr)
                gtk_button_clicked(GTK_BUTTON(button));
        });
        Command(L"TOOLBAR_ITEM_INTERACTIVE");
    };
    press("Recalibrate");
    EXPECT_EQ(interactive->calibrations, 1);
    EXPECT_TRUE(interactive->enables.empty());
    press("Cancel");
    // Still 1 from the first press: Cancel neither calibrates again nor switches anything.
    EXPECT_EQ(interactive->calibrations, 1);
    EXPECT_TRUE(interactive->enables.empty());
    press("Exit Interactive Mode");
    EXPECT_EQ(interactive->enables, std::vector<bool>{false});
}
} // namespace
