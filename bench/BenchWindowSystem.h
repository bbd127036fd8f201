// What the GUI benchmarks share: a core in a scratch installation with the
// staged window-system and graphics plug-ins, this thread the GTK thread;
// samples taken in turns with their median and 99th-percentile ratios; and
// a main that reruns the program under an X server of its own when it has
// no display.
#pragma once

#include <benchmark/benchmark.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchRanges.h"
#include "YDKFacilities.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YOSMainLoop.h"
#include "YOSResource.h"

namespace benchwindows
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using benchranges::Percentile;
using benchranges::Put;
using benchranges::Range;

// Samples of ours and of the reference, taken in turns so that a busy
// moment of the machine falls on both alike.
struct Samples
{
    std::vector<double> ours;
    std::vector<double> reference;
};

inline void Report(benchmark::State& state, const Samples& samples)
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

inline double Micros(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// Runs the main loop here until the flag is set.
inline void PumpUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        g_main_context_iteration(nullptr, TRUE);
}

// Runs the main loop here until the condition holds, 10 s at most.
inline void WaitFor(const std::function<bool()>& condition)
{
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!condition() && Clock::now() < end)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(100);
}

// Times calls of the two functions in turns on one worker while this
// thread serves the main loop.
inline Samples TimeWorkerCalls(int count, const std::function<void()>& ours, const std::function<void()>& reference)
{
    Samples samples;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < count; ++i)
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

// The core's flags for the next System(): 2 a bus client; 1 for a bench
// that needs the bus host's rights (pointer injection).
inline int32_t& CoreFlags()
{
    static int32_t flags = 2;
    return flags;
}

// A scratch installation over the stage's system and resources, with a
// HOME of its own, made the process's installation and HOME.
inline fs::path BenchInstallation(const std::string& name)
{
    std::string pattern = "/tmp/yorel-bench-" + name + "-XXXXXX";
    const fs::path scratch = ::mkdtemp(&pattern[0]);
    fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "system", scratch / "system");
    fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "resources", scratch / "resources");
    fs::create_directories(scratch / "home");
    ::setenv("HOME", (scratch / "home").c_str(), 1);
    ::setenv("YOREL_APPLICATION_DIR", scratch.c_str(), 1);
    return scratch;
}

// The core of a scratch installation running the wanted services (the
// window system at least); `prepare` fills the installation first.
struct WindowSystem
{
    explicit WindowSystem(std::vector<YOSIID> wanted = {IID_YWSWindowSystem},
                          const std::function<void(const fs::path&)>& prepare = nullptr)
    {
        scratch = BenchInstallation("windows");
        if (prepare)
            prepare(scratch);
        core = CreateCore(CoreFlags());
        YOSRoot* root = core->GetRoot();
        YDKBindCoreServices(root, nullptr);
        root->Release();
        core->RunWithArguments(0, [](void*, uint32_t, void*) -> uint32_t { return 0; }, nullptr, wanted.data(),
                               static_cast<uint32_t>(wanted.size()));
        LoadWindowSystemFacility();
        LoadImageTableFacility();
        YOSSetMainLoopRunning(true);
    }
    ~WindowSystem()
    {
        YOSSetMainLoopRunning(false);
        UnloadImageTableFacility();
        UnloadWindowSystemFacility();
        core->Quit();
        // The kit's services point into the core: let them go first.
        YDKReleaseCoreServices();
        core->Release();
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }
    fs::path scratch;
    YOSCore* core = nullptr;
};

// The mapped top-level of that title, or null.
inline GtkWidget* MappedTitled(const char* title)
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

// Lets the destroyed windows go before the next turn.
inline void SettleWindows()
{
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
}

// Made on first use and taken down by Main before exit: at exit the kit's
// and the plug-ins' own globals may already be gone.
inline std::unique_ptr<WindowSystem>& SystemHolder()
{
    static std::unique_ptr<WindowSystem> system;
    return system;
}

inline WindowSystem& System(std::vector<YOSIID> wanted = {IID_YWSWindowSystem},
                            const std::function<void(const fs::path&)>& prepare = nullptr)
{
    std::unique_ptr<WindowSystem>& system = SystemHolder();
    if (!system)
        system.reset(new WindowSystem(std::move(wanted), prepare));
    return *system;
}

#ifdef BENCH_LAYOUT_ARCHIVE
// The window table of the bench archive's layouts, or null.
inline YDKPtr<YWSWindowTable> BenchLayoutTable()
{
    YDKPtr<YOSResource> resource;
    g_oResourceFactory->OpenResource(BENCH_LAYOUT_ARCHIVE, L"resource.xml", &resource);
    YDKPtr<YOSResourceProperty> property;
    YDKPtr<YWSWindowTable> table;
    if (resource.IsNull() || !resource->GetProperty(L"WINDOWTABLE", &property) || !property.QueryInterface(table))
        return YDKPtr<YWSWindowTable>();
    return table;
}
#endif

// The benchmarks' main: without a display, again under an X server of its own.
inline int Main(int argc, char** argv)
{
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
    SystemHolder().reset();
    return 0;
}
} // namespace benchwindows
