// Projectors through the real system program: yorel-tray runs in a test
// installation whose projector plug-in is aps_beamer_simbus, with the
// projectors' device packages. A touch frame and a projector plugged through
// the plug-in's FIFO show behind the wired hub of the system program's hub
// model (read back through the FIFO: the hub model is the process's own),
// take a late version, go when pulled, and a projector plugged as the system
// program shuts down does not hold it up. A teacher calibrates a pen
// projector from the "Interactive" page, draws in the notebook with it, and
// pulls it mid-stroke. A touch projector calibrates itself with its
// (simulated) camera at its first touch and from the "Interactive" page,
// and hands over to the manual calibration on Escape.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FifoScript.h"
#include "LogRingReader.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "ProjectorTestSupport.h"
#include "ServiceTestSupport.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"
// Last: its macros would clash with the names above.
#include <X11/Xlib.h>

namespace
{
constexpr std::chrono::seconds kDeadline(120);

class ProjectorsThroughTheSystemProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string dir = m_installation.Dir();
        servicetest::LinkStagedSystem(m_installation, {"aps_beamer.so"});
        ASSERT_EQ(0, ::symlink(SIMBUS_PLUGIN, (dir + "/system/aps_beamer_simbus.so").c_str()));
        ASSERT_EQ(0, ::mkdir((dir + "/devices").c_str(), 0755));
        ASSERT_TRUE(projectortest::WriteProjectorPackages(dir + "/devices"));
        m_beamer = dir + "/beamer/";
        ASSERT_EQ(0, ::mkdir(m_beamer.c_str(), 0755));
        std::ofstream(m_beamer + "devices") << "";
        ASSERT_EQ(0, ::mkfifo((m_beamer + "plugs").c_str(), 0600));
        m_script = yoreltest::FifoScript(m_beamer + "plugs", m_beamer + "played");
    }

    std::string Tray() const { return m_installation.Dir() + "/yorel-tray"; }

    bool Play(const std::vector<std::string>& lines) { return m_script.Play(lines, kDeadline); }
    std::vector<std::string> Played() const { return m_script.Played(); }
    // The devices behind the system program's wired hub, sorted.
    std::vector<std::string> Wired()
    {
        if (!Play({"wired"}))
            return {"no answer"};
        std::istringstream words(Played().back());
        std::vector<std::string> devices;
        std::string word;
        words >> word;
        while (words >> word)
            devices.push_back(word);
        std::sort(devices.begin(), devices.end());
        return devices;
    }
    bool WiredBecomes(const std::vector<std::string>& wanted)
    {
        return yoreltest::WaitFor([&] { return Wired() == wanted; }, kDeadline);
    }

    yoreltest::TestInstallation m_installation{yoreltest::SystemProgram::Staged};
    std::string m_beamer;
    yoreltest::FifoScript m_script;
};

