#include <dbus/dbus-glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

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
} // namespace

int YDKRunWithGtk(int* argc, char*** argv, const std::function<int(bool hasDisplay)>& body)
{
    // GLib's thread support is always on; D-Bus's GLib side needs asking.
    dbus_g_thread_init();
    YOSMain gtkMain;
    const bool hasDisplay = gtk_init_check(argc, argv) != FALSE;
    return body(hasDisplay);
}
