// The touch projector's dot detection after its last pattern: three
// difference pictures of the simulated camera's 752 x 480 pattern frames,
// their blobs inside the screen's quadrilateral, merged, ordered and checked
// as the 3 x 3 grid; beside one 5 x 5 smoothing pass of the same frame in the
// same run. Goal: the whole detection under 50 ms and at most 25 times the
// smoothing pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatio.h"
#include "YBSSimCameraScene.h"
#include "YIPDetection.h"
#include "YOSGeometryFactoryImpl.h"

namespace
{
const int kPatternDots[8][9] = {{-1}, {-1}, {2, 4, 7, 8, -1}, {2, 4, 7, 8, -1}, {0, 1, 3, 5, 6, -1},
                                {0, 1, 3, 5, 6, -1}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8}};

YIPImage PatternFrame(const ybstest::CameraScene& scene, int k)
{
    const float g = float(0.1 * scene.displayHeight / scene.displayWidth);
    const float grid[9][2] = {{g, 0.1f},     {0.5f, 0.1f}, {1 - g, 0.1f}, {1 - g, 0.5f}, {1 - g, 0.9f},
                              {0.5f, 0.9f}, {g, 0.9f},    {g, 0.5f},     {0.5f, 0.5f}};
    ybstest::CameraPicture picture;
    picture.shown = true;
    picture.background = k % 2 == 1 ? 0xFF000000 : 0xFFFFFFFF;
    for (int i = 0; i < 9 && kPatternDots[k][i] >= 0; ++i)
        picture.dots.push_back({grid[kPatternDots[k][i]][0], grid[kPatternDots[k][i]][1], 0.15f, 0.15f,
                                k % 2 == 1 ? 0xFFFFFFFFu : 0xFF000000u});
    const std::vector<uint8_t> pixels = ybstest::RenderCameraFrame(scene, picture, 258);
    YIPImage frame(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    std::copy(pixels.begin(), pixels.end(), frame.Pixels());
    frame.Smooth();
    return frame;
}

void BM_NineDotDetectionAgainstSmoothing(benchmark::State& state)
{
    ybstest::CameraScene scene;
    ybstest::MakeCameraMap(scene, 0.52, 10, 0.1, 390, 235, scene.map);
    std::vector<YIPImage> patterns;
    for (int k = 0; k < 8; ++k)
        patterns.push_back(PatternFrame(scene, k));
    // The screen's corners where the simulated camera puts them.
    YOSPOINT corners[4];
    const double display[4][2] = {{1024, 768}, {0, 768}, {0, 0}, {1024, 0}};
    for (int i = 0; i < 4; ++i)
    {
        double x, y;
        ybstest::MapCameraPoint(scene.map, display[i][0], display[i][1], &x, &y);
        corners[i] = {float(x), float(y)};
    }
    YOSGeometryFactory* factory = new YOSGeometryFactoryImpl();
    YOSPolygonShape* shape = nullptr;
    factory->CreatePolygonShape(corners, 4, nullptr, &shape);
    YIPImage scratch(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT), smoothed(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    RunRatio(
        state,
        [&] {
            std::vector<std::vector<YOSPOINT>> sets;
            const size_t counts[3] = {4, 5, 9};
            for (size_t s = 0; s < 3; ++s)
            {
                patterns[1].Subtract(patterns[3 + 2 * s], &patterns[2 + 2 * s], &scratch);
                sets.push_back(YIPFindBlobs(scratch, shape, counts[s]));
            }
            const float angle = YIPGetOrientation(sets[0]);
            std::vector<YOSPOINT> points = YIPMergePointSets(sets);
            YIPSortAroundCentre(points, angle);
            return YIPIsValidGrid(points);
        },
        [&] {
            std::copy(patterns[7].Pixels(), patterns[7].Pixels() + size_t(YIP_CAMERA_WIDTH) * YIP_CAMERA_HEIGHT,
                      smoothed.Pixels());
            smoothed.Smooth();
            benchmark::DoNotOptimize(smoothed.Pixels());
            return true;
        });
    shape->Release();
    factory->Release();
}
BENCHMARK(BM_NineDotDetectionAgainstSmoothing)->Unit(benchmark::kMillisecond)->Iterations(30);
} // namespace

BENCHMARK_MAIN();
