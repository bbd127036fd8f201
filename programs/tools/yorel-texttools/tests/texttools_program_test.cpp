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
#include <functional>
#include <vector>
#include <string>

#include "InkEngineInstallation.h"
#include "LogRingReader.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YOSPrivateFolder.h"
#include "YSAKeyboardPrograms.h"
#include "YorelTestSupport.h"

// Last: its X headers' macros clash with the names above.
#include "FocusedTextView.h"

namespace
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

// A home of its own and a stand-in "onboard" first on the search path.
class TextToolsProgram : public notebooktest::NotebookHomeTest
{
protected:
    void SetUp() override
    {
        notebooktest::NotebookHomeTest::SetUp();
        const std::string bin = m_home + "/bin";
        ::mkdir(bin.c_str(), 0755);
        ASSERT_EQ(0, std::system(("cp " KEYBOARD_STANDIN " " + bin + "/onboard").c_str()));
        m_path = std::getenv("PATH");
        ::setenv("PATH", (bin + ":" + m_path).c_str(), 1);
        ASSERT_FALSE(IsKeyboardRunning()) << "a keyboard runs already";
    }
    void TearDown() override
    {
        StopKeyboard();
        ::setenv("PATH", m_path.c_str(), 1);
        notebooktest::NotebookHomeTest::TearDown();
    }
    std::string m_path;
};

bool BusRuns()
{
    return YOSIsFileWriteLocked((std::string(std::getenv("HOME")) + "/.yorel/msgbus-lock").c_str());
}

// The log lines so far that hold the text.
size_t LogCount(const std::string& text)
{
    size_t count = 0;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(100000).unread)
        count += record.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

size_t TrayLines(const std::string& image)
{
    return LogCount("Tray icon " + image + ",");
}

bool TrayReaches(const std::string& image, size_t times)
{
    return yoreltest::WaitFor([&] { return TrayLines(image) >= times; }, std::chrono::seconds(90));
}

TEST_F(TextToolsProgram, TheKeyboardToggledThroughTheSystemProgramAndALaterStart)
{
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
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
    // "Current Tool" of the user registry as the sqlite3 tool reads it: 0
    // in four bytes (the tool shows them in base64).
    const std::string dump = notebooktest::Output("sqlite3 '" + m_home + "/.yorel/user.reg' .dump");
    const size_t value = dump.find("'Current Tool'");
    ASSERT_NE(std::string::npos, value) << dump;
    const std::string stored = "'Current Tool','VALUE','AAAAAA=='";
    EXPECT_EQ(0, dump.compare(value, stored.size(), stored)) << dump.substr(value, 80);
}

// The first line of a shell command's output.
std::string FirstLine(const std::string& command)
{
    std::string line = notebooktest::Output(command);
    const size_t end = line.find('\n');
    return end == std::string::npos ? line : line.substr(0, end);
}

TEST_F(TextToolsProgram, WithTheEngineDoubleThePadTypesWhatIsWrittenIntoTheFocusedProgram)
{
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X server";
    const size_t offered = LogCount("The writing pad is offered");
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        inktest::InstallEngine(installation, ENGINE_DOUBLE, true);
        const std::string tray = installation.Dir() + "/yorel-tray";
        const std::string tools = installation.Dir() + "/yorel-texttools";
        const std::vector<std::string> shutdown = {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"};
        // A first run stores the keyboard; the user had chosen the pad since.
        {
            ProcessPeer system(tray.c_str(), {});
            ASSERT_TRUE(yoreltest::WaitFor(BusRuns, std::chrono::seconds(60)));
            ProcessPeer first(tools.c_str(), {});
            ASSERT_TRUE(yoreltest::WaitFor([&] { return LogCount("The writing pad is offered") > offered; },
                                           std::chrono::seconds(90)));
            ProcessPeer end(tray.c_str(), shutdown);
            EXPECT_EQ(0, end.WaitExit(std::chrono::seconds(60)));
            EXPECT_EQ(0, first.WaitExit(std::chrono::seconds(90)));
            EXPECT_EQ(0, system.WaitExit(std::chrono::seconds(90)));
            StopKeyboard();
        }
        ASSERT_EQ(0, std::system(("sqlite3 '" + m_home +
                                  "/.yorel/user.reg' \"UPDATE \\\"/Applications/Input Tool\\\" SET DATA='AgAAAA==' "
                                  "WHERE KEY='Current Tool'\"")
                                     .c_str()));
        texttoolstest::FocusedTextView program;
        ProcessPeer system(tray.c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor(BusRuns, std::chrono::seconds(60)));
        ProcessPeer second(tools.c_str(), {});
        std::string pad;
        ASSERT_TRUE(texttoolstest::Pump(
            [&] { return !(pad = FirstLine("xdotool search --onlyvisible --name '^Writing Pad$' 2>/dev/null")).empty(); },
            std::chrono::seconds(90)));
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(pad);
        ASSERT_GT(box.width, 300);
        // Three strokes down, side by side, then the pause.
        std::string draw = "xdotool";
        for (int stroke = 0; stroke < 3; ++stroke)
        {
            const int x = box.x + 40 + 20 * stroke;
            draw += " mousemove " + std::to_string(x) + " " + std::to_string(box.y + 20) + " mousedown 1";
            for (int step = 1; step <= 8; ++step)
                draw += " mousemove " + std::to_string(x) + " " + std::to_string(box.y + 20 + 5 * step) + " sleep 0.01";
            draw += " mouseup 1 sleep 0.05";
        }
        ASSERT_EQ(0, std::system(draw.c_str()));
        EXPECT_TRUE(texttoolstest::Pump([&] { return program.Text() == "3"; }, std::chrono::seconds(30)))
            << "'" << program.Text() << "'";
        // The view draws what it got before the picture is taken.
        texttoolstest::Pump([] { return false; }, std::chrono::milliseconds(300));
        ::mkdir(TEXTTOOLS_SCREENSHOTS, 0755);
        EXPECT_EQ(0, std::system("import -window root " TEXTTOOLS_SCREENSHOTS "/texttools_program_pad.png"));
        ProcessPeer end(tray.c_str(), shutdown);
        EXPECT_EQ(0, end.WaitExit(std::chrono::seconds(60)));
        EXPECT_EQ(0, second.WaitExit(std::chrono::seconds(90)));
        EXPECT_EQ(0, system.WaitExit(std::chrono::seconds(90)));
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
