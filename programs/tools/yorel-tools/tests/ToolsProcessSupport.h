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

// Where the picture shows in the image (its top left corner); x -1 when it
// does not show there. Only the picture's opaque pixels are compared: where
// it is see-through the button shows its own ground, lighter or darker as
// the button is checked or not. One pixel in fifty may be off.
struct Found
{
    int x = -1, y = -1;
};

inline Found FindPicture(const std::string& image, const std::string& picture)
{
    Found found;
    GdkPixbuf* shot = gdk_pixbuf_new_from_file(image.c_str(), nullptr);
    GdkPixbuf* mark = gdk_pixbuf_new_from_file(picture.c_str(), nullptr);
    struct Pixel
    {
        int x, y;
        const guchar* rgb;
    };
    std::vector<Pixel> opaque;
    if (shot != nullptr && mark != nullptr && gdk_pixbuf_get_bits_per_sample(shot) == 8 &&
        gdk_pixbuf_get_bits_per_sample(mark) == 8)
    {
        const int markChannels = gdk_pixbuf_get_n_channels(mark);
        const bool alpha = gdk_pixbuf_get_has_alpha(mark) != FALSE;
        for (int y = 0; y < gdk_pixbuf_get_height(mark); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(mark); ++x)
            {
                const guchar* at = gdk_pixbuf_get_pixels(mark) + y * gdk_pixbuf_get_rowstride(mark) + x * markChannels;
                if (!alpha || at[3] == 255)
                    opaque.push_back(Pixel{x, y, at});
            }
    }
    if (!opaque.empty())
    {
        const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
        const guchar* pixels = gdk_pixbuf_get_pixels(shot);
        const size_t allowed = opaque.size() / 50;
        for (int y = 0; found.x < 0 && y + gdk_pixbuf_get_height(mark) <= gdk_pixbuf_get_height(shot); ++y)
            for (int x = 0; found.x < 0 && x + gdk_pixbuf_get_width(mark) <= gdk_pixbuf_get_width(shot); ++x)
            {
                size_t off = 0;
                for (size_t i = 0; i < opaque.size() && off <= allowed; ++i)
                {
                    const guchar* seen = pixels + (y + opaque[i].y) * stride + (x + opaque[i].x) * channels;
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(static_cast<int>(seen[c]) - static_cast<int>(opaque[i].rgb[c])) > 16)
                        {
                            ++off;
                            break;
                        }
                }
                if (off <= allowed)
                    found = Found{x, y};
            }
    }
    if (shot != nullptr)
        g_object_unref(shot);
    if (mark != nullptr)
        g_object_unref(mark);
    return found;
}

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
