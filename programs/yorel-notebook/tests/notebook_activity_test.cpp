// Activity pages in the notebook, on an X server of the test's own, with the
// object view's scripted wizard in the installation in place of the
// activity wizard: Insert > New Activity... and the page's own New
// Activity... put the wizard's page in after the current one, Undo takes
// them out, and Edit Activity... works only on a page that holds an
// activity. Screenshots: notebook_activity_insert_menu.png (the menu's
// activity items, greyed without an activity), notebook_activity_added.png
// (the page in the sorter and the view), notebook_activity_page_menu.png.
// Then the activity wizard itself over the demo pack: Insert > New
// Activity... opens it on its define step, a teacher picks SCIENCE, 8-10
// and the first template, and Cancel leaves the lesson as it was
// (notebook_wizard_define_step.png).
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::PicturePixel;
using notebooktest::Screenshot;
using notebooktest::VisibleWindow;
using notebooktest::Xdotool;
using yoreltest::ProcessPeer;

using NotebookActivityTest = notebooktest::NotebookHomeTest;

// The page's middle: the lesson's rectangle, or the wizard's green page.
constexpr int kPageX = 590, kPageY = 390;
constexpr long kLessonBlue = 0x3366CC;
constexpr long kActivityGreen = 0x00C000;

// Insert, then its item at that height.
bool ChooseInsert(int itemY)
{
    return Xdotool("mousemove 155 12 sleep 0.3 click 1 sleep 0.8 mousemove 195 " + std::to_string(itemY) +
                   " sleep 0.3 click 1 sleep 0.5");
}

