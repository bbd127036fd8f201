// Ink from pen to pixels: pointer input injected through XTest from a second
// display connection, timed from the injection to the return of the flush
// (Update, then XSync) that put the point on the window. 200 presses with 10
// moves each on a page of 5,000 strokes of 50 points (and of 50 strokes, for
// the growth with the page), through the live ink on an owner-drawn window,
// against a plain GTK drawing area holding a cairo image of the same page
// that strokes the same segment and flushes the same way. Three runs each;
// counters are ranges over the runs (min_, max_). Goals: p99 at most 4 ms,
// median at most 1.5 x the reference's, the 5,000-stroke median within 20 %
// of the 50-stroke one, every press drawn in its own dispatch.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <map>
#include <random>

#include "BenchWindowSystem.h"
#include "YDKWindow.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMLiveInk.h"
#include "YOMObjectFactoryImpl.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace
{
using namespace benchwindows;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kGap = 20;
constexpr int kPresses = 200;
constexpr int kMovesPerPress = 10;
constexpr int kRuns = 3;
constexpr float kStrokeWidth = 3;
constexpr uint32_t kInk = 0xFF203080u;

using Paths = std::vector<std::vector<YOSPOINT>>;

Paths MakePaths(int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(10, kWidth - 110), y(10, kHeight - 10), step(-4, 4);
    Paths paths;
    for (int s = 0; s < count; ++s)
    {
        std::vector<YOSPOINT> points{{x(random), y(random)}};
        for (int i = 1; i < 50; ++i)
            points.push_back({points.back().x + 2 + step(random), points.back().y + step(random)});
        paths.push_back(points);
    }
    return paths;
}

YDKPtr<YOMObject> MakePage(YOMObjectFactory* factory, const Paths& paths)
{
    YDKPtr<YOSList> strokes;
    g_oObjectFactory->CreateList(&strokes);
    for (const std::vector<YOSPOINT>& points : paths)
    {
        float left = points[0].x, top = points[0].y, right = left, bottom = top;
        for (const YOSPOINT& p : points)
        {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
        YDKPtr<YOMObject> stroke;
        factory->CreateStroke(nullptr, left, top, right, bottom, 0, points.data(), uint32_t(points.size()),
                              kStrokeWidth, kInk, 0, YOM_COLOR_NONE, 255, &stroke);
        strokes->AddTail(stroke);
    }
    YDKPtr<YOMObject> layer;
    factory->CreateLayer(nullptr, strokes, &layer);
    YDKPtr<YOSList> layers;
    g_oObjectFactory->CreateList(&layers);
    layers->AddTail(layer);
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, kWidth, kHeight, 0xFFFFFFFFu, layers, &page);
    return YDKPtr<YOMObject>(page.Get());
}

// When the handler of the last injected event finished its flush.
struct Probe
{
    Clock::time_point done;
    bool seen = false;
    bool pressDrawn = false;
};

// The live ink on an owner-drawn window.
class InkView : public YDKWindow<YWSWindow>
{
public:
    InkView(YWSWindow* window, YOMLiveInk* ink, Probe* probe) : m_pWindow(window), m_pInk(ink), m_pProbe(probe)
    {
        m_pWindow->AddCallback(m_pListener);
    }
    ~InkView() override { m_pWindow->RemoveCallback(m_pListener, 1); }
    void OnWindowDraw(YWSWindow*, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override
    {
        m_pInk->Paint(graphics, YOSRECT{float(left), float(top), float(right), float(bottom)});
    }
    void OnWindowMouseDown(YWSWindow*, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override
    {
        m_bDown = m_pInk->PenDown(YWS_INPUT_INFO_MOUSE, x, y, 1, ++m_nTick);
        Done(m_bDown);
    }
    void OnWindowMouseMove(YWSWindow*, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override
    {
        if (m_bDown)
            m_pInk->PenMove(YWS_INPUT_INFO_MOUSE, x, y, 1, ++m_nTick);
        Done(false);
    }
    void OnWindowMouseUp(YWSWindow*, uint8_t, float x, float y, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override
    {
        // The page gets the stroke as a page view would add it.
        YDKPtr<YOMObject> stroke;
        m_pInk->PenUp(YWS_INPUT_INFO_MOUSE, x, y, 1, ++m_nTick, &stroke);
        m_bDown = false;
        Done(false);
    }

private:
    void Done(bool pressDrawn)
    {
        gdk_flush(); // XSync
        m_pProbe->done = Clock::now();
        m_pProbe->seen = true;
        m_pProbe->pressDrawn = pressDrawn;
    }
    YWSWindow* m_pWindow;
    YOMLiveInk* m_pInk;
    Probe* m_pProbe;
    bool m_bDown = false;
    uint32_t m_nTick = 0;
};

// The reference: a GTK drawing area over a cairo image of the page.
struct Plain
{
    GtkWidget* top = nullptr;
    GtkWidget* area = nullptr;
    cairo_surface_t* image = nullptr;
    Probe* probe = nullptr;
    bool down = false;
    double lastX = 0, lastY = 0;
};

void PlainStroke(Plain* plain, double x, double y)
{
    cairo_t* cr = cairo_create(plain->image);
    cairo_set_source_rgba(cr, 0x20 / 255.0, 0x30 / 255.0, 0x80 / 255.0, 1.0);
    cairo_set_line_width(cr, kStrokeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, plain->lastX, plain->lastY);
    cairo_line_to(cr, x, y);
    cairo_stroke(cr);
    cairo_destroy(cr);
    const int margin = int(kStrokeWidth / 2 + 2);
    GdkRectangle rect = {int(std::floor(std::min(x, plain->lastX))) - margin,
                         int(std::floor(std::min(y, plain->lastY))) - margin,
                         int(std::fabs(x - plain->lastX)) + 2 * margin + 2,
                         int(std::fabs(y - plain->lastY)) + 2 * margin + 2};
    gdk_window_invalidate_rect(plain->area->window, &rect, FALSE);
    gdk_window_process_updates(plain->area->window, FALSE);
    plain->lastX = x;
    plain->lastY = y;
}

void PlainDone(Plain* plain)
{
    gdk_flush();
    plain->probe->done = Clock::now();
    plain->probe->seen = true;
}

gboolean PlainExpose(GtkWidget*, GdkEventExpose* event, gpointer data)
{
    Plain* plain = static_cast<Plain*>(data);
    cairo_t* cr = gdk_cairo_create(event->window);
    gdk_cairo_region(cr, event->region);
    cairo_clip(cr);
    cairo_set_source_surface(cr, plain->image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return TRUE;
}

gboolean PlainPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    Plain* plain = static_cast<Plain*>(data);
    plain->down = true;
    plain->lastX = event->x;
    plain->lastY = event->y;
    PlainStroke(plain, event->x, event->y);
    PlainDone(plain);
    return TRUE;
}

gboolean PlainMotion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    Plain* plain = static_cast<Plain*>(data);
    if (plain->down)
        PlainStroke(plain, event->x, event->y);
    PlainDone(plain);
    return TRUE;
}

gboolean PlainRelease(GtkWidget*, GdkEventButton*, gpointer data)
{
    Plain* plain = static_cast<Plain*>(data);
    plain->down = false;
    PlainDone(plain);
    return TRUE;
}

cairo_surface_t* PlainImage(const Paths& paths)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, kStrokeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgba(cr, 0x20 / 255.0, 0x30 / 255.0, 0x80 / 255.0, 1.0);
    for (const std::vector<YOSPOINT>& points : paths)
    {
        cairo_move_to(cr, points[0].x, points[0].y);
        for (size_t i = 1; i < points.size(); ++i)
            cairo_line_to(cr, points[i].x, points[i].y);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    return surface;
}

void Settle()
{
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
}

struct Timing
{
    std::vector<double> moves;
    std::vector<double> presses;
    int pressesDrawn = 0;
};

// Injects one event and serves the main loop until its handler flushed.
template <class Inject> double Inject1(Display* injector, Probe* probe, Inject inject)
{
    probe->seen = false;
    const Clock::time_point begin = Clock::now();
    inject();
    XFlush(injector);
    const Clock::time_point limit = begin + std::chrono::seconds(5);
    while (!probe->seen && Clock::now() < limit)
        g_main_context_iteration(nullptr, TRUE);
    return probe->seen ? Micros(begin, probe->done) : 5e6;
}

// 200 presses of 10 moves each at the window whose client starts at (ox, oy).
Timing Drive(Display* injector, Probe* probe, int ox, int oy)
{
    Timing timing;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> x(40, kWidth - 80), y(40, kHeight - 40);
    for (int p = 0; p < kPresses; ++p)
    {
        int px = ox + x(random), py = oy + y(random);
        Inject1(injector, probe, [&] { XTestFakeMotionEvent(injector, -1, px, py, CurrentTime); });
        timing.presses.push_back(Inject1(injector, probe, [&] { XTestFakeButtonEvent(injector, 1, True, CurrentTime); }));
        timing.pressesDrawn += probe->pressDrawn ? 1 : 0;
        for (int m = 0; m < kMovesPerPress; ++m)
        {
            px += 3;
            py += (m % 2 == 0) ? 2 : -1;
            timing.moves.push_back(
                Inject1(injector, probe, [&] { XTestFakeMotionEvent(injector, -1, px, py, CurrentTime); }));
        }
        Inject1(injector, probe, [&] { XTestFakeButtonEvent(injector, 1, False, CurrentTime); });
        Settle();
    }
    return timing;
}

void BM_LiveInk(benchmark::State& state)
{
    WindowSystem& system = System();
    (void)system;
    Display* injector = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
    if (injector == nullptr)
    {
        state.SkipWithError("no second display connection");
        return;
    }
    YDKPtr<YOMObjectFactory> factory;
    factory.Attach(new YOMObjectFactoryImpl());
    YOMRegisterEventTypes();
    YOMGlobals().objectFactory = factory;
    YDKPtr<YOMEditorToolsManagerImpl> manager;
    manager.Attach(new YOMEditorToolsManagerImpl(true));
    manager->Initialize();
    YDKPtr<YOMEditorTools> tools;
    manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools);
    tools->SetTool(YOM_TOOL_PEN);
    tools->SetLineColor(YOM_TOOL_PEN, kInk);
    tools->SetLineWidth(YOM_TOOL_PEN, kStrokeWidth);

    Range moveMedian, moveP99, refMedian, refP99, ratio, pressMedian, drawn, pageDraws;
    std::map<int, std::vector<double>> medians;
    for (int strokes : {5000, 50})
    {
        const Paths paths = MakePaths(strokes);
        YDKPtr<YOMObject> page = MakePage(factory, paths);
        for (int run = 0; run < kRuns; ++run)
        {
            Probe probe;
            YOMLiveInk ink(manager);
            YDKPtr<YWSWindow> top, child;
            g_oWindowFactory->CreateWindow(L"Live ink", 0, 0, kWidth, kHeight, 0x14000, 0, nullptr, &top);
            g_oWindowFactory->CreateWindow(L"WINDOW_PAGE", 0, 0, kWidth, kHeight, 0x14000, 0, top, &child);
            InkView view(child, &ink, &probe);
            top->Show(1);
            Plain plain;
            plain.probe = &probe;
            plain.image = PlainImage(paths);
            plain.top = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_move(GTK_WINDOW(plain.top), kWidth + kGap, 0);
            plain.area = gtk_drawing_area_new();
            gtk_widget_set_size_request(plain.area, kWidth, kHeight);
            gtk_widget_add_events(plain.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                                  GDK_POINTER_MOTION_MASK);
            g_signal_connect(plain.area, "expose-event", G_CALLBACK(PlainExpose), &plain);
            g_signal_connect(plain.area, "button-press-event", G_CALLBACK(PlainPress), &plain);
            g_signal_connect(plain.area, "motion-notify-event", G_CALLBACK(PlainMotion), &plain);
            g_signal_connect(plain.area, "button-release-event", G_CALLBACK(PlainRelease), &plain);
            gtk_container_add(GTK_CONTAINER(plain.top), plain.area);
            gtk_widget_show_all(plain.top);
            ink.SetPage(page, nullptr, child);
            for (int i = 0; i < 50; ++i)
                Settle();

            const Timing ours = Drive(injector, &probe, 0, 0);
            const Timing reference = Drive(injector, &probe, kWidth + kGap, 0);
            const double median = Percentile(ours.moves, 0.5);
            if (strokes == 5000)
            {
                moveMedian.Add(median);
                moveP99.Add(Percentile(ours.moves, 0.99));
                refMedian.Add(Percentile(reference.moves, 0.5));
                refP99.Add(Percentile(reference.moves, 0.99));
                ratio.Add(median / Percentile(reference.moves, 0.5));
                pressMedian.Add(Percentile(ours.presses, 0.5));
                drawn.Add(ours.pressesDrawn);
                pageDraws.Add(ink.GetPageDrawCount());
            }
            medians[strokes].push_back(median);
            gtk_widget_destroy(plain.top);
            cairo_surface_destroy(plain.image);
            top->Destroy();
            Settle();
        }
    }
    for (auto _ : state)
    {
    }
    Put(state, "move_median_us", moveMedian);
    Put(state, "move_p99_us", moveP99);
    Put(state, "ref_median_us", refMedian);
    Put(state, "ref_p99_us", refP99);
    Put(state, "ratio", ratio);
    Put(state, "press_median_us", pressMedian);
    Put(state, "presses_drawn_in_dispatch", drawn);
    Put(state, "page_draws", pageDraws);
    // The median move at 5,000 strokes against the one at 50 (medians of the runs).
    const double at50 = Percentile(medians[50], 0.5);
    state.counters["growth_5000_vs_50"] = at50 > 0 ? Percentile(medians[5000], 0.5) / at50 : 0;
    tools.Release();
    manager->Shutdown();
    manager.Release();
    YOMGlobals().objectFactory.Release();
    XCloseDisplay(injector);
}
} // namespace

BENCHMARK(BM_LiveInk)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
