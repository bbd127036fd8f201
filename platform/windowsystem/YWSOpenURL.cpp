// The desktop beside the windows: opening addresses and files with the
// desktop's handler, file icons, the double-click time, the font families,
// keep-on-top and opacity of top-levels, and inputs a window hands on to
// another.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"
#include "ygs/YGSGraphics.h"

// The caller's environment, passed on in OpenURL so that the opener runs with the same display and
// session variables as this process.
extern char** environ;

namespace
{
// Folds only A to Z, whatever the locale; other bytes, such as those of UTF-8 sequences, pass
// unchanged. The scheme tests and the font name order both rest on that.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The address schemes handed to the desktop as they are.
bool IsWebAddress(const std::string& target)
{
    const std::string lower = LowerAscii(target.substr(0, 10));
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (lower.compare(0, std::strlen(scheme), scheme) == 0)
            return true;
    return false;
}

// Whether the text starts with a scheme ("name:" before any slash).
bool HasScheme(const std::string& target)
{
    // For "tel:123" the colon is at 3 and the letters before it make a scheme. ":x" has an empty
    // name and "notes.txt" no colon, so both count as file names.
    const size_t colon = target.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i)
    {
        const char c = target[i];
        // A slash before the colon fails this test, so "dir/a:b" stays a file name. Digits, plus,
        // minus and dot count only after the first character, which must be a letter.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' ||
                                                                               c == '-' || c == '.'))))
            return false;
    }
    return true;
}

// The file a target names as an absolute path, or why it is refused.
bool LocalFile(const std::string& target, std::string* path, const char** refusal)
{
    // The order matters: a file address also has a scheme, so it is decoded first, and only then
    // is what still has a scheme refused. The path is written on success alone, which lets OpenURL
    // take an empty argument for a refusal.
    std::string local = target;
    if (LowerAscii(target.substr(0, 7)) == "file://")
    {
        // Undoes the percent escapes ("%20" becomes a blank) and answers null for an address that
        // names no file. The string is ours to free.
        gchar* name = g_filename_from_uri(target.c_str(), nullptr, nullptr);
        if (name == nullptr)
        {
            *refusal = "not a local file address";
            return false;
        }
        local = name;
        g_free(name);
    }
    else if (HasScheme(target))
    {
        *refusal = "an address of another kind";
        return false;
    }
    // A relative name counts from the process's current folder: "notes.txt" in "/work" becomes
    // "/work/notes.txt". The refusal check below and the opener therefore see an absolute path.
    if (local.empty() || local[0] != '/')
    {
        char* folder = g_get_current_dir();
        local = std::string(folder) + "/" + local;
        g_free(folder);
    }
    *refusal = YDKRefuseToOpenFile(local);
    // A null answer means the file may be opened; otherwise it is the reason, which OpenURL logs.
    if (*refusal != nullptr)
        return false;
    *path = local;
    return true;
}

// Runs on a detached thread of its own for each opener started. Waiting for the child keeps it
// from staying a zombie, and OpenURL does not have to block for it.
void ReapOpener(pid_t child, YWSWindowSystem* system)
{
    int status = 0;
    // A signal can interrupt the wait before the child has ended; only then is it repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // OpenURL has long answered 1 by now, so a failure of the opener itself shows only in this
    // line.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        YDK_LOG(YOS_LOG_ERROR, system, L"OpenURL: xdg-open ended with status 0x%X", static_cast<unsigned>(status));
    // Gives back the reference OpenURL took for this thread. It comes last because the log line
    // above still uses the system.
    system->Release();
}

// Asks whether a running window manager announces support for _NET_WM_STATE, the property that
// carries the keep-above state.
bool HasWindowManager(GtkWidget* window)
{
    return gdk_x11_screen_supports_net_wm_hint(gtk_widget_get_screen(window),
                                               gdk_atom_intern_static_string("_NET_WM_STATE")) != FALSE;
}

