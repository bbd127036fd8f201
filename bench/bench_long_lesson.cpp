// A long lesson in the real notebook, on an X server of the bench's own with
// the real system program: 200 pages of 500 strokes, a picture and a text
// box each (written with the object model, saved as the notebook saves).
// Three figures, read back from the screen: the start to the first page
// shown; a page turn (PageDown in full screen) to the next page's picture on
// the screen, over 100 turns; and the page sorter scrolled a page at a time
// from its first thumbnail to its last, each step to its changed frame. The
// reference turns the same pages drawn straight with cairo in a window of
// the screen's size (reference_cairo_pages), in the same run. Goals: open
// <= 1.5 s; turn p99 <= 50 ms and <= 2x the reference's; no sorter frame
// over 50 ms.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchInkWorld.h"
#include "BenchLongLesson.h"
#include "BenchRanges.h"
#include "BenchStagedRun.h"
#include "NotebookTestSupport.h"
#include "ProcessPeer.h"
#include "ServiceTestSupport.h"
#include "TestInstallation.h"
#include "ygs/YGSGraphics.h"

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
namespace lesson = benchlonglesson;
using Clock = std::chrono::steady_clock;
using notebooktest::WindowBox;

constexpr int kTurns = 100;

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

bool WriteLessonIn(const std::string& path)
{
    BenchInkWorld world("/tmp/yorel-longlesson-XXXXXX");
    ::setenv("HOME", world.dir.c_str(), 1);
    YDKPtr<YOSList> pages;
    g_oObjectFactory->CreateList(&pages);
    for (int p = 0; p < lesson::kPages; ++p)
    {
        YDKPtr<YOSList> objects;
        g_oObjectFactory->CreateList(&objects);
        for (const lesson::Walk& walk : lesson::Strokes(p))
        {
            std::vector<YOSPOINT> points;
            float l = walk[0].first, t = walk[0].second, r = l, b = t;
            for (const auto& point : walk)
            {
                points.push_back({point.first, point.second});
                l = std::min(l, point.first), r = std::max(r, point.first);
                t = std::min(t, point.second), b = std::max(b, point.second);
            }
            YDKPtr<YOMObject> stroke;
            world.factory->CreateStroke(nullptr, l, t, r, b, 0, points.data(), uint32_t(points.size()),
                                        lesson::kStrokeWidth, lesson::kInk, 0, YOM_COLOR_NONE, 255, &stroke);
            objects->AddTail(stroke);
        }
        YDKPtr<YGSGraphics> drawing;
        world.graphics.factory->CreateBitmapImage(640, 480, &drawing);
        drawing->FillRectangle(0, 0, 640, 480, lesson::Marker(p));
        YGSBitmapImage* drawn = nullptr;
        drawing->GetImage(&drawn);
        YDKPtr<YGSBitmapImage> image(drawn);
        YDKPtr<YOMObject> picture, text;
        world.factory->CreateRotatedImageObject(nullptr, lesson::kPictureLeft, lesson::kPictureTop,
                                                lesson::kPictureRight, lesson::kPictureBottom, 0, image, 255,
                                                &picture);
        objects->AddTail(picture);
        const std::string caption = lesson::Caption(p);
        const std::wstring rtf = L"{\\rtf1\\ansi\\fs36 " + std::wstring(caption.begin(), caption.end()) + L"}";
        world.factory->CreateRotatedText(nullptr, lesson::kTextLeft, lesson::kTextTop, lesson::kTextRight,
                                         lesson::kTextBottom, 0, 0, 0xFF000000u, 0, YOM_COLOR_NONE, 255, rtf.c_str(),
                                         &text);
        objects->AddTail(text);
        YDKPtr<YOMObject> layer;
        world.factory->CreateLayer(nullptr, objects, &layer);
        YDKPtr<YOSList> layers;
        g_oObjectFactory->CreateList(&layers);
        layers->AddTail(layer);
        YDKPtr<YOMPage> page;
        world.factory->CreatePage(nullptr, lesson::kWidth, lesson::kHeight, 0xFFFFFFFFu, layers, &page);
        pages->AddTail(page);
    }
    YDKPtr<YOMDocument> document;
    world.factory->CreateDocument(nullptr, pages, &document);
    document->FinishBuild();
    document->PrepareForUse();
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    list->AddTail(static_cast<YOMObject*>(document.Get()));
    const std::wstring wide(path.begin(), path.end());
    const bool saved = world.serializer->Save(list, wide.c_str(), 0, 0, nullptr, nullptr, 1) == 0;
    list.Release();
    document.Release();
    return saved;
}