TEST_F(ProjectorsThroughTheSystemProgram, ATouchFrameAndAProjectorShowBehindTheWiredHubAndGoWhenPulled)
{
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::ProcessPeer tray(Tray().c_str(), {});
        ASSERT_TRUE(Play({"plug oem 1 3 1ff7 0001", "plug projector 1 4 0010"}));
        ASSERT_TRUE(WiredBecomes({"01070003:1:-", "030E0001:1:-"})) << "the frame and the projector, no version yet";
        ASSERT_TRUE(Play({"4 version 3 1 512"}));
        ASSERT_TRUE(WiredBecomes({"01070003:1:512", "030E0001:1:-"})) << "the projector's late version";

        ASSERT_TRUE(Play({"3 unplug", "4 unplug"}));
        ASSERT_TRUE(WiredBecomes({})) << "both gone";

        // Shut down as a projector that never answers its version comes: a
        // projector the system program waited on would hold the shutdown.
        ASSERT_TRUE(Play({"plug projector 1 5 0006"}));
        yoreltest::ProcessPeer shutdown(Tray().c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        // Timed from the command's hand-over: a second program's start is
        // not the shutdown's. A reader the projector held would be closed
        // under it, and the log says so.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 20.0);
        EXPECT_EQ(yoreltest::ErrorsHolding("has not ended within"), std::vector<std::string>());
        for (const std::string& line : Played())
            EXPECT_EQ(line.rfind("refused", 0), std::string::npos) << line;
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}

// The pointer and its buttons as the X server has them.
class Pointer
{
public:
    Pointer() : m_display(XOpenDisplay(nullptr)) {}
    ~Pointer()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    bool Open() const { return m_display != nullptr; }
    int Width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    int Height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }
    std::pair<int, int> At(unsigned* buttons = nullptr) const
    {
        Window root = 0, child = 0;
        int x = -1, y = -1, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &windowX, &windowY, &mask);
        if (buttons != nullptr)
            *buttons = mask;
        return {x, y};
    }
    void MoveTo(int x, int y) const
    {
        XWarpPointer(m_display, 0, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
        XFlush(m_display);
    }
    bool ButtonHeld() const
    {
        unsigned mask = 0;
        At(&mask);
        return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
    }

private:
    Display* m_display;
};

// A teacher at the tray's screen: the manual calibration's targets, the
// pointer, the "Interactive" page and screenshots.
class Teacher : public ProjectorsThroughTheSystemProgram
{
protected:
    // The calibration window's first target, 32 pixels in from the top left.
    static constexpr int kFirstTarget = 32;

    void SetUp() override
    {
        ASSERT_TRUE(m_pointer.Open());
        ProjectorsThroughTheSystemProgram::SetUp();
    }

    // The nine targets of the calibration window on the whole screen, in the
    // order it shows them.
    std::vector<std::pair<int, int>> Targets() const
    {
        const int w = m_pointer.Width(), h = m_pointer.Height(), i = kFirstTarget;
        return {{i, i}, {w / 2, i}, {w - i, i}, {w - i, h / 2}, {w - i, h - i}, {w / 2, h - i}, {i, h - i},
                {i, h / 2}, {w / 2, h / 2}};
    }

    // The colours of the screen around the point; 0 when unread.
    static int ColoursAt(int x, int y)
    {
        const std::string crop =
            "40x40+" + std::to_string(std::max(x - 20, 0)) + "+" + std::to_string(std::max(y - 20, 0));
        return std::atoi(notebooktest::Output("import -window root -crop " + crop + " -format '%k' info: 2>/dev/null")
                             .c_str());
    }
    // A drawn target: more than the background's one colour (or the bare
    // root's two).
    static bool TargetShownAt(int x, int y)
    {
        return yoreltest::WaitFor([&] { return ColoursAt(x, y) > 2; }, kDeadline);
    }
    // The lowest grey (0 to 255) of the 5 x 5 pixels around the point.
    static int DarkestNear(const std::string& picture, int x, int y)
    {
        const std::string crop = "5x5+" + std::to_string(x - 2) + "+" + std::to_string(y - 2);
        const std::string out = notebooktest::Output("convert '" + picture + "' -crop " + crop +
                                                     " -colorspace gray -format '%[fx:int(255*minima)]' info: 2>/dev/null");
        return out.empty() ? 255 : std::atoi(out.c_str());
    }
    static bool ShootTo(const std::string& path)
    {
        return std::system(("import -window root '" + path + "' 2>/dev/null").c_str()) == 0;
    }
    bool PointerAt(int x, int y, int within = 1, std::chrono::milliseconds deadline = kDeadline)
    {
        return yoreltest::WaitFor(
            [&] {
                const std::pair<int, int> at = m_pointer.At();
                return std::abs(at.first - x) <= within && std::abs(at.second - y) <= within;
            },
            deadline);
    }
    void ShutDown(yoreltest::ProcessPeer& tray)
    {
        yoreltest::ProcessPeer shutdown(Tray().c_str(), {"<COMMAND NAME=\"YOS_SHUTDOWN\"/>"});
        EXPECT_EQ(shutdown.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_EQ(tray.WaitExit(std::chrono::seconds(60)), 0);
    }
    // The settings window on its "Interactive" page, opened by the settings
    // word; empty when it does not show.
    std::string OpenInteractivePage()
    {
        yoreltest::ProcessPeer word(Tray().c_str(), {"<SETTINGS LAYOUT_INTERACTIVE>"});
        EXPECT_EQ(word.WaitExit(std::chrono::seconds(60)), 0);
        std::string window;
        yoreltest::WaitFor(
            [&] {
                window = servicetest::CommandOutput("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null");
                return !window.empty();
            },
            kDeadline);
        return window.substr(0, window.find('\n'));
    }
    // "Calibrate", clicked as a person would (544, 112 into the page's 680 x
    // 460 window).
    static bool ClickCalibrate(const std::string& window)
    {
        return std::system(("xdotool mousemove --window " + window + " 544 112 click 1").c_str()) == 0;
    }

    Pointer m_pointer;
};

class TeacherWithAPenProjector : public Teacher
{
protected:
    void SetUp() override
    {
        Teacher::SetUp();
        // The pen projector at address 4 is there when the tray starts.
        std::ofstream(m_beamer + "devices") << "projector 1 4 0006\n";
    }

