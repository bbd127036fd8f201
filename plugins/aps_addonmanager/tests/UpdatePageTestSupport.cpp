/*
 * Drives the update page through a real window system, against a signed update site made for the
 * test. The environment sets up the process once: window system, resource tables, network client
 * and a fresh signing key. Each test then clears the installation's component folders, publishes
 * descriptors and packages, and starts a manager and a page on them, in that order. Clicks go
 * through the X server and not through GTK calls, so the main loop has to be pumped before their
 * effect shows. Statics in the unnamed namespace carry the key folder, the network objects and the
 * system window between the environment and the tests.
 */
#include "UpdatePageTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YNSNetworkClientImpl.h"
#include "YNSNetworkClientManagerImpl.h"
#include "YNSNetworkIOModule.h"

namespace pagetest
{
namespace
{
namespace fs = std::filesystem;
using yoreltest::Process;
using yoreltest::PumpUntil;

// Holds publisher.key, which Sign uses, and publisher.pem, which SetUp copies into the installed
// folder of each test.
std::string s_keyDir;
YDKPtr<YNSNetworkIOFactoryImpl> s_factory;
YDKPtr<YNSNetworkClientManagerImpl> s_network;
// Made as the system program makes it; lives as long as the process.
YDKPtr<YWSWindow> s_systemWindow;
// The HOME the bus host started in: its port file is there.
std::string s_hostHome;

// A failed assertion returns from this function alone: the test is marked as failed, with the
// tool's output, but the caller goes on.
void RunTool(const std::vector<std::string>& arguments)
{
    std::string output;
    ASSERT_EQ(0, YDKRunProcess(arguments[0].c_str(), arguments, YDK_PROCESS_CAPTURE_OUTPUT, &output)) << output;
}

// Leaves a detached signature beside the file, under its name plus ".sig". The file must be in its
// final form, since a later change would make the signature invalid.
void Sign(const std::string& file)
{
    RunTool({"openssl", "pkeyutl", "-sign", "-inkey", s_keyDir + "/publisher.key", "-rawin", "-in", file, "-out",
             file + ".sig"});
}

// The folder's files (by their names) as a zip archive.
void ZipFolder(const std::string& out, const std::string& folder)
{
    // With "-c", Python puts the archive's path in argv[1] and the folder in argv[2]. Entries are
    // stored under their bare names, so the archive has no leading folder, and sorting makes their
    // order repeatable.
    std::string output;
    EXPECT_EQ(0, cmtest::UpdateTest::Python(
                     {"-c",
                      "import os, sys, zipfile\n"
                      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                      "    for n in sorted(os.listdir(sys.argv[2])):\n"
                      "        z.write(os.path.join(sys.argv[2], n), n)\n",
                      out, folder},
                     &output))
        << output;
}

void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The plug-in's own archive binds the kit's tables, as the module's start does.
bool BindArchive()
{
    YDKPtr<YOSResource> archive;
    if (!g_oResourceFactory->OpenResource(L"aps_addonmanager.yrf", L"resource.xml", &archive) || archive.IsNull())
        return false;
    g_oResource = archive;
    YDKPtr<YOSResourceProperty> strings, windows, images;
    // The old tables are let go first. A table that the archive lacks then stays null and makes
    // the result false, where a table left from before would have hidden the gap.
    g_oStringTable.Release();
    g_oWindowTable.Release();
    g_oImageTable.Release();
    if (archive->GetProperty(L"STRINGTABLE", &strings) && !strings.IsNull())
        strings.QueryInterface(g_oStringTable);
    if (archive->GetProperty(L"WINDOWTABLE", &windows) && !windows.IsNull())
        windows.QueryInterface(g_oWindowTable);
    if (archive->GetProperty(L"IMAGETABLE", &images) && !images.IsNull())
        images.QueryInterface(g_oImageTable);
    return !g_oStringTable.IsNull() && !g_oWindowTable.IsNull() && !g_oImageTable.IsNull();
}

// Starts what the whole test process shares. SetUp builds on the globals that the base class has
// bound, so the base runs first there and last in TearDown.
class PageEnvironment final : public yoreltest::WindowSystemEnvironment
{
public:
    // The lambda is called on the spot, so the base constructor receives the finished settings and
    // not a function.
    PageEnvironment()
        : yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", [] {
              yoreltest::WindowSystemServices more;
              more.coreFlags = 1;
              more.runFlags = YOS_CORE_RUN_SERVICES;
              // unlink removes a link or a file but not a folder, so a "system" link is replaced
              // by a real folder here. The staged modules are then linked in one by one, and
              // whatever the manager writes stays out of the staging folder.
              more.prepare = [](yoreltest::TestInstallation& installation) {
                  // A system folder of its own: the manager writes below it.
                  const std::string system = installation.Dir() + "/system";
                  ::unlink(system.c_str());
                  ::mkdir(system.c_str(), 0755);
                  const std::string staged = yoreltest::StageDir() + "/system";
                  for (const char* entry : {"windowsystem.so", "gui_render.so", "gui_render"})
                      ::symlink((staged + "/" + entry).c_str(), (system + "/" + entry).c_str());
                  const std::string home = std::getenv("HOME");
                  fs::create_directories(home + "/.yorel/tmp");
              };
              return more;
          }())
    {
    }

