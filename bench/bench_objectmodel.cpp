// Building and releasing a 50-page lesson of 5,000 strokes a page (16
// points each) through the object factory, against std::vectors of plain
// structs holding the same record; and the heap each takes per stroke.
// Moving a 500-object selection in 1,000 steps inside one change group,
// then undoing and redoing it, against the same moves on plain structs that
// log old values in a std::vector.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchModelWorld.h"
#include "BenchRatio.h"
#include "YDKModule.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"

namespace
{
// The two document benchmarks build the same lesson twice, once as nested vectors and once as
// factory objects, and take the time and heap of each. The plain side leaves its results in two
// globals that the object side divides by, so it has to run first. The move benchmark stands
// apart: it hands RunRatio two lambdas that do equal moves, undo and redo on rectangles. The
// object factory comes from one world built on first use.
constexpr int kPages = 50;
constexpr int kStrokes = 5000;
constexpr int kPoints = 16;

typedef std::chrono::steady_clock Clock;

// The record a stroke holds, as plain data.
struct PlainStroke
{
    uint32_t id;
    uint32_t kind;
    float x1, y1, x2, y2, angle;
    float lineWidth;
    uint32_t lineColor, lineStyle, lineEnds, fillColor;
    uint8_t transparency;
    bool visible;
    uint32_t mode, aux1, aux2;
    std::vector<YOSPOINT> points;
};

struct PlainPage
{
    uint32_t id;
    float width, height;
    uint32_t color;
    std::vector<PlainStroke> strokes;
};

typedef benchmodel::ModelWorld BenchWorld;

BenchWorld& World()
{
    static BenchWorld world;
    return world;
}

// Point i is offset by i on both axes: stroke 7 gives (7, 0) to (22, 15).
std::vector<YOSPOINT> Points(int stroke)
{
    std::vector<YOSPOINT> points(kPoints);
    for (int i = 0; i < kPoints; ++i)
        points[size_t(i)] = YOSPOINT{float(stroke % 1000 + i), float(stroke / 1000 + i)};
    return points;
}

// Blocks in use, the large ones malloc maps on their own included.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Takes the vector by value, so sorting leaves the caller's order alone. An even count yields the
// upper middle value.
double Median(std::vector<double> seconds)
{
    if (seconds.empty())
        return 0;
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// Median time of the plain build, 0 until that benchmark has run.
double g_plainSeconds = 0;
double g_plainBytesPerStroke = 0;

// Ids run through pages and strokes in one sequence: the first page is 1, its strokes 2 to 5001,
// the second page 5002.
std::vector<PlainPage> BuildPlain(const std::vector<YOSPOINT>& points)
{
    std::vector<PlainPage> pages;
    pages.reserve(kPages);
    uint32_t id = 1;
    for (int p = 0; p < kPages; ++p)
    {
        pages.push_back(PlainPage{id++, 1024, 768, 0xFFFFFFFFu, {}});
        // Reserving the exact count avoids regrowth, which would add copying to the time and spare
        // capacity to the heap figure.
        pages.back().strokes.reserve(kStrokes);
        // Each stroke gets its own copy of the points, so their storage counts for every stroke.
        for (int s = 0; s < kStrokes; ++s)
            pages.back().strokes.push_back(PlainStroke{id++, 0x40, 0, 0, 16, 16, 0, 3, 0xFF000000u, 0, 0,
                                                       0xFFFFFFFFu, 255, true, 0, 0, 0, points});
    }
    return pages;
}

// The page is created without layers and asked for its object layer, which then takes the strokes.
// A page joins the document once it is full.
YDKPtr<YOMDocument> BuildModel(const std::vector<YOSPOINT>& points)
{
    YOMObjectFactory* factory = World().factory;
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, nullptr, &document);
    for (int p = 0; p < kPages; ++p)
    {
        YDKPtr<YOMPage> page;
        factory->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, nullptr, &page);
        YDKPtr<YOMObject> layer;
        page->GetObjectLayer(&layer);
        for (int s = 0; s < kStrokes; ++s)
        {
            YDKPtr<YOMObject> stroke;
            factory->CreateStroke(nullptr, 0, 0, 16, 16, 0, points.data(), kPoints, 3, 0xFF000000u, 0,
                                  YOM_COLOR_NONE, 255, &stroke);
            layer->AppendChild(stroke);
        }
        document->AppendChild(page);
    }
    // Both calls come after the last page has been appended, with FinishBuild first; the move
    // benchmark keeps the same order before it changes anything.
    document->FinishBuild();
    document->PrepareForUse();
    return document;
}

