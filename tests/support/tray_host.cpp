// A notification area for tests on a bare X server, where no panel holds the
// tray icons: it owns the screen's tray selection, docks each icon that asks
// (the XEmbed dock request) in a strip of its own at the screen's top left,
// one 32-pixel slot per icon, and says so on standard output:
//   "ready"           once it owns the selection
//   "docked <n> <id>" for the icon in slot n (left at n * 32)
//   "gone <id>"       when a docked icon's window is destroyed
//   "popup <id> <w> <h>" / "popdown <id>" when an unmanaged window (a menu,
//                     a tooltip) is mapped or unmapped on the screen
// A test then clicks an icon where a person would. "quit" or the end of
// standard input ends it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kSlot = 32;
constexpr int kSlots = 8;
constexpr long kRequestDock = 0;
constexpr long kEmbeddedNotify = 0;

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool QuitAsked()
{
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    return got <= 0 || std::string(buffer, static_cast<size_t>(got)).find("quit") != std::string::npos;
}
} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fputs("tray_host: no display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const Atom selection = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
    const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    const Atom manager = XInternAtom(display, "MANAGER", False);
    const Atom xembed = XInternAtom(display, "_XEMBED", False);
    const Atom orientation = XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False);

    const Window strip = XCreateSimpleWindow(display, root, 0, 0, kSlot * kSlots, kSlot, 0, 0,
                                             WhitePixel(display, screen));
    XStoreName(display, strip, "tray host");
    // Unmanaged, as a panel is: it stays where it is put.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(display, strip, CWOverrideRedirect, &attributes);
    const long horizontal = 0;
    XChangeProperty(display, strip, orientation, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&horizontal), 1);
    XSelectInput(display, strip, SubstructureNotifyMask);
    XSelectInput(display, root, SubstructureNotifyMask);
    XMapRaised(display, strip);

    XSetSelectionOwner(display, selection, strip, CurrentTime);
    if (XGetSelectionOwner(display, selection) != strip)
    {
        std::fputs("tray_host: another tray holds the selection\n", stderr);
        return 1;
    }
    XEvent announce{};
    announce.xclient.type = ClientMessage;
    announce.xclient.window = root;
    announce.xclient.message_type = manager;
    announce.xclient.format = 32;
    announce.xclient.data.l[0] = CurrentTime;
    announce.xclient.data.l[1] = static_cast<long>(selection);
    announce.xclient.data.l[2] = static_cast<long>(strip);
    XSendEvent(display, root, False, StructureNotifyMask, &announce);
    XFlush(display);
    Say("ready");

    std::vector<Window> docked;
    pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;)
    {
        while (XPending(display) > 0)
        {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == opcode &&
                event.xclient.data.l[1] == kRequestDock)
            {
                const Window icon = static_cast<Window>(event.xclient.data.l[2]);
                if (docked.size() >= static_cast<size_t>(kSlots))
                    continue;
                const int slot = static_cast<int>(docked.size());
                docked.push_back(icon);
                XReparentWindow(display, icon, strip, slot * kSlot, 0);
                XResizeWindow(display, icon, kSlot, kSlot);
                XEvent notify{};
                notify.xclient.type = ClientMessage;
                notify.xclient.window = icon;
                notify.xclient.message_type = xembed;
                notify.xclient.format = 32;
                notify.xclient.data.l[0] = CurrentTime;
                notify.xclient.data.l[1] = kEmbeddedNotify;
                notify.xclient.data.l[3] = static_cast<long>(strip);
                XSendEvent(display, icon, False, NoEventMask, &notify);
                XMapRaised(display, icon);
                XSync(display, False);
                Say("docked " + std::to_string(slot) + " " + std::to_string(icon));
            }
            else if (event.type == MapNotify && event.xmap.event == root && event.xmap.override_redirect &&
                     event.xmap.window != strip)
            {
                XWindowAttributes shown{};
                if (XGetWindowAttributes(display, event.xmap.window, &shown) != 0)
                    Say("popup " + std::to_string(event.xmap.window) + " " + std::to_string(shown.width) + " " +
                        std::to_string(shown.height));
            }
            else if (event.type == UnmapNotify && event.xunmap.event == root)
                Say("popdown " + std::to_string(event.xunmap.window));
            else if (event.type == DestroyNotify)
            {
                for (Window& icon : docked)
                    if (icon == event.xdestroywindow.window)
                    {
                        Say("gone " + std::to_string(icon));
                        icon = None;
                    }
            }
        }
        watched[0].revents = watched[1].revents = 0;
        if (::poll(watched, 2, -1) < 0)
            continue;
        if ((watched[1].revents & (POLLIN | POLLHUP)) != 0 && QuitAsked())
            break;
    }
    XCloseDisplay(display);
    return 0;
}
