// The staged gradebook end to end on this test's X server, beside the
// staged system program as bus host: the fixture's gradebook in a HOME of
// the test's own, the main window shot and its menu opened with xdotool,
// later launches handing over archives and words, and "<CLOSE>" ending it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YOSDebugImpl.h"
#include "YOSPrivateFolder.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::VisibleWindow;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;
using GradebookProgramTest = notebooktest::NotebookHomeTest;

// The log lines of the process holding the text, oldest first.
std::vector<std::string> LinesOf(pid_t process, const std::string& part)
{
    std::vector<std::string> lines;
    for (const yoreltest::RawRecord& record : yoreltest::ReadRingInChild(65536).unread)
        if (record.processId == process && record.text.find(part) != std::string::npos)
            lines.push_back(record.text);
    return lines;
}

bool BusRuns()
{
    const char* home = std::getenv("HOME");
    return YOSIsFileWriteLocked((std::string(home != nullptr ? home : "/tmp") + "/.yorel/msgbus-lock").c_str());
}

bool Logged(pid_t process, const std::string& part)
{
    return yoreltest::WaitFor([&] { return !LinesOf(process, part).empty(); }, std::chrono::seconds(60));
}

// A later launch of the program with the arguments; its exit status.
int Launch(const TestInstallation& installation, const std::vector<std::string>& arguments)
{
    ProcessPeer second((installation.Dir() + "/yorel-gradebook").c_str(), arguments);
    return second.WaitExit(std::chrono::seconds(30));
}

// A picture of the screen once it is more than one colour in the box.
bool Shoot(const std::string& shot, const std::string& crop)
{
    return yoreltest::WaitFor(
        [&] {
            return std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0 &&
                   std::atoi(Output("convert " + shot + " -crop " + crop + " -format '%k' info:").c_str()) > 3;
        },
        std::chrono::seconds(30));
}

TEST_F(GradebookProgramTest, StartsOnceTakesLaterLaunchesAndEndsOnClose)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    yoreltest::AdoptedPrograms adopted;
    // The ring goes with the process that made it: this one holds it.
    const YOSDebugImpl ring;
    ::mkdir(GRADEBOOK_SCREENSHOTS, 0755);
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        // The system program first, of its own: one the gradebook started
        // would hold the gradebook's output past its end.
        ProcessPeer system((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor(&BusRuns, std::chrono::seconds(60)));
        ProcessPeer gradebook((installation.Dir() + "/yorel-gradebook").c_str(), {});
        ASSERT_GT(gradebook.Pid(), 0);
        // The splash shows while the program starts, and goes by itself.
        EXPECT_TRUE(yoreltest::WaitFor([] { return !VisibleWindow("^yorel Splash Window$").empty(); },
                                       std::chrono::seconds(90)));
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("Gradebook$")).empty(); },
                                       std::chrono::seconds(90)));
        EXPECT_TRUE(yoreltest::WaitFor([] { return VisibleWindow("^yorel Splash Window$").empty(); },
                                       std::chrono::seconds(60)));
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
        EXPECT_GE(box.width, 758);
        EXPECT_GE(box.height, 400);
        // The menu bar, the strip, the docks and the status bar paint after
        // the window shows.
        const std::string shot = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_main_window.png";
        EXPECT_TRUE(Shoot(shot, notebooktest::CropOf(box)));
        // Every part of the window was made: no error line of the start
        // (application archives without a manifest of the locale are the
        // application manager's and pass).
        for (const yoreltest::RawRecord& record : yoreltest::ReadRingInChild(65536).unread)
            EXPECT_FALSE(record.processId == gradebook.Pid() && record.level == 2 &&
                         record.function != "GetResourceDocument")
                << record.function << ": " << record.text;

        // The File menu as a person opens it.
        const std::string menu = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_file_menu.png";
        EXPECT_TRUE(notebooktest::ClickIn(window, 20, 12));
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                if (std::system(("import -window root " + menu + " 2>/dev/null").c_str()) != 0)
                    return false;
                // The items' column below the menu bar: the menu's pictures and texts.
                return std::atoi(Output("convert " + menu + " -crop 160x120+" + std::to_string(box.x + 4) + "+" +
                                        std::to_string(box.y + 30) + " -format '%k' info:")
                                     .c_str()) > 20;
            },
            std::chrono::seconds(30)));
        EXPECT_EQ(std::system("xdotool key Escape"), 0);

        // The class drop-down's list as a person opens it: the fixture's
        // classes below the placeholder (their order is the window test's).
        const std::string classes = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_class_list.png";
        const std::string listArea =
            "160x70+" + std::to_string(box.x + 80) + "+" + std::to_string(box.y + 84);
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                if (!notebooktest::ClickIn(window, 167, 67) ||
                    std::system(("sleep 0.5; import -window root " + classes + " 2>/dev/null").c_str()) != 0)
                    return false;
                const bool open = std::atoi(Output("convert " + classes + " -crop " + listArea +
                                                   " -format '%k' info:").c_str()) > 3;
                std::system("xdotool key Escape");
                return open;
            },
            std::chrono::seconds(30)));

        // An archive named by a later launch goes to the running window,
        // which logs it until the import reads it; a file that is no
        // archive is logged and ignored.
        const std::string archive = m_home + "/classes.yva";
        ASSERT_EQ(std::system(("python3 -c \"import zipfile; zipfile.ZipFile('" + archive +
                               "', 'w').writestr('classes.xml', '<CLASSES/>')\"")
                                  .c_str()),
                  0);
        const std::string text = m_home + "/notes.yva";
        std::ofstream(text) << "not a zip";
        EXPECT_EQ(Launch(installation, {archive}), 0);
        EXPECT_TRUE(Logged(gradebook.Pid(), "Gradebook archive to import: '" + archive + "'"));
        EXPECT_EQ(Launch(installation, {text}), 0);
        EXPECT_TRUE(Logged(gradebook.Pid(), "'" + text + "' is no gradebook archive"));
        EXPECT_EQ(Launch(installation, {m_home + "/missing.yva"}), 0);
        EXPECT_TRUE(Logged(gradebook.Pid(), "missing.yva' is no gradebook archive"));

        // Another word changes nothing; "<CLOSE>" ends the program.
        EXPECT_EQ(Launch(installation, {"<HELLO>"}), 0);
        EXPECT_FALSE(VisibleWindow("Gradebook$").empty());
        EXPECT_EQ(::kill(gradebook.Pid(), 0), 0);
        EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
        EXPECT_EQ(gradebook.WaitExit(std::chrono::seconds(30)), 0);
        EXPECT_TRUE(VisibleWindow("Gradebook$").empty());
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
