// A tool change in a program holding the editor tools (this benchmark's own
// process, a bus client whose core loads the object view), until the
// toolbox of the tools program shows the new tool's button checked on the
// screen; against a bare bus round trip from the same process through the
// bus host (the system program) to a bus client that echoes it, in the same
// run. The tools program answers no bare frame of the bus, so the echo is a
// client of its own. Goal: the tool change's median at most 3 times the
// round trip's, judged on painted_button_ratio_to_idle_round_trip.
// Counters: medians and p99 in milliseconds, and the ratio.
// - painted_button_*: from SetTool until the X server holds the checked
//   button's new pixels. The toolbox's window reports each paint through
//   XDamage; the time taken is that of the damage notice after which the
//   band of the tool buttons reads as the new look. The band is read
//   (through XShm, no socket copy) only after a notice of a paint there,
//   so that the benchmark neither polls the server while the toolbox
//   paints nor counts its own reads; pixels changed with no notice fail.
// - painted_change_*: the same until the whole part the tool changes (the
//   buttons and the properties below them) reads as the new look.
// - change_*, button_*: the same ends found by polling the part and the
//   band with XGetImage. A read of the whole part (about 215 KB) takes the
//   server most of a millisecond on busy cores, so these end up to a read
//   late and slow the toolbox's paint; kept to compare with earlier runs.
// The two ways take turns in the same run, two tool changes each.
// The round trips run back to back, while each tool change comes after a
// pause, which every thread on its way wakes from: one more round trip
// after each pause, between the tool changes, gives the ratio to a
// reference woken alike.
//
// The benchmark runs itself again as the echo: bench_tools --bus-echo.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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

bool Touches(const std::vector<XRectangle>& areas, const Box& box)
{
    for (const XRectangle& area : areas)
        if (area.x < box.x + box.width && box.x < area.x + area.width && area.y < box.y + box.height &&
            box.y < area.y + area.height)
            return true;
    return false;
}

// A box of the window read through shared memory: the server copies the
// pixels into the segment, and no socket carries them. XGetImage when the
// server has no XShm.
class ShmBox
{
public:
    ShmBox(Display* display, Window window, const Box& box) : m_display(display), m_window(window), m_box(box)
    {
        XWindowAttributes attributes;
        if (!XShmQueryExtension(display) || !XGetWindowAttributes(display, window, &attributes))
            return;
        m_image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                  nullptr, &m_info, static_cast<unsigned>(box.width),
                                  static_cast<unsigned>(box.height));
        if (m_image == nullptr)
            return;
        m_info.shmid = ::shmget(IPC_PRIVATE, static_cast<size_t>(m_image->bytes_per_line) * m_image->height,
                                IPC_CREAT | 0600);
        void* address = m_info.shmid < 0 ? reinterpret_cast<void*>(-1) : ::shmat(m_info.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1))
        {
            if (m_info.shmid >= 0)
                ::shmctl(m_info.shmid, IPC_RMID, nullptr);
            XDestroyImage(m_image);
            m_image = nullptr;
            return;
        }
        m_info.shmaddr = m_image->data = static_cast<char*>(address);
        m_info.readOnly = False;
        m_bAttached = XShmAttach(display, &m_info) != 0;
        XSync(display, False);
        // Gone once both sides detach, even if this process dies.
        ::shmctl(m_info.shmid, IPC_RMID, nullptr);
    }
    ~ShmBox()
    {
        if (m_image == nullptr)
            return;
        if (m_bAttached)
        {
            XShmDetach(m_display, &m_info);
            XSync(m_display, False);
        }
        ::shmdt(m_info.shmaddr);
        m_image->data = nullptr;
        XDestroyImage(m_image);
    }
    ShmBox(const ShmBox&) = delete;
    ShmBox& operator=(const ShmBox&) = delete;

    // Whether the box shows `wanted` (its rows without padding).
    bool Shows(const std::vector<char>& wanted)
    {
        if (!m_bAttached)
            return Pixels(m_display, m_window, m_box) == wanted;
        if (!XShmGetImage(m_display, m_window, m_image, m_box.x, m_box.y, AllPlanes))
            return false;
        const size_t row = static_cast<size_t>(m_box.width) * m_image->bits_per_pixel / 8;
        if (wanted.size() != row * m_box.height)
            return false;
        for (int y = 0; y < m_box.height; ++y)
            if (std::memcmp(m_image->data + static_cast<size_t>(y) * m_image->bytes_per_line, wanted.data() + y * row,
                            row) != 0)
                return false;
        return true;
    }

