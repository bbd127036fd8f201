// The replayed-board cases of the tests that run the staged suite: an X
// server of 1366 x 768, a staged installation whose system folder holds the
// replay-board plug-in, a board package of the size of the page, and every
// program the test started ended at its end. The test's target defines
// NOTEBOOK_SCREENSHOTS, RUN_SUITE and REPLAY_BOARD_PLUGIN.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "NotebookTestSupport.h"
#include "PackageFixtures.h"
#include "ProcessPeer.h"
#include "ReplayBoardFolder.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

namespace notebooktest
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

// Whether a process runs the program (its first argument is the path).
inline bool RunningProgram(const std::string& path)
{
    bool found = false;
    if (DIR* processes = ::opendir("/proc"))
    {
        while (struct dirent* entry = ::readdir(processes))
        {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            const std::string command = yoreltest::ReadFile(std::string("/proc/") + entry->d_name + "/cmdline");
            found = found || command.compare(0, command.find('\0'), path) == 0;
        }
        ::closedir(processes);
    }
    return found;
}

// Boards that the system program replays: the plug-in linked into the
// installation's system folder and a board package whose outline makes a
// page of 1366 x 768 (twentieths of page units) and whose stylus draws 5
// units wide. Commands and answers go through files of a folder in HOME.
class ReplayBoards
{
public:
    ReplayBoards(const TestInstallation& installation, const std::string& home) : m_dir(home + "/boards")
    {
        ::mkdir(m_dir.c_str(), 0700);
        ::setenv("REPLAY_BOARD_DIR", m_dir.c_str(), 1);
        const std::string devices = installation.Dir() + "/devices";
        ::mkdir(devices.c_str(), 0755);
        const std::string outline =
            "<FORM><SHAPE TYPE=\"RECT\"><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"68.3,38.4\"/></SHAPE></FORM>";
        const std::string board =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DEVICE PRODUCTID=\"0x7\" STYLE=\"0\" NAME=\"Replay board\">"
            "<DESCRIPTION>A replayed board</DESCRIPTION>" +
            outline +
            "<MOUNTINGSTYLES><MOUNTINGSTYLE NAME=\"Flat\" ALIGNMENT=\"0x11\" TRANSFORM=\"1,0,0,0,1,0,0,0,1\">"
            "<SURFACESHAPES><RECT TOPLEFT=\"0,0\" BOTTOMRIGHT=\"68.3,38.4\"/></SURFACESHAPES></MOUNTINGSTYLE>"
            "</MOUNTINGSTYLES><PENS><STYLUS PENID=\"1\" STYLE=\"0x8\" WIDTH=\"0.25\" COLOR=\"0xFF0000C0\"/></PENS>"
            "</DEVICE>";
        m_bReady = capturetest::WritePackage(devices + "/" + capturetest::PackageName(7), {{"device.xml", board}}) &&
                   ReplaceStagedPlugin(installation, std::string(), REPLAY_BOARD_PLUGIN);
    }
    ~ReplayBoards() { ::unsetenv("REPLAY_BOARD_DIR"); }
    ReplayBoards(const ReplayBoards&) = delete;
    ReplayBoards& operator=(const ReplayBoards&) = delete;

    bool Ready() const { return m_bReady; }

    // The answer line of the command, or empty after the wait.
    std::string Ask(const std::string& command, std::chrono::seconds wait = std::chrono::seconds(60))
    {
        return capturetest::ReplayBoardFolder(m_dir).Ask(command, wait);
    }
    // Whether a notebook comes to use the board (or to leave it) in time.
    bool WaitUsed(int board, bool used, std::chrono::seconds wait = std::chrono::seconds(60))
    {
        const std::string expected = "used " + std::to_string(board) + (used ? " 1" : " 0");
        return yoreltest::WaitFor([&] { return Ask("used " + std::to_string(board)) == expected; }, wait);
    }

private:
    std::string m_dir;
    bool m_bReady = false;
};

// A stroke of `samples` points across the board from (10, 12) to (58, 26),
// the replay records of the board's stylus.
inline std::string BoardStroke(int samples = 50)
{
    std::string strokes;
    for (int i = 0; i < samples; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(samples - 1);
        const std::string point = std::to_string(10 + 48 * t) + " " + std::to_string(12 + 14 * t);
        strokes += (i == 0 ? "down " : i + 1 == samples ? "up " : "move ") + point + ";";
    }
    return strokes;
}

