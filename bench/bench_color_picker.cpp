// The toolbox's colour picker on a 2048 x 768 X server of its own: from its
// start message to the snapshot taken and the full-screen window shown and
// painted, against a bare CaptureScreen of the same area in the same run.
// Turns alternate; each side's median of 30 turns, three runs; counters are
// ranges over the runs (min_, max_). Goal: ours at most 1.5 x the reference.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "BenchWindowSystem.h"
#include "YSAColorPickerWindow.h"
#include "YSAToolsGlobals.h"
#include "ygs/YGSGraphics.h"

namespace
{
using namespace benchwindows;

constexpr int kTurns = 30;
constexpr int kRuns = 3;

// Heard after the picker's own handlers: its paints.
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

void BM_PickerStart(benchmark::State& state)
{
    System();
    YSARegisterToolsEventTypes();
    YSAColorPickerWindow* picker = new YSAColorPickerWindow();
    PaintSeen paints;
    YDKPtr<YOSEventListener> listener;
    g_oEventFactory->CreateEventListener(&paints, 0, &listener);
    picker->GetWindow()->AddCallback(listener);
    YOSRECT desktop{};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_ALL_SCREENS, &desktop);
    const float width = desktop.right - desktop.left;
    const float height = desktop.bottom - desktop.top;

    std::vector<double> oursMedians, referenceMedians, ratios;
    for (auto _ : state)
    {
        for (int run = 0; run < kRuns; ++run)
        {
            std::vector<double> ours, theirs;
            for (int turn = 0; turn < kTurns; ++turn)
            {
                // Ours: the start message until the picker has painted.
                paints.painted = false;
                Clock::time_point start = Clock::now();
                g_oWindowSystem->PostMessage(picker->GetWindow(), YSA_MSG_START_PICKING, 3);
                WaitFor([&] { return paints.painted.load() && picker->IsActive(); });
                gdk_flush();
                ours.push_back(Micros(start, Clock::now()));
                picker->EndPicking(true);
                WaitFor([&] { return !picker->GetWindow()->IsVisible(); });
                // The reference: the same area's pixels alone.
                start = Clock::now();
                YDKPtr<YGSBitmapImage> shot;
                g_oWindowSystem->CaptureScreen(desktop.left, desktop.top, width, height, &shot);
                theirs.push_back(Micros(start, Clock::now()));
            }
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            oursMedians.push_back(ours[ours.size() / 2] / 1000.0);
            referenceMedians.push_back(theirs[theirs.size() / 2] / 1000.0);
            ratios.push_back(ours[ours.size() / 2] / theirs[theirs.size() / 2]);
        }
    }
    const auto range = [&](const char* name, const std::vector<double>& values) {
        state.counters[std::string("min_") + name] = *std::min_element(values.begin(), values.end());
        state.counters[std::string("max_") + name] = *std::max_element(values.begin(), values.end());
    };
    range("ours_median_ms", oursMedians);
    range("reference_median_ms", referenceMedians);
    range("ratio", ratios);
    picker->GetWindow()->RemoveCallback(listener);
    picker->Release();
}
BENCHMARK(BM_PickerStart)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The desktop the goal names.
    ::setenv("YOREL_XVFB_SCREEN", "2048x768x24", 0);
    return Main(argc, argv);
}
