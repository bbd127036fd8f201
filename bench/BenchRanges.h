// Figures of repeated runs: percentiles of samples, and the lowest and
// highest of the runs' figures as a benchmark's counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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
} // namespace benchranges
