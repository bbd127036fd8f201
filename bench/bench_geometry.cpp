// Stroke simplification and shape hit-testing, each next to a careful
// reference measured in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "YDKGeometry.h"
#include "YOSGeometryFactoryImpl.h"
#include "YOSValueObjects.h"

namespace
{
constexpr int kStrokePoints = 10000;
constexpr int kShapes = 10000;
constexpr int kProbes = 64;
constexpr float kTolerance = 0.5f; // the eraser's tolerance

// A hand-drawn looking stroke: loops and waves with pen jitter.
std::vector<YOSPOINT> Stroke()
{
    // The seed is fixed, so both simplify benchmarks in a run work on the same stroke and their
    // counters can be compared.
    std::mt19937 random(42);
    std::normal_distribution<float> jitter(0.0f, 0.3f);
    std::vector<YOSPOINT> points;
    points.reserve(kStrokePoints);
    for (int i = 0; i < kStrokePoints; ++i)
    {
        const float a = static_cast<float>(i) * 0.005f;
        // Braces evaluate left to right, so x draws its jitter before y. With i up to 9999, a
        // stays just under 50 and the stroke drifts from about 0 to 2000 along x while it loops.
        points.push_back(YOSPOINT{a * 40.0f + 30.0f * std::cos(a * 3.0f) + jitter(random),
                                  200.0f * std::sin(a * 0.7f) + 30.0f * std::sin(a * 3.0f) + jitter(random)});
    }
    return points;
}

// A careful iterative form: ranges on an explicit stack, each segment's terms
// worked out once, squared distances against the squared tolerance (no
// square root or division per point), one byte per point for the marks.
size_t ReferenceSimplify(std::vector<YOSPOINT>& p, float tolerance)
{
    // Splits each range at the point farthest from its chord until no point lies beyond the
    // tolerance, then closes the gaps in p itself. Strokes of fewer than three points have nothing
    // to drop and stay as they are.
    const size_t count = p.size();
    if (count < 3)
        return count;
    std::vector<uint8_t> keep(count, 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<size_t, size_t>> ranges;
    ranges.reserve(64);
    ranges.emplace_back(0, count - 1);
    // Distances below stay squared, so the limit must be too: a tolerance of 0.5 becomes 0.25.
    const float limit = tolerance * tolerance;
    while (!ranges.empty())
    {
        const size_t first = ranges.back().first;
        const size_t last = ranges.back().second;
        ranges.pop_back();
        // Neighbouring points have nothing between them, so the range is finished.
        if (last - first < 2)
            continue;
        const float ax = p[first].x, ay = p[first].y;
        const float dx = p[last].x - ax, dy = p[last].y - ay;
        const float length2 = dx * dx + dy * dy;
        // A range whose ends coincide, such as a closed loop, has no direction. An inverse of 0
        // makes t 0 for its points, so the distance is taken to the first point and nothing is
        // divided by zero.
        const float inverse = length2 > 0.0f ? 1.0f / length2 : 0.0f;
        float best = 0.0f;
        size_t index = 0;
        for (size_t i = first + 1; i < last; ++i)
        {
            const float px = p[i].x - ax, py = p[i].y - ay;
            float t = (px * dx + py * dy) * inverse;
            // The clamp measures to the segment, not to the endless line. For a chord from (0,0)
            // to (10,0) and the point (12,1), t falls from 1.2 to 1 and d2 is 4 + 1 = 5; the line
            // alone would give 1.
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const float ex = px - t * dx, ey = py - t * dy;
            const float d2 = ex * ex + ey * ey;
            if (d2 > best)
            {
                best = d2;
                index = i;
            }
        }
        // Index 0 means that no point was off the chord; it can't be a real split, as the search
        // starts at first + 1. A point exactly at the tolerance is dropped.
        if (index == 0 || best <= limit)
            continue;
        keep[index] = 1;
        // Both halves share the split point as an end. They don't affect each other, so the stack
        // order changes only which is handled first.
        ranges.emplace_back(index, last);
        ranges.emplace_back(first, index);
    }
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // kept never passes i, so the copy within the same vector overwrites no point that is
        // still to be read.
        if (keep[i])
            p[kept++] = p[i];
    }
    p.resize(kept);
    return kept;
}

// Simplifies a fresh copy of the stroke per iteration; `simplify` answers
// how many points it kept.
template <class Simplify> void RunSimplify(benchmark::State& state, Simplify simplify)
{
    const std::vector<YOSPOINT> stroke = Stroke();
    std::vector<YOSPOINT> work;
    size_t kept = 0;
    for (auto _ : state)
    {
        // Simplifying overwrites its input, so each iteration needs the full stroke again. This
        // copy is timed on both sides alike; work keeps its capacity after shrinking, so later
        // copies need no new allocation.
        work = stroke;
        kept = simplify(work);
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * kStrokePoints);
}

void BM_KitSimplifyPolyline(benchmark::State& state)
{
    RunSimplify(state, [](std::vector<YOSPOINT>& p) {
        // Input and output are the same buffer, as in the reference. The vector keeps its full
        // size here; only the returned count says how many points remain.
        return YDKSimplifyPolyline(kTolerance, p.data(), static_cast<uint32_t>(p.size()), p.data());
    });
}

void BM_ReferenceSimplifyPolyline(benchmark::State& state)
{
    RunSimplify(state, [](std::vector<YOSPOINT>& p) { return ReferenceSimplify(p, kTolerance); });
}

// One scene, described plainly, from which both sides build their shapes.
struct PlainShape
{
    int kind; // 0 rectangle, 1 ellipse, 2 triangle
    YOSRECT box;
    double angle; // rotation about the box centre, degrees (0: none)
};

std::vector<PlainShape> Scene()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0.0f, 2000.0f);
    std::uniform_real_distribution<float> size(5.0f, 60.0f);
    std::vector<PlainShape> scene;
    for (int i = 0; i < kShapes; ++i)
    {
        const float x = position(random);
        const float y = position(random);
        // Kind repeats every 3 shapes and rotation every 4, so each 12 shapes hold one rotated
        // shape of each kind (i = 0, 4, 8). Sides are about 5 to 60 long, which keeps the ellipse
        // radii in FlatContains above zero.
        scene.push_back(PlainShape{i % 3, YOSRECT{x, y, x + size(random), y + size(random)},
                                   i % 4 == 0 ? 30.0 : 0.0});
    }
    return scene;
}

