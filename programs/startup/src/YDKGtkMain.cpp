#include <dlfcn.h>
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
