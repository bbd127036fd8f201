// The staged system program with the fake USB library found first: the
// tablet is claimed by the tray's tablet module; its hot keys change the
// tool of a program holding the editor tools and start, toggle or close
// stand-ins of the desktop programs; with the tools program running, the
// toolbox shows the tool a hot key chose; and on an X server of 1920 x
// 1080 the pen moves and clicks the pointer, double-clicks, and lets go of
// its button when the tablet is pulled out mid-stroke.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "FakeUsb.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "ToolsProcessSupport.h"
#include "YorelTestSupport.h"

namespace
{
using yoreltest::ProcessPeer;
using yoreltest::TestInstallation;

constexpr std::chrono::seconds kDeadline(90);
const char* const kStandIns[] = {"notebook", "tools", "texttools", "markup", "spotlight", "reveal", "recorder"};

// The tray, the fake tablets and what they need: the fake library first on
// the library path, the tablet plugged in before the tray starts.
class TrayTablets : public notebooktest::NotebookHomeTest
{
protected:
    void SetUp() override
    {
        NotebookHomeTest::SetUp();
        usb = std::make_unique<tablettest::FakeUsb>(m_home + "/usb");
        const char* path = std::getenv("LD_LIBRARY_PATH");
        m_savedPath = path != nullptr ? path : "";
        ::setenv("LD_LIBRARY_PATH", (std::string(FAKE_USB_DIR) + (path != nullptr ? ":" + m_savedPath : "")).c_str(),
                 1);
        usb->Plug("004");
    }
    void TearDown() override
    {
        ::unsetenv("APP_PEER_LAUNCHED_AS");
        if (m_savedPath.empty())
            ::unsetenv("LD_LIBRARY_PATH");
        else
            ::setenv("LD_LIBRARY_PATH", m_savedPath.c_str(), 1);
        usb.reset();
        NotebookHomeTest::TearDown();
    }
    // The tray, once its tablet module has claimed the tablet.
    std::unique_ptr<ProcessPeer> StartTray(TestInstallation& installation)
    {
        std::unique_ptr<ProcessPeer> tray(new ProcessPeer((installation.Dir() + "/yorel-tray").c_str(), {}));
        EXPECT_TRUE(yoreltest::WaitFor([] { return toolstest::BusRuns(); }, kDeadline)) << "no bus";
        EXPECT_TRUE(yoreltest::WaitFor([&] { return usb->Count("claim 001/004") == 1; }, kDeadline))
            << "the tray's tablet module did not claim the tablet";
        return tray;
    }
    // The tray ends as asked, taking its tablet module down: the tablet is
    // reset and closed.
    void EndTray(ProcessPeer& tray)
    {
        ASSERT_TRUE(tray.Signal(SIGUSR1));
        EXPECT_EQ(tray.WaitExit(kDeadline), 0);
        EXPECT_EQ(usb->Count("close 001/004"), 1u);
    }
    // Links to app_peer that run as the desktop programs, in place of the
    // staged ones of the same names.
    void InstallStandIns(TestInstallation& installation)
    {
        std::string launched;
        for (const char* name : kStandIns)
        {
            const std::string program = std::string(name) + "_peer";
            ::unlink((installation.AppsDir() + "/yorel-" + name + ".ymf").c_str());
            ASSERT_EQ(::symlink(APP_PEER, (installation.Dir() + "/" + program).c_str()), 0);
            yoreltest::WriteZip(installation.AppsDir() + "/" + program + ".ymf",
                                {{L"manifest.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<APPLICATION SYSNAME=\"bus:" +
                                                       std::string(name) + "\" NAME=\"" + name +
                                                       "\" TARGET=\"%SYSTEM_OS%::" + program +
                                                       "\" SYSINSTANCE=\"yes\"></APPLICATION>"}});
            launched += (launched.empty() ? "" : ",") + program + "=bus:" + name;
        }
        ::setenv("APP_PEER_LAUNCHED_AS", launched.c_str(), 1);
    }
    // The stand-ins' notes: "<pid> as <sysname>", "<pid> argument <text>",
    // "<pid> command <text>".
    std::vector<std::string> Notes() const
    {
        std::ifstream log(m_home + "/launches.log");
        std::vector<std::string> notes;
        for (std::string line; std::getline(log, line);)
            notes.push_back(line);
        return notes;
    }
    std::string PidOf(const std::string& sysName) const
    {
        for (const std::string& note : Notes())
            if (note.size() > sysName.size() + 4 && note.compare(note.size() - sysName.size() - 4, std::string::npos,
                                                                 " as " + sysName) == 0)
                return note.substr(0, note.find(' '));
        return std::string();
    }
    // What the stand-in was handed: its arguments and later command words.
    std::vector<std::string> HandedTo(const std::string& sysName) const
    {
        std::vector<std::string> handed;
        const std::string pid = PidOf(sysName);
        for (const std::string& note : Notes())
            for (const char* kind : {" argument ", " command "})
                if (!pid.empty() && note.rfind(pid + kind, 0) == 0)
                    handed.push_back(note.substr(pid.size() + std::string(kind).size()));
        return handed;
    }
    void EndStandIns()
    {
        for (const char* name : kStandIns)
        {
            const std::string pid = PidOf(std::string("bus:") + name);
            if (!pid.empty())
                yoreltest::SignalOwnProcess(std::atoi(pid.c_str()), SIGTERM);
        }
    }
    // A hot key pressed and let go.
    void HotKey(int code)
    {
        char press[32], release[32];
        std::snprintf(press, sizeof(press), "05 04 00 %02x", code);
        std::snprintf(release, sizeof(release), "05 00 00 %02x", code);
        usb->Send("004", press);
        usb->Send("004", release);
    }

