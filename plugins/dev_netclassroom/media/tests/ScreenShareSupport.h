// A 1920 x 1080 X server of the test's own with the window system on it, a
// plain X client that draws there, and the frame body's source bound to the
// window system's monitor and capture.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "WindowTestSupport.h"
#include "XvfbProcess.h"
#include "WindowSystemSource.h"
#include "YMSScreenFrame.h"

// After the core's headers: Xlib's macros would rename their words.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace screenshare
{
using mediatest::WindowSystemSource;

// Starts the server before the window system comes up on it.
class Environment : public yoreltest::WindowSystemEnvironment
{
public:
    explicit Environment(std::string screen) : yoreltest::WindowSystemEnvironment(true), m_screen(std::move(screen)) {}
    void SetUp() override
    {
        m_server = yoreltest::StartXvfb({"-screen", "0", m_screen});
        ASSERT_GE(m_server.display, 0) << "no X server";
        setenv("DISPLAY", (":" + std::to_string(m_server.display)).c_str(), 1);
        yoreltest::WindowSystemEnvironment::SetUp();
    }
    void TearDown() override
    {
        yoreltest::WindowSystemEnvironment::TearDown();
        yoreltest::StopXvfb(m_server.pid);
    }

private:
    std::string m_screen;
    yoreltest::XvfbProcess m_server;
};

// A client of the server of its own that draws: the root's background and
// plain windows (no window manager: they sit where they are put).
class Painter
{
public:
    Painter() : m_pDisplay(XOpenDisplay(nullptr)) {}
    ~Painter()
    {
        if (m_pDisplay != nullptr)
            XCloseDisplay(m_pDisplay);
    }
    bool Ok() const { return m_pDisplay != nullptr; }

    // The test card over the whole root window.
    void Background(int w, int h)
    {
        const int screen = DefaultScreen(m_pDisplay);
        const Window root = RootWindow(m_pDisplay, screen);
        std::vector<uint32_t> card = mediatest::TestCard(w, h);
        Pixmap pixmap =
            XCreatePixmap(m_pDisplay, root, unsigned(w), unsigned(h), unsigned(DefaultDepth(m_pDisplay, screen)));
        XImage* image =
            XCreateImage(m_pDisplay, DefaultVisual(m_pDisplay, screen), unsigned(DefaultDepth(m_pDisplay, screen)),
                         ZPixmap, 0, reinterpret_cast<char*>(card.data()), unsigned(w), unsigned(h), 32, w * 4);
        GC gc = XCreateGC(m_pDisplay, pixmap, 0, nullptr);
        XPutImage(m_pDisplay, pixmap, gc, image, 0, 0, 0, 0, unsigned(w), unsigned(h));
        image->data = nullptr;
        XDestroyImage(image);
        XFreeGC(m_pDisplay, gc);
        XSetWindowBackgroundPixmap(m_pDisplay, root, pixmap);
        XClearWindow(m_pDisplay, root);
        XFreePixmap(m_pDisplay, pixmap);
        XSync(m_pDisplay, False);
    }

    // A plain window of one colour, shown.
    Window Square(int x, int y, int side, uint32_t colour)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = colour & 0xFFFFFF;
        const Window window = XCreateWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), x, y, unsigned(side),
                                            unsigned(side), 0, CopyFromParent, InputOutput, CopyFromParent,
                                            CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(m_pDisplay, window);
        XSync(m_pDisplay, False);
        return window;
    }
    void Move(Window window, int x, int y)
    {
        XMoveWindow(m_pDisplay, window, x, y);
        XSync(m_pDisplay, False);
    }

private:
    Display* m_pDisplay;
};

// The screen's pixel at (x, y) through the capture, 0 when it fails.
inline uint32_t PixelAt(int x, int y)
{
    uint32_t pixel = 0;
    g_oWindowSystem->CaptureScreenPixels(float(x), float(y), float(x + 1), float(y + 1), &pixel);
    return pixel;
}
} // namespace screenshare
