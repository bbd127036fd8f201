// Building and showing a dialog of 40 controls from our layout (a window
// table's CreateDialog, then Show) against GtkBuilder building the same
// dialog from its own XML, each timed until its window is mapped.
#include "BenchWindowSystem.h"
#include "YOSResource.h"

namespace
{
using namespace benchwindows;

constexpr int kDialogs = 60;

// Each pass blocks until the main context has something to do, so the wait does not spin. It ends
// only when a window with exactly this title is mapped. The final sync makes the X server finish
// the requests sent so far, so their cost falls within the measured time.
void WaitMapped(const char* title)
{
    while (MappedTitled(title) == nullptr)
        g_main_context_iteration(nullptr, TRUE);
    gdk_display_sync(gdk_display_get_default());
}

void BM_BuildAndShowDialog(benchmark::State& state)
{
    System();
    YDKPtr<YWSWindowTable> table = BenchLayoutTable();
    if (table.IsNull())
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
            // The sample is taken before the teardown, which therefore counts for neither side.
            samples.reference.push_back(Micros(begin, Clock::now()));
            // GTK itself keeps a reference to a toplevel window, so releasing the builder alone
            // would leave the dialog open.
            gtk_widget_destroy(reference);
            g_object_unref(builder);
            // Lets the closed window's leftover events run before the next clock starts.
            SettleWindows();

            begin = Clock::now();
            YDKPtr<YWSWindow> dialog;
            table->CreateDialog(L"LAYOUT_BENCH", 0, 0, 0, 0, 160, 34, nullptr, &dialog);
            dialog->Show(1);
            WaitMapped("Bench Dialog");
            samples.ours.push_back(Micros(begin, Clock::now()));
            dialog->Destroy();
            SettleWindows();
        }
    Report(state, samples);
}
} // namespace

// The loop inside already gives kDialogs samples a side, 60 each.
BENCHMARK(BM_BuildAndShowDialog)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
