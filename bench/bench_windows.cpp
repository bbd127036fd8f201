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

#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YDKWindow.h"
#include "YOSCore.h"
#include "YOSMainLoop.h"
#include "ygs/YGSGraphics.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kHops = 2000;
constexpr int kPaints = 300;
constexpr int kPaintWidth = 1000;
constexpr int kPaintHeight = 700;

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Samples of the window system and of its reference, taken in turns so that
// a busy moment of the machine falls on both alike.
struct Samples
{
    std::vector<double> ours;
    std::vector<double> reference;
};

void Report(benchmark::State& state, const Samples& samples)
{
    const double median = Percentile(samples.ours, 0.5);
    const double p99 = Percentile(samples.ours, 0.99);
    const double referenceMedian = Percentile(samples.reference, 0.5);
    const double referenceP99 = Percentile(samples.reference, 0.99);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["ref_median_us"] = referenceMedian;
    state.counters["ref_p99_us"] = referenceP99;
    state.counters["ratio"] = referenceMedian > 0 ? median / referenceMedian : 0;
    state.counters["p99_ratio"] = referenceP99 > 0 ? p99 / referenceP99 : 0;
}

// Runs the main loop here until the flag is set.
void PumpUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        g_main_context_iteration(nullptr, TRUE);
}

// A core in a scratch installation that links the staged plug-ins, with the
// window-system and graphics plug-ins loaded and this thread the GTK thread.
struct WindowSystem
{
    WindowSystem()
    {
        char pattern[] = "/tmp/yorel-bench-windows-XXXXXX";
        scratch = ::mkdtemp(pattern);
        fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "system", scratch / "system");
        fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "resources", scratch / "resources");
        fs::create_directories(scratch / "home");
        ::setenv("HOME", (scratch / "home").c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", scratch.c_str(), 1);
        core = CreateCore(2);
        YOSRoot* root = core->GetRoot();
        YDKBindCoreServices(root, nullptr);
        root->Release();
        const YOSIID wanted = IID_YWSWindowSystem;
        core->RunWithArguments(0, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr, &wanted, 1);
        LoadWindowSystemFacility();
        YOSSetMainLoopRunning(true);
    }
    ~WindowSystem()
    {
        YOSSetMainLoopRunning(false);
        UnloadWindowSystemFacility();
        core->Quit();
        core->Release();
        YDKReleaseCoreServices();
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    fs::path scratch;
    YOSCore* core = nullptr;
};

WindowSystem& System()
{
    static WindowSystem system;
    return system;
}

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

double Micros(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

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

// Times calls of the two functions in turns on one worker while this
// thread serves the main loop.
Samples TimeWorkerCalls(const std::function<void()>& ours, const std::function<void()>& reference)
{
    Samples samples;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kHops; ++i)
        {
            auto begin = Clock::now();
            reference();
            samples.reference.push_back(Micros(begin, Clock::now()));
            begin = Clock::now();
            ours();
            samples.ours.push_back(Micros(begin, Clock::now()));
        }
        done = true;
        // The main loop may be waiting for an event that will not come.
        g_main_context_wakeup(nullptr);
    });
    PumpUntil(done);
    worker.join();
    return samples;
}

void BM_WindowCallFromWorker(benchmark::State& state)
{
    System();
    BenchWindow window(100, 100);
    Samples samples;
    for (auto _ : state)
        samples = TimeWorkerCalls([&] { window.Window()->IsEnabled(); },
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
    // Without a display, again under an X server of its own.
    YOSInstallGdkLock();
    if (!gtk_init_check(&argc, &argv))
    {
        if (std::getenv("YOREL_BENCH_XVFB") != nullptr)
            return 1;
        ::setenv("YOREL_BENCH_XVFB", "1", 1);
        std::vector<char*> arguments;
        std::string script = std::string(YOREL_SOURCE_DIR) + "/tools/with-xvfb.sh";
        arguments.push_back(script.data());
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execv(script.c_str(), arguments.data());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
