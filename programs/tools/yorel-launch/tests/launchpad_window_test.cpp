// The launchpad in this process on the real window system, against an
// application manager of the test's own (manifests from text, launches and
// command lines recorded): its shortcuts and layout, the opening and closing
// animation, launches by the launch texts, and what closes it.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FakeApplications.h"
#include "LogRingReader.h"
#include "WindowTestSupport.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YOSDebugImpl.h"
#include "YSALaunchText.h"
#include "YSALauncherGlobals.h"
#include "YSALaunchpadWindow.h"
#include "ygs/YGSGraphics.h"

namespace
{
using yoreltest::FakeApplication;
using yoreltest::FakeApplications;
using yoreltest::PumpUntil;

int s_nShutdowns = 0;

// The kit bound to the launcher's archive as its start binds it, and a
// recorder in place of the program's end.
class LauncherArchiveEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(YDKBindCoreServices(yoreltest::Process().core->Root(), L"app_launch.yrf"));
        ASSERT_TRUE(LoadWindowSystemFacility());
        ASSERT_TRUE(LoadImageTableFacility());
        ASSERT_TRUE(YDKEventManager::InitializeMessages());
        g_launcherShutdown = [] { ++s_nShutdowns; };
    }
    void TearDown() override
    {
        g_launcherShutdown = nullptr;
        YDKEventManager::UninitializeMessages();
        UnloadWindowSystemFacility();
        UnloadImageTableFacility();
        g_oStringTable.Release();
        g_oResource.Release();
    }
};

yoreltest::WindowSystemServices LauncherServices()
{
    yoreltest::WindowSystemServices services;
    // The timers of the animation run with the services.
    services.runFlags = YOS_CORE_RUN_SERVICES;
    return services;
}

::testing::Environment* const g_windowEnvironment = ::testing::AddGlobalTestEnvironment(
    new yoreltest::WindowSystemEnvironment(true, "en_US.UTF-8", LauncherServices()));
::testing::Environment* const g_archiveEnvironment =
    ::testing::AddGlobalTestEnvironment(new LauncherArchiveEnvironment());

std::wstring Launch(const std::wstring& text)
{
    return L"<PARAM NAME=\"LAUNCH\">" + text + L"</PARAM>";
}

