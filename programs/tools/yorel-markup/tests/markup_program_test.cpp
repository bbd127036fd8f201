// The staged markup program as a teacher meets it, on an X server of the
// test's own the size of a classroom display: the system program, the
// toolbox and a stand-in gallery run; a window in a known colour lies on
// the desktop. The toolbox's screen-markup button starts the markup over the
// whole monitor showing the desktop as it was, the pen draws on it, the
// page's menu hides and shows the toolbox, the screen-mouse button ends it,
// and the page is a dated lesson in the "markups" folder that the running
// gallery is told to import.
//
// The screenshots kept: markup_program_before.png (the markup as it opens:
// the snapshot, the coloured window where it lay) and
// markup_program_after.png (the pen's stroke across it).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "ToolsProcessSupport.h"
#include "YOSDebugImpl.h"
#include "YorelTestSupport.h"

// Last: its macros clash with the names above.
#include <X11/Xlib.h>

namespace
{
using namespace toolstest;
using notebooktest::Luma;
using notebooktest::PicturePixel;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;
using MarkupProgram = notebooktest::NotebookHomeTest;

constexpr std::chrono::seconds kShows(90);
constexpr unsigned long kWindowColour = 0x3366CC;

std::string Shot(const std::string& name)
{
    return std::string(MARKUP_SCREENSHOTS) + "/" + name + ".png";
}

// The log records of the part's text, oldest first.
std::vector<yoreltest::RawRecord> Records(const std::string& part)
{
    std::vector<yoreltest::RawRecord> found;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        if (record.text.find(part) != std::string::npos)
            found.push_back(record);
    return found;
}

// A plain X window of one colour on the desktop while the object lives.
class ColouredWindow
{
public:
    ColouredWindow(int x, int y, int width, int height, unsigned long rgb) : m_pDisplay(XOpenDisplay(nullptr))
    {
        if (m_pDisplay == nullptr)
            return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = rgb;
        const int screen = DefaultScreen(m_pDisplay);
        m_window = XCreateWindow(m_pDisplay, RootWindow(m_pDisplay, screen), x, y, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(m_pDisplay, m_window);
        XSync(m_pDisplay, False);
    }
    ~ColouredWindow()
    {
        if (m_pDisplay == nullptr)
            return;
        XDestroyWindow(m_pDisplay, m_window);
        XCloseDisplay(m_pDisplay);
    }
    ColouredWindow(const ColouredWindow&) = delete;
    ColouredWindow& operator=(const ColouredWindow&) = delete;

private:
    Display* m_pDisplay;
    Window m_window = 0;
};

// The command lines' parts the stand-in gallery noted in
// $HOME/launches.log: "command <text>".
std::vector<std::string> NotesOf(const std::string& home, pid_t pid)
{
    std::ifstream log(home + "/launches.log");
    std::vector<std::string> notes;
    const std::string prefix = std::to_string(pid) + " ";
    for (std::string line; std::getline(log, line);)
        if (line.rfind(prefix + "command ", 0) == 0)
            notes.push_back(line.substr(prefix.size()));
    return notes;
}

// The stand-in gallery: a link to app_peer that runs as "bus:gallery".
void AddGalleryStandIn(TestInstallation& installation)
{
    ::setenv("APP_PEER_LAUNCHED_AS", "gallery_peer=bus:gallery", 1);
    yoreltest::AddApplicationStandIn(installation, "gallery_peer", "bus:gallery");
}

// 21 points across the coloured window.
std::vector<std::pair<int, int>> Path()
{
    std::vector<std::pair<int, int>> path;
    for (int i = 0; i <= 20; ++i)
        path.emplace_back(450 + 20 * i, 300 + 10 * i);
    return path;
}

std::string Drag(const std::vector<std::pair<int, int>>& path)
{
    std::string command = "xdotool mousemove " + std::to_string(path[0].first) + " " +
                          std::to_string(path[0].second) + " sleep 0.1 mousedown 1";
    for (size_t i = 1; i < path.size(); ++i)
        command += " sleep 0.03 mousemove " + std::to_string(path[i].first) + " " + std::to_string(path[i].second);
    return command + " sleep 0.1 mouseup 1 sleep 0.1 mousemove 1300 20";
}

// The exit status of a program the test adopted (the launching core lets
// go of what it starts); -1 while it runs.
int ExitOf(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(MarkupProgram, TheToolboxStartsAMarkupOverTheDesktopThatEndsAsADatedLessonForTheGallery)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    ::mkdir(MARKUP_SCREENSHOTS, 0755);
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        AddGalleryStandIn(installation);
        auto window = std::make_unique<ColouredWindow>(300, 150, 900, 500, kWindowColour);
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return BusRuns(); }, std::chrono::seconds(60)));
        ProcessPeer gallery((installation.Dir() + "/gallery_peer").c_str(), {});
        ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return Toolboxes().size() == 1; }, kShows));
        std::string toolbox = Toolboxes()[0];
        const auto press = [&](const char* picture) {
            const std::string shot = Shot(std::string("markup_program_") + picture);
            Found at;
            EXPECT_TRUE(yoreltest::WaitFor([&] {
                const Geometry geometry = GeometryOf(toolbox);
                if (!Screenshot(shot) || !Crop(shot, geometry, shot))
                    return false;
                at = FindPicture(shot, std::string(TOOLS_IMAGES) + "/" + picture + ".png");
                at.x += geometry.x + 16;
                at.y += geometry.y + 16;
                return at.x >= geometry.x + 16;
            })) << picture << " does not show";
            return at.x >= 0 && ClickAt(at.x, at.y);
        };
        // What the toolboxes' check marks followed, any tools program's.
        const auto markupRuns = [&](const char* state) {
            return Records(std::string("The markup program ") + state).size();
        };
        ASSERT_TRUE(press("pen"));

        // 1. The button starts the markup: the monitor's size, the desktop
        // under it as it was.
        ASSERT_TRUE(press("screen_markup"));
        std::vector<yoreltest::RawRecord> snapshot;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(snapshot = Records("Markup snapshot taken at ")).empty(); },
                                       kShows));
        const pid_t markup = snapshot[0].processId;
        // Sounds are on by default: the start asks for its cue (which the
        // shipped system, without a WAV reader, leaves silent).
        const std::vector<yoreltest::RawRecord> cue = Records("AUDIO_ENTER_MARKUP");
        EXPECT_TRUE(cue.size() == 1 && cue[0].processId == markup) << "the start asked for no cue";
        std::string page;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(page = notebooktest::VisibleWindow("Desktop Markup")).empty(); },
                                       kShows));
        const Geometry covered = GeometryOf(page);
        EXPECT_EQ(covered, (Geometry{0, 0, 1366, 768}));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return markupRuns("runs") >= 1; }, kShows))
            << "the toolbox's markup button is not checked";
        // What shows where the window lay is the snapshot's once it is gone.
        window.reset();
        // A window manager keeps the toolbox over the page.
        ASSERT_EQ(std::system(("xdotool windowraise " + toolbox).c_str()), 0);
        const std::string before = Shot("markup_program_before");
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            return Screenshot(before) && PicturePixel(before, 750, 600) == static_cast<long>(kWindowColour) &&
                   PicturePixel(before, 1300, 100) == 0;
        }, kShows)) << std::hex << PicturePixel(before, 750, 600);

        // 2. The pen draws along a drag.
        const std::vector<std::pair<int, int>> path = Path();
        const std::string after = Shot("markup_program_after");
        const auto drawn = [&] {
            return Screenshot(after) && std::all_of(path.begin(), path.end(), [&](const std::pair<int, int>& point) {
                       return Luma(PicturePixel(after, point.first, point.second)) < 64;
                   });
        };
        ASSERT_EQ(std::system(Drag(path).c_str()), 0);
        EXPECT_TRUE(yoreltest::WaitFor(drawn, std::chrono::seconds(30)));
        EXPECT_EQ(PicturePixel(after, 750, 600), static_cast<long>(kWindowColour)) << "off the stroke";

        // 3. The page's menu: its last item, the toolbox, hides the
        // toolboxes (the tools program ends) and shows them again.
        const auto toolboxItem = [] {
            return std::system("xdotool mousemove 1000 680 sleep 0.2 click 3 sleep 0.5 key Up sleep 0.2 key Return "
                               "sleep 0.2 mousemove 1300 20") == 0;
        };
        ASSERT_TRUE(toolboxItem());
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_TRUE(Toolboxes().empty());
        ASSERT_TRUE(toolboxItem());
        ASSERT_TRUE(yoreltest::WaitFor([] { return Toolboxes().size() == 1; }, kShows)) << "no toolbox again";
        toolbox = Toolboxes()[0];

        // 4. The mouse button ends it; it saves under its snapshot's time.
        const size_t off = markupRuns("is off");
        ASSERT_EQ(std::system(("xdotool windowraise " + toolbox).c_str()), 0);
        ASSERT_TRUE(press("screen_mouse"));
        int status = -1;
        EXPECT_TRUE(yoreltest::WaitFor([&] { return (status = ExitOf(markup)) >= 0; }, kShows));
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(yoreltest::WaitFor([&] { return markupRuns("is off") > off; }, kShows));

        unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        const std::string& taken = snapshot[0].text;
        ASSERT_EQ(std::sscanf(taken.c_str() + taken.find("taken at ") + 9, "%u-%u-%u %u:%u:%u", &year, &month, &day,
                              &hour, &minute, &second),
                  6)
            << taken;
        char name[64];
        std::snprintf(name, sizeof(name), "%02u_%02u_%04u_%02u_%02u_%02u.ink", month, day, year, hour, minute, second);
        const std::string saved = m_home + "/.yorel/markups/" + name;
        struct stat status_{};
        ASSERT_EQ(::stat(saved.c_str(), &status_), 0) << saved;
        const std::string pages = notebooktest::Output("unzip -p '" + saved + "' 'pages/*.xml'");
        EXPECT_EQ(notebooktest::Count(pages, "T=\"image\""), 1u) << pages;
        EXPECT_EQ(notebooktest::Count(pages, "T=\"stroke\""), 1u) << pages;
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !NotesOf(m_home, gallery.Pid()).empty(); }, kShows));
        // Nothing but the word, once.
        EXPECT_EQ(NotesOf(m_home, gallery.Pid()), std::vector<std::string>{"command IMPORT_MARKUPS"});

        ASSERT_TRUE(AskToClose(toolbox));
        EXPECT_TRUE(yoreltest::WaitFor([] { return Toolboxes().empty(); }, std::chrono::seconds(30)));
        ::unsetenv("APP_PEER_LAUNCHED_AS");
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
