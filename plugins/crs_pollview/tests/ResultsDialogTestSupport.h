// The question results dialog as a person sees it, opened from the vote
// toolbar and run modally: a GTK timer measures its bars, keeps a
// screenshot and closes it. And the thirty handsets' answers of the polls
// that fill it.
#pragma once

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "YVMResultsChart.h"

namespace yvmtest
{
// What the results window showed: its columns' heights, left to right.
struct ResultsSeen
{
    explicit ResultsSeen(const char* name, const char* title = "Question Results") : screenshot(name), title(title) {}
    const char* screenshot;
    std::string title;
    int ticks = 0;
    std::vector<int> columns;
};

// The heights of the runs of bar colours along the lowest row that has them.
inline std::vector<int> ColumnHeights(GdkPixbuf* shot)
{
    const YVMResultsSettings defaults;
    const uint32_t colours[] = {defaults.accent & 0xFFFFFF, defaults.bar & 0xFFFFFF};
    const int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
    const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    const auto isBar = [&](int x, int y) {
        const guchar* p = pixels + y * stride + x * channels;
        const uint32_t rgb = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        return std::find(std::begin(colours), std::end(colours), rgb) != std::end(colours);
    };
    for (int base = height - 1; base >= 0; --base)
    {
        std::vector<int> heights;
        for (int x = 0; x < width; ++x)
        {
            if (!isBar(x, base))
                continue;
            int end = x;
            while (end < width && isBar(end, base))
                ++end;
            const int middle = (x + end) / 2;
            int up = 0;
            while (base - up >= 0 && isBar(middle, base - up))
                ++up;
            heights.push_back(up);
            x = end;
        }
        if (!heights.empty())
            return heights;
    }
    return {};
}

// Ends the question results window once it shows, its columns measured and
// its screenshot kept (a g_timeout_add callback with a ResultsSeen).
inline gboolean CloseResultsWindow(gpointer data)
{
    auto* seen = static_cast<ResultsSeen*>(data);
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* dialog = nullptr;
    for (GList* each = windows; each != nullptr; each = each->next)
    {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(each->data));
        if (title != nullptr && title == seen->title && gtk_widget_get_visible(GTK_WIDGET(each->data)))
            dialog = GTK_WIDGET(each->data);
    }
    g_list_free(windows);
    // Some ticks for the bars to be drawn.
    if (dialog == nullptr || ++seen->ticks < 20)
        return G_SOURCE_CONTINUE;
    int x = 0, y = 0;
    gdk_window_get_origin(dialog->window, &x, &y);
    const int w = dialog->allocation.width, h = dialog->allocation.height;
    gdk_flush();
    GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, gdk_get_default_root_window(), nullptr, x, y, 0, 0, w, h);
    if (shot != nullptr)
    {
        seen->columns = ColumnHeights(shot);
        g_object_unref(shot);
    }
    yoreltest::SaveScreen(seen->screenshot, x, y, w, h);
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(dialog->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    return G_SOURCE_REMOVE;
}

// A class of 30 on handsets 0-29 answers a five-answer question 12/8/5/3/2:
// the key bit each handset presses, and the handsets in a shuffled order.
struct ThirtyAnswers
{
    static constexpr uint32_t kCounts[5] = {12, 8, 5, 3, 2};
    std::vector<uint32_t> keys;
    std::vector<int32_t> order;

    ThirtyAnswers()
    {
        for (uint32_t key = 0; key < 5; ++key)
            keys.insert(keys.end(), kCounts[key], 1u << key);
        for (int32_t n = 0; n < 30; ++n)
            order.push_back(n);
        std::shuffle(order.begin(), order.end(), std::mt19937(123));
    }
};

// Columns in the proportions of the five counts, the first over 200 pixels.
inline void ExpectThirtyColumns(const std::vector<int>& columns)
{
    ASSERT_EQ(columns.size(), 5u);
    for (size_t n = 0; n < 5; ++n)
        EXPECT_NEAR(columns[n], double(columns[0]) * ThirtyAnswers::kCounts[n] / ThirtyAnswers::kCounts[0], 2.0)
            << n;
    EXPECT_GT(columns[0], 200);
}
} // namespace yvmtest
