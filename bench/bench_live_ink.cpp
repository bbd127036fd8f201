// Ink from pen to pixels: pointer input injected through XTest from a second
// display connection, timed from the injection to the return of the flush
// (Update, then XSync) that put the point on the window. 200 presses with 10
// moves each on a page of 5,000 strokes of 50 points (and of 50 strokes, for
// the growth with the page), through the live ink on an owner-drawn window,
// against a plain GTK drawing area holding a cairo image of the same page
// that strokes the same segment and flushes the same way. Three runs each;
// counters are ranges over the runs (min_, max_). Goals: p99 at most 4 ms,
// median at most 1.5 x the reference's, the 5,000-stroke median within 20 %
// of the 50-stroke one, every press drawn in its own dispatch. The same
// input through the page view, against the live ink alone, follows.
#include <benchmark/benchmark.h>

#include "BenchPen.h"

#include <cmath>
#include <map>

#include "BenchPageView.h"
#include "BenchStrokes.h"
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
using namespace benchpen;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kGap = 20;
constexpr int kRuns = 3;
constexpr float kStrokeWidth = 3;
constexpr uint32_t kInk = 0xFF203080u;

using benchstrokes::Paths;

Paths MakePaths(int count)
{
    return benchstrokes::RandomWalks(7, count, 50, 10, kWidth - 110, 10, kHeight - 10);
}

YDKPtr<YOMObject> MakePage(YOMObjectFactory* factory, const Paths& paths)
{
    YDKPtr<YOSList> strokes;
    g_oObjectFactory->CreateList(&strokes);
    for (const std::vector<YOSPOINT>& points : paths)
        strokes->AddTail(benchstrokes::MakeStroke(factory, points, kStrokeWidth, kInk));
    YDKPtr<YOMObject> layer;
    factory->CreateLayer(nullptr, strokes, &layer);
    YDKPtr<YOSList> layers;
    g_oObjectFactory->CreateList(&layers);
    layers->AddTail(layer);
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, kWidth, kHeight, 0xFFFFFFFFu, layers, &page);
    return YDKPtr<YOMObject>(page.Get());
}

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

            const Timing ours = Drive(injector, &probe, 0, 0, kWidth, kHeight);
            const Timing reference = Drive(injector, &probe, kWidth + kGap, 0, kWidth, kHeight);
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

// The page view's input key of the mouse's stroke.
constexpr YWS_INPUT_INFO kPageMouseInk = {0, 0xFFFE, 0, 0};

// Added to the page view's canvas after the view, it hears each pointer
// event once the view's own handler, and so its flush, has returned.
class PageProbe : public YDKWindow<YWSWindow>
{
public:
    PageProbe(YSASinglePageWindow* view, Probe* probe) : m_pView(view), m_pProbe(probe)
    {
        m_pView->GetCanvas()->AddCallback(m_pListener);
    }
    ~PageProbe() override { m_pView->GetCanvas()->RemoveCallback(m_pListener, 1); }
    void OnWindowMouseDown(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t, uint32_t) override
    {
        m_pProbe->Done(m_pView->GetLiveInk() != nullptr && m_pView->GetLiveInk()->IsDown(kPageMouseInk));
    }
    void OnWindowMouseMove(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t, uint32_t) override
    {
        m_pProbe->Done(false);
    }
    void OnWindowMouseUp(YWSWindow*, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t, uint32_t) override
    {
        m_pProbe->Done(false);
    }

private:
    YSASinglePageWindow* m_pView;
    Probe* m_pProbe;
};

// Where the pen goes: the page's rectangle on the screen.
struct PenArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

PenArea PageArea(benchpageview::Host& host)
{
    YOSPOINT origin = {0, 0};
    g_oWindowSystem->ClientToScreen(host.View()->GetCanvas(), &origin);
    const YOSRECT page = host.View()->GetPageRect();
    return {int(origin.x + page.left), int(origin.y + page.top), int(page.right - page.left),
            int(page.bottom - page.top)};
}

