// The tray menu and the language page in the test process, on this test's
// X server: a temporary installation with fixture applications that ask
// for menu entries, the window-system and graphics plug-ins and a help-only
// plug-in; the tray made and taken down on a worker thread as the core's
// notifications do, the menu shown through the icon's popup signal. Each
// test runs in a process of its own (one system window per process).
// Screenshots of the menus and the language page are kept for people.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoggingOpener.h"
#include "MenuTestSupport.h"
#include "TrayTestSupport.h"
#include "YCECommandManagerImpl.h"
#include "YOSCommandHandlerImpl.h"
#include "YOSTray.h"

namespace
{
using namespace yoreltest;
// A monotonic clock, so that a change of the wall clock cannot upset the ten-second limit of the
// busy test.
typedef std::chrono::steady_clock Clock;

// The set of application archives that AddApplications puts into the installation. Levels and
// Faulty take fixture archives from TRAY_MENU_APPS, Many writes its own manifests, and the sets
// named after programs take the staged archives.
enum class Apps
{
    // Of these five, three reach the menu: Board and Gallery share a group and Recorder has the
    // next one. The entry at 0xFF and the one without SYSTEM_MENU must not appear.
    Levels, // two at level 1, one at 16, one at 0xFF, one without SYSTEM_MENU
    None,
    Faulty, // bad and missing levels, missing and broken icons, beside one good entry
    Many,   // 40 entries with command lines of over 2,000 characters
    Gradebook, // the gradebook's own application archive, a probe for its program
    Suite,     // the suite's own archives of the programs a teacher starts, probes for them
    Launchpad, // the launchpad's own application archive, a probe for its program
    Gallery,   // the gallery's own application archive, a probe for its program
};

// The tests fill this by position: Options{Apps::None, true, true, L"de_de"} sets apps, help,
// fixtureApplet and storedLocale. Changing the order of the two bools would still compile but give
// those tests another set-up, so new fields belong at the end.
struct Options
{
    Apps apps = Apps::Levels;
    // Installs the probe that logs help topics. With this and realHelp both false, Start adds no
    // help plug-in to the system folder.
    bool help = true;
    // Replaces the installed app_applet.yrf by the fixture, which lists other languages: English
    // and Français, but no Deutsch.
    bool fixtureApplet = false;
    // Null stores nothing; any other value is written by a core of its own before the tested core
    // starts.
    const wchar_t* storedLocale = nullptr;
    // The help plug-in of the suite in place of the probe, its pages in the
    // installation's help folder.
    bool realHelp = false;
};

// With the five fixed lines (separator, Settings, Help, separator, Exit) the menu then holds 45
// items.
constexpr size_t kManyEntries = 40;

// The core's request to end the process as the run's callback heard it:
// -1 before any, else its restart bit (read in the bus host only).
std::atomic<int64_t> s_shutdownFlags{-1};

// Passed to the core's run in Start. It ignores all but the quit request and returns 0 in every
// case; the tests see the request as soon as the recorded value is no longer -1.
uint32_t RecordShutdown(void*, uint32_t kind, void* record)
{
    const YOS_CALLBACK_EVENT* event = static_cast<const YOS_CALLBACK_EVENT*>(record);
    if (kind == YOS_CALLBACK_CORE && event != nullptr && event->code == YOS_CORE_QUIT_REQUESTED)
        s_shutdownFlags = static_cast<int64_t>(event->value);
    return 0;
}

// Start hands this same path to the probe through TRAY_HELP_LOG, so that the probe writes where
// HelpTopics reads. HOME must be set, since a std::string cannot be made from a null pointer.
std::string HelpLog()
{
    return std::string(std::getenv("HOME")) + "/help.log";
}

// Reads the whole file again at each call, so the topics add up over a test. A missing file gives
// an empty list, which is what a test without the probe expects.
std::vector<std::string> HelpTopics()
{
    std::vector<std::string> topics;
    std::ifstream log(HelpLog());
    for (std::string line; std::getline(log, line);)
        topics.push_back(line);
    return topics;
}

// The number in front keeps the values apart where the letters repeat after 26: 0 gives "v0" and
// 2,000 times 'a', 39 gives "v39" and 2,000 times 'n' (39 % 26 = 13).
std::string ManyValue(size_t n)
{
    return "v" + std::to_string(n) + std::string(2000, static_cast<char>('a' + n % 26));
}

// The stored language as another tool reads it: the base64 text of the
// value's UTF-32 units in the registry file; "<none>" without a value.
std::wstring StoredLocale()
{
    // The value is read by a separate sqlite3 process, so the tests see what has really reached
    // the file and not what the core holds in memory.
    const std::string file = std::string(std::getenv("HOME")) + "/.yorel/user.reg";
    const std::string command = "sqlite3 -readonly '" + file +
                                "' \"SELECT DATA FROM '/System/YOS/Locale' WHERE KEY='LocaleID'\" 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // No output means no such row, but also a missing file or table, because sqlite3's messages
    // are thrown away.
    if (text.empty())
        return L"<none>";
    // The position of a character in this string is its six-bit value. The '=' padding is not in
    // it and is skipped below; the bits left over at the end never fill a byte.
    static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    // A shift register of which the lowest `count` bits are still to be used. For "ZA", Z is 25
    // and A is 0, so bits is 25 * 64 = 1600 with count 12; the first byte is 1600 >> 4 = 100, the
    // letter 'd', and four bits stay behind. Older bits fall off the top of the unsigned value
    // without harm.
    uint32_t bits = 0;
    int count = 0;
    for (char c : text)
    {
        const size_t value = kAlphabet.find(c);
        if (value == std::string::npos)
            continue;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    // Four bytes make one wchar_t on Linux. They are copied with memcpy because the byte string
    // promises no alignment for wchar_t, and an incomplete unit at the end is dropped.
    std::wstring locale;
    for (size_t i = 0; i + sizeof(wchar_t) <= bytes.size(); i += sizeof(wchar_t))
    {
        wchar_t unit = 0;
        std::memcpy(&unit, bytes.data() + i, sizeof(wchar_t));
        if (unit == 0)
            break;
        locale.push_back(unit);
    }
    return locale;
}

// The settings window's GTK top-level and the tray's status icon.
GtkWidget* SettingsTop()
{
    // The settings window is recognised by the status icon attached to it as object data, not by
    // its title, which depends on the language. Null when no top-level carries one.
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
        if (g_object_get_data(G_OBJECT(item->data), "yws-status-icon") != nullptr)
            found = GTK_WIDGET(item->data);
    // GTK hands over the list but not the windows in it, so the list alone is freed and the result
    // stays a borrowed pointer.
    g_list_free(all);
    return found;
}

// Borrowed from the settings window, so it must not be unreferenced here; null when there is no
// such window.
GtkStatusIcon* TrayIcon()
{
    GtkWidget* top = SettingsTop();
    return top != nullptr ? static_cast<GtkStatusIcon*>(g_object_get_data(G_OBJECT(top), "yws-status-icon")) : nullptr;
}

// Takes the combo box that FindWidget finds in the settings window, whatever its name. A page with
// another combo box would make this choice ambiguous.
GtkComboBox* LanguageCombo()
{
    GtkWidget* top = SettingsTop();
    GtkWidget* combo = top != nullptr ? FindWidget(top, [](GtkWidget* w) { return GTK_IS_COMBO_BOX(w); }) : nullptr;
    return combo != nullptr ? GTK_COMBO_BOX(combo) : nullptr;
}

// Gives one text per row, from the first string column of the model; the break keeps further
// string columns from adding more. Reading the model rather than the drawn cells works while the
// window is hidden too.
std::vector<std::string> ComboTexts(GtkComboBox* combo)
{
    std::vector<std::string> texts;
    GtkTreeModel* model = gtk_combo_box_get_model(combo);
    GtkTreeIter iter;
    const gint columns = gtk_tree_model_get_n_columns(model);
    for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter))
        for (gint column = 0; column < columns; ++column)
            if (gtk_tree_model_get_column_type(model, column) == G_TYPE_STRING)
            {
                // gtk_tree_model_get returns a copy of the string, which has to be freed; a null
                // cell counts as an empty text so that the row is not lost.
                gchar* text = nullptr;
                gtk_tree_model_get(model, &iter, column, &text, -1);
                texts.push_back(text != nullptr ? text : "");
                g_free(text);
                break;
            }
    return texts;
}

