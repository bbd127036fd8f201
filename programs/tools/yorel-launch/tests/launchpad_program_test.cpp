// The staged launcher as a process beside the staged system program, on
// this test's X server: the launchpad opens in the middle of the screen,
// see-through at 240 of 255 where a compositing manager draws that, with a
// shortcut for each of the suite's programs that declares a launch text; a
// click outside every shortcut or a later start's "<CLOSE>" ends it with 0.
// The screenshot kept: launchpad_program_open.png.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YOSPrivateFolder.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::VisibleWindow;
using notebooktest::WindowBox;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;
using LaunchpadProgram = notebooktest::NotebookHomeTest;

bool BusRuns()
{
    return YOSIsFileWriteLocked((std::string(std::getenv("HOME")) + "/.yorel/msgbus-lock").c_str());
}

// The launchpad's window once it has grown to its full size.
std::string OpenPanel(WindowBox* box)
{
    std::string panel;
    yoreltest::WaitFor(
        [&] {
            panel = VisibleWindow("Launchpad");
            if (panel.empty())
                return false;
            const WindowBox now = notebooktest::WindowGeometry(panel);
            const bool grown = now.width > 100 && now.width == box->width;
            *box = now;
            return grown;
        },
        std::chrono::seconds(90));
    return panel;
}

TEST_F(LaunchpadProgram, ItOpensSeeThroughWithTheSuitesProgramsAndEndsOnAClickOutsideOrAClose)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor(BusRuns, std::chrono::seconds(60)));
        {
            ProcessPeer launch((installation.Dir() + "/yorel-launch").c_str(), {});
            WindowBox box{};
            const std::string panel = OpenPanel(&box);
            ASSERT_FALSE(panel.empty()) << "no launchpad shows";
            // The notebook, the toolbox, the quick vote, the screen shade, the
            // spotlight, the text tools, the document camera viewer and the
            // collaboration.
            EXPECT_EQ(box.width, 8 * 104 + 26);
            EXPECT_NE(Output("xprop -id " + panel + " _NET_WM_WINDOW_OPACITY").find("= 4042322160"),
                      std::string::npos)
                << Output("xprop -id " + panel + " _NET_WM_WINDOW_OPACITY");
            ::mkdir(LAUNCHPAD_SCREENSHOTS, 0755);
            EXPECT_EQ(std::system("import -window root " LAUNCHPAD_SCREENSHOTS "/launchpad_program_open.png"), 0);
            // On the frame left of the first shortcut.
            ASSERT_TRUE(notebooktest::Xdotool("mousemove " + std::to_string(box.x + 3) + " " +
                                              std::to_string(box.y + box.height / 2) + " sleep 0.2 click 1"));
            EXPECT_EQ(launch.WaitExit(std::chrono::seconds(60)), 0);
        }
        ProcessPeer launch((installation.Dir() + "/yorel-launch").c_str(), {});
        WindowBox box{};
        ASSERT_FALSE(OpenPanel(&box).empty());
        ProcessPeer close((installation.Dir() + "/yorel-launch").c_str(), {"<CLOSE>"});
        EXPECT_EQ(close.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(launch.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
