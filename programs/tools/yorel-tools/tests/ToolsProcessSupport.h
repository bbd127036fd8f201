// What the tests of the tools program as a process share: its toolboxes
// found on the screen as a person sees them (by title, where they are, the
// buttons' pictures in a screenshot), clicks and drags with xdotool, and a
// window manager's close request.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "NotebookTestSupport.h"
#include "ScreenPictures.h"
#include "YOSPrivateFolder.h"

namespace toolstest
{
using notebooktest::Output;

using notebooktest::VisibleWindows;

inline std::vector<std::string> Toolboxes()
{
    return VisibleWindows("Toolbox");
}

struct Geometry
{
    int x = -1, y = -1, width = 0, height = 0;
    bool operator==(const Geometry& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

inline Geometry GeometryOf(const std::string& window)
{
    Geometry geometry;
    const std::string shell = Output("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    const auto value = [&](const char* key) {
        const size_t at = shell.find(key);
        return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + std::string(key).size());
    };
    geometry.x = value("X=");
    geometry.y = value("Y=");
    geometry.width = value("WIDTH=");
    geometry.height = value("HEIGHT=");
    return geometry;
}

// A screenshot of the whole screen, and the part of it a window covers.
inline bool Screenshot(const std::string& file)
{
    return std::system(("import -window root " + file + " 2>/dev/null").c_str()) == 0;
}

inline bool Crop(const std::string& from, const Geometry& part, const std::string& to)
{
    return std::system(("convert " + from + " -crop " + std::to_string(part.width) + "x" +
                        std::to_string(part.height) + "+" + std::to_string(part.x) + "+" + std::to_string(part.y) +
                        " +repage " + to + " 2>/dev/null")
                           .c_str()) == 0;
}

using yoreltest::FindPicture;
using yoreltest::Found;

// A window manager's close request to the window (its close button).
inline bool AskToClose(const std::string& window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(std::strtoul(window.c_str(), nullptr, 10));
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0;
}

// Whether a system program holds the bus's port file of the HOME (it
// keeps a write lock on it while its bus runs).
inline bool BusRuns()
{
    const char* home = std::getenv("HOME");
    return YOSIsFileWriteLocked((std::string(home != nullptr ? home : "/tmp") + "/.yorel/msgbus-lock").c_str());
}

inline bool ClickAt(int x, int y)
{
    return std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                        " sleep 0.1 click 1 sleep 0.1 mousemove 1000 10")
                           .c_str()) == 0;
}
} // namespace toolstest