// Without a window manager nobody answers GDK's request: the state property
// is ours to write.
void WriteAboveState(GtkWidget* widget, bool above)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    // There is no GdkWindow before the widget is realized. Nothing is lost then: TopMostOnMap
    // calls again once the window is mapped.
    if (window == nullptr || HasWindowManager(widget))
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Window xid = GDK_WINDOW_XID(window);
    const Atom stateAtom = gdk_x11_get_xatom_by_name("_NET_WM_STATE");
    const Atom aboveAtom = gdk_x11_get_xatom_by_name("_NET_WM_STATE_ABOVE");
    // The property is replaced as a whole below, so the other states are read and kept. With
    // fullscreen and above set, switching above off writes back fullscreen alone.
    std::vector<Atom> states;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xid, stateAtom, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr)
    {
        // Xlib hands out format 32 data as an array of longs, which is what Atom is, even where a
        // long has 64 bits. The above atom is left out here so that adding it below cannot list it
        // twice.
        if (format == 32)
            for (unsigned long i = 0; i < count; ++i)
                if (reinterpret_cast<Atom*>(data)[i] != aboveAtom)
                    states.push_back(reinterpret_cast<Atom*>(data)[i]);
        XFree(data);
    }
    if (above)
        states.push_back(aboveAtom);
    XChangeProperty(display, xid, stateAtom, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    // Sends the change now instead of with whatever request comes next.
    XFlush(display);
}

// Writes the state when the window appears, reading the wish from the window object at that
// moment, so the last SetTopMost counts. FALSE lets the other map handlers run.
gboolean TopMostOnMap(GtkWidget* widget, GdkEvent*, gpointer data)
{
    WriteAboveState(widget, static_cast<YWSWindowImpl*>(data)->IsTopMost() != 0);
    return FALSE;
}
} // namespace

// Answers 1 once the opener has started, not once the target is open. Web addresses go through as
// given, and everything else must pass LocalFile.
YOSBOOL YWSWindowSystemImpl::OpenURL(const wchar_t* target)
{
    const std::string text = target != nullptr ? YDKToUTF8(target) : std::string();
    std::string argument;
    const char* refusal = nullptr;
    if (text.empty())
        refusal = "no target";
    else if (IsWebAddress(text))
        argument = text;
    else
        LocalFile(text, &argument, &refusal);
    // Both kinds of refusal meet here: no target at all, or a LocalFile that left the argument
    // empty and set the reason.
    if (argument.empty())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowSystem*>(this), L"OpenURL refuses \"%ls\": %s",
                target != nullptr ? target : L"", refusal != nullptr ? refusal : "refused");
        return 0;
    }
    gchar* opener = g_find_program_in_path("xdg-open");
    if (opener == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowSystem*>(this), L"OpenURL: no xdg-open in the path");
        return 0;
    }
    // An argument vector, no shell; only 0 to 2 reach the child (the
    // descriptors we open are close-on-exec, others' may not be).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The scan ends at descriptor 65535 even when the process may open more, which bounds the
    // number of fcntl calls.
    const long limit = std::min<long>(sysconf(_SC_OPEN_MAX), 65536);
    for (int fd = 3; fd < limit; ++fd)
        if (fcntl(fd, F_GETFD) != -1)
            posix_spawn_file_actions_addclose(&actions, fd);
    // The argument vector needs writable characters, so it points into two strings of our own that
    // outlive the spawn call.
    std::string program = opener;
    g_free(opener);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawn answers the error number itself, so that value is logged.
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowSystem*>(this), L"OpenURL: xdg-open did not start (%d)", failed);
        return 0;
    }
    // The reference must be taken before the thread starts: ReapOpener releases it, possibly at
    // once, and uses the system until then.
    Retain();
    std::thread(ReapOpener, child, static_cast<YWSWindowSystem*>(this)).detach();
    return 1;
}