// What the restart prompt showed and which button the visit pressed.
struct PromptVisit
{
    // The answer to give, set before the visit starts; the other fields are results. No is the
    // default because it leaves the program running.
    uint32_t click = YWS_MB_NO;
    uint32_t buttons = 0;
    std::string title;
    std::string text;
    bool visited = false;
};

// A timer callback that polls for the prompt: TRUE keeps the timer while no dialog shows, FALSE
// ends it once the dialog has been answered. It gets its turn from the loop the prompt runs while
// the button press is still waiting.
gboolean VisitPrompt(gpointer data)
{
    PromptVisit* visit = static_cast<PromptVisit*>(data);
    GtkWidget* dialog = ShownMessageDialog();
    if (dialog == nullptr)
        return TRUE;
    visit->visited = true;
    // The dialog's response ids are the YWS_MB bits themselves, so asking for a widget per bit
    // yields the mask of buttons that exist.
    for (uint32_t bit : {YWS_MB_OK, YWS_MB_CANCEL, YWS_MB_YES, YWS_MB_NO})
        if (gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), static_cast<gint>(bit)) != nullptr)
            visit->buttons |= bit;
    visit->title = gtk_window_get_title(GTK_WINDOW(dialog));
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    visit->text = text != nullptr ? text : "";
    g_free(text);
    // The response comes last, because whoever waits for it may take the dialog down, and the
    // title and text could no longer be read.
    gtk_dialog_response(GTK_DIALOG(dialog), static_cast<gint>(visit->click));
    return FALSE;
}

