// The staged viewer as a teacher meets it, on an X server of the test's own
// the size of a classroom display, with the system program, the toolbox and
// the simulated cameras of dcm_simcamera (a camera is a file of the
// installation's simcameras/ folder; its FIFO plays the camera's status and
// button presses, and every command word it gets is recorded beside it).
//
// The screenshots kept: view_program_waiting.png (the waiting screen) and
// view_program_live.png (the camera's picture as the page, with a stroke).
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FifoScript.h"
#include "LogRingReader.h"
#include "ProcessPeer.h"
#include "ProcessTable.h"
#include "ServiceTestSupport.h"
#include "TestInstallation.h"
#include "ToolsProcessSupport.h"
#include "YOSDebugImpl.h"
#include "YorelTestSupport.h"

namespace
{
using namespace toolstest;
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

constexpr std::chrono::seconds kShows(120);
// Product 12's lamp words.
const std::string kLightOn = "00020009";
const std::string kLightOff = "00000009";
const std::string kStreamStart = "00010010";
const std::string kLamps[] = {kLightOn, kLightOff};
// The status code that marks the camera's status valid, and the view
// button's.
const std::string kStatusValid = "status 16 1";
const std::string kViewPress = "press 17 1";
const char* const kTitle = "Document Camera Viewer";

std::string Shot(const std::string& name)
{
    return std::string(VIEW_SCREENSHOTS) + "/" + name + ".png";
}

// A screenshot's pixels, read once.
class Picture
{
public:
    explicit Picture(const std::string& file) : m_pixbuf(gdk_pixbuf_new_from_file(file.c_str(), nullptr)) {}
    ~Picture()
    {
        if (m_pixbuf != nullptr)
            g_object_unref(m_pixbuf);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool Valid() const { return m_pixbuf != nullptr; }
    int Width() const { return gdk_pixbuf_get_width(m_pixbuf); }
    int Height() const { return gdk_pixbuf_get_height(m_pixbuf); }
    // 0xRRGGBB, or -1 outside.
    long At(int x, int y) const
    {
        if (m_pixbuf == nullptr || x < 0 || y < 0 || x >= Width() || y >= Height())
            return -1;
        const guchar* p = gdk_pixbuf_get_pixels(m_pixbuf) + y * gdk_pixbuf_get_rowstride(m_pixbuf) +
                          x * gdk_pixbuf_get_n_channels(m_pixbuf);
        return (long(p[0]) << 16) | (long(p[1]) << 8) | long(p[2]);
    }
    // Whether the part differs anywhere from the other picture's.
    bool Differs(const Picture& other, const Geometry& part) const
    {
        for (int y = part.y; y < part.y + part.height; ++y)
            for (int x = part.x; x < part.x + part.width; ++x)
                if (At(x, y) != other.At(x, y))
                    return true;
        return false;
    }

private:
    GdkPixbuf* m_pixbuf;
};

bool IsGrey(long rgb)
{
    const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    return rgb >= 0 && std::abs(r - 128) < 12 && std::abs(g - 128) < 12 && std::abs(b - 128) < 12;
}

bool IsWhite(long rgb)
{
    return rgb >= 0 && ((rgb >> 16) & 0xFF) > 235 && ((rgb >> 8) & 0xFF) > 235 && (rgb & 0xFF) > 235;
}

// The camera's picture on the screen: the box of the pattern's grey field
// outside the toolbox, which stays over the viewer (x -1 when none shows).
// Only rows and columns with a long stretch of grey count: the toolbar's
// disabled items and the title's text are grey too.
Geometry PictureBox(const Picture& shot, const Geometry& window, const Geometry& toolbox)
{
    const auto onToolbox = [&](int x, int y) {
        return x >= toolbox.x && x < toolbox.x + toolbox.width && y >= toolbox.y && y < toolbox.y + toolbox.height;
    };
    std::vector<int> rows(size_t(std::max(0, window.height)), 0), columns(size_t(std::max(0, window.width)), 0);
    for (int y = window.y; y < window.y + window.height; ++y)
        for (int x = window.x; x < window.x + window.width; ++x)
            if (!onToolbox(x, y) && IsGrey(shot.At(x, y)))
            {
                ++rows[size_t(y - window.y)];
                ++columns[size_t(x - window.x)];
            }
    constexpr int kStretch = 100;
    const auto first = [&](const std::vector<int>& counts) {
        const auto it = std::find_if(counts.begin(), counts.end(), [](int n) { return n >= kStretch; });
        return it == counts.end() ? -1 : int(it - counts.begin());
    };
    const auto last = [&](const std::vector<int>& counts) {
        const auto it = std::find_if(counts.rbegin(), counts.rend(), [](int n) { return n >= kStretch; });
        return it == counts.rend() ? -1 : int(counts.rend() - it) - 1;
    };
    const int left = first(columns), right = last(columns), top = first(rows), bottom = last(rows);
    if (left < 0 || top < 0 || right - left < 100 || bottom - top < 75)
        return Geometry{};
    return Geometry{window.x + left, window.y + top, right - left + 1, bottom - top + 1};
}

// The pattern's marked corner (a white band across the top left quarter's
// lower half) is where the picture's top left lies, and nowhere else.
bool ShowsThePattern(const Picture& shot, const Geometry& box)
{
    const auto at = [&](double fx, double fy) {
        return shot.At(box.x + int(box.width * fx), box.y + int(box.height * fy));
    };
    return IsWhite(at(0.12, 0.19)) && IsGrey(at(0.12, 0.5)) && IsGrey(at(0.88, 0.19)) && IsGrey(at(0.88, 0.81)) &&
           IsGrey(at(0.12, 0.81));
}

// Waits for the camera's picture to show with its pattern, the screenshot
// kept under the name; its box on the screen (x -1 when it did not show).
Geometry WaitForThePicture(const std::string& file, const Geometry& toolbox)
{
    Geometry box;
    yoreltest::WaitFor([&] {
        if (!Screenshot(file))
            return false;
        const Picture shot(file);
        box = PictureBox(shot, Geometry{0, 0, shot.Width(), shot.Height()}, toolbox);
        return box.x >= 0 && ShowsThePattern(shot, box);
    }, kShows);
    return box;
}

class ViewProgram : public notebooktest::NotebookHomeTest
{
protected:
    void SetUp() override
    {
        NotebookHomeTest::SetUp();
        ::mkdir(VIEW_SCREENSHOTS, 0755);
    }

