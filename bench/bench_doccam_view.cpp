// The document camera's picture as the viewer's page background, on an X
// server of its own (the program starts one when it has no display):
//   FrameAsBackground  a new 2048 x 1536 YUYV frame of the simulated camera
//                      converted and painted by the device into a 1366 x 768
//                      window, fitted as the page is (half size), against
//                      the same window painting a ready bitmap of that size
//                      at the same scale (goal: at most 2 times; each side's
//                      median, the wait for a frame not counted; beside
//                      them, a new bitmap of the same pixels made and
//                      painted, which shows what the conversion adds);
//   FramesShown        the camera at 30 frames a second, each frame event
//                      repainting the window as the viewer does: new
//                      pictures painted a second (goal: at least 25).
#include <benchmark/benchmark.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchWindowSystem.h"
#include "YDCDocumentCamera.h"
#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCSimulatedVideoNode.h"
#include "YDKEventManager.h"
#include "YDKWindow.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace benchwindows;

constexpr uint32_t kFrameWidth = 2048;
constexpr uint32_t kFrameHeight = 1536;
constexpr float kWindowWidth = 1366;
constexpr float kWindowHeight = 768;
// The page fitted into the window.
constexpr double kScale = std::min(kWindowWidth / kFrameWidth, kWindowHeight / kFrameHeight);
constexpr int kPaints = 60;
constexpr double kShownSeconds = 5;

// A window that paints the camera's picture, or a ready bitmap, at the
// page's scale; each camera frame event repaints it when `follow` is set.
class BackgroundWindow : public YDKWindow<YWSWindow>
{
public:
    BackgroundWindow()
    {
        m_nCameraType = g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_CAMERA);
        g_oWindowFactory->CreateWindow(L"Camera", 0, 0, kWindowWidth, kWindowHeight, 0, 0, nullptr, &m_pWindow);
        m_pWindow->AddCallback(m_pListener);
        m_pManager = new YDKEventManager(m_pWindow, m_pListener);
        g_oGeometryFactory->CreateScaling(kScale, kScale, &m_scale);
    }
    ~BackgroundWindow() override
    {
        Watch(nullptr);
        m_pManager->Release();
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Destroy();
        m_pWindow->Release();
    }
    YWSWindow* Window() const { return m_pWindow; }
    void Watch(YDCDocumentCameraDeviceImpl* camera)
    {
        if (!m_source.IsNull())
            m_pManager->RemoveListener(m_source);
        m_source.Release();
        m_camera = YDKPtr<YDCDocumentCameraDeviceImpl>(camera);
        if (camera != nullptr && camera->GetEventSource(&m_source) && !m_source.IsNull())
            m_pManager->AddListener(m_source);
    }
    void Paint()
    {
        m_pWindow->Invalidate(1, nullptr);
        m_pWindow->Update();
    }

    void OnEvent(YOSEvent* event) override
    {
        if (event == nullptr || m_pManager->DispatchEvent(event))
            return;
        YDKWindow<YWSWindow>::OnEvent(event);
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != m_nCameraType || YOSEventGroup(id) != YDC_CAMERA_EVENT_GROUP ||
            YOSEventCode(id) != YDC_CAMERA_FRAME)
            return;
        ++frameEvents;
        // As the viewer does: the page is marked for a repaint.
        if (follow)
            m_pWindow->Invalidate(1, nullptr);
    }
    void OnWindowDraw(YWSWindow*, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override
    {
        ++draws;
        graphics->FillRectangle(0, 0, kWindowWidth, kWindowHeight, 0xFFF6F8FC);
        graphics->SaveState();
        graphics->SetTransform(m_scale);
        if (!ready.IsNull())
            graphics->DrawImageRect(ready, 0, 0, kFrameWidth, kFrameHeight, 0, 0, kFrameWidth, kFrameHeight);
        else if (!m_camera.IsNull())
        {
            // A frame not painted before was taken and converted here.
            const uint64_t taken = m_camera->GetFramesTaken();
            m_camera->Draw(graphics);
            if (m_camera->GetFramesTaken() > taken)
                ++newPictures;
        }
        graphics->RestoreState();
    }

    YDKPtr<YGSImage> ready;
    bool follow = false;
    int frameEvents = 0;
    int draws = 0;
    int newPictures = 0;

private:
    YDKEventManager* m_pManager = nullptr;
    uint32_t m_nCameraType = 0;
    YDKPtr<YOSTransform> m_scale;
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YDCDocumentCameraDeviceImpl> m_camera;
};

// The window system's core with its services running: the camera's events
// reach the window through the core's event host, whose thread runs with
// them.
struct Services
{
    Services()
    {
        System().core->StartServices();
        YDKEventManager::InitializeMessages();
    }
    ~Services()
    {
        YDKEventManager::UninitializeMessages();
        System().core->StopServices();
    }
};

YDCSimulatedCamera Camera(uint32_t intervalMs)
{
    YDCSimulatedCamera camera;
    camera.formats = {V4L2_PIX_FMT_YUYV};
    camera.sizes = {YDCDiscreteSize(kFrameWidth, kFrameHeight)};
    camera.intervals = {YDCDiscreteInterval(1, 30)};
    camera.frameIntervalMs = intervalMs;
    return camera;
}

