#include <dbus/dbus-glib.h>
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <string>
#include <thread>

#include "YDKPlatform.h"
#include "YDKProgramMain.h"

namespace
{
// The program's GTK main object. GTK itself is initialised by main, which
// carries on without a display.
class YOSMain : public Gtk::Main
{
public:
    YOSMain() : Gtk::Main() { Gtk::Main::init_gtkmm_internals(); }
    ~YOSMain() override {}
};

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
} // namespace

int YDKRunWithGtk(int* argc, char*** argv, const std::function<int(bool hasDisplay)>& body)
{
    // GLib's thread support is always on; D-Bus's GLib side needs asking.
    dbus_g_thread_init();
    void* coreLibrary = nullptr;
    std::thread opening([&coreLibrary] { coreLibrary = OpenCoreLibrary(); });
    YOSMain gtkMain;
    const bool hasDisplay = gtk_init_check(argc, argv) != FALSE;
    opening.join();
    const int status = body(hasDisplay);
    if (coreLibrary != nullptr)
        ::dlclose(coreLibrary);
    return status;
}
