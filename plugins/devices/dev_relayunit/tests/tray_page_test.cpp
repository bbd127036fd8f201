// The page in the staged system program, as a teacher meets it: the
// settings word naming the page's device list shows the settings window on
// "Classroom Devices", and with the help pages installed the window's Help
// button on the page opens the page's topic.
#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "LoggingOpener.h"
#include "ProcessPeer.h"
#include "ScreenCaptions.h"
#include "ServiceTestSupport.h"
#include "TrayHost.h"
#include "TrayTestSupport.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

std::string VisibleSettingsWindow()
{
    std::string window;
    yoreltest::WaitFor(
        [&] {
            window = servicetest::CommandOutput("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null");
            window = window.substr(0, window.find('\n'));
            return !window.empty();
        },
        std::chrono::seconds(30));
    return window;
}

// The settings window's Help button, bottom left, clicked as a person does.
::testing::AssertionResult ClickHelp(const std::string& window)
{
    int x = 0, y = 0, width = 0, height = 0;
    std::sscanf(servicetest::CommandOutput("xdotool getwindowgeometry --shell " + window).c_str(),
                "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &width, &height);
    if (height <= 100)
        return ::testing::AssertionFailure() << "the window is " << height << " high";
    if (std::system(("xdotool mousemove --window " + window + " 50 " + std::to_string(height - 24) +
                     " sleep 0.2 click 1")
                        .c_str()) != 0)
        return ::testing::AssertionFailure() << "xdotool failed";
    return ::testing::AssertionSuccess();
}

TEST(ClassroomDevicesPage, TheSettingsWordShowsThePageAndItsHelpOpensItsTopic)
{
    gdk_init_check(nullptr, nullptr);
    const std::string savedHome = std::getenv("HOME");
    const std::string home = savedHome + "/classroom-devices-home";
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        yoreltest::LoggingOpener opener(home);
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        const std::string help = installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        yoreltest::WriteFile(help + "/yorelhelp.zip", yoreltest::ReadFile(HELP_ARCHIVE));
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        // The page by a control of its own: the tablet page's grid has the
        // name of this page's grid.
        ProcessPeer word((installation.Dir() + "/yorel-tray").c_str(), {"<SETTINGS BUTTON_CONNECT>"});
        EXPECT_EQ(word.WaitExit(std::chrono::seconds(20)), 0);
        const std::string window = VisibleSettingsWindow();
        ASSERT_FALSE(window.empty());
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
        EXPECT_TRUE(traytest::KeepScreenshot("classroom_devices_page_in_system_program.png"));
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(YOS_LOG_ERROR), "has no page 'BUTTON_CONNECT'"));
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(YOS_LOG_ERROR), "no Classroom Devices page"));

        ASSERT_TRUE(ClickHelp(window));
        EXPECT_EQ(opener.Opened(),
                  "file://" + help + "/YorelHelp/Default_CSH.htm#Customizing/Classroom%20Devices%20Settings.htm\n");
        EXPECT_TRUE(yoreltest::PathExists(help + "/YorelHelp/Customizing/Classroom Devices Settings.htm"));

        ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(20)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
    ::setenv("HOME", savedHome.c_str(), 1);
}

// The way most teachers come: the tray icon's menu, Settings, and a click on
// the page's name in the window's page list.
TEST(ClassroomDevicesPage, TheTrayMenusSettingsItemShowsTheWindowAndAClickInTheListThePage)
{
    gdk_init_check(nullptr, nullptr);
    const std::string savedHome = std::getenv("HOME");
    const std::string home = savedHome + "/classroom-devices-menu-home";
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        yoreltest::TrayHost area;
        ASSERT_TRUE(area.Ready());
        yoreltest::LoggingOpener opener(home);
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        const std::string help = installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        yoreltest::WriteFile(help + "/yorelhelp.zip", yoreltest::ReadFile(HELP_ARCHIVE));
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        ASSERT_TRUE(area.IconDocked()) << "the tray's icon is in the notification area";
        // Settings is the third item from the end: Settings, Help, Exit.
        ASSERT_TRUE(area.ChooseFromBottom(3));
        const std::string window = VisibleSettingsWindow();
        ASSERT_FALSE(window.empty()) << "the menu's Settings item shows the settings window";
        // The page's name in the list, found where a person reads it (the
        // rows above it depend on the plug-ins installed) in two shots that
        // agree, so the window no longer moves, and clicked; the window's
        // Help then opens the page's own topic.
        const std::string shot = std::string(TRAY_SCREENSHOTS) + "/classroom_devices_list.png";
        yoreltest::Found row;
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            const yoreltest::Found before = row;
            row = traytest::KeepScreenshot("classroom_devices_list.png")
                      ? yoreltest::FindListRow(shot, "Classroom Devices", TRAY_SCREENSHOTS)
                      : yoreltest::Found();
            return row.x >= 0 && row.x == before.x && row.y == before.y;
        })) << "the list shows the page's name";
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(row.x) + " " + std::to_string(row.y) +
                               " sleep 0.2 click 1")
                                  .c_str()),
                  0);
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
        EXPECT_TRUE(traytest::KeepScreenshot("classroom_devices_from_tray_menu.png"));
        ASSERT_TRUE(ClickHelp(window));
        EXPECT_EQ(opener.Opened(),
                  "file://" + help + "/YorelHelp/Default_CSH.htm#Customizing/Classroom%20Devices%20Settings.htm\n");

        ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(20)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
    ::setenv("HOME", savedHome.c_str(), 1);
}
} // namespace
