// The interchange model's "points" text: a 200,000-point text read into
// points and written back, against strtof and snprintf loops over the same
// numbers in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "YOSIWBText.h"

namespace
{
constexpr size_t kPoints = 200000;

// Coordinates of a page and beyond, with three decimals as the format
// writes them.
const std::string& NarrowText()
{
    // The fixed seed repeats the same sequence of numbers, so runs of one build work on the same
    // text.
    static const std::string text = [] {
        std::mt19937 random(59);
        // Thousandths of a unit: the range is -200.000 to 2000.000, and a draw of 1234567 is
        // written as 1234.567.
        std::uniform_int_distribution<int> coordinate(-200000, 2000000);
        std::string out;
        char buffer[64];
        for (size_t i = 0; i < kPoints; ++i)
        {
            std::snprintf(buffer, sizeof(buffer), "%s%.3f,%.3f", i == 0 ? "" : " ", coordinate(random) / 1000.0,
                          coordinate(random) / 1000.0);
            out += buffer;
        }
        return out;
    }();
    return text;
}

void BM_PointsReadAndWrite(benchmark::State& state)
{
    const std::string& narrow = NarrowText();
    // Widening character by character is enough because the text holds only ASCII; both forms have
    // the same length, which the checks below rely on.
    const std::wstring wide(narrow.begin(), narrow.end());
    std::vector<YOSIWBPoint> points;
    std::vector<YOSIWBPoint> reference;
    std::string written;
    RunRatio(
        state,
        [&] {
            YOSIWBParsePoints(wide.c_str(), wide.size(), &points);
            const std::wstring text = YOSIWBFormatPoints(points.data(), points.size());
            // Equal length is a fair test even through single precision: near 2000 a float is off
            // by at most about 0.00006, too little to change the third decimal. The point count
            // also shows that each turn replaces the old points and does not add to them.
            return points.size() == kPoints && text.size() == wide.size();
        },
        [&] {
            reference.clear();
            const char* p = narrow.c_str();
            char* end = nullptr;
            while (*p != 0)
            {
                YOSIWBPoint point;
                point.x = std::strtof(p, &end);
                // The first strtof stops at the comma, and end + 1 steps over it to y.
                point.y = std::strtof(end + 1, &end);
                reference.push_back(point);
                // Steps over the space between points; after the last point it stays on the
                // terminator, which ends the loop.
                p = *end == ' ' ? end + 1 : end;
            }
            written.clear();
            char buffer[64];
            for (size_t i = 0; i < reference.size(); ++i)
            {
                // The longest piece is 18 characters, a space and two numbers like 2000.000 with a
                // comma, so the buffer never cuts it and the returned length can be appended as it
                // is.
                const int length = std::snprintf(buffer, sizeof(buffer), "%s%.3f,%.3f", i == 0 ? "" : " ",
                                                 reference[i].x, reference[i].y);
                written.append(buffer, static_cast<size_t>(length));
            }
            return reference.size() == kPoints && written.size() == narrow.size();
        });
}
} // namespace

BENCHMARK(BM_PointsReadAndWrite)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