    void SetUp() override
    {
        // Read before the base class sets up, so that this value is kept even if HOME is different
        // afterwards.
        s_hostHome = std::getenv("HOME");
        yoreltest::WindowSystemEnvironment::SetUp();
        // A failed assertion leaves SetUp at once, so TearDown has to cope with members that were
        // not made.
        ASSERT_TRUE(BindArchive());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        ASSERT_TRUE(g_oWindowSystem->CreateSystemWindow(&s_systemWindow));
        fs::create_directories(YWS_SCREENSHOT_DIR);
        YNSRegisterNetworkEventType();
        s_factory.Attach(new YNSNetworkIOFactoryImpl());
        g_oRoot->RegisterInterface(IID_YNSNetworkIOFactory, static_cast<YNSNetworkIOFactory*>(s_factory.Get()));
        s_network.Attach(new YNSNetworkClientManagerImpl(std::string()));
        s_network->Start();
        YNSExchangeClientManager(s_network);
        // The keys are made anew in each run, which keeps private keys out of the test data.
        s_keyDir = std::string(std::getenv("HOME")) + "/keys";
        fs::create_directories(s_keyDir);
        RunTool({"openssl", "genpkey", "-algorithm", "ed25519", "-out", s_keyDir + "/publisher.key"});
        RunTool({"openssl", "pkey", "-in", s_keyDir + "/publisher.key", "-pubout", "-out", s_keyDir + "/publisher.pem"});
    }

    void TearDown() override
    {
        // The shared manager is withdrawn before it is stopped, so that nobody fetches one that is
        // shutting down.
        YNSExchangeClientManager(nullptr);
        // Null when SetUp gave up before the network was made.
        if (!s_network.IsNull())
            s_network->Stop();
        s_network.Release();
        g_oRoot->UnregisterInterface(IID_YNSNetworkIOFactory);
        s_factory.Release();
        YDKEventManager::UninitializeMessages();
        s_systemWindow.Release();
        // The archive holds tables of the plug-ins, which go before the kit's globals.
        g_oStringTable.Release();
        g_oWindowTable.Release();
        g_oImageTable.Release();
        g_oResource.Release();
        yoreltest::WindowSystemEnvironment::TearDown();
    }
};
} // namespace

const std::string& HostHome()
{
    return s_hostHome;
}

::testing::Environment* NewEnvironment()
{
    return new PageEnvironment();
}

// Each text is noted before it is passed on, so a test can find a status that a later one has
// since replaced on screen. The qualified call reaches the base version; an unqualified one would
// call this function again without end.
void TestPage::SetStatusText(const std::wstring& text)
{
    statuses.push_back(Utf8(text));
    YCMUpdateWindow::SetStatusText(text);
}

// Polling by timer lets the steps go on while a step or the test itself sits in a nested main
// loop, such as that of a modal dialog.
Steps::Steps()
{
    m_source = g_timeout_add(20, &Steps::Poll, this);
}

