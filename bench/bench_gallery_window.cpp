// The gallery's start: from exec of yorel-gallery with a store of 5,000
// items to its main window shown on the screen, against the exec-to-shown-
// window time of a minimal GTK 2 program (reference_gtk2_window); and from
// the shown window to the folder tree holding the store's folders, read
// from the index (the time stamp of the gallery's line saying what its tree
// gained, less the moment the window was seen; 0 when it came first). The
// system program runs throughout; the programs take turns, each gallery
// ended with the word "<CLOSE>" of a second start outside the measurement,
// after one start that the measured ones follow. Goals, each run on its
// medians: the start at most 5 times the reference's, the tree within 1 s
// of the window. Three runs of three turns; counters are ranges over the
// runs, goal_runs counts the runs that met both goals. BENCH_GALLERY_ITEMS
// sets fewer items for a quick run.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchGalleryStore.h"
#include "BenchProgramStarts.h"
#include "BenchRanges.h"
#include "BenchXServer.h"
#include "LogRingReader.h"

namespace
{
namespace fs = std::filesystem;
using benchranges::Percentile;
using benchranges::Put;
using benchranges::Range;

constexpr int kRuns = 3;
constexpr int kStartsPerRun = 3;
constexpr double kReferenceGoal = 5;
constexpr double kTreeGoalMs = 1000;
const char kTreeLine[] = "The folder tree gained ";

std::unique_ptr<benchstarts::Installation> g_installation;

int64_t NowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The time stamp of the process's first line that says its tree gained
// folders, and how many; -1 while there is none.
int64_t TreeStamp(pid_t process, int* gained)
{
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(65536).unread)
        if (record.processId == process && record.text.rfind(kTreeLine, 0) == 0)
        {
            *gained = std::atoi(record.text.c_str() + sizeof(kTreeLine) - 1);
            if (*gained > 0)
                return record.timeStamp;
        }
    return -1;
}

struct Start
{
    double windowSeconds = -1;
    double treeMs = -1;
    int folders = 0;
};

// One start of the gallery: exec to its shown window, and the window to its
// filled tree; the gallery is then closed by a second start's word.
Start StartOnce(Display* display)
{
    Start start;
    pid_t pid = 0;
    Window shown = 0;
    start.windowSeconds =
        benchstarts::TimeToWindow(*g_installation, display, "yorel-gallery", {}, "Gallery", nullptr, true, &pid, &shown);
    const int64_t shownAt = NowMilliseconds();
    if (shown != 0)
    {
        int64_t stamp = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((stamp = TreeStamp(pid, &start.folders)) < 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (stamp >= 0)
            start.treeMs = static_cast<double>(std::max<int64_t>(0, stamp - shownAt));
    }
    const pid_t closer = g_installation->Spawn("yorel-gallery", {"<CLOSE>"});
    benchstarts::EndGroup(closer, 0, std::chrono::seconds(30));
    benchstarts::EndGroup(pid, 0, std::chrono::seconds(30));
    return start;
}

void BM_GalleryStart(benchmark::State& state)
{
    Display* display = benchstarts::OpenDisplay();
    if (display == nullptr)
    {
        state.SkipWithError("no display");
        return;
    }
    const pid_t tray = g_installation->StartSystem();
    const Start first = StartOnce(display);

    Range window, tree, reference, vsReference;
    int goalRuns = 0;
    bool failed = first.windowSeconds < 0 || first.treeMs < 0;
    for (int run = 0; run < kRuns && !failed; ++run)
    {
        std::vector<double> windowTimes, treeTimes, referenceTimes;
        for (int i = 0; i < kStartsPerRun && !failed; ++i)
        {
            referenceTimes.push_back(benchstarts::ReferenceOnce(*g_installation, display));
            const Start start = StartOnce(display);
            windowTimes.push_back(start.windowSeconds);
            treeTimes.push_back(start.treeMs);
            failed = referenceTimes.back() < 0 || start.windowSeconds < 0 || start.treeMs < 0;
        }
        const double windowMedian = Percentile(windowTimes, 0.5), treeMedian = Percentile(treeTimes, 0.5);
        const double referenceMedian = Percentile(referenceTimes, 0.5);
        const double timesReference = referenceMedian > 0 ? windowMedian / referenceMedian : 0;
        window.Add(windowMedian * 1e3);
        tree.Add(treeMedian);
        reference.Add(referenceMedian * 1e3);
        vsReference.Add(timesReference);
        const bool met = !failed && timesReference <= kReferenceGoal && treeMedian <= kTreeGoalMs;
        goalRuns += met ? 1 : 0;
        std::printf("run %d: reference %.1f ms, gallery %.1f ms (%.2f times), tree of %d folders %.0f ms after: "
                    "goals %s\n",
                    run + 1, referenceMedian * 1e3, windowMedian * 1e3, timesReference, first.folders, treeMedian,
                    met ? "met" : "missed");
    }
    for (auto _ : state)
    {
    }
    if (failed)
        state.SkipWithError("a gallery showed no window or no filled tree within its limits");
    state.counters["first_start_ms"] = first.windowSeconds * 1e3;
    state.counters["tree_folders"] = first.folders;
    Put(state, "gallery_ms", window);
    Put(state, "tree_after_window_ms", tree);
    Put(state, "reference_ms", reference);
    Put(state, "vs_reference", vsReference);
    state.counters["goal_runs"] = goalRuns;
    benchstarts::EndGroup(tray, SIGUSR1, std::chrono::seconds(30));
    XCloseDisplay(display);
}

BENCHMARK(BM_GalleryStart)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string ring = "yorelLogBench-" + std::to_string(::getpid());
    ::setenv("YOREL_LOG_NAME", ring.c_str(), 1);
    int status = 1;
    {
        // The store and its index, written in the world's HOME, which the
        // programs share.
        benchgallery::GalleryWorld world;
        if (world.ready)
        {
            char scratch[] = "/tmp/yorel-bench-gallery-tree-XXXXXX";
            if (::mkdtemp(scratch) != nullptr)
            {
                g_installation =
                    std::make_unique<benchstarts::Installation>(fs::path(scratch) / "tree", std::getenv("HOME"));
                const pid_t xserver = benchxserver::Start("1366x768x24");
                benchmark::RunSpecifiedBenchmarks();
                benchxserver::Stop(xserver);
                g_installation.reset();
                std::error_code ignored;
                fs::remove_all(scratch, ignored);
                status = 0;
            }
        }
        else
            std::fprintf(stderr, "no store to start from\n");
    }
    benchmark::Shutdown();
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev/shm", ignored))
        if (entry.path().filename().string().rfind(ring, 0) == 0)
            fs::remove(entry.path(), ignored);
    return status;
}
