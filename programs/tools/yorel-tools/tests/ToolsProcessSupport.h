// What the tests of the tools program as a process share: its toolboxes
// found on the screen as a person sees them (by title, where they are, the
// buttons' pictures and drop-down arrows in a screenshot, the menu shown),
// clicks and drags with xdotool, and a window manager's close request.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "NotebookTestSupport.h"
#include "PopupMenus.h"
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
// Where a button's drop-down arrow shows: the first dark pixels right of
// the picture in the screenshot of the window, within the button's width.
// The screenshots go into the folder as name.png and name_toolbox.png.
inline Found ArrowRightOf(const std::string& window, const std::string& picture, const std::string& folder,
                          const std::string& name)
{
    ::mkdir(folder.c_str(), 0755);
    const std::string shot = folder + "/" + name + ".png";
    const std::string crop = folder + "/" + name + "_toolbox.png";
    const Geometry geometry = GeometryOf(window);
    Found arrow;
    if (!Screenshot(shot) || !Crop(shot, geometry, crop))
        return arrow;
    const Found found = FindPicture(crop, picture);
    GdkPixbuf* image = gdk_pixbuf_new_from_file(crop.c_str(), nullptr);
    GdkPixbuf* mark = gdk_pixbuf_new_from_file(picture.c_str(), nullptr);
    if (found.x >= 0 && image != nullptr && mark != nullptr)
    {
        const int channels = gdk_pixbuf_get_n_channels(image), stride = gdk_pixbuf_get_rowstride(image);
        const guchar* pixels = gdk_pixbuf_get_pixels(image);
        const int top = found.y, bottom = std::min(found.y + gdk_pixbuf_get_height(mark), gdk_pixbuf_get_height(image));
        const int from = found.x + gdk_pixbuf_get_width(mark);
        const int to = std::min(from + 24, gdk_pixbuf_get_width(image));
        int left = -1, right = -1, high = bottom, low = top;
        const auto dark = [&](int x, int y) {
            const guchar* at = pixels + y * stride + x * channels;
            return at[0] < 96 && at[1] < 96 && at[2] < 96;
        };
        for (int x = from; x < to && (left < 0 || right == x - 1); ++x)
        {
            // A button's edge beside the picture runs its whole height; an
            // arrow is shorter.
            int column = 0;
            for (int y = top; y < bottom; ++y)
                column += dark(x, y) ? 1 : 0;
            if (left < 0 && column * 4 > (bottom - top) * 3)
                continue;
            for (int y = top; y < bottom; ++y)
                if (dark(x, y))
                {
                    left = left < 0 ? x : left;
                    right = x;
                    high = std::min(high, y);
                    low = std::max(low, y);
                }
        }
        if (left >= 0)
            arrow = Found{geometry.x + (left + right) / 2, geometry.y + (high + low) / 2};
    }
    if (image != nullptr)
        g_object_unref(image);
    if (mark != nullptr)
        g_object_unref(mark);
    return arrow;
}

// The shown pop-up menu's place, or an empty geometry.
inline Geometry OpenMenu()
{
    const yoreltest::MenuBox box = yoreltest::ShownMenu();
    return Geometry{box.x, box.y, box.width, box.height};
}
} // namespace toolstest