// The kind is guessed from the name alone, without reading the file, so the file need not exist.
// The icon comes back as a 32 x 32 bitmap.
YOSBOOL YWSWindowSystemImpl::GetFileIcon(const wchar_t* path, YGSBitmapImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const std::string name = path != nullptr ? YDKToUTF8(path) : std::string();
    return YWSOnGtkThread(L"GetFileIcon", [&]() -> YOSBOOL {
        if (!HasDisplay() || g_oGraphicsFactory.IsNull())
            return 0;
        gboolean uncertain = FALSE;
        gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
        GIcon* icon = type != nullptr ? g_content_type_get_icon(type) : nullptr;
        g_free(type);
        GtkIconTheme* theme = gtk_icon_theme_get_default();
        // The icon of the guessed type comes first, then two generic names, each tried only when
        // the one before gave nothing.
        GtkIconInfo* info = icon != nullptr ? gtk_icon_theme_lookup_by_gicon(theme, icon, 32, GTK_ICON_LOOKUP_FORCE_SIZE)
                                            : nullptr;
        if (icon != nullptr)
            g_object_unref(icon);
        if (info == nullptr)
            info = gtk_icon_theme_lookup_icon(theme, "text-x-generic", 32, GTK_ICON_LOOKUP_FORCE_SIZE);
        if (info == nullptr)
            info = gtk_icon_theme_lookup_icon(theme, "gtk-file", 32, GTK_ICON_LOOKUP_FORCE_SIZE);
        GdkPixbuf* picture = info != nullptr ? gtk_icon_info_load_icon(info, nullptr) : nullptr;
        if (info != nullptr)
            gtk_icon_info_free(info);
        if (picture == nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YWSWindowSystem*>(this), L"GetFileIcon: the theme has no file icon");
            return 0;
        }
        // The loop below reads exactly 32 rows and 32 columns, so a picture of another size has to
        // be scaled before it.
        if (gdk_pixbuf_get_width(picture) != 32 || gdk_pixbuf_get_height(picture) != 32)
        {
            GdkPixbuf* scaled = gdk_pixbuf_scale_simple(picture, 32, 32, GDK_INTERP_BILINEAR);
            g_object_unref(picture);
            picture = scaled;
        }
        // Straight ARGB words: the picture is 32 x 32 whatever the theme gave.
        std::vector<uint32_t> pixels(32 * 32);
        const int channels = gdk_pixbuf_get_n_channels(picture);
        const int stride = gdk_pixbuf_get_rowstride(picture);
        const guchar* rows = gdk_pixbuf_get_pixels(picture);
        const bool alpha = gdk_pixbuf_get_has_alpha(picture) != FALSE;
        for (int row = 0; row < 32; ++row)
            for (int column = 0; column < 32; ++column)
            {
                // Rows may be padded, so the row offset uses the stride and not the width. With a
                // stride of 128 and 4 channels, row 1, column 2 starts at byte 136.
                const guchar* p = rows + size_t(row) * size_t(stride) + size_t(column) * size_t(channels);
                // A picture without an alpha channel counts as opaque: the bytes 12 34 56 (hex)
                // become FF123456.
                pixels[size_t(row) * 32 + size_t(column)] = (uint32_t(alpha ? p[3] : 0xFF) << 24) |
                                                            (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            }
        g_object_unref(picture);
        return g_oGraphicsFactory->CreateBitmapImageFromData(32, 32, pixels.data(), out);
    });
}

uint32_t YWSWindowSystemImpl::GetDoubleClickTime()
{
    return YWSOnGtkThread(L"GetDoubleClickTime", [&]() -> uint32_t {
        // The value that stays when there are no settings to ask. The answer is at least 1,
        // whatever the settings hold.
        gint time = 400;
        if (GtkSettings* settings = gtk_settings_get_default())
            g_object_get(settings, "gtk-double-click-time", &time, nullptr);
        return static_cast<uint32_t>(std::max(1, time));
    });
}

YOSBOOL YWSWindowSystemImpl::GetFontNames(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull())
        return 0;
    // The names are copied into strings on the GTK thread, so the sorting and the list below need
    // no Pango object.
    std::vector<std::string> names = YWSOnGtkThread(L"GetFontNames", [&]() {
        std::vector<std::string> found;
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoFontFamily** families = nullptr;
        int count = 0;
        pango_font_map_list_families(map, &families, &count);
        for (int i = 0; i < count; ++i)
            found.emplace_back(pango_font_family_get_name(families[i]));
        // Only the array is ours; the families belong to the font map.
        g_free(families);
        return found;
    });
    auto key = [](const std::string& name) { return LowerAscii(name); };
    // Sorts without regard to case, equal keys by their exact spelling. Equal keys thus stand side
    // by side, as unique below needs: of "arial" and "Arial" the capital sorts first and is the
    // one kept.
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const std::string ka = key(a), kb = key(b);
        return ka != kb ? ka < kb : a < b;
    });
    names.erase(std::unique(names.begin(), names.end(),
                            [&](const std::string& a, const std::string& b) { return key(a) == key(b); }),
                names.end());
    YDKPtr<YOSList> list;
    if (!g_oObjectFactory->CreateList(&list))
        return 0;
    for (const std::string& name : names)
    {
        YDKPtr<YOSString> item;
        if (g_oObjectFactory->CreateString(YDKFromUTF8(name.c_str()).c_str(), &item))
            list->AddTail(item.Get());
    }
    *out = list.Detach();
    return 1;
}

