// The interactive system in the real system program: yorel-tray runs in a
// test installation whose USB connection plug-in is dev_buslink_simbus, with
// a simulated bar on its bus. A bus client (interactive_peer) asks for a
// calibration; the targets show in the tray and a person cancels them, or
// taps them on the bar, which then drives the X pointer (with the driving
// acceleration). A tray killed while it drives gives the pointer values back
// at its next start. The settings word opens the "Interactive" page, and a
// pen on the calibrated bar draws in the notebook. With the screen split
// into two RandR monitors, Return takes the targets to the other one. A
// board the tray replays (the capture tests' replay plug-in) calibrates as
// the bar does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>
#include <string>
#include <algorithm>
#include <cstdio>

#include "NotebookTestSupport.h"
#include "ReplayBoardFolder.h"
#include "SimBusTray.h"
#include "TrayTestSupport.h"
// Last: its macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace
{
using yoreltest::ProcessPeer;

using simbustray::kDeadline;

// The calibration window's first target, 32 pixels in from the top left.
constexpr int kFirstTarget = 32;
// Bar positions per screen pixel. The bar's y is signed (positions from
// 32700 on lie above the bar), so the screen's height must stay below that:
// 768 rows make 30720.
constexpr int kBarUnits = 40;
// The bar's code for its pen (a generic pen; 1 is its eraser).
const char kPen[] = "4 pen 16";
// The same pen with its tip pressed: the left button.
const char kPenTip[] = "4 pen 17";

// The nine targets of the calibration window on a full-screen monitor of
// the size, in the order it shows them.
std::vector<std::pair<int, int>> Targets(int w, int h)
{
    const int i = kFirstTarget;
    return {{i, i}, {w / 2, i}, {w - i, i}, {w - i, h / 2}, {w - i, h - i}, {w / 2, h - i}, {i, h - i}, {i, h / 2},
            {w / 2, h / 2}};
}

class Screen
{
public:
    Screen() : m_display(XOpenDisplay(nullptr)) {}
    ~Screen()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    bool Open() const { return m_display != nullptr; }
    int Width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    int Height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }
    // Acceleration (as a whole ratio) and threshold.
    std::pair<int, int> Control() const
    {
        int numerator = 0, denominator = 0, threshold = 0;
        XGetPointerControl(m_display, &numerator, &denominator, &threshold);
        return {numerator / std::max(denominator, 1), threshold};
    }
    bool ButtonHeld() const
    {
        Window root = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &windowX, &windowY, &mask);
        return (mask & Button1Mask) != 0;
    }
    std::pair<int, int> Pointer() const
    {
        Window root = 0, child = 0;
        int x = -1, y = -1, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &x, &y, &windowX, &windowY, &mask);
        return {x, y};
    }
    void SetControl(int acceleration, int threshold) const
    {
        XChangePointerControl(m_display, True, True, acceleration, 1, threshold);
        XSync(m_display, False);
    }
    // Two monitors side by side, each half the screen, as the server's RandR
    // monitors (what GDK reads): the left one, primary, takes the server's
    // one output, so the output's own monitor of the whole screen goes.
    bool SplitIntoTwoMonitors() const
    {
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(m_display, DefaultRootWindow(m_display), False, &count);
        if (monitors == nullptr || count != 1)
        {
            if (monitors != nullptr)
                XRRFreeMonitors(monitors);
            return false;
        }
        const int half = Width() / 2;
        XRRMonitorInfo* left = XRRAllocateMonitor(m_display, monitors[0].noutput);
        for (int i = 0; i < monitors[0].noutput; ++i)
            left->outputs[i] = monitors[0].outputs[i];
        XRRMonitorInfo* right = XRRAllocateMonitor(m_display, 0);
        int at = 0;
        for (XRRMonitorInfo* monitor : {left, right})
        {
            monitor->name = XInternAtom(m_display, at == 0 ? "yorel-left" : "yorel-right", False);
            monitor->primary = at == 0;
            monitor->x = at;
            monitor->y = 0;
            monitor->width = half;
            monitor->height = Height();
            monitor->mwidth = monitors[0].mwidth / 2;
            monitor->mheight = monitors[0].mheight;
            XRRSetMonitor(m_display, DefaultRootWindow(m_display), monitor);
            XRRFreeMonitors(monitor);
            at += half;
        }
        XRRFreeMonitors(monitors);
        XSync(m_display, False);
        return MonitorCount() == 2;
    }
    void MovePointer(int x, int y) const
    {
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, x, y);
        XSync(m_display, False);
    }
    // The server's own monitor again, for the next test.
    void JoinMonitors() const
    {
        for (const char* name : {"yorel-left", "yorel-right"})
            XRRDeleteMonitor(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, name, False));
        XSync(m_display, False);
    }
    int MonitorCount() const
    {
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(m_display, DefaultRootWindow(m_display), False, &count);
        if (monitors != nullptr)
            XRRFreeMonitors(monitors);
        return count;
    }

