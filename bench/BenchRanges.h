// Figures of repeated runs: percentiles of samples, and the lowest and
// highest of the runs' figures as a benchmark's counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace benchranges
{
inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The lowest and highest of the runs' figures, reported as min_ and max_.
struct Range
{
    double low = 1e300, high = 0;
    void Add(double value)
    {
        low = std::min(low, value);
        high = std::max(high, value);
    }
};

inline void Put(benchmark::State& state, const char* name, const Range& range)
{
    state.counters[std::string("min_") + name] = range.low;
    state.counters[std::string("max_") + name] = range.high;
}

// Per-call samples of both sides (microseconds): medians and 99th
// percentiles, the ratio of the medians and the goal for it.
inline void PutMedians(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& reference,
                       double goal)
{
    const double median = Percentile(ours, 0.5);
    const double referenceMedian = Percentile(reference, 0.5);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = Percentile(ours, 0.99);
    state.counters["ref_median_us"] = referenceMedian;
    state.counters["ref_p99_us"] = Percentile(reference, 0.99);
    state.counters["ratio"] = referenceMedian > 0 ? median / referenceMedian : 0;
    state.counters["goal_ratio"] = goal;
}

// Runs `ours` and `reference` once a turn, in alternating order, each timed
// from its start to its end, with `after(mine)` run untimed after each side
// (it answers false when the next side cannot run); reports the medians
// against the goal. A side that answers false fails the benchmark with its
// text.
template <class Ours, class Reference, class After>
void MedianTurns(benchmark::State& state, Ours ours, Reference reference, After after, double goal,
                 const char* oursFailed, const char* referenceFailed)
{
    typedef std::chrono::steady_clock Clock;
    std::vector<double> oursUs, referenceUs;
    int turn = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            const bool mine = (turn + side) % 2 == 0;
            const Clock::time_point start = Clock::now();
            if (!(mine ? ours() : reference()))
                state.SkipWithError(mine ? oursFailed : referenceFailed);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            (mine ? oursUs : referenceUs).push_back(us);
            after(mine);
        }
        ++turn;
    }
    PutMedians(state, oursUs, referenceUs, goal);
}

// Runs `ours` and `reference` once a turn, in alternating order, and reports
// the fastest of each (ours_ms, reference_ms), their ratio and the lowest
// and highest ratio of single turns. A side that answers false fails the
// benchmark.
template <class Ours, class Reference> void CompareTurns(benchmark::State& state, Ours ours, Reference reference)
{
    typedef std::chrono::steady_clock Clock;
    double best[2] = {0, 0};
    Range ratios;
    int turn = 0;
    for (auto _ : state)
    {
        double seconds[2] = {0, 0};
        for (int side = 0; side < 2; ++side)
        {
            const int which = (turn + side) % 2;
            const Clock::time_point start = Clock::now();
            const bool ok = which == 0 ? ours() : reference();
            seconds[which] = std::chrono::duration<double>(Clock::now() - start).count();
            if (!ok)
                state.SkipWithError("a side failed");
            if (turn == 0 || seconds[which] < best[which])
                best[which] = seconds[which];
        }
        ratios.Add(seconds[0] / seconds[1]);
        ++turn;
    }
    state.counters["ours_ms"] = best[0] * 1000;
    state.counters["reference_ms"] = best[1] * 1000;
    state.counters["ratio"] = best[1] > 0 ? best[0] / best[1] : 0;
    Put(state, "ratio", ratios);
}
} // namespace benchranges
