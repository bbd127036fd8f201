// Screen sharing on a 1920 x 1080 server of its own.
// (a) A lesson being written on: a test client draws a pen stroke (about
//     64 x 64 pixels changed a frame) and one device takes 10 frames a
//     second for 30 s. The host process plus the X server against one core
//     (goal below 15 %), and the host's processor time against a bare libvpx
//     loop coding the same I420 frames with the same settings and active
//     maps (goal at most 1.7 x).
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
typedef std::chrono::steady_clock Clock;

constexpr int kRuns = 5;

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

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
    if (pid <= 0)
        return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15; ++i)
    {
        rest >> field;
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15)
            stime = std::stoul(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The frames a run coded, for the bare loop: the first whole, then the
// active blocks' bytes.
struct Recording
{
    int w = 0, h = 0;
    std::vector<uint8_t> first;
    std::vector<std::vector<uint8_t>> maps;
    std::vector<std::vector<uint8_t>> blocks;
};

void Record(Recording& recording, YMSScreenFrame& body)
{
    YMSVp8Codec& codec = *body.GetCodec();
    const int w = body.GetFrameWidth(), h = body.GetFrameHeight(), cw = (w + 1) / 2;
    const size_t planeBytes = size_t(w) * h + 2 * size_t(cw) * ((h + 1) / 2);
    const uint8_t* planes = codec.GetEncoderPlanes();
    recording.w = w;
    recording.h = h;
    if (recording.first.empty())
        recording.first.assign(planes, planes + planeBytes);
    const std::vector<uint8_t>& map = body.GetCodedBlocks();
    recording.maps.push_back(map);
    std::vector<uint8_t> bytes;
    const int columns = codec.GetMacroblockColumns();
    const uint8_t* u = planes + size_t(w) * h;
    const uint8_t* v = u + size_t(cw) * ((h + 1) / 2);
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] != 0)
        {
            const int x = int(i) % columns * 16, y = int(i) / columns * 16;
            for (int row = y; row < std::min(y + 16, h); ++row)
                bytes.insert(bytes.end(), planes + size_t(row) * w + x, planes + size_t(row) * w + std::min(x + 16, w));
            for (int row = y / 2; row < std::min(y / 2 + 8, (h + 1) / 2); ++row)
            {
                bytes.insert(bytes.end(), u + size_t(row) * cw + x / 2, u + size_t(row) * cw + std::min(x / 2 + 8, cw));
                bytes.insert(bytes.end(), v + size_t(row) * cw + x / 2, v + size_t(row) * cw + std::min(x / 2 + 8, cw));
            }
        }
    recording.blocks.push_back(std::move(bytes));
}

// What vpxenc does with --rt --cpu-used=16 --threads=2 --min-q=20
// --max-q=30 and the same bit rate, time base, duration and active maps.
double BareLoopSeconds(const Recording& r)
{
    vpx_codec_enc_cfg_t config{};
    vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &config, 0);
    config.rc_target_bitrate = ((uint32_t(r.w) * uint32_t(r.h) * config.rc_target_bitrate) / config.g_w) / config.g_h;
    config.g_threads = 2;
    config.g_profile = 2;
    config.g_w = unsigned(r.w);
    config.g_h = unsigned(r.h);
    config.rc_min_quantizer = 20;
    config.rc_max_quantizer = 30;
    config.g_timebase = {1, 10000000};
    vpx_codec_ctx_t encoder{};
    vpx_codec_enc_init(&encoder, vpx_codec_vp8_cx(), &config, 0);
    vpx_codec_control(&encoder, VP8E_SET_CPUUSED, 16);
    vpx_codec_control(&encoder, VP8E_SET_NOISE_SENSITIVITY, 0);
    std::vector<uint8_t> planes = r.first;
    vpx_image_t image{};
    vpx_img_wrap(&image, VPX_IMG_FMT_I420, unsigned(r.w), unsigned(r.h), 1, planes.data());
    const int columns = (r.w + 15) / 16, rows = (r.h + 15) / 16, cw = (r.w + 1) / 2;
    double seconds = 0;
    for (size_t f = 0; f < r.maps.size(); ++f)
    {
        // Lay the frame's blocks into the planes (not timed).
        const uint8_t* p = r.blocks[f].data();
        uint8_t* u = planes.data() + size_t(r.w) * r.h;
        uint8_t* v = u + size_t(cw) * ((r.h + 1) / 2);
        for (size_t i = 0; i < r.maps[f].size(); ++i)
            if (r.maps[f][i] != 0)
            {
                const int x = int(i) % columns * 16, y = int(i) / columns * 16;
                for (int row = y; row < std::min(y + 16, r.h); ++row)
                {
                    const int n = std::min(x + 16, r.w) - x;
                    std::memcpy(planes.data() + size_t(row) * r.w + x, p, size_t(n));
                    p += n;
                }
                for (int row = y / 2; row < std::min(y / 2 + 8, (r.h + 1) / 2); ++row)
                {
                    const int n = std::min(x / 2 + 8, cw) - x / 2;
                    std::memcpy(u + size_t(row) * cw + x / 2, p, size_t(n));
                    p += n;
                    std::memcpy(v + size_t(row) * cw + x / 2, p, size_t(n));
                    p += n;
                }
            }
        const double start = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        std::vector<uint8_t> map = r.maps[f];
        vpx_active_map_t active{map.data(), unsigned(rows), unsigned(columns)};
        vpx_codec_control(&encoder, VP8E_SET_ACTIVEMAP, &active);
        vpx_codec_encode(&encoder, &image, vpx_codec_pts_t(f) * 1000000, 30000000, 0, VPX_DL_REALTIME);
        vpx_codec_iter_t iterator = nullptr;
        while (vpx_codec_get_cx_data(&encoder, &iterator) != nullptr)
        {
        }
        seconds += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
    }
    vpx_codec_destroy(&encoder);
    return seconds;
}