    std::unique_ptr<tablettest::FakeUsb> usb;

private:
    std::string m_savedPath;
};

// The program holding the editor tools, as the notebook holds them.
class ToolHolder
{
public:
    ToolHolder() : m_peer(TOOLBOX_PEER, {})
    {
        EXPECT_FALSE(m_peer.WaitLine("ready ", 0, std::chrono::seconds(120)).empty());
    }
    ~ToolHolder() { m_peer.Command("quit"); }
    std::string Tool()
    {
        const size_t from = m_peer.LineCount();
        m_peer.Command("gettool");
        return m_peer.WaitLine("tool ", from, kDeadline);
    }
    bool Becomes(const std::string& tool)
    {
        return yoreltest::WaitFor([&] { return Tool() == "tool " + tool; }, kDeadline);
    }

private:
    ProcessPeer m_peer;
};

// The sum of the pixel's red, green and blue; -1 when unread.
int Brightness(const std::string& image, int x, int y)
{
    GdkPixbuf* pixels = gdk_pixbuf_new_from_file(image.c_str(), nullptr);
    int sum = -1;
    if (pixels != nullptr && x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(pixels) &&
        y < gdk_pixbuf_get_height(pixels))
    {
        const guchar* at = gdk_pixbuf_get_pixels(pixels) + y * gdk_pixbuf_get_rowstride(pixels) +
                           x * gdk_pixbuf_get_n_channels(pixels);
        sum = at[0] + at[1] + at[2];
    }
    if (pixels != nullptr)
        g_object_unref(pixels);
    return sum;
}

TEST_F(TrayTablets, HotKeysChangeTheToolAndStartToggleAndCloseThePrograms)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        InstallStandIns(installation);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation);
        ToolHolder tools;
        // Codes 7 and 8 are the eraser's button, 3 the pen's, 5 the
        // highlighter's, 1 the selection's. Each changes the tool the one
        // before chose: a tool set here as well could cross the tray's change
        // on the bus.
        ASSERT_NE(tools.Tool(), "tool 100001");
        const std::vector<std::pair<int, std::string>> cases = {
            {7, "100001"}, {3, "10001"}, {8, "100001"}, {5, "10002"}, {1, "200001"}};
        for (const auto& entry : cases)
        {
            HotKey(entry.first);
            EXPECT_TRUE(tools.Becomes(entry.second)) << "code " << entry.first;
        }
        // 5, then 9 while 5 is held, then both let go: nothing is posted, so
        // the selection stays; the next hot key after them still works.
        usb->Send("004", "05 04 00 05");
        usb->Send("004", "05 04 00 09");
        usb->Send("004", "05 00 00 09");
        usb->Send("004", "05 00 00 05");
        HotKey(28);
        ASSERT_TRUE(yoreltest::WaitFor([&] { return !PidOf("bus:notebook").empty(); }, kDeadline));
        EXPECT_EQ(tools.Tool(), "tool 200001");
        // Button 13 started the notebook without a command line.
        EXPECT_TRUE(HandedTo("bus:notebook").empty());

        // Button 10 toggles the text tools, button 14 closes the tools
        // program: the tray starts each with its word, which a running copy
        // of the real program takes over through its single-instance FIFO.
        for (const auto& [code, sysName, word] : {std::make_tuple(21, "bus:texttools", "<TOGGLE>"),
                                                  std::make_tuple(29, "bus:tools", "<CLOSE>")})
        {
            HotKey(code);
            EXPECT_TRUE(yoreltest::WaitFor(
                [&, sysName = sysName, word = word] { return HandedTo(sysName) == std::vector<std::string>{word}; },
                kDeadline))
                << sysName << " " << ::testing::PrintToString(Notes());
        }
        // Reports the tablet does not send, and other strings, leave the
        // tray running.
        for (const char* odd : {"ff ff ff ff ff ff ff ff", "05", "10 01", "0d 00 00 99", "00"})
            usb->Send("004", odd);
        HotKey(7);
        EXPECT_TRUE(tools.Becomes("100001"));
        EndTray(*tray);
        EndStandIns();
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