// Set-up is a method with options instead of SetUp, since the tests differ in what has to be on
// disk before the core starts. A failed ASSERT leaves just the helper it stands in, so the tests
// call Start inside ASSERT_NO_FATAL_FAILURE.
class TrayMenuTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // GDK takes lock functions only before its threading is set up, so this comes before GTK
        // is initialised. gtk_init_check reports a missing display, where gtk_init would end the
        // process.
        YOSInstallGdkLock();
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X server";
    }

    // Builds the installation on disk first, then the stored language, then the core and its
    // services, and last the tray, which finds the archives and the language already in place.
    // Call it once per test.
    void Start(const Options& options)
    {
        ::setenv("TRAY_HELP_LOG", HelpLog().c_str(), 1);
        m_installation = std::make_unique<TestInstallation>();
        const TestInstallation& installation = *m_installation;
        installation.OwnAppsDir();
        AddApplications(options.apps);
        // A system folder of its own: the staged plug-ins, and the help probe when asked.
        const std::string system = installation.Dir() + "/system";
        ::unlink(system.c_str());
        ::mkdir(system.c_str(), 0755);
        // The three entries are linked by name instead of linking the whole folder, so that the
        // staged help plug-in stays out unless realHelp asks for it.
        const std::string staged = StageDir() + "/system";
        for (const char* entry : {"windowsystem.so", "gui_render.so", "gui_render"})
            ::symlink((staged + "/" + entry).c_str(), (system + "/" + entry).c_str());
        if (options.help)
            WriteFile(system + "/tray_help_probe.so", ReadFile(TRAY_HELP_PROBE));
        // Independent of `help`: the test that uses the real plug-in switches the probe off, so
        // that the two do not compete as help manager.
        if (options.realHelp)
        {
            ::symlink((staged + "/gui_manual.so").c_str(), (system + "/gui_manual.so").c_str());
            const std::string help = installation.Dir() + "/help";
            // Unpacked as the bus host would: this test's core is a client.
            ::mkdir(help.c_str(), 0755);
            ASSERT_EQ(std::system(("unzip -q " + Quoted(TRAY_HELP_ARCHIVE) + " -d " + Quoted(help)).c_str()), 0);
        }
        if (options.fixtureApplet)
        {
            // The old entry is removed before writing. If it is a link, writing through it would
            // overwrite the file it points to instead of replacing it here.
            const std::string applet = installation.ResourcesDir() + "/app_applet.yrf";
            ::unlink(applet.c_str());
            WriteFile(applet, ReadFile(std::string(TRAY_MENU_APPS) + "/applet_fixture.yrf"));
        }
        if (options.storedLocale != nullptr)
        {
            // A core that lives for this block alone writes the choice. It is gone before the
            // tested core starts, which thus finds the language as a program started later would.
            TestCore before;
            ASSERT_TRUE(before.Get<YOSSystem>()->SetLocale(options.storedLocale));
        }

        m_core = std::make_unique<TestCore>();
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        m_owner = CreateCore(2);
        // The services the run is asked for; the last argument of the call below is the length of
        // this array and must follow it.
        const YOSIID wanted[] = {IID_YWSWindowSystem, IID_YHSHelpManager};
        ASSERT_TRUE(m_owner->RunWithArguments(0, &RecordShutdown, nullptr, wanted, 2));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        YOSSetMainLoopRunning(true);
        // Set before the tray is made, so that a failure from here on is still cleaned up by
        // TearDown; after an earlier failure TearDown does nothing and the members' destructors do
        // the rest.
        m_bStarted = true;
        bool created = false;
        ASSERT_TRUE(RunOnWorker([&] { created = YOSCreateTray(m_core->Root()); }));
        ASSERT_TRUE(created);
        ASSERT_TRUE(g_oWindowSystem->CreateSystemWindow(&m_system));
        ASSERT_TRUE(m_system->GetTrayMenu(YWS_TRAY_ICON, &m_menu));
    }

    // Undoes Start in reverse: the tray, the window references, the facilities, the owning core,
    // the bound services, the client core and last the folder they all worked in.
    void TearDown() override
    {
        if (!m_bStarted)
            return;
        // The programs the menu started end by themselves.
        traytest::WaitForEndedRuns(traytest::ProbeRuns().size());
        // On a worker thread, as the tray was made. The menu reference is kept across this call so
        // that the check below can count what the tray left behind.
        EXPECT_TRUE(RunOnWorker([] { YOSDestroyTray(); }));
        // The menu is null when Start failed between setting m_bStarted and fetching it.
        if (!m_menu.IsNull())
        {
            EXPECT_EQ(m_menu->GetItemCount(), 0u) << "the tray takes its items out again";
        }
        // Both references go before the facility is unloaded and the core quits; released later,
        // they could call into a plug-in that is no longer loaded.
        m_menu.Release();
        m_system.Release();
        YOSSetMainLoopRunning(false);
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        m_owner->Quit();
        m_owner->Release();
        YDKReleaseCoreServices();
        m_core.reset();
        m_installation.reset();
    }

    // Every fixture program is the same probe, and the name of the link is what a recorded run is
    // told apart by. An existing entry of that name would make symlink fail and stay in place,
    // hence the unlink for staged programs in AddApplications.
    void LinkProbe(const std::string& name) const
    {
        ::symlink(TRAY_PROBE, (m_installation->Dir() + "/" + name).c_str());
    }

    // Fills the apps folder and gives each archive's target a probe. For None both lists stay
    // empty and nothing is added.
    void AddApplications(Apps apps) const
    {
        std::vector<std::string> names;
        if (apps == Apps::Levels)
            names = {"menu_alpha", "menu_beta", "menu_gamma", "menu_ff", "menu_plain"};
        else if (apps == Apps::Faulty)
            names = {"menu_beta", "menu_badlevel", "menu_nolevel", "menu_noicon", "menu_badicon"};
        // A fixture archive and the program it starts share one name, so one list serves both.
        for (const std::string& name : names)
        {
            m_installation->AddApplication(std::string(TRAY_MENU_APPS) + "/" + name + ".ymf");
            LinkProbe(name);
        }
        std::vector<std::string> staged;
        if (apps == Apps::Gradebook)
            staged = {"yorel-gradebook"};
        else if (apps == Apps::Suite)
            staged = {"yorel-gradebook", "yorel-notebook", "yorel-tools", "yorel-reveal", "yorel-spotlight"};
        else if (apps == Apps::Launchpad)
            staged = {"yorel-launch"};
        else if (apps == Apps::Gallery)
            staged = {"yorel-gallery"};
        for (const std::string& program : staged)
        {
            // The staged archive is used as it is, but its program is replaced by the probe, so a
            // test checks the real manifest without starting the real application.
            m_installation->AddApplication(StageDir() + "/apps/" + program + ".ymf");
            ::unlink((m_installation->Dir() + "/" + program).c_str());
            LinkProbe(program);
        }
        if (apps != Apps::Many)
            return;
        LinkProbe("menu_many");
        for (size_t n = 0; n < kManyEntries; ++n)
        {
            char sysName[32];
            // Two digits make the names sort as text in number order (many02 before many10), the
            // order in which the test expects the entries. The file names and titles carry the
            // plain number.
            std::snprintf(sysName, sizeof(sysName), "bus:many%02zu", n);
            // All entries have the same level and the same target, so they form one group and
            // start one program; the command's value alone shows which entry was chosen.
            const std::string manifest =
                std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><APPLICATION SYSNAME=\"") + sysName +
                "\" NAME=\"Many " + std::to_string(n) +
                "\" TARGET=\"%SYSTEM_OS%::menu_many\"><PARAM NAME=\"SYSTEM_MENU\"><MENU_LEVEL LEVEL=\"0x05\"/>"
                "<COMMAND NAME=\"YOS_OPEN\" VALUE=\"" + ManyValue(n) + "\"/></PARAM></APPLICATION>";
            WriteZip(m_installation->AppsDir() + "/many" + std::to_string(n) + ".ymf",
                     ZipEntries{{L"manifest.xml", manifest}});
        }
    }

    struct Item
    {
        uint16_t id;
        std::string text;
    };
    // A snapshot in menu order. An item whose text cannot be had keeps an empty one, and the
    // separators appear as "" in the expected lists.
    std::vector<Item> Items() const
    {
        std::vector<Item> items;
        for (uint32_t i = 0; i < m_menu->GetItemCount(); ++i)
        {
            Item item{m_menu->GetItemIdAt(i), std::string()};
            YDKPtr<YOSString> text;
            if (m_menu->GetItemText(item.id, &text) && !text.IsNull())
                item.text = YDKToUTF8(text->GetBuffer());
            items.push_back(item);
        }
        return items;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Item& item : Items())
            texts.push_back(item.text);
        return texts;
    }
    // Gives the first item with that text, or YWS_ID_NONE. Separators share the empty text, so ""
    // cannot name a particular one.
    uint16_t IdOf(const std::string& text) const
    {
        for (const Item& item : Items())
            if (item.text == text)
                return item.id;
        return YWS_ID_NONE;
    }

    // Shows the tray menu as a click on the icon does and runs `use` on it.
    void WithTrayMenu(const std::function<void(GtkWidget*)>& use) const
    {
        // Emits the icon's own signal with button 3, so the menu opens through the tray's handler.
        // No pointer has to be moved onto the icon.
        GtkStatusIcon* icon = TrayIcon();
        ASSERT_NE(icon, nullptr);
        g_signal_emit_by_name(icon, "popup-menu", 3u, gtk_get_current_event_time());
        GtkWidget* menu = nullptr;
        // Being shown is not enough: until the menu has its grab it does not receive input as an
        // open menu does. The assignment inside the condition keeps the pointer for the call
        // below.
        ASSERT_TRUE(PumpUntil([&] { return (menu = ShownMenu()) != nullptr && gtk_widget_has_grab(menu); }));
        use(menu);
        // When `use` has chosen an item the menu is closed already, so it is dismissed only if it
        // still shows.
        if (ShownMenu() != nullptr)
            DismissMenu(menu);
        EXPECT_TRUE(PumpUntil([] { return ShownMenu() == nullptr; }));
        MenusLetGo();
    }
    void ChooseFromTray(const std::string& label) const
    {
        // A missing label ends the lambda, not WithTrayMenu, which then still closes the menu, so
        // a failed choice leaves no grab behind.
        WithTrayMenu([&](GtkWidget* menu) {
            GtkWidget* item = MenuItemLabeled(menu, label);
            ASSERT_NE(item, nullptr) << label;
            ChooseItem(menu, item);
        });
    }

    // The settings window shown on the language page, as a settings word opens it.
    void ShowLanguagePage() const
    {
        // Showing the window is a request to the X server; waiting until it is mapped keeps later
        // presses and pictures from meeting a window that is not there yet.
        ASSERT_TRUE(YOSShowSettings(L"LANGUAGE_DIALOG"));
        GtkWidget* top = SettingsTop();
        ASSERT_NE(top, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(top) != FALSE; }));
    }
    void Press(const std::string& button) const
    {
        // Runs the button's handlers before it returns. When these open the restart prompt, the
        // call comes back only after the prompt has been answered.
        GtkWidget* found = FindButton(SettingsTop(), button);
        ASSERT_NE(found, nullptr) << button;
        gtk_button_clicked(GTK_BUTTON(found));
    }
    // Presses the settings button while the restart prompt's visit answers it.
    PromptVisit PressWithPrompt(const std::string& button, uint32_t answer) const
    {
        // The timer holds a pointer to this local, so it may not outlive the call. After a visit
        // it has removed itself by returning FALSE, and removing it again would draw a GLib
        // warning; without a visit it is removed here.
        PromptVisit visit;
        visit.click = answer;
        const guint visitor = g_timeout_add(20, &VisitPrompt, &visit);
        Press(button);
        if (!visit.visited)
            g_source_remove(visitor);
        return visit;
    }

    YDKPtr<YWSWindow> SelectedPage() const
    {
        YDKPtr<YWSWindow> page;
        m_system->GetSelectedPage(&page);
        return page;
    }
    // A failed look-up gives null, as it does in SelectedPage. Two nulls compare equal, so the
    // test that opens the settings from the menu checks this one for null before comparing.
    YDKPtr<YWSWindow> LanguagePanel() const
    {
        YDKPtr<YWSWindow> panel;
        m_system->GetControl(L"LANGUAGE_DIALOG", 1, &panel);
        return panel;
    }

    void KeepScreenshotOf(const std::string& name, GtkWidget* widget) const
    {
        ::mkdir(YWS_SCREENSHOT_DIR, 0755);
        // Gives GTK time to draw, so that the picture does not show a half-painted widget.
        PumpFor(std::chrono::milliseconds(150));
        SaveScreenOf(name, widget);
    }

    // Members are destroyed in reverse order, so even when TearDown returns early the core goes
    // before the folder it works in.
    std::unique_ptr<TestInstallation> m_installation;
    std::unique_ptr<TestCore> m_core;
    // Held by hand: TearDown calls Quit and then Release on it.
    YOSCore* m_owner = nullptr;
    bool m_bStarted = false;
    YDKPtr<YWSWindow> m_system;
    YDKPtr<YWSWindow> m_menu;
};