// Points spread over the same 0 to 2000 square as the shapes' corners, from a seed of their own;
// both hit-test benchmarks get the same list.
std::vector<YOSPOINT> Probes()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(0.0f, 2000.0f);
    std::vector<YOSPOINT> probes;
    for (int i = 0; i < kProbes; ++i)
        probes.push_back(YOSPOINT{position(random), position(random)});
    return probes;
}

// Builds the scene through the factory before the timing starts, then asks each shape about each
// probe: 10,000 x 64 = 640,000 tests per iteration.
void BM_CoreShapesHitTest(benchmark::State& state)
{
    YOSGeometryFactory* factory = new YOSGeometryFactoryImpl();
    std::vector<YOSShape*> shapes;
    for (const PlainShape& s : Scene())
    {
        // Stays null for unrotated shapes, and the create calls below receive that null as their
        // transform.
        YOSTransform* rotation = nullptr;
        if (s.angle != 0.0)
        {
            const YOSPOINT c = YDKGetRectCenter(s.box.left, s.box.top, s.box.right, s.box.bottom);
            factory->CreateRotationAt(s.angle, c.x, c.y, &rotation);
        }
        YOSShape* shape = nullptr;
        const YOSRECT& b = s.box;
        if (s.kind == 0)
        {
            YOSRectShape* r = nullptr;
            factory->CreateRectShape(b.left, b.top, b.right, b.bottom, rotation, &r);
            shape = r;
        }
        else if (s.kind == 1)
        {
            YOSEllipticShape* e = nullptr;
            factory->CreateEllipticShape(b.left, b.top, b.right, b.bottom, rotation, &e);
            shape = e;
        }
        else
        {
            // The same corners in the same order as the triangle in FlatContains, so both sides
            // test one outline.
            const YOSPOINT triangle[3] = {{b.left, b.bottom}, {b.right, b.bottom}, {(b.left + b.right) / 2, b.top}};
            YOSPolygonShape* p = nullptr;
            factory->CreatePolygonShape(triangle, 3, rotation, &p);
            shape = p;
        }
        if (rotation != nullptr)
            rotation->Release();
        // The vector holds plain pointers; the loop after the timing releases each one.
        shapes.push_back(shape);
    }
    const std::vector<YOSPOINT> probes = Probes();
    int64_t hits = 0;
    for (auto _ : state)
    {
        // Reset per iteration, so the counter reports the hits of one pass, whatever the number of
        // iterations. The reference reports the same counter for comparison.
        hits = 0;
        for (const YOSPOINT& p : probes)
        {
            for (YOSShape* s : shapes)
                hits += s->ContainsPoint(p.x, p.y);
        }
        benchmark::DoNotOptimize(hits);
    }
    for (YOSShape* s : shapes)
        s->Release();
    factory->Release();
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * kShapes * kProbes);
}

// The same tests written straight out: precomputed bounds and inverse
// matrices in flat arrays, no interfaces.
struct FlatShape
{
    int kind;
    YOSRECT box;
    // Upright box around the shape as placed in the scene; equal to box when there is no rotation.
    YOSRECT bounds;
    bool rotated;
    double inverse[6]; // M11, M21, DX, M12, M22, DY of the inverse rotation
};

