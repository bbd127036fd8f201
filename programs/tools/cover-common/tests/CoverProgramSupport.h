// What the tests of the two cover programs as processes share: a home, a
// temporary folder (the lock's) and an X server of 1920 x 1080 of each
// test's own, the staged programs in a temporary installation, the cover
// window found as a person sees it, its X shape read back, root-window
// pixels and the pointer driven through xdotool.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "TestInstallation.h"
#include "YorelTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace covertest
{
using yoreltest::ProcessPeer;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The command's output without its last line end.
inline std::string Shell(const std::string& command)
{
    std::string out = notebooktest::Output(command);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// A person's pointer: xdotool's own pauses pace the hand between steps.
inline bool Xdotool(const std::string& steps)
{
    return std::system(("xdotool " + steps + " 2>/dev/null").c_str()) == 0;
}

// Each test: its own home, temporary folder, X server and installation.
class CoverProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedHome = std::getenv("HOME");
        m_home = m_savedHome + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(m_home.c_str(), 0700);
        ::setenv("HOME", m_home.c_str(), 1);
        m_tmp = m_home + "/tmp";
        ::mkdir(m_tmp.c_str(), 0700);
        ::setenv("TMPDIR", m_tmp.c_str(), 1);
        m_server = std::make_unique<notebooktest::OwnXServer>(kWidth, kHeight);
        ASSERT_TRUE(m_server->Running());
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        m_installation = std::make_unique<yoreltest::TestInstallation>();
    }
    void TearDown() override
    {
        m_installation.reset();
        if (m_display != nullptr)
            XCloseDisplay(m_display);
        m_server.reset();
        ::unsetenv("TMPDIR");
        ::setenv("HOME", m_savedHome.c_str(), 1);
    }

    std::string Program(const char* name) const { return m_installation->Dir() + "/" + name; }
    std::string LockPath() const { return m_tmp + "/24C8E150-C863-479b-8B3E-E3AB77357114"; }
    std::string Screenshots() const
    {
        ::mkdir(COVER_SCREENSHOT_DIR, 0755);
        return COVER_SCREENSHOT_DIR;
    }
    void Screenshot(const std::string& name) const
    {
        EXPECT_EQ(std::system(("import -window root " + Screenshots() + "/" + name + ".png 2>/dev/null").c_str()), 0);
    }

    // The program's visible top-level window; 0 when none shows.
    Window CoverOf(const char* program) const
    {
        const std::string found =
            Shell(std::string("xdotool search --onlyvisible --name '^") + program + "$' 2>/dev/null | head -n1");
        return static_cast<Window>(std::strtoul(found.c_str(), nullptr, 10));
    }
    Window WaitCover(const char* program) const
    {
        Window window = 0;
        yoreltest::WaitFor([&] { return (window = CoverOf(program)) != 0 && Size(window) == kWidth * kHeight; },
                           std::chrono::seconds(90));
        return window;
    }
    long Size(Window window) const
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(m_display, window, &attributes) == 0)
            return 0;
        return static_cast<long>(attributes.width) * attributes.height;
    }

    // How many top-level windows show, popup menus included.
    int Showing() const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        int showing = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) == 0)
            return 0;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                ++showing;
        }
        if (children != nullptr)
            XFree(children);
        return showing;
    }

    // Which pixels of the window its bounding shape holds, row by row.
    std::vector<bool> ShapeOf(Window window) const
    {
        std::vector<bool> inside(static_cast<size_t>(kWidth) * kHeight, false);
        int count = 0, ordering = 0;
        XSync(m_display, False);
        XRectangle* rectangles = XShapeGetRectangles(m_display, window, ShapeBounding, &count, &ordering);
        for (int i = 0; i < count; ++i)
            for (int y = std::max(0, static_cast<int>(rectangles[i].y));
                 y < std::min(kHeight, rectangles[i].y + static_cast<int>(rectangles[i].height)); ++y)
                for (int x = std::max(0, static_cast<int>(rectangles[i].x));
                     x < std::min(kWidth, rectangles[i].x + static_cast<int>(rectangles[i].width)); ++x)
                    inside[static_cast<size_t>(y) * kWidth + x] = true;
        if (rectangles != nullptr)
            XFree(rectangles);
        return inside;
    }
    // The number of pixels of the screen the shape leaves out.
    static long Missing(const std::vector<bool>& shape)
    {
        long missing = 0;
        for (bool in : shape)
            missing += in ? 0 : 1;
        return missing;
    }
    static bool In(const std::vector<bool>& shape, int x, int y)
    {
        return shape[static_cast<size_t>(y) * kWidth + x];
    }

    // The colour the screen shows at the point, 0xRRGGBB.
    unsigned long Pixel(int x, int y) const
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0xFFFFFFFF;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    bool WaitPixel(int x, int y, unsigned long colour) const
    {
        return yoreltest::WaitFor([&] { return Pixel(x, y) == colour; }, std::chrono::seconds(30));
    }

    // A window of the test below the cover, painted in one colour, that
    // tells whether a click reached it.
    Window Backdrop(unsigned long colour)
    {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = colour;
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask | ExposureMask;
        const Window window =
            XCreateWindow(m_display, DefaultRootWindow(m_display), 0, 0, kWidth, kHeight, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
        XMapWindow(m_display, window);
        XSync(m_display, False);
        return window;
    }
    // Whether a button press reached the window (events read on the way).
    bool Pressed(Window window) const
    {
        return yoreltest::WaitFor(
            [&] {
                XSync(m_display, False);
                XEvent event;
                while (XCheckWindowEvent(m_display, window, ButtonPressMask, &event))
                    return true;
                return false;
            },
            std::chrono::seconds(20));
    }

    std::string m_savedHome;
    std::string m_home;
    std::string m_tmp;
    std::unique_ptr<notebooktest::OwnXServer> m_server;
    Display* m_display = nullptr;
    std::unique_ptr<yoreltest::TestInstallation> m_installation;
};
} // namespace covertest
