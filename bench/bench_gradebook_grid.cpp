// Painting the gradebook grid of a class of 40 students with 20 sessions of
// 10 questions (220 columns), scrolled by one page each way, against a
// plain fill of the same area and the same number of text draws through
// the graphics service. Median and p99 of each side, taken in alternation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchGraphics.h"
#include "YDKModule.h"
#include "YSAGridPainter.h"

namespace
{
constexpr int kStudents = 40;
constexpr int kColumns = 220;
constexpr float kWidth = 1280;
constexpr float kHeight = 800;
constexpr float kRowHeight = 27;

struct Classroom
{
    // Members are initialised in the order of their declaration, so graphics must stay declared
    // before kit, whose constructor takes graphics.root.
    Classroom() : kit(graphics.root, nullptr), grid(nullptr, nullptr, nullptr, kRowHeight)
    {
        grid.AddColumn(1, L"Student", 160, YSAGridColumn::ReadOnly, 0, nullptr);
        // Question columns take ids 10 to 229, clear of the name column's 1; the rows below take
        // 1000 to 1039.
        for (int c = 0; c < kColumns; ++c)
            grid.AddColumn(static_cast<uint16_t>(10 + c), (L"Q" + std::to_wstring(c + 1)).c_str(), 48,
                           YSAGridColumn::ReadOnly, YSAGridColumn::FLAG_SELECTABLE, nullptr);
        for (int s = 0; s < kStudents; ++s)
        {
            const uint16_t row = static_cast<uint16_t>(1000 + s);
            grid.AddRow(row);
            grid.SetCellText(row, 1, (L"Student " + std::to_wstring(s + 1)).c_str());
            // Marks run from 0 to 100 and are the same in each run: s = 2 and c = 5 give 14 + 15 =
            // 29.
            for (int c = 0; c < kColumns; ++c)
                grid.SetCellText(row, static_cast<uint16_t>(10 + c), std::to_wstring((s * 7 + c * 3) % 101).c_str());
        }
        grid.SetFrozenColumn(1);
        grid.ShowSummaryRow(true);
        // 41 x 221 = 9061 draws for the reference. The number is fixed here, not counted from what
        // the painter draws.
        texts = (kStudents + 1) * (kColumns + 1);
    }
    BenchGraphics graphics;
    YDKModule kit;
    YSAGridModel grid;
    YSAGridImages images;
    int texts = 0;
};

// Sorts its own copy, so the caller's samples keep their order. It needs at least one value. With
// 40 samples, 0.5 picks index 20, the upper of the two middle ones, and 0.99 picks index 39, the
// slowest; the min keeps p = 1 within range.
double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

void BM_PaintScrolledGrid(benchmark::State& state)
{
    // Static, so that a repeated call of this function reuses the filled grid.
    static Classroom room;
    YDKPtr<YGSOffScreenGraphics> surface;
    room.graphics.factory->CreateOffScreenGraphics(static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight),
                                                   &surface);
    // One drawing session spans all the turns, which leaves its begin and end out of the samples.
    surface->BeginDraw();
    YSAGridPaintState paint;
    paint.width = kWidth;
    paint.height = kHeight;
    // One page across is the width less the 160 of the name column, 1120; one page down is the
    // height less two rows, 746.
    paint.horizontal = static_cast<int32_t>(kWidth - 160);
    paint.vertical = static_cast<int32_t>(kHeight - 2 * kRowHeight);
    YSAGridPainter painter(room.grid, room.images, paint, L"Sans");
    const auto ours = [&] { painter.Paint(surface); };
    const auto reference = [&] {
        surface->FillRectangle(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
        for (int i = 0; i < room.texts; ++i)
        {
            // 26 cells of 48 by 29 rows of 27 fit within the surface, and later texts start over
            // from the top. Text 800 lands at x = 960, y = 27.
            const float x = static_cast<float>((i % 26) * 48);
            const float y = static_cast<float>((i / 26) % 29) * kRowHeight;
            surface->DrawText(L"85", x, y, x + 48, y + kRowHeight, L"Sans", 10, 0, 6, 18, 0xFF122B62u);
        }
    };
    typedef std::chrono::steady_clock Clock;
    std::vector<double> times[2];
    int turn = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            // The side that goes first changes each turn: 0, 1, then 1, 0.
            const int which = (turn + side) % 2;
            const Clock::time_point start = Clock::now();
            if (which == 0)
                ours();
            else
                reference();
            times[which].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        ++turn;
    }
    surface->EndDraw();
    const double medianOurs = Percentile(times[0], 0.5);
    const double medianReference = Percentile(times[1], 0.5);
    state.counters["ours_median_ms"] = medianOurs;
    state.counters["ours_p99_ms"] = Percentile(times[0], 0.99);
    state.counters["reference_median_ms"] = medianReference;
    state.counters["reference_p99_ms"] = Percentile(times[1], 0.99);
    // Compares the medians, so a few slow paints hardly move it; 0 stands for a reference too
    // short to measure.
    state.counters["ratio"] = medianReference > 0 ? medianOurs / medianReference : 0;
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_PaintScrolledGrid)->Iterations(40)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
