// The pen tablet's pen to the desktop pointer: pen reports from the fake
// USB library's read, through the tablet's reader, the manager's dispatch
// and mapping, to the end of the injection call (XTest on an X server of
// the benchmark's own), beside the same injection call made alone in the
// same run. Goal: median at most 1.5 times the call alone, p99 under 2 ms.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchRanges.h"
#include "BenchRunHome.h"
#include "BenchXServer.h"
#include "YBSHardware.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YSATabletManagerImpl.h"

// Note divides this value by 1e3 and subtracts it from NowMicroseconds, so the latencies only mean
// something if it is in nanoseconds on the CLOCK_MONOTONIC clock.
extern "C" long long yorel_fake_usb_last_read(void);

namespace
{
// Samples taken in each iteration, and reference calls made in it too, so both sides pool the same
// number of values.
constexpr size_t kReports = 20000;

double NowMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 500,000 ns give 2,000,500 microseconds.
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The injection both sides make: a motion on a connection of its own.
class Injection
{
public:
    // A null name makes Xlib use DISPLAY. A failed open leaves a null pointer, so IsOpen has to be
    // checked before the first Move.
    Injection() : m_display(XOpenDisplay(nullptr)) {}
    ~Injection()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    bool IsOpen() const { return m_display != nullptr; }
    void Move(float x, float y)
    {
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), int(x), int(y), CurrentTime);
        // Xlib buffers requests. Without the flush the timed call could end with the motion still
        // in this process. The flush does not wait for the server to handle it.
        XFlush(m_display);
    }

private:
    Display* m_display;
};

// Injects each move and times it from the read of its report.
class TimingOutput final : public YSATabletOutput
{
public:
    // The same size as the screen that main starts the X server with.
    bool ReadScreen(YOSRECT* out) override
    {
        *out = {0, 0, 1920, 1080};
        return true;
    }
    void PointerDown(uint32_t, float x, float y) override { Note(x, y); }
    void PointerMove(uint32_t, float x, float y) override { Note(x, y); }
    void PointerUp(uint32_t, float x, float y) override { Note(x, y); }
    void InjectKey(bool, uint8_t) override {}

    bool WaitFull()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // The predicate is tested before the first wait, so a notification sent earlier is not
        // missed. False means that 120 seconds passed without enough samples.
        return m_full.wait_for(guard, std::chrono::seconds(120), [this] { return m_samples.size() >= kReports; });
    }
    std::vector<double> Samples()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_samples;
    }
    Injection injection;

private:
    void Note(float x, float y)
    {
        // The clock is read after the injection and before the lock, so the sample covers the
        // injection but no waiting for the mutex.
        injection.Move(x, y);
        const double read = double(yorel_fake_usb_last_read()) / 1e3;
        const double took = NowMicroseconds() - read;
        std::lock_guard<std::mutex> guard(m_lock);
        // Reports keep coming after the last sample wanted. They are still injected but no longer
        // stored, so an iteration never yields more than kReports.
        if (m_samples.size() < kReports)
            m_samples.push_back(took);
        if (m_samples.size() == kReports)
            m_full.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_full;
    std::vector<double> m_samples;
};

// A tablet whose reads give a hovering pen's reports over and over.
void WriteScript(const std::string& home)
{
    char vendor[5];
    YBSHardwareVendorText(vendor);
    std::string repeat;
    for (int i = 0; i < 64; ++i)
    {
        char report[32];
        const int x = 1000 + i * 200, y = 800 + i * 150;
        // Both coordinates go low byte first. For i = 0, x = 1000 (0x03E8) and y = 800 (0x0320)
        // give "10 00 e8 03 20 03". Later reports start with the "/" that separates them. The
        // last, at 13600 and 10250, still fits two bytes a coordinate.
        std::snprintf(report, sizeof(report), "%s10 00 %02x %02x %02x %02x", i == 0 ? "" : "/", x & 0xFF, x >> 8,
                      y & 0xFF, y >> 8);
        repeat += report;
    }
    // The stream is closed when the function returns, so the script is complete on disk before a
    // manager is made.
    std::ofstream script(home + "/usb.script");
    script << "tablet\tbus=001\tfile=004\tvendor=" << vendor
           << "\tproduct=0030\tmanufacturer=yorel\tname=yorel Tablet\trepeat=" << repeat << "\n";
    ::setenv("YOREL_FAKE_USB_SCRIPT", (home + "/usb.script").c_str(), 1);
}

void BM_PenReportToInjection(benchmark::State& state)
{
    benchhome::RunHome home("yorel-benchtablet");
    ::setenv("YOREL_APPLICATION_DIR", std::getenv("HOME"), 1);
    WriteScript(std::getenv("HOME"));
    YOSCore* core = CreateCore(1);
    YOSRoot* root = core->GetRoot();
    if (!core->StartServices() || !YDKBindCoreServices(root, nullptr))
    {
        state.SkipWithError("no core");
        return;
    }
    Injection alone;
    std::vector<double> ours, reference;
    for (auto _ : state)
    {
        auto owned = std::make_unique<TimingOutput>();
        // Ownership moves into the manager below. This plain pointer is for use only while the
        // manager is held.
        TimingOutput* output = owned.get();
        if (!alone.IsOpen() || !output->injection.IsOpen())
        {
            state.SkipWithError("no X server");
            break;
        }
        YDKPtr<YSATabletManagerImpl> manager;
        manager.Attach(new YSATabletManagerImpl(1, std::move(owned), YBS_HARDWARE_VENDOR_ID));
        const bool full = output->WaitFull();
        // Copied out before the manager is released, since the output belongs to it.
        const std::vector<double> samples = output->Samples();
        manager.Release();
        if (!full)
        {
            state.SkipWithError("the tablet was not read");
            break;
        }
        ours.insert(ours.end(), samples.begin(), samples.end());
        for (size_t i = 0; i < kReports; ++i)
        {
            const double start = NowMicroseconds();
            // x runs from 120 to 1719 and y from 72 to 971, inside the screen, and two calls in a
            // row never name the same point, so each one is a real motion.
            alone.Move(float(120 + i % 1600), float(72 + i % 900));
            reference.push_back(NowMicroseconds() - start);
        }
    }
    benchranges::PutMedians(state, ours, reference, 1.5);
    // The 2 ms goal in microseconds, put beside the results for reading; nothing here fails the
    // run when it is missed.
    state.counters["goal_p99_us"] = 2000;
    // Torn down in the reverse order of the setup: the bound services, the root, the running
    // services, then the core.
    YDKReleaseCoreServices();
    root->Release();
    core->StopServices();
    core->Release();
}
} // namespace

// The benchmark's thread mostly sleeps in WaitFull, so its CPU time would leave out most of the
// work; real time counts it.
BENCHMARK(BM_PenReportToInjection)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Started before any benchmark runs, because each Injection connects to the server in its
    // constructor.
    const pid_t server = benchxserver::Start("1920x1080x24");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (server > 0)
        benchxserver::Stop(server);
    return 0;
}
