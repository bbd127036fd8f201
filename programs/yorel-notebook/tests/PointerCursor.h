// The pointer's cursor as the X server shows it (XFixes). The page shows
// its tool in the cursor, so a test that changes the tool from another
// process sees when the page has taken it, as a person does, before it
// drags: a drag begun earlier is drawn half with the old tool.
// Include last: the X headers' macros clash with other names.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace notebooktest
{
struct CursorImage
{
    int width = 0;
    int height = 0;
    int xhot = 0;
    int yhot = 0;
    std::vector<unsigned long> pixels;

    bool Empty() const { return pixels.empty(); }
    bool operator==(const CursorImage& other) const
    {
        return width == other.width && height == other.height && xhot == other.xhot && yhot == other.yhot &&
               pixels == other.pixels;
    }
    bool operator!=(const CursorImage& other) const { return !(*this == other); }
};

// The cursor shown now on the display of DISPLAY; empty when unreadable.
inline CursorImage CursorNow()
{
    CursorImage image;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return image;
    if (XFixesCursorImage* cursor = XFixesGetCursorImage(display))
    {
        image.width = cursor->width;
        image.height = cursor->height;
        image.xhot = cursor->xhot;
        image.yhot = cursor->yhot;
        image.pixels.assign(cursor->pixels, cursor->pixels + static_cast<size_t>(cursor->width) * cursor->height);
        XFree(cursor);
    }
    XCloseDisplay(display);
    return image;
}

// Rests the pointer at x,y and waits until the cursor there is not `old`
// and reads the same twice 300 ms apart; that cursor goes into `old`.
// With an empty `old`, the first steady cursor is taken.
inline bool WaitForCursorChangeAt(CursorImage* old, int x, int y, std::chrono::seconds deadline)
{
    if (std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)).c_str()) != 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + deadline;
    CursorImage last = CursorNow();
    while (std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const CursorImage now = CursorNow();
        if (!now.Empty() && now == last && (old->Empty() || now != *old))
        {
            *old = now;
            return true;
        }
        last = now;
    }
    return false;
}
} // namespace notebooktest
