// The suite as a teacher meets it, on an X server of its own the size of a
// classroom display: the start script runs the system program and the
// notebook on a lesson, the pen chosen as a pad's button does draws a
// stroke, the lesson is saved and the notebook ends with the pen still in
// hand; a new notebook shows the stroke from the file. Boards replayed in
// the system program write on the page, two notebooks share two boards, and
// writing on a board no notebook uses starts one connected to it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LogRingReader.h"
#include "NotebookBoardTest.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

// Last: their macros clash with the names above.
#include <X11/Xlib.h>

#include "PointerCursor.h"

namespace
{
using notebooktest::Luma;
using notebooktest::Output;
using notebooktest::PicturePixel;
using notebooktest::VisibleWindow;
using notebooktest::VisibleWindows;
using notebooktest::WindowTitle;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

using NotebookEndToEndTest = notebooktest::NotebookHomeTest;
using notebooktest::BoardStroke;
using notebooktest::InkPixels;
using notebooktest::InkShows;
using notebooktest::NotebookBoardTest;
using notebooktest::RunningProgram;
using notebooktest::UntitledWindow;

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

// What a person would see when the pen does not draw: the screen, kept
// under the build folder, and every visible window with its title and place;
// then the last errors the programs logged.
std::string ScreenReport()
{
    ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
    const std::string shot = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook_pen_not_drawn.png";
    std::string report = std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0
                             ? "\n  screen: " + shot
                             : std::string();
    for (const std::string& window : VisibleWindows(""))
    {
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
        report += "\n  window " + window + " '" + WindowTitle(window) + "' at " + std::to_string(box.x) + "," +
                  std::to_string(box.y) + " " + std::to_string(box.width) + "x" + std::to_string(box.height);
    }
    // The suite's programs log to this test's ring: its last errors (a
    // message object that found no owner, tool data dropped) say where.
    std::vector<std::string> errors;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        if (record.level == 2)
            errors.push_back(std::to_string(record.processId) + " " + record.function + ": " + record.text);
    for (size_t i = errors.size() > 20 ? errors.size() - 20 : 0; i < errors.size(); ++i)
        report += "\n  logged " + errors[i];
    return report;
}

using notebooktest::Count;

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
        // The rest point, away from the path, shows the screen's own cursor
        // before the page is there.
        const ScreenPoint rest{700, 250};
        notebooktest::CursorImage cursor;
        ASSERT_TRUE(notebooktest::WaitForCursorChangeAt(&cursor, rest.x, rest.y, std::chrono::seconds(30)));
        {
            ProcessPeer notebook("/bin/sh", notebooktest::RunSuiteArguments(RUN_SUITE, installation.Dir(), {lesson}));
            ASSERT_GT(notebook.Pid(), 0);
            std::string window;
            ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("lesson.ink - ")).empty(); },
                                           std::chrono::seconds(90)));
            // The notebook moves out from under the toolbox once that shows.
            ASSERT_TRUE(notebooktest::WaitForPlaceBesideToolbox(window));

            // The page's own cursor there, with the selection: a person sees
            // the page ready for the pen once it shows.
            if (!notebooktest::WaitForCursorChangeAt(&cursor, rest.x, rest.y, std::chrono::seconds(90)))
                FAIL() << "the page shows no cursor of its own" << ScreenReport();

            // A pad's pen button: the word goes to the running system program.
            ProcessPeer word((installation.Dir() + "/yorel-tray").c_str(),
                             {"<COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\"/>"});
            ASSERT_EQ(word.WaitExit(std::chrono::seconds(60)), 0);
            // The pen reaches the notebook over the bus, and its cursor shows
            // it: a drag begun before would select, or draw only its end.
            if (!notebooktest::WaitForCursorChangeAt(&cursor, rest.x, rest.y, std::chrono::seconds(90)))
                FAIL() << "the page's cursor still shows the selection" << ScreenReport();
            // A stroke marks the lesson changed.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            bool drawn = false;
            while (!drawn && std::chrono::steady_clock::now() < deadline)
            {
                ASSERT_EQ(std::system(DragCommand(path).c_str()), 0);
                drawn = yoreltest::WaitFor([&] { return WindowTitle(window).find("lesson.ink* - ") == 0; },
                                           std::chrono::seconds(10));
            }
            if (!drawn)
                FAIL() << WindowTitle(window) << ScreenReport();

            // The keys go to the notebook, whichever window took the focus
            // meanwhile (the toolbox may show only now on a busy machine).
            EXPECT_EQ(std::system(("xdotool windowfocus --sync " + window + " key ctrl+s").c_str()), 0);
            ASSERT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(window).find("lesson.ink - ") == 0; },
                                           std::chrono::seconds(30)))
                << WindowTitle(window);
            // The pen is still the tool when the program ends.
            EXPECT_EQ(std::system(("xdotool windowfocus --sync " + window + " key ctrl+q").c_str()), 0);
            EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(60)), 0);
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
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The search by title walks the server's whole window tree, and a window
// that goes meanwhile (a widget's child window, another program's) ends it
// at an X error: the window is still found while another client makes and
// destroys child windows without end.
TEST_F(NotebookEndToEndTest, AWindowIsFoundByTitleWhileOtherWindowsComeAndGo)
{
    notebooktest::OwnXServer display(320, 240);
    ASSERT_TRUE(display.Running());
    std::atomic<bool> shown{false};
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        Display* x = XOpenDisplay(nullptr);
        if (x == nullptr)
        {
            shown = true;
            return;
        }
        const Window top = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 200, 200, 0, 0, 0);
        XStoreName(x, top, "Untitled - Churn");
        XMapWindow(x, top);
        XSync(x, False);
        shown = true;
        while (!stop)
        {
            Window children[20];
            for (Window& child : children)
            {
                child = XCreateSimpleWindow(x, top, 0, 0, 5, 5, 0, 0, 0);
                XMapWindow(x, child);
            }
            XSync(x, False);
            for (Window child : children)
                XDestroyWindow(x, child);
            XSync(x, False);
        }
        XCloseDisplay(x);
    });
    while (!shown)
        std::this_thread::yield();
    int found = 0;
    for (int i = 0; i < 30; ++i)
        found += VisibleWindows(" - ").size() == 1u ? 1 : 0;
    stop = true;
    churn.join();
    EXPECT_EQ(found, 30);
}

