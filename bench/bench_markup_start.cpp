// The desktop markup's start on a 1366 x 768 X server of its own: from a new
// markup window to its full-screen page shown over the snapshot of the
// desktop and done with what the showing brought (exposures, paints),
// against a bare CaptureScreen of the monitor plus a plain window of that
// size shown the same way, in the same run. Turns
// alternate; each side's median of 10 turns, three runs; counters are
// ranges over the runs (min_, max_). Goal: ours at most 3 x the reference.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <algorithm>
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

// Waits for the window to be shown, then lets it finish what the showing
// brought: the server's exposures and the paints they cause.
void WaitForShown(YWSWindow* window)
{
    WaitFor([&] { return window->IsVisible() != 0; });
    for (int round = 0; round < 2; ++round)
    {
        gdk_display_sync(gdk_display_get_default());
        while (g_main_context_iteration(nullptr, FALSE))
        {
        }
    }
    gdk_flush();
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
                Clock::time_point start = Clock::now();
                YSAMarkupWindow* window = new YSAMarkupWindow(nullptr);
                YDKPtr<YWSWindow> page;
                failed = window->GetPageView() == nullptr || !window->GetPageView()->GetWindow(&page) || page.IsNull();
                if (!failed)
                    WaitForShown(window->GetMainWindow());
                ours.push_back(Micros(start, Clock::now()));
                failed = failed || !window->GetMainWindow()->IsVisible();
                // Its save and close are no part of the start.
                window->Release();
                benchpageview::SettleView();

                // The reference: the monitor's pixels and a plain window of its size.
                start = Clock::now();
                YDKPtr<YGSBitmapImage> shot;
                g_oWindowSystem->CaptureScreen(monitor.left, monitor.top, width, height, &shot);
                YWSWindow* plain = nullptr;
                g_oWindowFactory->CreateWindow(L"reference", monitor.left, monitor.top, width, height, 2048, 0, nullptr,
                                               &plain);
                plain->Show(1);
                WaitForShown(plain);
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
        state.SkipWithError("the markup showed no page");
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
