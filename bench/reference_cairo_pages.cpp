// The floor of a page turn: a bare GTK 2 window of the screen's size at its
// top-left corner that draws the long lesson's pages straight with cairo
// (white, the strokes, the picture scaled from an image of its own, the
// caption) and turns to the next page on PageDown, painting it whole in the
// expose that follows. Prints "ready" once its first page is shown.
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "BenchLongLesson.h"

namespace
{
namespace lesson = benchlonglesson;

int g_page = 0;
bool g_ready = false;
cairo_surface_t* g_picture = nullptr;

void Source(cairo_t* cairo, uint32_t colour)
{
    cairo_set_source_rgb(cairo, ((colour >> 16) & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         (colour & 0xFF) / 255.0);
}

void DrawPage(cairo_t* cairo, int page, int width, int height)
{
    cairo_scale(cairo, width / lesson::kWidth, height / lesson::kHeight);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    Source(cairo, lesson::kInk);
    cairo_set_line_width(cairo, lesson::kStrokeWidth);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    for (const lesson::Walk& walk : lesson::Strokes(page))
    {
        cairo_move_to(cairo, walk[0].first, walk[0].second);
        for (size_t i = 1; i < walk.size(); ++i)
            cairo_line_to(cairo, walk[i].first, walk[i].second);
        cairo_stroke(cairo);
    }
    // The picture: an image of its own, scaled into its place.
    cairo_t* fill = cairo_create(g_picture);
    Source(fill, lesson::Marker(page));
    cairo_paint(fill);
    cairo_destroy(fill);
    cairo_save(cairo);
    cairo_translate(cairo, lesson::kPictureLeft, lesson::kPictureTop);
    cairo_scale(cairo, (lesson::kPictureRight - lesson::kPictureLeft) / 640.0,
                (lesson::kPictureBottom - lesson::kPictureTop) / 480.0);
    cairo_set_source_surface(cairo, g_picture, 0, 0);
    cairo_paint(cairo);
    cairo_restore(cairo);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_select_font_face(cairo, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo, 24);
    cairo_move_to(cairo, lesson::kTextLeft, lesson::kTextBottom - 20);
    cairo_show_text(cairo, lesson::Caption(page).c_str());
}

gboolean OnExpose(GtkWidget* widget, GdkEventExpose*, gpointer)
{
    cairo_t* cairo = gdk_cairo_create(widget->window);
    DrawPage(cairo, g_page, widget->allocation.width, widget->allocation.height);
    cairo_destroy(cairo);
    if (!g_ready)
    {
        g_ready = true;
        gdk_flush();
        std::printf("ready\n");
        std::fflush(stdout);
    }
    return TRUE;
}

gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer)
{
    if (event->keyval == GDK_Page_Down && g_page + 1 < lesson::kPages)
    {
        ++g_page;
        gtk_widget_queue_draw(widget);
    }
    return TRUE;
}
} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    g_picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GdkScreen* screen = gdk_screen_get_default();
    gtk_window_set_default_size(GTK_WINDOW(window), gdk_screen_get_width(screen), gdk_screen_get_height(screen));
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(area, "expose-event", G_CALLBACK(OnExpose), nullptr);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), area);
    gtk_widget_show_all(window);
    gtk_main();
    cairo_surface_destroy(g_picture);
    return 0;
}