    // The simulated cameras beside the staged plug-ins.
    void AddSimulatedCameras(TestInstallation& installation, const std::set<std::string>& except = {})
    {
        servicetest::LinkStagedSystem(installation, except);
        ASSERT_EQ(0, ::symlink(SIMCAMERA_PLUGIN, (installation.Dir() + "/system/dcm_simcamera.so").c_str()));
        ASSERT_EQ(0, ::mkdir((installation.Dir() + "/simcameras").c_str(), 0755));
        m_installation = installation.Dir();
        m_camera = installation.Dir() + "/simcameras/camera0.camera";
    }
    // Plugs the camera in.
    void PlugIn(const std::string& size)
    {
        if (::access((m_camera + ".fifo").c_str(), F_OK) != 0)
        {
            ASSERT_EQ(0, ::mkfifo((m_camera + ".fifo").c_str(), 0600));
        }
        m_unit = yoreltest::FifoScript(m_camera + ".fifo", m_camera + ".played");
        std::ofstream(m_camera + ".new") << "product 000c\nsize " << size << "\n";
        ASSERT_EQ(0, ::rename((m_camera + ".new").c_str(), m_camera.c_str()));
    }
    std::vector<std::string> Words() const
    {
        std::ifstream in(m_camera + ".commands");
        std::vector<std::string> words;
        for (std::string line; std::getline(in, line);)
            words.push_back(line);
        return words;
    }
    size_t Count(const std::string& word) const
    {
        const std::vector<std::string> words = Words();
        return size_t(std::count(words.begin(), words.end(), word));
    }
    // The camera's stream started that many times, and a lamp word came
    // after the last start (a stream's first look at the buttons is before
    // it), the lamp as given last.
    bool Streams(size_t times, const std::string& lamp) const
    {
        return yoreltest::WaitFor([&] {
            const std::vector<std::string> words = Words();
            const auto start = std::find_end(words.begin(), words.end(), &kStreamStart, &kStreamStart + 1);
            return Count(kStreamStart) >= times && start != words.end() &&
                   std::find_first_of(start, words.end(), kLamps, kLamps + 2) != words.end() && Lamp() == lamp;
        }, kShows);
    }
    // The command words, for a failure's message.
    std::string WordList() const
    {
        std::string list;
        for (const std::string& word : Words())
            list += " " + word;
        return list;
    }
    std::string Lamp() const
    {
        const std::vector<std::string> words = Words();
        for (auto it = words.rbegin(); it != words.rend(); ++it)
            if (*it == kLightOn || *it == kLightOff)
                return *it;
        return "";
    }
    void WithTheViewer(bool stopped, const std::function<void(ProcessPeer&, const std::string&)>& during,
                       const std::string& size = "640 480");
    // No viewer process of this installation runs (a zombie has ended).
    bool ViewerProcessEnded() const
    {
        const std::string program = m_installation + "/yorel-view";
        for (const auto& process : yoreltest::Processes())
            if (process.second.state != 'Z' && yoreltest::CommandLineOf(process.first).rfind(program, 0) == 0)
                return false;
        return true;
    }
    static std::string Viewer() { return notebooktest::VisibleWindow(kTitle); }
    static bool ViewerShows() { return !Viewer().empty(); }
    static bool ViewerGone()
    {
        return yoreltest::WaitFor([] { return notebooktest::VisibleWindows(kTitle).empty(); }, kShows);
    }
    std::string m_camera;
    std::string m_installation;
    yoreltest::FifoScript m_unit;
};

// The applications button's drop-down arrow in the toolbox, as a person
// sees it, and the menu it opens.
Geometry OpenApplicationsMenu(const std::string& toolbox)
{
    Found arrow;
    yoreltest::WaitFor([&] {
        arrow = ArrowRightOf(toolbox, std::string(TOOLS_IMAGES) + "/applications.png", VIEW_SCREENSHOTS,
                             "view_program_applications");
        return arrow.x >= 0;
    });
    Geometry menu;
    if (arrow.x < 0)
        return menu;
    yoreltest::WaitFor([&] {
        if (OpenMenu().width == 0)
            std::system(("xdotool mousemove " + std::to_string(arrow.x) + " " + std::to_string(arrow.y) +
                         " sleep 0.1 click 1")
                            .c_str());
        return yoreltest::WaitFor([&] { return (menu = OpenMenu()).width > 0; }, std::chrono::seconds(5));
    });
    return menu;
}

TEST_F(ViewProgram, FromTheToolboxToALivePageThatTheViewButtonEndsAndStartsAndASecondStartEnds)
{
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    {
        notebooktest::OwnXServer display(1366, 768);
        ASSERT_TRUE(display.Running());
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        AddSimulatedCameras(installation);
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return BusRuns(); }, std::chrono::seconds(60)));
        ProcessPeer tools((installation.Dir() + "/yorel-tools").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return Toolboxes().size() == 1; }, kShows));
        const std::string toolbox = Toolboxes()[0];

        // 1. The viewer is the last entry of the applications menu, after
        // the suite's programs and the desktop tools: Up in the menu just
        // opened reaches it, however many come before.
        ASSERT_GT(OpenApplicationsMenu(toolbox).width, 0) << "no applications menu";
        ASSERT_EQ(std::system("xdotool sleep 0.3 key Up sleep 0.3 key Return"), 0);
        ASSERT_TRUE(yoreltest::WaitFor(ViewerShows, kShows)) << "the viewer did not start";
        const std::string viewer = Viewer();
        const Geometry window = GeometryOf(viewer);

        // 2. No camera: the waiting screen, its spinner turning.
        const std::string waiting = Shot("view_program_waiting");
        const std::string later = Shot("view_program_waiting_later");
        const Geometry ring{window.x + window.width / 2 - 80, window.y + window.height / 2 - 160, 160, 150};
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            if (!Screenshot(waiting))
                return false;
            ::usleep(200000);
            if (!Screenshot(later))
                return false;
            const Picture first(waiting), second(later);
            return first.Valid() && second.Valid() &&
                   first.At(window.x + 20, window.y + window.height - 20) == 0xC0C0C0 && first.Differs(second, ring);
        }, kShows)) << "no turning spinner on the waiting screen";

        // 3. The camera comes: its picture is the page, the lamp lit.
        PlugIn("640 480");
        ASSERT_TRUE(m_unit.Play({kStatusValid}, kShows));
        const std::string live = Shot("view_program_live");
        const Geometry box = WaitForThePicture(live, GeometryOf(toolbox));
        EXPECT_GE(box.x, 0) << "the camera's picture does not show";
        EXPECT_TRUE(yoreltest::WaitFor([&] { return Lamp() == kLightOn; }, kShows)) << "the lamp is not lit";

        // 4. A pen stroke across the picture stays while the frames go on.
        if (box.x >= 0)
        {
            // No window manager keeps the toolbox over the viewer.
            ASSERT_EQ(std::system(("xdotool windowraise " + toolbox).c_str()), 0);
            Found pen;
            EXPECT_TRUE(yoreltest::WaitFor([&] {
                const std::string shot = Shot("view_program_toolbox");
                const Geometry geometry = GeometryOf(toolbox);
                if (!Screenshot(shot) || !Crop(shot, geometry, shot))
                    return false;
                pen = FindPicture(shot, std::string(TOOLS_IMAGES) + "/pen.png");
                pen.x += geometry.x + 16;
                pen.y += geometry.y + 16;
                return pen.x >= geometry.x + 16;
            }, kShows));
            ASSERT_TRUE(ClickAt(pen.x, pen.y));
            const int y = box.y + box.height * 3 / 4, x0 = box.x + box.width / 4, x1 = box.x + box.width * 3 / 4;
            std::string drag = "xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y) +
                               " sleep 0.1 mousedown 1";
            for (int i = 1; i <= 20; ++i)
                drag += " sleep 0.03 mousemove " + std::to_string(x0 + (x1 - x0) * i / 20) + " " + std::to_string(y);
            ASSERT_EQ(std::system((drag + " sleep 0.1 mouseup 1 sleep 0.1 mousemove 1300 20").c_str()), 0);
            const auto stroked = [&] {
                if (!Screenshot(live))
                    return false;
                const Picture shot(live);
                int dark = 0;
                for (int x = x0 + 10; x < x1 - 10; x += 10)
                    for (int dy = -3; dy <= 3; ++dy)
                        if (((shot.At(x, y + dy) >> 8) & 0xFF) < 60)
                        {
                            ++dark;
                            break;
                        }
                return dark >= (x1 - x0 - 20) / 20 && ShowsThePattern(shot, box);
            };
            EXPECT_TRUE(yoreltest::WaitFor(stroked, kShows)) << "no stroke over the picture";
            const size_t words = Words().size();
            ::usleep(500000);
            EXPECT_TRUE(yoreltest::WaitFor(stroked, kShows)) << "the stroke went with the frames";
            EXPECT_GE(Words().size(), words);
        }

        // 5. The camera's view button, pressed while the viewer streams,
        // ends it; the system program takes the camera back, and a second
        // press there starts the viewer again, which takes the camera.
        // (Which of the two opened the camera first is a race: the starts
        // are counted from here.)
        ASSERT_TRUE(Streams(1, kLightOn)) << "the viewer does not stream the camera:" << WordList();
        const size_t starts = Count(kStreamStart);
        ASSERT_TRUE(m_unit.Play({kViewPress}, kShows));
        EXPECT_TRUE(ViewerGone()) << "the view button did not end the viewer";
        ASSERT_TRUE(Streams(starts + 1, kLightOff)) << "the system program did not take the camera back:"
                                                    << WordList();
        // A viewer whose process still ends counts as running: the press
        // would end it again rather than start one.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return ViewerProcessEnded(); }, kShows)) << "the viewer did not end";
        ASSERT_TRUE(m_unit.Play({kViewPress}, kShows));
        EXPECT_TRUE(yoreltest::WaitFor(ViewerShows, kShows)) << "the view button did not start the viewer";
        EXPECT_TRUE(Streams(starts + 2, kLightOn)) << "the viewer started again does not stream the camera:"
                                                   << WordList();
        EXPECT_EQ(Count("00000011"), 2u) << "each press answered once";

        // 6. A second start with "<TOGGLE>" ends the running one.
        ProcessPeer toggle((installation.Dir() + "/yorel-view").c_str(), {"<TOGGLE>"});
        EXPECT_EQ(toggle.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_TRUE(ViewerGone()) << "\"<TOGGLE>\" did not end the viewer";

        ASSERT_TRUE(AskToClose(toolbox));
        EXPECT_EQ(tools.WaitExit(std::chrono::seconds(60)), 0);
        ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}

