// The staged notebook on an X server of the test's own: the core's loader
// gives it the interchange plug-in, its Save As dialog lists "Interactive
// Whiteboard" (the screenshot is kept), and a lesson saved under a name
// ending in ".iwb" is a package the outside readers accept.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "IwbSaveTestSupport.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::VisibleWindow;
using yoreltest::ProcessPeer;

using NotebookInterchangeTest = notebooktest::NotebookHomeTest;

bool Click(const std::string& window, int x, int y)
{
    return std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                        " sleep 0.2 click 1")
                           .c_str()) == 0;
}

TEST_F(NotebookInterchangeTest, SaveAsListsTheFormatAndWritesAPackage)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {});
        ASSERT_GT(notebook.Pid(), 0);
        std::string main;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(main = VisibleWindow("Untitled - ")).empty(); },
                                       std::chrono::seconds(90)));

        // File, then Save As; a click that came before the menu showed is
        // tried again.
        std::string dialog;
        const std::string menu = "xdotool mousemove --window " + main + " 20 12 sleep 0.2 click 1 sleep 0.8 " +
                                 "mousemove --window " + main + " 64 100 sleep 0.2 click 1";
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                if (!(dialog = VisibleWindow("^Save$")).empty())
                    return true;
                std::system(menu.c_str());
                return yoreltest::WaitFor([&] { return !(dialog = VisibleWindow("^Save$")).empty(); },
                                          std::chrono::seconds(5));
            },
            std::chrono::seconds(90)));

        // The list of formats, opened: the screenshot shows both.
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(dialog);
        ASSERT_GT(box.width, 200);
        ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
        const std::string shot = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook-save-as-iwb.png";
        const std::string crop = std::to_string(box.width) + "x" + std::to_string(box.height) + "+" +
                                 std::to_string(box.x) + "+" + std::to_string(box.y);
        const std::string before = m_home + "/formats-closed.png";
        ASSERT_EQ(0, std::system(("import -window root -crop " + crop + " " + before + " 2>/dev/null").c_str()));
        ASSERT_TRUE(Click(dialog, box.width - 113, box.height - 72));
        // The open list covers the buttons of the dialog: its picture changes.
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                return std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0 &&
                       Output("compare -metric AE -crop " + crop + " " + before + " " + shot + " null: 2>&1; true") !=
                           "0";
            },
            std::chrono::seconds(20)));
        EXPECT_EQ(0, std::system("xdotool key Escape"));

        // A name ending in ".iwb" chooses the interchange serializer.
        const std::string file = m_home + "/a.iwb";
        ASSERT_EQ(0, std::system(("xdotool key ctrl+a sleep 0.2 type --delay 20 '" + file + "'").c_str()));
        ASSERT_EQ(0, std::system("xdotool sleep 0.3 key Return"));
        struct stat info;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return ::stat(file.c_str(), &info) == 0; }, std::chrono::seconds(60)));
        const iwbtest::Outcome python = iwbtest::CheckPackage(file, {"--pages", "1", "--content", m_home + "/c.xml"});
        EXPECT_EQ(0, python.status) << python.output;
        const iwbtest::Outcome schema = iwbtest::ValidateContent(m_home + "/c.xml");
        EXPECT_EQ(0, schema.status) << schema.output;

        EXPECT_EQ(0, std::system(("xdotool mousemove --window " + main + " 600 400 sleep 0.2 key ctrl+q").c_str()));
        EXPECT_EQ(0, notebook.WaitExit(std::chrono::seconds(20)));
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