private:
    Display* m_display;
};

class TrayInteractive : public simbustray::SimBusTrayTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_screen.Open());
        SimBusTrayTest::SetUp();
    }

    // The pen held on the screen point; the bar reports moves only, so the
    // pen trembles by one bar unit.
    static std::vector<std::string> Hold(int x, int y, int samples = 4)
    {
        std::vector<std::string> lines = {kPen};
        for (int i = 0; i < samples; ++i)
            lines.push_back("4 pos " + std::to_string(x * kBarUnits + i % 2) + " " + std::to_string(y * kBarUnits));
        return lines;
    }
    // A tap, held long enough for a calibration target.
    static std::vector<std::string> Tap(int x, int y)
    {
        std::vector<std::string> lines = Hold(x, y, 8);
        lines.push_back("4 up");
        return lines;
    }
    bool PointerAt(int x, int y)
    {
        return yoreltest::WaitFor([&] { return m_screen.Pointer() == std::make_pair(x, y); }, kDeadline);
    }
    bool ControlIs(int acceleration, int threshold)
    {
        return yoreltest::WaitFor([&] { return m_screen.Control() == std::make_pair(acceleration, threshold); },
                                  kDeadline);
    }
    // Whether that tray process came up as the system program: only the one
    // that holds the bus makes the tray menu.
    static bool Serves(const ProcessPeer& tray, const traytest::LogMark& ring)
    {
        return yoreltest::WaitFor(
            [&] {
                for (const yoreltest::RawRecord& record : ring.Records())
                    if (record.processId == tray.Pid() &&
                        record.text.find("The tray menu holds") != std::string::npos)
                        return true;
                return false;
            },
            kDeadline);
    }
    // Asks the client for a calibration until the tray has started one.
    static bool Calibrate(ProcessPeer& client)
    {
        return yoreltest::WaitFor(
            [&] {
                const size_t from = client.LineCount();
                client.Command("calibrate");
                return !client.WaitLine("notify 1 0", from, std::chrono::seconds(5)).empty();
            },
            kDeadline);
    }

    // Asks for a calibration and taps each target once it shows, as a
    // person would; true once the client hears it completed.
    bool CalibrateByTaps(ProcessPeer& client)
    {
        if (!Calibrate(client))
            return false;
        const size_t mark = client.LineCount();
        return TapTargets(0, m_screen.Width()) && !client.WaitLine("notify 1 1", mark, kDeadline).empty();
    }
    // Taps each target of the monitor at `left`, `width` wide, on the bar
    // once it shows.
    ::testing::AssertionResult TapTargets(int left, int width)
    {
        for (auto [x, y] : Targets(width, m_screen.Height()))
        {
            x += left;
            if (!TargetShownAt(x, y))
                return ::testing::AssertionFailure() << "no target shown at " << x << "," << y;
            if (!Play(Tap(x, y)))
                return ::testing::AssertionFailure() << "the tap at " << x << "," << y << " was not played";
        }
        return ::testing::AssertionSuccess();
    }
    // The pen held on the bar at each point puts the pointer there.
    void ExpectHeldPensLand(const std::vector<std::pair<int, int>>& points)
    {
        for (const auto& [x, y] : points)
        {
            ASSERT_TRUE(Play(Hold(x, y)));
            EXPECT_TRUE(PointerAt(x, y)) << x << "," << y << " gave " << m_screen.Pointer().first << ","
                                         << m_screen.Pointer().second;
            ASSERT_TRUE(Play({"4 up"}));
        }
    }
    // The colours of the screen around the point; 0 when unread.
    static int ColoursAt(int x, int y)
    {
        const std::string crop = "40x40+" + std::to_string(std::max(x - 20, 0)) + "+" + std::to_string(std::max(y - 20, 0));
        FILE* pipe = ::popen(("import -window root -crop " + crop + " -format '%k' info: 2>/dev/null").c_str(), "r");
        if (pipe == nullptr)
            return 0;
        char text[32] = {};
        const bool read = std::fgets(text, sizeof(text), pipe) != nullptr;
        ::pclose(pipe);
        return read ? std::atoi(text) : 0;
    }
    // Waits until the screen around the point holds a drawn target: more
    // than the background's one colour (or the bare root's two).
    static bool TargetShownAt(int x, int y)
    {
        return yoreltest::WaitFor([&] { return ColoursAt(x, y) > 2; }, kDeadline);
    }
    static bool TargetGoneFrom(int x, int y)
    {
        return yoreltest::WaitFor([&] { const int colours = ColoursAt(x, y); return colours > 0 && colours <= 2; },
                                  kDeadline);
    }
    static bool Shoot(const std::string& name) { return ShootTo(std::string(YWS_SCREENSHOT_DIR) + "/" + name); }
    static bool ShootTo(const std::string& path)
    {
        return std::system(("import -window root '" + path + "' 2>/dev/null").c_str()) == 0;
    }
    Screen m_screen;
};

