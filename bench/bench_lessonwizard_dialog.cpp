// Opening the activity wizard until its define step is drawn: from DoModal
// of a new run over the demo pack, through the core's wizard plug-in, to
// the end of the exposes the X server sends for the mapped "Activity
// Wizard" window, against a dialog of our layouts with 40 controls (the
// layouts benchmark's) from CreateDialog to the end of its exposes, in
// turns. Goal: the median at most 3 times the reference's. The counters
// also give each window's widget count at that moment.
#include <cstring>

#include "BenchWindowSystem.h"
#include "YICLessonWizard.h"

namespace
{
using namespace benchwindows;

constexpr int kTurns = 20;
constexpr double kGoal = 3;

// The window waited for, and when its first exposes were done.
struct Watch
{
    const char* title = nullptr;
    bool synced = false;
    bool drawn = false;
    Clock::time_point at;
    GtkWidget* top = nullptr;
};
Watch g_watch;

int Widgets(GtkWidget* widget)
{
    int count = 1;
    if (GTK_IS_CONTAINER(widget))
    {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* item = children; item != nullptr; item = item->next)
            count += Widgets(GTK_WIDGET(item->data));
        g_list_free(children);
    }
    return count;
}

// Runs when nothing of higher priority is left: the exposes that the
// server sent for the mapped window have been handled.
gboolean OnDrawn(gpointer)
{
    g_watch.drawn = true;
    g_watch.at = Clock::now();
    return FALSE;
}

// Looks for the window each millisecond; once it is mapped, the server's
// exposes are fetched and the idle after them marks the window drawn.
gboolean OnTick(gpointer)
{
    if (g_watch.title == nullptr)
        return FALSE;
    GtkWidget* top = MappedTitled(g_watch.title);
    if (top == nullptr)
        return TRUE;
    g_watch.top = top;
    gdk_display_sync(gdk_display_get_default());
    g_watch.synced = true;
    g_idle_add_full(G_PRIORITY_LOW, OnDrawn, nullptr, nullptr);
    return FALSE;
}

void Expect(const char* title)
{
    g_watch = Watch();
    g_watch.title = title;
    g_timeout_add(1, OnTick, nullptr);
}

// The demo pack in the scratch installation's repository, as the set-up
// run installs it; false when it did not import.
bool ImportDemoPack(const fs::path& installation)
{
    const std::string command = std::string("'") + CONTENT_IMPORTER + "' --installation '" + installation.string() +
                                "' '" + CONTENT_DEMO_PACK + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void BM_OpenTheWizardUntilTheDefineStepIsDrawn(benchmark::State& state)
{
    bool imported = false;
    System({IID_YWSWindowSystem, IID_YOMCanvasViewFactory, IID_YICLessonWizardFactory},
           [&](const fs::path& installation) { imported = ImportDemoPack(installation); });
    YDKPtr<YICLessonWizardFactory> factory;
    if (!imported || g_oRoot.IsNull() ||
        !g_oRoot->GetInterface(IID_YICLessonWizardFactory, reinterpret_cast<void**>(factory.Receive())) ||
        factory.IsNull())
    {
        state.SkipWithError("no wizard factory or no demo pack");
        return;
    }
    YDKPtr<YWSWindowTable> table = BenchLayoutTable();
    if (table.IsNull())
    {
        state.SkipWithError("no window table in the bench archive");
        return;
    }
    Samples samples;
    int ourWidgets = 0;
    int referenceWidgets = 0;
    for (auto _ : state)
        for (int turn = 0; turn <= kTurns; ++turn)
        {
            // The first turn of each loads what later runs find loaded.
            Expect("Bench Dialog");
            auto begin = Clock::now();
            YDKPtr<YWSWindow> dialog;
            table->CreateDialog(L"LAYOUT_BENCH", 0, 0, 0, 0, 160, 34, nullptr, &dialog);
            dialog->Show(1);
            while (!g_watch.drawn)
                g_main_context_iteration(nullptr, TRUE);
            if (turn > 0)
                samples.reference.push_back(Micros(begin, g_watch.at));
            referenceWidgets = Widgets(g_watch.top);
            dialog->Destroy();
            SettleWindows();

            YDKPtr<YICLessonWizardWindow> wizard;
            if (!factory->CreateWizardWindow(&wizard) || wizard.IsNull())
            {
                state.SkipWithError("the factory made no wizard");
                return;
            }
            Expect("Activity Wizard");
            // Once drawn, the run is closed from the main loop of its modal wait.
            struct Closer
            {
                YICLessonWizardWindow* wizard;
                int* widgets;
            } closer{wizard.Get(), &ourWidgets};
            const guint source = g_timeout_add(
                1,
                [](gpointer data) -> gboolean {
                    if (!g_watch.drawn)
                        return TRUE;
                    auto* self = static_cast<Closer*>(data);
                    *self->widgets = Widgets(g_watch.top);
                    self->wizard->Close();
                    return FALSE;
                },
                &closer);
            begin = Clock::now();
            const uint32_t result = wizard->DoModal(nullptr, YIC_WIZARD_NEW, nullptr);
            if (!g_watch.drawn)
            {
                g_source_remove(source);
                state.SkipWithError("the wizard was not drawn");
                return;
            }
            if (result != YIC_WIZARD_CANCELLED)
            {
                state.SkipWithError("the wizard did not end as closed");
                return;
            }
            if (turn > 0)
                samples.ours.push_back(Micros(begin, g_watch.at));
            wizard->ReleaseSteps();
            wizard.Release();
            SettleWindows();
        }
    g_watch = Watch();
    Report(state, samples);
    state.counters["goal_ratio"] = kGoal;
    state.counters["widgets"] = ourWidgets;
    state.counters["ref_widgets"] = referenceWidgets;
}
} // namespace

BENCHMARK(BM_OpenTheWizardUntilTheDefineStepIsDrawn)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