private:
    Display* m_display;
    Window m_window;
    Box m_box;
    XShmSegmentInfo m_info{};
    XImage* m_image = nullptr;
    bool m_bAttached = false;
};

// The window's paints as the server reports them: a notice for each area
// drawn, sent once the drawing is done.
class PaintNotices
{
public:
    PaintNotices(Display* display, Window window) : m_display(display)
    {
        int error = 0;
        if (XDamageQueryExtension(display, &m_event, &error))
            m_damage = XDamageCreate(display, window, XDamageReportRawRectangles);
        XSync(display, False);
    }
    ~PaintNotices()
    {
        if (m_damage != 0)
            XDamageDestroy(m_display, m_damage);
    }
    PaintNotices(const PaintNotices&) = delete;
    PaintNotices& operator=(const PaintNotices&) = delete;

    bool Works() const
    {
        return m_damage != 0;
    }

    // Drops the notices so far.
    void Drop()
    {
        XSync(m_display, False);
        XEvent event;
        while (XPending(m_display) > 0)
            XNextEvent(m_display, &event);
    }

    // The areas of the notices that have come, waiting for one until
    // `until`; `when`: the time they were seen. False when none came.
    bool Next(Clock::time_point until, std::vector<XRectangle>& areas, Clock::time_point& when)
    {
        areas.clear();
        if (!m_held.empty())
        {
            areas.swap(m_held);
            when = m_heldWhen;
            return true;
        }
        while (areas.empty())
        {
            if (XPending(m_display) == 0)
            {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
                if (left.count() < 0)
                    return false;
                pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
                if (::poll(&connection, 1, static_cast<int>(left.count()) + 1) <= 0)
                    continue;
            }
            when = Clock::now();
            Take(areas);
        }
        return true;
    }

    // Whether notices of paints touching the box have come since the last
    // Next, such as those the server sent before the reply to a read; Next
    // gives them later.
    bool Came(const Box& box)
    {
        if (m_held.empty())
            m_heldWhen = Clock::now();
        Take(m_held);
        return Touches(m_held, box);
    }

private:
    void Take(std::vector<XRectangle>& areas)
    {
        while (XPending(m_display) > 0)
        {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_event + XDamageNotify)
                areas.push_back(reinterpret_cast<const XDamageNotifyEvent&>(event).area);
        }
    }

    Display* m_display;
    int m_event = 0;
    ::Damage m_damage = 0;
    std::vector<XRectangle> m_held;
    Clock::time_point m_heldWhen;
};

// Pen and highlighter by turns. The first turns warm up, each until the
// toolbox's pixels change, and learn how the toolbox looks settled with
// either button checked; a measured turn ends when the part in which the
// two looks differ shows the new tool's look whole. `button`: each turn
// also until the band of that part holding the tool buttons shows the new
// look, the rest of the part being the properties the tool changes.
// Measured turns go two by two to polling (the part alone read, so that
// each read stays short) and to the damage notices (`painted`,
// `paintedButton`).
struct Changes
{
    Summary change, button, painted, paintedButton, idleTrip;
};