// The viewer started beside the system program and a camera; with
// `stopped`, while the system program, which holds the camera, is stopped,
// so that the viewer's open waits the full ten seconds. `during` runs once
// the viewer's window shows; the system program then goes on and ends.
void ViewProgram::WithTheViewer(bool stopped, const std::function<void(ProcessPeer&, const std::string&)>& during,
                               const std::string& size)
{
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    {
        notebooktest::OwnXServer display(1366, 768);
        ASSERT_TRUE(display.Running());
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        AddSimulatedCameras(installation);
        PlugIn(size);
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return BusRuns(); }, std::chrono::seconds(60)));
        if (stopped)
        {
            ASSERT_TRUE(yoreltest::WaitFor([&] { return !Words().empty(); }, kShows)) << "the system program has it";
            ASSERT_TRUE(tray.Signal(SIGSTOP));
        }
        {
            ProcessPeer view((installation.Dir() + "/yorel-view").c_str(), {});
            ASSERT_TRUE(yoreltest::WaitFor(ViewerShows, kShows));
            during(view, Viewer());
        }
        if (stopped)
        {
            ASSERT_TRUE(tray.Signal(SIGCONT));
        }
        ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}

TEST_F(ViewProgram, WhileTheSystemProgramDoesNotAnswerTheWindowPaintsAndACloseRequestEndsItOnceTheOpenGivesUp)
{
    WithTheViewer(true, [](ProcessPeer& view, const std::string& viewer) {
        const Geometry window = GeometryOf(viewer);
        const Geometry ring{window.x + window.width / 2 - 80, window.y + window.height / 2 - 160, 160, 150};
        const std::string first = Shot("view_program_opening"), second = Shot("view_program_opening_later");
        const auto start = std::chrono::steady_clock::now();
        // The open waits for the stopped system program; the spinner turns.
        EXPECT_TRUE(yoreltest::WaitFor([&] {
            if (!Screenshot(first))
                return false;
            ::usleep(200000);
            if (!Screenshot(second))
                return false;
            const Picture a(first), b(second);
            return a.Valid() && b.Valid() && a.Differs(b, ring);
        }, std::chrono::seconds(8))) << "the window stood still while the camera opened";
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
        ASSERT_TRUE(AskToClose(viewer));
        EXPECT_EQ(view.WaitExit(std::chrono::seconds(90)), 0) << "the close request did not end the viewer cleanly";
    });
}

