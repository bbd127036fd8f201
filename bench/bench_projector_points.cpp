// A projector's reports through the point pipeline and the contact tracker:
// 100,000 reports of ten moving points each, through the pen's active area,
// lens filter and a calibration to screen pixels, then matched to the ten
// contact slots; beside the calibration's Map alone over the same points in
// the same run. Goal: under 2 µs a report, at most 10 times the map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchRatio.h"
#include "YIPPointProcessing.h"
#include "YOSGeometryFactoryImpl.h"

namespace
{
constexpr size_t kReports = 100000;

// Ten fingers on the pen's frame, each drifting along its own small circle.
std::vector<YOSPOINT> Reports()
{
    std::vector<YOSPOINT> points(kReports * YIP_MAX_POINTS);
    for (size_t r = 0; r < kReports; ++r)
        for (size_t i = 0; i < YIP_MAX_POINTS; ++i)
        {
            const float angle = float(r) * 0.01f + float(i);
            points[r * YIP_MAX_POINTS + i] = {700.0f + 120.0f * float(i) + 20.0f * std::cos(angle),
                                              700.0f + 30.0f * float(i % 3) + 20.0f * std::sin(angle)};
        }
    return points;
}

void BM_PipelineAndTrackerAgainstMap(benchmark::State& state)
{
    YOSGeometryFactory* factory = new YOSGeometryFactoryImpl();
    const YOSPOINT corners[4] = {{20, 1300}, {616, 336}, {1916, 223}, {2505, 1398}};
    YOSPolygonShape* area = nullptr;
    factory->CreatePolygonShape(corners, 4, nullptr, &area);
    const YIP_DISTORTION_FILTER filter = YIPMakeDistortionFilter(1181.86f, 1131.97f, 2560, 1920, -0.227717, 0.549805);
    // A calibration of the 96 x 48 device units onto a 1920 x 1080 screen,
    // slightly in perspective.
    const double mapping[9] = {20.1, 0.3, -4, -0.2, 22.4, 3, 0.0004, -0.0002, 1};
    const YIPHomography calibration(mapping);
    YIPPointSettings settings;
    settings.activeArea = area;
    settings.filter = &filter;
    settings.frameWidth = 2560;
    settings.frameHeight = 1920;
    settings.calibration = &calibration;
    settings.screenWidth = 1920;
    settings.screenHeight = 1080;
    const std::vector<YOSPOINT> reports = Reports();
    std::vector<YOSPOINT> mapped(reports.size());
    size_t tracked = 0;
    RunRatio(
        state,
        [&] {
            YIP_CONTACT contacts[YIP_CONTACT_SLOTS] = {};
            YOSPOINT kept[YIP_MAX_POINTS];
            tracked = 0;
            for (size_t r = 0; r < kReports; ++r)
            {
                const size_t n =
                    YIPTransformPoints(settings, &reports[r * YIP_MAX_POINTS], YIP_MAX_POINTS, kept);
                YIPTrackPoints(contacts, kept, n);
                tracked += n;
            }
            benchmark::DoNotOptimize(contacts);
            return tracked == kReports * YIP_MAX_POINTS;
        },
        [&] {
            for (size_t i = 0; i < reports.size(); ++i)
                mapped[i] = calibration.Map(reports[i]);
            benchmark::DoNotOptimize(mapped.data());
            return true;
        });
    state.counters["ours_us_per_report"] = state.counters["ours_ms"] * 1000.0 / double(kReports);
    area->Release();
    factory->Release();
}
BENCHMARK(BM_PipelineAndTrackerAgainstMap)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

BENCHMARK_MAIN();
