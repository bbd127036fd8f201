// A tool change in a program holding the editor tools (this benchmark's own
// process, a bus client whose core loads the object view), until the
// toolbox of the tools program shows the new tool's button checked on the
// screen; against a bare bus round trip from the same process through the
// bus host (the system program) to a bus client that echoes it, in the same
// run. The tools program answers no bare frame of the bus, so the echo is a
// client of its own. Goal: the tool change's median at most 3 times the
// round trip's. Counters: medians and p99 in milliseconds, and the ratio;
// button_*: the same until the tool buttons alone show the new tool, before
// the properties panel follows.
// The round trips run back to back, while each tool change comes after a
// pause, which every thread on its way wakes from: one more round trip
// after each pause, between the tool changes, gives the ratio to a
// reference woken alike.
//
// The benchmark runs itself again as the echo: bench_tools --bus-echo.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchBus.h"
#include "BenchXServer.h"
#include "YDKServices.h"
#include "YOSMainLoop.h"
#include "YOSPrivateFolder.h"
#include "YOMObjectView.h"
#include "yws/YWSEvents.h"

namespace
{
namespace fs = std::filesystem;
using namespace benchbus;

constexpr int kToolChanges = 200;
constexpr int kRoundTrips = 5000;

std::string g_self;

// An installation beside the staged one whose global/ starts empty.
fs::path MakeTree(const fs::path& scratch)
{
    const fs::path tree = scratch / "tree";
    fs::create_directories(tree / "global");
    for (const fs::directory_entry& entry : fs::directory_iterator(YOREL_STAGE_DIR))
        if (entry.path().filename() != "global")
            fs::create_symlink(entry.path(), tree / entry.path().filename());
    return tree;
}

bool BusRuns(const std::string& home)
{
    return YOSIsFileWriteLocked((home + "/.yorel/msgbus-lock").c_str());
}

template <class Condition> bool WaitUntil(Condition condition, std::chrono::seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!condition())
    {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The viewable top-level whose title holds the text.
Window ShownWindow(Display* display, const char* title)
{
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && name != nullptr)
        {
            if (std::strstr(name, title) != nullptr)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// A rectangle of the window's pixels as the screen shows them, row by row
// without padding; empty when it could not be read.
struct Box
{
    int x = 0, y = 0, width = 0, height = 0;
};

std::vector<char> Pixels(Display* display, Window window, const Box& box)
{
    std::vector<char> pixels;
    if (box.width <= 0 || box.height <= 0)
        return pixels;
    XImage* image = XGetImage(display, window, box.x, box.y, static_cast<unsigned>(box.width),
                              static_cast<unsigned>(box.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    const int row = box.width * image->bits_per_pixel / 8;
    for (int y = 0; y < box.height; ++y)
        pixels.insert(pixels.end(), image->data + y * image->bytes_per_line,
                      image->data + y * image->bytes_per_line + row);
    XDestroyImage(image);
    return pixels;
}

Box WholeWindow(Display* display, Window window)
{
    XWindowAttributes attributes;
    Box box;
    if (XGetWindowAttributes(display, window, &attributes))
    {
        box.width = attributes.width;
        box.height = attributes.height;
    }
    return box;
}

// The smallest box holding every pixel in which two pictures of `whole`
// differ (4 bytes a pixel).
Box Difference(const Box& whole, const std::vector<char>& a, const std::vector<char>& b)
{
    int left = whole.width, top = whole.height, right = -1, bottom = -1;
    const size_t pixel = whole.width > 0 ? a.size() / (static_cast<size_t>(whole.width) * whole.height) : 0;
    for (int y = 0; pixel > 0 && y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * whole.width + x) * pixel;
            if (std::memcmp(a.data() + at, b.data() + at, pixel) != 0)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    Box box;
    if (right >= 0)
        box = Box{left, top, right - left + 1, bottom - top + 1};
    return box;
}

// The part of `box` from its top down to the first run of `gap` rows in
// which the two pictures of `whole` agree: the tool buttons, above the
// properties the tool also changes.
Box TopBand(const Box& whole, const Box& box, const std::vector<char>& a, const std::vector<char>& b, int gap)
{
    const size_t pixel = whole.width > 0 ? a.size() / (static_cast<size_t>(whole.width) * whole.height) : 0;
    const auto rowDiffers = [&](int y) {
        const size_t at = (static_cast<size_t>(y) * whole.width + box.x) * pixel;
        return std::memcmp(a.data() + at, b.data() + at, box.width * pixel) != 0;
    };
    int bottom = box.y;
    for (int y = box.y, same = 0; y < box.y + box.height && same < gap; ++y)
    {
        same = rowDiffers(y) ? 0 : same + 1;
        if (same == 0)
            bottom = y;
    }
    Box band = box;
    band.height = bottom - box.y + 1;
    return band;
}

// The box's rows cut from a picture of `whole`.
std::vector<char> Cut(const Box& whole, const std::vector<char>& picture, const Box& box)
{
    std::vector<char> cut;
    const size_t pixel = whole.width > 0 ? picture.size() / (static_cast<size_t>(whole.width) * whole.height) : 0;
    for (int y = 0; y < box.height; ++y)
    {
        const char* row = picture.data() + (static_cast<size_t>(box.y + y) * whole.width + box.x) * pixel;
        cut.insert(cut.end(), row, row + box.width * pixel);
    }
    return cut;
}

// Pen and highlighter by turns. The first turns warm up, each until the
// toolbox's pixels change, and learn how the toolbox looks settled with
// either button checked; a measured turn ends when the part in which the
// two looks differ shows the new tool's look whole. Reading that part alone
// keeps each look at the screen short, so that the reading neither holds
// the X server from the toolbox's drawing nor adds its own time. `button`:
// each turn also until the band of that part holding the tool buttons shows
// the new look, the rest of the part being the properties the tool changes.
template <class Ping>
Summary MeasureToolChanges(Display* display, Window toolbox, YOMEditorTools* tools, Ping ping, Summary& idleTrip,
                           Summary& button, std::string& failure)
{
    constexpr int kWarmUp = 10;
    const Box whole = WholeWindow(display, toolbox);
    std::vector<char> settled[2];
    Box part;
    Box band;
    std::vector<char> wanted[2];
    std::vector<char> wantedBand[2];
    std::vector<double> samples;
    std::vector<double> buttonSamples;
    std::vector<double> trips;
    const auto start = Clock::now();
    for (int i = 0; i < kToolChanges + kWarmUp && failure.empty(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const auto pinged = Clock::now();
        if (!ping())
        {
            failure = "no echo";
            break;
        }
        if (i >= kWarmUp)
            trips.push_back(Microseconds(Clock::now() - pinged));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const std::vector<char> before = Pixels(display, toolbox, whole);
        // The look the previous turn ended in.
        if (i > 0 && i <= kWarmUp)
            settled[(i - 1) % 2] = before;
        if (i == kWarmUp)
        {
            part = Difference(whole, settled[0], settled[1]);
            if (part.width == 0 || settled[0].size() != settled[1].size())
            {
                failure = "the toolbox looks the same with either tool";
                break;
            }
            band = TopBand(whole, part, settled[0], settled[1], 16);
            for (int look = 0; look < 2; ++look)
            {
                wanted[look] = Cut(whole, settled[look], part);
                wantedBand[look] = Cut(whole, settled[look], band);
            }
        }
        const auto begin = Clock::now();
        tools->SetTool(i % 2 == 0 ? 0x10001 : 0x10002);
        const auto deadline = begin + std::chrono::seconds(10);
        bool bandShown = i < kWarmUp;
        const auto done = [&] {
            if (i < kWarmUp)
                return Pixels(display, toolbox, whole) != before;
            if (!bandShown && Pixels(display, toolbox, band) == wantedBand[i % 2])
            {
                bandShown = true;
                buttonSamples.push_back(Microseconds(Clock::now() - begin));
            }
            return Pixels(display, toolbox, part) == wanted[i % 2];
        };
        while (!done())
            if (Clock::now() > deadline)
            {
                failure = "the toolbox did not follow the tool";
                break;
            }
        if (i >= kWarmUp)
            samples.push_back(Microseconds(Clock::now() - begin));
    }
    idleTrip = Summarise(trips, Clock::now() - start);
    button = Summarise(buttonSamples, Clock::now() - start);
    return Summarise(samples, Clock::now() - start);
}

void BM_ToolChangeToTheToolboxsButton(benchmark::State& state)
{
    char pattern[] = "/tmp/bench-tools-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
    {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path scratch = pattern;
    const std::string home = (scratch / "home").string();
    fs::create_directories(home);
    const fs::path tree = MakeTree(scratch);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("YOREL_APPLICATION_DIR", tree.c_str(), 1);
    Summary change, trip, idleTrip, button;
    std::string failure;
    {
        Child tray({(tree / "yorel-tray").string()}, true);
        if (!WaitUntil([&] { return BusRuns(home); }, std::chrono::seconds(60)))
            failure = "the system program did not start its bus";
        // This process holds the editor tools, as the notebook does.
        YOSCore* core = CreateCore(2);
        YOSRoot* root = core->GetRoot();
        YDKBindCoreServices(root, nullptr);
        const YOSIID wanted[] = {IID_YOMEditorToolsManager};
        YDKPtr<YOMEditorToolsManager> manager;
        YDKPtr<YOMEditorTools> tools;
        if (failure.empty() &&
            (!core->RunWithArguments(YOS_CORE_RUN_SERVICES, [](void*, uint32_t, void*) -> uint32_t { return 0; },
                                     nullptr, wanted, 1) ||
             !root->GetInterface(IID_YOMEditorToolsManager, manager.Receive()) ||
             !manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools)))
            failure = "no editor tools";
        Child echo({g_self, "--bus-echo"});
        const std::string ready = failure.empty() ? echo.ReadLine() : std::string();
        Child toolsProgram({(tree / "yorel-tools").string()}, true);
        Display* display = XOpenDisplay(nullptr);
        Window toolbox = 0;
        if (failure.empty() && (ready.compare(0, 6, "ready ") != 0 || display == nullptr ||
                                !WaitUntil([&] { return (toolbox = ShownWindow(display, "Toolbox")) != 0; },
                                           std::chrono::seconds(120))))
            failure = "no echo, display or toolbox";
        for (auto _ : state)
        {
            if (!failure.empty())
                break;
            // The bare round trip.
            YOSMessageBus* bus = g_pYOSMessageBus.Get();
            YOSEventQueue* queue = ListenToBus(bus);
            const int32_t self = bus->GetClientId();
            const int32_t target = std::atoi(ready.c_str() + 6);
            uint32_t sequence = 0;
            const auto ping = [&] { return PingEcho(bus, queue, self, target, &sequence); };
            trip = Measure(kRoundTrips, ping);
            change = MeasureToolChanges(display, toolbox, tools, ping, idleTrip, button, failure);
            StopListening(bus, queue);
        }
        if (display != nullptr)
            XCloseDisplay(display);
        tools.Release();
        manager.Release();
        core->Quit();
        YDKReleaseCoreServices();
        root->Release();
        core->Release();
    }
    fs::remove_all(scratch);
    if (!failure.empty())
    {
        state.SkipWithError(failure.c_str());
        return;
    }
    state.counters["change_median_ms"] = change.median / 1000;
    state.counters["change_p99_ms"] = change.p99 / 1000;
    state.counters["round_trip_median_ms"] = trip.median / 1000;
    state.counters["round_trip_p99_ms"] = trip.p99 / 1000;
    state.counters["ratio"] = trip.median > 0 ? change.median / trip.median : 0;
    state.counters["idle_round_trip_median_ms"] = idleTrip.median / 1000;
    state.counters["idle_round_trip_p99_ms"] = idleTrip.p99 / 1000;
    state.counters["ratio_to_idle_round_trip"] = idleTrip.median > 0 ? change.median / idleTrip.median : 0;
    state.counters["button_median_ms"] = button.median / 1000;
    state.counters["button_p99_ms"] = button.p99 / 1000;
    state.counters["button_ratio_to_idle_round_trip"] = idleTrip.median > 0 ? button.median / idleTrip.median : 0;
}
} // namespace

BENCHMARK(BM_ToolChangeToTheToolboxsButton)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    g_self = fs::canonical("/proc/self/exe").string();
    if (argc > 1 && std::string(argv[1]) == "--bus-echo")
        return RunBusEcho();
    const pid_t server = benchxserver::Start("1024x768x24");
    YOSInstallGdkLock();
    gtk_init_check(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (server > 0)
        benchxserver::Stop(server);
    return 0;
}