    // The pen's camera point for a screen pixel: "X Y". The picture fills
    // 40 x 16 of the projector's 96 x 48 units from 28, 13, inside the
    // camera's active area.
    std::string CameraOn(int x, int y) const
    {
        const projectortest::CameraPoint at = projectortest::PenCamera(
            28.0f + 40.0f * float(x) / float(m_pointer.Width()), 13.0f + 16.0f * float(y) / float(m_pointer.Height()));
        return std::to_string(at.x) + " " + std::to_string(at.y);
    }
    std::string PenOn(int x, int y) const { return "points " + CameraOn(x, y); }
    // What the pen drops after a read that timed out (the tray's reader
    // waits between the test's scripts), then the script.
    bool PlayPen(const std::string& script) { return Play({"4 play empty 60; " + script}); }
    // A tap held long enough for a calibration target, then lifted.
    bool Tap(int x, int y) { return PlayPen("hold 8 " + CameraOn(x, y) + "; empty 2"); }
};

TEST_F(TeacherWithAPenProjector, CalibratesItFromTheInteractivePageDrawsInTheNotebookAndPullsItMidStroke)
{
    const std::string lesson = m_installation.Dir() + "/lesson.ink";
    notebooktest::WriteOnePageLesson(lesson, m_pointer.Width(), m_pointer.Height());
    std::vector<std::pair<int, int>> path;
    for (int i = 0; i <= 20; ++i)
        path.push_back({400 + 15 * i, 300 + 8 * i});
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::ProcessPeer tray(Tray().c_str(), {});
        // Up once its hub model lists the projector: a second start hands
        // its word to it.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Wired().size() == 1; }, kDeadline));
        // The settings word opens the settings window on its "Interactive" page.
        const std::string window = OpenInteractivePage();
        ASSERT_FALSE(window.empty());
        // Time for the page to be drawn before the picture is taken.
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
        EXPECT_TRUE(ShootTo(std::string(YWS_SCREENSHOT_DIR) + "/tray_projector_interactive_page.png"));
        // "Calibrate": the targets come one after another, each tapped with
        // the pen once it shows.
        ASSERT_TRUE(ClickCalibrate(window));
        bool first = true;
        for (const auto& [x, y] : Targets())
        {
            ASSERT_TRUE(TargetShownAt(x, y)) << "no target at " << x << "," << y;
            if (first)
            {
                EXPECT_TRUE(ShootTo(std::string(YWS_SCREENSHOT_DIR) + "/tray_projector_calibration.png"));
            }
            first = false;
            ASSERT_TRUE(Tap(x, y)) << x << "," << y;
        }
        // The last tap completes it: the white calibration window goes.
        const std::string bare = m_installation.Dir() + "/calibrated.png";
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return ShootTo(bare) && notebooktest::PicturePixel(bare, 60, 60) != 0xFFFFFF; }, kDeadline));
        // Calibrated: the projector puts the pointer where its pen is, and
        // lets go of the button when the pen lifts (beside the settings
        // window, on the bare screen).
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{60, 60}, {950, 700}, {100, 700}, {900, 80}})
        {
            ASSERT_TRUE(PlayPen(PenOn(x, y) + "; " + PenOn(x, y) + "; empty 2"));
            EXPECT_TRUE(PointerAt(x, y)) << x << "," << y << " gave " << m_pointer.At().first << ","
                                         << m_pointer.At().second;
            EXPECT_TRUE(yoreltest::WaitFor([&] { return !m_pointer.ButtonHeld(); }, kDeadline));
        }
        if (HasFatalFailure())
            return;
        // The settings window closed with its "OK" (463, 437 into it).
        ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " 463 437 click 1").c_str()), 0);
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                return servicetest::CommandOutput("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null")
                    .empty();
            },
            kDeadline));

        yoreltest::ProcessPeer notebook((m_installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        std::string main;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return !(main = notebooktest::VisibleWindow("lesson.ink - ")).empty(); }, kDeadline));
        // The pen's path is on the page once the notebook stands beside the toolbox.
        ASSERT_TRUE(notebooktest::WaitForPlaceBesideToolbox(main));
        yoreltest::ProcessPeer pen(Tray().c_str(), {"<COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\"/>"});
        ASSERT_EQ(pen.WaitExit(std::chrono::seconds(60)), 0);

        // One contact along the path. Until the pen tool reaches the notebook
        // over the bus a stroke only selects on the empty page; one that
        // draws marks the lesson changed.
        std::string stroke;
        for (const auto& [x, y] : path)
            stroke += PenOn(x, y) + "; ";
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        bool drawn = false;
        while (!drawn && std::chrono::steady_clock::now() < deadline)
        {
            ASSERT_TRUE(PlayPen(stroke + "empty 2"));
            EXPECT_TRUE(PointerAt(path.back().first, path.back().second));
            EXPECT_TRUE(yoreltest::WaitFor([&] { return !m_pointer.ButtonHeld(); }, kDeadline));
            drawn = yoreltest::WaitFor(
                [&] { return notebooktest::WindowTitle(main).find("lesson.ink* - ") == 0; }, std::chrono::seconds(10));
        }
        ASSERT_TRUE(drawn) << notebooktest::WindowTitle(main);
        // Drawn where the pen went (once painted); the page white beside it.
        // The probes read the test's own picture; a copy is kept.
        const std::string shot = m_installation.Dir() + "/tray_projector_stroke.png";
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                return ShootTo(shot) &&
                       notebooktest::Luma(notebooktest::PicturePixel(shot, path[10].first, path[10].second)) < 64;
            },
            kDeadline));
        EXPECT_EQ(std::system(("cp '" + shot + "' '" YWS_SCREENSHOT_DIR "/tray_projector_stroke.png'").c_str()), 0);
        // The calibration is good to a camera unit (a pixel here): the
        // darkest of the pixels within two of each point.
        for (const auto& [x, y] : path)
            EXPECT_LT(DarkestNear(shot, x, y), 64) << x << "," << y;
        EXPECT_EQ(notebooktest::PicturePixel(shot, path[10].first - 19, path[10].second + 35), 0xFFFFFF);

        // Pulled while its pen is down: no button stays held.
        ASSERT_TRUE(PlayPen(PenOn(300, 600) + "; " + PenOn(320, 610) + "; " + PenOn(340, 620)));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return m_pointer.ButtonHeld(); }, kDeadline));
        ASSERT_TRUE(Play({"4 unplug"}));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return !m_pointer.ButtonHeld(); }, kDeadline)) << "the button is let go";

        EXPECT_EQ(std::system("xdotool key ctrl+s"), 0);
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return notebooktest::WindowTitle(main).find("lesson.ink - ") == 0; }, kDeadline));
        EXPECT_EQ(std::system("xdotool key ctrl+q"), 0);
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(30)), 0);
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
    // The taps are the pen's stored calibration: nine points of two floats.
    const std::string file = m_installation.GlobalDir() + "/global.reg";
    const std::string folder = servicetest::CommandOutput(
        "sqlite3 -readonly '" + file +
        "' \"SELECT name FROM sqlite_master WHERE name LIKE '/System/YIS/Interactive Manager/Calibrations/%'\"");
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(144u, servicetest::RegistryValueHex(file, folder.substr(0, folder.find('\n')), "Calibration Points").size());
}
class TeacherWithATouchProjector : public Teacher
{
protected:
    void SetUp() override
    {
        Teacher::SetUp();
        // An uncalibrated touch projector at address 5 is there when the
        // tray starts.
        std::ofstream(m_beamer + "devices") << "projector 1 5 0010\n";
    }

