// A board's pen moving the desktop pointer: 10,000 points posted on a
// board's event source, each timed until the device-to-mouse thread has
// mapped it and sent its XTestFakeMotionEvent, beside direct
// XTestFakeMotionEvent calls of the same points on a connection of the
// bench's own, in turns on one worker. Goals: median added delay under
// 1 ms, 99th percentile under 4 ms (added_median_us, added_p99_us).
#include "BenchWindowSystem.h"
#include "InteractiveTestSupport.h"
#include "YISEventTypes.h"
#include "YISManagerHost.h"

// Last: Xlib's macros (None) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
constexpr int kPoints = 10000;

void BM_PenPointsToThePointer(benchmark::State& state)
{
    benchwindows::CoreFlags() = 1; // the bus host moves the pointer
    benchwindows::System();
    if (!YISRegisterEventTypes())
    {
        state.SkipWithError("no event types");
        return;
    }
    YISSettings settings;
    settings.WriteStyle(YIS_STYLE_USE_PREVIOUS);
    YDKPtr<interactivetest::Board> board;
    board.Attach(new interactivetest::Board(1, 0x101, 0));
    board->owner.Attach(new interactivetest::Product(0x55));
    YOSRECT screen{};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0u, &screen);
    interactivetest::StoreCalibration(board, interactivetest::RecordFor(screen.right, screen.bottom));
    YISManagerHost* host = new YISManagerHost();
    host->OnDeviceChanged(board, false);
    if (!host->Enable(1) || host->GetMouse() == nullptr)
    {
        host->Release();
        state.SkipWithError("interactive mode did not switch on");
        return;
    }
    YISDeviceToMouse* mouse = host->GetMouse();
    YDKPtr<interactivetest::Pen> pen;
    pen.Attach(new interactivetest::Pen(7));
    Display* display = XOpenDisplay(nullptr);

    int index = 0;
    auto point = [&](int i, float* x, float* y) {
        *x = static_cast<float>(40 + (i * 37) % static_cast<int>(screen.right - 80));
        *y = static_cast<float>(40 + (i * 23) % static_cast<int>(screen.bottom - 80));
    };
    auto post = [&](uint32_t code, float px, float py) {
        const uint64_t before = mouse->HandledCount();
        // Hovering: the pointer moves with no button.
        interactivetest::PostPen(board, pen, g_oYISEventTypes.device, code, 3.0f * px + 100.0f, 3.0f * py + 80.0f, 1);
        while (mouse->HandledCount() == before)
            std::this_thread::yield();
    };
    post(YCS_DEVICE_DATA_DOWN, 40, 40);

    for (auto _ : state)
    {
        index = 0;
        const benchwindows::Samples samples = benchwindows::TimeWorkerCalls(
            kPoints,
            [&] {
                float x = 0, y = 0;
                point(index++, &x, &y);
                post(YCS_DEVICE_DATA_MOVE, x, y);
            },
            [&] {
                float x = 0, y = 0;
                point(index, &x, &y);
                XTestFakeMotionEvent(display, DefaultScreen(display), static_cast<int>(x), static_cast<int>(y),
                                     CurrentTime);
                XFlush(display);
            });
        benchwindows::Report(state, samples);
        std::vector<double> added(samples.ours.size());
        for (size_t i = 0; i < added.size(); ++i)
            added[i] = samples.ours[i] - samples.reference[i];
        state.counters["added_median_us"] = benchwindows::Percentile(added, 0.5);
        state.counters["added_p99_us"] = benchwindows::Percentile(added, 0.99);
    }
    post(YCS_DEVICE_DATA_UP, 40, 40);
    XCloseDisplay(display);
    host->Enable(0);
    host->Release();
}
BENCHMARK(BM_PenPointsToThePointer)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
