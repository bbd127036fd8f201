// Scrolling and screen capture of the window system against GTK doing the
// same in the same run, on an X server of its own when there is no display:
//   ScrollWindow        an 800 x 600 scroll window over a 4000 x 3000
//                       owner-drawn content scrolled by 100 pixels until the
//                       paint has ended, against a plain GtkScrolledWindow
//                       over a GtkLayout with a drawing area;
//   VirtualScrollWindow the same through a virtual-scroll window, against
//                       the same reference;
//   CaptureScreen       1024 x 768 of the desktop, against a direct
//                       gdk_pixbuf_get_from_drawable.
// Samples alternate; "ratio" is our median against the reference's.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <memory>

#include "BenchWindowSystem.h"
#include "YDKWindow.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace benchwindows;

// Each turn takes one sample per side. With a last position of 2400, a lap is 24 steps down and
// one jump back to 0, so 200 turns make 8 laps.
constexpr int kTurns = 200;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr int kContentWidth = 4000;
constexpr int kContentHeight = 3000;
constexpr int kStep = 100;

// Fills what it is asked to paint, as an owner-drawn view does.
class BenchContent : public YDKWindow<YWSWindow>
{
public:
    // Takes no reference on the window, so this object must be destroyed before the window's last
    // release; RunScroll resets it first for that reason.
    explicit BenchContent(YWSWindow* window) : m_pWindow(window) { m_pWindow->AddCallback(m_pListener); }
    ~BenchContent() override { m_pWindow->RemoveCallback(m_pListener, 1); }
    void OnWindowDraw(YWSWindow*, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override
    {
        // Fills just the rectangle asked for, so the work grows with the area a scroll uncovers.
        // The colour is the one BenchPlainExpose uses, which keeps the two sides comparable.
        graphics->FillRectangle(float(left), float(top), float(right), float(bottom), 0xFF2060A0);
        ++draws;
    }
    int draws = 0;

private:
    YWSWindow* m_pWindow;
};

gboolean BenchPlainExpose(GtkWidget*, GdkEventExpose* event, gpointer data)
{
    cairo_t* context = gdk_cairo_create(event->window);
    // The exposed region may be several rectangles while event->area is their bounding box, so the
    // clip keeps the fill to what was really exposed.
    gdk_cairo_region(context, event->region);
    cairo_clip(context);
    cairo_set_source_rgba(context, 0x20 / 255.0, 0x60 / 255.0, 0xA0 / 255.0, 1.0);
    cairo_rectangle(context, event->area.x, event->area.y, event->area.width, event->area.height);
    cairo_fill(context);
    cairo_destroy(context);
    // data points at PlainView::draws, which its constructor waits on.
    ++*static_cast<int*>(data);
    return TRUE;
}

// Blocks in the main loop until ready() holds, then runs what is still pending and syncs, so that
// set-up work does not leak into the first sample. There is no time limit: ready must become true
// through main loop events.
void Settle(const std::function<bool()>& ready)
{
    while (!ready())
        g_main_context_iteration(nullptr, TRUE);
    while (g_main_context_iteration(nullptr, FALSE))
    {
    }
    gdk_display_sync(gdk_display_get_default());
}

// The next position: down by a step, back to the top at the end.
double NextPosition(double position, double last)
{
    // With last at 2400, 2300 goes to 2400 and 2400 goes to 0. A step that would pass the end is
    // not shortened but restarts at the top.
    return position + kStep > last ? 0 : position + kStep;
}

// Moves the value and waits until every paint it caused has ended.
double TimeScroll(const std::function<void()>& move)
{
    // Requests queued earlier are finished before the clock starts, otherwise the move would be
    // charged for them.
    gdk_display_sync(gdk_display_get_default());
    const auto begin = Clock::now();
    move();
    // GTK would leave the exposes to a later turn of the main loop; this paints them now, inside
    // the timed span.
    gdk_window_process_all_updates();
    // The round trip makes the sample include the X server's handling of the drawing, not just the
    // sending of it.
    gdk_display_sync(gdk_display_get_default());
    return Micros(begin, Clock::now());
}

struct PlainView
{
    PlainView()
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_move(GTK_WINDOW(window), 100, 100);
        GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        gtk_widget_set_size_request(scrolled, kViewWidth, kViewHeight);
        GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
        gtk_layout_set_size(GTK_LAYOUT(layout), kContentWidth, kContentHeight);
        GtkWidget* area = gtk_drawing_area_new();
        gtk_widget_set_size_request(area, kContentWidth, kContentHeight);
        gtk_layout_put(GTK_LAYOUT(layout), area, 0, 0);
        // The handler keeps the address of draws, so a PlainView must stay where it was built; the
        // destructor destroys the widgets while the member still exists.
        g_signal_connect(area, "expose-event", G_CALLBACK(BenchPlainExpose), &draws);
        gtk_container_add(GTK_CONTAINER(scrolled), layout);
        gtk_container_add(GTK_CONTAINER(window), scrolled);
        // Borrowed from the scrolled window and valid until the window is destroyed, so it is not
        // unreferenced here.
        adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
        gtk_widget_show_all(window);
        Settle([&] { return draws > 0; });
    }
    ~PlainView() { gtk_widget_destroy(window); }
    double Scroll()
    {
        // The greatest value that still shows a full page: 3000 - 600 = 2400, or a little more
        // where a horizontal bar takes some of the height.
        const double last = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
        return TimeScroll(
            [&] { gtk_adjustment_set_value(adjustment, NextPosition(gtk_adjustment_get_value(adjustment), last)); });
    }
    GtkWidget* window;
    GtkAdjustment* adjustment;
    int draws = 0;
};