// Covers the whole way of an entry: grouping, icon, choice in the menu and the arguments that
// reach the started program.
TEST_F(TrayMenuTest, EntriesGroupByLevelBeforeTheFixedItemsAndStartTheirApplications)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options()));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Board", "Gallery", "", "Recorder", "", "Settings", "Help", "",
                                                 "Exit"}));
    YDKPtr<YGSBitmapImage> icon;
    EXPECT_TRUE(m_menu->GetItemImage(IdOf("Board"), &icon)) << "the ICON of its archive";
    // This archive brings no icon, while the fixed items below have theirs from the tray itself.
    EXPECT_FALSE(m_menu->GetItemImage(IdOf("Gallery"), &icon));
    for (const char* fixed : {"Settings", "Help", "Exit"})
        EXPECT_TRUE(m_menu->GetItemImage(IdOf(fixed), &icon)) << fixed;
    EXPECT_TRUE(m_menu->IsItemEnabled(IdOf("Exit")));

    WithTrayMenu([&](GtkWidget* menu) { KeepScreenshotOf("tray_menu_en.png", menu); });
    ChooseFromTray("Board");
    ChooseFromTray("Recorder");
    ASSERT_TRUE(traytest::WaitForEndedRuns(2));
    // The two programs may record their start in either order under load.
    std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    ASSERT_EQ(runs.size(), 2u);
    // The probe's name decides which run is which: menu_alpha belongs to Board, menu_gamma to
    // Recorder.
    if (runs[0].name != "menu_alpha")
        std::swap(runs[0], runs[1]);
    EXPECT_EQ(runs[0].name, "menu_alpha");
    ASSERT_EQ(runs[0].arguments.size(), 1u) << "the COMMAND element is one command word";
    // The word must start with the element. The file name holds a space, so its arrival inside a
    // single argument shows that the command line was not split there.
    const std::string word = runs[0].arguments[0];
    EXPECT_EQ(word.rfind("<COMMAND", 0), 0u) << word;
    EXPECT_NE(word.find("NAME=\"YOS_OPEN\""), std::string::npos) << word;
    EXPECT_NE(word.find("FILE=\"lesson one.ylf\""), std::string::npos) << word;
    EXPECT_EQ(runs[1].name, "menu_gamma");
    EXPECT_TRUE(runs[1].arguments.empty()) << "no COMMAND: no command line";
}

