// The staged gradebook end to end on this test's X server, beside the
// staged system program as bus host: the fixture's gradebook in a HOME of
// the test's own, the main window shot and its menu opened with xdotool,
// later launches handing over archives and words, and "<CLOSE>" ending it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "LoggingOpener.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "ScreenCaptions.h"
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
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        if (record.processId == process && record.text.find(part) != std::string::npos)
            lines.push_back(record.text);
    return lines;
}

// The date and session drop-downs' middles in the window, after the class's.
constexpr int DATE_DROP_DOWN_X = 330;
constexpr int SESSION_DROP_DOWN_X = 505;

bool BusRuns()
{
    const char* home = std::getenv("HOME");
    return YOSIsFileWriteLocked((std::string(home != nullptr ? home : "/tmp") + "/.yorel/msgbus-lock").c_str());
}

bool Logged(pid_t process, const std::string& part)
{
    return yoreltest::WaitFor([&] { return !LinesOf(process, part).empty(); }, std::chrono::seconds(60));
}

// What a test of the running program holds around the run: the log ring
// (it goes with the process that made it: this one holds it), the
// screenshot folder, and the programs the bus adopted, ended once the test
// is done.
struct ProgramDesk
{
    ProgramDesk() { ::mkdir(GRADEBOOK_SCREENSHOTS, 0755); }
    ~ProgramDesk() { EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); })); }
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
};

// A later launch of the program with the arguments; its exit status.
int Launch(const TestInstallation& installation, const std::vector<std::string>& arguments)
{
    ProcessPeer second((installation.Dir() + "/yorel-gradebook").c_str(), arguments);
    return second.WaitExit(std::chrono::seconds(30));
}