template <class Ping>
Changes MeasureToolChanges(Display* display, Window toolbox, YOMEditorTools* tools, Ping ping, std::string& failure)
{
    constexpr int kWarmUp = 10;
    const Box whole = WholeWindow(display, toolbox);
    PaintNotices notices(display, toolbox);
    if (!notices.Works())
        failure = "the X server reports no damage";
    std::vector<char> settled[2];
    Box part;
    Box band;
    std::vector<char> wanted[2];
    std::vector<char> wantedBand[2];
    std::unique_ptr<ShmBox> partReader;
    std::unique_ptr<ShmBox> bandReader;
    std::vector<double> samples;
    std::vector<double> buttonSamples;
    std::vector<double> paintedSamples;
    std::vector<double> paintedButtonSamples;
    std::vector<double> trips;
    std::vector<XRectangle> areas;
    const auto start = Clock::now();
    for (int i = 0; i < 2 * kToolChanges + kWarmUp && failure.empty(); ++i)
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
            partReader = std::make_unique<ShmBox>(display, toolbox, part);
            bandReader = std::make_unique<ShmBox>(display, toolbox, band);
        }
        const bool byNotices = i >= kWarmUp && (i - kWarmUp) / 2 % 2 == 1;
        if (byNotices)
            notices.Drop();
        const auto begin = Clock::now();
        tools->SetTool(i % 2 == 0 ? 0x10001 : 0x10002);
        const auto deadline = begin + std::chrono::seconds(10);
        if (byNotices)
        {
            // Each read follows a notice of a paint there; the time is the
            // notice's, the read only proving what it brought. When more
            // paints there came before the read's reply, the read may show
            // their pixels: then the time is the reply's.
            bool bandShown = false;
            Clock::time_point when;
            const auto shownAt = [&](const Box& box) {
                const auto read = Clock::now();
                return notices.Came(box) ? read : when;
            };
            while (failure.empty())
            {
                if (!notices.Next(std::min(deadline, Clock::now() + std::chrono::milliseconds(200)), areas, when))
                {
                    if (Clock::now() > deadline)
                        failure = "the toolbox did not follow the tool";
                    else if (bandShown ? partReader->Shows(wanted[i % 2]) : bandReader->Shows(wantedBand[i % 2]))
                        failure = "the toolbox painted without a damage notice";
                    continue;
                }
                if (!bandShown && Touches(areas, band) && bandReader->Shows(wantedBand[i % 2]))
                {
                    bandShown = true;
                    paintedButtonSamples.push_back(Microseconds(shownAt(band) - begin));
                }
                if (bandShown && Touches(areas, part) && partReader->Shows(wanted[i % 2]))
                {
                    paintedSamples.push_back(Microseconds(shownAt(part) - begin));
                    break;
                }
            }
            continue;
        }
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
    const auto total = Clock::now() - start;
    return Changes{Summarise(samples, total), Summarise(buttonSamples, total), Summarise(paintedSamples, total),
                   Summarise(paintedButtonSamples, total), Summarise(trips, total)};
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
    Summary trip;
    Changes changes;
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
            changes = MeasureToolChanges(display, toolbox, tools, ping, failure);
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
    const Summary& change = changes.change;
    const Summary& idleTrip = changes.idleTrip;
    const Summary& button = changes.button;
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
    const Summary& painted = changes.painted;
    const Summary& paintedButton = changes.paintedButton;
    state.counters["painted_change_median_ms"] = painted.median / 1000;
    state.counters["painted_change_p99_ms"] = painted.p99 / 1000;
    state.counters["painted_ratio_to_idle_round_trip"] = idleTrip.median > 0 ? painted.median / idleTrip.median : 0;
    state.counters["painted_button_median_ms"] = paintedButton.median / 1000;
    state.counters["painted_button_p99_ms"] = paintedButton.p99 / 1000;
    state.counters["painted_button_ratio_to_idle_round_trip"] =
        idleTrip.median > 0 ? paintedButton.median / idleTrip.median : 0;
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
