// A document camera handed over: from a client's Open, which asks the bus
// host for the camera it streams, to the client's first picture, against a
// camera nobody shares opened and started to its first picture, on the same
// simulated camera in the same run (goal: at most 3 times). Both sides live
// in this process, which hosts the bus: the hand-over's two message objects
// talk through the bus's own caster.
#include <benchmark/benchmark.h>
#include <linux/videodev2.h>

#include <chrono>
#include <functional>
#include <thread>

#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCSimulatedVideoNode.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YGSModuleImpl.h"
#include "YOSCore.h"

namespace
{
// A core that hosts the bus, its services running, with graphics.
struct HostCore
{
    HostCore()
    {
        core = CreateCore(3);
        root = core->GetRoot();
        core->StartServices();
        kit = new YDKModule(root, nullptr);
        graphics = new YGSModuleImpl(root);
        graphics->Initialize();
        if (g_oGraphicsFactory.IsNull())
            root->GetInterface(IID_YGSGraphicsFactory, g_oGraphicsFactory.Receive());
    }
    YOSCore* core;
    YOSRoot* root;
    YDKModule* kit;
    YGSModuleImpl* graphics;
};

YDCSimulatedCamera Camera()
{
    YDCSimulatedCamera camera;
    camera.formats = {V4L2_PIX_FMT_YUYV};
    camera.sizes = {YDCDiscreteSize(640, 480)};
    camera.intervals = {YDCDiscreteInterval(1, 30)};
    camera.frameIntervalMs = 10;
    return camera;
}

YDKPtr<YDCDocumentCameraDeviceImpl> Make(YDCSimulatedVideoNode& node, bool busHost, bool shared)
{
    YDKPtr<YDCDocumentCameraDeviceImpl> device;
    device.Attach(new YDCDocumentCameraDeviceImpl(12, L"/dev/video0", busHost, node, shared));
    return device;
}

bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The stream's first picture: one the device did not hand out before.
bool FirstPicture(YDCDocumentCameraDeviceImpl* device, YGSImage* before)
{
    return WaitFor([&] {
        YDKPtr<YGSImage> image;
        const bool got = device->GetImage(&image) != 0 && image.Get() != before;
        if (got)
            device->ReleaseFrame();
        return got;
    });
}

// Opens the device and waits for its first picture.
bool OpenToFirstPicture(YDCDocumentCameraDeviceImpl* device, double* seconds)
{
    YDKPtr<YGSImage> before;
    device->GetImage(&before);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = device->Open() && FirstPicture(device, before);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok;
}

void BM_HandOverAgainstOpeningAlone(benchmark::State& state)
{
    static HostCore core;
    YDCSimulatedVideoNode shared(Camera()), alone(Camera());
    YDKPtr<YDCDocumentCameraDeviceImpl> host = Make(shared, true, true);
    YDKPtr<YDCDocumentCameraDeviceImpl> viewer = Make(shared, false, true);
    YDKPtr<YDCDocumentCameraDeviceImpl> single = Make(alone, false, false);
    // Each turn starts with the bus host streaming, or the single camera idle.
    const auto hostStreams = [&] { return WaitFor([&] { return host->IsOpen() && host->IsStreaming() != 0; }); };
    hostStreams();
    // Each side's fastest turn; the ends of the turns (the viewer's close
    // and the bus host's new start, the single camera's stop) are not timed.
    double best[2] = {0, 0};
    int turn = 0;
    for (auto _ : state)
    {
        double seconds[2] = {0, 0};
        const bool taken = OpenToFirstPicture(viewer, &seconds[0]);
        viewer->Close();
        const bool back = hostStreams();
        const bool started = OpenToFirstPicture(single, &seconds[1]);
        single->UnInitializeVideo();
        if (!taken || !back || !started)
            state.SkipWithError("a side failed");
        for (int side = 0; side < 2; ++side)
            if (turn == 0 || seconds[side] < best[side])
                best[side] = seconds[side];
        ++turn;
    }
    state.counters["ours_ms"] = best[0] * 1000;
    state.counters["reference_ms"] = best[1] * 1000;
    state.counters["ratio"] = best[1] > 0 ? best[0] / best[1] : 0;
}
BENCHMARK(BM_HandOverAgainstOpeningAlone)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

BENCHMARK_MAIN();