YOSBOOL YWSWindowImpl::SetTopMost(YOSBOOL on, uint32_t selector)
{
    return YWSOnGtkThread(L"SetTopMost", [&]() -> YOSBOOL {
        if (!_Usable(L"SetTopMost"))
            return 0;
        const bool knownSelector = selector < m_pSystem->GetMonitorCount() || selector == YWS_AREA_DESKTOP ||
                                   selector == YWS_AREA_ALL_SCREENS || selector == YWS_AREA_WINDOW_MONITOR ||
                                   selector == YWS_AREA_CURRENT_MONITOR || selector == YWS_AREA_NONE;
        if (!GTK_IS_WINDOW(m_pOuter) || !knownSelector)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetTopMost (%u, 0x%X) on window %u: %ls",
                    static_cast<unsigned>(on), selector, static_cast<unsigned>(m_nId),
                    knownSelector ? L"not a top-level" : L"no such monitor selector");
            return 0;
        }
        // Stored before the widget calls, because TopMostOnMap reads it whenever the window is
        // mapped later.
        m_bTopMost = on != 0;
        // The data entry marks that the map handler is connected, so repeated calls do not add a
        // second one.
        if (g_object_get_data(G_OBJECT(m_pOuter), "yws-top-most") == nullptr)
        {
            g_object_set_data(G_OBJECT(m_pOuter), "yws-top-most", this);
            g_signal_connect(m_pOuter, "map-event", G_CALLBACK(TopMostOnMap), this);
        }
        // With a window manager GDK's request does the work and WriteAboveState returns early;
        // without one the property write below does it.
        gtk_window_set_keep_above(GTK_WINDOW(m_pOuter), m_bTopMost ? TRUE : FALSE);
        WriteAboveState(m_pOuter, m_bTopMost);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::IsTopMost()
{
    return m_bTopMost ? 1 : 0;
}

// Opacity from 0 (invisible) to 255 (opaque) for top-levels only. The divisor is floating point,
// so 128 gives about 0.5 and not 0.
YOSBOOL YWSWindowImpl::SetAlpha(uint32_t alpha)
{
    return YWSOnGtkThread(L"SetAlpha", [&]() -> YOSBOOL {
        if (!_Usable(L"SetAlpha"))
            return 0;
        if (!GTK_IS_WINDOW(m_pOuter) || alpha > 255)
        {
            YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"SetAlpha (%u) on window %u: %ls", alpha,
                    static_cast<unsigned>(m_nId), alpha > 255 ? L"beyond 255" : L"not a top-level");
            return 0;
        }
        m_nAlpha = alpha;
        // Without a compositing manager the server ignores it.
        gtk_window_set_opacity(GTK_WINDOW(m_pOuter), alpha / 255.0);
        return 1;
    });
}

YOSBOOL YWSWindowImpl::ForwardInput(const YWS_EVENT_RECORD* record)
{
    // The size is checked before the copy below reads a whole record, and only input events are
    // taken.
    if (record == nullptr || record->size < sizeof(YWS_EVENT_RECORD) ||
        YOSEventGroup(record->id) != YWS_GROUP_INPUT)
        return 0;
    return YWSOnGtkThread(L"ForwardInput", [&]() -> YOSBOOL {
        if (!_Usable(L"ForwardInput"))
            return 0;
        // The caller's record stays untouched. The copy gets an id built from this system's event
        // type and the input group, with the event code kept, so listeners here see it as one of
        // their own.
        YWS_EVENT_RECORD copy = *record;
        copy.id = YOSMakeEventId(m_pSystem->GetEventType(), YWS_GROUP_INPUT, YOSEventCode(record->id));
        Dispatch(copy);
        return 1;
    });
}

uint32_t YWSWindowImpl::GetAlpha()
{
    // Read with an atomic load and without a hop to the GTK thread, unlike SetAlpha.
    return m_nAlpha.load();
}
