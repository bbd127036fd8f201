// The toolbox as a new user meets it, on an X server of the test's own the
// size of a classroom display: the start script (what `make run` runs) opens
// the notebook on a lesson and the notebook starts the toolbox; its buttons
// show their pictures; the pen, the highlighter and the eraser chosen on it
// draw, highlight and erase on the page; the saved lesson holds the stroke;
// its gallery button and the notebook's Insert menu bring the gallery.
//
// The screenshots kept: tools_end_to_end_start.png (the suite as it opens,
// the toolbox at the left edge beside the page) with its crop
// tools_end_to_end_toolbox.png, and tools_end_to_end_saved.png (the page
// after the pen stroke, the highlighter stroke and its erasure: one dark
// stroke, the highlighter's place white again). The notebook lies beside
// the toolbox: the suite's window manager moved it out from under it.
//
// tools_window_manager_beside.png: the notebook, first as large as the
// screen, moved to the right of the toolbox; tools_window_manager_back.png:
// the notebook back on the whole screen once the toolbox closed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LogRingReader.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "ToolsProcessSupport.h"
#include "YOSDebugImpl.h"
#include "YorelTestSupport.h"

// Last: its X headers' macros clash with the names above.
#include "PointerCursor.h"

namespace
{
using namespace toolstest;
using notebooktest::Luma;
using notebooktest::PicturePixel;
using notebooktest::VisibleWindow;
using notebooktest::WindowTitle;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;
using ToolsEndToEnd = notebooktest::NotebookHomeTest;

struct Point
{
    int x;
    int y;
};

// 21 points across the page of a maximised notebook at 1366 x 768, `down`
// pixels lower.
std::vector<Point> Path(int down)
{
    std::vector<Point> path;
    for (int i = 0; i <= 20; ++i)
        path.push_back({400 + 19 * i, 300 + down + 9 * i});
    return path;
}

std::string Drag(const std::vector<Point>& path)
{
    std::string command = "xdotool mousemove " + std::to_string(path[0].x) + " " + std::to_string(path[0].y) +
                          " sleep 0.1 mousedown 1";
    for (size_t i = 1; i < path.size(); ++i)
        command += " sleep 0.03 mousemove " + std::to_string(path[i].x) + " " + std::to_string(path[i].y);
    return command + " sleep 0.1 mouseup 1 sleep 0.1 mousemove 1000 10";
}

std::string Shot(const std::string& name)
{
    return std::string(TOOLS_SCREENSHOTS) + "/" + name + ".png";
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The suite as `make run` starts it, on the one-page lesson it writes in
// the folder, until the notebook and its toolbox show.
struct StartedSuite
{
    StartedSuite(const TestInstallation& installation, const std::string& folder)
        : lesson(folder + "/lesson.ink"), run("/bin/sh", StartOn(installation, lesson))
    {
    }
    static std::vector<std::string> StartOn(const TestInstallation& installation, const std::string& lesson)
    {
        notebooktest::WriteOnePageLesson(lesson, 1024, 768);
        return notebooktest::RunSuiteArguments(RUN_SUITE, installation.Dir(), {lesson});
    }
    // Whether both windows showed.
    bool Shown()
    {
        return yoreltest::WaitFor([&] { return !(notebook = VisibleWindow("lesson.ink - ")).empty(); },
                                  std::chrono::seconds(90)) &&
               yoreltest::WaitFor([&] { return !Toolboxes().empty() && !(toolbox = Toolboxes()[0]).empty(); },
                                  std::chrono::seconds(90));
    }
    std::string lesson;
    ProcessPeer run;
    std::string notebook, toolbox;
};

bool Highlighted(long rgb)
{
    const long r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r > 200 && g > 200 && b >= 96 && b <= 160;
}

TEST_F(ToolsEndToEnd, ThePenTheHighlighterAndTheEraserChosenOnTheToolboxWorkOnThePage)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    ::mkdir(TOOLS_SCREENSHOTS, 0755);
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        // The rest point, off the paths, shows the screen's own cursor before
        // the page is there.
        const Point rest{700, 250};
        notebooktest::CursorImage cursor;
        ASSERT_TRUE(notebooktest::WaitForCursorChangeAt(&cursor, rest.x, rest.y, std::chrono::seconds(30)));
        // 1. The notebook starts the toolbox.
        StartedSuite suite(installation, m_home);
        ASSERT_TRUE(suite.Shown()) << "the notebook or its toolbox did not show";
        const std::string notebook = suite.notebook, toolbox = suite.toolbox, lesson = suite.lesson;

        // 2. Every button shows its own picture in the toolbox as painted.
        const std::vector<std::string> buttons = {"select",       "pen",        "highlighter", "eraser", "shape",
                                                  "text",         "fill",       "zoom",        "zoom_full",
                                                  "image",        "screen_clipping"};
        std::map<std::string, Found> found;
        const auto everyButton = [&] {
            const Geometry geometry = GeometryOf(toolbox);
            if (!Screenshot(Shot("tools_end_to_end_start")) ||
                !Crop(Shot("tools_end_to_end_start"), geometry, Shot("tools_end_to_end_toolbox")))
                return false;
            for (const std::string& button : buttons)
            {
                Found at = FindPicture(Shot("tools_end_to_end_toolbox"), std::string(TOOLS_IMAGES) + "/" + button + ".png");
                if (at.x < 0)
                    return false;
                found[button] = Found{geometry.x + at.x + 16, geometry.y + at.y + 16};
            }
            return true;
        };
        ASSERT_TRUE(yoreltest::WaitFor(everyButton, std::chrono::seconds(60))) << "a button's picture does not show";
        // The toolbox stands beside the page, at the screen's left edge: its
        // top no higher than 220 unless the screen is too short for that.
        const Geometry placed = GeometryOf(toolbox);
        EXPECT_EQ(placed.x, 0);
        EXPECT_EQ(placed.y, std::max(0, std::min(std::max(220, 384 - placed.height / 2), 768 - placed.height)));

        // 3. The pen: a stroke through 21 points marks the lesson changed.
        // Each tool is used once the page's cursor shows it (the click's
        // tool reaches the notebook over the bus), at a point off the paths.
        const std::vector<Point> pen = Path(0), highlighter = Path(80);
        // The page's own cursor, with the selection.
        ASSERT_TRUE(notebooktest::WaitForCursorChangeAt(&cursor, rest.x, rest.y, std::chrono::seconds(90)))
            << "the page shows no cursor of its own";
        ASSERT_TRUE(ClickAt(found["pen"].x, found["pen"].y));
        ASSERT_TRUE(notebooktest::WaitForCursorChangeAt(&cursor, rest.x, rest.y, std::chrono::seconds(90)))
            << "the page's cursor does not show the pen";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        bool drawn = false;
        // Until the pen reaches the notebook over the bus a drag only selects.
        while (!drawn && std::chrono::steady_clock::now() < deadline)
        {
            ASSERT_EQ(std::system(Drag(pen).c_str()), 0);
            drawn = yoreltest::WaitFor([&] { return WindowTitle(notebook).find("lesson.ink* - ") == 0; },
                                       std::chrono::seconds(10));
        }
        ASSERT_TRUE(drawn) << WindowTitle(notebook);
        // The page may still be drawing the drag's last events when its
        // middle shows: each step waits for the whole path.
        const std::string page = Shot("tools_end_to_end_page");
        const auto whole = [&](const std::vector<Point>& path, const std::function<bool(long)>& shows) {
            return yoreltest::WaitFor(
                [&] {
                    return Screenshot(page) && std::all_of(path.begin(), path.end(), [&](const Point& point) {
                               return shows(PicturePixel(page, point.x, point.y));
                           });
                },
                std::chrono::seconds(30));
        };
        const auto dark = [](long rgb) { return Luma(rgb) < 64; };
        const auto white = [](long rgb) { return rgb == 0xFFFFFF; };
        EXPECT_TRUE(whole(pen, dark));
        for (const Point& point : pen)
            EXPECT_LT(Luma(PicturePixel(page, point.x, point.y)), 64) << point.x << "," << point.y;

        // 4. The highlighter: a translucent yellow stroke 80 pixels lower.
        ASSERT_TRUE(ClickAt(found["highlighter"].x, found["highlighter"].y));
        ASSERT_TRUE(notebooktest::WaitForCursorChangeAt(&cursor, rest.x, rest.y, std::chrono::seconds(90)))
            << "the page's cursor does not show the highlighter";
        const Point middle = highlighter[10];
        bool highlighted = false;
        const auto highlightDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!highlighted && std::chrono::steady_clock::now() < highlightDeadline)
        {
            ASSERT_EQ(std::system(Drag(highlighter).c_str()), 0);
            highlighted = yoreltest::WaitFor(
                [&] { return Screenshot(page) && Highlighted(PicturePixel(page, middle.x, middle.y)); },
                std::chrono::seconds(10));
        }
        ASSERT_TRUE(highlighted) << std::hex << PicturePixel(page, middle.x, middle.y);
        EXPECT_TRUE(whole(highlighter, Highlighted));
        for (const Point& point : highlighter)
        {
            EXPECT_TRUE(Highlighted(PicturePixel(page, point.x, point.y))) << point.x << "," << point.y;
            EXPECT_TRUE(Highlighted(PicturePixel(page, point.x, point.y + 6))) << point.x << "," << point.y + 6;
            EXPECT_EQ(PicturePixel(page, point.x, point.y + 16), 0xFFFFFF) << point.x << "," << point.y + 16;
        }

