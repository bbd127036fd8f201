// Erasing along a 200-point path through a layer of 5,000 strokes (16
// points each), against a plain loop taking the distance of every stroke
// segment to every path segment over the same points.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchModelWorld.h"
#include "YDKModule.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"
#include "yom/YOMInteraction.h"

namespace
{
constexpr int kStrokes = 5000;
constexpr int kPoints = 16;
constexpr int kPathPoints = 200;
constexpr float kRadius = 10.0f;

typedef std::chrono::steady_clock Clock;

typedef benchmodel::ModelWorld BenchWorld;

// Short strokes over a 1000 x 750 page.
std::vector<std::vector<YOSPOINT>> Strokes()
{
    std::vector<std::vector<YOSPOINT>> strokes;
    for (int s = 0; s < kStrokes; ++s)
    {
        std::vector<YOSPOINT> points;
        // The steps repeat after 1000 strokes in x and 750 in y, so the pair repeats after 3000:
        // strokes 3000 to 4999 lie exactly on strokes 0 to 1999. Stroke 30, for example, starts at
        // (110, 90).
        const float x = float((s * 37) % 1000), y = float((s * 53) % 750);
        for (int i = 0; i < kPoints; ++i)
            points.push_back(YOSPOINT{x + float(i) * 2, y + float(i % 4)});
        strokes.push_back(points);
    }
    return strokes;
}

// A wave across the page.
std::vector<YOSPOINT> Path()
{
    std::vector<YOSPOINT> path;
    for (int i = 0; i < kPathPoints; ++i)
        path.push_back(YOSPOINT{float(i) * 5, 375 + 200 * std::sin(float(i) / 15)});
    return path;
}

// Projects p onto the line through a and b and clamps the result to the segment's ends. For p (5,
// 3), a (0, 0), b (4, 0), t is 20 / 16 = 1.25, cut to 1, so the distance is measured to b: about
// 3.16. When a and b coincide, t stays 0, which avoids dividing by zero.
double Distance(const YOSPOINT& p, const YOSPOINT& a, const YOSPOINT& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

void BM_EraseAlong(benchmark::State& state)
{
    // Static, so the world is built once even if the library calls this function again.
    static BenchWorld world;
    const std::vector<std::vector<YOSPOINT>> points = Strokes();
    const std::vector<YOSPOINT> path = Path();
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (const std::vector<YOSPOINT>& stroke : points)
    {
        YDKPtr<YOMObject> object;
        world.factory->CreateStroke(nullptr, stroke.front().x, stroke.front().y, stroke.back().x, stroke.back().y + 3,
                                    0.0f, stroke.data(), kPoints, 3.0f, 0xFF000000u, 0, YOM_COLOR_NONE, 255, &object);
        list->AddTail(object);
    }
    YDKPtr<YOMObject> layer;
    world.factory->CreateLayer(nullptr, list, &layer);

    double best[2] = {0, 0};
    int turn = 0;
    size_t hits = 0;
    for (auto _ : state)
    {
        // A fresh copy each turn: erasing changes the layer.
        YDKPtr<YOSObject> copied;
        layer->Clone(&copied);
        YDKPtr<YOMObject> copy;
        copied.QueryInterface(copy);
        // The clock starts after the clone, so copying stays out of ours_ms. The library's own
        // time per iteration covers the clone and the reference loop as well.
        Clock::time_point start = Clock::now();
        if (!copy->EraseAlong(path.data(), kPathPoints, kRadius))
            state.SkipWithError("erasing failed");
        const double ours = std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        hits = 0;
        // Each stroke segment is tested by its start point and counted at most once, since the
        // break ends the path loop at the first hit. A miss walks all 199 path segments.
        for (const std::vector<YOSPOINT>& stroke : points)
            for (int i = 0; i + 1 < kPoints; ++i)
                for (int j = 0; j + 1 < kPathPoints; ++j)
                    if (Distance(stroke[size_t(i)], path[size_t(j)], path[size_t(j + 1)]) <= kRadius)
                    {
                        ++hits;
                        break;
                    }
        // Without this the compiler could drop the reference loop, as nothing else reads its
        // result.
        benchmark::DoNotOptimize(hits);
        const double reference = std::chrono::duration<double>(Clock::now() - start).count();
        // The fastest turn is kept. The first turn must seed both values, because no measured time
        // would go below the initial 0.
        if (turn == 0 || ours < best[0])
            best[0] = ours;
        if (turn == 0 || reference < best[1])
            best[1] = reference;
        ++turn;
    }
    state.counters["ours_ms"] = best[0] * 1000;
    state.counters["reference_ms"] = best[1] * 1000;
    // Below 1 means EraseAlong beat the plain loop.
    state.counters["ratio"] = best[1] > 0 ? best[0] / best[1] : 0;
    state.counters["goal_ms"] = 20;
}
BENCHMARK(BM_EraseAlong)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