TEST_F(TrayInteractive, AClientsCalibrationRequestShowsTheTargetsInTheTrayAndEscapeCancelsIt)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray(Tray().c_str(), {});
        ProcessPeer client(INTERACTIVE_PEER, {home});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");

        // Asked by a client of the bus once the tray knows the bar, the one
        // board there is: the run starts in the tray.
        ASSERT_TRUE(Calibrate(client));
        // The first target, full screen on the monitor.
        ASSERT_TRUE(TargetShownAt(kFirstTarget, kFirstTarget));
        EXPECT_TRUE(Shoot("tray_calibration_window.png"));

        // A person presses Escape: cancelled, and the client hears it.
        const size_t mark = client.LineCount();
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0);
        EXPECT_FALSE(client.WaitLine("notify 1 2", mark, kDeadline).empty()) << "cancelled";
        EXPECT_EQ(client.CountLines("notify 1 1", mark), 0u) << "nothing completed";

        // The calibration word, handed to the running tray by a second start:
        // the targets again, and Escape cancels them.
        const size_t again = client.LineCount();
        ProcessPeer word(Tray().c_str(), {"<COMMAND NAME=\"YIS_CALIBRATE_INTERACTIVE\"/>"});
        EXPECT_EQ(word.WaitExit(std::chrono::seconds(60)), 0);
        EXPECT_FALSE(client.WaitLine("notify 1 0", again, kDeadline).empty()) << "the word calibrates";
        ASSERT_TRUE(TargetShownAt(kFirstTarget, kFirstTarget));
        EXPECT_TRUE(Shoot("tray_calibration_word.png"));
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0);
        EXPECT_FALSE(client.WaitLine("notify 1 2", again, kDeadline).empty()) << "cancelled";
        EXPECT_EQ(client.Quit(), 0);
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
// The page a person opens to calibrate, in the tray's settings window, with
// the bar connected.
TEST_F(TrayInteractive, TheSettingsWordOpensTheInteractivePageWithTheBarsButtons)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray(Tray().c_str(), {});
        ProcessPeer client(INTERACTIVE_PEER, {home});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
        // The tray knows the bar once it takes a calibration request. The
        // run is announced before its window is made: Escape is pressed once
        // the target shows, as a person would, or the key reaches no window.
        ASSERT_TRUE(Calibrate(client));
        ASSERT_TRUE(TargetShownAt(kFirstTarget, kFirstTarget));
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0);
        ASSERT_FALSE(client.WaitLine("notify 1 2", 0, kDeadline).empty());

        ProcessPeer word(Tray().c_str(), {"<SETTINGS LAYOUT_INTERACTIVE>"});
        EXPECT_EQ(word.WaitExit(std::chrono::seconds(60)), 0);
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] {
                window = servicetest::CommandOutput("xdotool search --onlyvisible --name '^Settings$' 2>/dev/null");
                return !window.empty();
            },
            kDeadline));
        window = window.substr(0, window.find('\n'));
        // Time for the page to be drawn before the picture is taken.
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(1));
        EXPECT_TRUE(Shoot("tray_interactive_page.png"));

        // "Calibrate", clicked as a person would (the page's layout puts it
        // 544, 112 into the 680 x 460 window): the run starts in the tray.
        const size_t mark = client.LineCount();
        ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " 544 112 click 1").c_str()), 0);
        EXPECT_FALSE(client.WaitLine("notify 1 0", mark, kDeadline).empty()) << "the page's button calibrates";
        ASSERT_TRUE(TargetShownAt(kFirstTarget, kFirstTarget));
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Escape"), 0);
        EXPECT_FALSE(client.WaitLine("notify 1 2", mark, kDeadline).empty());
        EXPECT_EQ(client.Quit(), 0);
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
TEST_F(TrayInteractive, ABarCalibratedInTheTrayDrivesThePointerAndAKilledTrayGivesItsValuesBack)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    m_screen.SetControl(2, 4);
    yoreltest::AdoptedPrograms adopted;
    const traytest::LogMark ring;
    {
        auto tray = std::make_unique<ProcessPeer>(Tray().c_str(),
                                                  std::vector<std::string>{});
        // The kill below must hit the system program: a client that finds
        // no bus yet starts one of its own, which could win the bus.
        ASSERT_TRUE(Serves(*tray, ring)) << "the tray started as the system program";
        ProcessPeer client(INTERACTIVE_PEER, {home});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
        ASSERT_TRUE(Calibrate(client));
        const size_t mark = client.LineCount();
        // Each target is tapped once it shows, as a person would.
        ASSERT_TRUE(TapTargets(0, m_screen.Width()));
        ASSERT_FALSE(client.WaitLine("notify 1 1", mark, kDeadline).empty()) << "the calibration completed";
        EXPECT_TRUE(ControlIs(10, 10)) << "the bar drives the pointer";
        // Points between the targets and off them land where the pen is.
        ExpectHeldPensLand({{600, 200}, {100, 100}, {900, 700}, {512, 384}, {10, 750}});
        if (HasFatalFailure())
            return;

        // Killed while the bar drives: the X server keeps the driving values.
        // The client goes first and the bar is unplugged for the next start:
        // a client left without its bus host starts the system program
        // itself, which would find the bar again and drive it.
        EXPECT_EQ(client.Quit(), 0);
        PlugBar(false);
        ASSERT_TRUE(tray->Signal(SIGKILL));
        tray->WaitExit(std::chrono::seconds(60));
        tray.reset();
        EXPECT_EQ(m_screen.Control(), std::make_pair(10, 10));

        // The next start, with the bar gone, gives the values from before back.
        tray = std::make_unique<ProcessPeer>(Tray().c_str(),
                                             std::vector<std::string>{});
        // The values read at the deadline tell the driving ones that stayed
        // from others.
        EXPECT_TRUE(ControlIs(2, 4)) << "read " << m_screen.Control().first << ", " << m_screen.Control().second;
        ShutDown(*tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}

// A pen on the calibrated bar draws in the notebook as the pointer: the left
// button held along the path, one stroke of about its points in the saved
// lesson.
TEST_F(TrayInteractive, AStrokeOnTheCalibratedBarDrawsInTheNotebookAndIsSaved)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::string lesson = m_installation.Dir() + "/lesson.ink";
    notebooktest::WriteOnePageLesson(lesson, 1024, 768);
    std::vector<std::pair<int, int>> path;
    for (int i = 0; i <= 20; ++i)
        path.push_back({400 + 15 * i, 300 + 8 * i});
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray(Tray().c_str(), {});
        ProcessPeer client(INTERACTIVE_PEER, {home});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
        ASSERT_TRUE(CalibrateByTaps(client));
        EXPECT_EQ(client.Quit(), 0);

        ProcessPeer notebook((m_installation.Dir() + "/yorel-notebook").c_str(), {lesson});
        std::string window;
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return !(window = notebooktest::VisibleWindow("lesson.ink - ")).empty(); }, kDeadline));
        ProcessPeer word(Tray().c_str(), {"<COMMAND NAME=\"YOM_CHANGE_TOOL\" TOOL=\"PEN\"/>"});
        ASSERT_EQ(word.WaitExit(std::chrono::seconds(60)), 0);

        // Until the pen reaches the notebook over the bus a stroke only
        // selects on the empty page; one that draws marks the lesson changed.
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        bool drawn = false;
        while (!drawn && std::chrono::steady_clock::now() < deadline)
        {
            for (const auto& [x, y] : path)
            {
                std::vector<std::string> lines = {"4 pos " + std::to_string(x * kBarUnits) + " " + std::to_string(y * kBarUnits)};
                if (x == path.front().first)
                    lines.insert(lines.begin(), kPenTip);
                ASSERT_TRUE(Play(lines));
                EXPECT_TRUE(PointerAt(x, y)) << x << "," << y;
                // The press follows the pointer's move to the first point:
                // it may reach the server a moment after the pointer.
                EXPECT_TRUE(yoreltest::WaitFor([&] { return m_screen.ButtonHeld(); }, kDeadline))
                    << "the left button is held along the path, at " << x << "," << y;
            }
            ASSERT_TRUE(Play({"4 up"}));
            drawn = yoreltest::WaitFor(
                [&] { return notebooktest::WindowTitle(window).find("lesson.ink* - ") == 0; }, std::chrono::seconds(10));
        }
        ASSERT_TRUE(drawn) << notebooktest::WindowTitle(window);
        // Drawn where the pen went (once painted); page white 40 pixels
        // across the path. The probes read the test's own picture (copies of
        // the test running at once share the build folder); a copy is kept
        // there.
        const std::string shot = m_installation.Dir() + "/tray_notebook_bar_stroke.png";
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                return ShootTo(shot) &&
                       notebooktest::Luma(notebooktest::PicturePixel(shot, path[10].first, path[10].second)) < 64;
            },
            kDeadline));
        EXPECT_EQ(std::system(("cp '" + shot + "' '" YWS_SCREENSHOT_DIR "/tray_notebook_bar_stroke.png'").c_str()), 0);
        for (const auto& [x, y] : path)
            EXPECT_LT(notebooktest::Luma(notebooktest::PicturePixel(shot, x, y)), 64) << x << "," << y;
        EXPECT_EQ(notebooktest::PicturePixel(shot, path[10].first - 19, path[10].second + 35), 0xFFFFFF);
        EXPECT_EQ(std::system("xdotool key ctrl+s"), 0);
        ASSERT_TRUE(yoreltest::WaitFor(
            [&] { return notebooktest::WindowTitle(window).find("lesson.ink - ") == 0; }, kDeadline));
        EXPECT_EQ(std::system("xdotool key ctrl+q"), 0);
        EXPECT_EQ(notebook.WaitExit(std::chrono::seconds(30)), 0);
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);

    const std::string page = notebooktest::Output("unzip -p '" + lesson + "' 'pages/*.xml'");
    size_t strokes = 0;
    for (size_t at = page.find("T=\"stroke\""); at != std::string::npos; at = page.find("T=\"stroke\"", at + 1))
        ++strokes;
    EXPECT_EQ(strokes, 1u) << page;
    const size_t points = page.find("PTS=\"");
    ASSERT_NE(points, std::string::npos) << page;
    const int count = std::atoi(page.c_str() + page.find(' ', points) + 1);
    EXPECT_GE(count, 15) << page;
    EXPECT_LE(count, 40) << page;
}

