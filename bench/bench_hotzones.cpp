// Hit testing of a printed control panel: 100,000 pen points on a board
// carrying a panel of 40 regions over its whole surface, each routed to the
// panel's child device and hit-tested until the panel's callback has it,
// beside the same points routed through a board without panels to a
// listener of the same host, in the same run. Goal: the panel adds at most
// 30 % per point (ratio at most 1.3).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "BenchCaptureSystem.h"
#include "BenchRatio.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"
#include "YCSHotzonesModel.h"
#include "YDKFacilities.h"

namespace
{
constexpr int kPoints = 100000;

benchcapture::Capture& Get()
{
    static benchcapture::Capture capture;
    return capture;
}

// Counts what reaches it: the panel's region calls, or a board's points.
class Counter final : public YCSControlPanelCallback, public YOSEventListenerCallback
{
public:
    void OnRegionPenDown(int32_t, const wchar_t*, int32_t, float, float, uint32_t) override { ++count; }
    void OnRegionPenMove(int32_t, const wchar_t*, int32_t, float, float, uint32_t) override { ++count; }
    void OnRegionPenUp(int32_t, const wchar_t*, int32_t, float, float, uint32_t) override { ++count; }
    void OnEvent(YOSEvent* event) override
    {
        if (YOSEventGroup(event->GetCode()) == YCS_EVENT_GROUP_DATA)
            ++count;
    }
    // Waits until `more` have come since `from`; false after a minute.
    bool WaitFor(int64_t from, int64_t more)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (count.load() < from + more)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    std::atomic<int64_t> count{0};
};

// One stroke of kPoints points spread over (0, 0, 1000, 500), posted as the
// device source's thread posts them; waits until the counter has them all.
bool Stroke(YCSDevice* board, Counter& counter)
{
    YDKPtr<YOSEventSource> source;
    board->GetEventSource(&source);
    const int64_t from = counter.count.load();
    YCS_DEVICE_DATA_RECORD point = {};
    point.header.size = sizeof(point);
    point.header.sender = source.Get();
    point.header.senderAccessor = YOSEventValueAccessor;
    point.header.data = board;
    point.header.dataAccessor = YOSEventValueAccessor;
    point.penAccessor = YOSEventValueAccessor;
    for (int i = 0; i < kPoints; ++i)
    {
        const uint32_t code = i == 0 ? 0 : i == kPoints - 1 ? 1 : 2;
        point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + code);
        point.x = static_cast<float>(5 + (i * 37) % 990);
        point.y = static_cast<float>(5 + (i * 13) % 490);
        YCSPostRecord(source, &point.header);
    }
    return counter.WaitFor(from, kPoints);
}

void BM_PanelHitTestAgainstBoardWithoutPanel(benchmark::State& state)
{
    Get();
    // The kit's device bindings and the event type, as the module has them.
    g_oDeviceFactory.Assign(g_pYCSDeviceFactory);
    g_nYCSControlPanelDeviceEventType = g_nYCSDeviceEventType;
    YDKPtr<YCSDevice> plainBoard;
    YDKPtr<YCSDevice> panelBoard;
    g_pYCSDeviceFactory->CreateDevice(3, 31, 0, &plainBoard);
    g_pYCSDeviceFactory->CreateDevice(3, 32, 0, &panelBoard);

    Counter reference;
    YDKPtr<YOSEventListener> listener;
    YDKPtr<YOSEventHost> host;
    YDKPtr<YOSEventSource> plainSource;
    g_oEventFactory->CreateEventListener(&reference, 0, &listener);
    g_oEventFactory->GetCurrentEventHost(&host);
    plainBoard->GetEventSource(&plainSource);
    host->AddSource(plainSource, listener);

    // 8 x 5 regions of 125 x 100 over the whole board, found in the order
    // added.
    Counter ours;
    YDKPtr<YOSRectShape> form;
    g_oGeometryFactory->CreateRectShape(0, 0, 1000, 500, nullptr, &form);
    YDKPtr<YCSControlPanelCoreImpl> panel;
    panel.Attach(new YCSControlPanelCoreImpl(std::make_shared<YCSControlPanelTable>(), L"bench", L"Bench", 0, nullptr,
                                             nullptr, form, &ours));
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 8; ++column)
        {
            YDKPtr<YOSRectShape> region;
            g_oGeometryFactory->CreateRectShape(125.0f * column, 100.0f * row, 125.0f * (column + 1),
                                                100.0f * (row + 1), nullptr, &region);
            panel->AddRegion((L"r" + std::to_wstring(row * 8 + column)).c_str(), region);
        }
    if (panel->PlaceOnDevice(panelBoard, 0, 0, 1000, 500) < 0)
        state.SkipWithError("the panel was not placed");

    benchranges::Range ratios;
    RunRatio(
        state, [&] { return Stroke(panelBoard, ours); }, [&] { return Stroke(plainBoard, reference); }, &ratios);
    benchranges::Put(state, "ratio", ratios);
    state.counters["goal_ratio"] = 1.3;
    state.counters["points"] = kPoints;
    state.counters["regions"] = 40;
    host->RemoveSource(plainSource, listener);
    panel->DetachDevice(panelBoard);
    g_oDeviceFactory.Release();
}
BENCHMARK(BM_PanelHitTestAgainstBoardWithoutPanel)->Iterations(20)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
