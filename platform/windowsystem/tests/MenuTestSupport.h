// Menus as a user meets them: the shown popup menu of this process, its
// items by label, and choosing or dismissing while a nested loop runs.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "LayoutTestSupport.h"

namespace yoreltest
{
// The mapped popup menu of this process (the innermost when several), or null.
inline GtkWidget* ShownMenu()
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(child))
            found = child;
    }
    g_list_free(all);
    return found;
}

// The item of the shell whose label reads `label` (a check mark before it counts).
inline GtkWidget* MenuItemLabeled(GtkWidget* shell, const std::string& label)
{
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
    {
        const gchar* text = GTK_IS_MENU_ITEM(child->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(child->data)) : nullptr;
        const std::string shown = text != nullptr ? text : "";
        if (shown == label || (shown.size() > label.size() && shown.compare(shown.size() - label.size(), label.size(), label) == 0))
            found = GTK_WIDGET(child->data);
    }
    g_list_free(children);
    return found;
}

// Saves the part of the screen a person looks at for the widget: its
// top-level window with a margin around it.
inline void SaveScreenOf(const std::string& name, GtkWidget* widget, int margin = 40)
{
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    ASSERT_NE(window, nullptr);
    gint x = 0;
    gint y = 0;
    gdk_window_get_origin(window, &x, &y);
    const int width = gdk_window_get_width(window);
    const int height = gdk_window_get_height(window);
    GdkScreen* screen = gdk_screen_get_default();
    const int left = std::max(0, x - margin);
    const int top = std::max(0, y - margin);
    SaveScreen(name, left, top, std::min(gdk_screen_get_width(screen), x + width + margin) - left,
               std::min(gdk_screen_get_height(screen), y + height + margin) - top);
}

// Chooses the item as a click on it ends: GTK's menu shell activation.
inline void ChooseItem(GtkWidget* shell, GtkWidget* item)
{
    gtk_menu_shell_select_item(GTK_MENU_SHELL(shell), item);
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(shell), item, TRUE);
}

// Selects the shell's item of that label, as the pointer resting on it
// does, and answers its sub-menu once that shows; null when it does not.
inline GtkWidget* OpenSubMenu(GtkWidget* shell, const std::string& label)
{
    GtkWidget* item = MenuItemLabeled(shell, label);
    GtkWidget* sub = item != nullptr ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
    if (sub == nullptr)
        return nullptr;
    gtk_menu_shell_select_item(GTK_MENU_SHELL(shell), item);
    return PumpUntil([&] { return gtk_widget_get_mapped(sub) != FALSE; }) ? sub : nullptr;
}

// Escape on the shown menu, as the user presses it.
inline void DismissMenu(GtkWidget* menu)
{
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(menu));
    gdk_test_simulate_key(window, -1, -1, GDK_Escape, static_cast<GdkModifierType>(0), GDK_KEY_PRESS);
    gdk_test_simulate_key(window, -1, -1, GDK_Escape, static_cast<GdkModifierType>(0), GDK_KEY_RELEASE);
}

// Waits until no menu of this process holds the pointer: GDK learns of an
// ungrab from the server, and a grab taken before that breaks at once.
inline bool MenusLetGo()
{
    return PumpUntil([] { return !gdk_display_pointer_is_grabbed(gdk_display_get_default()); });
}

// Once a popup menu shows, runs `action` on it from the main loop (inside a
// nested loop too); a menu still shown 20 s later is cancelled.
struct MenuVisit
{
    std::function<void(GtkWidget*)> action;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool visited = false;
    guint source = 0;

    explicit MenuVisit(std::function<void(GtkWidget*)> act) : action(std::move(act))
    {
        source = g_timeout_add(10, &MenuVisit::Tick, this);
    }
    ~MenuVisit()
    {
        if (!visited)
            g_source_remove(source);
    }
    static gboolean Tick(gpointer data)
    {
        MenuVisit* visit = static_cast<MenuVisit*>(data);
        GtkWidget* menu = ShownMenu();
        // Its grab taken: GTK has finished showing it.
        if (menu != nullptr && gtk_widget_has_grab(menu))
        {
            visit->visited = true;
            visit->action(menu);
            return FALSE;
        }
        if (std::chrono::steady_clock::now() > visit->deadline)
        {
            visit->visited = true;
            if (menu != nullptr)
                gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
            return FALSE;
        }
        return TRUE;
    }
};
} // namespace yoreltest
