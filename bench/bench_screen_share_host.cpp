// A lesson being written on, shared through the host on an X server of 1920
// x 1080 of its own: this process is the host (its core runs the classroom
// server with the real tablet device system and window system); a child
// process is the teacher's device in desktop control and the test client
// that draws the pen stroke (about 64 x 64 pixels a frame). The device asks
// for a frame 10 times a second for 30 s. Counters, ranges of five runs:
// the host process plus the X server against one core (goal below 15 %),
// and the host's processor time against a bare libvpx loop (goal at most
// 1.7 x). The bare loop codes, in the same 100 ms slot once the device has
// its frame, the I420 frames and active blocks of a frame body of this
// process over the same screen, which is what the server's worker codes;
// that reference work is taken off the host's time.
#include <benchmark/benchmark.h>

#include <glib.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "BenchClassroomHost.h"
#include "BenchRanges.h"
#include "BenchTeacher.h"
#include "BenchRunHome.h"
#include "BenchXServer.h"
#include "ClientTestSupport.h"
#include "ModuleTestSupport.h"
#include "WindowSystemSource.h"
#include "YMPClient.h"
#include "YMPTabletService.h"
#include "YMSScreenFrame.h"
// Xlib's macros last: they clash with the test support's names.
#include "BenchScreenShare.h"

namespace
{
using namespace benchscreenshare;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;
constexpr int kFrames = 300;

// The device's words to the host, one byte each; the host answers each with
// one byte once it has done its part.
constexpr char kRunStarts = 's', kFrameCame = 'f', kNoFrame = 'x', kRunEnds = 'e', kDone = 'q';

bool ReadByte(int fd, char* byte)
{
    ssize_t got;
    do
        got = ::read(fd, byte, 1);
    while (got < 0 && errno == EINTR);
    return got == 1;
}

bool WriteByte(int fd, char byte)
{
    ssize_t put;
    do
        put = ::write(fd, &byte, 1);
    while (put < 0 && errno == EINTR);
    return put == 1;
}

// The child: the teacher's device and the drawing client. Told the port and
// the teacher's code by the host; exits with 0 when every run was done.
int Device(int in, int out)
{
    std::string line;
    char c = 0;
    while (ReadByte(in, &c) && c != '\n')
        line += c;
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return 2;
    YMPServiceFactory().SetLogFunction([](const char*) {});
    clienttest::MainLoop loop;
    benchclassroom::Teacher teacher(loop);
    std::mutex lock;
    std::condition_variable arrived;
    int frames = 0;
    teacher.Connect("bench-share", line.substr(0, space), line.substr(space + 1));
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
    bool inControl = false;
    while (!inControl && Clock::now() < giveUp)
    {
        inControl = teacher.InDesktopControl();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!inControl)
        return 3;
    teacher.OnFrame([&](boost::shared_ptr<YMPTabletFrame>) {
        std::lock_guard<std::mutex> guard(lock);
        ++frames;
        arrived.notify_all();
    });
    // Asks and waits up to 5 s for the frame after `had`.
    auto frame = [&](int had) {
        teacher.AskForFrame();
        std::unique_lock<std::mutex> guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(5), [&] { return frames > had; });
    };
    // The first request may come before the host read its monitor.
    for (int tries = 0; tries < 12 && !frame(0); ++tries)
    {
    }
    Painter painter;
    int ok = 0;
    for (int run = 0; run < kRuns; ++run)
    {
        if (!WriteByte(out, kRunStarts) || !ReadByte(in, &c))
            return 4;
        const Clock::time_point start = Clock::now();
        for (int f = 0; f < kFrames; ++f)
        {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100) * f);
            painter.Stroke(f);
            int had = 0;
            {
                std::lock_guard<std::mutex> guard(lock);
                had = frames;
            }
            if (!WriteByte(out, frame(had) ? kFrameCame : kNoFrame) || !ReadByte(in, &c))
                return 4;
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100) * kFrames);
        if (!WriteByte(out, kRunEnds) || !ReadByte(in, &c))
            return 4;
        ++ok;
    }
    teacher.Leave();
    WriteByte(out, kDone);
    return ok == kRuns ? 0 : 5;
}

struct Child
{
    pid_t pid = -1;
    int to = -1, from = -1;
};
Child g_device;
pid_t g_server = -1;

// The host's side of one run, on the GTK thread, which otherwise sleeps in
// its main loop as the product's does (a polling pump would be counted).
struct Run
{
    YMSScreenFrame body;
    BareLoop bare;
    Clock::time_point start;
    double host0 = 0, x0 = 0, reference = 0, xReference = 0, bareSeconds = 0;
    int frames = 0, missed = 0;
    bool ended = false, failed = false;
};