// The timer holds a plain pointer to this object, so it must be removed before the object goes.
Steps::~Steps()
{
    if (m_source != 0)
        g_source_remove(m_source);
}

// Steps run in the order they were added. The text is used to name the step when RunAll gets
// stuck.
void Steps::Then(const std::string& what, std::function<bool()> ready, std::function<void()> act)
{
    m_steps.push_back(Step{what, std::move(ready), std::move(act)});
}

// At most one step is started per tick, and a step's condition is not asked before the earlier
// steps have begun. Returning TRUE keeps the timer alive, even when no step is left, so more can
// be added.
gboolean Steps::Poll(gpointer data)
{
    Steps* self = static_cast<Steps*>(data);
    if (self->m_next < self->m_steps.size() && self->m_steps[self->m_next].ready())
    {
        // Past the step before it acts: the act may run a nested loop.
        Step& step = self->m_steps[self->m_next++];
        step.act();
    }
    return TRUE;
}

// On a timeout the message names the step whose condition did not come true, since the index moves
// on when a step starts.
bool Steps::RunAll()
{
    const bool done = PumpUntil([&] { return m_next >= m_steps.size(); }, std::chrono::seconds(60));
    EXPECT_TRUE(done) << "stuck before: " << (m_next < m_steps.size() ? m_steps[m_next].what : "");
    return done;
}

// The point (120, 45) becomes "xdotool mousemove 120 45 sleep 0.05 click 1". Coordinates are those
// of the screen, so whatever lies on top at that point gets the click.
void ClickScreen(GdkPoint point)
{
    // Waited for, as a person ends one click before the next: a test that
    // goes on as soon as the press is seen would otherwise move the pointer
    // of its next click while this one's release is still to come. The X
    // server queues the events for the main loop that runs after.
    const std::string command =
        "xdotool mousemove " + std::to_string(point.x) + " " + std::to_string(point.y) + " sleep 0.05 click 1";
    GError* error = nullptr;
    gint status = 0;
    EXPECT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, &error))
        << (error != nullptr ? error->message : "");
    EXPECT_EQ(status, 0) << command;
    // GLib hands the error over to the caller, who has to free it.
    if (error != nullptr)
        g_error_free(error);
}

// The widget must be realized. One with a window of its own has its origin there; one without
// draws in its parent's window, so its offset is added. With the origin at (100, 200) and an
// allocation of 80 by 30 at (10, 20), the centre is (140, 215) in the first case and (150, 235) in
// the second.
GdkPoint WidgetCenter(GtkWidget* widget)
{
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    if (gtk_widget_get_has_window(widget))
        return GdkPoint{x + area.width / 2, y + area.height / 2};
    return GdkPoint{x + area.x + area.width / 2, y + area.y + area.height / 2};
}

GtkWidget* SettingsTop()
{
    // The settings window is the system window's top-level, titled as it is.
    GtkWindow* top = s_systemWindow.IsNull() ? nullptr : yoreltest::TopLevelTitled(yoreltest::TextOf(s_systemWindow));
    return top != nullptr ? GTK_WIDGET(top) : nullptr;
}

// Null when no top-level has the title, so it can serve as the condition of a wait.
GtkWidget* ShownTop(const std::string& title)
{
    GtkWindow* window = yoreltest::TopLevelTitled(title);
    return window != nullptr ? GTK_WIDGET(window) : nullptr;
}

GtkWidget* Button(GtkWidget* top, const std::string& label)
{
    return top != nullptr ? yoreltest::FindButton(top, label) : nullptr;
}

std::string Utf8(const std::wstring& text)
{
    return YDKToUTF8(text.c_str());
}

// A missing key gives a text that names it, so a failed comparison shows which string was not
// found.
std::string ModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? Utf8(text) : std::string("<missing " + Utf8(key) + ">");
}

std::string UpdatePageTest::Dir()
{
    return Process().installation->Dir();
}

