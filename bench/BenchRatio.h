// A goal as a ratio: each side's fastest of many turns taken in alternation,
// so that load from other work on the machine reaches both alike.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// `ours` and `reference` each do one turn of the work and say whether it
// succeeded.
template <class Ours, class Reference>
void RunRatio(benchmark::State& state, Ours ours, Reference reference)
{
    typedef std::chrono::steady_clock Clock;
    double best[2] = {0, 0};
    int turn = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            const int which = (turn + side) % 2;
            const Clock::time_point start = Clock::now();
            const bool ok = which == 0 ? ours() : reference();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!ok)
                state.SkipWithError("a side failed");
            if (turn == 0 || seconds < best[which])
                best[which] = seconds;
        }
        ++turn;
    }
    state.counters["ours_ms"] = best[0] * 1000;
    state.counters["reference_ms"] = best[1] * 1000;
    state.counters["ratio"] = best[1] > 0 ? best[0] / best[1] : 0;
}
