// The decoding of a capture bar's full ink memory (0x68000 bytes of
// handwriting as the test encoder writes it) into strokes, beside a plain
// bit-by-bit read of the same bytes in the same run. Goal: at most 4 times
// the plain read, and under 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BarInkEncoder.h"
#include "BenchRatio.h"
#include "YBSBarInk.h"
#include "YBSBarProtocolImpl.h"

namespace
{
// Handwriting: strokes of 40 to 200 points in small steps, a pen word and
// a restart before each, now and then a button for a new page.
std::vector<uint8_t> FullMemory()
{
    ybstest::InkEncoder encoder;
    const size_t target = YBS_BAR_MEMORY_CAPACITY;
    for (int stroke = 0;; ++stroke)
    {
        if (stroke % 64 == 0)
        {
            encoder.Buttons(0x80);
            encoder.Buttons(0);
        }
        encoder.Pen(16);
        const int x0 = 500 + (stroke * 337) % 5000, y0 = 500 + (stroke * 211) % 3000;
        encoder.Start(x0, y0);
        const int points = 40 + stroke % 160;
        for (int i = 1; i < points; ++i)
        {
            const double t = i * 0.08;
            encoder.To(x0 + int(i * 6 + 40 * std::sin(t * (1 + stroke % 3))), y0 + int(60 * std::sin(t * 0.7)));
        }
        encoder.End();
        if (encoder.Size() + 2048 >= target)
            break;
    }
    // Records that end on a byte fill the rest: an align record takes two
    // bytes, two empty records and an align three.
    size_t rest = target - encoder.Finish().size();
    if (rest % 2 != 0)
    {
        encoder.Nothing();
        encoder.Nothing();
        encoder.Align();
        rest -= 3;
    }
    for (; rest > 0; rest -= 2)
        encoder.Align();
    return encoder.Finish();
}

class Counting final : public YBSBarInkSink
{
public:
    void OnTool(int32_t) override { ++tools; }
    void OnStroke(int32_t, const int32_t*, size_t count) override
    {
        ++strokes;
        points += count;
    }
    void OnProgress(size_t) override { ++progress; }
    size_t tools = 0, strokes = 0, points = 0, progress = 0;
};

const int32_t kFunctions[YBS_BAR_BUTTON_COUNT] = {1, 2, 0x20000, 0x40000, 4, 3, 7, 0, 0, 0, 0, 0, 0, 0};

void BM_DecodeFullMemoryBesideABitByBitRead(benchmark::State& state)
{
    const std::vector<uint8_t> memory = FullMemory();
    if (memory.size() != YBS_BAR_MEMORY_CAPACITY)
    {
        state.SkipWithError("the memory is not full");
        return;
    }
    size_t strokes = 0, points = 0;
    uint64_t ones = 0;
    RunRatio(
        state,
        [&] {
            Counting sink;
            YBSBarInkDecoder decoder(kFunctions);
            const bool ok = decoder.Decode(memory.data(), memory.size(), sink);
            strokes = sink.strokes;
            points = sink.points;
            return ok && sink.strokes > 1000;
        },
        [&] {
            // Every bit, most significant first, as a plain reader takes them.
            uint64_t count = 0;
            for (size_t bit = 0; bit < memory.size() * 8; ++bit)
                count += memory[bit >> 3] >> (7 - (bit & 7)) & 1u;
            benchmark::DoNotOptimize(count);
            ones = count;
            return count > 0;
        });
    state.counters["strokes"] = double(strokes);
    state.counters["points"] = double(points);
    benchmark::DoNotOptimize(ones);
}
} // namespace

BENCHMARK(BM_DecodeFullMemoryBesideABitByBitRead)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
