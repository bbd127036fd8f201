// The capture bar's road: 20,000 position packets sent by the simulated bar
// on its simulated USB endpoint, read through the USB connection's stream
// by the bar protocol on the device thread of
// the byte-stream device source and delivered as pen events to a listener
// of the bar's capture device, beside the same records replayed on the
// device by the capture tests' replay fixture, in the same run. Goal: at
// most 2 times the replay per point. A second run paces the bar as the
// hardware does (200 reports a second) and takes the median delay from a
// packet's send to its event's arrival; goal under 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchCaptureSystem.h"
#include "BenchRatio.h"
#include "CaptureReplayRecords.h"
#include "YBSBarProtocolImpl.h"
#include "YBSDeviceSourceImpl.h"
#include "YBSSimBar.h"
#include "YBSSimBarDevice.h"
#include "YBSUSBConnection.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"

namespace
{
constexpr uint32_t kPositions = 20000;
constexpr int kTurns = 10;
typedef std::chrono::steady_clock Clock;

// Counts the pen events of the device and keeps when each arrived. The
// waiting thread sleeps until the awaited count: a waiter that spins takes
// a core and the counter's cache line from the threads it waits for.
class Counter final : public YOSEventListenerCallback
{
public:
    explicit Counter(YOSEventSource* source) : m_source(source), m_arrivals(kPositions + 16)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->GetCurrentEventHost(&m_host);
        m_host->AddSource(source, m_listener);
    }
    ~Counter() override { m_host->RemoveSource(m_source, m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        if (((event->GetCode() >> 8) & 0xFF) != YCS_EVENT_GROUP_DATA)
            return;
        const uint64_t n = count.load();
        m_arrivals[n % m_arrivals.size()] = Clock::now();
        count.store(n + 1);
        if (n + 1 == m_awaited.load())
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_reached.notify_all();
        }
    }
    bool WaitFor(uint64_t total)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_awaited.store(total);
        const bool reached =
            m_reached.wait_for(hold, std::chrono::seconds(120), [&] { return count.load() >= total; });
        m_awaited.store(0);
        return reached;
    }
    Clock::time_point Arrival(uint64_t n) const { return m_arrivals[n % m_arrivals.size()]; }
    std::atomic<uint64_t> count{0};

private:
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
    std::vector<Clock::time_point> m_arrivals;
    std::atomic<uint64_t> m_awaited{0};
    std::mutex m_lock;
    std::condition_variable m_reached;
};

// Point i of the stroke, in the bar's 1/100 units, within product 2's board.
uint16_t X(uint32_t i) { return uint16_t(1000 + (i % 300) * 100); }
uint16_t Y(uint32_t i) { return uint16_t(1000 + (i % 200) * 100); }

