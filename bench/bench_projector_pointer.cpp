// A calibrated pen projector moving the desktop pointer: 10,000 reports of
// one moving contact sent by the simulated pen projector on the simulated
// bus, each timed from its arrival (the reader waiting for it) until the X
// server has the pointer where the projector put it; beside the same
// points through the point pipeline and tracker alone, in turns on one
// worker in the same run. Goal: median report-to-injection under 0.5 ms
// (median_us).
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "BenchWindowSystem.h"
#include "PackageFixtures.h"
#include "ProjectorTestSupport.h"
#include "YBSSimBus.h"
#include "YBSSimProjector.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"
#include "YDKGlobals.h"
#include "YIPDevicePenImpl.h"
#include "YOSModuleDeviceImpl.h"

// Last: Xlib's macros (None) would rename what the headers above declare.
#include <X11/Xlib.h>

namespace
{
constexpr int kReports = 10000;
// Between reports, long enough for the reader to be back waiting on its
// read: a projector reports every few milliseconds.
constexpr auto kGap = std::chrono::microseconds(1500);

// Point i of the contact's path, in device units, inside the camera's
// active area: a figure of eight, a few pixels a report, never jumping.
YOSPOINT PathPoint(int i)
{
    const double t = i * 0.05;
    return {float(48.0 + 15.0 * std::cos(t)), float(21.0 + 6.0 * std::sin(2.0 * t))};
}

std::pair<int, int> PointerOf(Display* display)
{
    Window root = 0, child = 0;
    int x = -1, y = -1, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask);
    return {x, y};
}

void BM_CalibratedPenReportsToThePointer(benchmark::State& state)
{
    benchwindows::CoreFlags() = 1; // the bus host moves the pointer
    benchwindows::WindowSystem& system = benchwindows::System();
    const std::string devices = (system.scratch / "devices").string();
    ::mkdir(devices.c_str(), 0755);
    if (!projectortest::WriteProjectorPackages(devices) || !YCSCreateCaptureSystem(true))
    {
        state.SkipWithError("no capture device system");
        return;
    }
    g_oRoot->RegisterInterface(IID_YCSDeviceFactory, static_cast<YCSDeviceFactory*>(g_pYCSDeviceFactory));
    YOSRECT screen{};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, 0u, &screen);
    const float width = float(screen.right - screen.left), height = float(screen.bottom - screen.top);

    {
        ybstest::SimBus bus;
        ybstest::SimPenProjector sim(1, 4);
        bus.Plug(sim.Device());
        const std::string node = ybstest::SimNode(1, 4);
        YDKPtr<YIPDevicePenImpl> pen;
        pen.Attach(new YIPDevicePenImpl(std::wstring(node.begin(), node.end()).c_str(), YBS_HARDWARE_VENDOR_ID, 6, 1,
                                        0x01070001));
        if (!pen->Connect())
        {
            state.SkipWithError("the projector did not connect");
            return;
        }
        benchwindows::WaitFor([&] { return pen->GetCaptureDevice()->IsConnected() != 0; });
        // The device units over the screen, 20 pixels a unit from 0, 0 and
        // scaled to the screen's height.
        YOSPOINT device[9], pixels[9];
        const float xs[3] = {10, 48, 86}, ys[3] = {6, 24, 42};
        for (int i = 0; i < 9; ++i)
        {
            device[i] = {xs[i % 3], ys[i / 3]};
            pixels[i] = {width / 96.0f * xs[i % 3], height / 48.0f * ys[i / 3]};
        }
        pen->SetCalibration(9, device, pixels, 0, int32_t(width), int32_t(height));

        // The same settings for the pipeline alone: the pen's lens filter,
        // its active area and the calibration.
        YIP_DISTORTION_FILTER filter{};
        pen->GetFilter(&filter);
        const std::vector<YOSPOINT> corners = pen->GetActiveArea();
        YDKPtr<YOSPolygonShape> area;
        g_oGeometryFactory->CreatePolygonShape(corners.data(), uint32_t(corners.size()), nullptr, &area);
        YIPHomography calibration;
        calibration.Build(9, device, pixels);
        YIPPointSettings settings;
        settings.activeArea = area.Get();
        settings.filter = &filter;
        settings.frameWidth = 2560;
        settings.frameHeight = 1920;
        settings.calibration = &calibration;
        settings.screenWidth = uint32_t(width);
        settings.screenHeight = uint32_t(height);
        YIP_CONTACT contacts[YIP_CONTACT_SLOTS] = {};

        Display* display = XOpenDisplay(nullptr);
        auto report = [&](int i) {
            const YOSPOINT at = PathPoint(i);
            const projectortest::CameraPoint camera = projectortest::PenCamera(at.x, at.y);
            return sim.PointReport({{camera.x, camera.y}});
        };
        // The contact goes down at the first point (after what the pen
        // drops at its start).
        sim.Play("timeout; empty 60");
        sim.Device()->Send(ybstest::SimProjector::kIn, report(0));
        const std::pair<int, int> first = {int(width / 96.0f * PathPoint(0).x), int(height / 48.0f * PathPoint(0).y)};
        benchwindows::WaitFor([&] {
            const std::pair<int, int> at = PointerOf(display);
            return std::abs(at.first - first.first) <= 2 && std::abs(at.second - first.second) <= 2;
        });
        std::pair<int, int> last = PointerOf(display);

        size_t lost = 0;
        for (auto _ : state)
        {
            int index = 1;
            benchwindows::Samples samples;
            std::atomic<bool> done{false};
            std::thread worker([&] {
                for (int n = 0; n < kReports; ++n, ++index)
                {
                    const std::vector<uint8_t> bytes = report(index);
                    const YOSPOINT raw = {float(bytes[3] | bytes[4] << 8), float(bytes[5] | bytes[6] << 8)};
                    auto begin = benchwindows::Clock::now();
                    YOSPOINT kept[YIP_MAX_POINTS];
                    const size_t count = YIPTransformPoints(settings, &raw, 1, kept);
                    YIPTrackPoints(contacts, kept, count);
                    benchmark::DoNotOptimize(contacts);
                    samples.reference.push_back(benchwindows::Micros(begin, benchwindows::Clock::now()));

                    std::this_thread::sleep_for(kGap);
                    begin = benchwindows::Clock::now();
                    sim.Device()->Send(ybstest::SimProjector::kIn, bytes);
                    const auto end = begin + std::chrono::seconds(1);
                    std::pair<int, int> now = PointerOf(display);
                    while (now == last && benchwindows::Clock::now() < end)
                        now = PointerOf(display);
                    samples.ours.push_back(benchwindows::Micros(begin, benchwindows::Clock::now()));
                    lost += now == last ? 1 : 0;
                    last = now;
                }
                done = true;
                g_main_context_wakeup(nullptr);
            });
            benchwindows::PumpUntil(done);
            worker.join();
            benchwindows::Report(state, samples);
            state.counters["unmoved"] = double(lost);
        }
        XCloseDisplay(display);
        // Lets go of the contact's button too.
        pen->Disconnect();
    }
    g_oRoot->UnregisterInterface(IID_YCSDeviceFactory);
    YCSReleaseCaptureSystem();
}
BENCHMARK(BM_CalibratedPenReportsToThePointer)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
