// The staged notebook end to end on this test's X server: each test runs it
// from a temporary installation with a HOME of its own, drives it with
// xdotool and ends every program it started.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "ScreenCaptions.h"
#include "TestInstallation.h"
#include "YOSDebugImpl.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

using notebooktest::Output;
using notebooktest::QuitWindow;
using notebooktest::VisibleWindow;
using NotebookProgramTest = notebooktest::NotebookHomeTest;

TEST_F(NotebookProgramTest, StartsWithItsMainWindowAndEndsOnCtrlQ)
{
    yoreltest::AdoptedPrograms adopted;
    // The ring goes with the process that made it: this one holds it.
    const YOSDebugImpl ring;
    {
        TestInstallation installation;
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {});
        ASSERT_GT(notebook.Pid(), 0);
        // An untitled lesson in the program's main window.
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            window = VisibleWindow(" - ");
            return !window.empty() && !VisibleWindow("Untitled - ").empty();
        }, std::chrono::seconds(90)));
        ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
        const std::string shot = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook_main_window.png";
        // The page view paints after the window shows: wait for a screenshot
        // that holds the page's white.
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            if (std::system(("import -window root " + shot + " 2>/dev/null").c_str()) != 0)
                return false;
            return Output("convert " + shot + " -crop 40x40+640+380 -format '%[fx:minima.r]' info:") == "1";
        }, std::chrono::seconds(30)));

        // The command states of the start went to the bars that hold their
        // items: neither the menu bar nor the toolbar was asked for one it lacks.
        for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
            EXPECT_TRUE(record.text.find(": no item ") == std::string::npos ||
                        (record.text.rfind("EnableItem", 0) != 0 && record.text.rfind("CheckItem", 0) != 0))
                << record.function << ": " << record.text;

        // The File menu as a person opens it, its items with their pictures:
        // the colours of the theme's icons show where a grey menu would not.
        const std::string menu = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook_file_menu.png";
        EXPECT_EQ(std::system("xdotool mousemove 20 12 click 1"), 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            if (std::system(("import -window root " + menu + " 2>/dev/null").c_str()) != 0)
                return false;
            // The column of the items' pictures, below the toolbar.
            return std::atoi(Output("convert " + menu + " -crop 30x190+5+70 -format '%k' info:").c_str()) > 100;
        }, std::chrono::seconds(30)));
        EXPECT_EQ(std::system("xdotool key Escape"), 0);

        // The notebook asked for multimedia: the core loaded the multimedia
        // plug-in and, for it, the network plug-in.
        const std::string maps = yoreltest::ReadFile("/proc/" + std::to_string(notebook.Pid()) + "/maps");
        EXPECT_NE(maps.find("/gui_media.so"), std::string::npos);
        EXPECT_NE(maps.find("/net_webclient.so"), std::string::npos);

        // A window list shows the notebook's own icon, at the sizes it asks for.
        const std::string icons = Output("xprop -id " + window + " _NET_WM_ICON 2>&1");
        EXPECT_NE(icons.find("Icon (32 x 32)"), std::string::npos) << icons.substr(0, 200);
        EXPECT_NE(icons.find("Icon (16 x 16)"), std::string::npos) << icons.substr(0, 200);

        EXPECT_EQ(std::system("xdotool mousemove 600 400 sleep 0.2 key ctrl+q"), 0);
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(10)), 0);
    }
    // The system program the notebook started is the only one left.
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The side panel's heading names the tab it shows, as a person would call
// it, rather than a bare "Side Panel".
TEST_F(NotebookProgramTest, TheSidePanelsHeadingNamesTheTabItShows)
{
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
    {
        TestInstallation installation;
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {});
        ASSERT_GT(notebook.Pid(), 0);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("Untitled - ").empty(); },
                                       std::chrono::seconds(90)));
        const std::string shot = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook_side_panel_heading.png";
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                return std::system(("import -window root " + shot + " 2>/dev/null").c_str()) == 0 &&
                       yoreltest::ShowsDockCaption(shot, "Page Sorter", NOTEBOOK_SCREENSHOTS);
            },
            std::chrono::seconds(60)));
        EXPECT_FALSE(yoreltest::ShowsDockCaption(shot, "Side Panel", NOTEBOOK_SCREENSHOTS));
        EXPECT_EQ(std::system("xdotool mousemove 600 400 sleep 0.2 key ctrl+q"), 0);
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The first notebook shows the splash while it starts; Help, About, as a
// person chooses it with the keyboard after a click on the menu bar, shows
// the installed software; Return closes it.
TEST_F(NotebookProgramTest, StartsWithTheSplashAndItsAboutItemShowsTheInstalledSoftware)
{
    yoreltest::AdoptedPrograms adopted;
    ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
    {
        TestInstallation installation;
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {});
        ASSERT_GT(notebook.Pid(), 0);
        std::string splash;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(splash = VisibleWindow("^yorel Splash Window$")).empty(); },
                                       std::chrono::seconds(90)));
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(splash);
        EXPECT_EQ(400, box.width);
        EXPECT_EQ(300, box.height);
        // Shot while it shows, kept once it is drawn: the notebook's start
        // may hold the GTK thread for most of the splash's time.
        const std::string splashShot = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook_splash.png";
        const std::string scratch = splashShot + ".part.png";
        yoreltest::WaitFor(
            [&] {
                if (VisibleWindow("^yorel Splash Window$").empty())
                    return true;
                if (std::system(("import -window root -crop " + notebooktest::CropOf(box) + " +repage " + scratch +
                                 " 2>/dev/null")
                                    .c_str()) != 0 ||
                    std::atoi(Output("convert " + scratch + " -format '%k' info:").c_str()) < 20)
                    return false;
                return std::rename(scratch.c_str(), splashShot.c_str()) == 0;
            },
            std::chrono::seconds(60));
        std::remove(scratch.c_str());
        // It goes by itself.
        EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^yorel Splash Window$").empty(); },
                                       std::chrono::seconds(60)));

        std::string main;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(main = VisibleWindow("Untitled - ")).empty(); },
                                       std::chrono::seconds(90)));
        // File opens; Left wraps round to Help, whose first Down selects Help
        // Topics and the second About. Tried again when the menu was not
        // there yet.
        const std::string keys = "xdotool mousemove --window " + main +
                                 " 20 12 sleep 0.2 click 1 sleep 0.8 key Left sleep 0.5 key Down sleep 0.3 key Down "
                                 "sleep 0.3 key Return";
        std::string about;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                std::system(keys.c_str());
                return yoreltest::WaitFor([&] { return !(about = VisibleWindow("^About ")).empty(); },
                                          std::chrono::seconds(5)) ||
                       (std::system("xdotool key Escape sleep 0.2 key Escape") != 0 && false);
            },
            std::chrono::seconds(90)));
        ASSERT_FALSE(about.empty());
        const notebooktest::WindowBox dialog = notebooktest::WindowGeometry(about);
        EXPECT_GT(dialog.width, 400);
        const std::string shot = std::string(NOTEBOOK_SCREENSHOTS) + "/notebook_about.png";
        // Drawn once the picture's blue bar shows in it.
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                if (std::system(("import -window root -crop " + notebooktest::CropOf(dialog) + " +repage " + shot +
                                 " 2>/dev/null")
                                    .c_str()) != 0)
                    return false;
                return std::atoi(Output("convert " + shot + " -crop " + std::to_string(dialog.width) +
                                        "x140+0+0 -format '%k' info:")
                                     .c_str()) > 20;
            },
            std::chrono::seconds(30)));
        EXPECT_EQ(std::system(("xdotool windowactivate --sync " + about + " 2>/dev/null; xdotool key Return").c_str()),
                  0);
        EXPECT_TRUE(yoreltest::WaitFor([&] { return VisibleWindow("^About ").empty(); }, std::chrono::seconds(30)));

        EXPECT_TRUE(QuitWindow(main));
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The switches the core appends to the file entries are never documents:
// the lesson stays untitled, and nothing asks about a file named "-noui".
TEST_F(NotebookProgramTest, StartSwitchesOpenNoDocument)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation;
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {"-d", "-noui"});
        ASSERT_GT(notebook.Pid(), 0);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("Untitled - ").empty(); },
                                       std::chrono::seconds(90)));
        EXPECT_EQ(std::system("xdotool mousemove 600 400 sleep 0.2 key ctrl+q"), 0);
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(10)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// Without one of its three factories the notebook makes no window and ends
// with status 1.
TEST_F(NotebookProgramTest, AMissingFactoryEndsTheStartWithStatusOne)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation;
        // system/ without the vote view.
        ASSERT_TRUE(notebooktest::ReplaceStagedPlugin(installation, "crs_pollview.so"));
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {});
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(120)), 1);
        EXPECT_TRUE(VisibleWindow(" - ").empty());
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The colour of one screen pixel as six hex digits, or empty.
std::string Pixel(int x, int y)
{
    std::string out = Output("import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                             " -depth 8 -format '%[hex:p{0,0}]' info: 2>/dev/null");
    return out.substr(0, 6);
}

int ScreenHeight()
{
    const std::string geometry = Output("xdotool getdisplaygeometry");
    const size_t blank = geometry.find(' ');
    return blank == std::string::npos ? 0 : std::atoi(geometry.c_str() + blank + 1);
}

int ScreenWidth()
{
    return std::atoi(Output("xdotool getdisplaygeometry").c_str());
}

// The status bar hidden from the View menu stays hidden in the next run:
// the exit command saves the layout as a close request does.
TEST_F(NotebookProgramTest, TheLayoutOutlivesTheRun)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation;
        const std::string program = installation.Dir() + "/yorel-notebook";
        const int bottom = ScreenHeight() - 13;
        ASSERT_GT(bottom, 0);
        const std::string pageBackground = "F6F8FC";
        {
            ProcessPeer notebook(program.c_str(), {});
            ASSERT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("Untitled - ").empty(); },
                                           std::chrono::seconds(90)));
            ASSERT_TRUE(yoreltest::WaitFor([&] { return Pixel(5, bottom) != pageBackground && !Pixel(5, bottom).empty(); }));
            // View, then its seventh entry: "Status Bar" (the zoom items are
            // live, so the keys pass each of them).
            EXPECT_EQ(std::system(
                          "xdotool mousemove 105 13 click 1 sleep 0.5 key Down Down Down Down Down Down Down Return"),
                      0);
            EXPECT_TRUE(yoreltest::WaitFor([&] { return Pixel(5, bottom) == pageBackground; }));
            EXPECT_EQ(std::system("xdotool mousemove 600 400 sleep 0.2 key ctrl+q"), 0);
            EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(10)), 0);
        }
        ProcessPeer notebook(program.c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("Untitled - ").empty(); },
                                       std::chrono::seconds(90)));
        // The page view reaches down to the bottom edge, where the bar was.
        EXPECT_TRUE(yoreltest::WaitFor([&] { return Pixel(5, bottom) == pageBackground; }));
        EXPECT_EQ(std::system("xdotool mousemove 600 400 sleep 0.2 key ctrl+q"), 0);
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(10)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace

