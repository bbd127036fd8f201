// The page in the staged system program: another program's settings word
// (the notebook's Settings item launches "bus:settings" with it) shows the
// settings window on the notebook page, and with the suite's descriptor
// installed its version is in global.reg; with the help pages installed,
// the window's Help button on the page opens the page's help topic.
#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "LoggingOpener.h"
#include "ProcessPeer.h"
#include "ServiceTestSupport.h"
#include "TrayTestSupport.h"
#include "YOSApplication.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

// A system folder of its own (the component manager keeps its records in
// it), holding the staged plug-ins and the suite's descriptor.
void InstallSuiteDescriptor(const TestInstallation& installation)
{
    servicetest::LinkStagedSystem(installation, {"aps_addonmanager"});
    const std::string system = installation.Dir() + "/system";
    const std::string data = system + "/aps_addonmanager";
    ::mkdir(data.c_str(), 0755);
    for (const char* sub : {"/installed", "/packages", "/updates"})
        ::mkdir((data + sub).c_str(), 0755);
    // Version 4.2.0.7 as the component reports it: a descriptor's text
    // gives the last two numbers the other way round.
    std::ofstream(data + "/installed/app_yorelsuite.ycd")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOFTPKG NAME=\"app_yorelsuite\" VERSION=\"4,2,7,0\"><TITLE><![CDATA[Suite]]></TITLE></SOFTPKG>\n";
}

TEST(NotebookPageSystemProgram, TheSettingsWordShowsTheNotebookPageAndTheVersionIsRecorded)
{
    gdk_init_check(nullptr, nullptr);
    const std::string savedHome = std::getenv("HOME");
    const std::string home = savedHome + "/notebook-page-home";
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        InstallSuiteDescriptor(installation);
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        {
            yoreltest::TestCore client("en_US.UTF-8", 2);
            YDKPtr<YOSApplicationManager> applications = client.Get<YOSApplicationManager>();
            YDKPtr<YOSApplication> settings;
            ASSERT_TRUE(applications->FindApplication(L"bus:settings", &settings));
            // Another page first: the notebook's word then selects its own.
            YDKPtr<YOSApplicationInstance> instance;
            settings->Launch(L"\"<SETTINGS LANGUAGE_DIALOG>\"", &instance);
            EXPECT_TRUE(yoreltest::WaitFor(
                [] { return !servicetest::CommandOutput("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null").empty(); },
                std::chrono::seconds(30)));
            yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
            EXPECT_TRUE(traytest::KeepScreenshot("notebook_page_before_word.png"));
            instance.Release();
            settings->Launch(L"\"<SETTINGS PROPERTY_NOTEBOOK_SETTINGS>\"", &instance);
            EXPECT_TRUE(yoreltest::WaitFor(
                [] { return !servicetest::CommandOutput("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null").empty(); },
                std::chrono::seconds(30)));
        }
        // Time for the page to be drawn before the picture is taken.
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
        EXPECT_TRUE(traytest::KeepScreenshot("notebook_page_in_system_program.png"));
        EXPECT_FALSE(traytest::AnyContains(mark.Texts(YOS_LOG_ERROR), "has no page 'PROPERTY_NOTEBOOK_SETTINGS'"));

        ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(20)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
        const std::string file = installation.GlobalDir() + "/global.reg";
        EXPECT_EQ(servicetest::RegistryValueHex(file, "/Applications/Diviveve", "Version"),
                  "04000000020000000000000007000000");
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
    ::setenv("HOME", savedHome.c_str(), 1);
}

// The settings window on the notebook page, shown by the notebook's word
// through a client core of the test; the window, or empty.
std::string ShowNotebookPage()
{
    yoreltest::TestCore client("en_US.UTF-8", 2);
    YDKPtr<YOSApplicationManager> applications = client.Get<YOSApplicationManager>();
    YDKPtr<YOSApplication> settings;
    YDKPtr<YOSApplicationInstance> instance;
    if (applications.IsNull() || !applications->FindApplication(L"bus:settings", &settings) || settings.IsNull())
        return std::string();
    settings->Launch(L"\"<SETTINGS PROPERTY_NOTEBOOK_SETTINGS>\"", &instance);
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

TEST(NotebookPageSystemProgram, HelpOnThePageOpensItsTopicWhenTheHelpPagesAreInstalled)
{
    gdk_init_check(nullptr, nullptr);
    const std::string savedHome = std::getenv("HOME");
    const std::string home = savedHome + "/notebook-page-help-home";
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        // The system program hands the help plug-in's page to the opener.
        yoreltest::LoggingOpener opener(home);
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        const std::string help = installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        yoreltest::WriteFile(help + "/yorelhelp.zip", yoreltest::ReadFile(HELP_ARCHIVE));
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(mark.WaitForText("The tray menu holds", YOS_LOG_STATUS));
        const std::string window = ShowNotebookPage();
        ASSERT_FALSE(window.empty());
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));

        // The Help button, bottom left, as a person clicks it.
        int x = 0, y = 0, width = 0, height = 0;
        std::sscanf(servicetest::CommandOutput("xdotool getwindowgeometry --shell " + window).c_str(),
                    "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &width, &height);
        ASSERT_GT(height, 100);
        ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " 50 " + std::to_string(height - 24) +
                               " sleep 0.2 click 1")
                                  .c_str()),
                  0);
        EXPECT_EQ(opener.Opened(), "file://" + help + "/YorelHelp/Default_CSH.htm#Customizing/Diviveve%20Settings.htm\n");
        // The page the topic names is among the unpacked ones.
        EXPECT_TRUE(yoreltest::PathExists(help + "/YorelHelp/Customizing/Diviveve Settings.htm"));

        ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(20)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
    ::setenv("HOME", savedHome.c_str(), 1);
}
} // namespace
