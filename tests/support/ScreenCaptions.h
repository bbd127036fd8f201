// A dock's caption as the window system draws it (the title strip's
// label), drawn by the test on the same display and found in a screenshot:
// what a person reads there, without reading it.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

#include "ScreenPictures.h"
#include "YorelTestSupport.h"

namespace yoreltest
{
// The widget drawn in a window of its own off the screen, as a new pixbuf
// (null when it cannot be); the widget goes with the window.
inline GdkPixbuf* DrawOffscreen(GtkWidget* widget)
{
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window), widget);
    gtk_widget_show_all(window);
    WaitFor(
        [] {
            while (gtk_events_pending())
                gtk_main_iteration();
            return false;
        },
        std::chrono::milliseconds(300));
    GdkPixbuf* pixbuf = gtk_offscreen_window_get_pixbuf(GTK_OFFSCREEN_WINDOW(window));
    gtk_widget_destroy(window);
    return pixbuf;
}

// Where the picture of a text is kept in the folder.
inline std::string TextPicturePath(const std::string& folder, const std::string& kind, const std::string& text)
{
    std::string name = text;
    for (char& c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return folder + "/" + kind + "_" + name + ".png";
}

// The caption with that text saved as a picture; false when it cannot be made.
inline bool DrawDockCaption(const std::string& text, const std::string& picture)
{
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    gtk_misc_set_padding(GTK_MISC(label), 4, 2);
    GdkPixbuf* pixbuf = DrawOffscreen(label);
    const bool saved = pixbuf != nullptr && gdk_pixbuf_save(pixbuf, picture.c_str(), "png", nullptr, nullptr);
    if (pixbuf != nullptr)
        g_object_unref(pixbuf);
    return saved;
}

// A list row's text as a tree view without a selection draws it, cut to the
// text, saved as a picture; false when it cannot be made.
inline bool DrawListRowText(const std::string& text, const std::string& picture)
{
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    GtkListStore* rows = gtk_list_store_new(1, G_TYPE_STRING);
    GtkTreeIter row;
    gtk_list_store_append(rows, &row);
    gtk_list_store_set(rows, &row, 0, text.c_str(), -1);
    GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(rows));
    g_object_unref(rows);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(list), -1, "", gtk_cell_renderer_text_new(), "text", 0,
                                                nullptr);
    GdkPixbuf* pixbuf = DrawOffscreen(list);
    bool saved = false;
    if (pixbuf != nullptr && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8)
    {
        // The text's box: its dark pixels, and one pixel of ground round them.
        const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
        const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const guchar* at = gdk_pixbuf_get_pixels(pixbuf) + y * stride + x * channels;
                if (at[0] + at[1] + at[2] < 3 * 128)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        if (right >= 0)
        {
            left = std::max(left - 1, 0);
            top = std::max(top - 1, 0);
            right = std::min(right + 1, width - 1);
            bottom = std::min(bottom + 1, height - 1);
            GdkPixbuf* cut = gdk_pixbuf_new_subpixbuf(pixbuf, left, top, right - left + 1, bottom - top + 1);
            saved = cut != nullptr && gdk_pixbuf_save(cut, picture.c_str(), "png", nullptr, nullptr);
            if (cut != nullptr)
                g_object_unref(cut);
        }
    }
    if (pixbuf != nullptr)
        g_object_unref(pixbuf);
    return saved;
}

// Where a list row with that text shows in the screenshot: the middle of its
// text, x -1 when none does. The text's picture is kept in the folder.
inline Found FindListRow(const std::string& shot, const std::string& text, const std::string& folder)
{
    const std::string picture = TextPicturePath(folder, "row", text);
    if (!DrawListRowText(text, picture))
        return Found();
    Found found = FindPicture(shot, picture);
    GdkPixbuf* drawn = gdk_pixbuf_new_from_file(picture.c_str(), nullptr);
    if (found.x >= 0 && drawn != nullptr)
    {
        found.x += gdk_pixbuf_get_width(drawn) / 2;
        found.y += gdk_pixbuf_get_height(drawn) / 2;
    }
    if (drawn != nullptr)
        g_object_unref(drawn);
    return found;
}

// Whether a dock caption with that text shows in the screenshot; the
// caption's picture is kept in the folder.
inline bool ShowsDockCaption(const std::string& shot, const std::string& text, const std::string& folder)
{
    const std::string picture = TextPicturePath(folder, "caption", text);
    return DrawDockCaption(text, picture) && FindPicture(shot, picture).x >= 0;
}
} // namespace yoreltest
