// A calibrated pen point per device sample: one million points through the
// biquadratic mapping in the prepared form the pointer applies (long double
// arithmetic, the matrix's results), beside a plain 3 x 3 affine map of the
// same points in the same run. Goal: at most 4 times the affine map.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatio.h"
#include "YISCalibration.h"

namespace {

constexpr size_t kPoints = 1000000;

std::vector<YOSPOINT> Samples()
{
    std::vector<YOSPOINT> points(kPoints);
    for (size_t i = 0; i < kPoints; ++i)
        points[i] = {static_cast<float>(i % 4000), static_cast<float>((i / 4000) % 4000)};
    return points;
}

void BM_CalibratedAgainstAffine(benchmark::State& state)
{
    YISPointSet display{};
    YISPointSet device{};
    size_t n = 0;
    for (float y : {51.0f, 512.0f, 973.0f})
        for (float x : {64.0f, 640.0f, 1216.0f})
        {
            display[n] = {x, y};
            device[n] = {3.0f * x + 100.0f + 0.0003f * y * y, 3.5f * y + 80.0f + 0.0002f * x * y};
            ++n;
        }
    YISCalibrationMatrix matrix;
    if (!YISSolveCalibration(device, display, &matrix))
    {
        state.SkipWithError("no calibration");
        return;
    }
    const YISPreparedCalibration mapping = YISPrepareCalibration(matrix);
    if (!mapping.valid)
    {
        state.SkipWithError("no prepared calibration");
        return;
    }
    const std::vector<YOSPOINT> samples = Samples();
    std::vector<YOSPOINT> out(samples.size());
    // The affine part of the same mapping, as a pointer driver without a
    // curved-board model would apply it.
    const double affine[3][3] = {{static_cast<double>(matrix[0][0]), static_cast<double>(matrix[0][2]),
                                  static_cast<double>(matrix[0][8])},
                                 {static_cast<double>(matrix[1][0]), static_cast<double>(matrix[1][2]),
                                  static_cast<double>(matrix[1][8])},
                                 {0, 0, 1}};
    RunRatio(
        state,
        [&] {
            for (size_t i = 0; i < samples.size(); ++i)
            {
                out[i] = samples[i];
                YISApplyCalibration(mapping, &out[i]);
            }
            benchmark::DoNotOptimize(out.data());
            return true;
        },
        [&] {
            for (size_t i = 0; i < samples.size(); ++i)
            {
                const double x = samples[i].x, y = samples[i].y;
                const double w = affine[2][0] * x + affine[2][1] * y + affine[2][2];
                out[i].x = static_cast<float>((affine[0][0] * x + affine[0][1] * y + affine[0][2]) / w);
                out[i].y = static_cast<float>((affine[1][0] * x + affine[1][1] * y + affine[1][2]) / w);
            }
            benchmark::DoNotOptimize(out.data());
            return true;
        });
}
BENCHMARK(BM_CalibratedAgainstAffine)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