TEST_F(NotebookActivityTest, NewActivityFromTheInsertMenuAddsTheWizardsPageAndUndoTakesItOut)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        ASSERT_TRUE(yoreltest::ReplaceStagedPlugin(installation, "con_lessonwizard.so", FAKE_WIZARD_PLUGIN));
        const std::string log = m_home + "/wizard.log";
        ::setenv("YOREL_FAKE_WIZARD_LOG", log.c_str(), 1);
        const std::string lesson = m_home + "/activity.ink";
        yoreltest::WriteZip(lesson, {{L"mimetype", "application/x-yorel-ink"},
                                     {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                       "<INKDOC VERSION=\"1\" MIN_READER=\"1\" ID=\"1\" "
                                                       "CURRENT_PAGE=\"0\" PAD=\"0\"><PAGE FILE=\"pages/p0001.xml\"/>"
                                                       "</INKDOC>"},
                                     {L"pages/p0001.xml",
                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"2\" W=\"1024\" "
                                      "H=\"768\" COLOR=\"FFFFFFFF\" ACTIVE_LAYER=\"0\"><LAYER ID=\"3\"><OBJ "
                                      "T=\"rect\" ID=\"4\" X1=\"100\" Y1=\"100\" X2=\"924\" Y2=\"668\" "
                                      "FC=\"FF3366CC\"/></LAYER></PAGE>"}});
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        ::unsetenv("YOREL_FAKE_WIZARD_LOG");
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("activity.ink - ")).empty(); },
                                       std::chrono::seconds(90)));
        notebooktest::EndOnFailure end{notebook, adopted};
        const auto pageShows = [&](long colour, const char* shot) {
            return yoreltest::WaitFor([&] { return PicturePixel(Screenshot(shot), kPageX, kPageY) == colour; },
                                      std::chrono::seconds(30));
        };
        ASSERT_TRUE(pageShows(kLessonBlue, "notebook_activity_lesson.png"));

        // The Insert menu with its activity items.
        ASSERT_TRUE(Xdotool("mousemove 155 12 sleep 0.3 click 1 sleep 1"));
        Screenshot("notebook_activity_insert_menu.png");
        ASSERT_TRUE(Xdotool("key Escape sleep 0.3"));

        // Edit Activity... is greyed on a page without an activity.
        ASSERT_TRUE(ChooseInsert(100));
        Xdotool("key Escape sleep 0.3");
        EXPECT_EQ(yoreltest::ReadFile(log), "");

        // New Activity...: the wizard's page after the lesson's, shown.
        const auto logged = [&](const std::string& text) {
            return yoreltest::WaitFor([&] { return yoreltest::ReadFile(log).find(text) != std::string::npos; },
                                      std::chrono::seconds(10));
        };
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return logged("close") || (ChooseInsert(79) && logged("close")); }, std::chrono::seconds(90)));
        EXPECT_EQ(yoreltest::ReadFile(log), "run 0 none\npages\nrelease\nclose\n");
        EXPECT_TRUE(pageShows(kActivityGreen, "notebook_activity_added.png")) << "the sorter and the page show it";

        // Edit Activity... on it runs the wizard with the page's description.
        ASSERT_TRUE(ChooseInsert(100));
        EXPECT_TRUE(logged("run 1 description"));

        // The page's own menu offers New Activity... too (its fourth group,
        // below the pointer): a third page.
        ::unlink(log.c_str());
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(kPageX + 200) + " " + std::to_string(kPageY - 64) +
                            " sleep 0.3 click 3 sleep 1"));
        Screenshot("notebook_activity_page_menu.png");
        ASSERT_TRUE(Xdotool("mousemove_relative 70 120 sleep 0.3 click 1 sleep 0.5"));
        EXPECT_TRUE(logged("close"));
        EXPECT_EQ(yoreltest::ReadFile(log), "run 0 none\npages\nrelease\nclose\n");

        // Undo three times (the page, the edit, the first page): the
        // lesson's page alone again.
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(kPageX) + " " + std::to_string(kPageY) +
                            " sleep 0.3 key ctrl+z sleep 0.5 key ctrl+z sleep 0.5 key ctrl+z sleep 0.5"));
        EXPECT_TRUE(pageShows(kLessonBlue, "notebook_activity_undone.png"));
        ASSERT_TRUE(Xdotool("key ctrl+s sleep 0.5"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return notebooktest::LessonPages(lesson) == 1; },
                                       std::chrono::seconds(30)))
            << notebooktest::LessonPages(lesson);
        EXPECT_TRUE(notebooktest::QuitWindow(window));
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
TEST_F(NotebookActivityTest, TheWizardOpensOnItsDefineStepAndCancelLeavesTheLesson)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::TestInstallation installation;
        const yoreltest::ToolResult imported =
            yoreltest::RunTool(std::string("'") + CONTENT_IMPORTER + "' --installation '" + installation.Dir() +
                               "' '" + CONTENT_DEMO_PACK + "' 2>&1");
        ASSERT_EQ(imported.status, 0) << imported.output;
        const std::string lesson = m_home + "/plain.ink";
        yoreltest::WriteZip(lesson, {{L"mimetype", "application/x-yorel-ink"},
                                     {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                       "<INKDOC VERSION=\"1\" MIN_READER=\"1\" ID=\"1\" "
                                                       "CURRENT_PAGE=\"0\" PAD=\"0\"><PAGE FILE=\"pages/p0001.xml\"/>"
                                                       "</INKDOC>"},
                                     {L"pages/p0001.xml",
                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"2\" W=\"1024\" "
                                      "H=\"768\" COLOR=\"FFFFFFFF\" ACTIVE_LAYER=\"0\"><LAYER ID=\"3\"><OBJ "
                                      "T=\"rect\" ID=\"4\" X1=\"100\" Y1=\"100\" X2=\"924\" Y2=\"668\" "
                                      "FC=\"FF3366CC\"/></LAYER></PAGE>"}});
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("plain.ink - ")).empty(); },
                                       std::chrono::seconds(90)));
        notebooktest::EndOnFailure end{notebook, adopted};
        const auto pageShows = [&](long colour, const char* shot) {
            return yoreltest::WaitFor([&] { return PicturePixel(Screenshot(shot), kPageX, kPageY) == colour; },
                                      std::chrono::seconds(30));
        };
        ASSERT_TRUE(pageShows(kLessonBlue, "notebook_wizard_lesson.png"));

        // Insert > New Activity...: the wizard on its define step.
        std::string wizard;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                ChooseInsert(79);
                return yoreltest::WaitFor([&] { return !(wizard = VisibleWindow("Activity Wizard")).empty(); },
                                          std::chrono::seconds(15));
            },
            std::chrono::seconds(120)));
        // The define step's lists stand where its layout puts them: the
        // subject, the second age range and the first template.
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(wizard);
        const auto clickAt = [&](int x, int y) {
            return Xdotool("mousemove " + std::to_string(box.x + x) + " " + std::to_string(box.y + y) +
                           " sleep 0.3 click 1 sleep 0.6");
        };
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return PicturePixel(Screenshot("notebook_wizard_open.png"), box.x + 300, box.y + 160) == 0xFFFFFF; },
            std::chrono::seconds(30)))
            << "the subject list shows";
        ASSERT_TRUE(clickAt(81, 160));
        ASSERT_TRUE(clickAt(169, 290));
        ASSERT_TRUE(clickAt(81, 420));
        // The chosen template's frame on its left edge.
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                const std::string shot = Screenshot("notebook_wizard_define_step.png");
                for (int dx = 36; dx <= 44; ++dx)
                    if (PicturePixel(shot, box.x + dx, box.y + 420) == 0x2668CE)
                        return true;
                return false;
            },
            std::chrono::seconds(20)));
        // Cancel: the wizard goes, the lesson keeps its one page.
        ASSERT_TRUE(clickAt(577, 531));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Activity Wizard").empty(); },
                                       std::chrono::seconds(30)));
        EXPECT_TRUE(pageShows(kLessonBlue, "notebook_wizard_cancelled.png")) << "the notebook still draws its page";
        // Nothing to undo: Ctrl+Z changes nothing.
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(kPageX) + " " + std::to_string(kPageY) +
                            " sleep 0.3 key ctrl+z sleep 0.5 key ctrl+s sleep 0.5"));
        EXPECT_TRUE(pageShows(kLessonBlue, "notebook_wizard_undo.png"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return notebooktest::LessonPages(lesson) == 1; },
                                       std::chrono::seconds(30)));
        EXPECT_TRUE(notebooktest::QuitWindow(window));
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
