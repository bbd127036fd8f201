// The window system against GTK and the core doing the same in the same run,
// on an X server of its own (the program starts one when it has no display):
//   PostCommand  a command posted on a worker until a kit window hears it on
//                the GTK thread, against a Glib::Dispatcher hop (median, p99);
//   WindowCall   a window call on a worker, carried to the GTK thread,
//                against YOSSystem::RunOnMainThread of an empty function;
//   Paint        invalidating a 1000 x 700 owner-drawn window until its
//                OnWindowDraw has filled one rectangle, against a plain GTK
//                expose handler filling it with cairo.
// Each sample of ours is followed by one of the reference; "ratio" is the
// median against the reference's median, "p99_ratio" likewise.
#include <benchmark/benchmark.h>

#include <glibmm/dispatcher.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchWindowSystem.h"
#include "YDKWindow.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace benchwindows;

constexpr int kHops = 2000;
constexpr int kPaints = 300;
constexpr int kPaintWidth = 1000;
constexpr int kPaintHeight = 700;

// A kit window that notes when it hears a command and fills its client area
// when it paints.
class BenchWindow : public YDKWindow<YWSWindow>
{
public:
    BenchWindow(float width, float height)
    {
        g_oWindowFactory->CreateWindow(L"Bench", 0, 0, width, height, 0, 0, nullptr, &m_pWindow);
        m_pWindow->AddCallback(m_pListener);
    }
    ~BenchWindow() override
    {
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
    }
    YWSWindow* Window() const { return m_pWindow; }
    void OnWindowCommand(YWSWindow*, uint16_t) override
    {
        heard = Clock::now();
        delivered = true;
    }
    void OnWindowDraw(YWSWindow*, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override
    {
        graphics->FillRectangle(10, 10, kPaintWidth - 10.0f, kPaintHeight - 10.0f, 0xFF2060A0);
        ++draws;
    }

    Clock::time_point heard;
    std::atomic<bool> delivered{false};
    int draws = 0;
};

// From a new worker's post until the GTK thread hears it.
template <class Post> double TimeHop(Post post, std::atomic<bool>& delivered, const Clock::time_point& heard)
{
    delivered = false;
    Clock::time_point posted;
    std::thread worker([&] {
        posted = Clock::now();
        post();
    });
    PumpUntil(delivered);
    worker.join();
    return Micros(posted, heard);
}

void BM_PostCommandHop(benchmark::State& state)
{
    System();
    BenchWindow window(100, 100);
    Glib::Dispatcher dispatcher;
    Clock::time_point heard;
    std::atomic<bool> delivered{false};
    dispatcher.connect([&] {
        heard = Clock::now();
        delivered = true;
    });
    Samples samples;
    for (auto _ : state)
        for (int i = 0; i < kHops; ++i)
        {
            samples.reference.push_back(TimeHop([&] { dispatcher.emit(); }, delivered, heard));
            samples.ours.push_back(TimeHop([&] { g_oWindowSystem->PostCommand(window.Window(), 100, 3); },
                                           window.delivered, window.heard));
        }
    Report(state, samples);
}

YOSBOOL BenchEmptyCall(void*)
{
    return 1;
}

void BM_WindowCallFromWorker(benchmark::State& state)
{
    System();
    BenchWindow window(100, 100);
    Samples samples;
    for (auto _ : state)
        samples = TimeWorkerCalls(kHops, [&] { window.Window()->IsEnabled(); },
                                  [] { g_oSystem->RunOnMainThread(&BenchEmptyCall, nullptr); });
    Report(state, samples);
}

gboolean BenchPlainExpose(GtkWidget* widget, GdkEventExpose* event, gpointer data)
{
    cairo_t* context = gdk_cairo_create(widget->window);
    gdk_cairo_region(context, event->region);
    cairo_clip(context);
    cairo_set_source_rgba(context, 0x20 / 255.0, 0x60 / 255.0, 0xA0 / 255.0, 1.0);
    cairo_rectangle(context, 10, 10, kPaintWidth - 20.0, kPaintHeight - 20.0);
    cairo_fill(context);
    cairo_destroy(context);
    ++*static_cast<int*>(data);
    return TRUE;
}

// Shows the window and waits for its first paint.
void ShowAndSettle(GtkWidget* window, const std::function<bool()>& painted)
{
    gtk_widget_show_all(window);
    while (!painted())
        g_main_context_iteration(nullptr, TRUE);
    gdk_display_sync(gdk_display_get_default());
}

void BM_PaintOwnerDrawnWindow(benchmark::State& state)
{
    System();
    int plainDraws = 0;
    GtkWidget* plain = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(plain), kPaintWidth, kPaintHeight);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(plain), area);
    g_signal_connect(area, "expose-event", G_CALLBACK(BenchPlainExpose), &plainDraws);
    ShowAndSettle(plain, [&] { return plainDraws > 0; });
    BenchWindow window(kPaintWidth, kPaintHeight);
    window.Window()->Show(1);
    while (window.draws == 0)
        g_main_context_iteration(nullptr, TRUE);
    gdk_display_sync(gdk_display_get_default());
    // The two windows overlap on the screen: each is raised before its turn,
    // so both paint wholly visible.
    GdkWindow* ours = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next)
        if (item->data != plain && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            ours = GTK_WIDGET(item->data)->window;
    g_list_free(all);
    Samples samples;
    for (auto _ : state)
        for (int i = 0; i < kPaints; ++i)
        {
            gdk_window_raise(plain->window);
            gdk_display_sync(gdk_display_get_default());
            auto begin = Clock::now();
            gdk_window_invalidate_rect(area->window, nullptr, TRUE);
            gdk_window_process_updates(area->window, TRUE);
            samples.reference.push_back(Micros(begin, Clock::now()));
            if (ours != nullptr)
                gdk_window_raise(ours);
            gdk_display_sync(gdk_display_get_default());
            begin = Clock::now();
            window.Window()->Invalidate(1, nullptr);
            window.Window()->Update();
            samples.ours.push_back(Micros(begin, Clock::now()));
        }
    gtk_widget_destroy(plain);
    Report(state, samples);
    // Every turn painted both windows once.
    state.counters["paints"] = window.draws - 1;
    state.counters["ref_paints"] = plainDraws - 1;
}
} // namespace

BENCHMARK(BM_PostCommandHop)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowCallFromWorker)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintOwnerDrawnWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