// At session end the viewer is ended with SIGUSR1, which may come while a
// camera opens: the exit waits for the open, and nothing of the window
// outlives the plug-ins.
TEST_F(ViewProgram, ASessionEndWhileTheCameraOpensEndsTheViewerCleanly)
{
    WithTheViewer(true, [](ProcessPeer& view, const std::string&) {
        ASSERT_TRUE(view.Signal(SIGUSR1));
        EXPECT_EQ(view.WaitExit(std::chrono::seconds(90)), 0) << "the session end did not end the viewer cleanly";
    });
}

// xdotool's windowclose destroys the window on the server, as some window
// managers' close does: whatever is drawn meanwhile fails, and the program
// still ends as after a close.
TEST_F(ViewProgram, AWindowDestroyedByAnotherClientWhileThePicturePaintsEndsTheViewerCleanly)
{
    WithTheViewer(false, [](ProcessPeer& view, const std::string& viewer) {
        EXPECT_GE(WaitForThePicture(Shot("view_program_destroyed"), Geometry{}).x, 0)
            << "the camera's picture does not show";
        ASSERT_EQ(std::system(("xdotool windowclose " + viewer).c_str()), 0);
        EXPECT_EQ(view.WaitExit(std::chrono::seconds(90)), 0) << "the viewer did not end cleanly";
    });
}

