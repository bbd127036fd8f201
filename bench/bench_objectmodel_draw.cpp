// Repainting a 1920 x 1080 page of 5,000 strokes of 50 points through the
// object model's Draw, against raw cairo stroking the same paths; and 10,000
// hit tests at random points on that page, against a plain loop over the
// strokes' segments.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "BenchGraphics.h"
#include "BenchRatio.h"
#include "BenchStrokes.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YOMObjectFactoryImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// One set of random walks feeds both sides: it is kept as bare point vectors for the references
// and wrapped in stroke objects for the model. The lesson is built on first use and shared by the
// two benchmarks. Each passes RunRatio a lambda for the model and one for the plain work; the hit
// benchmark then also compares what the two sides found.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kStrokes = 5000;
constexpr int kPoints = 50;
constexpr int kHits = 10000;
constexpr float kLineWidth = 3;
constexpr uint32_t kInk = 0xFF203080u;

struct Lesson
{
    // Strokes are listed in the order of the point vectors, so index s means the same stroke on
    // both sides.
    Lesson() : kit(graphics.root, nullptr)
    {
        factory.Attach(new YOMObjectFactoryImpl());
        layer = benchstrokes::RandomWalks(7, kStrokes, kPoints, 20, kWidth - 120, 20, kHeight - 120);
        for (const std::vector<YOSPOINT>& points : layer)
            strokes.push_back(benchstrokes::MakeStroke(factory, points, kLineWidth, kInk));
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (YOMObject* stroke : strokes)
            list->AddTail(stroke);
        factory->CreateLayer(nullptr, list, &objects);
        YDKPtr<YOSList> layers;
        g_oObjectFactory->CreateList(&layers);
        layers->AddTail(objects);
        factory->CreatePage(nullptr, kWidth, kHeight, 0xFFFFFFFFu, layers, &page);
    }

    // Member order matters: the module is constructed from graphics.root, so graphics must come
    // first. Destruction runs backwards, letting go of the page and objects before the factory,
    // module and graphics.
    BenchGraphics graphics;
    YDKModule kit;
    YDKPtr<YOMObjectFactory> factory;
    std::vector<YDKPtr<YOMObject>> strokes;
    std::vector<std::vector<YOSPOINT>> layer;
    YDKPtr<YOMObject> objects;
    YDKPtr<YOMPage> page;
};

Lesson& TheLesson()
{
    static Lesson lesson;
    return lesson;
}

void BM_RepaintThroughDraw(benchmark::State& state)
{
    Lesson& lesson = TheLesson();
    YDKPtr<YGSOffScreenGraphics> ours;
    // Both targets are created once, outside the lambdas, so the turns compare painting and not
    // allocation.
    lesson.graphics.factory->CreateOffScreenGraphics(kWidth, kHeight, &ours);
    ours->BeginDraw();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    auto reference = [&] {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_line_width(cr, kLineWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        for (const std::vector<YOSPOINT>& points : lesson.layer)
        {
            // The parts of kInk, 0xFF203080: alpha FF, red 20, green 30, blue 80, scaled to the 0
            // to 1 range cairo takes.
            cairo_set_source_rgba(cr, 0x20 / 255.0, 0x30 / 255.0, 0x80 / 255.0, 1.0);
            cairo_move_to(cr, points[0].x, points[0].y);
            for (size_t i = 1; i < points.size(); ++i)
                cairo_line_to(cr, points[i].x, points[i].y);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        // Keeps the drawing from being treated as unused; the other side does the same with its
        // pixel data.
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        return true;
    };
    auto draw = [&] {
        const bool drawn = lesson.page->Draw(ours, 0) != 0;
        benchmark::DoNotOptimize(ours->GetPixelData());
        return drawn;
    };
    RunRatio(state, draw, reference);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

double SegmentDistance(float px, float py, const YOSPOINT& a, const YOSPOINT& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    // The squared length, which is what the projection divides by. It is 0 when both ends
    // coincide, and the distance is then taken to a.
    const double length = dx * dx + dy * dy;
    // t is the nearest place along the segment, clamped to its ends. For a (0, 0), b (10, 0) and
    // the point (13, 4), 130 / 100 becomes 1, so the distance is measured from b: 5.
    const double t = length > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

void BM_HitTests(benchmark::State& state)
{
    Lesson& lesson = TheLesson();
    // A fixed seed, so the points are repeatable from run to run.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight);
    std::vector<YOSPOINT> probes;
    for (int i = 0; i < kHits; ++i)
        probes.push_back(YOSPOINT{x(random), y(random)});
    size_t oursHit = 0, plainHit = 0;
    auto ours = [&] {
        // Reset on every call, so the count is that of one turn and not a sum over turns.
        oursHit = 0;
        for (const YOSPOINT& p : probes)
            oursHit += lesson.objects->HitTest(p.x, p.y, 0, nullptr) != 0;
        return true;
    };
    // The topmost stroke within half its width and 4 pixels of the point.
    auto plain = [&] {
        plainHit = 0;
        // 3 / 2 + 4 is 5.5, so a point 5 away from a segment counts as a hit.
        const double reach = kLineWidth / 2 + 4;
        for (const YOSPOINT& p : probes)
        {
            bool hit = false;
            // The test comes before the decrement takes effect, so the body sees size - 1 down to
            // 0 and the unsigned index is never used after wrapping.
            for (size_t s = lesson.layer.size(); s-- > 0 && !hit;)
            {
                const std::vector<YOSPOINT>& points = lesson.layer[s];
                // A point that hits nothing walks all 49 segments of all 5,000 strokes, 245,000
                // distances.
                for (size_t i = 1; i < points.size() && !hit; ++i)
                    hit = SegmentDistance(p.x, p.y, points[i - 1], points[i]) <= reach;
            }
            plainHit += hit;
        }
        return true;
    };
    RunRatio(state, ours, plain);
    state.counters["hits"] = double(oursHit);
    // Compares the totals of the last turn of each side, not the points one by one.
    if (oursHit != plainHit)
        state.SkipWithError("the two sides found different hits");
}
} // namespace

BENCHMARK(BM_RepaintThroughDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_HitTests)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
