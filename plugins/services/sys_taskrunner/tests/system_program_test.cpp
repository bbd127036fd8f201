// The scheduler in the system program: the component manager, which needs
// it in the bus host, loads there, and the update check stored as weekly
// and overdue runs at the first due check, 20 s after the start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "HexText.h"
#include "ProcessPeer.h"
#include "ServiceTestSupport.h"
#include "TrayTestSupport.h"
#include "YCETaskRecord.h"
#include "YDKModule.h"
#include "YDKRegistryKey.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

TEST(TaskSchedulerSystemProgram, TheComponentManagersCheckRunsAtTheFirstDueCheck)
{
    const std::string savedHome = std::getenv("HOME");
    const std::string home = savedHome + "/scheduler-home";
    ::mkdir(home.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark mark;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        YCE_TASK_RECORD record;
        record.guid = YCM_TASK_UPDATE_CHECK;
        record.name = L"Update Check";
        record.description = L"This task checks for an update periodically.";
        record.type = 4;
        record.start = {2020, 1, 0, 6, 9, 0, 0, 0};
        record.active = 1;
        record.firstTime = 0;
        {
            // What an earlier run stored: a weekly check, long overdue.
            yoreltest::TestCore core;
            YDKModule kit(core.Root(), nullptr);
            YDKRegistryKey key(YOS_REGISTRY_GLOBAL, 1,
                               (L"YCE\\Scheduler\\" + YCETaskIdText(YCM_TASK_UPDATE_CHECK)).c_str(), true);
            ASSERT_FALSE(key.IsNull());
            for (const wchar_t* name : YCE_TASK_VALUE_NAMES)
            {
                const std::vector<uint8_t> bytes = YCEWriteTaskValue(record, name);
                YDKPtr<YOSData> data;
                ASSERT_TRUE(g_oObjectFactory->CreateData(bytes.data(), uint32_t(bytes.size()), 1, &data));
                ASSERT_TRUE(key.SetData(name, data));
            }
        }
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        // The first check comes 20 s after the services started.
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return traytest::AnyContains(mark.Texts(YOS_LOG_STATUS), "Running the task 'Update Check'"); },
            std::chrono::seconds(90)));
        ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(20)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);

        // Its last holder let it go at the end: the run and the next start
        // are stored.
        const std::string file = installation.GlobalDir() + "/global.reg";
        const std::string table = "/System/YCE/Scheduler/" + YDKToUTF8(YCETaskIdText(YCM_TASK_UPDATE_CHECK).c_str());
        const YOS_SYSTEM_TIME next = {2020, 1, 0, 13, 9, 0, 0, 0};
        EXPECT_EQ(servicetest::RegistryValueHex(file, table, "Start Time"), yoreltest::HexText(&next, sizeof(next)));
        const std::string run = servicetest::RegistryValueHex(file, table, "Run Time");
        ASSERT_EQ(run.size(), 32u);
        EXPECT_NE(run, std::string(32, '0'));
        EXPECT_EQ(servicetest::RegistryValueHex(file, table, "Recur Type"), "04000000") << "the weekly check stays";
        // The staged tree's suite descriptor (1,0,0,0) gives the version recorded.
        EXPECT_EQ(servicetest::RegistryValueHex(file, "/Applications/Diviveve", "Version"),
                  "01000000000000000000000000000000");
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0) << "every program the system program started has ended";
    ::setenv("HOME", savedHome.c_str(), 1);
}
} // namespace