// A saved lesson's first page.
std::string SavedPage(const std::string& lesson)
{
    const std::string document = notebooktest::Output("unzip -p '" + lesson + "' document.xml");
    const std::string key = "<PAGE FILE=\"";
    const size_t at = document.find(key);
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size();
    return notebooktest::Output("unzip -p '" + lesson + "' '" + document.substr(start, document.find('"', start) - start) +
                                "'");
}

// A number attribute of the XML element text; the lesson leaves out those
// that are 0.
double Attribute(const std::string& element, const std::string& name)
{
    const size_t at = element.find(" " + name + "=\"");
    return at == std::string::npos ? 0 : std::atof(element.c_str() + at + name.size() + 3);
}

// The teacher drags a frame over the lower half of the camera's picture
// with the capture item; the notebook's Ctrl+V pastes it, and the lesson
// saved holds that one picture at the size of the half of a 1024 x 768 page.
TEST_F(ViewProgram, TheLowerHalfCapturedPastesIntoTheNotebookAsOnePictureOfItsSize)
{
    WithTheViewer(false, [&](ProcessPeer&, const std::string& viewer) {
        const Geometry box = WaitForThePicture(Shot("view_program_capture"), Geometry{});
        ASSERT_GE(box.x, 0) << "the camera's picture does not show";
        // The capture item, found on the toolbar by its picture.
        const Geometry window = GeometryOf(viewer);
        Found item;
        ASSERT_TRUE(yoreltest::WaitFor([&] {
            const std::string bar = Shot("view_program_capture_toolbar");
            const Geometry top{window.x, window.y, window.width, std::min(window.height, 120)};
            if (!Screenshot(bar) || !Crop(bar, top, bar))
                return false;
            item = FindPicture(bar, std::string(VIEW_IMAGES) + "/export.png");
            return item.x >= 0;
        }, kShows)) << "no capture item on the toolbar";
        ASSERT_TRUE(ClickAt(window.x + item.x + 12, window.y + item.y + 12));
        // From the left of the picture at its middle to past its lower right
        // corner: the frame is cut to the picture.
        const int x0 = box.x - 20, y0 = box.y + box.height / 2, x1 = box.x + box.width + 20,
                  y1 = box.y + box.height + 1;
        std::string drag = "xdotool mousemove " + std::to_string(x0) + " " + std::to_string(y0) +
                           " sleep 0.2 mousedown 1";
        for (int i = 1; i <= 10; ++i)
            drag += " sleep 0.05 mousemove " + std::to_string(x0 + (x1 - x0) * i / 10) + " " +
                    std::to_string(y0 + (y1 - y0) * i / 10);
        ASSERT_EQ(std::system((drag + " sleep 0.2 mouseup 1").c_str()), 0);
        EXPECT_TRUE(yoreltest::WaitFor([] {
            for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
                if (record.text.find("went to the clipboard") != std::string::npos)
                    return true;
            return false;
        }, kShows)) << "nothing went to the clipboard";

        // The notebook of the same installation pastes it.
        const std::string lesson = m_home + "/capture.ink";
        ProcessPeer notebook((m_installation + "/yorel-notebook").c_str(), {});
        std::string main;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !(main = notebooktest::VisibleWindow("Untitled - ")).empty(); },
                                       kShows));
        const Geometry page = GeometryOf(main);
        ASSERT_TRUE(notebooktest::Xdotool("mousemove " + std::to_string(page.x + page.width / 2) + " " +
                                          std::to_string(page.y + page.height / 2) + " sleep 0.5 key ctrl+v"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return notebooktest::WindowTitle(main).find("Untitled* - ") == 0; },
                                       kShows))
            << notebooktest::WindowTitle(main);
        Screenshot(Shot("view_program_pasted"));
        ASSERT_TRUE(notebooktest::Xdotool("key ctrl+s"));
        ASSERT_TRUE(yoreltest::WaitFor([] { return !notebooktest::VisibleWindow("^Save$").empty(); }, kShows));
        ASSERT_TRUE(notebooktest::EnterFileName(m_home + "/capture"));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return notebooktest::WindowTitle(main).find("capture.ink - ") == 0; },
                                       kShows));
        const std::string saved = SavedPage(lesson);
        std::vector<std::string> objects;
        for (size_t at = saved.find("<OBJ "); at != std::string::npos; at = saved.find("<OBJ ", at + 1))
            objects.push_back(saved.substr(at, saved.find('>', at) - at));
        ASSERT_EQ(objects.size(), 1u) << saved;
        EXPECT_NE(objects[0].find("T=\"image\""), std::string::npos) << objects[0];
        EXPECT_NEAR(Attribute(objects[0], "X2") - Attribute(objects[0], "X1"), 1024, 0.5) << objects[0];
        EXPECT_NEAR(Attribute(objects[0], "Y2") - Attribute(objects[0], "Y1"), 384, 2.5) << objects[0];
        EXPECT_TRUE(notebooktest::QuitWindow(main));
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(60)), 0);
    }, "2048 1536");
}

TEST_F(ViewProgram, WithoutTheCameraPlugInTheViewerDoesNotStart)
{
    yoreltest::AdoptedPrograms adopted;
    const YOSDebugImpl ring;
    {
        notebooktest::OwnXServer display(1366, 768);
        ASSERT_TRUE(display.Running());
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        AddSimulatedCameras(installation, {"aps_doccam.so", "aps_doccam.yrf"});
        ProcessPeer tray((installation.Dir() + "/yorel-tray").c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([] { return BusRuns(); }, std::chrono::seconds(60)));
        ProcessPeer view((installation.Dir() + "/yorel-view").c_str(), {});
        view.WaitExit(std::chrono::seconds(90));
        EXPECT_TRUE(yoreltest::WaitFor([] {
            for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
                if (record.text == "Unable to get pointer to the Document Camera Manager")
                    return true;
            return false;
        }, kShows));
        EXPECT_TRUE(notebooktest::VisibleWindows(kTitle).empty());
        ProcessPeer shutdown((installation.Dir() + "/yorel-tray").c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
