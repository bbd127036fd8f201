// The staged collaboration launcher beside the staged system program, with
// a recorder of the launches in the collaboration plug-in's place: it hands
// on one launch command without files, whatever its arguments, and ends
// with 0; two starts at once hand on at most two. With the collaboration
// plug-in and simulated student pads, the collaboration chosen in the
// toolbox's applications menu opens the teacher's window on a blank page,
// and a second start changes nothing.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "ToolsProcessSupport.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;
using CoteachProgram = notebooktest::NotebookHomeTest;

size_t Launches(const std::string& record)
{
    return notebooktest::Count(yoreltest::ReadFile(record), "\t\t1\n");
}

TEST_F(CoteachProgram, ItHandsOnOneLaunchWithoutFilesAndEnds)
{
    const std::string record = m_home + "/launches";
    ::setenv("COTEACH_RECORD", record.c_str(), 1);
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation(yoreltest::SystemProgram::Staged);
        ASSERT_TRUE(yoreltest::ReplaceStagedPlugin(installation, "aps_coteach.so", COTEACH_RECORDER_PLUGIN));
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return toolstest::BusRuns(); }, std::chrono::seconds(60)));
        const std::string program = installation.Dir() + "/yorel-coteach";
        {
            ProcessPeer launcher(program.c_str(), {"lesson.ink", "<CLOSE>"});
            EXPECT_EQ(launcher.WaitExit(std::chrono::seconds(90)), 0);
        }
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Launches(record) == 1; }, std::chrono::seconds(60)))
            << yoreltest::ReadFile(record);
        EXPECT_EQ(yoreltest::ReadFile(record), "\t\t1\n") << "no files, only the name";

        // Two at once: the second hands its words to the first or runs
        // after it; each sends at most one.
        {
            ProcessPeer first(program.c_str(), {});
            ProcessPeer second(program.c_str(), {});
            EXPECT_EQ(first.WaitExit(std::chrono::seconds(90)), 0);
            EXPECT_EQ(second.WaitExit(std::chrono::seconds(90)), 0);
        }
        EXPECT_TRUE(yoreltest::WaitFor([&] { return Launches(record) >= 2; }, std::chrono::seconds(60)));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_LE(Launches(record), 3u);
        EXPECT_TRUE(toolstest::BusRuns()) << "the system program ended";
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
    ::unsetenv("COTEACH_RECORD");
}

// The collaboration's entry in the toolbox's applications menu, found by
// its icon as a person finds it, chosen with a click.
bool ChooseFromTheApplicationsMenu(const std::string& toolbox)
{
    const std::string shots = COTEACH_SCREENSHOTS;
    toolstest::Found arrow;
    yoreltest::WaitFor([&] {
        arrow = toolstest::ArrowRightOf(toolbox, std::string(TOOLS_IMAGES) + "/applications.png", shots,
                                        "coteach_program_applications");
        return arrow.x >= 0;
    });
    if (arrow.x < 0)
        return false;
    toolstest::Found entry;
    return yoreltest::WaitFor([&] {
        toolstest::Geometry menu = toolstest::OpenMenu();
        if (menu.width == 0)
        {
            toolstest::ClickAt(arrow.x, arrow.y);
            yoreltest::WaitFor([&] { return (menu = toolstest::OpenMenu()).width > 0; }, std::chrono::seconds(5));
        }
        const std::string shot = shots + "/coteach_program_menu.png", crop = shots + "/coteach_program_menu_crop.png";
        if (menu.width == 0 || !toolstest::Screenshot(shot) || !toolstest::Crop(shot, menu, crop))
            return false;
        entry = yoreltest::FindPicture(crop, COTEACH_MENU_ICON);
        if (entry.x < 0)
            return false;
        return std::system(("xdotool mousemove " + std::to_string(menu.x + entry.x + 16) + " " +
                            std::to_string(menu.y + entry.y + 16) + " sleep 0.3 click 1")
                               .c_str()) == 0;
    });
}

// From the toolbox's applications menu, as a teacher starts it.
TEST_F(CoteachProgram, WithStudentPadsTheTeacherWindowOpensOnceOnABlankPage)
{
    ::setenv("COTEACH_TABLETS", "2", 1);
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation(yoreltest::SystemProgram::Staged);
        ASSERT_TRUE(yoreltest::ReplaceStagedPlugin(installation, "dev_padunit.so", COTEACH_TABLETS_PLUGIN));
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return toolstest::BusRuns(); }, std::chrono::seconds(60)));
        const std::string program = installation.Dir() + "/yorel-coteach";
        {
            ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
            ASSERT_TRUE(yoreltest::WaitFor([] { return toolstest::Toolboxes().size() == 1; }, std::chrono::seconds(120)))
                << "no toolbox";
            ASSERT_TRUE(ChooseFromTheApplicationsMenu(toolstest::Toolboxes()[0])) << "no collaboration entry";
            ASSERT_TRUE(yoreltest::WaitFor([] { return !notebooktest::VisibleWindow("^Collaboration$").empty(); },
                                           std::chrono::seconds(90)))
                << "no teacher window";
            // The launcher has done its part and gone.
            EXPECT_TRUE(yoreltest::WaitFor(
                [&] { return notebooktest::Output("pgrep -f '^" + program + "( |$)'").empty(); },
                std::chrono::seconds(60)))
                << "the launcher still runs";
            ASSERT_TRUE(toolstest::AskToClose(toolstest::Toolboxes()[0]));
            EXPECT_EQ(tools.WaitExit(std::chrono::seconds(30)), 0);
        }
        toolstest::Screenshot(std::string(COTEACH_SCREENSHOTS) + "/coteach_program_teacher.png");
        // The blank page it works on: one 1024 x 768 page in the temporary
        // folder.
        const std::string temp = m_home + "/.yorel/tmp/";
        std::string blank;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(blank = notebooktest::Output("ls " + temp + " | grep '[.]ink$'")).empty(); }));
        blank = temp + blank.substr(0, blank.find('\n'));
        const std::string page = notebooktest::Output("unzip -p " + blank + " 'pages/*.xml'");
        EXPECT_EQ(notebooktest::Count(page, "<PAGE "), 1u) << page;
        EXPECT_EQ(notebooktest::Count(page, " W=\"1024\" H=\"768\""), 1u) << page;

        {
            ProcessPeer first(program.c_str(), {});
            ProcessPeer second(program.c_str(), {});
            EXPECT_EQ(first.WaitExit(std::chrono::seconds(90)), 0);
            EXPECT_EQ(second.WaitExit(std::chrono::seconds(90)), 0);
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(notebooktest::VisibleWindows("^Collaboration$").size(), 1u);
        EXPECT_EQ(notebooktest::Output("ls " + temp + " | grep '[.]ink$'"), blank.substr(temp.size()) + "\n") << "one page, the same";
        EXPECT_TRUE(toolstest::BusRuns()) << "the system program ended";
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
    ::unsetenv("COTEACH_TABLETS");
}
} // namespace