// The lesson is made by a core in a HOME of its own, so that the system
// program started later finds no bus of it.
bool WriteLesson(const std::string& path)
{
    const std::string home = std::getenv("HOME");
    const bool saved = WriteLessonIn(path);
    ::setenv("HOME", home.c_str(), 1);
    return saved;
}

// The screen as the X server has it, and input as a person gives it.
class Screen
{
public:
    explicit Screen(Display* display) : m_display(display) {}
    unsigned long Pixel(int x, int y) const
    {
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }
    bool Shows(int x, int y, uint32_t colour) const { return (Pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF); }
    // Whether the colour is anywhere on the screen (every fourth pixel).
    bool Anywhere(uint32_t colour) const
    {
        const int width = DisplayWidth(m_display, DefaultScreen(m_display));
        const int height = DisplayHeight(m_display, DefaultScreen(m_display));
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), 0, 0, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        bool found = false;
        for (int y = 0; y < height && !found; y += 4)
            for (int x = 0; x < width && !found; x += 4)
                found = (XGetPixel(image, x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        XDestroyImage(image);
        return found;
    }
    std::vector<unsigned long> Area(const WindowBox& box) const
    {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), box.x, box.y, unsigned(box.width),
                                  unsigned(box.height), AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        pixels.reserve(size_t(box.width) * size_t(box.height));
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x)
                pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }
    void MoveTo(int x, int y) const
    {
        XTestFakeMotionEvent(m_display, -1, x, y, 0);
        XFlush(m_display);
    }
    void Click(unsigned button) const
    {
        XTestFakeButtonEvent(m_display, button, True, 0);
        XTestFakeButtonEvent(m_display, button, False, 0);
        XFlush(m_display);
    }
    void PageDown() const
    {
        const KeyCode code = XKeysymToKeycode(m_display, XK_Next);
        XTestFakeKeyEvent(m_display, code, True, 0);
        XTestFakeKeyEvent(m_display, code, False, 0);
        XFlush(m_display);
    }

private:
    Display* m_display;
};

// The time from `act` until `shown` holds, up to the limit; negative when
// it never did.
template <class Act, class Shown>
double Until(Act act, Shown shown, std::chrono::milliseconds limit)
{
    const Clock::time_point start = Clock::now();
    act();
    while (Clock::now() - start < limit)
        if (shown())
            return Millis(Clock::now() - start);
    return -1;
}

// PageDown `kTurns` times from the first page, each timed until the next
// page's picture shows at (x, y); the turns that never showed are counted.
std::vector<double> Turns(const Screen& screen, int x, int y, int* lost)
{
    std::vector<double> turns;
    for (int page = 1; page <= kTurns; ++page)
    {
        const double took = Until([&] { screen.PageDown(); },
                                  [&] { return screen.Shows(x, y, lesson::Marker(page)); },
                                  std::chrono::milliseconds(5000));
        if (took < 0)
        {
            ++*lost;
            // Wait the page out, so that the next turn starts from it.
            yoreltest::WaitFor([&] { return screen.Shows(x, y, lesson::Marker(page)); }, std::chrono::seconds(30));
        }
        else
            turns.push_back(took);
    }
    return turns;
}

