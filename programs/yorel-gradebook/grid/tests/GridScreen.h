// Where a grid test's top-level shows on the test's X server.
#pragma once

#include <gtk/gtk.h>

#include "WindowTestSupport.h"

// The client origin on the screen of the top-level of that title, once it
// is mapped and viewable; false when it is not within 30 s.
inline bool GridTopLevelOrigin(const char* title, int* x, int* y)
{
    GtkWindow* top = nullptr;
    if (!yoreltest::PumpUntil([&] { return (top = yoreltest::TopLevelTitled(title)) != nullptr; },
                              std::chrono::seconds(30)))
        return false;
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(top));
    if (!yoreltest::PumpUntil([&] { return gdk_window_is_viewable(window) != FALSE; }, std::chrono::seconds(30)))
        return false;
    gdk_window_get_origin(window, x, y);
    return true;
}