// A person with two monitors: Return takes the targets to the other one and
// back, and the bar calibrated on the second monitor drives the pointer
// there. The monitors are the X server's own (RandR), as GDK reads them.
TEST_F(TrayInteractive, ReturnTakesTheTargetsToTheOtherMonitorWhereTheBarIsThenCalibrated)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(m_screen.SplitIntoTwoMonitors());
    struct Join
    {
        const Screen& screen;
        ~Join() { screen.JoinMonitors(); }
    } join{m_screen};
    const int half = m_screen.Width() / 2;
    // No monitor chosen yet: the targets open where the pointer is.
    m_screen.MovePointer(100, 100);
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray(Tray().c_str(), {});
        ProcessPeer client(INTERACTIVE_PEER, {home});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
        ASSERT_TRUE(Calibrate(client));
        const size_t mark = client.LineCount();
        // Full screen on the primary monitor, the left one.
        ASSERT_TRUE(TargetShownAt(kFirstTarget, kFirstTarget));
        EXPECT_TRUE(TargetGoneFrom(half + kFirstTarget, kFirstTarget)) << "the right monitor is bare";

        // Return: the first target on the right monitor, none left.
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Return"), 0);
        ASSERT_TRUE(TargetShownAt(half + kFirstTarget, kFirstTarget));
        EXPECT_TRUE(TargetGoneFrom(kFirstTarget, kFirstTarget)) << "the window left the primary monitor";
        EXPECT_TRUE(Shoot("tray_calibration_second_monitor.png"));
        // Again: back on the left one, and once more to the right.
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Return"), 0);
        ASSERT_TRUE(TargetShownAt(kFirstTarget, kFirstTarget));
        EXPECT_TRUE(TargetGoneFrom(half + kFirstTarget, kFirstTarget));
        ASSERT_EQ(std::system("xdotool key --clearmodifiers Return"), 0);
        ASSERT_TRUE(TargetShownAt(half + kFirstTarget, kFirstTarget));
        EXPECT_EQ(client.CountLines("notify 1 2", mark), 0u) << "Return does not cancel";

        // The nine targets of the right monitor, tapped on the bar.
        ASSERT_TRUE(TapTargets(half, half));
        ASSERT_FALSE(client.WaitLine("notify 1 1", mark, kDeadline).empty()) << "the calibration completed";
        // A pen held on the right monitor lands where it is.
        ExpectHeldPensLand({{half + 100, 100}, {half + 300, 500}, {m_screen.Width() - 20, 740}});
        if (HasFatalFailure())
            return;
        EXPECT_EQ(client.Quit(), 0);
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}

