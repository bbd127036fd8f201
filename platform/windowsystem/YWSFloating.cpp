#include "YWSFloating.h"

namespace
{
// Shown again over windows mapped since: no window manager may be there to
// stack a tool window above its owner.
void FloatingOnMap(GtkWidget* widget, gpointer)
{
    if (GdkWindow* window = gtk_widget_get_window(widget))
        gdk_window_raise(window);
}
} // namespace

void YWSMakeFloating(GtkWindow* window)
{
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_focus_on_map(window, FALSE);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
    g_signal_connect(window, "map", G_CALLBACK(FloatingOnMap), nullptr);
}
