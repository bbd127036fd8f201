// Screen sharing on a 1920 x 1080 server of its own.
// (a) A lesson being written on: a test client draws a pen stroke (about
//     64 x 64 pixels changed a frame) and one device takes 10 frames a
//     second for 30 s. The host process plus the X server against one core
//     (goal below 15 %), and the host's processor time against a bare libvpx
//     loop coding the same I420 frames with the same settings and active
//     maps, each frame right after ours (goal at most 1.7 x).
// (b) A window scrolling over the whole screen, 5 s: the same comparison
//     (goal at most 1.3 x; the encoder alone is over the budget here).
// (c) Kernels: the general reduction 1920 x 1080 -> 1900 x 1068 and the
//     exact half of 3840 x 2160 against the formula's plain copy (goals
//     8 ms and 4 ms), the conversion per path against the portable one
//     (SSSE3 at least 4 x faster).
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "BenchRanges.h"
#include "BenchScreenShare.h"
#include "BenchWindowSystem.h"
#include "MediaTestSupport.h"
#include "ScalerFormula.h"
#include "YMSColorConvert.h"
#include "YMSImageScaler.h"
#include "WindowSystemSource.h"
#include "YMSScreenFrame.h"
#include "yws/YWSWindowSystem.h"

namespace
{
using namespace benchwindows;
using benchranges::Range;
using namespace benchscreenshare;
typedef std::chrono::steady_clock Clock;

constexpr int kRuns = 5;

// The X server's processor seconds: the Xvfb child of the script that
// started this process.
pid_t XServerPid()
{
    static pid_t found = [] {
        const pid_t parent = getppid();
        for (const auto& entry : fs::directory_iterator("/proc"))
        {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            const size_t close = line.rfind(')');
            if (line.find("(Xvfb)") == std::string::npos || close == std::string::npos)
                continue;
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            int ppid = 0;
            rest >> state >> ppid;
            if (ppid == parent)
                return pid_t(std::stoi(name));
        }
        return pid_t(-1);
    }();
    return found;
}

double XServerSeconds()
{
    const pid_t pid = XServerPid();
    return pid > 0 ? ProcessSeconds(pid) : 0;
}

struct RunFigures
{
    double wall = 0, host = 0, xserver = 0, bare = 0;
    // Steady time of the capture (with compare and reduction) and of the
    // conversion and coding, summed over the frames.
    double capture = 0, encode = 0;
    size_t bytes = 0;
};

// One device at 10 frames a second; the painter's own time and the bare
// loop's are not the host's.
template <class Draw> RunFigures Stream(int frames, Draw draw)
{
    RunFigures figures;
    YMSScreenFrame body;
    BareLoop bare;
    Painter painter;
    // The first, whole frame is not counted, on either side.
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    body.GetScreenBuffer(mediatest::WindowSystemSource(), nullptr);
    body.EncodeFrame(&bytes, &size, nullptr);
    bare.Code(body);
    const Clock::time_point start = Clock::now();
    const double host0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), x0 = XServerSeconds();
    double notHost = 0;
    for (int f = 0; f < frames; ++f)
    {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100) * f);
        const double p0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        draw(painter, f);
        notHost += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - p0;
        double captureSeconds = 0, encodeSeconds = 0;
        const bool coded = body.GetScreenBuffer(mediatest::WindowSystemSource(), &captureSeconds) &&
                           body.EncodeFrame(&bytes, &size, &encodeSeconds);
        figures.capture += captureSeconds;
        figures.encode += encodeSeconds;
        if (!coded)
            continue;
        figures.bytes += size;
        // The bare loop's copy of the planes is its own work too, so the
        // whole call is taken off the host.
        const double b0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        figures.bare += bare.Code(body);
        notHost += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - b0;
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100) * frames);
    figures.wall = std::chrono::duration<double>(Clock::now() - start).count();
    figures.host = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - host0 - notHost;
    figures.xserver = XServerSeconds() - x0;
    return figures;
}