// A board made in the system program connects by itself to the untitled
// lesson; the File menu lists it and lets it go and connect again; its
// stroke shows on the page in its stylus's colour.
TEST_F(NotebookBoardTest, AReplayedBoardIsListedConnectsAndItsStrokeShowsOnThePage)
{
    const std::string window = StartWithBoard();
    ASSERT_FALSE(window.empty());

    // Chosen in the File menu, the connected board is let go; chosen
    // again, it connects.
    const std::string menu = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook_board_menu.png";
    ASSERT_TRUE(ChooseFirstBoardUntil(window, menu, 21, false));
    ASSERT_TRUE(ChooseFirstBoardUntil(window, std::string(), 21, true));

    // The menu's highlight may still be on a loaded machine's screen.
    std::string before;
    EXPECT_TRUE(yoreltest::WaitFor(
        [&] {
            before = notebooktest::Screenshot("notebook_board_before.png");
            return InkPixels(before) == 0;
        },
        std::chrono::seconds(30)))
        << InkPixels(before) << " ink pixels before the stroke";
    ASSERT_EQ(m_boards->Ask("play 21 " + BoardStroke()), "played 21");
    EXPECT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(window).find("Untitled* - ") == 0; },
                                   std::chrono::seconds(30)))
        << WindowTitle(window);
    // The stroke shows in the stylus's colour and width.
    InkShows("notebook_board_ink.png");
}

// The arguments of /bin/sh that run the program without our pipe: the
// programs it starts go on after it and would hold the pipe.
std::vector<std::string> Detached(const std::string& program)
{
    return {"-c", "exec \"$0\" >/dev/null", program};
}

