// The pop-up menu a program shows, found on the X server as a person sees
// it: an override-redirect window of the pop-up or drop-down menu type.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace yoreltest
{
// Position and size in pixels, relative to the root window, since only direct children of the root
// are looked at. The size leaves out the window border.
struct MenuBox
{
    int x = 0, y = 0, width = 0, height = 0;
};

// The shown menu's place; width 0 when none shows.
inline MenuBox ShownMenu()
{
    MenuBox menu;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return menu;
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom popup = XInternAtom(display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    const Atom dropDown = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Children come bottom to top in stacking order and the loop doesn't stop at a match, so with
    // a menu and its submenu both open the upper one is reported.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0)
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable ||
                attributes.override_redirect == False)
                continue;
            Atom actual = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            // Asks for one 32-bit unit, so of a window listing several types only the first
            // counts. A window without the property still gives Success, but with items at 0.
            if (XGetWindowProperty(display, children[i], type, 0, 1, False, XA_ATOM, &actual, &format, &items, &after,
                                   &data) == Success &&
                data != nullptr && items == 1)
            {
                // Xlib hands format 32 data over as an array of longs, which is the size of Atom,
                // even where long has 64 bits.
                const Atom kind = *reinterpret_cast<Atom*>(data);
                if (kind == popup || kind == dropDown)
                    menu = MenuBox{attributes.x, attributes.y, attributes.width, attributes.height};
            }
            // Freed outside the check above, because a buffer can come back even when no item was
            // read.
            if (data != nullptr)
                XFree(data);
        }
    if (children != nullptr)
        XFree(children);
    XCloseDisplay(display);
    return menu;
}
} // namespace yoreltest