// The gradebook's application archive gives it an entry of the first group,
// with its icon, that starts it.
TEST_F(TrayMenuTest, TheGradebooksArchiveGivesItAnEntryThatStartsIt)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::Gradebook}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Gradebook", "", "Settings", "Help", "", "Exit"}));
    YDKPtr<YGSBitmapImage> icon;
    EXPECT_TRUE(m_menu->GetItemImage(IdOf("Gradebook"), &icon));
    ChooseFromTray("Gradebook");
    ASSERT_TRUE(traytest::WaitForEndedRuns(1));
    const std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].name, "yorel-gradebook");
    EXPECT_TRUE(runs[0].arguments.empty());
}

// The entry's text comes from the archive and differs from the program's name: "Launchpad" starts
// yorel-launch.
TEST_F(TrayMenuTest, TheLaunchpadsArchiveGivesItAnEntryWithItsIconThatStartsIt)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::Launchpad}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Launchpad", "", "Settings", "Help", "", "Exit"}));
    YDKPtr<YGSBitmapImage> icon;
    EXPECT_TRUE(m_menu->GetItemImage(IdOf("Launchpad"), &icon));
    ChooseFromTray("Launchpad");
    ASSERT_TRUE(traytest::WaitForEndedRuns(1));
    const std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].name, "yorel-launch");
    EXPECT_TRUE(runs[0].arguments.empty());
}

// This Gallery comes from the staged archive and has an icon, unlike the fixture entry of the same
// text in the Levels set.
TEST_F(TrayMenuTest, TheGallerysArchiveGivesItAnEntryWithItsIconThatStartsIt)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::Gallery}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Gallery", "", "Settings", "Help", "", "Exit"}));
    YDKPtr<YGSBitmapImage> icon;
    EXPECT_TRUE(m_menu->GetItemImage(IdOf("Gallery"), &icon));
    ChooseFromTray("Gallery");
    ASSERT_TRUE(traytest::WaitForEndedRuns(1));
    const std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].name, "yorel-gallery");
    EXPECT_TRUE(runs[0].arguments.empty());
}

// The suite's own archives put the programs a teacher starts into the menu:
// the gradebook, the notebook and the toolbox, then the screen shade and the
// spotlight; the shade's entry starts it.
TEST_F(TrayMenuTest, TheSuitesArchivesListItsProgramsAndTheShadeStartsFromIt)
{
    // The archives are added in another order than the menu shows. Yorel-tools appears as Toolbox
    // and yorel-reveal as Screen Shade, after a separator.
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::Suite}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Gradebook", "Notebook", "Toolbox", "", "Screen Shade", "Spotlight",
                                                 "", "Settings", "Help", "", "Exit"}));
    ChooseFromTray("Screen Shade");
    ASSERT_TRUE(traytest::WaitForEndedRuns(1));
    const std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].name, "yorel-reveal");
}