// No error line of the process (application archives without a manifest
// of the locale are the application manager's and pass).
void ExpectNoErrorLines(pid_t process)
{
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        EXPECT_FALSE(record.processId == process && record.level == 2 && record.function != "GetResourceDocument")
            << record.function << ": " << record.text;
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

// The rows where the panels' title bars begin in one column of a shot, top
// to bottom: runs of their blue at least 10 rows high (a box's frame is
// the same blue, one row).
std::vector<int> TitleBarRows(const std::string& shot, int x, int top, int height)
{
    std::vector<int> rows;
    std::istringstream lines(Output("convert " + shot + " -crop 1x" + std::to_string(height) + "+" +
                                    std::to_string(x) + "+" + std::to_string(top) + " +repage txt:-"));
    std::string line;
    int start = -1, run = 0;
    while (std::getline(lines, line))
    {
        const size_t comma = line.find(','), colon = line.find(':');
        if (line.empty() || line[0] == '#' || comma == std::string::npos || colon == std::string::npos)
            continue;
        const int row = std::atoi(line.substr(comma + 1, colon - comma - 1).c_str());
        if (line.find("#005195") == std::string::npos)
        {
            run = 0;
            continue;
        }
        if (run++ == 0)
            start = row;
        if (run == 10)
            rows.push_back(top + start);
    }
    return rows;
}

// Whether the dock caption with that text shows in the screenshot.
bool ShowsCaption(const std::string& shot, const std::string& text)
{
    return yoreltest::ShowsDockCaption(shot, text, GRADEBOOK_SCREENSHOTS);
}

// What the sqlite3 tool answers on the gradebook file of this HOME. It
// waits for a write of the program's to end, as the program waits for it:
// without a time-out it answers "database is locked" at once.
std::string Sql(const std::string& home, const std::string& statement)
{
    std::string out = Output(std::string(GRADEBOOK_SQLITE3) + " -cmd '.timeout 10000' '" + home +
                             "/.yorel/yorel/vote/gradebook.db' \"" + statement + "\"");
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Until the sqlite3 tool reads `expected` from the statement.
bool SqlReads(const std::string& home, const std::string& statement, const std::string& expected,
              std::chrono::seconds within = std::chrono::seconds(20))
{
    return yoreltest::WaitFor([&] { return Sql(home, statement) == expected; }, within);
}

// The desktop clipboard's text.
std::string Clipboard()
{
    return Output("timeout 10 xclip -o -selection clipboard 2>/dev/null");
}

// No visible window of that title any more (a dialog closed).
bool Gone(const std::string& title, std::chrono::seconds within = std::chrono::seconds(20))
{
    return yoreltest::WaitFor([&] { return VisibleWindow(title).empty(); }, within);
}

// A student or session dialog's OK (Add) button, left of Cancel, clicked.
bool ClickDefaultButton(const std::string& dialog)
{
    const notebooktest::WindowBox form = notebooktest::WindowGeometry(dialog);
    return notebooktest::Xdotool("mousemove --window " + dialog + " " + std::to_string(form.width - 142) + " " +
                                 std::to_string(form.height - 24) + " sleep 0.2 click 1");
}

// A screenshot of one window (a dialog), cropped to it.
bool ShootWindow(const std::string& shot, const std::string& window)
{
    return Shoot(shot, notebooktest::CropOf(notebooktest::WindowGeometry(window)));
}

// The main window once it shows, the splash gone and the first view made;
// empty when it did not come.
std::string MainWindow(pid_t gradebook)
{
    std::string window;
    if (!yoreltest::WaitFor([&] { return !(window = VisibleWindow("Gradebook$")).empty(); },
                            std::chrono::seconds(90)) ||
        !Gone("^yorel Splash Window$", std::chrono::seconds(60)) ||
        !Logged(gradebook, "UpdateView END"))
        return "";
    return window;
}

// apple, the first class below the placeholder, from the class drop-down as
// a person chooses it, until the view shows.
bool ChooseFirstClass(pid_t gradebook, const std::string& window)
{
    return yoreltest::WaitFor(
        [&] {
            const size_t before = LinesOf(gradebook, "UpdateView END").size();
            if (!notebooktest::ClickIn(window, 167, 67) || std::system("sleep 0.5; xdotool key Down Return") != 0)
                return false;
            return yoreltest::WaitFor([&] { return LinesOf(gradebook, "UpdateView END").size() > before; },
                                      std::chrono::seconds(5));
        },
        std::chrono::seconds(60));
}

// Until the window of that title shows: the menu at x opened and Down
// pressed that often, then Return.
std::string MenuItem(const std::string& main, int menuX, int downs, const std::string& title)
{
    std::string keys;
    for (int i = 0; i < downs; ++i)
        keys += " key Down sleep 0.1";
    std::string dialog;
    yoreltest::WaitFor(
        [&] {
            if (!(dialog = VisibleWindow(title)).empty())
                return true;
            notebooktest::Xdotool("mousemove --window " + main + " " + std::to_string(menuX) +
                                  " 12 sleep 0.2 click 1 sleep 0.8" + keys +
                                  " key Return");
            return yoreltest::WaitFor([&] { return !(dialog = VisibleWindow(title)).empty(); },
                                      std::chrono::seconds(5));
        },
        std::chrono::seconds(90));
    return dialog;
}


// File, Export Class: the chooser's row at `rowY` chosen, then OK (bottom
// right, left of Cancel), again until the save dialog shows; that dialog,
// or empty. The chooser is shot first when `shot` names a file.
std::string SaveDialogFromExportChooser(const std::string& main, int rowY, const std::string& shot)
{
    // File: Import Classes, Import Students, Export Classes.
    const std::string chooser = MenuItem(main, 20, 3, "^Export Class$");
    if (chooser.empty())
        return "";
    const notebooktest::WindowBox at = notebooktest::WindowGeometry(chooser);
    if (!shot.empty())
    {
        EXPECT_TRUE(Shoot(shot, notebooktest::CropOf(at)));
    }
    EXPECT_TRUE(notebooktest::ClickIn(chooser, 60, rowY));
    std::string save;
    yoreltest::WaitFor(
        [&] {
            if (!(save = VisibleWindow("^Save$")).empty())
                return true;
            notebooktest::ClickIn(chooser, at.width - 144, at.height - 23);
            return yoreltest::WaitFor([&] { return !(save = VisibleWindow("^Save$")).empty(); },
                                      std::chrono::seconds(5));
        },
        std::chrono::seconds(60));
    return save;
}

// A visible window of that title not among `known` (a message box shares
// the main window's title); empty while there is none.
std::string NewWindow(const std::string& title, const std::vector<std::string>& known)
{
    for (const std::string& id : notebooktest::VisibleWindows(title))
        if (std::find(known.begin(), known.end(), id) == known.end())
            return id;
    return "";
}

// A person fills in the Add Session dialog: the name typed, the points box
// clicked and typed over, a shot of the dialog, and Return.
void FillAddSession(const std::string& dialog, const std::string& name, const std::string& points,
                    const std::string& shot)
{
    EXPECT_TRUE(notebooktest::Xdotool("sleep 0.5 type --delay 40 " + name));
    EXPECT_TRUE(notebooktest::Xdotool("mousemove --window " + dialog +
                                      " 185 82 sleep 0.2 click 1 sleep 0.3 key ctrl+a type --delay 40 " + points));
    EXPECT_TRUE(ShootWindow(shot, dialog));
    EXPECT_TRUE(notebooktest::Xdotool("sleep 0.3 key Return"));
}

// The gradebook beside the staged system program on the fixture, its main
// window shown; the steps a person takes with the mouse and the keyboard.
struct RunningGradebook
{
    explicit RunningGradebook(const TestInstallation& installation)
        : system((installation.Dir() + "/yorel-tray").c_str(), {}),
          bus(yoreltest::WaitFor(&BusRuns, std::chrono::seconds(60))),
          gradebook((installation.Dir() + "/yorel-gradebook").c_str(), {}),
          window(bus && gradebook.Pid() > 0 ? MainWindow(gradebook.Pid()) : std::string())
    {
    }
    size_t Views() const { return LinesOf(gradebook.Pid(), "UpdateView END").size(); }
    bool ChooseFirstClass() const { return ::ChooseFirstClass(gradebook.Pid(), window); }
    std::string Pointer(int x, int y) const
    {
        return "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.2 ";
    }
    // An action that shows another view, repeated until it does.
    bool Opens(const std::string& arguments) const
    {
        return yoreltest::WaitFor(
            [&] {
                const size_t before = Views();
                return notebooktest::Xdotool(arguments) &&
                       yoreltest::WaitFor([&] { return Views() > before; }, std::chrono::seconds(5));
            },
            std::chrono::seconds(60));
    }
    // The cell at the place typed over and Return pressed, again until
    // `done` (a first click may only select the row).
    bool TypesIntoCell(int x, int y, const std::string& text, const std::function<bool()>& done) const
    {
        return yoreltest::WaitFor(
            [&] {
                notebooktest::Xdotool(Pointer(x, y) + "click 1 sleep 0.5 key ctrl+a sleep 0.2 type --delay 40 " + text);
                notebooktest::Xdotool("sleep 0.3 key Return sleep 0.3");
                return done();
            },
            std::chrono::seconds(60));
    }
    // A window of this title comes up (the action repeated until it does).
    std::string DialogFrom(const std::string& arguments, const std::string& title) const
    {
        std::string dialog;
        yoreltest::WaitFor(
            [&] {
                notebooktest::Xdotool(arguments);
                return yoreltest::WaitFor([&] { return !(dialog = VisibleWindow(title)).empty(); },
                                          std::chrono::seconds(5)) ||
                       (notebooktest::Xdotool("key Escape sleep 0.3") && false);
            },
            std::chrono::seconds(60));
        return dialog;
    }
    // Edit, from the File menu and one step right, then that many Downs.
    std::string EditMenuItem(int downs, const std::string& title) const
    {
        std::string keys;
        for (int i = 0; i < downs; ++i)
            keys += " key Down sleep 0.1";
        return DialogFrom(Pointer(20, 12) + "click 1 sleep 0.8 key Right sleep 0.5" + keys + " key Return", title);
    }
    // "<CLOSE>" ends it.
    int Close(const TestInstallation& installation)
    {
        EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
        return gradebook.WaitExit(std::chrono::seconds(30));
    }
    // No error line in its log, then "<CLOSE>": its exit status.
    int End(const TestInstallation& installation)
    {
        ExpectNoErrorLines(gradebook.Pid());
        return Close(installation);
    }

    ProcessPeer system;
    bool bus;
    ProcessPeer gradebook;
    std::string window;
};

// Grid places: a row header, the header row, rows 27 pixels apart; the
// class view's first and second day; the session view's average.
constexpr int kRowHeaderX = 9, kHeaderY = 101, kFirstRowY = 129, kRowStep = 27;
constexpr int kFirstDayX = 520, kSecondDayX = 680, kSessionAverageX = 508, kFirstNameX = 250;
constexpr int kBackX = 22, kButtonsY = 67, kClassDropDownX = 167;
// The toolbar's Cut, Copy and Paste; the Edit menu and its items.
constexpr int kCutX = 755, kCopyX = 789, kPasteX = 823;
constexpr int kEditMenuX = 61, kMenuCopyY = 129, kMenuPasteY = 150;
// The student panel's Edit Student line.
constexpr int kEditStudentX = 842, kEditStudentY = 318;

// A session of the class view's second day, from a right click on one of
// its cells, filled in as a person does; false when no dialog came.
bool AddSessionOnTheSecondDay(const RunningGradebook& run, const std::string& name, const std::string& points,
                              const std::string& shot)
{
    const std::string dialog =
        run.DialogFrom(run.Pointer(kSecondDayX, kHeaderY) + "click 1 sleep 0.5 " +
                           run.Pointer(kSecondDayX, kFirstRowY) + "click 3 sleep 0.5 key Down Return",
                       "^Add Session$");
    if (dialog.empty())
        return false;
    FillAddSession(dialog, name, points, shot);
    return true;
}

TEST_F(GradebookProgramTest, StartsOnceTakesLaterLaunchesAndEndsOnClose)
{
    // The fixture, and its classes' archive for a later launch to hand over.
    const std::string archive = m_home + "/classes.yva";
    ASSERT_EQ(std::system((std::string(FIXTURE_MAKER) + " '" + archive + "' >/dev/null").c_str()), 0);
    ProgramDesk desk;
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
        EXPECT_TRUE(Gone("^yorel Splash Window$", std::chrono::seconds(60)));
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
        EXPECT_GE(box.width, 758);
        EXPECT_GE(box.height, 400);
        // The menu bar, the strip, the docks and the status bar paint after
        // the window shows.
        const std::string shot = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_main_window.png";
        EXPECT_TRUE(Shoot(shot, notebooktest::CropOf(box)));
        // Every part of the window was made: no error line of the start.
        ExpectNoErrorLines(gradebook.Pid());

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

        // A person chooses apple: the list opens, Down moves from the
        // placeholder to the first class, Return takes it, and the grid
        // shows the class with its days.
        const size_t views = LinesOf(gradebook.Pid(), "UpdateView END").size();
        EXPECT_GE(views, 1u) << "the class list is a view of its own";
        const auto choose = [&](int x, int y, int downs) {
            return yoreltest::WaitFor(
                [&] {
                    const size_t before = LinesOf(gradebook.Pid(), "UpdateView END").size();
                    if (!notebooktest::ClickIn(window, x, y) || std::system("sleep 0.5") != 0)
                        return false;
                    std::string keys = "xdotool key";
                    for (int i = 0; i < downs; ++i)
                        keys += " Down";
                    std::system((keys + " Return").c_str());
                    return yoreltest::WaitFor(
                        [&] { return LinesOf(gradebook.Pid(), "UpdateView END").size() > before; },
                        std::chrono::seconds(5));
                },
                std::chrono::seconds(60));
        };
        EXPECT_TRUE(choose(167, 67, 1));
        const std::string classView = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_class_view.png";
        EXPECT_TRUE(Shoot(classView, notebooktest::CropOf(box)));
        // Beside the grid the class panel: its class group and its actions,
        // each under a title bar in the dock's column.
        const int panelColumn = box.x + box.width - 120;
        // The docks settle after the view shows: two shots alike.
        std::vector<int> bars, seen;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                if (!Shoot(classView, notebooktest::CropOf(box)))
                    return false;
                const std::vector<int> now = TitleBarRows(classView, panelColumn, box.y, box.height);
                const bool settled = now.size() >= 2 && now == seen;
                seen = now;
                if (settled)
                    bars = now;
                return settled;
            },
            std::chrono::seconds(30)));
        if (bars.size() >= 2)
        {
            // A person points at "Edit Class", the actions' first link: it
            // fades while the pointer is over it.
            const int editY = bars[1] + 24 + 5 + 10;
            const std::string lineCrop = "200x16+" + std::to_string(box.x + box.width - 240) + "+" +
                                         std::to_string(editY - 8);
            const std::string before = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_class_panel_line.png";
            EXPECT_EQ(std::system(("import -window root -crop " + lineCrop + " " + before).c_str()), 0);
            const std::string hover = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_class_panel_hover.png";
            EXPECT_TRUE(yoreltest::WaitFor(
                [&] {
                    std::system(("xdotool mousemove " + std::to_string(panelColumn) + " " + std::to_string(editY) +
                                 " sleep 0.3")
                                    .c_str());
                    if (std::system(("import -window root " + hover + " 2>/dev/null").c_str()) != 0)
                        return false;
                    return Output("convert " + hover + " -crop " + lineCrop + " +repage " + before +
                                  " -metric AE -compare -format '%[distortion]' info: 2>/dev/null") != "0";
                },
                std::chrono::seconds(30)));
            // Its click opens the class dialog in its edit mode; the new name
            // is stored and shows in the drop-down.
            EXPECT_EQ(std::system("xdotool click 1 sleep 0.5 mousemove 5 5"), 0);
            std::string editClass;
            EXPECT_TRUE(yoreltest::WaitFor([&] { return !(editClass = VisibleWindow("^Edit Class$")).empty(); },
                                           std::chrono::seconds(30)));
            if (!editClass.empty())
            {
                EXPECT_TRUE(notebooktest::Xdotool("sleep 0.5 key ctrl+a sleep 0.2 type --delay 40 apricot"));
                EXPECT_TRUE(notebooktest::Xdotool("sleep 0.3 key Return"));
                EXPECT_TRUE(SqlReads(m_home, "SELECT COUNT(*) FROM CLASS WHERE Name='apricot'", "1"));
                EXPECT_TRUE(Gone("^Edit Class$"));
                const std::string renamed = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_class_renamed.png";
                EXPECT_TRUE(Shoot(renamed, notebooktest::CropOf(box)));
                EXPECT_TRUE(Logged(gradebook.Pid(), "The class panel shows 'apricot'"));
            }
            EXPECT_EQ(::kill(gradebook.Pid(), 0), 0);
        }
        // Then its first day, from the date drop-down beside it.
        EXPECT_TRUE(choose(DATE_DROP_DOWN_X, 67, 1));
        const std::string dateView = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_date_view.png";
        EXPECT_TRUE(Shoot(dateView, notebooktest::CropOf(box)));
        // And its first session, by name: the questions with the answers.
        EXPECT_TRUE(choose(SESSION_DROP_DOWN_X, 67, 1));
        const std::string sessionView = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_session_view.png";
        EXPECT_TRUE(Shoot(sessionView, notebooktest::CropOf(box)));
        ExpectNoErrorLines(gradebook.Pid());

        // An archive named by a later launch is imported by the running
        // window; a file that is no archive gives the import's error box,
        // which a person closes; a missing file does nothing.
        // (apple was renamed apricot above: the archive's apple comes in
        // under its own name.)
        const std::string apple = "SELECT COUNT(*) FROM CLASS WHERE Name='apple'";
        EXPECT_EQ(Sql(m_home, apple), "0");
        EXPECT_EQ(Launch(installation, {archive}), 0);
        EXPECT_TRUE(SqlReads(m_home, apple, "1", std::chrono::seconds(60)));
        const std::string text = m_home + "/notes.yva";
        std::ofstream(text) << "not a zip";
        EXPECT_EQ(Launch(installation, {text}), 0);
        std::string errorBox;
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !(errorBox = VisibleWindow("^Import$")).empty(); },
                                       std::chrono::seconds(60)));
        if (!errorBox.empty())
        {
            const std::string boxShot = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_import_error.png";
            EXPECT_TRUE(ShootWindow(boxShot, errorBox));
            EXPECT_TRUE(yoreltest::WaitFor(
                [&] {
                    // Its OK button, bottom right.
                    const notebooktest::WindowBox at = notebooktest::WindowGeometry(errorBox);
                    notebooktest::Xdotool("mousemove " + std::to_string(at.x + at.width - 55) + " " +
                                          std::to_string(at.y + at.height - 29) + " sleep 0.2 click 1");
                    return Gone("^Import$", std::chrono::seconds(5));
                },
                std::chrono::seconds(60)));
        }
        EXPECT_EQ(Launch(installation, {m_home + "/missing.yva"}), 0);
        EXPECT_EQ(Sql(m_home, apple), "1");

        // Another word changes nothing; "<CLOSE>" ends the program.
        EXPECT_EQ(Launch(installation, {"<HELLO>"}), 0);
        EXPECT_FALSE(VisibleWindow("Gradebook$").empty());
        EXPECT_EQ(::kill(gradebook.Pid(), 0), 0);
        EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
        EXPECT_EQ(gradebook.WaitExit(std::chrono::seconds(30)), 0);
        EXPECT_TRUE(VisibleWindow("Gradebook$").empty());
    }
}