TEST_F(TrayTablets, TheToolboxShowsThePenAHotKeyChose)
{
    yoreltest::AdoptedPrograms adopted;
    {
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation);
        ToolHolder tools;
        HotKey(1);
        ASSERT_TRUE(tools.Becomes("200001"));
        ProcessPeer toolbox((installation.Dir() + "/yorel-tools").c_str(), {});
        std::vector<std::string> shown;
        ASSERT_TRUE(yoreltest::WaitFor([&] { return (shown = toolstest::Toolboxes()).size() == 1; }, kDeadline));
        // Button 1 (codes 3 and 4): the pen.
        HotKey(4);
        ASSERT_TRUE(tools.Becomes("10001"));
        ::mkdir(TABLET_SCREENSHOTS, 0755);
        const std::string shot = std::string(TABLET_SCREENSHOTS) + "/tablet_toolbox_pen.png";
        const std::string crop = std::string(TABLET_SCREENSHOTS) + "/tablet_toolbox_pen_toolbox.png";
        const std::string pen = std::string(TOOLS_IMAGES) + "/ink_pen.png";
        toolstest::Found found;
        const toolstest::Geometry geometry = toolstest::GeometryOf(shown[0]);
        EXPECT_TRUE(yoreltest::WaitFor(
            [&] {
                found = toolstest::Screenshot(shot) && toolstest::Crop(shot, geometry, crop)
                            ? toolstest::FindPicture(crop, pen)
                            : toolstest::Found{};
                return found.x >= 0;
            },
            kDeadline))
            << "the toolbox does not show the pen's picture";
        // Checked: the pen's button is shaded where the selection's, beside
        // it, shows the toolbox's own background.
        const toolstest::Found selection = toolstest::FindPicture(crop, std::string(TOOLS_IMAGES) + "/select.png");
        ASSERT_GE(selection.x, 0);
        EXPECT_LT(Brightness(crop, found.x - 3, found.y + 16) + 30, Brightness(crop, selection.x - 3, selection.y + 16));
        EndTray(*tray);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}

struct PointerState
{
    int x = -1;
    int y = -1;
    unsigned mask = 0;
};