TEST_F(TrayMenuTest, ExitEndsTheProcessWithoutARestart)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None}));
    ChooseFromTray("Exit");
    // The flag is up when the choice returns; the core's notice may arrive later, so the next
    // check pumps for it.
    EXPECT_TRUE(g_oSystem->IsShuttingDown());
    EXPECT_TRUE(PumpUntil([] { return s_shutdownFlags.load() >= 0; }));
}

TEST_F(TrayMenuTest, WithoutEntriesTheMenuHoldsOnlyTheFixedItems)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None}));
    // With no application group there is no separator in front of Settings either.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Settings", "Help", "", "Exit"}));
}

TEST_F(TrayMenuTest, FaultyManifestsLoseTheirEntryOrIconAndAreLogged)
{
    // Taken before Start, because the faults are logged while the tray is being built.
    traytest::LogMark mark;
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::Faulty}));
    // The two manifests without a usable level lose their entries; the two with an unusable icon
    // keep theirs and go without a picture.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Gallery", "", "Bad Icon", "No Icon", "", "Settings", "Help", "",
                                                 "Exit"}));
    YDKPtr<YGSBitmapImage> icon;
    EXPECT_FALSE(m_menu->GetItemImage(IdOf("Bad Icon"), &icon));
    EXPECT_FALSE(m_menu->GetItemImage(IdOf("No Icon"), &icon));
    const std::vector<std::string> errors = mark.Texts(YOS_LOG_ERROR);
    for (const char* part : {"'bus:menubadlevel' asks for a menu entry without a level",
                             "'bus:menunolevel' asks for a menu entry without a level", "'missing.png' of 'bus:menunoicon'",
                             "'notes.txt' of 'bus:menubadicon'"})
        EXPECT_TRUE(traytest::AnyContains(errors, part)) << part;
    // A faulty icon must not keep the entry from starting its program.
    ChooseFromTray("No Icon");
    ASSERT_TRUE(traytest::WaitForEndedRuns(1));
    EXPECT_TRUE(traytest::ProbeRuns().at(0).arguments.empty());
}

TEST_F(TrayMenuTest, FortyEntriesWithLongCommandLinesAllAppearAndLaunchWhole)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::Many}));
    const std::vector<std::string> texts = Texts();
    // 40 entries and the five fixed lines make 45, so no entry was dropped and no separator was
    // put among them.
    ASSERT_EQ(texts.size(), kManyEntries + 5);
    for (size_t n = 0; n < kManyEntries; ++n)
        EXPECT_EQ(texts[n], "Many " + std::to_string(n));
    // The first and the last entry stand for all, being the likeliest to suffer from a limit on
    // the number of items.
    for (size_t n : {size_t(0), kManyEntries - 1})
    {
        // The menu's own signal, as the icon's menu would send it.
        ASSERT_TRUE(g_oWindowSystem->SendCommand(m_system, IdOf("Many " + std::to_string(n)), 0));
    }
    ASSERT_TRUE(traytest::WaitForEndedRuns(2));
    const std::vector<traytest::ProbeRun> runs = traytest::ProbeRuns();
    ASSERT_EQ(runs.size(), 2u);
    // The two programs run at once and may end in either order.
    for (const traytest::ProbeRun& run : runs)
    {
        ASSERT_EQ(run.arguments.size(), 1u);
        EXPECT_GT(run.arguments[0].size(), 2000u);
    }
    for (size_t n : {size_t(0), kManyEntries - 1})
    {
        // The closing quote belongs to the pattern, so a value cut short does not match. As the
        // order of the runs is open, each value has to be found in exactly one of them.
        const std::string value = "VALUE=\"" + ManyValue(n) + "\"";
        EXPECT_EQ(1, std::count_if(runs.begin(), runs.end(), [&](const traytest::ProbeRun& run) {
                      return run.arguments[0].find(value) != std::string::npos;
                  })) << n;
    }
}

// First checks the switch with a single holder, then that the count comes back to zero after two
// threads have changed it at once.
TEST_F(TrayMenuTest, ExitIsDisabledWhileAnotherThreadHoldsTheSystemBusy)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None}));
    const uint16_t exitId = IdOf("Exit");
    ASSERT_NE(exitId, YWS_ID_NONE);
    // The item may still be disabled just after the start, so the test waits for the idle state
    // before it makes the system busy.
    ASSERT_TRUE(PumpUntil([&] { return m_menu->IsItemEnabled(exitId) != 0; }));
    std::atomic<bool> busy{false};
    std::atomic<bool> release{false};
    // The thread keeps the system busy until told to stop, and gives back its own BeginBusy. The
    // main thread stays free to pump, which it needs in order to see the item change.
    std::thread holder([&] {
        g_oSystem->BeginBusy();
        busy = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_oSystem->EndBusy();
    });
    ASSERT_TRUE(PumpUntil([&] { return busy.load(); }));
    EXPECT_TRUE(PumpUntil([&] { return m_menu->IsItemEnabled(exitId) == 0; }));
    WithTrayMenu([&](GtkWidget* menu) { EXPECT_FALSE(gtk_widget_is_sensitive(MenuItemLabeled(menu, "Exit"))); });
    // Must come before the join, which would otherwise wait for a thread that never ends.
    release = true;
    holder.join();
    EXPECT_TRUE(PumpUntil([&] { return m_menu->IsItemEnabled(exitId) != 0; }));

    // A worker and the GTK thread each change the count 1,000 times.
    const auto start = Clock::now();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i)
        {
            g_oSystem->BeginBusy();
            g_oSystem->EndBusy();
        }
        done = true;
    });
    // One round of the main loop runs between the two calls, so updates caused by the worker are
    // handled while this thread's own count is raised.
    for (int i = 0; i < 1000; ++i)
    {
        g_oSystem->BeginBusy();
        g_main_context_iteration(nullptr, FALSE);
        g_oSystem->EndBusy();
    }
    // Waits by pumping and joins afterwards: a worker that needs the GTK thread to go on would be
    // stuck if this thread went straight into join.
    EXPECT_TRUE(PumpUntil([&] { return done.load(); }, std::chrono::seconds(10)));
    worker.join();
    // Both threads made 1,000 balanced pairs, so a single lost change would leave the item
    // disabled for good.
    EXPECT_TRUE(PumpUntil([&] { return m_menu->IsItemEnabled(exitId) != 0; }, std::chrono::seconds(10)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

TEST_F(TrayMenuTest, SettingsShowsTheLanguagePageAndHelpAsksTheHelpManager)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None}));
    // The settings window exists from the start, hidden; the menu item merely shows it.
    EXPECT_FALSE(m_system->IsVisible());
    ChooseFromTray("Settings");
    ASSERT_TRUE(PumpUntil([&] { return m_system->IsVisible() != 0; }));
    ASSERT_FALSE(LanguagePanel().IsNull());
    EXPECT_EQ(SelectedPage().Get(), LanguagePanel().Get());
    ChooseFromTray("Help");
    EXPECT_EQ(HelpTopics(), std::vector<std::string>{"Suite Software/Introduction/About Suite.htm"});
}