class Classroom
{
public:
    Classroom()
    {
        servicetest::LinkStagedSystem(m_installation, {});
        m_ok = WriteLesson(Lesson());
        m_display = XOpenDisplay(nullptr);
        m_ok = m_ok && m_display != nullptr;
        if (m_ok)
            m_tray = benchstaged::StartSystemProgram(Dir());
    }
    ~Classroom()
    {
        benchstaged::StopSystemProgram(Dir(), m_tray);
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    bool Ok() const { return m_ok; }
    Display* XDisplay() const { return m_display; }
    const std::string& Dir() const { return m_installation.Dir(); }
    std::string Lesson() const { return Dir() + "/long.ink"; }

private:
    yoreltest::TestInstallation m_installation{yoreltest::SystemProgram::Staged};
    std::unique_ptr<yoreltest::ProcessPeer> m_tray;
    Display* m_display = nullptr;
    bool m_ok = false;
};

Classroom* g_classroom = nullptr;

void Stop(yoreltest::ProcessPeer& peer)
{
    peer.Signal(SIGTERM);
    peer.WaitExit(std::chrono::seconds(30));
}

void BM_LongLesson(benchmark::State& state)
{
    if (g_classroom == nullptr || !g_classroom->Ok())
    {
        state.SkipWithError("the installation, its lesson or the display could not be made");
        return;
    }
    Classroom& room = *g_classroom;
    const Screen screen(room.XDisplay());
    for (auto _ : state)
    {
        // Open: from the start of the program to the first page's picture.
        const Clock::time_point started = Clock::now();
        yoreltest::ProcessPeer notebook("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/null 2>&1",
                                                    room.Dir() + "/yorel-notebook", room.Lesson()});
        const bool opened = yoreltest::WaitFor([&] { return screen.Anywhere(lesson::Marker(0)); },
                                               std::chrono::seconds(120));
        const double open = Millis(Clock::now() - started);
        std::string window;
        if (!opened ||
            !yoreltest::WaitFor([&] { return !(window = notebooktest::VisibleWindow("^long")).empty(); },
                                std::chrono::seconds(30)))
        {
            notebooktest::Screenshot("long_lesson_unopened.png");
            state.SkipWithError("the lesson's first page never showed");
            Stop(notebook);
            return;
        }
        notebooktest::WaitForPlaceBesideToolbox(window);
        yoreltest::WaitFor([] { return false; }, std::chrono::seconds(2));

        // The sorter, the strip of thumbnails along the window's right edge,
        // a page at a time (a click in its scroll bar's trough, above the
        // arrow) until three clicks change nothing: the thumb is there.
        const WindowBox box = notebooktest::WindowGeometry(window);
        const WindowBox sorter{box.x + box.width - 140, box.y + 120, 122, 570};
        screen.MoveTo(box.x + box.width - 14, box.y + 680);
        std::vector<double> frames;
        for (int still = 0, step = 0; still < 3 && step < 2000; ++step)
        {
            const std::vector<unsigned long> before = screen.Area(sorter);
            const double took = Until([&] { screen.Click(1); }, [&] { return screen.Area(sorter) != before; },
                                      std::chrono::milliseconds(1000));
            if (took < 0)
                ++still;
            else
            {
                still = 0;
                frames.push_back(took);
            }
        }
        notebooktest::Screenshot("long_lesson_sorter_end.png");

        // Full screen (the toolbar's button), a touch on the board, then the
        // turns; the picture stands where the page has it.
        notebooktest::Xdotool("mousemove --window " + window + " 760 45 sleep 0.3 click 1");
        const int x = int((lesson::kPictureLeft + lesson::kPictureRight) / 2);
        const int y = int((lesson::kPictureTop + lesson::kPictureBottom) / 2);
        if (!yoreltest::WaitFor([&] { return screen.Shows(x, y, lesson::Marker(0)); }, std::chrono::seconds(30)))
        {
            notebooktest::Screenshot("long_lesson_not_full_screen.png");
            state.SkipWithError("full screen did not show the first page over the screen");
            Stop(notebook);
            return;
        }
        screen.MoveTo(683, 600);
        screen.Click(1);
        yoreltest::WaitFor([] { return false; }, std::chrono::milliseconds(500));
        int lost = 0;
        const std::vector<double> turns = Turns(screen, x, y, &lost);
        notebooktest::Screenshot("long_lesson_turned.png");
        Stop(notebook);

        std::vector<double> reference;
        int referenceLost = 0;
        {
            yoreltest::ProcessPeer bare(REFERENCE_CAIRO_PAGES, {});
            if (bare.WaitLine("ready", 0, std::chrono::seconds(30)).empty())
            {
                state.SkipWithError("the reference window did not start");
                Stop(bare);
                return;
            }
            screen.MoveTo(683, 600);
            yoreltest::WaitFor([&] { return screen.Shows(x, y, lesson::Marker(0)); }, std::chrono::seconds(30));
            reference = Turns(screen, x, y, &referenceLost);
            Stop(bare);
        }
        state.counters["open_ms"] = open;
        state.counters["turn_median_ms"] = benchranges::Percentile(turns, 0.5);
        state.counters["turn_p99_ms"] = benchranges::Percentile(turns, 0.99);
        state.counters["turns_lost"] = lost;
        state.counters["ref_turn_median_ms"] = benchranges::Percentile(reference, 0.5);
        state.counters["ref_turn_p99_ms"] = benchranges::Percentile(reference, 0.99);
        state.counters["ref_turns_lost"] = referenceLost;
        const double refP99 = benchranges::Percentile(reference, 0.99);
        state.counters["turn_p99_ratio"] = refP99 > 0 ? benchranges::Percentile(turns, 0.99) / refP99 : 0;
        state.counters["sorter_steps"] = double(frames.size());
        state.counters["sorter_max_ms"] = benchranges::Percentile(frames, 1.0);
        state.counters["sorter_over_50ms"] =
            double(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 50; }));
    }
}
BENCHMARK(BM_LongLesson)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return benchstaged::Main(argc, argv, YOREL_STAGE_DIR, "1366x768x24", [] {
        Classroom room;
        g_classroom = &room;
        benchmark::RunSpecifiedBenchmarks();
        g_classroom = nullptr;
    });
}