void RunScroll(benchmark::State& state, bool virtualView)
{
    System();
    PlainView plain;
    YWSWindow* top = nullptr;
    g_oWindowFactory->CreateWindow(L"Bench", 0, 0, kViewWidth, kViewHeight, 0, 0, nullptr, &top);
    const uint32_t bars = YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL;
    YWSWindow* view = nullptr;
    YWSWindow* painted = nullptr;
    // A virtual scroll window paints its own content, so view and painted are one object with one
    // reference. The plain scroll window holds a separate content window, which gives two
    // references to release.
    if (virtualView)
    {
        YWSVirtualScrollWindow* made = nullptr;
        g_oWindowFactory->CreateVirtualScrollWindow(L"VIEW", 0, 0, kViewWidth, kViewHeight, bars, 0, top, &made);
        made->SetVirtualSize(kContentWidth, kContentHeight);
        view = made;
        painted = made;
    }
    else
    {
        YWSScrollWindow* made = nullptr;
        g_oWindowFactory->CreateScrollWindow(L"VIEW", 0, 0, kViewWidth, kViewHeight, bars, 0, top, &made);
        g_oWindowFactory->CreateWindow(L"CONTENT", 0, 0, kContentWidth, kContentHeight, 0x5002, 0, made, &painted);
        made->SetContent(painted);
        view = made;
    }
    // Listens before the window is shown, so the first paint is counted and the wait below can
    // end.
    auto content = std::make_unique<BenchContent>(painted);
    top->Show(1);
    Settle([&] { return content->draws > 0; });
    YWSScrollBar* bar = nullptr;
    view->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar);
    Samples samples;
    for (auto _ : state)
        for (int i = 0; i < kTurns; ++i)
        {
            // The two windows overlap on the screen, so the one about to be measured goes to the
            // top; a covered part would not be painted and would make its scroll look cheaper.
            gdk_window_raise(gtk_widget_get_window(plain.window));
            samples.reference.push_back(plain.Scroll());
            GList* all = gtk_window_list_toplevels();
            // Raises every mapped toplevel except the reference, which brings up the window under
            // test without needing its GTK widget.
            for (GList* item = all; item != nullptr; item = item->next)
                if (item->data != plain.window && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
                    gdk_window_raise(gtk_widget_get_window(GTK_WIDGET(item->data)));
            // Frees the list alone; the widgets in it are not owned here.
            g_list_free(all);
            const double last = bar->GetRange() - bar->GetPageSize();
            samples.ours.push_back(TimeScroll([&] { bar->SetPosition(float(NextPosition(bar->GetPosition(), last))); }));
        }
    Report(state, samples);
    // Counts from the window's creation, so the paints of showing it are included along with those
    // of the turns.
    state.counters["paints"] = content->draws;
    state.counters["ref_paints"] = plain.draws;
    content.reset();
    bar->Release();
    // Released separately only when it is a window of its own; in the virtual case this would drop
    // the same reference twice.
    if (painted != view)
        painted->Release();
    view->Release();
    top->Destroy();
    top->Release();
}

void BM_ScrollWindow(benchmark::State& state)
{
    RunScroll(state, false);
}

void BM_VirtualScrollWindow(benchmark::State& state)
{
    RunScroll(state, true);
}

void BM_CaptureScreen(benchmark::State& state)
{
    System();
    GdkWindow* root = gdk_get_default_root_window();
    // Limited to the screen, so both sides read the same area and neither reaches past the root
    // window's edge.
    const int width = std::min(1024, gdk_screen_get_width(gdk_screen_get_default()));
    const int height = std::min(768, gdk_screen_get_height(gdk_screen_get_default()));
    Samples samples;
    for (auto _ : state)
        for (int i = 0; i < kTurns; ++i)
        {
            auto begin = Clock::now();
            GdkPixbuf* shot = gdk_pixbuf_get_from_drawable(nullptr, root, nullptr, 0, 0, 0, 0, width, height);
            // The sample is taken before the picture is freed, on both sides, so only the capture
            // is timed.
            samples.reference.push_back(Micros(begin, Clock::now()));
            if (shot != nullptr)
                g_object_unref(shot);
            begin = Clock::now();
            YGSBitmapImage* image = nullptr;
            g_oWindowSystem->CaptureScreen(0, 0, float(width), float(height), &image);
            samples.ours.push_back(Micros(begin, Clock::now()));
            if (image != nullptr)
                image->Release();
        }
    Report(state, samples);
}
} // namespace

// One iteration holds all the turns. The time the library prints covers both sides together, so
// the comparison is in the counters.
BENCHMARK(BM_ScrollWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VirtualScrollWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