        // 5. The eraser along the highlighter's path: page white again, the pen's stroke stays.
        ASSERT_TRUE(ClickAt(found["eraser"].x, found["eraser"].y));
        ASSERT_TRUE(notebooktest::WaitForCursorChangeAt(&cursor, rest.x, rest.y, std::chrono::seconds(90)))
            << "the page's cursor does not show the eraser";
        bool erased = false;
        const auto eraseDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!erased && std::chrono::steady_clock::now() < eraseDeadline)
        {
            ASSERT_EQ(std::system(Drag(highlighter).c_str()), 0);
            erased = yoreltest::WaitFor(
                [&] { return Screenshot(page) && PicturePixel(page, middle.x, middle.y) == 0xFFFFFF; },
                std::chrono::seconds(10));
        }
        ASSERT_TRUE(erased);
        EXPECT_TRUE(whole(highlighter, white));
        for (const Point& point : highlighter)
            EXPECT_EQ(PicturePixel(page, point.x, point.y), 0xFFFFFF) << point.x << "," << point.y;
        for (const Point& point : pen)
            EXPECT_LT(Luma(PicturePixel(page, point.x, point.y)), 64) << point.x << "," << point.y;

        // 6. Saved: the lesson holds exactly the pen's stroke.
        EXPECT_EQ(std::system("xdotool mousemove 900 650 sleep 0.2 key ctrl+s"), 0);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return WindowTitle(notebook).find("lesson.ink - ") == 0; },
                                       std::chrono::seconds(30)))
            << WindowTitle(notebook);
        EXPECT_TRUE(Screenshot(Shot("tools_end_to_end_saved")));
        const std::string saved = Output("unzip -p '" + lesson + "' 'pages/*.xml'");
        EXPECT_EQ(Count(saved, "T=\"stroke\""), 1u) << saved;
        EXPECT_EQ(std::system("xdotool mousemove 900 650 sleep 0.2 key ctrl+q"), 0);
        EXPECT_EQ(suite.run.WaitExit(std::chrono::seconds(30)), 0);
        // The last notebook's end ends the toolbox.
        EXPECT_TRUE(yoreltest::WaitFor([] { return Toolboxes().empty(); }, std::chrono::seconds(30)));
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

