// The desktop markup's start on a 1366 x 768 X server of its own: from a new
// markup window to its full-screen page shown and painted over the
// snapshot of the desktop, against a bare CaptureScreen of the monitor plus
// a plain window of that size shown and painted, in the same run. Turns
// alternate; each side's median of 10 turns, three runs; counters are
// ranges over the runs (min_, max_). Goal: ours at most 3 x the reference.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchPageView.h"
#include "YSAMarkupGlobals.h"
#include "YSAMarkupWindow.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace benchwindows;

constexpr int kTurns = 10;
constexpr int kRuns = 3;

// Heard after the window's own handlers: its paints.
class PaintSeen final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record != nullptr && YOSEventGroup(record->id) == YWS_GROUP_PAINT &&
            YOSEventCode(record->id) == YWS_EVENT_PAINT)
            painted = true;
    }
    std::atomic<bool> painted{false};
};

// Waits for the window's paint; the listener goes again.
void WaitForPaint(YWSWindow* window, PaintSeen& paints)
{
    YDKPtr<YOSEventListener> listener;
    g_oEventFactory->CreateEventListener(&paints, 0, &listener);
    window->AddCallback(listener);
    WaitFor([&] { return paints.painted.load() && window->IsVisible(); });
    gdk_flush();
    window->RemoveCallback(listener, 1);
}

void BM_MarkupStart(benchmark::State& state)
{
    benchpageview::Fixture fixture;
    YSA_MARKUP_STATE& markup = YSAMarkupState();
    markup.objectFactory = fixture.objects;
    markup.viewFactory = YDKPtr<YOMCanvasViewFactory>(fixture.factory.Get());
    markup.editorToolsManager = YDKPtr<YOMEditorToolsManager>(YOMGlobals().editorToolsManager.Get());
    markup.settingsManager = YDKPtr<YOMSettingsManager>(YOMGlobals().settingsManager.Get());
    markup.shutdown = [] {};
    YOSRECT monitor{};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &monitor);
    const float width = monitor.right - monitor.left, height = monitor.bottom - monitor.top;

    std::vector<double> oursMedians, referenceMedians, ratios;
    bool failed = false;
    for (auto _ : state)
    {
        for (int run = 0; run < kRuns && !failed; ++run)
        {
            std::vector<double> ours, theirs;
            for (int turn = 0; turn < kTurns && !failed; ++turn)
            {
                // Ours: a new markup until its page has painted.
                PaintSeen markupPaints;
                Clock::time_point start = Clock::now();
                YSAMarkupWindow* window = new YSAMarkupWindow(nullptr);
                YDKPtr<YWSWindow> page;
                failed = window->GetPageView() == nullptr || !window->GetPageView()->GetWindow(&page) || page.IsNull();
                if (!failed)
                    WaitForPaint(page, markupPaints);
                ours.push_back(Micros(start, Clock::now()));
                failed = failed || !markupPaints.painted;
                // Its save and close are no part of the start.
                window->Release();
                benchpageview::SettleView();

                // The reference: the monitor's pixels and a plain window of its size.
                PaintSeen plainPaints;
                start = Clock::now();
                YDKPtr<YGSBitmapImage> shot;
                g_oWindowSystem->CaptureScreen(monitor.left, monitor.top, width, height, &shot);
                YWSWindow* plain = nullptr;
                g_oWindowFactory->CreateWindow(L"reference", monitor.left, monitor.top, width, height, 2048, 0, nullptr,
                                               &plain);
                plain->Show(1);
                WaitForPaint(plain, plainPaints);
                theirs.push_back(Micros(start, Clock::now()));
                plain->Destroy();
                plain->Release();
                benchpageview::SettleView();
            }
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            oursMedians.push_back(ours[ours.size() / 2] / 1000.0);
            referenceMedians.push_back(theirs[theirs.size() / 2] / 1000.0);
            ratios.push_back(ours[ours.size() / 2] / theirs[theirs.size() / 2]);
        }
    }
    if (failed)
    {
        state.SkipWithError("the markup showed no painted page");
        markup = YSA_MARKUP_STATE{};
        return;
    }
    const auto range = [&](const char* name, const std::vector<double>& values) {
        state.counters[std::string("min_") + name] = *std::min_element(values.begin(), values.end());
        state.counters[std::string("max_") + name] = *std::max_element(values.begin(), values.end());
    };
    range("ours_median_ms", oursMedians);
    range("reference_median_ms", referenceMedians);
    range("ratio", ratios);
    markup = YSA_MARKUP_STATE{};
}
BENCHMARK(BM_MarkupStart)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The classroom display the goal names.
    ::setenv("YOREL_XVFB_SCREEN", "1366x768x24", 0);
    return Main(argc, argv);
}
