// The capture device thread: 100,000 scripted pen reports read, turned into
// pen events and delivered to a listener of the device, beside the same
// records posted directly on the device's event source from a thread of its
// own, in the same run. Goals: at most 1.5 times the direct post per event,
// and no allocation per event beyond the direct post's (a counting
// allocator counts both sides).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "BenchCaptureSystem.h"
#include "BenchRatio.h"
#include "YBSDeviceImpl.h"
#include "YBSDeviceSourceImpl.h"
#include "YBSFakeConnection.h"
#include "YBSScriptedProtocol.h"
#include "YCSCaptureGlobals.h"
#include "YCSDeviceManagerImpl.h"
#include "YDKServices.h"
#include "YOSCore.h"

namespace
{
std::atomic<uint64_t> g_allocations{0};
}

// The replacement pair is malloc and free; GCC, seeing both in one file,
// takes the free in operator delete for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace
{
constexpr uint32_t kReports = 100000;

// Counts the pen events of the device's source on the current host.
class Counter final : public YOSEventListenerCallback
{
public:
    explicit Counter(YOSEventSource* source) : m_source(source)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        g_oEventFactory->GetCurrentEventHost(&m_host);
        m_host->AddSource(source, m_listener);
    }
    ~Counter() override { m_host->RemoveSource(m_source, m_listener); }
    void OnEvent(YOSEvent* event) override
    {
        if (((event->GetCode() >> 8) & 0xFF) == YCS_EVENT_GROUP_DATA)
            ++count;
    }
    bool WaitFor(uint64_t total)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (count.load() < total)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    std::atomic<uint64_t> count{0};

private:
    YDKPtr<YOSEventSource> m_source;
    YDKPtr<YOSEventListener> m_listener;
    YDKPtr<YOSEventHost> m_host;
};

constexpr int kTurns = 10;

// A stroke of kReports points within the bar's outline, pen 0.
std::vector<ybstest::ScriptStep> Stroke()
{
    std::vector<ybstest::ScriptStep> steps;
    for (uint32_t i = 0; i < kReports; ++i)
    {
        const int32_t code = i == 0 ? YBS_REPORT_PEN_DOWN : i == kReports - 1 ? YBS_REPORT_PEN_UP : YBS_REPORT_PEN_MOVE;
        steps.push_back(ybstest::Report(code, 0, i, float(10 + i % 900), float(10 + i % 400)));
    }
    return steps;
}

void BM_CaptureThreadAgainstDirectPost(benchmark::State& state)
{
    static benchcapture::Capture capture;
    YDKPtr<YCSDevice> bar;
    g_pYCSDeviceFactory->CreateDevice(2, 1, 0, &bar);
    YDKPtr<YOSEventSource> source;
    bar->GetEventSource(&source);
    YDKPtr<YCSDeviceClass> deviceClass;
    YDKPtr<YOSArray> pens;
    bar->GetOwner(&deviceClass);
    deviceClass->GetPens(&pens);
    YOSInterface* first = nullptr;
    pens->GetAt(0, &first);
    Counter counter(source);
    YDKPtr<YBSDeviceSourceImpl> deviceSource;
    deviceSource.Attach(new YBSDeviceSourceImpl());
    YDKPtr<ybstest::FakeConnection> connection;
    connection.Attach(new ybstest::FakeConnection());
    const std::vector<ybstest::ScriptStep> stroke = Stroke();

    // One device thread for the whole run, each turn a stroke let through a
    // hold: the device's connection and disconnection are not per event.
    ybstest::Script script;
    for (int turn = 0; turn < kTurns; ++turn)
    {
        script.steps.push_back(ybstest::Hold());
        script.steps.insert(script.steps.end(), stroke.begin(), stroke.end());
    }
    script.steps.push_back(ybstest::Hold());
    YDKPtr<ybstest::ScriptedProtocol> protocol;
    protocol.Attach(new ybstest::ScriptedProtocol(script));
    connection->Open();
    uint32_t productId = 0, deviceId = 0;
    protocol->Setup(connection, &productId, &deviceId, nullptr);
    YBSDeviceImpl device(deviceSource, connection, protocol, bar, nullptr);
    if (!device.Start())
        state.SkipWithError("no device thread");

    uint64_t allocations[2] = {0, 0};
    uint64_t turns[2] = {0, 0};
    auto thread = [&] {
        const uint64_t before = counter.count.load();
        const uint64_t allocated = g_allocations.load();
        protocol->Resume();
        const bool ok = counter.WaitFor(before + kReports);
        allocations[0] += g_allocations.load() - allocated;
        ++turns[0];
        return ok;
    };
    auto direct = [&] {
        const uint64_t before = counter.count.load();
        const uint64_t allocated = g_allocations.load();
        std::thread poster([&] {
            YCS_DEVICE_DATA_RECORD point = {};
            point.header.size = sizeof(point);
            point.header.sender = source.Get();
            point.header.senderAccessor = YOSEventValueAccessor;
            point.header.data = bar.Get();
            point.header.dataAccessor = YOSEventValueAccessor;
            point.pen = first;
            point.penAccessor = YOSEventValueAccessor;
            for (const ybstest::ScriptStep& step : stroke)
            {
                const uint32_t code = step.code == YBS_REPORT_PEN_DOWN ? 0 : step.code == YBS_REPORT_PEN_UP ? 1 : 2;
                point.header.id = YCSMakeEventId(g_nYCSDeviceEventType, YCS_DEVICE_DATA_DOWN + code);
                point.x = step.x;
                point.y = step.y;
                point.extra = step.value;
                YCSPostRecord(source, &point.header);
            }
        });
        poster.join();
        const bool ok = counter.WaitFor(before + kReports);
        allocations[1] += g_allocations.load() - allocated;
        ++turns[1];
        return ok;
    };
    RunRatio(state, thread, direct);
    connection->Unplug();
    device.Join();
    state.counters["events"] = kReports;
    state.counters["ours_allocs_per_event"] = double(allocations[0]) / double(turns[0] * kReports);
    state.counters["reference_allocs_per_event"] = double(allocations[1]) / double(turns[1] * kReports);
}
BENCHMARK(BM_CaptureThreadAgainstDirectPost)->Iterations(kTurns)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
