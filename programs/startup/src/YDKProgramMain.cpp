#include "YDKProgramMain.h"

#include <dbus/dbus-glib.h>
#include <dlfcn.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "YDKApplication.h"
#include "YDKPlatform.h"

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

// One argument in the locale's multibyte encoding; bytes the locale cannot
// read are taken as UTF-8.
std::wstring ProgramMainWiden(const char* argument)
{
    std::wstring wide;
    std::mbstate_t state = {};
    const char* p = argument;
    size_t left = std::strlen(argument);
    while (left > 0)
    {
        wchar_t c = 0;
        const size_t n = std::mbrtowc(&c, p, left, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0)
            return YDKFromUTF8(argument);
        wide.push_back(c);
        p += n;
        left -= n;
    }
    return wide;
}
} // namespace

std::wstring YDKJoinArguments(int argc, char** argv)
{
    std::wstring line;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            line.push_back(L' ');
        line.push_back(L'"');
        line += ProgramMainWiden(argv[i] != nullptr ? argv[i] : "");
        line.push_back(L'"');
    }
    return line;
}

int YDKProgramMain(int argc, char** argv, YDKProgramEntry entry)
{
    ::setenv("LIBOVERLAY_SCROLLBAR", "0", 1);
    // Present only on some desktops; a missing one is no error.
    void* qtCore = ::dlopen("libQtCore.so", RTLD_NOW | RTLD_GLOBAL);
    void* qtGui = ::dlopen("libQtGui.so", RTLD_NOW | RTLD_GLOBAL);
    // GLib's thread support is always on; D-Bus's GLib side needs asking.
    dbus_g_thread_init();
    int status = 0;
    {
        YOSMain gtkMain;
        // Without a display the program carries on; GTK use fails later in its own way.
        gtk_init_check(&argc, &argv);
        {
            const std::wstring commandLine = YDKJoinArguments(argc, argv);
            status = entry(commandLine.c_str());
        }
        if (qtGui != nullptr)
            ::dlclose(qtGui);
        if (qtCore != nullptr)
            ::dlclose(qtCore);
    }
    return status != 0 ? status : YDKApplication::GetExitStatus();
}