gboolean OnDeviceWord(GIOChannel*, GIOCondition, gpointer data)
{
    Run& run = *static_cast<Run*>(data);
    char word = 0;
    if (!ReadByte(g_device.from, &word))
    {
        run.failed = run.ended = true;
        return FALSE;
    }
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (word == kRunStarts)
    {
        // The reference's first, whole frame is not counted, as the
        // host's first was not.
        run.body.GetScreenBuffer(mediatest::WindowSystemSource(), nullptr);
        run.body.EncodeFrame(&bytes, &size, nullptr);
        run.bare.Code(run.body);
        run.start = Clock::now();
        run.host0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        run.x0 = ProcessSeconds(g_server);
    }
    else if (word == kFrameCame || word == kNoFrame)
    {
        // The device has the host's frame of this slot; the same screen
        // through the reference body and the bare loop.
        // Its capture is X server time too, taken off the server's.
        const double r0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), x0 = ProcessSeconds(g_server);
        if (run.body.GetScreenBuffer(mediatest::WindowSystemSource(), nullptr) &&
            run.body.EncodeFrame(&bytes, &size, nullptr))
            run.bareSeconds += run.bare.Code(run.body);
        run.reference += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - r0;
        run.xReference += ProcessSeconds(g_server) - x0;
        ++(word == kFrameCame ? run.frames : run.missed);
    }
    else
        run.ended = true;
    if (!WriteByte(g_device.to, 'k'))
        run.failed = run.ended = true;
    return run.ended ? FALSE : TRUE;
}

void BM_PenStrokeThroughTheHost(benchmark::State& state)
{
    using benchranges::Range;
    Range core, ratio, host, bare, missed;
    if (g_device.pid <= 0)
    {
        state.SkipWithError("no device process");
        return;
    }
    const std::string words = std::to_string(ndtest::Port(0)) + " " + ndtest::TeacherCode() + "\n";
    if (::write(g_device.to, words.data(), words.size()) != ssize_t(words.size()))
    {
        state.SkipWithError("the device was not told the host");
        return;
    }
    for (auto _ : state)
        for (int r = 0; r < kRuns; ++r)
        {
            Run run;
            GIOChannel* channel = g_io_channel_unix_new(g_device.from);
            g_io_add_watch(channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), OnDeviceWord, &run);
            g_io_channel_unref(channel);
            // Up to the run's end word (answered within OnDeviceWord).
            bool started = false;
            while (!run.ended)
            {
                g_main_context_iteration(nullptr, TRUE);
                started = started || run.host0 > 0;
            }
            if (run.failed || !started)
            {
                state.SkipWithError("the device did not finish its run");
                return;
            }
            const double wall = std::chrono::duration<double>(Clock::now() - run.start).count();
            const double hostSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - run.host0 - run.reference;
            const double xSeconds = ProcessSeconds(g_server) - run.x0 - run.xReference;
            core.Add(100.0 * (hostSeconds + xSeconds) / wall);
            host.Add(1000.0 * hostSeconds / kFrames);
            bare.Add(1000.0 * run.bareSeconds / kFrames);
            ratio.Add(run.bareSeconds > 0 ? hostSeconds / run.bareSeconds : 0);
            missed.Add(run.missed);
        }
    benchranges::Put(state, "core_pct", core);
    benchranges::Put(state, "host_ms_frame", host);
    benchranges::Put(state, "bare_ms_frame", bare);
    benchranges::Put(state, "ratio", ratio);
    benchranges::Put(state, "missed_frames", missed);
    state.counters["goal_core_pct"] = 15;
    state.counters["goal_ratio"] = 1.7;
}
BENCHMARK(BM_PenStrokeThroughTheHost)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// The installation and the bus files go into a HOME of the run's own.
int main(int argc, char** argv)
{
    const benchhome::RunHome home("bench-screen-share-host");
    if (!home.Made())
        return 2;
    // The desktop the goals name, always a server of our own.
    ::unsetenv("DISPLAY");
    g_server = benchxserver::Start("1920x1080x24");
    // The device process is forked before this one starts any thread.
    int toDevice[2], fromDevice[2];
    if (g_server > 0 && ::pipe(toDevice) == 0 && ::pipe(fromDevice) == 0)
    {
        g_device.pid = ::fork();
        if (g_device.pid == 0)
        {
            ::close(toDevice[1]);
            ::close(fromDevice[0]);
            ::_exit(Device(toDevice[0], fromDevice[1]));
        }
        ::close(toDevice[0]);
        ::close(fromDevice[1]);
        g_device.to = toDevice[1];
        g_device.from = fromDevice[0];
    }
    YMPServiceFactory().SetLogFunction([](const char*) {});
    benchmark::Initialize(&argc, argv);
    {
        yoreltest::WindowSystemEnvironment environment(true, "en_US.UTF-8", benchclassroom::Host());
        environment.SetUp();
        if (ndtest::Manager().IsNull())
            std::fprintf(stderr, "the classroom server did not load\n");
        else
            benchmark::RunSpecifiedBenchmarks();
        // The device ends on its own once its runs are done or its pipe
        // closes.
        if (g_device.pid > 0)
        {
            ::close(g_device.to);
            int status = 0;
            ::waitpid(g_device.pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::fprintf(stderr, "the device process ended with %d\n", status);
        }
        environment.TearDown();
    }
    benchmark::Shutdown();
    if (g_server > 0)
        benchxserver::Stop(g_server);
    return 0;
}
