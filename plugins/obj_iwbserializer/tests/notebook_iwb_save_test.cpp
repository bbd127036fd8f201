// The staged notebook on an X server of the test's own: the core's loader
// gives it the interchange plug-in, its Save As dialog lists "Interactive
// Whiteboard" (the screenshot is kept), and a lesson saved under a name
// ending in ".iwb" is a package the outside readers accept; choosing the
// type in the dialog while the name still ends in ".ink" writes a package
// under ".iwb" and leaves the lesson as it was.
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
using notebooktest::QuitWindow;
using notebooktest::VisibleWindow;
using yoreltest::ProcessPeer;

using NotebookInterchangeTest = notebooktest::NotebookHomeTest;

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

        const std::string dialog = notebooktest::OpenSaveAs(main);
        ASSERT_FALSE(dialog.empty());

        // The list of formats, opened: the screenshot shows both.
        ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
        const std::string formats = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook-save-as-iwb.png";
        EXPECT_TRUE(notebooktest::ShootFormatList(dialog, formats, m_home + "/formats-closed.png"));

        // A name ending in ".iwb" chooses the interchange serializer.
        const std::string file = m_home + "/a.iwb";
        ASSERT_TRUE(notebooktest::EnterFileName(file));
        struct stat info;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return ::stat(file.c_str(), &info) == 0; }, std::chrono::seconds(60)));
        const iwbtest::Outcome python = iwbtest::CheckPackage(file, {"--pages", "1", "--content", m_home + "/c.xml"});
        EXPECT_EQ(0, python.status) << python.output;
        const iwbtest::Outcome schema = iwbtest::ValidateContent(m_home + "/c.xml");
        EXPECT_EQ(0, schema.status) << schema.output;

        EXPECT_TRUE(QuitWindow(main));
        EXPECT_EQ(0, notebook.WaitExit(std::chrono::seconds(20)));
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

TEST_F(NotebookInterchangeTest, TheTypeChosenInSaveAsDecidesTheFormatAndTheExtension)
{
    const std::string lesson = m_home + "/lesson.ink";
    notebooktest::WriteOnePageLesson(lesson, 1024, 768);
    const std::string before = yoreltest::ReadFile(lesson);
    notebooktest::WithNotebook({lesson}, "lesson.ink - ", [&](ProcessPeer&, const std::string& main) {
        // Save As proposes "lesson.ink"; the whiteboard type, the last of
        // the list, is chosen with the keys as a person picks it, and Save.
        const std::string dialog = notebooktest::OpenSaveAs(main);
        ASSERT_FALSE(dialog.empty());
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(dialog);
        ASSERT_GT(box.width, 200);
        ASSERT_TRUE(notebooktest::ClickIn(dialog, box.width - 113, box.height - 72));
        ASSERT_TRUE(notebooktest::Xdotool("sleep 0.8 key End sleep 0.3 key Return sleep 0.8"));
        ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
        std::system(("import -window root " + std::string(NOTEBOOK_SCREENSHOTS) +
                     "/notebook-save-as-iwb-type-chosen.png 2>/dev/null")
                        .c_str());
        ASSERT_TRUE(notebooktest::Xdotool("key Return"));
        const std::string package = m_home + "/lesson.iwb";
        struct stat info;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return ::stat(package.c_str(), &info) == 0; }, std::chrono::seconds(60)));
        const iwbtest::Outcome python = iwbtest::CheckPackage(package, {"--pages", "1"});
        EXPECT_EQ(0, python.status) << python.output;
    });
    EXPECT_EQ(yoreltest::ReadFile(lesson), before) << "the lesson is not written over";
}
} // namespace
