#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "YDKPlatform.h"
#include "YDKProgramMain.h"

// Xlib's macros: after every other header.
#include <X11/Xlib.h>

namespace
{
// Mapping and relocating the core library and the libraries it needs takes
// milliseconds that the start would spend waiting after GTK's set-up: it is
// opened on a thread of its own while GTK opens the display, and the
// program's own opening then finds it loaded. Quiet: the program says so
// when the library does not open.
void* OpenCoreLibrary()
{
    char folder[4096];
    YDKGetApplicationDirectory(folder, sizeof(folder));
    const std::string path = std::string(folder) + "yorelsys.so";
    return ::dlopen(path.c_str(), RTLD_GLOBAL | RTLD_NOW);
}

// D-Bus's GLib side gets its thread initialisation in every program, but
// nothing at start talks D-Bus: linked, the library and the nine it pulls in
// (systemd's, gcrypt, three compressors) were mapped and relocated before
// main. Opened here beside the core library instead, off the start's path,
// and kept open as a linked library would be. Quiet when it is missing:
// D-Bus itself initialises its threads since version 1.7.
void InitDBusThreads()
{
    void* library = ::dlopen(YOREL_DBUS_GLIB_LIBRARY, RTLD_LOCAL | RTLD_NOW);
    if (library == nullptr)
        return;
    using ThreadInit = void (*)();
    if (ThreadInit init = reinterpret_cast<ThreadInit>(::dlsym(library, "dbus_g_thread_init")))
        init();
}

// The X server went away. GDK's own handler ends the process with exit(),
// whose static destructors then run while the program's threads and the
// core still use what they destroy: the process ends here at once instead,
// with GDK's status.
int OnDisplayLost(Display*)
{
    const char* name = g_get_prgname();
    std::fprintf(stderr, "%s: the connection to the X server was lost; ending.\n", name != nullptr ? name : "program");
    std::fflush(nullptr);
    ::_exit(1);
}

// A window destroyed by another client (xdotool's windowclose, a window
// manager's forced close) is drawn on and configured until GDK reads the
// server's notice: those requests fail, and GDK's handler would end the
// process with exit(), whose static destructors then run under the live
// core. A BadWindow or BadDrawable about a window of this process's own
// (not a foreign one) is dropped; from then on so are the errors of what
// was made from it and could not be: pixmaps, graphics contexts and RENDER
// pictures. Every other error goes to GDK's handler, traps included.
XErrorHandler g_gdkErrorHandler = nullptr;
int g_nRenderBadPicture = -1;
bool g_bWindowVanished = false;

bool OfAVanishedWindow(const XErrorEvent& error)
{
    const int code = error.error_code;
    if (code == BadWindow || code == BadDrawable)
    {
        GdkWindow* window = gdk_window_lookup(static_cast<GdkNativeWindow>(error.resourceid));
        if (window != nullptr && gdk_window_get_window_type(window) != GDK_WINDOW_FOREIGN)
        {
            if (!g_bWindowVanished)
            {
                const char* name = g_get_prgname();
                std::fprintf(stderr, "%s: a window of ours was destroyed by another client; its X errors are dropped.\n",
                             name != nullptr ? name : "program");
            }
            g_bWindowVanished = true;
            return true;
        }
        return g_bWindowVanished;
    }
    return g_bWindowVanished && (code == BadPixmap || code == BadGC || code == g_nRenderBadPicture);
}

int OnXError(Display* display, XErrorEvent* error)
{
    if (error != nullptr && OfAVanishedWindow(*error))
        return 0;
    return g_gdkErrorHandler != nullptr ? g_gdkErrorHandler(display, error) : 0;
}

void DropErrorsOfVanishedWindows()
{
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), "RENDER", &opcode, &event, &error))
        g_nRenderBadPicture = error + 1; // RENDER's BadPicture
    g_gdkErrorHandler = XSetErrorHandler(&OnXError);
}
} // namespace

int YDKRunWithGtk(int* argc, char*** argv, const std::function<int(bool hasDisplay)>& body)
{
    // GLib's thread support is always on; D-Bus's GLib side needs asking.
    void* coreLibrary = nullptr;
    using EndPreload = void (*)();
    EndPreload endPreload = nullptr;
    std::thread opening([&coreLibrary, &endPreload] {
        coreLibrary = OpenCoreLibrary();
        InitDBusThreads();
        // The plug-ins this program chose at its last start are opened on a
        // thread of the core's (YOSModulePreload.h) while GTK and the core
        // start; the program does not wait for them.
        using Preload = uint32_t (*)();
        if (coreLibrary != nullptr)
        {
            endPreload = reinterpret_cast<EndPreload>(::dlsym(coreLibrary, "YOSEndModulePreload"));
            if (Preload preload = reinterpret_cast<Preload>(::dlsym(coreLibrary, "YOSPreloadModules")))
                preload();
        }
    });
    const bool hasDisplay = gtk_init_check(argc, argv) != FALSE;
    if (hasDisplay)
    {
        XSetIOErrorHandler(&OnDisplayLost);
        DropErrorsOfVanishedWindows();
        // Pango reads the font configuration on a thread of its own once the
        // first font map is made. Made here, that read runs beside the core's
        // set-up; made with the first text, it held the GTK thread for tens
        // of milliseconds, and the window system's start waits for that thread.
        pango_cairo_font_map_get_default();
    }
    opening.join();
    const int status = body(hasDisplay);
    // A program that ended before its core loaded modules still holds them.
    if (endPreload != nullptr)
        endPreload();
    if (coreLibrary != nullptr)
        ::dlclose(coreLibrary);
    return status;
}
