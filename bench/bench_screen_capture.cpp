// The screen capture window on a 1366 x 768 X server of its own: from
// command 0 (start a capture) to the veil painted and flushed, against
// CaptureScreen of the same desktop plus one full paint of a shown window
// drawing that screenshot, in the same run. Turns alternate; each side's
// best and median of 30 turns, three runs; counters are ranges over the runs
// (min_, max_). Goal: ours at most 1.3 x the reference.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "BenchWindowSystem.h"
#include "YOMCanvasViewGlobals.h"
#include "YSAScreenCaptureWindow.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace benchwindows;

constexpr int kTurns = 30;
constexpr int kRuns = 3;

// Counts the window's paints (heard after the window's own handler).
class PaintCounter final : public YOSEventListenerCallback
{
public:
    explicit PaintCounter(YGSBitmapImage* image = nullptr) : m_pImage(image) {}
    void OnEvent(YOSEvent* event) override
    {
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record == nullptr || YOSEventGroup(record->id) != YWS_GROUP_PAINT ||
            YOSEventCode(record->id) != YWS_EVENT_PAINT)
            return;
        if (m_pImage != nullptr)
            static_cast<YGSGraphics*>(YWSResolve(record->paint.graphics))->DrawImage(m_pImage, 0, 0);
        painted = true;
    }
    std::atomic<bool> painted{false};

private:
    YGSBitmapImage* m_pImage;
};

void BM_CaptureToVeil(benchmark::State& state)
{
    System();
    YOMRegisterEventTypes();
    YSAScreenCaptureWindow* capture = new YSAScreenCaptureWindow();
    PaintCounter capturePaints;
    YDKPtr<YOSEventListener> captureListener;
    g_oEventFactory->CreateEventListener(&capturePaints, 0, &captureListener);
    capture->GetWindow()->AddCallback(captureListener);
    YOSRECT desktop{};
    g_oWindowSystem->GetScreenRect(0, 0xFFFF0002u, &desktop);
    const float width = desktop.right - desktop.left;
    const float height = desktop.bottom - desktop.top;
    // The reference: a shown full-screen window painting a screenshot.
    YDKPtr<YGSBitmapImage> shot;
    g_oWindowSystem->CaptureScreen(0, 0, width, height, &shot);
    PaintCounter referencePaints(shot);
    YDKPtr<YOSEventListener> referenceListener;
    g_oEventFactory->CreateEventListener(&referencePaints, 0, &referenceListener);
    YDKPtr<YWSWindow> reference;
    g_oWindowFactory->CreateWindow(L"Reference", 0, 0, width, height, 0x14000, 0, nullptr, &reference);
    reference->AddCallback(referenceListener);

    std::vector<double> bestOurs, bestReference, ratios;
    for (auto _ : state)
    {
        for (int run = 0; run < kRuns; ++run)
        {
            std::vector<double> ours, theirs;
            for (int turn = 0; turn < kTurns; ++turn)
            {
                // Ours: command 0 until the veil is on the screen.
                capturePaints.painted = false;
                Clock::time_point start = Clock::now();
                g_oWindowSystem->PostCommand(capture->GetWindow(), YSA_CAPTURE_START, 3);
                WaitFor([&] { return capturePaints.painted.load() && capture->IsActive(); });
                gdk_flush();
                ours.push_back(Micros(start, Clock::now()));
                capture->FinishCapture(true);
                WaitFor([&] { return !capture->GetWindow()->IsVisible(); });
                // The reference: the same screenshot and one full paint.
                reference->Show(1);
                WaitFor([&] { return referencePaints.painted.load(); });
                referencePaints.painted = false;
                start = Clock::now();
                YDKPtr<YGSBitmapImage> again;
                g_oWindowSystem->CaptureScreen(0, 0, width, height, &again);
                reference->Invalidate(1, nullptr);
                reference->Update();
                WaitFor([&] { return referencePaints.painted.load(); });
                gdk_flush();
                theirs.push_back(Micros(start, Clock::now()));
                reference->Show(0);
                WaitFor([&] { return !reference->IsVisible(); });
            }
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            bestOurs.push_back(ours[ours.size() / 2] / 1000.0);
            bestReference.push_back(theirs[theirs.size() / 2] / 1000.0);
            ratios.push_back(ours[ours.size() / 2] / theirs[theirs.size() / 2]);
        }
    }
    const auto range = [&](const char* name, const std::vector<double>& values) {
        state.counters[std::string("min_") + name] = *std::min_element(values.begin(), values.end());
        state.counters[std::string("max_") + name] = *std::max_element(values.begin(), values.end());
    };
    range("ours_median_ms", bestOurs);
    range("reference_median_ms", bestReference);
    range("ratio", ratios);
    reference->RemoveCallback(referenceListener);
    reference->Destroy();
    capture->GetWindow()->RemoveCallback(captureListener);
    capture->Release();
}
BENCHMARK(BM_CaptureToVeil)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The desktop the goal names.
    ::setenv("YOREL_XVFB_SCREEN", "1366x768x24", 0);
    return Main(argc, argv);
}