// Pen input through the page view with the pen tool: 2,000 moves and 200
// presses on a page of 5,000 strokes of 50 points (1366 x 768 fitted into
// 800 x 600), against the live ink alone on the same page with the view's
// transform on a window at the canvas's place, and the page view on a page
// of 50 strokes; the three in turns, each on a fresh page, three runs.
// Goals: median at most 4 ms and p99 at most 8 ms over moves and presses,
// the median move at most 1.3 x the live ink alone's and within 20 % of the
// 50-stroke page's, every press drawn in its own dispatch. (Each page gains
// the 200 strokes drawn on it.)
void BM_PageViewPen(benchmark::State& state)
{
    benchpageview::Fixture fixture;
    Display* injector = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
    if (injector == nullptr)
    {
        state.SkipWithError("no second display connection");
        return;
    }
    YDKPtr<YOMEditorTools> tools;
    YOMGlobals().editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools);
    tools->SetTool(YOM_TOOL_PEN);
    tools->SetLineColor(YOM_TOOL_PEN, kInk);
    tools->SetLineWidth(YOM_TOOL_PEN, kStrokeWidth);

    Range all, allP99, median, p99, pressMedian, pressP99, drawn, pageDraws, inkMedian, inkP99, inkRatio, smallMedian, growth;
    bool placed = true;
    for (int run = 0; run < kRuns && placed; ++run)
    {
        PenArea area;
        Timing ours, small;
        {
            YDKPtr<YOMDocument> document = benchpageview::MakeDocument(fixture.objects, 5000);
            benchpageview::Host host(fixture.factory, document, 0);
            Probe probe;
            PageProbe listener(host.View(), &probe);
            area = PageArea(host);
            placed = area.width > 160 && area.height > 120;
            if (!placed)
                break;
            const uint32_t draws = host.View()->GetLiveInk()->GetPageDrawCount();
            ours = Drive(injector, &probe, area.x, area.y, area.width, area.height);
            pageDraws.Add(host.View()->GetLiveInk()->GetPageDrawCount() - draws);

            // The live ink alone on the same page, as the view shows it.
            YDKPtr<YOMPage> page;
            document->GetCurrentPage(&page);
            YDKPtr<YOSTransform> transform;
            host.View()->GetViewTransform(3, &transform);
            float width = 0, height = 0;
            host.View()->GetCanvas()->GetClientSize(&width, &height);
            YOSPOINT origin = {0, 0};
            g_oWindowSystem->ClientToScreen(host.View()->GetCanvas(), &origin);
            host.top->Show(0);
            benchpageview::SettleView();
            YOMLiveInk ink(YOMGlobals().editorToolsManager);
            YDKPtr<YWSWindow> top, child;
            g_oWindowFactory->CreateWindow(L"Live ink", origin.x, origin.y, width, height, 0x14000, 0, nullptr, &top);
            g_oWindowFactory->CreateWindow(L"WINDOW_PAGE", 0, 0, width, height, 0x14000, 0, top, &child);
            InkView view(child, &ink, &probe);
            top->Show(1);
            ink.SetPage(YDKPtr<YOMObject>(page.Get()), transform, child);
            for (int i = 0; i < 50; ++i)
                Settle();
            const Timing alone = Drive(injector, &probe, area.x, area.y, area.width, area.height);
            inkMedian.Add(Percentile(alone.moves, 0.5));
            inkP99.Add(Percentile(alone.moves, 0.99));
            inkRatio.Add(Percentile(ours.moves, 0.5) / Percentile(alone.moves, 0.5));
            top->Destroy();
            Settle();
        }
        {
            YDKPtr<YOMDocument> document = benchpageview::MakeDocument(fixture.objects, 50);
            benchpageview::Host host(fixture.factory, document, 0);
            Probe probe;
            PageProbe listener(host.View(), &probe);
            small = Drive(injector, &probe, area.x, area.y, area.width, area.height);
        }
        Settle();
        std::vector<double> events = ours.moves;
        events.insert(events.end(), ours.presses.begin(), ours.presses.end());
        all.Add(Percentile(events, 0.5));
        allP99.Add(Percentile(events, 0.99));
        median.Add(Percentile(ours.moves, 0.5));
        p99.Add(Percentile(ours.moves, 0.99));
        pressMedian.Add(Percentile(ours.presses, 0.5));
        pressP99.Add(Percentile(ours.presses, 0.99));
        drawn.Add(ours.pressesDrawn);
        smallMedian.Add(Percentile(small.moves, 0.5));
        growth.Add(Percentile(ours.moves, 0.5) / Percentile(small.moves, 0.5));
    }
    for (auto _ : state)
    {
    }
    if (!placed)
        state.SkipWithError("the page view shows no page to draw on");
    Put(state, "median_us", all);
    Put(state, "p99_us", allP99);
    Put(state, "move_median_us", median);
    Put(state, "move_p99_us", p99);
    Put(state, "press_median_us", pressMedian);
    Put(state, "press_p99_us", pressP99);
    Put(state, "presses_drawn_in_dispatch", drawn);
    Put(state, "page_draws", pageDraws);
    Put(state, "ink_alone_median_us", inkMedian);
    Put(state, "ink_alone_p99_us", inkP99);
    Put(state, "vs_ink_alone", inkRatio);
    Put(state, "median_50_strokes_us", smallMedian);
    Put(state, "growth_5000_vs_50", growth);
    tools.Release();
    XCloseDisplay(injector);
}
} // namespace

BENCHMARK(BM_LiveInk)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageViewPen)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
