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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchLessonFile.h"
#include "BenchRanges.h"
#include "BenchXServer.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;
constexpr int kStartsPerRun = 3;
constexpr double kReferenceGoal = 5;
constexpr double kAboveEmptyGoalMs = 1000;
const char kReferenceTitle[] = "reference - GTK 2";

fs::path g_scratch;
fs::path g_tree;
std::string g_home;

// An installation beside the staged one: links to its programs and folders,
// and a global/ of its own, so that registry files start fresh.
void MakeTree()
{
    fs::create_directories(g_tree / "global");
    for (const fs::directory_entry& entry : fs::directory_iterator(YOREL_STAGE_DIR))
        if (entry.path().filename() != "global")
            fs::create_symlink(entry.path(), g_tree / entry.path().filename());
}

// A lesson file of the shape, written through the "ink" serializer.
bool WriteLesson(const benchstrokes::LessonShape& shape, const std::string& path)
{
    benchstrokes::LessonWorld world((g_scratch / "maker-XXXXXX").c_str(), true);
    world.BuildLesson(shape);
    return benchlessonfile::SaveLesson(world, path);
}

// Runs a program (a path, or a name in the tree) in a process group of its
// own, with the bench's HOME and installation.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments)
{
    // Made before the fork: the child only calls what is safe there.
    std::vector<std::string> environment{"HOME=" + g_home, "YOREL_APPLICATION_DIR=" + g_tree.string()};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp(*variable, "HOME=", 5) != 0 && std::strncmp(*variable, "YOREL_APPLICATION_DIR=", 22) != 0)
            environment.push_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const std::string path = program.find('/') != std::string::npos ? program : (g_tree / program).string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execve(path.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

// Waits for the process to end; false when it had not within the limit.
bool Reap(pid_t pid, std::chrono::seconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Signals the process's group (0: only waits) and waits for the process;
// the group is killed when it does not end within the limit.
void EndGroup(pid_t pid, int signal, std::chrono::seconds limit)
{
    if (signal != 0)
        ::kill(-pid, signal);
    if (!Reap(pid, limit))
    {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// Windows come and go while they are looked at: a request about one that
// went is no failure.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// A top-level window that is viewable and whose title holds both texts.
Window ShownWindow(Display* display, const char* first, const char* second)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr)
        {
            if (std::strstr(name, first) != nullptr && std::strstr(name, second) != nullptr)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Starts the program and waits for its window whose title holds the text
// and " - "; the seconds from exec to the shown window, or -1.
double TimeToWindow(Display* display, const std::string& program, const std::vector<std::string>& arguments,
                    const char* title, pid_t* pid, Window* shown)
{
    const Clock::time_point begin = Clock::now();
    *pid = Spawn(program, arguments);
    const Clock::time_point deadline = begin + std::chrono::seconds(120);
    *shown = 0;
    while (*shown == 0 && Clock::now() < deadline)
    {
        *shown = ShownWindow(display, title, " - ");
        if (*shown == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return *shown != 0 ? seconds : -1;
}

// The minimal GTK 2 program's start, or -1; it is then ended.
double ReferenceOnce(Display* display)
{
    pid_t pid = 0;
    Window shown = 0;
    const double seconds =
        TimeToWindow(display, REFERENCE_GTK2_WINDOW, {kReferenceTitle}, kReferenceTitle, &pid, &shown);
    EndGroup(pid, SIGTERM, std::chrono::seconds(20));
    return seconds;
}

// Seconds from exec to the shown main window, or -1; the notebook is then
// closed with Ctrl+Q over its window.
double StartOnce(Display* display, const std::vector<std::string>& arguments, const char* title)
{
    pid_t pid = 0;
    Window shown = 0;
    const double seconds = TimeToWindow(display, "yorel-notebook", arguments, title, &pid, &shown);
    if (shown != 0)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, shown, &attributes);
        const std::string close = "xdotool mousemove " + std::to_string(attributes.x + attributes.width / 2) + " " +
                                  std::to_string(attributes.y + attributes.height / 2) +
                                  " sleep 0.2 key ctrl+q >/dev/null 2>&1";
        std::system(close.c_str());
    }
    EndGroup(pid, 0, std::chrono::seconds(20));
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
    // A server just started may take a moment to take connections.
    Display* display = XOpenDisplay(nullptr);
    for (int i = 0; i < 100 && display == nullptr; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        display = XOpenDisplay(nullptr);
    }
    if (display == nullptr)
    {
        state.SkipWithError("no display");
        return;
    }
    XSetErrorHandler(IgnoreXError);
    const pid_t tray = Spawn("yorel-tray", {});
    struct stat status = {};
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (!(::stat((g_home + "/.yorel/msgbus-lock").c_str(), &status) == 0 && status.st_size >= 20) &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
            referenceTimes.push_back(ReferenceOnce(display));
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
    EndGroup(tray, SIGUSR1, std::chrono::seconds(30));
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
    g_tree = g_scratch / "tree";
    g_home = (g_scratch / "home").string();
    fs::create_directories(g_home);
    MakeTree();
    const std::string ring = "yorelLogBench-" + std::to_string(::getpid());
    ::setenv("YOREL_LOG_NAME", ring.c_str(), 1);
    const pid_t xserver = benchxserver::Start("1366x768x24");
    std::printf("display: %s\n", std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "none");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchxserver::Stop(xserver);
    std::error_code ignored;
    fs::remove_all(g_scratch, ignored);
    // The programs' log rings.
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev/shm", ignored))
        if (entry.path().filename().string().rfind(ring, 0) == 0)
            fs::remove(entry.path(), ignored);
    return 0;
}
