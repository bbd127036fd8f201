// A dock's caption as the window system draws it (the title strip's
// label), drawn by the test on the same display and found in a screenshot:
// what a person reads there, without reading it.
#pragma once

#include <gtk/gtk.h>

#include <cctype>
#include <chrono>
#include <string>

#include "ScreenPictures.h"
#include "YorelTestSupport.h"

namespace yoreltest
{
// The caption with that text saved as a picture; false when it cannot be made.
inline bool DrawDockCaption(const std::string& text, const std::string& picture)
{
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    GtkWidget* window = gtk_offscreen_window_new();
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    gtk_misc_set_padding(GTK_MISC(label), 4, 2);
    gtk_container_add(GTK_CONTAINER(window), label);
    gtk_widget_show_all(window);
    WaitFor(
        [] {
            while (gtk_events_pending())
                gtk_main_iteration();
            return false;
        },
        std::chrono::milliseconds(300));
    GdkPixbuf* pixbuf = gtk_offscreen_window_get_pixbuf(GTK_OFFSCREEN_WINDOW(window));
    const bool saved = pixbuf != nullptr && gdk_pixbuf_save(pixbuf, picture.c_str(), "png", nullptr, nullptr);
    if (pixbuf != nullptr)
        g_object_unref(pixbuf);
    gtk_widget_destroy(window);
    return saved;
}

// Whether a dock caption with that text shows in the screenshot; the
// caption's picture is kept in the folder.
inline bool ShowsDockCaption(const std::string& shot, const std::string& text, const std::string& folder)
{
    std::string name = text;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::string picture = folder + "/caption_" + name + ".png";
    return DrawDockCaption(text, picture) && FindPicture(shot, picture).x >= 0;
}
} // namespace yoreltest