class Launchpad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = g_oApplicationManager;
        m_apps.Attach(new FakeApplications());
        g_oApplicationManager = YDKPtr<YOSApplicationManager>(m_apps.Get());
        s_nShutdowns = 0;
    }
    void TearDown() override
    {
        m_pad.Release();
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
        g_oApplicationManager = m_saved;
    }
    FakeApplication* Add(const std::wstring& sysName, const std::wstring& name, const std::wstring& params)
    {
        FakeApplication* application = m_apps->Add(sysName, params);
        application->name = name;
        return application;
    }
    // Made and grown open.
    void Open()
    {
        m_pad.Attach(new YSALaunchpadWindow());
        ASSERT_NE(m_pad->GetWindow(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return m_pad->GetState() == YSA_LAUNCHPAD_OPEN; }));
    }
    float LogoHeight() const { return static_cast<float>(m_pad->GetLogo()->GetHeight()); }
    YOSSIZE Size() const
    {
        YOSSIZE size{};
        m_pad->GetWindow()->GetSize(&size.width, &size.height);
        return size;
    }
    // A click on the panel's point as a person clicks.
    void ClickAt(float x, float y)
    {
        YOSPOINT point{x, y};
        ASSERT_TRUE(g_oWindowSystem->ClientToScreen(m_pad->GetWindow(), &point));
        const std::string command = "xdotool mousemove " + std::to_string(static_cast<int>(point.x)) + " " +
                                    std::to_string(static_cast<int>(point.y)) + " sleep 0.1 click 1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void ClickOn(size_t shortcut)
    {
        const YOSRECT& icon = m_pad->GetShortcuts()[shortcut]->GetIconRect();
        ClickAt((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2);
    }
    bool Closes()
    {
        return PumpUntil([&] { return s_nShutdowns == 1 && m_pad->GetWindow()->IsDestroyed(); });
    }

    YDKPtr<YOSApplicationManager> m_saved;
    YDKPtr<FakeApplications> m_apps;
    YDKPtr<YSALaunchpadWindow> m_pad;
};

TEST(LaunchText, SplitsIntoTheNewAndTheRunningCommand)
{
    const struct
    {
        const wchar_t* text;
        const wchar_t* forNew;
        const wchar_t* forRunning;
        int dropped;
    } cases[] = {
        {L"OPEN:CLOSE", L"OPEN", L"CLOSE", 0}, {L"TOGGLE", L"TOGGLE", L"TOGGLE", 0}, {L":CLOSE", L"", L"", 0},
        {L"OPEN:", L"OPEN", L"", 0},           {L"A B", L"", L"", 1},              {L"A:B C", L"A", L"", 1},
        {L"x<y>:z", L"", L"z", 1},              {L"a:b:c", L"a", L"", 1},           {L"Re-do_2:\"q\"", L"Re-do_2", L"", 1},
        {L"", L"", L"", 0},
    };
    for (const auto& c : cases)
    {
        const YSA_LAUNCH_COMMANDS commands = YSASplitLaunchText(c.text);
        EXPECT_EQ(commands.forNew, c.forNew) << c.text;
        EXPECT_EQ(commands.forRunning, c.forRunning) << c.text;
        EXPECT_EQ(commands.dropped, c.dropped) << c.text;
    }
    EXPECT_EQ(YSALaunchCommandLine(L"OPEN"), L"<OPEN>");
}

// Ten launchable applications of twelve: nine in the first row, one in the
// second, in the manager's order; the panel grows to the full size.
TEST_F(Launchpad, TenApplicationsGiveRowsOfNineAndOne)
{
    const wchar_t* names[] = {L"alpha", L"beta", L"gamma", L"delta", L"epsilon",
                              L"zeta", L"eta", L"theta", L"iota", L"kappa"};
    Add(L"bus:plain", L"Plain", L"");
    for (const wchar_t* name : names)
        Add(std::wstring(L"bus:") + name, name, Launch(L"OPEN:CLOSE"));
    Add(L"bus:empty", L"Empty", Launch(L""));
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto& shortcuts = m_pad->GetShortcuts();
    ASSERT_EQ(shortcuts.size(), 10u);
    for (size_t i = 0; i < shortcuts.size(); ++i)
        EXPECT_EQ(shortcuts[i]->GetName(), names[i]);
    const float top = LogoHeight() + 6;
    // Column 8 of row 0, column 0 of row 1.
    EXPECT_FLOAT_EQ(shortcuts[8]->GetLabelRect().left, 8 * 104 + 23);
    EXPECT_FLOAT_EQ(shortcuts[8]->GetIconRect().top, top + 13);
    EXPECT_FLOAT_EQ(shortcuts[9]->GetLabelRect().left, 23);
    EXPECT_FLOAT_EQ(shortcuts[9]->GetIconRect().top, 114 + top + 13);
    EXPECT_FLOAT_EQ(shortcuts[9]->GetIconRect().left, 23 + 10) << "the icon is centred in its cell";
    EXPECT_FLOAT_EQ(m_pad->GetFullWidth(), 9 * 104 + 26);
    EXPECT_FLOAT_EQ(m_pad->GetFullHeight(), LogoHeight() + 22 + 2 * 114);
    EXPECT_TRUE(PumpUntil([&] {
        const YOSSIZE size = Size();
        return size.width == 9 * 104 + 26 && size.height == LogoHeight() + 22 + 2 * 114;
    })) << Size().width << " x " << Size().height;
    EXPECT_EQ(m_pad->GetStep(), YSA_LAUNCHPAD_STEPS);
    // Centred on the 1024 x 768 monitor.
    float x = 0, y = 0;
    m_pad->GetWindow()->GetPosition(&x, &y);
    EXPECT_NEAR(x, (1024 - (9 * 104 + 26)) / 2, 1);
    ::mkdir(YWS_SCREENSHOT_DIR, 0755);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    yoreltest::SaveScreen("launchpad_ten.png", static_cast<int>(x), static_cast<int>(y), 9 * 104 + 26,
                          static_cast<int>(m_pad->GetFullHeight()));
}

// A program without an icon shows the crossed box: the icon's outline and
// both diagonals in grey, nothing inside between them.
TEST(LaunchpadShortcut, WithoutAnIconItDrawsTheCrossedBox)
{
    YDKPtr<YGSGraphics> graphics;
    ASSERT_TRUE(g_oGraphicsFactory->CreateBitmapImage(84, 104, &graphics));
    graphics->FillRectangle(0, 0, 84, 104, 0xFF000000);
    YDKPtr<YSAShortcut> shortcut;
    shortcut.Attach(new YSAShortcut(nullptr));
    shortcut->Update(84, 104, 0, 0);
    shortcut->Draw(graphics);
    YGSBitmapImage* bitmap = nullptr;
    ASSERT_TRUE(graphics->GetImage(&bitmap));
    std::vector<uint32_t> pixels(84 * 104);
    ASSERT_TRUE(bitmap->GetPixelData(pixels.data()));
    const auto grey = [&](int x, int y) {
        const uint32_t pixel = pixels[size_t(y) * 84 + x];
        // Antialiased lines on whole pixels fall half on each neighbour.
        return ((pixel >> 8) & 0xFF) > 0x30;
    };
    // The icon's 64 x 64 box centred in the cell: 10..74.
    EXPECT_TRUE(grey(42, 32)) << "the diagonals cross in the middle";
    EXPECT_TRUE(grey(9, 32) || grey(10, 32)) << "the left edge";
    EXPECT_TRUE(grey(42, 0)) << "the top edge";
    EXPECT_TRUE(grey(26, 16) || grey(26, 17) || grey(27, 16)) << "a diagonal";
    EXPECT_FALSE(grey(42, 12)) << "inside, off the lines";
}

TEST_F(Launchpad, WithoutLaunchableApplicationsThePanelIs26WideAndHoldsTheLogo)
{
    Add(L"bus:plain", L"Plain", L"");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(m_pad->GetShortcuts().empty());
    EXPECT_FLOAT_EQ(m_pad->GetFullWidth(), 26);
    EXPECT_FLOAT_EQ(m_pad->GetFullHeight(), LogoHeight() + 32);
    EXPECT_GT(LogoHeight(), 0) << "the logo of the core archives";
}

// Names lose the product's name; one word keeps the least width however
// long, more words split into two lines at the middle blank.
TEST_F(Launchpad, NamesAreLaidOutOnOneOrTwoLines)
{
    Add(L"bus:a", L"Supercalifragilisticexpialidocious", Launch(L"OPEN"));
    Add(L"bus:b", L"Yorel Screen Shade", Launch(L"OPEN"));
    Add(L"bus:c", L"one two three four", Launch(L"OPEN"));
    Add(L"bus:d", L"Yorel", Launch(L"OPEN"));
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto& shortcuts = m_pad->GetShortcuts();
    ASSERT_EQ(shortcuts.size(), 4u);
    EXPECT_FLOAT_EQ(shortcuts[0]->MeasureWidth(), YSA_SHORTCUT_MIN_WIDTH);
    EXPECT_EQ(shortcuts[1]->GetName(), L"Screen Shade");
    EXPECT_EQ(shortcuts[1]->GetLabel(), L"Screen\nShade");
    EXPECT_EQ(shortcuts[2]->GetLabel(), L"one two\nthree four");
    EXPECT_EQ(shortcuts[3]->GetName(), L"");
    // Every cell takes the widest's width.
    const YOSRECT& cell = shortcuts[1]->GetLabelRect();
    EXPECT_GE(cell.right - cell.left, YSA_SHORTCUT_MIN_WIDTH);
    EXPECT_FLOAT_EQ(shortcuts[0]->GetLabelRect().right - shortcuts[0]->GetLabelRect().left,
                    cell.right - cell.left);
}

// The panel opens in 16 steps; a click while it grows launches nothing and
// starts no closing. Open, a click on a stopped application starts it with
// the new-process command and the panel shrinks shut, which ends the program.
TEST_F(Launchpad, AClickOnAStoppedApplicationStartsItAndClosesThePanel)
{
    FakeApplication* alpha = Add(L"bus:alpha", L"Alpha", Launch(L"A:B"));
    m_pad.Attach(new YSALaunchpadWindow());
    ASSERT_NE(m_pad->GetWindow(), nullptr);
    EXPECT_EQ(m_pad->GetState(), YSA_LAUNCHPAD_ANIMATING | YSA_LAUNCHPAD_OPEN);
    const YOSRECT icon = m_pad->GetShortcuts()[0]->GetIconRect();
    m_pad->OnWindowMouseUp(m_pad->GetWindow(), YWS_BUTTON_LEFT, icon.left + 5, icon.top + 5, 0, 0, 0, 0, 0);
    EXPECT_TRUE(alpha->launches.empty()) << "a click during the opening";
    uint32_t steps = 0;
    ASSERT_TRUE(PumpUntil([&] {
        steps = std::max(steps, m_pad->GetStep());
        return m_pad->GetState() == YSA_LAUNCHPAD_OPEN;
    }));
    EXPECT_EQ(steps, 16u);
    ASSERT_NO_FATAL_FAILURE(ClickOn(0));
    ASSERT_TRUE(PumpUntil([&] { return !alpha->launches.empty(); }));
    EXPECT_EQ(alpha->launches, std::vector<std::wstring>{L"<A>"});
    EXPECT_TRUE(Closes());
    EXPECT_EQ(m_pad->GetStep(), 16u);
}

// Running applications get the running-instance command, every instance;
// ":B" and a text with a blank send and start nothing, the latter with a
// level-2 line.
TEST_F(Launchpad, RunningInstancesGetTheirCommandAndBadTextsNothing)
{
    const YOSDebugImpl ring;
    FakeApplication* alpha = Add(L"bus:alpha", L"Alpha", Launch(L"A:B"));
    FakeApplication* beta = Add(L"bus:beta", L"Beta", Launch(L":B"));
    FakeApplication* gamma = Add(L"bus:gamma", L"Gamma", Launch(L"A B"));
    auto* first = alpha->AddInstance(101);
    auto* second = alpha->AddInstance(102);
    gamma->AddInstance(103);
    ASSERT_NO_FATAL_FAILURE(Open());
    m_pad->LaunchShortcut(*m_pad->GetShortcuts()[0]);
    m_pad->LaunchShortcut(*m_pad->GetShortcuts()[1]);
    m_pad->LaunchShortcut(*m_pad->GetShortcuts()[2]);
    EXPECT_EQ(first->commandLines, std::vector<std::wstring>{L"<B>"});
    EXPECT_EQ(second->commandLines, std::vector<std::wstring>{L"<B>"});
    EXPECT_TRUE(alpha->launches.empty());
    EXPECT_TRUE(beta->launches.empty());
    EXPECT_TRUE(gamma->launches.empty());
    EXPECT_TRUE(gamma->instances[0]->commandLines.empty());
    size_t dropped = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(4096).unread)
        if (record.level == YOS_LOG_ERROR && record.text.find("bus:gamma") != std::string::npos)
            ++dropped;
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(s_nShutdowns, 0) << "launching alone closes nothing";
}

