// The floor of "a message from another process becomes pixels": a bare GTK 2
// window at the screen's top-left corner that paints a dot where each
// loopback UDP packet ("X Y") tells it to, straight from the socket's watch.
// Prints "ready PORT" once its window is shown.
#include <gtk/gtk.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace
{
GtkWidget* g_area = nullptr;
bool g_ready = false;

gboolean OnPacket(GIOChannel* channel, GIOCondition, gpointer)
{
    char text[64];
    const ssize_t got = ::recv(g_io_channel_unix_get_fd(channel), text, sizeof text - 1, 0);
    if (got <= 0)
        return TRUE;
    text[got] = '\0';
    int x = 0, y = 0;
    if (std::sscanf(text, "%d %d", &x, &y) == 2 && g_area->window != nullptr)
    {
        cairo_t* cairo = gdk_cairo_create(g_area->window);
        cairo_set_source_rgb(cairo, 0.8, 0, 0);
        cairo_arc(cairo, x, y, 2.5, 0, 6.2832);
        cairo_fill(cairo);
        cairo_destroy(cairo);
        gdk_flush();
    }
    return TRUE;
}

gboolean OnExpose(GtkWidget* widget, GdkEventExpose*, gpointer port)
{
    cairo_t* cairo = gdk_cairo_create(widget->window);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    if (!g_ready)
    {
        g_ready = true;
        gdk_flush();
        std::printf("ready %d\n", GPOINTER_TO_INT(port));
        std::fflush(stdout);
    }
    return TRUE;
}
} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 1;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(window), 1366, 768);
    g_area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), g_area);
    g_signal_connect(g_area, "expose-event", G_CALLBACK(OnExpose), GINT_TO_POINTER(int(ntohs(address.sin_port))));
    GIOChannel* channel = g_io_channel_unix_new(fd);
    g_io_add_watch(channel, G_IO_IN, OnPacket, nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