struct Painter
{
    Display* display = XOpenDisplay(nullptr);
    Window canvas = 0;
    GC gc = nullptr;
    Painter()
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xF8F8F0;
        canvas = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1920, 1080, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(display, canvas);
        gc = XCreateGC(display, canvas, 0, nullptr);
        XSetForeground(display, gc, 0x1030A0);
        XSetLineAttributes(display, gc, 5, LineSolid, CapRound, JoinRound);
        XSync(display, False);
    }
    ~Painter()
    {
        XFreeGC(display, gc);
        XDestroyWindow(display, canvas);
        XCloseDisplay(display);
    }
    // One frame's bit of a handwriting-like stroke: about 64 x 64 pixels.
    void Stroke(int frame)
    {
        const int line = frame / 25, step = frame % 25;
        const int x = 100 + step * 64, y = 100 + (line % 12) * 80;
        XDrawArc(display, canvas, gc, x, y, 56, 56, (frame % 4) * 90 * 64, 270 * 64);
        XDrawLine(display, canvas, gc, x, y + 56, x + 64, y + 8);
        XSync(display, False);
    }
    // The whole canvas scrolled up by 20 pixels, new text lines below.
    void Scroll(int frame)
    {
        XCopyArea(display, canvas, canvas, gc, 0, 20, 1920, 1060, 0, 0);
        XClearArea(display, canvas, 0, 1060, 1920, 20, False);
        for (int x = 10; x < 1900; x += 37)
            XDrawLine(display, canvas, gc, x, 1062 + (x + frame) % 13, x + 20, 1075);
        XSync(display, False);
    }
};

struct RunFigures
{
    double wall = 0, host = 0, xserver = 0, bare = 0;
    // Steady time of the capture (with compare and reduction) and of the
    // conversion and coding, summed over the frames.
    double capture = 0, encode = 0;
    size_t bytes = 0;
};

// One device at 10 frames a second; the painter's own time is not the host's.
template <class Draw> RunFigures Stream(int frames, Draw draw, Recording* recording)
{
    RunFigures figures;
    YMSScreenFrame body;
    Painter painter;
    // The first, whole frame is not counted.
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    body.GetScreenBuffer(mediatest::WindowSystemSource(), nullptr);
    body.EncodeFrame(&bytes, &size, nullptr);
    const Clock::time_point start = Clock::now();
    const double host0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), x0 = XServerSeconds();
    double painting = 0;
    for (int f = 0; f < frames; ++f)
    {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100) * f);
        const double p0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        draw(painter, f);
        painting += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - p0;
        double captureSeconds = 0, encodeSeconds = 0;
        if (body.GetScreenBuffer(mediatest::WindowSystemSource(), &captureSeconds) &&
            body.EncodeFrame(&bytes, &size, &encodeSeconds))
            figures.bytes += size;
        figures.capture += captureSeconds;
        figures.encode += encodeSeconds;
        if (recording != nullptr)
        {
            const double r0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            Record(*recording, body);
            painting += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - r0;
        }
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100) * frames);
    figures.wall = std::chrono::duration<double>(Clock::now() - start).count();
    figures.host = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - host0 - painting;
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
            Recording recording;
            RunFigures figures = Stream(frames, draw, &recording);
            figures.bare = BareLoopSeconds(recording);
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