// A window under the screen's centre recording the button events it gets,
// and the pointer read back from the server.
class ClickTarget
{
public:
    ClickTarget() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display == nullptr)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 660, 340, 600, 400, 0, 0, 0xFFFFFF);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(m_display, m_window, CWOverrideRedirect, &attributes);
        XSelectInput(m_display, m_window, ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | StructureNotifyMask);
        XMapRaised(m_display, m_window);
        for (XEvent event;;)
        {
            XNextEvent(m_display, &event);
            if (event.type == MapNotify)
                break;
        }
    }
    ~ClickTarget()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    bool IsOpen() const { return m_display != nullptr; }
    int Width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    PointerState Pointer()
    {
        PointerState out;
        Window root = 0, child = 0;
        int wx = 0, wy = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &out.x, &out.y, &wx, &wy, &out.mask);
        return out;
    }
    bool PointerBecomes(const std::function<bool(const PointerState&)>& wanted)
    {
        return yoreltest::WaitFor([&] { return wanted(Pointer()); }, kDeadline);
    }
    // The window's events so far: "press 1 300 200", "release 1 ...", "drag 312 200".
    std::vector<std::string> Events()
    {
        while (XPending(m_display) > 0)
        {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == ButtonPress || event.type == ButtonRelease)
                m_events.push_back(std::string(event.type == ButtonPress ? "press " : "release ") +
                                   std::to_string(event.xbutton.button) + " " + std::to_string(event.xbutton.x) + " " +
                                   std::to_string(event.xbutton.y));
            else if (event.type == MotionNotify && (event.xmotion.state & Button1Mask) != 0)
            {
                // The injection moves to the point before each button: a
                // motion that goes nowhere is no drag.
                const std::string at = std::to_string(event.xmotion.x) + " " + std::to_string(event.xmotion.y);
                if (m_events.empty() || m_events.back().compare(m_events.back().size() - at.size(), at.size(), at) != 0)
                    m_events.push_back("drag " + at);
            }
        }
        return m_events;
    }
    bool EventsBecome(const std::vector<std::string>& wanted)
    {
        return yoreltest::WaitFor([&] { return Events() == wanted; }, kDeadline);
    }
    void Forget()
    {
        Events();
        m_events.clear();
    }

private:
    Display* m_display;
    Window m_window = 0;
    std::vector<std::string> m_events;
};
#define EXPECT_POINTER(target, condition)                                                                        \
    EXPECT_TRUE(target.PointerBecomes([&](const PointerState& p) { return condition; })) << #condition

TEST_F(TrayTablets, ThePenMovesAndClicksThePointerAndLetsGoWhenPulledOut)
{
    yoreltest::AdoptedPrograms adopted;
    {
        notebooktest::OwnXServer screen(1920, 1080);
        TestInstallation installation(yoreltest::SystemProgram::Staged);
        std::unique_ptr<ProcessPeer> tray = StartTray(installation);
        ClickTarget target;
        ASSERT_TRUE(target.IsOpen());
        ASSERT_EQ(target.Width(), 1920);
        // Tip down at the middle of the tablet: the middle of the screen,
        // (300, 200) in the window.
        usb->Send("004", "10 01 40 1f 70 17");
        EXPECT_POINTER(target, p.x == 960 && p.y == 540 && (p.mask & Button1Mask) != 0);
        // Moved with the tip down: a drag; lifted: released.
        usb->Send("004", "10 01 a4 1f 70 17");
        EXPECT_POINTER(target, p.x == 972 && p.y == 540 && (p.mask & Button1Mask) != 0);
        usb->Send("004", "10 00 a4 1f 70 17");
        EXPECT_POINTER(target, (p.mask & Button1Mask) == 0);
        EXPECT_TRUE(target.EventsBecome({"press 1 300 200", "drag 312 200", "release 1 312 200"}))
            << ::testing::PrintToString(target.Events());
        target.Forget();

        // Tip and barrel from no buttons: one double click, then nothing
        // while both stay pressed.
        usb->Send("004", "10 03 40 1f 70 17");
        usb->Send("004", "10 03 40 1f 70 17");
        usb->Send("004", "10 03 40 1f d4 17");
        EXPECT_TRUE(target.EventsBecome({"press 1 300 200", "release 1 300 200", "press 1 300 200",
                                         "release 1 300 200"}))
            << ::testing::PrintToString(target.Events());
        usb->Send("004", "10 00 40 1f 70 17");
        EXPECT_POINTER(target, p.x == 960 && p.y == 540);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(target.Events().size(), 4u);
        target.Forget();

        // Pulled out mid-stroke: the button is let go.
        usb->Send("004", "10 01 40 1f 70 17");
        EXPECT_POINTER(target, (p.mask & Button1Mask) != 0);
        usb->Unplug("004");
        EXPECT_POINTER(target, (p.mask & Button1Mask) == 0);
        EXPECT_TRUE(target.EventsBecome({"press 1 300 200", "release 1 300 200"}));
        EXPECT_TRUE(yoreltest::WaitFor([&] { return usb->Count("close 001/004") == 1; }, kDeadline));
        ASSERT_TRUE(tray->Signal(SIGUSR1));
        EXPECT_EQ(tray->WaitExit(kDeadline), 0);
    }
    EXPECT_TRUE(adopted.EndAll([](pid_t pid) { ::kill(pid, SIGTERM); }));
}
} // namespace