// A person opens a class and a day with double clicks, walks back and
// next, copies a student and pastes him into another class through the
// grid's context menu; others read the copied student from the clipboard.
TEST_F(GradebookProgramTest, APersonOpensViewsWalksTheHistoryAndMovesAStudent)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    const std::string bob = Sql(m_home, "SELECT ID FROM STUDENT WHERE LastName='Jones'");
    ASSERT_FALSE(bob.empty());
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        const std::string& window = run.window;
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
        // Grid places of the fixture's first rows and columns (row header,
        // header row, rows 27 pixels apart).
        constexpr int ROW_HEADER_X = 9, HEADER_Y = 101, FIRST_ROW_Y = 129, ROW_STEP = 27;
        constexpr int BACK_X = 22, NEXT_X = 57, BUTTONS_Y = 67;

        // apple's row header, twice: the class; the first day's header, twice: the day.
        EXPECT_TRUE(run.Opens(run.Pointer(ROW_HEADER_X, FIRST_ROW_Y) + "click --repeat 2 --delay 80 1"));
        EXPECT_TRUE(run.Opens(run.Pointer(520, HEADER_Y) + "click --repeat 2 --delay 80 1"));
        const std::string dayView = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_opened_day.png";
        EXPECT_TRUE(Shoot(dayView, notebooktest::CropOf(box)));
        // Back shows the class, next the day again, back the class.
        EXPECT_TRUE(run.Opens(run.Pointer(BACK_X, BUTTONS_Y) + "click 1"));
        EXPECT_TRUE(Logged(run.gradebook.Pid(), "History: back to view level 2"));
        EXPECT_TRUE(run.Opens(run.Pointer(NEXT_X, BUTTONS_Y) + "click 1"));
        EXPECT_TRUE(Logged(run.gradebook.Pid(), "History: next to view level 3"));
        EXPECT_TRUE(run.Opens(run.Pointer(BACK_X, BUTTONS_Y) + "click 1"));

        // Jones (the second row by name) chosen by his row header, then
        // Copy from the menu of a right click on his row.
        const int jonesY = FIRST_ROW_Y + ROW_STEP;
        const std::string target = "application/x-yws-6E1D4B27-93A0-4C5E-8F12-5BC47A09E361";
        std::string copied;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                notebooktest::Xdotool(run.Pointer(ROW_HEADER_X, jonesY) + "click 1 sleep 0.3 " + run.Pointer(100, jonesY) +
                                      "click 3 sleep 0.5 key Down Return");
                copied = Output("timeout 10 xclip -o -selection clipboard -t " + target +
                                " 2>/dev/null | od -An -v -td4 | tr -d ' \\n'");
                return copied == bob;
            },
            std::chrono::seconds(60)))
            << copied << " for " << bob;

        // cherry, two classes on in the class drop-down; a right click below
        // the rows offers Add Student and Paste.
        EXPECT_TRUE(run.Opens(run.Pointer(167, BUTTONS_Y) + "click 1 sleep 0.5 key Down Down Return"));
        const std::string member = "SELECT COUNT(*) FROM CLASS_STUDENT JOIN CLASS ON CLASS.ID = CLASS_STUDENT.ClassID "
                                   "WHERE CLASS.Name='cherry' AND StudentID=" +
                                   bob;
        EXPECT_EQ(Sql(m_home, member), "0");
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                notebooktest::Xdotool(run.Pointer(300, 400) + "click 3 sleep 0.5 key Down Down Return");
                return SqlReads(m_home, member, "1", std::chrono::seconds(5));
            },
            std::chrono::seconds(60)));
        // Back to apple and next to cherry: his row is there.
        EXPECT_TRUE(run.Opens(run.Pointer(BACK_X, BUTTONS_Y) + "click 1"));
        EXPECT_TRUE(run.Opens(run.Pointer(NEXT_X, BUTTONS_Y) + "click 1"));
        const std::string pasted = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_pasted_student.png";
        EXPECT_TRUE(Shoot(pasted, notebooktest::CropOf(box)));
        EXPECT_EQ(run.End(installation), 0);
    }
}

