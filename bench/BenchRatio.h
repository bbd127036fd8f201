// A goal as a ratio: each side's fastest of many turns taken in alternation,
// so that load from other work on the machine reaches both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchRanges.h"

// `ours` and `reference` each do one turn of the work and say whether it
// succeeded. With `ratios`, the ratio of each turn's two sides is noted.
template <class Ours, class Reference>
void RunRatio(benchmark::State& state, Ours ours, Reference reference, benchranges::Range* ratios = nullptr)
{
    typedef std::chrono::steady_clock Clock;
    double best[2] = {0, 0};
    int turn = 0;
    for (auto _ : state)
    {
        double turnSeconds[2] = {0, 0};
        for (int side = 0; side < 2; ++side)
        {
            const int which = (turn + side) % 2;
            const Clock::time_point start = Clock::now();
            const bool ok = which == 0 ? ours() : reference();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!ok)
                state.SkipWithError("a side failed");
            turnSeconds[which] = seconds;
            if (turn == 0 || seconds < best[which])
                best[which] = seconds;
        }
        if (ratios != nullptr && turnSeconds[1] > 0)
            ratios->Add(turnSeconds[0] / turnSeconds[1]);
        ++turn;
    }
    state.counters["ours_ms"] = best[0] * 1000;
    state.counters["reference_ms"] = best[1] * 1000;
    state.counters["ratio"] = best[1] > 0 ? best[0] / best[1] : 0;
}