namespace
{
// The processes that started as the tools stand-in, from $HOME/launches.log.
std::vector<pid_t> ToolsStarts(const std::string& home)
{
    std::ifstream log(home + "/launches.log");
    std::vector<pid_t> starts;
    for (std::string line; std::getline(log, line);)
        if (line.find(" as bus:tools") != std::string::npos)
            starts.push_back(static_cast<pid_t>(std::atoi(line.c_str())));
    return starts;
}

// The notebook processes below this one that still run (a closed window's
// process may take a moment to end).
size_t RunningNotebooks()
{
    size_t count = 0;
    for (pid_t pid : yoreltest::DescendantsOf(::getpid(), false))
    {
        std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
        std::string program;
        std::getline(file, program, '\0');
        const std::string name = "/yorel-notebook";
        if (program.size() >= name.size() && program.compare(program.size() - name.size(), name.size(), name) == 0)
            ++count;
    }
    return count;
}

// Ctrl+Q to the window of that title until it is gone. Each notebook takes
// the focus as it shows, and processes started together show in either order.
bool CloseWindow(const std::string& title)
{
    const std::string window = VisibleWindow(title);
    return !window.empty() && QuitWindow(window) &&
           yoreltest::WaitFor([&] { return VisibleWindow(title).empty(); }, std::chrono::seconds(30));
}

// The last lines the processes wrote to this test's log ring (the programs
// it starts inherit its name), for a failure's message.
std::string LinesOf(const std::vector<pid_t>& processes)
{
    std::vector<std::string> lines;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        for (pid_t process : processes)
            if (record.processId == process)
                lines.push_back(std::to_string(process) + " " + record.function + ": " + record.text + "\n");
    std::string last;
    for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
        last += lines[i];
    return last;
}

// While it lives, a launched app_peer runs as the application named.
class LaunchedPeerAs
{
public:
    explicit LaunchedPeerAs(const char* sysName) { ::setenv("APP_PEER_LAUNCHED_AS", sysName, 1); }
    ~LaunchedPeerAs() { ::unsetenv("APP_PEER_LAUNCHED_AS"); }
    LaunchedPeerAs(const LaunchedPeerAs&) = delete;
    LaunchedPeerAs& operator=(const LaunchedPeerAs&) = delete;
};

// The first notebook starts the tools program; a second one started while it
// runs does not, opens its first file itself and hands the next one to a
// new notebook process. The tools program outlives every notebook but the
// last, whose exit ends it.
TEST_F(NotebookProgramTest, ASecondNotebookStartsNoToolsAndSendsItsNextFileToANewProcess)
{
    yoreltest::AdoptedPrograms adopted;
    const LaunchedPeerAs tools("bus:tools");
    // The ring goes with the process that made it: this one holds it.
    const YOSDebugImpl ring;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        // A stand-in of the tools program that joins the running list, in
        // the place of the real one.
        ::unlink((installation.AppsDir() + "/yorel-tools.ymf").c_str());
        ::symlink(APP_PEER, (installation.Dir() + "/tools_peer").c_str());
        yoreltest::WriteZip(installation.AppsDir() + "/tools_peer.ymf",
                            {{L"manifest.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<APPLICATION "
                                               "SYSNAME=\"bus:tools\" NAME=\"Tools\" "
                                               "TARGET=\"%SYSTEM_OS%::tools_peer\" SYSINSTANCE=\"yes\"/>"}});
        for (const char* name : {"a", "b"})
            notebooktest::WriteOnePageLesson(m_home + "/" + name + ".ink", 800, 600);

        ProcessPeer first("/bin/sh", notebooktest::RunSuiteArguments(RUN_SUITE, installation.Dir(), {}));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("Untitled - ").empty(); },
                                       std::chrono::seconds(90)));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return ToolsStarts(m_home).size() == 1; }));
        const pid_t toolsPid = ToolsStarts(m_home)[0];

        ProcessPeer second((installation.Dir() + "/yorel-notebook").c_str(),
                           {m_home + "/a.ink", m_home + "/b.ink"});
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("a.ink - ").empty(); }, std::chrono::seconds(90)));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("b.ink - ").empty(); }, std::chrono::seconds(90)));

        // The third notebook, then the second.
        EXPECT_TRUE(CloseWindow("b.ink - "));
        EXPECT_TRUE(CloseWindow("a.ink - "));
        EXPECT_EQ(second.WaitExit(std::chrono::seconds(10)), 0);
        EXPECT_TRUE(yoreltest::IsOwnProcess(toolsPid)) << "a notebook still runs";
        // The last one decides by the running list: the others are gone first.
        EXPECT_TRUE(yoreltest::WaitFor([] { return RunningNotebooks() == 1; }, std::chrono::seconds(60)));
        EXPECT_TRUE(CloseWindow("Untitled - "));
        EXPECT_EQ(first.WaitExit(std::chrono::seconds(10)), 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !yoreltest::IsOwnProcess(toolsPid); }))
            << "the last notebook ends the tools\n" << LinesOf({first.Pid(), toolsPid});
        // None but the first notebook started the tools.
        EXPECT_EQ(ToolsStarts(m_home).size(), 1u);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// A path that looks like command-line syntax (a command word, a switch, a