// A teacher's afternoon: a class and a student through their dialogs, a
// name and a score typed into cells, the student deleted after the delete
// word; every write read back with the sqlite3 tool.
TEST_F(GradebookProgramTest, ATeacherAddsAClassAndAStudentEditsCellsAndDeletesAfterTheWord)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        const std::string& window = run.window;
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
        constexpr int ROW_HEADER_X = 9, FIRST_ROW_Y = 129, FIRST_NAME_X = 250;
        const std::string shots = GRADEBOOK_SCREENSHOTS;

        // Ctrl+N: the class dialog; "Math" and Return.
        const std::string addClass = run.DialogFrom(run.Pointer(300, 400) + "click 1 sleep 0.3 key ctrl+n", "^Add Class$");
        ASSERT_FALSE(addClass.empty());
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.5 type --delay 40 Math"));
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.3 key Return"));
        EXPECT_TRUE(SqlReads(m_home, "SELECT COUNT(*) FROM CLASS WHERE Name='Math'", "1"));
        ASSERT_TRUE(Gone("^Add Class$"));

        // Math is the view: a right click below the rows offers Add Student.
        const std::string addStudent =
            run.DialogFrom(run.Pointer(300, 400) + "click 3 sleep 0.5 key Down Return", "^Add Student$");
        ASSERT_FALSE(addStudent.empty());
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.5 type --delay 40 Ada"));
        EXPECT_TRUE(notebooktest::Xdotool("key Tab Tab sleep 0.2 type --delay 40 Lovelace"));
        EXPECT_TRUE(ShootWindow(shots + "/gradebook_program_add_student.png", addStudent));
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.3 key Return"));
        const std::string member = "SELECT COUNT(*) FROM CLASS_STUDENT JOIN CLASS ON CLASS.ID = CLASS_STUDENT.ClassID "
                                   "JOIN STUDENT ON STUDENT.ID = CLASS_STUDENT.StudentID WHERE CLASS.Name='Math' AND "
                                   "STUDENT.FirstName='Ada' AND STUDENT.LastName='Lovelace'";
        EXPECT_TRUE(SqlReads(m_home, member, "1"));
        EXPECT_TRUE(Gone("^Add Student$"));
        EXPECT_TRUE(Shoot(shots + "/gradebook_program_added_student.png", notebooktest::CropOf(box)));

        // Her first name cell, typed over.
        EXPECT_TRUE(run.TypesIntoCell(FIRST_NAME_X, FIRST_ROW_Y, "Augusta", [&] {
            return SqlReads(m_home, "SELECT COUNT(*) FROM STUDENT WHERE FirstName='Augusta'", "1",
                            std::chrono::seconds(5));
        }));

        // Her row, Delete from the right click's menu; "delete" is refused, "Delete" confirms.
        const std::string confirm =
            run.DialogFrom(run.Pointer(ROW_HEADER_X, FIRST_ROW_Y) + "click 1 sleep 0.3 " + run.Pointer(100, FIRST_ROW_Y) +
                           "click 3 sleep 0.5 key Up Return",
                       "^Delete$");
        ASSERT_FALSE(confirm.empty());
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.5 type --delay 40 delete"));
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.3 key Return sleep 1"));
        EXPECT_FALSE(VisibleWindow("^Delete$").empty()) << "the wrong case keeps the dialog open";
        EXPECT_EQ(Sql(m_home, "SELECT COUNT(*) FROM STUDENT WHERE FirstName='Augusta'"), "1");
        EXPECT_TRUE(notebooktest::Xdotool("key ctrl+a sleep 0.2 type --delay 40 Delete"));
        EXPECT_TRUE(ShootWindow(shots + "/gradebook_program_confirm_delete.png", confirm));
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.3 key Return"));
        EXPECT_TRUE(SqlReads(m_home, "SELECT COUNT(*) FROM STUDENT WHERE FirstName='Augusta'", "0"));
        EXPECT_TRUE(Shoot(shots + "/gradebook_program_deleted_student.png", notebooktest::CropOf(box)));
        EXPECT_EQ(run.Close(installation), 0);
    }
}
// A person imports a gradebook archive through Import Classes and the open
// dialog: its classes come in again under free names with all their
// students, and the class list shows them.
TEST_F(GradebookProgramTest, APersonImportsAnArchiveThroughTheOpenDialog)
{
    const std::string archive = m_home + "/classes.YVA";
    // GTK's file dialog keeps its recent files there, as in any user's HOME.
    ASSERT_EQ(std::system(("mkdir -p '" + m_home + "/.local/share'").c_str()), 0);
    ASSERT_EQ(std::system((std::string(FIXTURE_MAKER) + " '" + archive + "' >/dev/null").c_str()), 0);
    ASSERT_EQ(Output("python3 -c \"import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).testzip())\" '" + archive +
                     "'"),
              "None\n");
    ProgramDesk desk;
    const auto members = [&](const std::string& name) {
        return Sql(m_home, "SELECT COUNT(*) FROM CLASS_STUDENT JOIN CLASS ON CLASS.ID = CLASS_STUDENT.ClassID "
                           "WHERE CLASS.Name='" + name + "'");
    };
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        ProcessPeer system((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor(&BusRuns, std::chrono::seconds(60)));
        ProcessPeer gradebook((installation.Dir() + "/yorel-gradebook").c_str(), {});
        ASSERT_GT(gradebook.Pid(), 0);
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(window = VisibleWindow("Gradebook$")).empty(); },
                                       std::chrono::seconds(90)));
        ASSERT_TRUE(Gone("^yorel Splash Window$", std::chrono::seconds(60)));
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
        ASSERT_TRUE(Logged(gradebook.Pid(), "UpdateView END"));
        const size_t views = LinesOf(gradebook.Pid(), "UpdateView END").size();
        // File, its first item: Import Classes.
        const std::string dialog = notebooktest::OpenFileMenuItem(window, 36, "^Open$");
        ASSERT_FALSE(dialog.empty());
        EXPECT_TRUE(notebooktest::EnterPathInDialog(archive));
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return members("Banana[1]") == members("Banana") && members("apple[1]") == members("apple"); },
            std::chrono::seconds(60)))
            << members("apple[1]") << " of " << members("apple");
        EXPECT_NE(members("apple"), "0");
        // One refresh of the class list after the import.
        EXPECT_TRUE(yoreltest::WaitFor([&] { return LinesOf(gradebook.Pid(), "UpdateView END").size() > views; },
                                       std::chrono::seconds(60)));
        const std::string shot = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_imported_archive.png";
        EXPECT_TRUE(Shoot(shot, notebooktest::CropOf(box)));
        ExpectNoErrorLines(gradebook.Pid());
        EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
        EXPECT_EQ(gradebook.WaitExit(std::chrono::seconds(30)), 0);
    }
}

// The class's rows in every table, with the ids left out: students and
// their handsets, sessions, questions, responses and typed answers, stored
// scores and attendance, each in a stable order.
std::vector<std::string> ClassDump(const std::string& home, const std::string& name)
{
    const std::string owner = "(SELECT ID FROM CLASS WHERE Name='" + name + "')";
    const std::string sessions = "(SELECT ID FROM SESSION WHERE ClassID=" + owner + ")";
    const std::vector<std::string> statements = {
        "SELECT s.FirstName, s.MiddleName, s.LastName, s.Hidden, s.StudentID, s.Gender, m.HandsetID FROM CLASS_STUDENT "
        "m JOIN STUDENT s ON s.ID=m.StudentID WHERE m.ClassID=" + owner + " ORDER BY s.LastName",
        "SELECT Name, Type, Weight, Points, Date FROM SESSION WHERE ClassID=" + owner + " ORDER BY Date, Name",
        "SELECT s.Name, q.Type, q.Text, q.Answer1, q.Answer2, q.Answer3, q.Answer4, q.Answer5, q.CorrectAnswer, "
        "q.Weight, ifnull(q.AllowPartialCredit, 0), q.RequiredResponses, hex(q.Image) FROM QUESTION q JOIN SESSION s "
        "ON s.ID=q.SessionID WHERE q.SessionID IN " + sessions + " ORDER BY s.Date, q.ID",
        "SELECT a.Answer, a.SequenceNumber FROM QUESTION_ANSWER a JOIN QUESTION q ON q.ID=a.QuestionID WHERE "
        "q.SessionID IN " + sessions + " ORDER BY q.SessionID, q.ID, a.SequenceNumber",
        "SELECT q.Type, st.LastName, r.Response, r.ResponseTime, r.Score FROM QUESTION_RESPONSE r JOIN QUESTION q ON "
        "q.ID=r.QuestionID JOIN STUDENT st ON st.ID=r.StudentID WHERE q.SessionID IN " + sessions +
        " ORDER BY q.ID, st.LastName",
        "SELECT q.Type, st.LastName, a.Answer, a.SequenceNumber FROM RESPONSE_ANSWER a JOIN QUESTION q ON "
        "q.ID=a.QuestionID JOIN STUDENT st ON st.ID=a.StudentID WHERE q.SessionID IN " + sessions +
        " ORDER BY q.ID, st.LastName, a.SequenceNumber",
        "SELECT s.Name, st.LastName, x.Score FROM SESSION_STUDENT_SCORE x JOIN SESSION s ON s.ID=x.SessionID JOIN "
        "STUDENT st ON st.ID=x.StudentID WHERE x.SessionID IN " + sessions + " ORDER BY s.Date, st.LastName",
        "SELECT st.LastName, a.Date, a.Attendance FROM STUDENT_ATTENDANCE a JOIN STUDENT st ON st.ID=a.StudentID "
        "WHERE a.ClassID=" + owner + " ORDER BY st.LastName, a.Date"};
    std::vector<std::string> dump;
    for (const std::string& statement : statements)
        dump.push_back(Sql(home, statement));
    return dump;
}