// How many pixels of the page's part of the screen (left of the side
// panel, below the toolbar, right of where the toolbox the notebook starts
// shows with its blue pictures) have about the board stylus's blue.
inline long InkPixels(const std::string& picture)
{
    return std::atol(Output("convert " + picture +
                            " -crop 1050x660+140+70 +repage -fuzz 20% -fill black -opaque '#0000C0' -fill white "
                            "+opaque black -format '%[fx:int(w*h*(1-mean))]' info: 2>/dev/null")
                         .c_str());
}

// Whether the stroke shows within 30 s: a screenshot of the screen kept
// under the name holds more than 2,000 ink pixels (the stroke is about
// 1,000 px long and 4 px wide on the page at this zoom).
inline bool InkShows(const std::string& name)
{
    long pixels = 0;
    const bool shown = yoreltest::WaitFor([&] { return (pixels = InkPixels(Screenshot(name))) > 2000; },
                                          std::chrono::seconds(30));
    EXPECT_TRUE(shown) << name << ": " << pixels << " ink pixels";
    return shown;
}

// The first visible window titled "Untitled - ...", waited for 90 s; empty
// when none shows.
inline std::string UntitledWindow()
{
    std::string window;
    yoreltest::WaitFor([&] { return !(window = VisibleWindow("Untitled - ")).empty(); }, std::chrono::seconds(90));
    return window;
}

// The notebook's File menu, then Connect (the item above Exit) and the first
// board in it: Up from the opened menu wraps round to Exit.
inline bool ChooseFirstBoard(const std::string& window, const std::string& shot)
{
    const bool opened = Xdotool("mousemove --window " + window +
                                              " 20 12 sleep 0.2 click 1 sleep 0.8 key Up sleep 0.3 key Up sleep 0.3 "
                                              "key Right sleep 0.8");
    if (!shot.empty())
        std::system(("import -window root " + shot + " 2>/dev/null").c_str());
    return Xdotool("key Return") && opened;
}

// The replayed-board cases: an X server of 1366 x 768, a staged
// installation with the replay-board plug-in, and every program the test
// started ended at its end.
class NotebookBoardTest : public NotebookHomeTest
{
protected:
    void SetUp() override
    {
        NotebookHomeTest::SetUp();
        ::mkdir(NOTEBOOK_SCREENSHOTS, 0755);
        m_display.reset(new OwnXServer(1366, 768));
        ASSERT_TRUE(m_display->Running());
        m_adopted.reset(new yoreltest::AdoptedPrograms());
        m_installation.reset(new TestInstallation(yoreltest::SystemProgram::Staged));
        m_boards.reset(new ReplayBoards(*m_installation, m_home));
        ASSERT_TRUE(m_boards->Ready());
    }
    void TearDown() override
    {
        m_suite.reset();
        m_boards.reset();
        m_installation.reset();
        if (m_adopted)
        {
            EXPECT_TRUE(m_adopted->EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
        }
        m_adopted.reset();
        m_display.reset();
        NotebookHomeTest::TearDown();
    }
    // The start script's notebook on an untitled lesson, to which board 21,
    // made then, connects by itself (the lesson is untouched); its window,
    // empty when one of the steps failed.
    std::string StartWithBoard()
    {
        m_suite.reset(
            new ProcessPeer("/bin/sh", RunSuiteArguments(RUN_SUITE, m_installation->Dir(), {})));
        const std::string window = UntitledWindow();
        const bool connected =
            !window.empty() && m_boards->Ask("board 7 21 0") == "board 21" && m_boards->WaitUsed(21, true);
        return connected ? window : std::string();
    }

    // The first board chosen in the File menu until the board is used (or
    // let go) as asked: a loaded X server can lose the click that opens the
    // menu, and a person would open it again.
    bool ChooseFirstBoardUntil(const std::string& window, const std::string& shot, int board, bool used)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (!ChooseFirstBoard(window, attempt == 0 ? shot : std::string()))
                return false;
            if (m_boards->WaitUsed(board, used, std::chrono::seconds(20)))
                return true;
            Xdotool("key Escape sleep 0.3 key Escape sleep 0.3 key Escape sleep 0.3");
        }
        return false;
    }

    std::unique_ptr<OwnXServer> m_display;
    std::unique_ptr<yoreltest::AdoptedPrograms> m_adopted;
    std::unique_ptr<TestInstallation> m_installation;
    std::unique_ptr<ReplayBoards> m_boards;
    std::unique_ptr<ProcessPeer> m_suite;
};

} // namespace notebooktest
