// The staged text tools as a process beside the staged system program, on
// this test's X server, with a stand-in keyboard on the search path: they
// start with the keyboard on, the system program's application command
// "<TOGGLE>" (what a tablet's pad button runs) and a later start's
// "<TOGGLE>" switch it off and on, and the ended program has stored the
// keyboard as its tool. Without a notification area the tray's changes are
// read from the log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "LogRingReader.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YOSPrivateFolder.h"
#include "YSAKeyboardPrograms.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;
using TextToolsProgram = notebooktest::NotebookHomeTest;

bool BusRuns()
{
    return YOSIsFileWriteLocked((std::string(std::getenv("HOME")) + "/.yorel/msgbus-lock").c_str());
}

// Log lines of the tray icon since the mark.
size_t TrayLines(const std::string& image)
{
    size_t count = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(100000).unread)
        if (record.text.find("Tray icon " + image + ",") != std::string::npos)
            ++count;
    return count;
}

bool TrayReaches(const std::string& image, size_t times)
{
    return yoreltest::WaitFor([&] { return TrayLines(image) >= times; }, std::chrono::seconds(90));
}

TEST_F(TextToolsProgram, TheKeyboardToggledThroughTheSystemProgramAndALaterStart)
{
    const std::string bin = m_home + "/bin";
    ::mkdir(bin.c_str(), 0755);
    ASSERT_EQ(0, std::system(("cp " KEYBOARD_STANDIN " " + bin + "/onboard").c_str()));
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    ASSERT_FALSE(IsKeyboardRunning()) << "a keyboard runs already";
    const size_t active = TrayLines("IMAGE_KEYBOARD_ACTIVE");
    const size_t inactive = TrayLines("IMAGE_KEYBOARD_INACTIVE");
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor(BusRuns, std::chrono::seconds(60)));
        ProcessPeer tools((installation.Dir() + "/yorel-texttools").c_str(), {});
        ASSERT_TRUE(TrayReaches("IMAGE_KEYBOARD_ACTIVE", active + 1));
        ASSERT_TRUE(yoreltest::WaitFor([] { return IsKeyboardRunning(); }));

        ProcessPeer command((installation.Dir() + "/yorel-tray").c_str(),
                            {"<COMMAND NAME=\"YOS_APPLICATION\" SYSNAME=\"bus:texttools\" "
                             "COMMAND_LINE=\"&lt;TOGGLE&gt;\"/>"});
        EXPECT_EQ(0, command.WaitExit(std::chrono::seconds(60)));
        EXPECT_TRUE(TrayReaches("IMAGE_KEYBOARD_INACTIVE", inactive + 1));
        EXPECT_TRUE(yoreltest::WaitFor([] { return !IsKeyboardRunning(); }));

        ProcessPeer second((installation.Dir() + "/yorel-texttools").c_str(), {"<TOGGLE>"});
        EXPECT_EQ(0, second.WaitExit(std::chrono::seconds(60)));
        EXPECT_TRUE(TrayReaches("IMAGE_KEYBOARD_ACTIVE", active + 2));
        EXPECT_TRUE(yoreltest::WaitFor([] { return IsKeyboardRunning(); }));

        // The system program's end ends the suite's programs with it.
        ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(0, shutdown.WaitExit(std::chrono::seconds(60)));
        EXPECT_EQ(0, tools.WaitExit(std::chrono::seconds(90)));
        EXPECT_EQ(0, tray.WaitExit(std::chrono::seconds(90)));
        StopKeyboard();
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
    ::setenv("PATH", path.c_str(), 1);
    // "Current Tool" of the user registry as the sqlite3 tool reads it: 0
    // in four bytes (the tool shows them in base64).
    const std::string dump = notebooktest::Output("sqlite3 '" + m_home + "/.yorel/user.reg' .dump");
    const size_t value = dump.find("'Current Tool'");
    ASSERT_NE(std::string::npos, value) << dump;
    const std::string stored = "'Current Tool','VALUE','AAAAAA=='";
    EXPECT_EQ(0, dump.compare(value, stored.size(), stored)) << dump.substr(value, 80);
}
} // namespace