// The window shown and the camera streaming with a first picture; false
// when either does not come.
bool Start(BackgroundWindow& window, YDCDocumentCameraDeviceImpl* camera)
{
    window.Window()->Show(1);
    WaitFor([&] { return window.draws > 0; });
    window.Watch(camera);
    if (!camera->Open())
        return false;
    WaitFor([&] { return camera->IsStreaming() != 0 && window.frameEvents > 0; });
    window.Paint();
    return window.newPictures > 0;
}

// The camera's last picture's pixels.
std::vector<uint32_t> PixelsOf(YDCDocumentCameraDeviceImpl* camera)
{
    std::vector<uint32_t> pixels(size_t(kFrameWidth) * kFrameHeight, 0xFF808080u);
    YDKPtr<YGSImage> shown;
    YDKPtr<YGSBitmapImage> bitmap;
    if (camera->GetImage(&shown) && shown->QueryInterface(IID_YGSBitmapImage, bitmap.Receive()) && !bitmap.IsNull())
        bitmap->GetPixelData(pixels.data());
    return pixels;
}

// A bitmap of the frame's size holding the pixels.
YDKPtr<YGSImage> FreshBitmap(const std::vector<uint32_t>& pixels)
{
    YDKPtr<YGSBitmapImage> copy;
    g_oGraphicsFactory->CreateBitmapImageFromData(kFrameWidth, kFrameHeight, pixels.data(), &copy);
    return copy.IsNull() ? YDKPtr<YGSImage>() : YDKPtr<YGSImage>(copy.Get());
}

void BM_FrameAsBackgroundAgainstReadyBitmap(benchmark::State& state)
{
    const Services services;
    // Frames far enough apart for each paint to find the one it waited for.
    YDCSimulatedVideoNode node(Camera(5));
    YDKPtr<YDCDocumentCameraDeviceImpl> camera;
    camera.Attach(new YDCDocumentCameraDeviceImpl(12, L"/dev/video0", false, node));
    Samples samples;
    std::vector<double> fresh;
    int missed = 0;
    {
        BackgroundWindow window;
        if (!Start(window, camera))
            state.SkipWithError("the camera's picture did not come");
        else
        {
            const std::vector<uint32_t> pixels = PixelsOf(camera);
            const YDKPtr<YGSImage> ready = FreshBitmap(pixels);
            for (auto _ : state)
                for (int i = 0; i < kPaints; ++i)
                {
                    // Ours: the next frame, converted and painted.
                    const int events = window.frameEvents;
                    WaitFor([&] { return window.frameEvents > events; });
                    const int pictures = window.newPictures;
                    auto begin = Clock::now();
                    window.Paint();
                    const double ours = Micros(begin, Clock::now());
                    if (window.newPictures > pictures)
                        samples.ours.push_back(ours);
                    else
                        ++missed;
                    // The reference: the ready bitmap.
                    window.ready = ready;
                    begin = Clock::now();
                    window.Paint();
                    samples.reference.push_back(Micros(begin, Clock::now()));
                    window.ready.Release();
                    // Where ours goes beyond the reference: a new bitmap of
                    // the same pixels made and painted, no conversion.
                    begin = Clock::now();
                    window.ready = FreshBitmap(pixels);
                    window.Paint();
                    fresh.push_back(Micros(begin, Clock::now()));
                    window.ready.Release();
                }
        }
        camera->Close();
        window.Watch(nullptr);
        SettleWindows();
    }
    camera->Shutdown();
    Report(state, samples);
    state.counters["missed_frames"] = missed;
    state.counters["fresh_bitmap_median_us"] = Percentile(fresh, 0.5);
    state.counters["goal_ratio"] = 2.0;
}

void BM_FramesShownAtThirtyPerSecond(benchmark::State& state)
{
    const Services services;
    YDCSimulatedVideoNode node(Camera(33));
    YDKPtr<YDCDocumentCameraDeviceImpl> camera;
    camera.Attach(new YDCDocumentCameraDeviceImpl(12, L"/dev/video0", false, node));
    double shown = 0, delivered = 0;
    {
        BackgroundWindow window;
        if (!Start(window, camera))
            state.SkipWithError("the camera's picture did not come");
        else
            for (auto _ : state)
            {
                const int pictures = window.newPictures, events = window.frameEvents;
                window.follow = true;
                const auto begin = Clock::now();
                const auto end = begin + std::chrono::duration<double>(kShownSeconds);
                while (Clock::now() < end)
                    if (!g_main_context_iteration(nullptr, FALSE))
                        g_usleep(200);
                const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
                window.follow = false;
                shown = (window.newPictures - pictures) / seconds;
                delivered = (window.frameEvents - events) / seconds;
            }
        camera->Close();
        window.Watch(nullptr);
        SettleWindows();
    }
    camera->Shutdown();
    state.counters["shown_fps"] = shown;
    state.counters["camera_fps"] = delivered;
    state.counters["goal_fps"] = 25;
}
} // namespace

BENCHMARK(BM_FrameAsBackgroundAgainstReadyBitmap)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramesShownAtThirtyPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchwindows::Main(argc, argv);
}
