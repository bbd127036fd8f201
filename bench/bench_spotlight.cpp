// The spotlight's cover on a 1920 x 1080 X server of its own: one move of
// the hole by 50 pixels through the cover's pointer handling (the old hole
// closed and the new one cut from the mask, the union of both boxes
// repainted), against a plain XShapeCombineMask of a precomputed mask of
// the same size on a window of the same size, in the same run. Both sides
// wait for the X server (XSync). Goals: ours at most 3 x the reference and
// under 16 ms a move.
#include <benchmark/benchmark.h>

#include <gtkmm/main.h>

#include <cstdlib>

#include "BenchRatio.h"
#include "BenchXServer.h"
#include "YPTSpotlightPainters.h"
#include "YPTSpotlightTool.h"

// After every gtkmm header: Xlib's macros clash with theirs.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace
{
void Pump()
{
    while (Gtk::Main::events_pending())
        Gtk::Main::iteration(false);
}

void BM_HoleMove(benchmark::State& state)
{
    YPTSpotlightTool cover;
    if (!cover.Show())
    {
        state.SkipWithError("no cover");
        return;
    }
    for (int i = 0; i < 200 && cover.GetHalfWidth() == 0; ++i)
    {
        Pump();
        g_usleep(10000);
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    const int side = static_cast<int>(2 * (cover.GetHalfWidth() - cover.GetBorder()));
    if (side <= 0)
    {
        state.SkipWithError("no hole laid out");
        return;
    }
    // The reference: the same mask on a plain window of the same size.
    const Window plain = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, 0, 0);
    XMapWindow(display, plain);
    GdkPixmap* mask = gdk_pixmap_new(gdk_get_default_root_window(), side, side, 1);
    cairo_t* cr = gdk_cairo_create(GDK_DRAWABLE(mask));
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    PaintCircle(cr, side / 2, side / 2, side, side);
    cairo_destroy(cr);
    XSync(display, False);

    // The cover is grabbed off the hole and carried 50 pixels each way.
    cover.OnPrimaryPress({300, 300});
    int ourStep = 0, theirStep = 0;
    RunRatio(
        state,
        [&] {
            ++ourStep;
            cover.OnPointerMotion({ourStep % 2 == 1 ? 350.0f : 300.0f, 300});
            XSync(display, False);
            return true;
        },
        [&] {
            ++theirStep;
            const int x = 960 - side / 2 + (theirStep % 2 == 1 ? 50 : 0);
            XShapeCombineMask(display, plain, ShapeBounding, 0, 0, None, ShapeSet);
            XShapeCombineMask(display, plain, ShapeBounding, x, 540 - side / 2, GDK_PIXMAP_XID(mask), ShapeSubtract);
            XSync(display, False);
            return true;
        });
    cover.OnPrimaryRelease({300, 300});
    g_object_unref(mask);
    XDestroyWindow(display, plain);
}
BENCHMARK(BM_HoleMove)->Iterations(300)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    const pid_t server = benchxserver::Start("1920x1080x24");
    Gtk::Main kit(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (server > 0)
        benchxserver::Stop(server);
    return 0;
}
