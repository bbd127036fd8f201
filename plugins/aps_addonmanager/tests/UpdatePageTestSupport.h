// The software update page in the settings window of a bus-host test
// process on its X server: the window-system and graphics plug-ins loaded
// by the core, the kit bound to the plug-in's own archive, the network
// client in this process, an update site served from loopback with
// descriptors, packages and agreement archives written by Python's zipfile
// and signed with the openssl tool, and a manager whose administrator role
// and restart request the test holds. A person's hand is xdotool; steps
// that must act while a modal window runs are polled from the main loop.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ListsTestSupport.h"
#include "UpdateTestSupport.h"
#include "ui/YCMUpdateWindow.h"

namespace pagetest
{
// The page with the user's presence and the system's busy state set by the
// test, and every status text it showed.
class TestPage final : public YCMUpdateWindow
{
public:
    using YCMUpdateWindow::YCMUpdateWindow;
    bool userActive = false;
    bool idle = true;
    std::vector<std::string> statuses;

protected:
    bool IsUserActive() override { return userActive; }
    bool IsSystemIdle() override { return idle; }
    void SetStatusText(const std::wstring& text) override;
};

// Steps run in order from the main loop (nested loops of modal windows
// too): each waits for its condition, then acts.
class Steps
{
public:
    Steps();
    ~Steps();
    void Then(const std::string& what, std::function<bool()> ready, std::function<void()> act);
    // Pumps until every step ran; false (naming the stuck one) after the deadline.
    bool RunAll();

private:
    static gboolean Poll(gpointer data);
    struct Step
    {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> m_steps;
    size_t m_next = 0;
    guint m_source = 0;
};

// A left click of the real pointer at the screen point; returns at once.
void ClickScreen(GdkPoint point);
// The middle of the widget on the screen.
GdkPoint WidgetCenter(GtkWidget* widget);
// The settings window's GTK top-level.
GtkWidget* SettingsTop();
// The mapped GTK top-level of a dialog titled so, or null.
GtkWidget* ShownTop(const std::string& title);
// The button of that label in the top-level, or null.
GtkWidget* Button(GtkWidget* top, const std::string& label);
std::string Utf8(const std::wstring& text);
std::string ModuleText(const wchar_t* key);

// One component of the site: its descriptor and, for a package, the
// package's size in bytes (a signed zip of that many random bytes).
struct Offered
{
    std::string name;
    std::string version;
    std::string title;
    // Inside IMPLEMENTATION after the OS entry.
    std::string body;
    // After TITLE: ABSTRACT, WEBPAGE, LICENSE.
    std::string extra;
    uint32_t packageBytes = 0;
    std::string os = "Linux";
    // Its server sends the headers and then nothing.
    bool stall = false;
};

class UpdatePageTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static std::string Dir();
    static std::string InstalledDir() { return Dir() + "/system/aps_addonmanager/installed"; }
    static std::string CommitDir() { return Dir() + "/update"; }
    // A descriptor text.
    static std::string Ycd(const Offered& component, const std::string& codeBase);
    static std::string Group(const std::string& name, const std::string& version);
    static std::string Requires(const std::string& name, const std::string& version);
    // Writes the installed descriptors before the manager starts.
    void Install(const std::vector<Offered>& components);
    // The site's components archive with the descriptors, their packages
    // and, when given, "license.zip" holding the entries.
    void Publish(const std::vector<Offered>& components,
                 const std::vector<std::pair<std::string, std::string>>& license = {});
    // The manager (administrator unless told) and the page on the system window.
    void StartPage(bool administrator = true);
    void StopPage();
    // Shows the settings window on the page and waits for the grid.
    void ShowSettings();
    // Clicks the page's button of the label (when it is enabled).
    void ClickButton(const std::string& label);
    GtkWidget* PageButton(const std::string& label);
    // The grid's row of the title (shown text), -1 when none.
    int RowOf(const std::string& title);
    // The screen point of a row's check box, or of its title.
    GdkPoint RowPoint(int row, bool checkBox);
    std::string StatusText();
    std::string TotalText();
    std::vector<std::string> Titles();
    std::string Cell(int row, uint16_t column);
    uint32_t Check(int row);
    // Runs a check from the page's manager and waits until the page heard its end.
    void CheckFromManager();

    std::unique_ptr<cmtest::UpdateSite> m_site;
    YDKPtr<cmtest::SiteManager> m_manager;
    std::unique_ptr<TestPage> m_page;
    std::unique_ptr<cmtest::JobEvents> m_events;
    GtkWidget* m_view = nullptr;
    std::string m_siteRoot;
};

::testing::Environment* NewEnvironment();
// The HOME the test process's bus host started in (where its port file is).
const std::string& HostHome();
} // namespace pagetest
