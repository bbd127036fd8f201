// A window that a person drags the files named on its command line out of,
// as out of a file manager: a press on it and a move start the drag, which
// offers the files as a list of URIs. It shows at the place given first
// ("x,y"), as the notebook's tests want it.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_uris;

void OnDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer)
{
    std::vector<gchar*> uris;
    for (std::string& uri : g_uris)
        uris.push_back(&uri[0]);
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(selection, uris.data());
}
} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    int x = 0;
    int y = 0;
    if (argc < 3 || std::sscanf(argv[1], "%d,%d", &x, &y) != 2)
    {
        std::fprintf(stderr, "usage: %s x,y file...\n", argv[0]);
        return 2;
    }
    for (int i = 2; i < argc; ++i)
    {
        gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
        if (uri != nullptr)
            g_uris.push_back(uri);
        g_free(uri);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Files to drag");
    gtk_window_set_default_size(GTK_WINDOW(window), 160, 120);
    gtk_window_move(GTK_WINDOW(window), x, y);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("files"));
    gtk_container_add(GTK_CONTAINER(window), box);
    const GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(OnDataGet), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