// The help plug-in itself: a click on the Help item hands the opener the
// entry page with the tray's topic.
TEST_F(TrayMenuTest, HelpOpensTheSuitesHelpPageThroughTheHelpPlugin)
{
    LoggingOpener opener(std::getenv("HOME"));
    // The second value switches the probe off, so that the real plug-in answers the Help item.
    Options options{Apps::None, false};
    options.realHelp = true;
    ASSERT_NO_FATAL_FAILURE(Start(options));
    const std::string help = m_installation->Dir() + "/help";
    EXPECT_TRUE(PathExists(help + "/YorelHelp/Default_CSH.htm"));
    // A click on the item, as a person makes it.
    WithTrayMenu([&](GtkWidget* menu) {
        GtkWidget* item = MenuItemLabeled(menu, "Help");
        ASSERT_NE(item, nullptr);
        GtkAllocation area{};
        // The allocation is relative to the widget's window, so the click goes to window origin
        // plus allocation plus half the size. With an origin of (100, 200) and an allocation of
        // 120 by 24 at (2, 30) that is (162, 242).
        gtk_widget_get_allocation(item, &area);
        gint x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(item), &x, &y);
        PumpFor(std::chrono::milliseconds(300));
        SaveScreenOf("tray_menu_help.png", menu);
        // xdotool waits on the server only; the menu takes the click while
        // this thread pumps after it.
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x + area.x + area.width / 2) + " " +
                               std::to_string(y + area.y + area.height / 2) + " sleep 0.3 click 1")
                                  .c_str()),
                  0);
        EXPECT_TRUE(PumpUntil([] { return ShownMenu() == nullptr; }));
    });
    // The text must match as a whole, so a second page opened by the same click would fail the
    // test. The topic follows the '#', with its spaces written as %20.
    EXPECT_EQ(opener.Opened(),
              "file://" + help + "/YorelHelp/Default_CSH.htm#Suite%20Software/Introduction/About%20Suite.htm\n");
}

TEST_F(TrayMenuTest, HelpWithoutAHelpManagerDoesNothing)
{
    traytest::LogMark mark;
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None, false}));
    ChooseFromTray("Help");
    EXPECT_TRUE(HelpTopics().empty());
    // The status record shows that the click was handled and found no manager, which an empty
    // topic list alone would not prove.
    EXPECT_TRUE(mark.WaitForText("No help manager to show 'Suite Software/Introduction/About Suite.htm'", YOS_LOG_STATUS));
}

// The window is hidden between the steps, so that each later check sees the effect of its own word
// and not that of the one before.
TEST_F(TrayMenuTest, SettingsWordsOpenANamedPageOnly)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None}));
    // A word that names no page is refused. The pumping after it gives a window shown by mistake
    // the time to appear.
    EXPECT_FALSE(YOSHandleCommandWord(m_core->Root(), L"<SETTINGS NO_SUCH_PAGE>"));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(m_system->IsVisible());
    EXPECT_TRUE(YOSHandleCommandWord(m_core->Root(), L"  <SETTINGS LANGUAGE_DIALOG>  "));
    EXPECT_TRUE(m_system->IsVisible());
    EXPECT_EQ(SelectedPage().Get(), LanguagePanel().Get());
    m_system->Show(0);
    // A control names the page that holds it.
    EXPECT_TRUE(YOSHandleCommandWord(m_core->Root(), L"<SETTINGS DROP_DOWN_LANGUAGE>"));
    EXPECT_TRUE(m_system->IsVisible());
    EXPECT_EQ(SelectedPage().Get(), LanguagePanel().Get());
    m_system->Show(0);

    // The handler is given the manager, so the manager is declared first and released last. The
    // command element may be null for this command.
    YDKPtr<YCECommandManagerImpl> commands;
    commands.Attach(new YCECommandManagerImpl(m_core->Root()));
    YDKPtr<YOSCommandHandlerImpl> handler;
    handler.Attach(new YOSCommandHandlerImpl(m_core->Root(), commands));
    EXPECT_TRUE(handler->HandleCommand(L"YOS_SHOW_SETTINGS", nullptr));
    EXPECT_TRUE(m_system->IsVisible());
}

TEST_F(TrayMenuTest, TheListStopsAtTheFirstLanguageWithoutNameOrId)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None, true, true}));
    GtkComboBox* combo = LanguageCombo();
    ASSERT_NE(combo, nullptr);
    // The fixture's own label for the first row shows that the replaced resource is in use.
    EXPECT_EQ(ComboTexts(combo), (std::vector<std::string>{"System language", "English", "Français"}));
    EXPECT_EQ(gtk_combo_box_get_active(combo), 0) << "no stored choice: the operating system's language";
}

