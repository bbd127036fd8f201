// Shape recognition of 100 strokes of 200 points each through the
// recognizer and the test engine linked in, against the engine's own
// fitting of the same points called directly: the binding's own cost
// (placement, the engine's calls and records, the objects made).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchModelWorld.h"
#include "BenchRatio.h"
#include "YDKGlobals.h"
#include "YOMInkPlacement.h"
#include "YOMLinkedEngine.h"
#include "YOMShapeFit.h"
#include "YOMShapeRecognizerImpl.h"
#include "YOSResource.h"

namespace
{
// Also the number of results that both sides must reach for their run to count as good.
constexpr int kStrokes = 100;
constexpr int kPoints = 200;

// Circles, lines, arcs and zig-zags in turn.
std::vector<YOSPOINT> Drawing(int index)
{
    std::vector<YOSPOINT> points;
    // A grid of ten columns, 120 units apart: index 37 starts at x = 840, y = 360. No drawing is
    // wider or higher than 100, so neighbours do not overlap.
    const float x = static_cast<float>(index % 10) * 120, y = static_cast<float>(index / 10) * 120;
    for (int i = 0; i < kPoints; ++i)
    {
        // Dividing by kPoints - 1 makes t reach exactly 1 at the last point, so the circle comes
        // back to its start.
        const float t = static_cast<float>(i) / (kPoints - 1);
        switch (index % 4)
        {
        case 0:
            points.push_back({x + 50 + 40 * std::cos(6.2831853f * t), y + 50 + 40 * std::sin(6.2831853f * t)});
            break;
        case 1:
            points.push_back({x + 100 * t, y + 30 * t});
            break;
        case 2:
            points.push_back({x + 50 + 45 * std::cos(3.14159f * t), y + 50 + 45 * std::sin(3.14159f * t)});
            break;
        default:
            // The height goes 40, 0, 40, 0, 40 at t = 0, 0.25, 0.5, 0.75 and 1, which draws two V
            // shapes.
            points.push_back({x + 100 * t, y + 40 * std::fabs(std::fmod(4 * t, 2.0f) - 1)});
            break;
        }
    }
    return points;
}

struct RecognitionWorld : benchmodel::ModelWorld
{
    RecognitionWorld()
    {
        char pattern[] = "/tmp/bench-recognition-XXXXXX";
        // mkdtemp replaces the X's in the array itself, so pattern holds the new folder's path
        // after the call.
        folder = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        const std::string path = folder + "/ink.yrf";
        enginedouble::BindLinkedEngine();
        // Without the archive there is no recognizer to measure, and a constructor has no
        // benchmark state to report an error to.
        if (!enginedouble::WriteEngineArchive(path) ||
            !g_oResourceFactory->OpenResource(YDKFromUTF8(path.c_str()).c_str(), L"resource.xml", &archive))
            std::abort();
        recognizer.Attach(new YOMShapeRecognizerImpl(factory, archive));
        // Two sets of the same drawings: each call starts the document anew.
        for (int set = 0; set < 2; ++set)
        {
            g_oObjectFactory->CreateList(&lists[set]);
            for (int i = 0; i < kStrokes; ++i)
            {
                const std::vector<YOSPOINT> points = Drawing(i);
                YOSPOINT min{}, max{};
                GetPointsBounds(kPoints, points.data(), &min, &max);
                // As drawn: the box is the points' own.
                YDKPtr<YOMObject> stroke;
                factory->CreateStroke(nullptr, min.x, min.y, max.x, max.y, 0, points.data(), kPoints, 2, 0xFF000000u,
                                      0, YOM_COLOR_NONE, 255, &stroke);
                lists[set]->AddTail(stroke);
            }
        }
        // The same points in the engine's own type, converted ahead of time so that the reference
        // measures fitting and not copying.
        for (int i = 0; i < kStrokes; ++i)
        {
            std::vector<enginedouble::FitPoint> points;
            for (const YOSPOINT& p : Drawing(i))
                points.push_back({p.x, p.y});
            raw.push_back(points);
        }
    }
    ~RecognitionWorld()
    {
        // Released by hand because members are otherwise destroyed after this body, when the
        // engine table is already cleared and the archive's file is gone.
        recognizer.Release();
        lists[0].Release();
        lists[1].Release();
        archive.Release();
        g_oEngine = YOM_ENGINE_TABLE{};
        ::unlink((folder + "/ink.yrf").c_str());
        ::rmdir(folder.c_str());
    }

    std::string folder;
    YDKPtr<YOSResource> archive;
    YDKPtr<YOMShapeRecognizerImpl> recognizer;
    YDKPtr<YOSList> lists[2];
    std::vector<std::vector<enginedouble::FitPoint>> raw;
    // Counts Recognize calls; its parity picks the list, so two calls in a row never get the same
    // one.
    int turn = 0;
};

void BM_ShapeRecognitionAgainstFitting(benchmark::State& state)
{
    // Built once, on entry and before RunRatio is called, so the setup stays out of the timing.
    // Being static, it is used by the lambdas without a capture.
    static RecognitionWorld world;
    RunRatio(
        state,
        [] {
            YDKPtr<YOSList> result;
            world.recognizer->Recognize(world.lists[world.turn++ % 2], &result, 0, 1);
            // A call that gives no list, or a count other than one object for each stroke, makes
            // the run return false.
            return !result.IsNull() && result->GetCount() == kStrokes;
        },
        [] {
            size_t shapes = 0;
            // Ink is the kind that is not counted as a shape. All 100 drawings must be fitted as
            // something else, which also keeps the fitting results in use.
            for (const auto& points : world.raw)
                shapes += enginedouble::FitStroke(points).kind != enginedouble::ShapeFit::Ink ? 1 : 0;
            return shapes == kStrokes;
        });
}
BENCHMARK(BM_ShapeRecognitionAgainstFitting)->Iterations(40)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