    // How many frames of the pattern its camera took (0: a plain white
    // window), and whether it holds one.
    size_t Frames(int pattern) const { return CameraLines("frame " + std::to_string(pattern)); }
    size_t CameraLines(const std::string& wanted) const
    {
        std::ifstream in(m_beamer + "camera");
        size_t count = 0;
        for (std::string line; std::getline(in, line);)
            count += line == wanted ? 1 : 0;
        return count;
    }
    // The system program's lines of the projector's calibration, for a run
    // that does not end as expected.
    static std::string Trace()
    {
        std::string trace;
        for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65535).unread)
            if (record.text.find("alibrat") != std::string::npos || record.text.find("creen") != std::string::npos ||
                record.text.find("Dropping") != std::string::npos || record.text.find("Contact") != std::string::npos ||
                record.text.find("gnoring") != std::string::npos)
                trace += record.function + ": " + record.text + "\n";
        return trace;
    }
    // A finger on the screen pixel puts the pointer within 2 pixels of it,
    // from elsewhere. The projector drops the first reports after a run and
    // a camera command may take them meanwhile: touched again until it does.
    bool TouchMovesPointerTo(int x, int y)
    {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < deadline)
        {
            m_pointer.MoveTo(x < 512 ? 1000 : 10, y < 384 ? 750 : 10);
            if (!Play({"5 touch " + std::to_string(x) + " " + std::to_string(y)}))
                return false;
            if (PointerAt(x, y, 2, std::chrono::seconds(5)))
                return true;
        }
        return false;
    }
    // Black at a dot's centre of the nine-dot pattern (fractions of the
    // screen), white between them.
    void ExpectNineDots(const std::string& picture) const
    {
        const int w = m_pointer.Width(), h = m_pointer.Height();
        const double g = 0.1 * h / w;
        const double dots[9][2] = {{g, 0.1},     {0.5, 0.1}, {1 - g, 0.1}, {1 - g, 0.5}, {1 - g, 0.9},
                                   {0.5, 0.9},   {g, 0.9},   {g, 0.5},     {0.5, 0.5}};
        for (const auto& dot : dots)
            EXPECT_EQ(0x000000u, notebooktest::PicturePixel(picture, int(dot[0] * w), int(dot[1] * h)))
                << dot[0] << "," << dot[1];
        EXPECT_EQ(0xFFFFFFu, notebooktest::PicturePixel(picture, int(0.3 * w), int(0.3 * h)));
    }
};

