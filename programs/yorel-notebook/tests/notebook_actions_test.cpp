// A teacher gives an object of a lesson its actions in the notebook, on an
// X server of the test's own the size of a classroom display: a click
// selects the rectangle, its context menu offers the actions, the actions
// dialog (opened as a pad's button opens it) makes a drag clone it and a
// click open a web page typed into it; the saved lesson carries both.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Output;
using notebooktest::PicturePixel;
using notebooktest::Screenshot;
using notebooktest::WindowBox;
using notebooktest::Xdotool;
using notebooktest::VisibleWindow;
using notebooktest::WindowTitle;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

using NotebookActionsTest = notebooktest::NotebookHomeTest;

// The rectangle covers most of the page: the middle of a maximised
// notebook's page view lies on it.
void WriteRectangleLesson(const std::string& path)
{
    yoreltest::WriteZip(path, {{L"mimetype", "application/x-yorel-ink"},
                               {L"document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                 "<INKDOC VERSION=\"1\" MIN_READER=\"1\" ID=\"1\" CURRENT_PAGE=\"0\" "
                                                 "PAD=\"0\"><PAGE FILE=\"pages/p0001.xml\"/></INKDOC>"},
                               {L"pages/p0001.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PAGE ID=\"2\" "
                                                    "W=\"1024\" H=\"768\" COLOR=\"FFFFFFFF\" ACTIVE_LAYER=\"0\">"
                                                    "<LAYER ID=\"3\"><OBJ T=\"rect\" ID=\"4\" X1=\"100\" Y1=\"100\" "
                                                    "X2=\"924\" Y2=\"668\" FC=\"FF3366CC\"/></LAYER></PAGE>"}});
}

TEST_F(NotebookActionsTest, AClickOpensALinkAndADragClonesOnceSaved)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        const std::string lesson = m_home + "/actions.ink";
        WriteRectangleLesson(lesson);
        ProcessPeer notebook("/bin/sh", notebooktest::RunSuiteArguments(RUN_SUITE, installation.Dir(), {lesson}));
        ASSERT_GT(notebook.Pid(), 0);
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("actions.ink - ")).empty(); },
                                       std::chrono::seconds(90)));
        // The page paints after the window shows: wait for the rectangle.
        const int pageX = 590, pageY = 390;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return PicturePixel(Screenshot("notebook_actions_lesson.png"), pageX, pageY) == 0x3366CC; },
            std::chrono::seconds(30)));

        // A click selects it; its context menu offers the actions.
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(pageX) + " " + std::to_string(pageY) +
                            " sleep 0.2 click 1 sleep 0.5 click 3 sleep 1"));
        Screenshot("notebook_actions_context_menu.png");
        ASSERT_TRUE(Xdotool("key Escape sleep 0.3"));

        // The actions dialog, as a pad's button opens it through the system
        // program.
        ProcessPeer command((installation.Dir() + "/yorel-tray").c_str(),
                            {"<COMMAND NAME=\"YOM_SEND_COMMAND\" ID=\"ACTIONS\"/>"});
        ASSERT_EQ(command.WaitExit(std::chrono::seconds(60)), 0);
        std::string dialogWindow;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(dialogWindow = VisibleWindow("Object Actions")).empty(); },
                                       std::chrono::seconds(60)));
        WindowBox dialog;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return (dialog = notebooktest::WindowGeometry(dialogWindow)).width > 0; },
                                       std::chrono::seconds(10)));
        // The drag clones; then the click opens what is typed.
        ASSERT_TRUE(notebooktest::ChooseInDialog(dialog, 30, "key Down"));
        ASSERT_TRUE(notebooktest::ChooseInDialog(dialog, 65, "key Down sleep 0.1 key Down"));
        ASSERT_TRUE(notebooktest::ChooseInDialog(dialog, 30, "key Up"));
        ASSERT_TRUE(notebooktest::ChooseInDialog(dialog, 65, "key Down"));
        ASSERT_TRUE(Xdotool("type --delay 60 www.example.org"));
        ASSERT_TRUE(Xdotool("sleep 0.5"));
        Screenshot("notebook_actions_dialog.png");
        ASSERT_TRUE(Xdotool("key Return"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("Object Actions").empty(); },
                                       std::chrono::seconds(20)));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(window).find("actions.ink* - ") == 0; },
                                       std::chrono::seconds(20)))
            << WindowTitle(window);

        EXPECT_EQ(std::system("xdotool key ctrl+s"), 0);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(window).find("actions.ink - ") == 0; },
                                       std::chrono::seconds(30)))
            << WindowTitle(window);
        Screenshot("notebook_actions_saved.png");
        EXPECT_EQ(std::system("xdotool mousemove 1300 700 sleep 0.2 key ctrl+q"), 0);
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(20)), 0);

        const std::string page = Output("unzip -p '" + lesson + "' 'pages/*.xml'");
        EXPECT_NE(page.find("K=\"ONCLICK\""), std::string::npos) << page;
        EXPECT_NE(page.find("<S>HYPERLINK</S>"), std::string::npos) << page;
        EXPECT_NE(page.find("<S>http://www.example.org</S>"), std::string::npos) << page;
        EXPECT_NE(page.find("K=\"ONDRAG\""), std::string::npos) << page;
        EXPECT_NE(page.find("<S>CLONE</S>"), std::string::npos) << page;
        EXPECT_NE(page.find("K=\"CLONE\""), std::string::npos) << page;
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