// The texts go in unescaped, and an empty title falls back on the name. Without a code base the
// CODEBASE element is left out, as for components that are installed already.
std::string UpdatePageTest::Ycd(const Offered& c, const std::string& codeBase)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOFTPKG NAME=\"" + c.name + "\" VERSION=\"" +
                       c.version + "\"><TITLE><![CDATA[" + (c.title.empty() ? c.name : c.title) + "]]></TITLE>" +
                       c.extra + "<IMPLEMENTATION><OS VALUE=\"" + c.os +
                       "\"><OSVERSION VALUE=\"0,0\"/></OS><IMPLTYPE VALUE=\"zip\"/>";
    if (!codeBase.empty())
        text += "<CODEBASE HREF=\"" + codeBase + "\"/>";
    // Bytes are rounded up to whole kilobytes: 1024 give 1 and 1025 give 2. A component without a
    // package still states 1.
    const uint32_t kilobytes = c.packageBytes == 0 ? 1 : (c.packageBytes + 1023) / 1024;
    return text + "<DISKSIZE VALUE=\"" + std::to_string(kilobytes) + "\"/>" + c.body + "</IMPLEMENTATION></SOFTPKG>\n";
}

std::string UpdatePageTest::Group(const std::string& name, const std::string& version)
{
    return "<DEPENDENCY ACTION=\"GROUP\"><SOFTPKG NAME=\"" + name + "\" VERSION=\"" + version + "\"/></DEPENDENCY>";
}

std::string UpdatePageTest::Requires(const std::string& name, const std::string& version)
{
    return "<DEPENDENCY ACTION=\"INSTALL\"><SOFTPKG NAME=\"" + name + "\" VERSION=\"" + version + "\"/></DEPENDENCY>";
}

// The installation is shared by the whole process, so what an earlier test left is removed first.
// The site folder carries the test's name, which keeps the sites of different tests apart.
void UpdatePageTest::SetUp()
{
    std::error_code ignored;
    for (const char* folder : {"system/aps_addonmanager", "update", "install"})
        fs::remove_all(Dir() + "/" + folder, ignored);
    fs::create_directories(InstalledDir());
    // copy_file throws when the target exists, so it relies on the folder having just been
    // emptied.
    fs::copy_file(s_keyDir + "/publisher.pem", InstalledDir() + "/publisher.pem");
    m_siteRoot = std::string(std::getenv("HOME")) + "/site-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(m_siteRoot, ignored);
    fs::create_directories(m_siteRoot + "/linux");
    m_site = std::make_unique<cmtest::UpdateSite>(m_siteRoot);
}

// The page and its manager stop before the site goes away, so that no download is left talking to
// a server that has been destroyed. The short pump lets the hiding of the window take effect
// before the next test.
void UpdatePageTest::TearDown()
{
    StopPage();
    m_site.reset();
    if (GtkWidget* top = SettingsTop())
        gtk_widget_hide(top);
    yoreltest::PumpFor(std::chrono::milliseconds(50));
}

void UpdatePageTest::Install(const std::vector<Offered>& components)
{
    for (const Offered& component : components)
        WriteText(InstalledDir() + "/" + component.name + ".ycd", Ycd(component, std::string()));
}

// Works from the inside out: packages are made and signed, descriptors that point at them are
// written, the license archive joins them, and the finished components.zip is signed last. The
// descriptors have no signatures of their own here; the one on the archive covers them.
void UpdatePageTest::Publish(const std::vector<Offered>& components,
                             const std::vector<std::pair<std::string, std::string>>& license)
{
    const std::string staging = m_siteRoot + "/archive";
    fs::create_directories(staging);
    for (const Offered& component : components)
    {
        std::string codeBase;
        // A stalling component gets an address under /stallsite and no package file. One with 0
        // bytes gets no code base at all.
        if (component.packageBytes != 0 && component.stall)
            codeBase = m_site->Url("/stallsite/pkg/" + component.name + ".zip");
        else if (component.packageBytes != 0)
        {
            const std::string package = m_siteRoot + "/pkg/" + component.name + ".zip";
            fs::create_directories(m_siteRoot + "/pkg");
            cmtest::UpdateTest::Python({YCM_ZIP_FIXTURE, package, "--random",
                                        "install/" + component.name + ".bin", std::to_string(component.packageBytes)});
            Sign(package);
            codeBase = m_site->Url("/site/pkg/" + component.name + ".zip");
        }
        WriteText(staging + "/" + component.name + ".ycd", Ycd(component, codeBase));
    }
    if (!license.empty())
    {
        const std::string entries = m_siteRoot + "/license";
        fs::create_directories(entries);
        for (const auto& entry : license)
            WriteText(entries + "/" + entry.first, entry.second);
        ZipFolder(staging + "/license.zip", entries);
    }
    ZipFolder(m_siteRoot + "/linux/components.zip", staging);
    Sign(m_siteRoot + "/linux/components.zip");
}