TEST_F(TrayMenuTest, AStoredLanguageThatIsNotListedGivesWayToTheSystemLanguage)
{
    // de_de is a language the normal list has, but the fixture's has not, which makes the stored
    // choice an unlisted one.
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None, true, true, L"de_de"}));
    GtkComboBox* combo = LanguageCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(gtk_combo_box_get_active(combo), 0);
    EXPECT_EQ(StoredLocale(), L"");
}

TEST_F(TrayMenuTest, ApplyingAnotherLanguageStoresItAndOffersARestart)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None}));
    GtkComboBox* combo = LanguageCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(ComboTexts(combo),
              (std::vector<std::string>{"Language of the operating system", "English", "Deutsch"}));
    ASSERT_NO_FATAL_FAILURE(ShowLanguagePage());
    KeepScreenshotOf("settings_language_en.png", SettingsTop());

    // The current language (none stored: the operating system's) again:
    // stored, no prompt.
    gtk_combo_box_set_active(combo, 1);
    // Setting the row that is already active would signal no change, so the test goes to row 1 and
    // back; the page then counts as modified although the choice is the old one.
    gtk_combo_box_set_active(combo, 0);
    EXPECT_TRUE(m_system->IsModified());
    PromptVisit same = PressWithPrompt("Apply", YWS_MB_NO);
    EXPECT_FALSE(same.visited);
    EXPECT_EQ(StoredLocale(), L"");

    // A change, then Cancel: the choice goes back, nothing is stored.
    gtk_combo_box_set_active(combo, 2);
    PromptVisit cancelled = PressWithPrompt("Cancel", YWS_MB_NO);
    EXPECT_FALSE(cancelled.visited);
    // Row 0 is the choice applied above, so Cancel returns to the last stored state.
    EXPECT_EQ(gtk_combo_box_get_active(combo), 0);
    EXPECT_EQ(StoredLocale(), L"");

    // German and OK: stored, and the prompt asks; No keeps the program.
    ASSERT_NO_FATAL_FAILURE(ShowLanguagePage());
    gtk_combo_box_set_active(combo, 2);
    PromptVisit asked = PressWithPrompt("OK", YWS_MB_NO);
    EXPECT_TRUE(asked.visited);
    // Compares the full mask, so an additional OK or Cancel button would fail the test as well.
    EXPECT_EQ(asked.buttons, YWS_MB_YES | YWS_MB_NO);
    EXPECT_EQ(asked.title, "Yorel");
    EXPECT_EQ(asked.text, "Yorel must restart to show the new language. Restart now?");
    EXPECT_EQ(StoredLocale(), L"de_de");
    EXPECT_FALSE(g_oSystem->IsShuttingDown());

    // Help only while the page shows.
    ASSERT_NO_FATAL_FAILURE(ShowLanguagePage());
    Press("Help");
    EXPECT_EQ(HelpTopics(), std::vector<std::string>{"Customizing/Language Settings.htm"});
    // With the window hidden, the Help command must not add a second topic to the one logged
    // above.
    m_system->Show(0);
    ASSERT_TRUE(g_oWindowSystem->SendCommand(m_system, YWS_ID_HELP, 0));
    EXPECT_EQ(HelpTopics().size(), 1u);
}

// The counterpart to answering No: the language is stored in both cases, but Yes also hides the
// window and asks the core to quit.
TEST_F(TrayMenuTest, YesToTheRestartPromptEndsTheProcess)
{
    const traytest::LogMark mark;
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::None}));
    ASSERT_NO_FATAL_FAILURE(ShowLanguagePage());
    GtkComboBox* combo = LanguageCombo();
    ASSERT_NE(combo, nullptr);
    gtk_combo_box_set_active(combo, 2);
    PromptVisit asked = PressWithPrompt("OK", YWS_MB_YES);
    EXPECT_TRUE(asked.visited);
    EXPECT_TRUE(g_oSystem->IsShuttingDown());
    EXPECT_TRUE(PumpUntil([] { return s_shutdownFlags.load() >= 0; }));
    EXPECT_TRUE(traytest::AnyContains(mark.Texts(YOS_LOG_STATUS), "Restarting the suite in the language 'de_de'"));
    EXPECT_FALSE(m_system->IsVisible());
    EXPECT_EQ(StoredLocale(), L"de_de");
}

// The stored choice is read at the start, so the fixed items come up in German without a visit to
// the page, while the entries keep the names from their archives.
TEST_F(TrayMenuTest, AStoredGermanChoiceShowsTheMenuAndPageInGerman)
{
    ASSERT_NO_FATAL_FAILURE(Start(Options{Apps::Levels, true, false, L"de_de"}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Board", "Gallery", "", "Recorder", "", "Einstellungen", "Hilfe", "",
                                                 "Beenden"}));
    WithTrayMenu([&](GtkWidget* menu) { KeepScreenshotOf("tray_menu_de.png", menu); });
    GtkComboBox* combo = LanguageCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(ComboTexts(combo), (std::vector<std::string>{"Sprache des Betriebssystems", "English", "Deutsch"}));
    // Row 2 is Deutsch, the stored language; with nothing stored it would be row 0.
    EXPECT_EQ(gtk_combo_box_get_active(combo), 2);
    ASSERT_NO_FATAL_FAILURE(ShowLanguagePage());
    EXPECT_NE(FindButton(SettingsTop(), "Abbrechen"), nullptr);
    KeepScreenshotOf("settings_language_de.png", SettingsTop());
}
} // namespace