void BM_ReferencePlainStructs(benchmark::State& state)
{
    const std::vector<YOSPOINT> points = Points(7);
    std::vector<double> times;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        const size_t before = HeapInUse();
        {
            // The inner scope ends before the clock is read again, so the time covers freeing the
            // pages as well as building them.
            std::vector<PlainPage> pages = BuildPlain(points);
            // Taken while the pages are alive. The growth is divided by 250,000 strokes, so the
            // page records and vector storage are spread over them too.
            g_plainBytesPerStroke = double(HeapInUse() - before) / (kPages * kStrokes);
            benchmark::DoNotOptimize(pages.data());
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // Left for the object model benchmark, which reads it after its own loop.
    g_plainSeconds = Median(times);
    state.counters["bytes_per_stroke"] = g_plainBytesPerStroke;
}

void BM_ObjectModelDocument(benchmark::State& state)
{
    const std::vector<YOSPOINT> points = Points(7);
    // Builds the shared world now, so that neither the first timing nor its heap difference
    // includes it.
    World();
    std::vector<double> times;
    double bytesPerStroke = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        const size_t before = HeapInUse();
        {
            YDKPtr<YOMDocument> document = BuildModel(points);
            bytesPerStroke = double(HeapInUse() - before) / (kPages * kStrokes);
            benchmark::DoNotOptimize(document.Get());
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double seconds = Median(times);
    state.counters["bytes_per_stroke"] = bytesPerStroke;
    // Reports 0 when the plain benchmark has not run, for instance when a filter left it out.
    state.counters["ratio_to_plain"] = g_plainSeconds > 0 ? seconds / g_plainSeconds : 0;
    state.counters["memory_ratio"] = g_plainBytesPerStroke > 0 ? bytesPerStroke / g_plainBytesPerStroke : 0;
}
constexpr int kSelected = 500;
constexpr int kSteps = 1000;

// A rectangle's record as plain data, and what the reference logs of it.
struct PlainRect
{
    float x1, y1, x2, y2, angle;
    float lineWidth;
    uint32_t lineColor, lineStyle, lineEnds, fillColor;
    uint8_t transparency;
    bool visible;
};

// One logged step: the whole old record for undo, and the offsets for redo.
struct PlainMove
{
    uint32_t index;
    float dx, dy;
    PlainRect old;
};

void BM_MoveUndoRedo(benchmark::State& state)
{
    YOMObjectFactory* factory = World().factory;
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, nullptr, &page);
    YDKPtr<YOMObject> layer;
    page->GetObjectLayer(&layer);
    std::vector<YDKPtr<YOMObject>> selection;
    for (int i = 0; i < kSelected; ++i)
    {
        YDKPtr<YOMObject> rect;
        factory->CreateRectangle(nullptr, float(i), 0, float(i) + 20, 20, 0, 2, 0xFF000000u, 0, YOM_COLOR_NONE, 255,
                                 &rect);
        layer->AppendChild(rect);
        // Keeps a reference to each rectangle, so the moves go straight to the objects without a
        // search through the layer.
        selection.push_back(rect);
    }
    YDKPtr<YOSList> pages;
    g_oObjectFactory->CreateList(&pages);
    pages->AddTail(page);
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, pages, &document);
    document->FinishBuild();
    document->PrepareForUse();
    // One call makes 500,000 single moves in one change group, so a single Undo and a single Redo
    // cover them all. Since it ends on the redo, each call leaves every rectangle 500 further
    // right and 250 further down.
    auto ours = [&] {
        document->BeginChangeGroup(0);
        for (int step = 0; step < kSteps; ++step)
            for (const YDKPtr<YOMObject>& object : selection)
                object->Offset(0.5f, 0.25f);
        document->EndChangeGroup(0);
        return document->Undo() && document->Redo();
    };

    std::vector<PlainRect> rects;
    for (int i = 0; i < kSelected; ++i)
        rects.push_back(PlainRect{float(i), 0, float(i) + 20, 20, 0, 2, 0xFF000000u, 0, 0, 0xFFFFFFFFu, 255, true});
    auto reference = [&] {
        std::vector<PlainMove> log;
        // Room for all 500,000 entries at once, so the log never regrows during the moves.
        log.reserve(size_t(kSteps) * rects.size());
        for (int step = 0; step < kSteps; ++step)
            for (uint32_t i = 0; i < rects.size(); ++i)
            {
                PlainRect& rect = rects[i];
                // Logged before the rectangle changes, so old holds the values from before this
                // step.
                log.push_back(PlainMove{i, 0.5f, 0.25f, rect});
                rect.x1 += 0.5f;
                rect.y1 += 0.25f;
                rect.x2 += 0.5f;
                rect.y2 += 0.25f;
            }
        // Newest first, so the oldest record is written last and wins: the rectangle that began at
        // x 3 returns to 3. Going forwards would leave it at 502.5, its place before the final
        // step.
        for (auto move = log.rbegin(); move != log.rend(); ++move)
            rects[move->index] = move->old;
        // The redo adds the offsets again in their original order, taking that rectangle from 3
        // back to 503.
        for (const PlainMove& move : log)
        {
            PlainRect& rect = rects[move.index];
            rect.x1 += move.dx;
            rect.y1 += move.dy;
            rect.x2 += move.dx;
            rect.y2 += move.dy;
        }
        benchmark::DoNotOptimize(rects.data());
        return true;
    };
    RunRatio(state, ours, reference);
}
} // namespace

BENCHMARK(BM_MoveUndoRedo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
// Benchmarks run in the order they are registered, so this must stay above BM_ObjectModelDocument,
// which uses its results.
BENCHMARK(BM_ReferencePlainStructs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ObjectModelDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_MAIN();