// A plain board of the capture tests (product 3, 1000 x 500 units, one pen)
// made and replayed in the tray by the replay plug-in, with no bar plugged:
// its nine taps calibrate, and its pen then lands where it is.
TEST_F(TrayInteractive, AReplayedBoardCalibratesInTheTrayAndItsPenLandsWhereItIs)
{
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::string boards = std::string(home) + "/boards";
    ASSERT_EQ(0, ::mkdir(boards.c_str(), 0700));
    ::setenv("REPLAY_BOARD_DIR", boards.c_str(), 1);
    struct Unset
    {
        ~Unset() { ::unsetenv("REPLAY_BOARD_DIR"); }
    } unset;
    ASSERT_EQ(0, ::symlink(REPLAY_BOARD_PLUGIN, (m_installation.Dir() + "/system/capture_replay_board.so").c_str()));
    PlugBar(false);
    const capturetest::ReplayBoardFolder replay(boards);
    const auto ask = [&](const std::string& command) { return replay.Ask(command, kDeadline); };
    // Screen pixels to board units: 1024 x 768 onto 921.6 x 460.8.
    const auto unit = [](int x, int y) { return std::to_string(x * 0.9) + " " + std::to_string(y * 0.6); };
    // The board's pen (0) with its tip pressed (buttons 2).
    const auto press = [&](int x, int y, int samples, bool lift) {
        std::string strokes = "down " + unit(x, y) + " 0 2;";
        for (int i = 0; i < samples; ++i)
            strokes += "move " + unit(x, y) + " 0 2;";
        if (lift)
            strokes += "up " + unit(x, y) + ";";
        return ask("play 21 " + strokes) == "played 21";
    };
    yoreltest::AdoptedPrograms adopted;
    {
        ProcessPeer tray(Tray().c_str(), {});
        ProcessPeer client(INTERACTIVE_PEER, {home});
        ASSERT_EQ(client.WaitLine("ready", 0, kDeadline), "ready");
        ASSERT_EQ(ask("board 3 21 0"), "board 21");
        ASSERT_TRUE(Calibrate(client));
        const size_t mark = client.LineCount();
        for (const auto& [x, y] : Targets(m_screen.Width(), m_screen.Height()))
        {
            ASSERT_TRUE(TargetShownAt(x, y)) << x << "," << y;
            ASSERT_TRUE(press(x, y, 6, true)) << x << "," << y;
        }
        ASSERT_FALSE(client.WaitLine("notify 1 1", mark, kDeadline).empty()) << "the calibration completed";
        // The pen held down on the board: the pointer where it is, the left
        // button held; lifted, the button goes.
        const std::pair<int, int> points[] = {{600, 200}, {100, 650}, {512, 384}};
        for (const auto& [x, y] : points)
        {
            ASSERT_TRUE(press(x, y, 2, false));
            EXPECT_TRUE(PointerAt(x, y)) << x << "," << y << " gave " << m_screen.Pointer().first << ","
                                         << m_screen.Pointer().second;
            EXPECT_TRUE(yoreltest::WaitFor([&] { return m_screen.ButtonHeld(); }, kDeadline));
            ASSERT_EQ(ask("play 21 up " + unit(x, y) + ";"), "played 21");
            EXPECT_TRUE(yoreltest::WaitFor([&] { return !m_screen.ButtonHeld(); }, kDeadline));
        }
        EXPECT_EQ(client.Quit(), 0);
        ShutDown(tray);
    }
    EXPECT_EQ(servicetest::EndStrays(adopted), 0);
}
} // namespace
