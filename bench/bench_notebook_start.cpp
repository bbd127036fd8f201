// The notebook's start: from exec of yorel-notebook with a 50-page lesson
// (100 strokes of 100 points a page) to its main window shown on the screen
// with the lesson's name in its title, against the same start with a lesson
// of one empty page, and with no file (an untitled lesson); and the empty
// lesson's start against the exec-to-shown-window time of a minimal GTK 2
// program (reference_gtk2_window). The system program runs throughout in the
// scratch installation; the programs take turns, each notebook ended with
// Ctrl+Q and the reference with SIGTERM outside the measurement, after one
// start that launches the tools program. Goals, each run on its medians: the
// empty lesson's start at most 5 times the reference's, the 50-page lesson's
// at most 1 s above the empty one's. Three runs of three turns; counters are
// ranges over the runs, goal_runs counts the runs that met both goals. Other
// work on the machine slows the programs unlike the reference: pin the bench
// to a few idle cores (taskset -c) when the machine is shared.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchLessonFile.h"
#include "BenchProgramStarts.h"
#include "BenchRanges.h"
#include "BenchXServer.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kRuns = 3;
constexpr int kStartsPerRun = 3;
constexpr double kReferenceGoal = 5;
constexpr double kAboveEmptyGoalMs = 1000;

fs::path g_scratch;
std::unique_ptr<benchstarts::Installation> g_installation;

// A lesson file of the shape, written through the "ink" serializer.
bool WriteLesson(const benchstrokes::LessonShape& shape, const std::string& path)
{
    benchstrokes::LessonWorld world((g_scratch / "maker-XXXXXX").c_str(), true);
    world.BuildLesson(shape);
    return benchlessonfile::SaveLesson(world, path);
}

// Seconds from exec to the shown main window, or -1; the notebook is then
// closed with Ctrl+Q over its window.
double StartOnce(Display* display, const std::vector<std::string>& arguments, const char* title)
{
    pid_t pid = 0;
    Window shown = 0;
    const double seconds =
        benchstarts::TimeToWindow(*g_installation, display, "yorel-notebook", arguments, title, " - ", false, &pid,
                                  &shown);
    if (shown != 0)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, shown, &attributes);
        const std::string close = "xdotool mousemove " + std::to_string(attributes.x + attributes.width / 2) + " " +
                                  std::to_string(attributes.y + attributes.height / 2) +
                                  " sleep 0.2 key ctrl+q >/dev/null 2>&1";
        std::system(close.c_str());
    }
    benchstarts::EndGroup(pid, 0, std::chrono::seconds(20));
    return seconds;
}

using benchranges::Percentile;
using benchranges::Put;
using benchranges::Range;

void BM_NotebookStart(benchmark::State& state)
{
    const std::string lesson = (g_scratch / "lesson50.ink").string();
    const std::string empty = (g_scratch / "empty1.ink").string();
    if (!WriteLesson({50, 100, 100, 0.25f, 0.5f, false}, lesson) || !WriteLesson({1, 0, 1, 0, 0, false}, empty))
    {
        state.SkipWithError("the lessons could not be written");
        return;
    }
    Display* display = benchstarts::OpenDisplay();
    if (display == nullptr)
    {
        state.SkipWithError("no display");
        return;
    }
    const pid_t tray = g_installation->StartSystem();
    // The first notebook shows the splash and launches the tools program.
    const double first = StartOnce(display, {}, "Untitled");

    Range full, emptyStart, untitled, above, ratio, reference, vsReference;
    int goalRuns = 0;
    bool failed = first < 0;
    for (int run = 0; run < kRuns && !failed; ++run)
    {
        std::vector<double> fullTimes, emptyTimes, untitledTimes, referenceTimes;
        for (int i = 0; i < kStartsPerRun && !failed; ++i)
        {
            referenceTimes.push_back(benchstarts::ReferenceOnce(*g_installation, display));
            emptyTimes.push_back(StartOnce(display, {empty}, "empty1"));
            fullTimes.push_back(StartOnce(display, {lesson}, "lesson50"));
            untitledTimes.push_back(StartOnce(display, {}, "Untitled"));
            failed = referenceTimes.back() < 0 || emptyTimes.back() < 0 || fullTimes.back() < 0 ||
                     untitledTimes.back() < 0;
        }
        const double fullMedian = Percentile(fullTimes, 0.5), emptyMedian = Percentile(emptyTimes, 0.5);
        const double referenceMedian = Percentile(referenceTimes, 0.5);
        const double timesReference = referenceMedian > 0 ? emptyMedian / referenceMedian : 0;
        full.Add(fullMedian * 1e3);
        emptyStart.Add(emptyMedian * 1e3);
        untitled.Add(Percentile(untitledTimes, 0.5) * 1e3);
        above.Add((fullMedian - emptyMedian) * 1e3);
        ratio.Add(emptyMedian > 0 ? fullMedian / emptyMedian : 0);
        reference.Add(referenceMedian * 1e3);
        vsReference.Add(timesReference);
        const bool met =
            !failed && timesReference <= kReferenceGoal && (fullMedian - emptyMedian) * 1e3 <= kAboveEmptyGoalMs;
        goalRuns += met ? 1 : 0;
        std::printf("run %d: reference %.1f ms, empty %.1f ms (%.2f times), lesson50 %.1f ms (%.1f ms above), "
                    "untitled %.1f ms: goals %s\n",
                    run + 1, referenceMedian * 1e3, emptyMedian * 1e3, timesReference, fullMedian * 1e3,
                    (fullMedian - emptyMedian) * 1e3, Percentile(untitledTimes, 0.5) * 1e3, met ? "met" : "missed");
    }
    for (auto _ : state)
    {
    }
    if (failed)
        state.SkipWithError("a notebook showed no main window within 120 s");
    state.counters["first_start_ms"] = first * 1e3;
    Put(state, "lesson50_ms", full);
    Put(state, "empty_ms", emptyStart);
    Put(state, "untitled_ms", untitled);
    Put(state, "above_empty_ms", above);
    Put(state, "vs_empty", ratio);
    Put(state, "reference_ms", reference);
    Put(state, "empty_vs_reference", vsReference);
    state.counters["goal_runs"] = goalRuns;
    benchstarts::EndGroup(tray, SIGUSR1, std::chrono::seconds(30));
    XCloseDisplay(display);
}

BENCHMARK(BM_NotebookStart)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char scratch[] = "/tmp/yorel-bench-notebook-XXXXXX";
    if (::mkdtemp(scratch) == nullptr)
        return 1;
    g_scratch = scratch;
    g_installation = std::make_unique<benchstarts::Installation>(g_scratch / "tree", (g_scratch / "home").string());
    const std::string ring = "yorelLogBench-" + std::to_string(::getpid());
    ::setenv("YOREL_LOG_NAME", ring.c_str(), 1);
    const pid_t xserver = benchxserver::Start("1366x768x24");
    std::printf("display: %s\n", std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "none");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchxserver::Stop(xserver);
    g_installation.reset();
    std::error_code ignored;
    fs::remove_all(g_scratch, ignored);
    // The programs' log rings.
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev/shm", ignored))
        if (entry.path().filename().string().rfind(ring, 0) == 0)
            fs::remove(entry.path(), ignored);
    return 0;
}