// An uncalibrated touch projector's first touch starts its automatic
// calibration: full-screen windows of white and of dots, which its camera
// sees; then a touch puts the pointer where the finger is. "Calibrate" on
// the "Interactive" page runs it again, and Escape during a pattern hands
// over to the manual calibration's nine targets, which touches complete.
TEST_F(TeacherWithATouchProjector, ItsFirstTouchCalibratesItCalibrateRunsItAgainAndEscapeBringsTheTargets)
{
    const int w = m_pointer.Width(), h = m_pointer.Height();
    yoreltest::AdoptedPrograms adopted;
    {
        yoreltest::ProcessPeer tray(Tray().c_str(), {});
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Wired().size() == 1; }, kDeadline));
        ASSERT_TRUE(Play({"5 version 3 1 512"}));
        // Touches are dropped until the projector has its version and its
        // screen shape: touched until its camera looks at a white window.
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                return Play({"5 play points 16000 12000"}) &&
                       yoreltest::WaitFor([&] { return Frames(0) > 0; }, std::chrono::seconds(5));
            },
            kDeadline));
        // Each picture is taken as the camera sees its window, before the
        // frame after it.
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Frames(1) > 0; }, kDeadline)) << "the patterns start at 1";
        const std::string white = m_beamer + "white_frame.png", nine = m_beamer + "nine_dots.png";
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{w / 2, h / 2}, {3, 3}, {w - 4, h - 4}})
            EXPECT_EQ(0xFFFFFFu, notebooktest::PicturePixel(white, x, y)) << "full screen white at " << x << "," << y;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Frames(7) > 0; }, kDeadline));
        ExpectNineDots(nine);
        EXPECT_EQ(std::system(("cp '" + white + "' '" YWS_SCREENSHOT_DIR "/tray_autocalibration_white_frame.png'").c_str()), 0);
        EXPECT_EQ(std::system(("cp '" + nine + "' '" YWS_SCREENSHOT_DIR "/tray_autocalibration_nine_dots.png'").c_str()), 0);
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{w / 2, h / 2}, {150, 120}, {w - 150, h - 110}})
            EXPECT_TRUE(TouchMovesPointerTo(x, y)) << x << "," << y << " gave " << m_pointer.At().first << ","
                                                   << m_pointer.At().second << "\n"
                                                   << Trace();
        if (HasFatalFailure())
            return;

        // Again from the "Interactive" page.
        const std::string window = OpenInteractivePage();
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(ClickCalibrate(window));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return Frames(7) > 1; }, kDeadline)) << "a second run";
        EXPECT_TRUE(TouchMovesPointerTo(300, 500));

        // Escape while its camera holds the frame of pattern 3: the nine
        // targets, each touched once it shows (long enough for the first
        // after the five sightings a run's end drops).
        ASSERT_TRUE(Play({"5 hold 3"}));
        ASSERT_TRUE(ClickCalibrate(window));
        ASSERT_TRUE(yoreltest::WaitFor([&] { return CameraLines("held 3") > 0; }, kDeadline));
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        ASSERT_TRUE(Play({"5 go"}));
        bool first = true;
        for (const auto& [x, y] : Targets())
        {
            ASSERT_TRUE(TargetShownAt(x, y)) << "no target at " << x << "," << y << "\n" << Trace();
            if (first)
            {
                EXPECT_TRUE(ShootTo(std::string(YWS_SCREENSHOT_DIR) + "/tray_autocalibration_escaped.png"));
            }
            first = false;
            ASSERT_TRUE(Play({"5 touch " + std::to_string(x) + " " + std::to_string(y) + " 16"})) << x << "," << y;
        }
        // The last touch completes it: the white calibration window goes.
        const std::string bare = m_installation.Dir() + "/calibrated.png";
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] { return ShootTo(bare) && notebooktest::PicturePixel(bare, 60, 60) != 0xFFFFFF; }, kDeadline));
        EXPECT_EQ(2u, Frames(7)) << "the third run ended at its pattern 3";
        EXPECT_NE(std::string::npos, Trace().find("Auto-calibration aborted by user"));
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