TEST_F(ToolsEndToEnd, TheNotebookMovesOutFromUnderTheToolboxAndBackWhenItCloses)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    ::mkdir(TOOLS_SCREENSHOTS, 0755);
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        StartedSuite suite(installation, m_home);
        ASSERT_TRUE(suite.Shown()) << "the notebook or its toolbox did not show";
        const std::string notebook = suite.notebook, toolbox = suite.toolbox;
        // The notebook takes the screen's right part beside the toolbox.
        Geometry tools, beside;
        const bool moved = yoreltest::WaitFor(
            [&] {
                tools = GeometryOf(toolbox);
                beside = GeometryOf(notebook);
                return tools.width > 0 && beside.x == tools.x + tools.width && beside.x + beside.width == 1366;
            },
            std::chrono::seconds(90));
        EXPECT_TRUE(Screenshot(Shot("tools_window_manager_beside")));
        ASSERT_TRUE(moved) << "toolbox " << tools.x << "," << tools.y << " " << tools.width << "x" << tools.height
                           << ", notebook " << beside.x << "," << beside.y << " " << beside.width << "x"
                           << beside.height;
        EXPECT_EQ(tools.x, 0);
        EXPECT_EQ(beside.y, 0);
        EXPECT_EQ(beside.height, 768);

        // The toolbox closed: the notebook takes the whole screen again.
        ProcessPeer close((installation.Dir() + "/yorel-tools").c_str(), {"<CLOSE>"});
        EXPECT_EQ(close.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_TRUE(yoreltest::WaitFor([] { return Toolboxes().empty(); }, std::chrono::seconds(30)));
        Geometry back;
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                back = GeometryOf(notebook);
                return back == Geometry{0, 0, 1366, 768};
            },
            std::chrono::seconds(60)))
            << back.x << "," << back.y << " " << back.width << "x" << back.height;
        EXPECT_TRUE(Screenshot(Shot("tools_window_manager_back")));
        EXPECT_EQ(std::system("xdotool mousemove 900 650 sleep 0.2 key ctrl+q"), 0);
        EXPECT_EQ(suite.run.WaitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

// The gallery as a teacher reaches it: the toolbox's gallery button shows
// the staged gallery, a second press puts it away and a third brings it
// back; put away once more, the notebook's Insert > Gallery brings it back
// on the gallery folder, and so does its status bar's gallery pane.
// tools_end_to_end_gallery.png: the gallery at the
// right edge over the notebook after the menu.
TEST_F(ToolsEndToEnd, TheGalleryButtonAndTheNotebooksInsertMenuBringTheGallery)
{
    notebooktest::OwnXServer display(1366, 768);
    ASSERT_TRUE(display.Running());
    ::mkdir(TOOLS_SCREENSHOTS, 0755);
    yoreltest::AdoptedPrograms adopted;
    {
        const YOSDebugImpl ring;
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        StartedSuite suite(installation, m_home);
        ASSERT_TRUE(suite.Shown()) << "the notebook or its toolbox did not show";
        const std::string notebook = suite.notebook, toolbox = suite.toolbox;
        // Clicked once the notebook stands beside the toolbox: nothing moves after.
        Geometry tools, beside;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                tools = GeometryOf(toolbox);
                beside = GeometryOf(notebook);
                return tools.width > 0 && beside.x == tools.x + tools.width;
            },
            std::chrono::seconds(90)));
        Found button;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                const Geometry geometry = GeometryOf(toolbox);
                if (!Screenshot(Shot("tools_end_to_end_gallery_start")) ||
                    !Crop(Shot("tools_end_to_end_gallery_start"), geometry, Shot("tools_end_to_end_gallery_toolbox")))
                    return false;
                button = FindPicture(Shot("tools_end_to_end_gallery_toolbox"),
                                     std::string(TOOLS_IMAGES) + "/gallery_browser.png");
                button.x += geometry.x + 16;
                button.y += geometry.y + 16;
                return button.x >= geometry.x + 16;
            },
            std::chrono::seconds(60)))
            << "the gallery button's picture does not show";
        const auto galleryShows = [] { return !VisibleWindow("^Gallery$").empty(); };
        // A press the toolbox has not taken yet (the gallery still starting)
        // is made again until the gallery answers it.
        const auto pressUntil = [&](bool shown) {
            return yoreltest::WaitFor(
                [&] {
                    ClickAt(button.x, button.y);
                    return yoreltest::WaitFor([&] { return galleryShows() == shown; }, std::chrono::seconds(20));
                },
                std::chrono::seconds(120));
        };
        ASSERT_TRUE(pressUntil(true)) << "the gallery did not show";
        EXPECT_TRUE(pressUntil(false)) << "a second press did not put the gallery away";
        EXPECT_TRUE(pressUntil(true)) << "a third press did not bring the gallery back";
        ASSERT_TRUE(pressUntil(false));

        // Insert > Gallery: the menu's last item but one, reached with the
        // arrow keys as a person who sees it there does.
        const auto shownGallery = [] {
            size_t count = 0;
            for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
                if (record.text.find("The gallery shows the folder \\Gallery") != std::string::npos)
                    ++count;
            return count;
        };
        const size_t before = shownGallery();
        const Geometry at = GeometryOf(notebook);
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                std::system(("xdotool mousemove " + std::to_string(at.x + 155) + " " + std::to_string(at.y + 12) +
                             " sleep 0.3 click 1 sleep 0.8 key Up sleep 0.2 key Up sleep 0.2 key Return")
                                .c_str());
                return yoreltest::WaitFor([&] { return galleryShows() && shownGallery() > before; },
                                          std::chrono::seconds(20));
            },
            std::chrono::seconds(120)))
            << "Insert > Gallery did not bring the gallery on its gallery folder";
        EXPECT_TRUE(Screenshot(Shot("tools_end_to_end_gallery")));

        // Put away again, the gallery pane of the notebook's status bar
        // (its picture, found as a person sees it) brings it back the same way.
        ASSERT_TRUE(pressUntil(false));
        const size_t beforePane = shownGallery();
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                const Geometry now = GeometryOf(notebook);
                const Geometry bar{now.x, now.y + now.height - 28, now.width, 28};
                if (!Screenshot(Shot("tools_end_to_end_gallery_pane")) ||
                    !Crop(Shot("tools_end_to_end_gallery_pane"), bar, Shot("tools_end_to_end_gallery_bar")))
                    return false;
                const Found pane = FindPicture(Shot("tools_end_to_end_gallery_bar"), GALLERY_PANE_PICTURE);
                if (pane.x < 0)
                    return false;
                ClickAt(bar.x + pane.x + 8, bar.y + pane.y + 8);
                return yoreltest::WaitFor([&] { return galleryShows() && shownGallery() > beforePane; },
                                          std::chrono::seconds(20));
            },
            std::chrono::seconds(120)))
            << "the gallery pane did not bring the gallery on its gallery folder";
        // The gallery took the keyboard when it came back, and no window
        // manager here hands it back on a click: File > Exit, the menu's last item.
        EXPECT_EQ(std::system(("xdotool mousemove " + std::to_string(at.x + 20) + " " + std::to_string(at.y + 12) +
                               " sleep 0.3 click 1 sleep 0.8 key Up sleep 0.2 key Return")
                                  .c_str()),
                  0);
        EXPECT_EQ(suite.run.WaitExit(std::chrono::seconds(30)), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