TEST_F(Launchpad, AClickOutsideEveryShortcutClosesWithoutLaunching)
{
    FakeApplication* alpha = Add(L"bus:alpha", L"Alpha", Launch(L"A:B"));
    ASSERT_NO_FATAL_FAILURE(Open());
    // On the logo's line, above every shortcut.
    ASSERT_NO_FATAL_FAILURE(ClickAt(10, 10));
    EXPECT_TRUE(Closes());
    EXPECT_TRUE(alpha->launches.empty());
}

TEST_F(Launchpad, TheCancelKeyClosesIt)
{
    Add(L"bus:alpha", L"Alpha", Launch(L"A:B"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(PumpUntil([&] { return m_pad->GetWindow()->IsActive(); }));
    ASSERT_EQ(std::system("xdotool key Escape"), 0);
    EXPECT_TRUE(Closes());
}

TEST_F(Launchpad, ALossOfFocusClosesIt)
{
    Add(L"bus:alpha", L"Alpha", Launch(L"A:B"));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(PumpUntil([&] { return m_pad->GetWindow()->IsActive(); }));
    // Another window of the desktop takes the keyboard.
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(other), 0, 0);
    gtk_widget_show(other);
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(other) != FALSE; }));
    gdk_window_focus(other->window, GDK_CURRENT_TIME);
    EXPECT_TRUE(Closes());
    gtk_widget_destroy(other);
}
} // namespace
