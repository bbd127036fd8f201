// A start of the gallery's store from its index file "gallery.dat" of 5,000
// items, beside a start of the same store from the same items' descriptors
// in the same run (the start the index saves). Goal: the index start takes
// at most a quarter of the descriptor start. BENCH_GALLERY_ITEMS sets fewer
// items for a quick run.
#include <benchmark/benchmark.h>

#include "BenchGalleryStore.h"

namespace
{
using benchgallery::GalleryWorld;

GalleryWorld& TheWorld()
{
    static GalleryWorld* world = new GalleryWorld();
    return *world;
}

// The fastest of each side over turns taken in alternation, so that load
// from other work on the machine reaches both alike; the store's exit (the
// index written) is outside the timing.
void BM_StartFromIndexAgainstDescriptors(benchmark::State& state)
{
    GalleryWorld& world = TheWorld();
    if (!world.ready)
    {
        state.SkipWithError("no store to start");
        return;
    }
    double best[2] = {0, 0};
    int turn = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            const int which = (turn + side) % 2;
            const double seconds = world.Turn(which == 0);
            if (seconds < 0)
                state.SkipWithError("a start did not bring the store back");
            if (turn == 0 || seconds < best[which])
                best[which] = seconds;
        }
        ++turn;
    }
    state.counters["items"] = static_cast<double>(world.expected - 5);
    state.counters["ours_ms"] = best[0] * 1000;
    state.counters["reference_ms"] = best[1] * 1000;
    state.counters["ratio"] = best[1] > 0 ? best[0] / best[1] : 0;
    state.counters["goal_ratio"] = 0.25;
}
BENCHMARK(BM_StartFromIndexAgainstDescriptors)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