// The manager always takes the host role here, as a client would pass its check on. File name and
// site address are overridden before the page exists, and the event recorder is attached before it
// too, so that events raised while the page is built are not lost. The file name must match the
// archive that Publish writes.
void UpdatePageTest::StartPage(bool administrator)
{
    m_manager.Attach(new cmtest::SiteManager(YCMManagerRole{true, administrator}));
    m_manager->strings[L"STR_YCM_COMPONENTS_FILE"] = L"components.zip";
    m_manager->strings[L"STR_YCM_UPDATE_SITE_1"] = yoreltest::Wide(m_site->Url("/site/"));
    m_manager->SetSiteTimeout(20000);
    m_events = std::make_unique<cmtest::JobEvents>(m_manager);
    m_page = std::make_unique<TestPage>(m_manager.Get());
    ASSERT_TRUE(m_page->IsBuilt());
}

// The page holds a plain pointer to the manager, so it is destroyed first, after the window that
// shows it is hidden. Each part is tested or reset harmlessly when absent, so a test may call this
// itself and TearDown may call it again.
void UpdatePageTest::StopPage()
{
    if (!s_systemWindow.IsNull())
        s_systemWindow->Show(0);
    m_page.reset();
    m_events.reset();
    if (!m_manager.IsNull())
        m_manager->OnServiceStop();
    m_manager.Release();
    // The view belonged to the page's widgets, so the pointer must not be kept.
    m_view = nullptr;
}

// Has a side effect the other helpers need: m_view is set here, and RowPoint works on it.
// StartPage must have run before.
void UpdatePageTest::ShowSettings()
{
    YDKPtr<YWSWindow> system;
    ASSERT_TRUE(g_oWindowSystem->GetSettingsWindow(&system));
    system->SelectSettingsPage(m_page->GetPanel());
    system->Show(1);
    // The widgets are looked up afresh in each round, as they may appear late. GTK gives a widget
    // that has not been laid out a width of 1, so a greater width shows that the grid has its real
    // place and can be clicked.
    ASSERT_TRUE(PumpUntil([&] {
        GtkWidget* top = SettingsTop();
        // The grid, not the settings window's list of pages.
        GtkWidget* pages =
            top != nullptr && gtk_widget_get_mapped(top)
                ? yoreltest::FindWidget(top, [](GtkWidget* w) { return GTK_IS_NOTEBOOK(w) != FALSE; })
                : nullptr;
        m_view = pages != nullptr
                     ? yoreltest::FindWidget(pages, [](GtkWidget* w) { return GTK_IS_TREE_VIEW(w) != FALSE; })
                     : nullptr;
        GtkAllocation area{0, 0, 0, 0};
        if (m_view != nullptr)
            gtk_widget_get_allocation(m_view, &area);
        return m_view != nullptr && gtk_widget_get_mapped(m_view) && area.width > 1;
    }));
    // Laid out and drawn before the hand moves.
    yoreltest::PumpFor(std::chrono::milliseconds(100));
}

GtkWidget* UpdatePageTest::PageButton(const std::string& label)
{
    // Inside the pages: the settings window has buttons of its own.
    GtkWidget* pages = yoreltest::FindWidget(SettingsTop(), [](GtkWidget* w) { return GTK_IS_NOTEBOOK(w) != FALSE; });
    return Button(pages, label);
}

// The button has to exist already; waiting covers its becoming visible and enabled. The function
// returns once the click is sent, so the caller still has to pump until the effect appears.
void UpdatePageTest::ClickButton(const std::string& label)
{
    GtkWidget* button = PageButton(label);
    ASSERT_NE(button, nullptr) << label;
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_is_sensitive(button) != FALSE && gtk_widget_get_mapped(button); }))
        << label << " stays disabled";
    ClickScreen(WidgetCenter(button));
}