// The bar's device made by the device source on the bar's handshake.
struct BarRoad
{
    BarRoad()
    {
        // The device source finds the capture system in the root, as the
        // owner's module registers it.
        g_oRoot->RegisterInterface(IID_YCSDeviceFactory, static_cast<YCSDeviceFactory*>(g_pYCSDeviceFactory));
        g_oRoot->RegisterInterface(IID_YCSDeviceManager, static_cast<YCSDeviceManager*>(g_pYCSDeviceManager));
        g_pYCSDeviceFactory->CreateDevice(2, 1, 0, &device);
        device->GetEventSource(&source);
        counter = std::make_unique<Counter>(source);
        ybstest::SimBarConfig config;
        config.productId = 2;
        config.deviceId = 1;
        deviceSource.Attach(new YBSDeviceSourceImpl());
        factory.Attach(new YBSBarProtocolFactoryImpl());
        bar = std::make_unique<ybstest::SimBarDevice>(1, 4, config);
        bus.Plug(bar->Device());
        connection.Attach(new YBSUSBConnection(&enabled));
        deviceSource->RegisterProtocolFactory(factory);
        deviceSource->AddConnection(connection);
        deviceSource->OnServiceStart();
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (!device->IsConnected() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The simulator's own record of each packet is no part of the road.
        bar->Bar().Record(false);
    }
    ~BarRoad()
    {
        bus.Remove(bar->Device());
        deviceSource->OnServiceStop();
        deviceSource->UnregisterProtocolFactory(factory);
        counter.reset();
        g_oRoot->UnregisterInterface(IID_YCSDeviceFactory);
        g_oRoot->UnregisterInterface(IID_YCSDeviceManager);
    }
    template <class Use> bool Bar(Use use)
    {
        use(bar->Bar());
        return true;
    }

    ybstest::SimBus bus;
    std::unique_ptr<ybstest::SimBarDevice> bar;
    std::atomic<bool> enabled{true};
    YDKPtr<YCSDevice> device;
    YDKPtr<YOSEventSource> source;
    std::unique_ptr<Counter> counter;
    YDKPtr<YBSDeviceSourceImpl> deviceSource;
    YDKPtr<YBSBarProtocolFactoryImpl> factory;
    YDKPtr<YBSUSBConnection> connection;
};

benchcapture::Capture& TheCapture()
{
    static benchcapture::Capture capture;
    return capture;
}

void BM_BarPositionsAgainstCaptureReplay(benchmark::State& state)
{
    TheCapture();
    BarRoad road;
    if (!road.device->IsConnected())
    {
        state.SkipWithError("the bar's device did not connect");
        return;
    }
    // The same points as records of the replay fixture, as the protocol
    // reports them: the bar's transform is the identity, and the wall
    // style of product 2 applies to both sides alike.
    std::vector<capturetest::ReplayRecord> records;
    std::string text;
    for (uint32_t i = 0; i < kPositions; ++i)
        text += std::string(i == 0 ? "down " : "move ") + std::to_string(X(i) / 100.0) + " " +
                std::to_string(Y(i) / 100.0) + " 1\n";
    text += "up " + std::to_string(X(kPositions - 1) / 100.0) + " " + std::to_string(Y(kPositions - 1) / 100.0) + " 1\n";
    records = capturetest::ParseStrokes(text);
    const std::vector<YDKPtr<YCSPen>> pens = capturetest::PensOf(road.device);
    const uint64_t perTurn = kPositions + 1;
    // The bar's packets leave in one write: the simulator's own cost per
    // packet (a send each) is no part of the road.
    std::vector<std::pair<uint16_t, uint16_t>> points;
    for (uint32_t i = 0; i < kPositions; ++i)
        points.emplace_back(X(i), Y(i));

    auto bar = [&] {
        const uint64_t before = road.counter->count.load();
        road.Bar([&](ybstest::SimBar& simulated) {
            simulated.PenSelect(1);
            simulated.Positions(points);
            simulated.PenUp();
        });
        return road.counter->WaitFor(before + perTurn);
    };
    auto replay = [&] {
        const uint64_t before = road.counter->count.load();
        std::thread protocol([&] {
            for (const capturetest::ReplayRecord& record : records)
                capturetest::PostReplayRecord(road.device, record,
                                              record.value < pens.size() ? pens[record.value].Get() : nullptr);
        });
        protocol.join();
        return road.counter->WaitFor(before + perTurn);
    };
    RunRatio(state, bar, replay);
    state.counters["points"] = double(perTurn);
}
BENCHMARK(BM_BarPositionsAgainstCaptureReplay)->Iterations(kTurns)->Unit(benchmark::kMillisecond);

// 200 reports a second for two seconds: the median and the slowest delay
// from a packet's send to its event's arrival at the listener.
void BM_BarReportDelayAt200PerSecond(benchmark::State& state)
{
    TheCapture();
    BarRoad road;
    if (!road.device->IsConnected())
    {
        state.SkipWithError("the bar's device did not connect");
        return;
    }
    constexpr uint32_t kReports = 400;
    // A first stroke: the capture system's first pen-down of a device
    // writes the registry on the device thread and holds it up to a second.
    road.Bar([](ybstest::SimBar& simulated) {
        simulated.PenSelect(1);
        simulated.Position(X(0), Y(0));
        simulated.PenUp();
    });
    if (!road.counter->WaitFor(2))
    {
        state.SkipWithError("the first stroke was lost");
        return;
    }
    std::vector<double> delays;
    for (auto _ : state)
    {
        road.Bar([](ybstest::SimBar& simulated) { simulated.PenSelect(1); });
        const uint64_t first = road.counter->count.load();
        std::vector<Clock::time_point> sent(kReports);
        const Clock::time_point start = Clock::now();
        for (uint32_t i = 0; i < kReports; ++i)
        {
            std::this_thread::sleep_until(start + std::chrono::microseconds(5000 * i));
            sent[i] = Clock::now();
            road.Bar([&](ybstest::SimBar& simulated) { simulated.Position(X(i), Y(i)); });
        }
        road.Bar([](ybstest::SimBar& simulated) { simulated.PenUp(); });
        if (!road.counter->WaitFor(first + kReports + 1))
        {
            state.SkipWithError("reports were lost");
            return;
        }
        for (uint32_t i = 0; i < kReports; ++i)
            delays.push_back(std::chrono::duration<double, std::milli>(road.counter->Arrival(first + i) - sent[i]).count());
    }
    std::sort(delays.begin(), delays.end());
    state.counters["median_delay_ms"] = delays[delays.size() / 2];
    state.counters["p99_delay_ms"] = delays[delays.size() * 99 / 100];
    state.counters["reports"] = double(delays.size());
}
BENCHMARK(BM_BarReportDelayAt200PerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