// percent sign) travels to the new notebook as a file URI and opens as
// itself. (A quotation mark cannot be tried this way: the start-up code
// joins the program's own arguments between quotes without escaping them.)
TEST_F(NotebookProgramTest, AFurtherFileWithCommandLineSyntaxInItsNameOpensAsItself)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        const std::string plain = m_home + "/first.ink";
        const std::string tricky = m_home + "/a <CONNECT=x> 100% -d.ink";
        notebooktest::WriteOnePageLesson(plain, 800, 600);
        notebooktest::WriteOnePageLesson(tricky, 800, 600);
        ProcessPeer first("/bin/sh", notebooktest::RunSuiteArguments(RUN_SUITE, installation.Dir(), {plain, tricky}));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("first.ink - ").empty(); },
                                       std::chrono::seconds(90)));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("<CONNECT=x> 100% -d.ink - ").empty(); },
                                       std::chrono::seconds(90)));
        const std::string window = VisibleWindow("<CONNECT=x> 100% -d.ink - ");
        EXPECT_EQ(notebooktest::WindowTitle(window).rfind("a <CONNECT=x> 100% -d.ink - ", 0), 0u)
            << notebooktest::WindowTitle(window);
        EXPECT_TRUE(CloseWindow("<CONNECT=x> 100% -d.ink - "));
        EXPECT_TRUE(CloseWindow("first.ink - "));
        EXPECT_EQ(first.WaitExit(std::chrono::seconds(10)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The main window's width and height from the window system, or 0 x 0.
std::pair<int, int> WindowSize(const std::string& window)
{
    const std::string shell = Output("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    const size_t w = shell.find("WIDTH="), h = shell.find("HEIGHT=");
    if (w == std::string::npos || h == std::string::npos)
        return {0, 0};
    return {std::atoi(shell.c_str() + w + 6), std::atoi(shell.c_str() + h + 7)};
}

// Full screen from the toolbar hides the status bar and the side panel and
// shows the page on black; the toolbar's button again brings back both, as
// their menu items are checked, and the window at the size it had.
TEST_F(NotebookProgramTest, FullScreenAndBackRestoresTheBarsThatWereShown)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation;
        ProcessPeer notebook((installation.Dir() + "/yorel-notebook").c_str(), {});
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("Untitled - ")).empty(); },
                                       std::chrono::seconds(90)));
        const std::string pageBackground = "F6F8FC", panel = "3573D7";
        // The side panel's strip on the right (below its tab's view, the
        // thumbnails), the status bar at the bottom.
        const auto barsShown = [&] {
            const std::pair<int, int> size = WindowSize(window);
            return size.first > 200 && Pixel(size.first - 60, size.second - 50) == panel &&
                   Pixel(5, size.second - 13) != pageBackground && !Pixel(5, size.second - 13).empty();
        };
        ASSERT_TRUE(yoreltest::WaitFor(barsShown));
        const std::pair<int, int> before = WindowSize(window);
        // "Full Screen", the last button of the toolbar under the menu bar.
        EXPECT_EQ(std::system("xdotool mousemove 748 45 click 1"), 0);
        const int bottom = ScreenHeight() - 13;
        EXPECT_TRUE(yoreltest::WaitFor([&] { return Pixel(5, bottom) == "000000"; })) << Pixel(5, bottom);
        EXPECT_NE(Pixel(ScreenWidth() - 60, 300), panel);
        // In full screen the toolbar stands at the top of the screen.
        EXPECT_EQ(std::system("xdotool mousemove 748 18 click 1"), 0);
        EXPECT_TRUE(yoreltest::WaitFor(barsShown));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return WindowSize(window) == before; }))
            << WindowSize(window).first << " x " << WindowSize(window).second;
        EXPECT_EQ(std::system("xdotool mousemove 300 300 sleep 0.2 key ctrl+q"), 0);
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(10)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