// The first of several rows with the same title wins, and -1 means there is none.
int UpdatePageTest::RowOf(const std::string& title)
{
    const std::vector<std::string> titles = Titles();
    for (size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == title)
            return static_cast<int>(i);
    return -1;
}

// ShowSettings must have set m_view. The first column holds more than one renderer, and the point
// returned lies in the one asked for.
GdkPoint UpdatePageTest::RowPoint(int row, bool checkBox)
{
    GtkCellRenderer* check = nullptr;
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(gtk_tree_view_get_column(GTK_TREE_VIEW(m_view), 0)));
    // With checkBox true this picks a toggle renderer, with false a text renderer. A renderer of
    // another kind, such as an image, fails one half of the test in both cases.
    for (GList* cell = cells; cell != nullptr; cell = cell->next)
        if (GTK_IS_CELL_RENDERER_TOGGLE(cell->data) == checkBox && GTK_IS_CELL_RENDERER_TEXT(cell->data) != checkBox)
            check = GTK_CELL_RENDERER(cell->data);
    // The list belongs to the caller, but the renderers in it stay with the column.
    g_list_free(cells);
    GdkPoint point{0, 0};
    EXPECT_TRUE(PumpUntil([&] { return yoreltest::RowPoint(m_view, row, 0, &point, check); }));
    return yoreltest::RowsToScreen(m_view, point);
}

// Reads what the control shows now, while TestPage::statuses keeps the texts that came before.
std::string UpdatePageTest::StatusText()
{
    YDKPtr<YWSWindow> control;
    m_page->GetPanel()->GetControl(L"TEXT_DESCRIPTION", 1, &control);
    return yoreltest::TextOf(control);
}

std::string UpdatePageTest::TotalText()
{
    YDKPtr<YWSWindow> control;
    m_page->GetPanel()->GetControl(L"TEXT_TOTAL_DOWNLOAD_SIZE", 1, &control);
    return yoreltest::TextOf(control);
}

// Without a grid the answer is empty, so RowOf then gives -1.
std::vector<std::string> UpdatePageTest::Titles()
{
    std::vector<std::string> titles;
    YWSGridWindow* grid = m_page->GetGrid();
    for (uint32_t i = 0; grid != nullptr && i < grid->GetRowCount(); ++i)
        titles.push_back(Cell(static_cast<int>(i), 0));
    return titles;
}

std::string UpdatePageTest::Cell(int row, uint16_t column)
{
    YWSGridWindow* grid = m_page->GetGrid();
    YDKPtr<YOSString> text;
    if (grid == nullptr || !grid->GetCellText(grid->GetRowIdAt(static_cast<uint32_t>(row)), column, &text))
        return "<none>";
    return YDKToUTF8(text->GetBuffer());
}

// The grid must exist here; the row is again a position and not an id.
uint32_t UpdatePageTest::Check(int row)
{
    YWSGridWindow* grid = m_page->GetGrid();
    return grid->GetRowCheck(grid->GetRowIdAt(static_cast<uint32_t>(row)));
}

// Both counts are taken before the check starts, so results of an earlier one do not end the wait:
// with 1 finished check before, it waits for the second. The event alone is not enough, because
// the page may handle it later than the recorder does, so one of the two closing texts must also
// have been set since.
void UpdatePageTest::CheckFromManager()
{
    const size_t before = m_page->statuses.size();
    const size_t finished = m_events->Count(YCM_EVENT_CHECK_FINISHED);
    m_manager->CheckForUpdates();
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (m_events->Count(YCM_EVENT_CHECK_FINISHED) <= finished)
                return false;
            for (size_t i = before; i < m_page->statuses.size(); ++i)
                if (m_page->statuses[i] == ModuleText(L"STR_FOUND_UPDATES") ||
                    m_page->statuses[i] == ModuleText(L"STR_NO_UPDATES"))
                    return true;
            return false;
        },
        std::chrono::seconds(60)));
}
} // namespace pagetest