// A person exports the fixture's class as an archive through File, Export
// Classes, the kind chooser and the save dialog; a second run of the
// program in another HOME imports it into an empty gradebook, and every
// table holds the same rows for the class in both.
TEST_F(GradebookProgramTest, AClassExportedAsAnArchiveComesBackWholeInAnotherHome)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ASSERT_EQ(std::system(("mkdir -p '" + m_home + "/.local/share'").c_str()), 0);
    const std::string archive = m_home + "/apple export.yva";
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    ::mkdir(GRADEBOOK_SCREENSHOTS, 0755);
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ProcessPeer& gradebook = run.gradebook;
        const std::string& window = run.window;
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(ChooseFirstClass(gradebook.Pid(), window));
        // The chooser's second row, the archive.
        const std::string save = SaveDialogFromExportChooser(
            window, 46, std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_export_chooser.png");
        ASSERT_FALSE(save.empty());
        EXPECT_TRUE(notebooktest::EnterFileName(archive));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return ::access(archive.c_str(), R_OK) == 0; }, std::chrono::seconds(60)));
        EXPECT_TRUE(Gone("^Save$", std::chrono::seconds(30)));
        EXPECT_EQ(run.End(installation), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
    ASSERT_EQ(::access(archive.c_str(), R_OK), 0);
    // Independent readers take the archive.
    EXPECT_EQ(Output("python3 -c \"import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).testzip())\" '" + archive +
                     "'"),
              "None\n");
    EXPECT_EQ(Output(GRADEBOOK_PYTHON " " GRADEBOOK_ARCHIVE_CHECK " --any '" + archive + "' 2>&1"), "OK\n");

    // The second HOME: an empty gradebook, the archive named on the command line.
    const std::string first = m_home;
    const std::string second = m_home + "/second";
    ASSERT_EQ(std::system(("mkdir -p '" + second + "/.local/share'").c_str()), 0);
    ::setenv("HOME", second.c_str(), 1);
    {
        yoreltest::AdoptedPrograms others;
        {
            TestInstallation installation(yoreltest::SystemProgram::Staged);
            ProcessPeer system((installation.Dir() + "/yorel-tray").c_str(), {});
            EXPECT_TRUE(yoreltest::WaitFor(&BusRuns, std::chrono::seconds(60)));
            ProcessPeer gradebook((installation.Dir() + "/yorel-gradebook").c_str(), {archive});
            EXPECT_GT(gradebook.Pid(), 0);
            EXPECT_TRUE(yoreltest::WaitFor(
                [&] { return Sql(second, "SELECT COUNT(*) FROM CLASS WHERE Name='apple'") == "1"; },
                std::chrono::seconds(120)));
            EXPECT_TRUE(yoreltest::WaitFor([&] { return !VisibleWindow("Gradebook$").empty(); },
                                           std::chrono::seconds(90)));
            EXPECT_EQ(Launch(installation, {"<CLOSE>"}), 0);
            EXPECT_EQ(gradebook.WaitExit(std::chrono::seconds(30)), 0);
        }
        EXPECT_TRUE(others.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
    }
    ::setenv("HOME", first.c_str(), 1);
    const std::vector<std::string> before = ClassDump(first, "apple");
    EXPECT_NE(before[0], "");
    EXPECT_NE(before[4], "");
    EXPECT_EQ(ClassDump(second, "apple"), before);
}

// A teacher exports the class's results under a name typed without ".csv":
// the file gets the chosen type's extension. Then a score above the
// session's points is typed into a cell: the gradebook keeps it as extra
// credit and says so in the status bar.
TEST_F(GradebookProgramTest, AnExportNamedWithoutItsExtensionGetsItAndExtraCreditIsShownAsSuch)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    // The save dialog notes the file among the recently used.
    ASSERT_EQ(std::system(("mkdir -p '" + m_home + "/.local/share'").c_str()), 0);
    ProgramDesk desk;
    const std::string shots = GRADEBOOK_SCREENSHOTS;
    const std::string typedName = m_home + "/apple marks";
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(run.window);
        ASSERT_TRUE(run.ChooseFirstClass());
        // The chooser's first row, the class results.
        ASSERT_FALSE(SaveDialogFromExportChooser(run.window, 24, "").empty());
        EXPECT_TRUE(notebooktest::EnterFileName(typedName));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return ::access((typedName + ".csv").c_str(), R_OK) == 0; },
                                       std::chrono::seconds(60)));
        EXPECT_TRUE(Gone("^Save$", std::chrono::seconds(30)));
        EXPECT_NE(::access(typedName.c_str(), F_OK), 0);
        EXPECT_EQ(Output(GRADEBOOK_PYTHON " -c \"import csv, sys; print(next(csv.reader(open(sys.argv[1]))))\" '" +
                         typedName + ".csv'"),
                  "['apple']\n");

        // A session of 10 points on the second day, then Carlsen's average
        // cell typed over with 12.
        ASSERT_TRUE(
            AddSessionOnTheSecondDay(run, "Quiz", "10", shots + "/gradebook_program_extra_credit_session.png"));
        ASSERT_TRUE(Gone("^Add Session$"));
        ASSERT_TRUE(Logged(run.gradebook.Pid(), "UpdateView END"));
        ASSERT_TRUE(notebooktest::Xdotool("sleep 1"));
        const std::string carlsen = Sql(m_home, "SELECT ID FROM STUDENT WHERE LastName='Carlsen'");
        const std::string typed = "SELECT x.Score FROM SESSION_STUDENT_SCORE x JOIN SESSION s ON s.ID = x.SessionID "
                                  "WHERE s.Name='Quiz' AND x.StudentID=" + carlsen;
        EXPECT_TRUE(run.TypesIntoCell(kSessionAverageX, kFirstRowY, "12",
                                      [&] { return SqlReads(m_home, typed, "12.0", std::chrono::seconds(5)); }))
            << Sql(m_home, typed);
        EXPECT_TRUE(Logged(run.gradebook.Pid(), "Extra credit: 12.0 of 10.0 points, 2.0 above the session's points."));
        EXPECT_TRUE(Shoot(shots + "/gradebook_program_extra_credit.png", notebooktest::CropOf(box)));
        EXPECT_EQ(run.End(installation), 0);
    }
}

// A person asks for a class report: Reports, Class Report, the report
// chooser's first report and OK; the report is written into the process's
// private temporary folder and handed to the desktop's opener (a logging
// one here) as one argument; it passes the report check.
TEST_F(GradebookProgramTest, AClassReportIsWrittenPrivatelyAndHandedToTheOpener)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    yoreltest::LoggingOpener opener(m_home);
    ProgramDesk desk;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ProcessPeer& gradebook = run.gradebook;
        const std::string& window = run.window;
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(ChooseFirstClass(gradebook.Pid(), window));
        // Reports, its first item: Class Report.
        const std::string chooser = MenuItem(window, 115, 1, "^Generate Report$");
        ASSERT_FALSE(chooser.empty());
        const notebooktest::WindowBox at = notebooktest::WindowGeometry(chooser);
        const std::string shot = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_report_chooser.png";
        EXPECT_TRUE(Shoot(shot, notebooktest::CropOf(at)));
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                if (VisibleWindow("^Generate Report$").empty())
                    return true;
                notebooktest::ClickIn(chooser, at.width - 144, at.height - 23);
                return Gone("^Generate Report$", std::chrono::seconds(5));
            },
            std::chrono::seconds(60)));
        // One argument: the report's full path.
        const std::string opened = opener.Opened();
        ASSERT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
        const std::string report = opened.substr(0, opened.size() - 1);
        EXPECT_EQ(report.substr(report.rfind('/') + 1), "yorel_report_0.html");
        char folder[64];
        std::snprintf(folder, sizeof(folder), "/yorel_0x%08x/", unsigned(gradebook.Pid()));
        EXPECT_NE(report.find(folder), std::string::npos) << report;
        EXPECT_EQ(Output(GRADEBOOK_PYTHON " " GRADEBOOK_REPORT_CHECK " '" + report + "' 2>&1 && echo passed"),
                  "passed\n");
        EXPECT_NE(Output(GRADEBOOK_PYTHON " -c \"import sys; print(open(sys.argv[1], encoding='utf-16').read())\" '" +
                         report + "'")
                      .find("Smith"),
                  std::string::npos);
        EXPECT_EQ(run.End(installation), 0);
    }
}
} // namespace

// Another program of the desktop renames a student and gives him 3 points
// while the class is shown: the name and score cells change in place, the
// view is not built again.
TEST_F(GradebookProgramTest, AChangeByAnotherProgramRewritesTheCellsWithoutABuild)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ProcessPeer& gradebook = run.gradebook;
        const std::string& window = run.window;
        ASSERT_FALSE(window.empty());
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
        ASSERT_TRUE(ChooseFirstClass(gradebook.Pid(), window));
        const auto views = [&] { return LinesOf(gradebook.Pid(), "UpdateView END").size(); };
        const auto cells = [&] { return LinesOf(gradebook.Pid(), "Cells rewritten").size(); };
        const size_t built = views();
        ASSERT_EQ(std::system(FIXTURE_MAKER " --change Jones >/dev/null"), 0);
        EXPECT_EQ(Sql(m_home, "SELECT COUNT(*) FROM STUDENT WHERE LastName='Jonesy'"), "1");
        // The rename and a score per session of apple reach the window.
        const std::string sessions =
            Sql(m_home, "SELECT COUNT(*) FROM SESSION JOIN CLASS ON CLASS.ID = SESSION.ClassID WHERE CLASS.Name='apple'");
        ASSERT_FALSE(sessions.empty());
        EXPECT_TRUE(yoreltest::WaitFor([&] { return cells() >= 1 + std::stoul(sessions); }, std::chrono::seconds(60)))
            << cells() << " of " << sessions;
        EXPECT_EQ(views(), built);
        const std::string shot = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_changed_elsewhere.png";
        EXPECT_TRUE(Shoot(shot, notebooktest::CropOf(box)));
        EXPECT_EQ(run.End(installation), 0);
    }
}