template <class Draw> void Scenario(benchmark::State& state, int frames, Draw draw, double goalRatio)
{
    System();
    Range core, ratio, host, bare, kb, capture, encode;
    for (auto _ : state)
        for (int run = 0; run < kRuns; ++run)
        {
            const RunFigures figures = Stream(frames, draw);
            core.Add(100.0 * (figures.host + figures.xserver) / figures.wall);
            host.Add(1000.0 * figures.host / frames);
            bare.Add(1000.0 * figures.bare / frames);
            ratio.Add(figures.host / figures.bare);
            kb.Add(double(figures.bytes) / 1024.0 / frames);
            capture.Add(1000.0 * figures.capture / frames);
            encode.Add(1000.0 * figures.encode / frames);
        }
    benchranges::Put(state, "core_pct", core);
    benchranges::Put(state, "host_ms_frame", host);
    benchranges::Put(state, "bare_ms_frame", bare);
    benchranges::Put(state, "ratio", ratio);
    benchranges::Put(state, "kb_frame", kb);
    benchranges::Put(state, "capture_ms", capture);
    benchranges::Put(state, "encode_ms", encode);
    state.counters["goal_ratio"] = goalRatio;
}

void BM_PenStroke(benchmark::State& state)
{
    Scenario(state, 300, [](Painter& painter, int f) { painter.Stroke(f); }, 1.7);
    state.counters["goal_core_pct"] = 15;
}
BENCHMARK(BM_PenStroke)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Scrolling(benchmark::State& state)
{
    Scenario(state, 50, [](Painter& painter, int f) { painter.Scroll(f); }, 1.3);
}
BENCHMARK(BM_Scrolling)->Iterations(1)->Unit(benchmark::kMillisecond);

template <class F> double BestMs(F f, int turns = 5)
{
    double best = 1e300;
    for (int i = 0; i < turns; ++i)
    {
        const Clock::time_point start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

void BM_Kernels(benchmark::State& state)
{
    const std::vector<uint32_t> hd = mediatest::TestCard(1920, 1080), uhd = mediatest::TestCard(3840, 2160);
    std::vector<uint32_t> out(1920 * 1080);
    std::vector<uint8_t> y(1900 * 1068), u(950 * 534), v(950 * 534);
    Range general, generalRef, half, halfRef, portable, sse2, ssse3;
    for (auto _ : state)
        for (int run = 0; run < kRuns; ++run)
        {
            general.Add(BestMs([&] { Resize_HQ_4ch(hd.data(), 1920, 1080, out.data(), 1900, 1068); }));
            generalRef.Add(
                BestMs([&] { benchmark::DoNotOptimize(mediatest::Formula(hd, 1920, 1080, 1900, 1068)); }, 2));
            half.Add(BestMs([&] { Resize_HQ_4ch(uhd.data(), 3840, 2160, out.data(), 1920, 1080); }));
            halfRef.Add(BestMs([&] { benchmark::DoNotOptimize(mediatest::Formula(uhd, 3840, 2160, 1920, 1080)); }, 2));
            const auto convert = [&](YMSConversionPaths paths) {
                YMSSetConversionPaths(paths);
                const double ms = BestMs([&] {
                    ConvertToI420(reinterpret_cast<const uint8_t*>(hd.data()), y.data(), u.data(), v.data(), 1900,
                                  1068, 1920 * 4, 1900, 950);
                });
                YMSSetConversionPaths(YMSConversionPaths::kAuto);
                return ms;
            };
            portable.Add(convert(YMSConversionPaths::kPortable));
            sse2.Add(convert(YMSConversionPaths::kSse2));
            if (YMSHasConversionPath(YMSConversionPaths::kSsse3))
                ssse3.Add(convert(YMSConversionPaths::kSsse3));
        }
    benchranges::Put(state, "general_ms", general);
    benchranges::Put(state, "general_ref_ms", generalRef);
    state.counters["goal_general_ms"] = 8;
    benchranges::Put(state, "half_ms", half);
    benchranges::Put(state, "half_ref_ms", halfRef);
    state.counters["goal_half_ms"] = 4;
    benchranges::Put(state, "portable_ms", portable);
    benchranges::Put(state, "sse2_ms", sse2);
    benchranges::Put(state, "ssse3_ms", ssse3);
    state.counters["ssse3_speedup"] = ssse3.high > 0 ? portable.low / ssse3.high : 0;
    state.counters["goal_ssse3_speedup"] = 4;
}
BENCHMARK(BM_Kernels)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The desktop the goals name, always a server of our own.
    if (std::getenv("YOREL_BENCH_XVFB") == nullptr)
        ::unsetenv("DISPLAY");
    ::setenv("YOREL_XVFB_SCREEN", "1920x1080x24", 1);
    return Main(argc, argv);
}
