// The staged collaboration launcher beside the staged system program, with
// a recorder of the launches in the collaboration plug-in's place: it hands
// on one launch command without files, whatever its arguments, and ends
// with 0; two starts at once hand on at most two.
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
} // namespace