// Another program of the desktop (the fixture maker on the bus, with its
// own vote model) makes a class, renames the shown one, adds and deletes a
// member and deletes the shown class: the drop-down, the list and the rows
// follow, and only the shown class's deletion builds a view.
TEST_F(GradebookProgramTest, AnotherProgramsClassesAndStudentsShowInTheDropDownListAndRows)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    const std::string shots = GRADEBOOK_SCREENSHOTS;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        const pid_t gradebook = run.gradebook.Pid();
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(run.window);
        const auto elsewhere = [](const std::string& step) {
            return std::system((std::string(FIXTURE_MAKER) + " --elsewhere " + step + " >/dev/null").c_str()) == 0;
        };
        const auto count = [&](const std::string& part) { return LinesOf(gradebook, part).size(); };
        const auto grows = [&](const std::string& part, size_t before) {
            return yoreltest::WaitFor([&] { return count(part) > before; }, std::chrono::seconds(60));
        };

        // The class list: a class made elsewhere gets its row in place.
        size_t views = run.Views(), cells = count("Cells rewritten");
        ASSERT_TRUE(elsewhere("create-class damson"));
        EXPECT_TRUE(grows("Cells rewritten", cells));
        EXPECT_EQ(run.Views(), views);
        EXPECT_TRUE(Shoot(shots + "/gradebook_elsewhere_class_made.png", notebooktest::CropOf(box)));

        // apple: renamed, a member made and one deleted, without a build.
        ASSERT_TRUE(ChooseFirstClass(gradebook, run.window));
        views = run.Views();
        const size_t renamed = count("now reads 'apricot'");
        ASSERT_TRUE(elsewhere("rename-class apple apricot"));
        EXPECT_TRUE(grows("now reads 'apricot'", renamed));
        const size_t added = count("row added after"), removed = count("row removed after");
        ASSERT_TRUE(elsewhere("add-student apricot Kim Karlsson"));
        EXPECT_TRUE(grows("row added after", added));
        EXPECT_TRUE(Shoot(shots + "/gradebook_elsewhere_renamed_and_joined.png", notebooktest::CropOf(box)));
        ASSERT_TRUE(elsewhere("delete-student Karlsson"));
        EXPECT_TRUE(grows("row removed after", removed));
        EXPECT_EQ(run.Views(), views);
        EXPECT_EQ(Sql(m_home, "SELECT COUNT(*) FROM STUDENT WHERE LastName='Karlsson'"), "0");

        // The shown class deleted: the class list, one build.
        ASSERT_TRUE(elsewhere("delete-class apricot"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return run.Views() > views; }, std::chrono::seconds(60)));
        EXPECT_EQ(Sql(m_home, "SELECT COUNT(*) FROM CLASS WHERE Name='apricot'"), "0");
        EXPECT_TRUE(Shoot(shots + "/gradebook_elsewhere_class_deleted.png", notebooktest::CropOf(box)));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return run.Views() == views + 1; }, std::chrono::seconds(5)));
        EXPECT_EQ(run.End(installation), 0);
    }
}

// The picture of a class of thirty students with six sessions over four
// days, the day's view and one session's questions, as a person opens them.
TEST_F(GradebookProgramTest, AClassOfThirtyOverFourDaysAndOneSessionsQuestions)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " --thirty >/dev/null"), 0);
    ProgramDesk desk;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ProcessPeer& gradebook = run.gradebook;
        const std::string& window = run.window;
        ASSERT_FALSE(window.empty());
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(window);
        ASSERT_TRUE(ChooseFirstClass(gradebook.Pid(), window));
        const auto views = [&] { return LinesOf(gradebook.Pid(), "UpdateView END").size(); };
        const auto opens = [&](int x, int y) {
            return yoreltest::WaitFor(
                [&] {
                    const size_t before = views();
                    return notebooktest::Xdotool("mousemove --window " + window + " " + std::to_string(x) + " " +
                                                 std::to_string(y) + " sleep 0.2 click --repeat 2 --delay 80 1") &&
                           yoreltest::WaitFor([&] { return views() > before; }, std::chrono::seconds(5));
                },
                std::chrono::seconds(60));
        };
        // The drop-down's list closes after the choice.
        ASSERT_TRUE(notebooktest::Xdotool("mousemove --window " + window + " 700 600 sleep 1"));
        const std::string classView = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_thirty_class.png";
        EXPECT_TRUE(Shoot(classView, notebooktest::CropOf(box)));
        // The first day's header, twice: the day; its first session's header, twice: the questions.
        EXPECT_TRUE(opens(520, 101));
        const std::string dayView = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_thirty_day.png";
        EXPECT_TRUE(Shoot(dayView, notebooktest::CropOf(box)));
        EXPECT_TRUE(opens(650, 101));
        EXPECT_TRUE(Logged(gradebook.Pid(), "UpdateView END"));
        const std::string sessionView = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_thirty_session.png";
        EXPECT_TRUE(Shoot(sessionView, notebooktest::CropOf(box)));
        EXPECT_EQ(run.End(installation), 0);
    }
}

// A teacher adds a session from a day's column and one from the day shown,
// types a score into the new session, then adds a student of another
// class's name to cherry with a handset a classmate holds and takes the
// offered merge: the sqlite3 tool sees each write, and the score typed
// builds no view.
TEST_F(GradebookProgramTest, ATeacherAddsSessionsTypesAScoreAndMergesAStudentWithAChosenHandset)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    const std::string shots = GRADEBOOK_SCREENSHOTS;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(run.window);
        ASSERT_TRUE(run.ChooseFirstClass());

        // The second day's column chosen by its header; Add Session from the
        // right click on one of its cells: the dialog starts on that day.
        ASSERT_TRUE(AddSessionOnTheSecondDay(run, "Lab", "15", shots + "/gradebook_program_add_session.png"));
        EXPECT_TRUE(SqlReads(m_home, "SELECT substr(Date, 1, 10) || ' ' || Points FROM SESSION WHERE Name='Lab'",
                          "2026-03-09 15.0"))
            << Sql(m_home, "SELECT Date, Points FROM SESSION WHERE Name='Lab'");
        ASSERT_TRUE(Gone("^Add Session$"));

        // The new session shows; Carlsen's average cell typed over with a
        // score: stored, and no view built for it.
        ASSERT_TRUE(Logged(run.gradebook.Pid(), "UpdateView END"));
        ASSERT_TRUE(notebooktest::Xdotool("sleep 1"));
        const size_t built = run.Views();
        const std::string carlsen = Sql(m_home, "SELECT ID FROM STUDENT WHERE LastName='Carlsen'");
        const std::string typed = "SELECT x.Score FROM SESSION_STUDENT_SCORE x JOIN SESSION s ON s.ID = x.SessionID "
                                  "WHERE s.Name='Lab' AND x.StudentID=" + carlsen;
        EXPECT_TRUE(run.TypesIntoCell(kSessionAverageX, kFirstRowY, "12.5",
                                      [&] { return SqlReads(m_home, typed, "12.5", std::chrono::seconds(5)); }))
            << Sql(m_home, typed);
        EXPECT_EQ(run.Views(), built);
        EXPECT_TRUE(Shoot(shots + "/gradebook_program_typed_score.png", notebooktest::CropOf(box)));

        // Back to the class, the first day opened from its header, and Add
        // Session from the Edit menu: the dialog starts on the day shown.
        EXPECT_TRUE(run.Opens(run.Pointer(kBackX, kButtonsY) + "click 1"));
        EXPECT_TRUE(run.Opens(run.Pointer(kFirstDayX, kHeaderY) + "click --repeat 2 --delay 80 1"));
        const std::string second = run.EditMenuItem(3, "^Add Session$");
        ASSERT_FALSE(second.empty());
        FillAddSession(second, "Lab2", "5", shots + "/gradebook_program_add_session_of_the_day.png");
        EXPECT_TRUE(SqlReads(m_home, "SELECT substr(Date, 1, 10) FROM SESSION WHERE Name='Lab2'", "2026-03-02"))
            << Sql(m_home, "SELECT Date FROM SESSION WHERE Name='Lab2'");
        ASSERT_TRUE(Gone("^Add Session$"));

        // cherry, two classes on; Add Student from a right click below the
        // rows: Bob Jones (of apple and Banana) with the first handset,
        // which Finn holds.
        EXPECT_TRUE(run.Opens(run.Pointer(kClassDropDownX, kButtonsY) + "click 1 sleep 0.5 key Down Down Return"));
        const std::string addStudent =
            run.DialogFrom(run.Pointer(300, 400) + "click 3 sleep 0.5 key Down Return", "^Add Student$");
        ASSERT_FALSE(addStudent.empty());
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.5 type --delay 40 Bob"));
        EXPECT_TRUE(notebooktest::Xdotool("key Tab Tab sleep 0.2 type --delay 40 Jones"));
        // Past the student number to the handset list; Down moves off
        // the automatic choice to the first handset.
        EXPECT_TRUE(notebooktest::Xdotool("key Tab Tab sleep 0.3 key Down sleep 0.5"));
        EXPECT_TRUE(ShootWindow(shots + "/gradebook_program_chosen_handset.png", addStudent));
        // Add, clicked.
        const std::vector<std::string> known = notebooktest::VisibleWindows("Gradebook$");
        EXPECT_TRUE(ClickDefaultButton(addStudent));
        // The name is known: the question whether to use that student.
        std::string question;
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !(question = NewWindow("Gradebook$", known)).empty(); },
                                       std::chrono::seconds(30)));
        ASSERT_FALSE(question.empty());
        EXPECT_TRUE(ShootWindow(shots + "/gradebook_program_merge_question.png", question));
        EXPECT_TRUE(notebooktest::Xdotool("windowfocus --sync " + question + " sleep 0.3 key Return"));
        const std::string inCherry = "SELECT m.HandsetID FROM CLASS_STUDENT m JOIN CLASS c ON c.ID = m.ClassID JOIN "
                                     "STUDENT s ON s.ID = m.StudentID WHERE c.Name='cherry' AND s.LastName=";
        EXPECT_TRUE(SqlReads(m_home, inCherry + "'Jones'", "0")) << Sql(m_home, inCherry + "'Jones'");
        // The same Bob, no second one; Finn moved to the next free handset.
        EXPECT_EQ(Sql(m_home, "SELECT COUNT(*) FROM STUDENT WHERE LastName='Jones'"), "1");
        EXPECT_EQ(Sql(m_home, inCherry + "'Lee'"), "1");
        EXPECT_TRUE(Gone("^Add Student$"));
        EXPECT_TRUE(Shoot(shots + "/gradebook_program_merged_student.png", notebooktest::CropOf(box)));
        EXPECT_EQ(run.End(installation), 0);
    }
}

