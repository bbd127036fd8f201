// Building and showing a dialog of 40 controls from our layout (a window
// table's CreateDialog, then Show) against GtkBuilder building the same
// dialog from its own XML, each timed until its window is mapped.
#include "BenchWindowSystem.h"
#include "YOSResource.h"

namespace
{
using namespace benchwindows;

constexpr int kDialogs = 60;

GtkWidget* MappedTitled(const char* title)
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
    {
        const gchar* text = gtk_window_get_title(GTK_WINDOW(item->data));
        if (text != nullptr && std::string(text) == title && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    }
    g_list_free(all);
    return found;
}

void WaitMapped(const char* title)
{
    while (MappedTitled(title) == nullptr)
        g_main_context_iteration(nullptr, TRUE);
    gdk_display_sync(gdk_display_get_default());
}

// Lets the destroyed windows go before the next turn.
void Settle()
{
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
}

void BM_BuildAndShowDialog(benchmark::State& state)
{
    System();
    YDKPtr<YOSResource> resource;
    g_oResourceFactory->OpenResource(BENCH_LAYOUT_ARCHIVE, L"resource.xml", &resource);
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YWSWindowTable> table;
    if (resource.IsNull() || !resource->GetProperty(L"WINDOWTABLE", &property) || !property.QueryInterface(table))
    {
        state.SkipWithError("no window table in the bench archive");
        return;
    }
    Samples samples;
    for (auto _ : state)
        for (int i = 0; i < kDialogs; ++i)
        {
            auto begin = Clock::now();
            GtkBuilder* builder = gtk_builder_new();
            gtk_builder_add_from_file(builder, BENCH_BUILDER_FILE, nullptr);
            GtkWidget* reference = GTK_WIDGET(gtk_builder_get_object(builder, "dialog"));
            gtk_window_set_default(GTK_WINDOW(reference), GTK_WIDGET(gtk_builder_get_object(builder, "ok")));
            gtk_widget_show(reference);
            WaitMapped("Bench Reference");
            samples.reference.push_back(Micros(begin, Clock::now()));
            gtk_widget_destroy(reference);
            g_object_unref(builder);
            Settle();

            begin = Clock::now();
            YDKPtr<YWSWindow> dialog;
            table->CreateDialog(L"LAYOUT_BENCH", 0, 0, 0, 0, 160, 34, nullptr, &dialog);
            dialog->Show(1);
            WaitMapped("Bench Dialog");
            samples.ours.push_back(Micros(begin, Clock::now()));
            dialog->Destroy();
            Settle();
        }
    Report(state, samples);
}
} // namespace

BENCHMARK(BM_BuildAndShowDialog)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
