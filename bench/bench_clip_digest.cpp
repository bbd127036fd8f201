// The multimedia clip's digest of a 4 MiB file (MD5 over 4096-byte blocks
// read through the core's file stream) against md5sum of the same file, in
// the same run; the file is read once before, so both find it cached.
// Goal: the clip's median at most 1.5 times md5sum's.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchRanges.h"
#include "YDKPlatform.h"
#include "YMSMultimediaModule.h"
#include "YOSCore.h"
#include "clip/YMSMultimediaClipImpl.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 20;
constexpr size_t kSize = 4 * 1024 * 1024;
// This is only published as the goal_ratio counter next to the measured ratio; nothing here fails
// the run when the ratio is above it.
constexpr double kGoal = 1.5;

double Millis(Clock::time_point from, Clock::time_point to)
{
    // The double representation keeps fractions, so 12500 microseconds become 12.5 and not 12.
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_ClipDigest(benchmark::State& state)
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/yorel-bench-digest-XXXXXX";
    const fs::path scratch = ::mkdtemp(pattern);
    // The scratch directory is made the application directory below, so the staged resources must
    // be reachable inside it. The cleanup at the end removes this link and leaves its target
    // alone.
    fs::create_symlink(fs::path(YOREL_STAGE_DIR) / "resources", scratch / "resources");
    fs::create_directories(scratch / "home");
    ::setenv("HOME", (scratch / "home").c_str(), 1);
    ::setenv("YOREL_APPLICATION_DIR", scratch.c_str(), 1);
    const fs::path file = scratch / "clip.wav";
    {
        // A fixed seed gives the same file content on every run.
        std::mt19937 random(7);
        std::vector<char> bytes(kSize);
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    YMSMultimediaModule* module = new YMSMultimediaModule(root);
    std::vector<double> ours, reference;
    const std::wstring path = YDKFromUTF8(file.c_str());
    const std::string command = "md5sum '" + file.string() + "' > /dev/null";
    if (!module->Initialize())
        state.SkipWithError("the multimedia module did not start");
    else
    {
        std::wstring digest = YMSClipDigest(path.c_str());
        for (auto _ : state)
        {
            for (int i = 0; i < kRuns; ++i)
            {
                auto begin = Clock::now();
                // The reference time includes starting a shell and the md5sum process, as well as
                // the hashing.
                if (std::system(command.c_str()) != 0)
                    state.SkipWithError("md5sum failed");
                reference.push_back(Millis(begin, Clock::now()));
                begin = Clock::now();
                digest = YMSClipDigest(path.c_str());
                ours.push_back(Millis(begin, Clock::now()));
                benchmark::DoNotOptimize(digest);
            }
        }
    }
    module->Shutdown();
    module->Release();
    root->Release();
    core->Release();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    const double median = benchranges::Percentile(ours, 0.5);
    const double referenceMedian = benchranges::Percentile(reference, 0.5);
    state.counters["median_ms"] = median;
    state.counters["ref_median_ms"] = referenceMedian;
    // With medians of 12 ms and 10 ms the ratio is 1.2, within the goal; a zero reference reports
    // 0 instead of dividing.
    state.counters["ratio"] = referenceMedian > 0 ? median / referenceMedian : 0;
    state.counters["goal_ratio"] = kGoal;
}
// One iteration makes kRuns samples of each kind. The benchmark's own time covers both kinds
// together, so compare the counters instead.
BENCHMARK(BM_ClipDigest)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