// A student edited from the student panel: the handset a classmate holds,
// chosen in the dialog, becomes the student's, and the classmate moves to
// the class's lowest free handset; the student panel shows the new one.
TEST_F(GradebookProgramTest, AHandsetChosenWhileEditingAStudentMovesTheClassmateToTheNextFreeOne)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    const std::string shots = GRADEBOOK_SCREENSHOTS;
    const std::string inApple = "SELECT s.LastName || '=' || m.HandsetID FROM CLASS_STUDENT m JOIN CLASS c ON "
                                "c.ID = m.ClassID JOIN STUDENT s ON s.ID = m.StudentID WHERE c.Name='apple' "
                                "ORDER BY s.LastName";
    const auto handsets = [&] { return Sql(m_home, inApple); };
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(run.window);
        ASSERT_TRUE(run.ChooseFirstClass());
        // Opening apple gave Carlsen the lowest free handset.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return handsets() == "Carlsen=2\nJones=1\nKim=3\nSmith=0"; },
                                       std::chrono::seconds(20)))
            << handsets();

        // Jones's row, then Edit Student in the student panel.
        const int jonesY = kFirstRowY + kRowStep;
        const std::string edit = run.DialogFrom(run.Pointer(kRowHeaderX, jonesY) + "click 1 sleep 0.8 " +
                                                    run.Pointer(kEditStudentX, kEditStudentY) + "click 1",
                                                "^Edit Student$");
        ASSERT_FALSE(edit.empty());
        // From the first name past the middle and last names and the student
        // number to the handset list, showing Jones's "2" (handset 1); two
        // Downs choose "4", Kim's handset 3.
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.5 key Tab Tab Tab Tab sleep 0.3 key Down sleep 0.2 key Down sleep 0.5"));
        EXPECT_TRUE(ShootWindow(shots + "/gradebook_program_edit_student_handset.png", edit));
        EXPECT_TRUE(ClickDefaultButton(edit));
        EXPECT_TRUE(Gone("^Edit Student$"));
        // Jones holds 3; Kim the lowest free one, Jones's old 1; no handset twice.
        EXPECT_TRUE(yoreltest::WaitFor([&] { return handsets() == "Carlsen=2\nJones=3\nKim=1\nSmith=0"; },
                                       std::chrono::seconds(20)))
            << handsets();
        EXPECT_EQ(Sql(m_home, "SELECT COUNT(*) FROM STUDENT WHERE LastName='Jones'"), "1");
        // The panel follows the model's handset event: "Handset 4".
        const std::string jones = Sql(m_home, "SELECT ID FROM STUDENT WHERE LastName='Jones'");
        EXPECT_TRUE(Logged(run.gradebook.Pid(), "The student panel shows student " + jones + " with handset 3"));
        EXPECT_TRUE(Shoot(shots + "/gradebook_program_edited_handset.png", notebooktest::CropOf(box)));
        EXPECT_EQ(run.End(installation), 0);
    }
}

// A desktop without a web browser: Help, Help Topics says so in a message
// box naming the page, which a person closes with Return. About lists the
// suite that the installation holds, with its version.
TEST_F(GradebookProgramTest, HelpWithoutABrowserNamesThePageAndAboutListsTheSuite)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    const std::string shots = GRADEBOOK_SCREENSHOTS;
    // The desktop's opener finds no browser, as xdg-open does then.
    const std::string bin = m_home + "/no-browser";
    ::mkdir(bin.c_str(), 0755);
    yoreltest::WriteFile(bin + "/xdg-open",
                         "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        const std::string help = installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        yoreltest::WriteFile(help + "/yorelhelp.zip", yoreltest::ReadFile(GRADEBOOK_HELP_ARCHIVE));
        RunningGradebook run(installation);
        ::setenv("PATH", path.c_str(), 1);
        ASSERT_FALSE(run.window.empty());
        // Help, Help Topics (File opens; Left wraps round to Help).
        const std::vector<std::string> known = notebooktest::VisibleWindows(".");
        std::string box;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                notebooktest::Xdotool(run.Pointer(20, 12) +
                                      "click 1 sleep 0.8 key Left sleep 0.5 key Down sleep 0.3 key Return");
                return yoreltest::WaitFor([&] { return !(box = NewWindow("^Help$", known)).empty(); },
                                          std::chrono::seconds(10));
            },
            std::chrono::seconds(60)));
        ASSERT_FALSE(box.empty()) << "no message says the page cannot be shown";
        EXPECT_TRUE(Logged(run.gradebook.Pid(), "No browser showed the help page file://" + help +
                                                    "/YorelHelp/Default_CSH.htm#yorelVote/Using%20the%20Gradebook/"));
        EXPECT_TRUE(ShootWindow(shots + "/gradebook_program_help_without_browser.png", box));
        EXPECT_TRUE(notebooktest::Xdotool("windowfocus --sync " + box + " sleep 0.3 key Return"));
        EXPECT_TRUE(Gone("^Help$", std::chrono::seconds(30)));

        // Help, About: the suite's row.
        const std::string about = run.DialogFrom(
            run.Pointer(20, 12) + "click 1 sleep 0.8 key Left sleep 0.5 key Down sleep 0.3 key Down sleep 0.3 key Return",
            "^About ");
        ASSERT_FALSE(about.empty());
        EXPECT_TRUE(Logged(run.gradebook.Pid(), "The about dialog lists Yorel Suite 1.00"));
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
        EXPECT_TRUE(ShootWindow(shots + "/gradebook_program_about_suite.png", about));
        EXPECT_TRUE(notebooktest::Xdotool("windowfocus --sync " + about + " sleep 0.3 key Return"));
        EXPECT_TRUE(Gone("^About ", std::chrono::seconds(30)));
        EXPECT_EQ(run.End(installation), 0);
    }
}

// The docks' captions over the toolbar strip and the panels read as a
// teacher would write them, not as the windows' names.
TEST_F(GradebookProgramTest, TheDocksCaptionsReadAsATeacherWouldWriteThem)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    const std::string shot = std::string(GRADEBOOK_SCREENSHOTS) + "/gradebook_program_dock_captions.png";
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        ASSERT_TRUE(Shoot(shot, notebooktest::CropOf(notebooktest::WindowGeometry(run.window))));
        EXPECT_TRUE(ShowsCaption(shot, "Class, Day and Session"));
        EXPECT_TRUE(ShowsCaption(shot, "Details"));
        EXPECT_FALSE(ShowsCaption(shot, "Gradebook Toolbar Dock"));
        EXPECT_FALSE(ShowsCaption(shot, "Gradebook Info Dock"));
        EXPECT_EQ(run.End(installation), 0);
    }
}

// A poll that another program of the desktop runs holds the activity in the
// system program's shared vote settings: opening a class then leaves the
// handset numbers the poll reads alone, and once the poll has ended the
// next opening completes them.
TEST_F(GradebookProgramTest, OpeningAClassDuringAnotherProgramsPollLeavesItsHandsetsAlone)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    const auto handsets = [&] {
        return Sql(m_home, "SELECT s.LastName || '=' || ifnull(m.HandsetID, '-') FROM CLASS_STUDENT m JOIN CLASS c "
                           "ON c.ID = m.ClassID JOIN STUDENT s ON s.ID = m.StudentID WHERE c.Name='apple' ORDER BY "
                           "s.LastName");
    };
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        ProcessPeer poll(VOTE_SETTINGS_PEER, {});
        ASSERT_EQ(poll.WaitLine("ready", 0, std::chrono::seconds(120)).rfind("ready", 0), 0u);
        size_t from = poll.LineCount();
        poll.Command("acquire 7");
        ASSERT_EQ(poll.WaitLine("acquired", from, std::chrono::seconds(60)), "acquired 1");
        ASSERT_TRUE(run.ChooseFirstClass());
        EXPECT_TRUE(Logged(run.gradebook.Pid(), "A vote activity may run"));
        EXPECT_EQ(handsets(), "Carlsen=-\nJones=1\nKim=3\nSmith=0");
        from = poll.LineCount();
        poll.Command("release 7");
        ASSERT_EQ(poll.WaitLine("released", from, std::chrono::seconds(60)), "released 1");
        // Banana from the drop-down, then apple again.
        const std::string dropDown = run.Pointer(kClassDropDownX, kButtonsY) + "click 1 sleep 0.5 ";
        ASSERT_TRUE(run.Opens(dropDown + "key Down Return"));
        ASSERT_TRUE(run.Opens(dropDown + "key Up Return"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return handsets() == "Carlsen=2\nJones=1\nKim=3\nSmith=0"; },
                                       std::chrono::seconds(20)))
            << handsets();
        EXPECT_EQ(poll.Quit(), 0);
        EXPECT_EQ(run.End(installation), 0);
    }
}