// Two notebooks in two processes and two boards: the second notebook's
// untouched lesson skips the board the first one holds and takes the free
// one; each board writes only into its own notebook; a board let go in one
// process is free for the system program at once.
TEST_F(NotebookBoardTest, TwoNotebooksInTwoProcessesTakeOneBoardEach)
{
    const std::string firstWindow = StartWithBoard();
    ASSERT_FALSE(firstWindow.empty());
    ASSERT_EQ(m_boards->Ask("board 7 22 0"), "board 22");

    ProcessPeer second("/bin/sh", Detached(m_installation->Dir() + "/yorel-notebook"));
    std::string secondWindow;
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            for (const std::string& window : VisibleWindows("Untitled - "))
                if (window != firstWindow)
                    secondWindow = window;
            return !secondWindow.empty();
        },
        std::chrono::seconds(90)));
    ASSERT_TRUE(m_boards->WaitUsed(22, true)) << "the second notebook takes the board left free";
    EXPECT_EQ(m_boards->Ask("used 21"), "used 21 1");

    // Board 22 writes into the second notebook only, board 21 into the
    // first.
    ASSERT_EQ(m_boards->Ask("play 22 " + BoardStroke()), "played 22");
    EXPECT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(secondWindow).find("Untitled* - ") == 0; },
                                   std::chrono::seconds(30)))
        << WindowTitle(secondWindow);
    InkShows("notebook_second_board_ink.png");
    EXPECT_EQ(WindowTitle(firstWindow).find("Untitled - "), 0u) << WindowTitle(firstWindow);
    ASSERT_EQ(m_boards->Ask("play 21 " + BoardStroke(20)), "played 21");
    EXPECT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(firstWindow).find("Untitled* - ") == 0; },
                                   std::chrono::seconds(30)))
        << WindowTitle(firstWindow);

    // The second notebook lets its board go from its File menu.
    ASSERT_TRUE(ChooseFirstBoardUntil(secondWindow, std::string(), 22, false));
    EXPECT_EQ(m_boards->Ask("used 21"), "used 21 1");
}

// Wake on write end to end: with only the system program running, a pen
// down on a board no notebook uses starts a notebook connected to it (its
// status bar names the board), whose page then takes the board's strokes;
// no second notebook is started.
TEST_F(NotebookBoardTest, WritingOnAFreeBoardStartsANotebookConnectedToIt)
{
    ProcessPeer tray("/bin/sh", Detached(m_installation->Dir() + "/yorel-tray"));
    ASSERT_EQ(m_boards->Ask("board 7 21 0", std::chrono::seconds(120)), "board 21");
    EXPECT_EQ(m_boards->Ask("used 21"), "used 21 0");
    EXPECT_TRUE(VisibleWindows(" - ").empty());

    // The settings page watches the board once it has heard of it: a tap
    // is tried again until a notebook starts, then its window is waited for.
    const std::string program = m_installation->Dir() + "/yorel-notebook";
    ASSERT_TRUE(yoreltest::WaitFor(
        [&] {
            m_boards->Ask("play 21 down 30 30;up 30 30");
            return yoreltest::WaitFor([&] { return RunningProgram(program); }, std::chrono::seconds(5));
        },
        std::chrono::seconds(120)));
    ASSERT_FALSE(UntitledWindow().empty());
    ASSERT_TRUE(m_boards->WaitUsed(21, true)) << "the notebook connects to the board that woke it";
    // Its status bar names the board (looked at in the screenshot).
    ASSERT_EQ(std::system("sleep 1"), 0);
    notebooktest::Screenshot("notebook_woken.png");
    ASSERT_EQ(m_boards->Ask("play 21 " + BoardStroke()), "played 21");
    InkShows("notebook_woken_ink.png");
    EXPECT_EQ(VisibleWindows(" - ").size(), 1u)
        << "writing on a board in use wakes nothing; the notebook still runs: " << RunningProgram(program);
}
} // namespace
