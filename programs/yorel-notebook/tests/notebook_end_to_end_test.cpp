// The suite as a teacher meets it, on an X server of its own the size of a
// classroom display: the start script runs the system program and the
// notebook on a lesson, the pen chosen as a pad's button does draws a
// stroke, the lesson is saved and the notebook ends with the pen still in
// hand; a new notebook shows the stroke from the file.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace
{
using notebooktest::Luma;
using notebooktest::Output;
using notebooktest::PicturePixel;
using notebooktest::VisibleWindow;
using notebooktest::WindowTitle;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

using NotebookEndToEndTest = notebooktest::NotebookHomeTest;

struct ScreenPoint
{
    int x;
    int y;
};

// The 21 points the pointer passes through, on the page of a maximised
// notebook at 1366 x 768.
std::vector<ScreenPoint> StrokePath()
{
    std::vector<ScreenPoint> path;
    for (int i = 0; i <= 20; ++i)
        path.push_back({400 + 19 * i, 300 + 9 * i});
    return path;
}

// Press at the first point, move through the others, release at the last.
std::string DragCommand(const std::vector<ScreenPoint>& path)
{
    std::string command = "xdotool mousemove " + std::to_string(path[0].x) + " " + std::to_string(path[0].y) +
                          " sleep 0.1 mousedown 1";
    for (size_t i = 1; i < path.size(); ++i)
        command += " sleep 0.03 mousemove " + std::to_string(path[i].x) + " " + std::to_string(path[i].y);
    return command + " sleep 0.1 mouseup 1";
}

// The number after the offset in a stroke's PTS attribute ("offset count").
int StrokePointCount(const std::string& page)
{
    const size_t at = page.find("PTS=\"");
    if (at == std::string::npos)
        return -1;
    const size_t blank = page.find(' ', at);
    return blank == std::string::npos ? -1 : std::atoi(page.c_str() + blank + 1);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(NotebookEndToEndTest, APenStrokeIsSavedAndShowsWhenTheLessonIsOpenedAgain)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        const std::string lesson = m_home + "/lesson.ink";
        notebooktest::WriteOnePageLesson(lesson, 1024, 768);
        const std::vector<ScreenPoint> path = StrokePath();
        const ScreenPoint middle = path[10];
        {
            ProcessPeer notebook("/bin/sh", notebooktest::RunSuiteArguments(RUN_SUITE, installation.Dir(), {lesson}));
            ASSERT_GT(notebook.Pid(), 0);
            std::string window;
            ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("lesson.ink - ")).empty(); },
                                           std::chrono::seconds(90)));

            // A pad's pen button: the word goes to the running system program.
            ProcessPeer word((installation.Dir() + "/yorel-tray").c_str(),
                             {"<COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\"/>"});
            ASSERT_EQ(word.WaitExit(std::chrono::seconds(60)), 0);
            // The pen reaches the notebook over the bus: until it has, a drag
            // only selects on the empty page and changes nothing. A stroke
            // marks the lesson changed.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            bool drawn = false;
            while (!drawn && std::chrono::steady_clock::now() < deadline)
            {
                ASSERT_EQ(std::system(DragCommand(path).c_str()), 0);
                drawn = yoreltest::WaitFor([&] { return WindowTitle(window).find("lesson.ink* - ") == 0; },
                                           std::chrono::seconds(10));
            }
            ASSERT_TRUE(drawn) << WindowTitle(window);

            EXPECT_EQ(std::system("xdotool key ctrl+s"), 0);
            ASSERT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(window).find("lesson.ink - ") == 0; },
                                           std::chrono::seconds(30)))
                << WindowTitle(window);
            // The pen is still the tool when the program ends.
            EXPECT_EQ(std::system("xdotool key ctrl+q"), 0);
            EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(10)), 0);
        }

        // One stroke of about the points passed through.
        const std::string page = Output("unzip -p '" + lesson + "' 'pages/*.xml'");
        EXPECT_EQ(Count(page, "T=\"stroke\""), 1u) << page;
        const int points = StrokePointCount(page);
        EXPECT_GE(points, 15) << page;
        EXPECT_LE(points, 40) << page;

        // A new notebook beside the system program that still runs.
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("lesson.ink - ").empty(); },
                                       std::chrono::seconds(90)));
        ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
        const std::string shot = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook_reopened_stroke.png";
        const auto take = [&] { return std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0; };
        // The page paints after the window shows.
        EXPECT_TRUE(yoreltest::WaitFor([&] { return take() && Luma(PicturePixel(shot, middle.x, middle.y)) < 64; },
                                       std::chrono::seconds(30)));
        for (const ScreenPoint& point : path)
            EXPECT_LT(Luma(PicturePixel(shot, point.x, point.y)), 64) << point.x << "," << point.y;
        // 40 pixels across the path from its middle: page white.
        EXPECT_EQ(PicturePixel(shot, middle.x - 17, middle.y + 36), 0xFFFFFF);
        EXPECT_EQ(std::system("xdotool mousemove 1100 600 sleep 0.2 key ctrl+q"), 0);
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(10)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