// In a name cell's editor the gradebook's own Cut, Copy and Paste, from the
// toolbar and from the Edit menu, act on the editor's text through the
// desktop's clipboard; the editor stays open after each menu command.
TEST_F(GradebookProgramTest, ToolbarAndEditMenuCutCopyAndPasteInACellEditor)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    const std::string shots = GRADEBOOK_SCREENSHOTS;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        ASSERT_TRUE(run.ChooseFirstClass());
        const notebooktest::WindowBox box = notebooktest::WindowGeometry(run.window);
        const int jonesY = kFirstRowY + kRowStep;
        const auto button = [&](int x) { return notebooktest::Xdotool(run.Pointer(x, kButtonsY) + "click 1 sleep 0.5"); };

        // The toolbar: "Bob" copied, "Bobby" cut (the box then empty), and
        // pasted after an "X".
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                notebooktest::Xdotool(run.Pointer(kFirstNameX, jonesY) + "click 1 sleep 0.5 key ctrl+a sleep 0.2");
                button(kCopyX);
                return yoreltest::WaitFor([&] { return Clipboard() == "Bob"; }, std::chrono::seconds(5));
            },
            std::chrono::seconds(60)))
            << Clipboard();
        EXPECT_TRUE(notebooktest::Xdotool("key End type --delay 40 by"));
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.2 key ctrl+a sleep 0.2"));
        EXPECT_TRUE(button(kCutX));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return Clipboard() == "Bobby"; }, std::chrono::seconds(10)))
            << Clipboard();
        EXPECT_TRUE(notebooktest::Xdotool("key End type --delay 40 X"));
        EXPECT_TRUE(button(kPasteX));
        EXPECT_TRUE(Shoot(shots + "/gradebook_program_toolbar_paste.png", notebooktest::CropOf(box)));
        EXPECT_TRUE(notebooktest::Xdotool("key Return"));
        const std::string first = "SELECT FirstName FROM STUDENT WHERE LastName='Jones'";
        EXPECT_TRUE(SqlReads(m_home, first, "XBobby"))
            << Sql(m_home, first);

        // The Edit menu over an open editor: Copy takes the editor's text (not
        // the student), Paste puts it in at the caret, and the editor stays
        // open after each command (its menu only lent the keyboard); Return
        // then stores what it holds. A click on the row's cell may select the
        // row first.
        const auto menu = [&](int itemY, const std::string& shot) {
            return notebooktest::Xdotool(run.Pointer(kEditMenuX, 12) + "click 1 sleep 0.8") &&
                   (shot.empty() || Shoot(shot, notebooktest::CropOf(box))) &&
                   notebooktest::Xdotool(run.Pointer(kEditMenuX + 20, itemY) + "click 1 sleep 0.5");
        };
        const auto closes = [&] { return LinesOf(run.gradebook.Pid(), "The cell editor of row").size(); };
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                notebooktest::Xdotool(run.Pointer(kFirstNameX, jonesY) + "click 1 sleep 0.5 key ctrl+a sleep 0.2");
                menu(kMenuCopyY, "");
                return yoreltest::WaitFor([&] { return Clipboard() == "XBobby"; }, std::chrono::seconds(5));
            },
            std::chrono::seconds(60)))
            << Clipboard();
        const size_t closed = closes();
        EXPECT_TRUE(notebooktest::Xdotool("key End sleep 0.2"));
        EXPECT_TRUE(menu(kMenuPasteY, shots + "/gradebook_program_edit_menu.png"));
        EXPECT_EQ(closes(), closed) << "the first Paste ended the edit";
        EXPECT_TRUE(menu(kMenuPasteY, ""));
        EXPECT_TRUE(Shoot(shots + "/gradebook_program_menu_paste.png", notebooktest::CropOf(box)));
        EXPECT_EQ(closes(), closed) << "the second Paste ended the edit";
        EXPECT_EQ(Sql(m_home, first), "XBobby");
        EXPECT_TRUE(notebooktest::Xdotool("key Return"));
        EXPECT_TRUE(SqlReads(m_home, first, "XBobbyXBobbyXBobby"))
            << Sql(m_home, first);
        // The editor logs its close after the name is stored.
        EXPECT_TRUE(yoreltest::WaitFor([&] { return closes() == closed + 1; }, std::chrono::seconds(60)))
            << closes() << " closes, " << closed << " before";
        EXPECT_EQ(closes(), closed + 1);
        EXPECT_EQ(run.End(installation), 0);
    }
}

// In a name cell's editor the keys cut, copy and paste through the
// desktop's clipboard, and the pasted name is stored; F1 and Help, Help
// Topics hand the opener the gradebook's page; Help, About shows the
// installed software until Return.
TEST_F(GradebookProgramTest, CellEditorClipboardKeysHelpAndAbout)
{
    ASSERT_EQ(std::system(FIXTURE_MAKER " >/dev/null"), 0);
    ProgramDesk desk;
    const std::string shots = GRADEBOOK_SCREENSHOTS;
    yoreltest::LoggingOpener opener(m_home);
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        const std::string help = installation.Dir() + "/help";
        ::mkdir(help.c_str(), 0755);
        yoreltest::WriteFile(help + "/yorelhelp.zip", yoreltest::ReadFile(GRADEBOOK_HELP_ARCHIVE));
        RunningGradebook run(installation);
        ASSERT_FALSE(run.window.empty());
        ASSERT_TRUE(run.ChooseFirstClass());

        // Jones's first name, "Bob", copied; "by" added, all of it cut (the
        // box is empty after: End and "X" give "X"), and pasted after the "X".
        const int jonesY = kFirstRowY + kRowStep;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                notebooktest::Xdotool(run.Pointer(kFirstNameX, jonesY) +
                                      "click 1 sleep 0.5 key ctrl+a sleep 0.2 key ctrl+c sleep 0.3");
                return yoreltest::WaitFor([&] { return Clipboard() == "Bob"; }, std::chrono::seconds(5));
            },
            std::chrono::seconds(60)))
            << Clipboard();
        EXPECT_TRUE(notebooktest::Xdotool("key End type --delay 40 by"));
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.2 key ctrl+a sleep 0.2 key ctrl+x sleep 0.3"));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return Clipboard() == "Bobby"; }, std::chrono::seconds(10)))
            << Clipboard();
        EXPECT_TRUE(notebooktest::Xdotool("key End type --delay 40 X"));
        EXPECT_TRUE(notebooktest::Xdotool("sleep 0.2 key ctrl+v sleep 0.3"));
        EXPECT_TRUE(ShootWindow(shots + "/gradebook_program_pasted_name.png", run.window));
        EXPECT_TRUE(notebooktest::Xdotool("key Return"));
        EXPECT_TRUE(SqlReads(m_home, "SELECT FirstName FROM STUDENT WHERE LastName='Jones'", "XBobby"))
            << Sql(m_home, "SELECT FirstName FROM STUDENT WHERE LastName='Jones'");

        // F1, then Help, Help Topics (File opens; Left wraps round to Help).
        const std::string page = "file://" + help +
                                 "/YorelHelp/Default_CSH.htm#yorelVote/Using%20the%20Gradebook/"
                                 "Using%20the%20Gradebook.htm\n";
        EXPECT_TRUE(notebooktest::Xdotool(run.Pointer(700, 600) + "click 1 sleep 0.3 key F1"));
        EXPECT_EQ(opener.Opened(), page);
        EXPECT_TRUE(notebooktest::Xdotool(run.Pointer(20, 12) +
                                          "click 1 sleep 0.8 key Left sleep 0.5 key Down sleep 0.3 key Return"));
        EXPECT_EQ(opener.Opened(), page);

        // Help, About.
        const std::string about = run.DialogFrom(
            run.Pointer(20, 12) + "click 1 sleep 0.8 key Left sleep 0.5 key Down sleep 0.3 key Down sleep 0.3 key Return",
            "^About ");
        ASSERT_FALSE(about.empty());
        const notebooktest::WindowBox dialog = notebooktest::WindowGeometry(about);
        const std::string shot = shots + "/gradebook_program_about.png";
        // Drawn once its picture's bar shows.
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                return std::system(("import -window root -crop " + notebooktest::CropOf(dialog) + " +repage " + shot +
                                    " 2>/dev/null")
                                       .c_str()) == 0 &&
                       std::atoi(Output("convert " + shot + " -crop " + std::to_string(dialog.width) +
                                        "x140+0+0 -format '%k' info:")
                                     .c_str()) > 20;
            },
            std::chrono::seconds(30)));
        EXPECT_TRUE(notebooktest::Xdotool("windowfocus --sync " + about + " sleep 0.3 key Return"));
        EXPECT_TRUE(Gone("^About ", std::chrono::seconds(30)));
        EXPECT_EQ(run.End(installation), 0);
    }
}