// Rejects by the bounds first, then turns the point back into the unrotated frame, so that the
// three shape tests can use the plain box.
bool FlatContains(const FlatShape& s, float x, float y)
{
    if (x < s.bounds.left || x > s.bounds.right || y < s.bounds.top || y > s.bounds.bottom)
        return false;
    if (s.rotated)
    {
        const double* m = s.inverse;
        // Both results are worked out before x and y are overwritten, as each needs the original
        // pair. For a box from (0,0) to (10,4) turned by 30 degrees, the point (9.33, 4.5) comes
        // back as about (10, 2), on its right edge.
        const double lx = m[0] * x + m[1] * y + m[2];
        const double ly = m[3] * x + m[4] * y + m[5];
        x = static_cast<float>(lx);
        y = static_cast<float>(ly);
    }
    const YOSRECT& b = s.box;
    if (s.kind == 0)
        return b.left <= x && x <= b.right && b.top <= y && y <= b.bottom;
    if (s.kind == 1)
    {
        const float rx = (b.right - b.left) * 0.5f;
        const float ry = (b.bottom - b.top) * 0.5f;
        const float dx = x - (b.left + rx);
        const float dy = y - (b.top + ry);
        // Offsets are scaled by the radii, so the edge lies at 1. With radii 10 and 5, an offset
        // of (6,3) gives 0.72 and is inside; (8,4) gives 1.28 and is outside, though within the
        // box.
        return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0f;
    }
    const YOSPOINT t[3] = {{b.left, b.bottom}, {b.right, b.bottom}, {(b.left + b.right) / 2, b.top}};
    bool inside = false;
    for (int i = 0, j = 2; i < 3; j = i++)
    {
        // Counts the edges crossed to the right of the point; an odd count means inside. Each edge
        // owns its lower y but not its higher one, so a shared corner isn't counted twice and a
        // level edge never reaches the division. For corners (0,10), (10,10), (5,0) and the point
        // (5,5), the slanted edges cross at x = 2.5 and 7.5; only the second counts, so it is
        // inside.
        if (((t[i].y <= y && y < t[j].y) || (t[j].y <= y && y < t[i].y)) &&
            t[i].x + (t[j].x - t[i].x) * (y - t[i].y) / (t[j].y - t[i].y) > x)
            inside = !inside;
    }
    return inside;
}

void BM_ReferenceHitTest(benchmark::State& state)
{
    std::vector<FlatShape> shapes;
    for (const PlainShape& s : Scene())
    {
        // Unrotated shapes keep these values: the box as bounds and an identity matrix that is
        // never applied.
        FlatShape f{s.kind, s.box, s.box, s.angle != 0.0, {1, 0, 0, 0, 1, 0}};
        if (f.rotated)
        {
            const YOSPOINT c = YDKGetRectCenter(s.box.left, s.box.top, s.box.right, s.box.bottom);
            const double r = s.angle * M_PI / 180.0;
            const double cs = std::cos(r);
            const double sn = std::sin(r);
            // Forward rotation about c, for the bounds; its inverse turns back.
            const double fwd[6] = {cs, -sn, c.x - cs * c.x + sn * c.y, sn, cs, c.y - sn * c.x - cs * c.y};
            // The turn by the opposite angle: the sine changes sign, and the offsets are worked
            // out again so that the centre c still maps to itself.
            const double inv[6] = {cs, sn, c.x - cs * c.x - sn * c.y, -sn, cs, c.y + sn * c.x - cs * c.y};
            std::copy(inv, inv + 6, f.inverse);
            const YOSPOINT corners[4] = {{s.box.left, s.box.top}, {s.box.right, s.box.top},
                                         {s.box.right, s.box.bottom}, {s.box.left, s.box.bottom}};
            // Starts inside out, so that none of its sides lies beyond a corner. A 10 by 4 box
            // turned by 30 degrees ends with bounds of about 10.66 by 8.46. Ellipses and triangles
            // use their box's corners too, so the bounds may be loose but still enclose the shape.
            f.bounds = YOSRECT{1e30f, 1e30f, -1e30f, -1e30f};
            for (const YOSPOINT& p : corners)
            {
                const float x = static_cast<float>(fwd[0] * p.x + fwd[1] * p.y + fwd[2]);
                const float y = static_cast<float>(fwd[3] * p.x + fwd[4] * p.y + fwd[5]);
                f.bounds = YDKUnionRect(f.bounds, YOSRECT{x, y, x, y});
            }
        }
        shapes.push_back(f);
    }
    const std::vector<YOSPOINT> probes = Probes();
    int64_t hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const YOSPOINT& p : probes)
        {
            for (const FlatShape& s : shapes)
                hits += FlatContains(s, p.x, p.y) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * kShapes * kProbes);
}
} // namespace

BENCHMARK(BM_KitSimplifyPolyline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceSimplifyPolyline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoreShapesHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
