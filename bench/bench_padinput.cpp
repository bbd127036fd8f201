// The interactive pad's pen to the pointer: 10,000 tablet pen events
// through the tablet device manager's listener (device check, mapping,
// pointer state) to injection calls, beside the same points mapped by a
// plain scale and translate in the same run. Goal: median under 0.2 ms an
// event.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchRanges.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YTDModel.h"

namespace
{
constexpr size_t kEvents = 10000;

// Callback for nftw. remove deletes files and empty directories alike, so the walk must visit
// contents before their directory (FTW_DEPTH); a nonzero result stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

// Counts the injection calls, as the window system's injection would take them.
class CountingOutput final : public YTDPadOutput
{
public:
    bool GetScreenRect(YOSRECT* out) override
    {
        *out = {0, 0, 1920, 1080};
        return true;
    }
    // Down, move and up share one cheap path, so the output adds the same small cost whichever
    // event arrives.
    void PointerDown(uint32_t, float x, float y, uint32_t, uint32_t) override { Note(x, y); }
    void PointerMove(uint32_t, float x, float y, uint32_t, uint32_t) override { Note(x, y); }
    void PointerUp(uint32_t, float x, float y, uint32_t, uint32_t) override { Note(x, y); }
    void KeyDown(uint32_t) override {}
    void KeyUp(uint32_t) override {}
    uint8_t GetMode() override { return 0x93; }
    void SetMode(uint8_t) override {}
    void Note(float x, float y)
    {
        ++calls;
        // Summing the coordinates makes the result depend on every mapped point, so the mapping
        // cannot be optimised away.
        sum += x + y;
    }

    uint64_t calls = 0;
    double sum = 0;
};

void BM_PadEventsToInjection(benchmark::State& state)
{
    char pattern[] = "/tmp/yorel-benchpad-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        std::abort();
    const std::string dir = pattern;
    ::setenv("HOME", dir.c_str(), 1);
    ::setenv("YOREL_APPLICATION_DIR", dir.c_str(), 1);
    // The core is created only after both environment variables point at the temporary directory,
    // so whatever reads them during start-up finds that directory.
    YOSCore* core = CreateCore(1);
    YOSRoot* root = core->GetRoot();
    if (!core->StartServices() || !YDKBindCoreServices(root, nullptr))
        std::abort();
    {
        auto owned = std::make_unique<CountingOutput>();
        // The plain pointer is taken before ownership moves to the manager; it is used only until
        // the manager is released below.
        CountingOutput* output = owned.get();
        auto* manager = new YTDDeviceManagerImpl(true, std::move(owned));
        g_pYTDDeviceManager = manager;
        YTDDevice* pad = nullptr;
        if (!manager->CreateDevice(L"pad", YTD_PRODUCT_WIRELESS_PAD, 1, 4000, 3000, 0, 1, &pad) ||
            !pad->IsInteractive())
            std::abort();
        // A stroke: down, moves, up.
        std::vector<YDKPtr<YOSEvent>> events(kEvents);
        std::vector<YOSPOINT> points(kEvents);
        for (size_t i = 0; i < kEvents; ++i)
        {
            // Index 0 is the down, 9999 the up and all between are moves, so each pass over the
            // events is one complete stroke.
            const uint32_t code = i == 0 ? YTD_PEN_DOWN : i + 1 == kEvents ? YTD_PEN_UP : YTD_PEN_MOVE;
            // The points wrap inside the pad's 4000 x 3000 range: i = 5000 gives x = 1000 and y =
            // 35000 % 3000 = 2000.
            points[i] = {float(i % 4000), float((i * 7) % 3000)};
            YTD_TABLET_PEN_RECORD record = {};
            record.header.size = sizeof(record);
            // The type part of the id comes from the manager, so the manager has to exist before
            // the events are made.
            record.header.id = YOSMakeEventId(manager->TabletEventType(), YTD_GROUP_PEN, code);
            record.device = pad;
            record.deviceAccessor = YOSEventValueAccessor;
            record.x = points[i].x;
            record.y = points[i].y;
            if (!g_oEventFactory->CreateEvent(&record.header, &events[i]))
                std::abort();
        }
        typedef std::chrono::steady_clock Clock;
        std::vector<double> ours, reference;
        // Room for 80,000 samples; five iterations add 50,000 to each list, so neither grows
        // during the run.
        ours.reserve(kEvents * 8);
        reference.reserve(kEvents * 8);
        // The scales are 0.48 and 0.36, so the pad point (1000, 2000) becomes (480, 720) on the
        // screen.
        const float sx = 1920.0f / 4000, sy = 1080.0f / 3000;
        for (auto _ : state)
        {
            for (size_t i = 0; i < kEvents; ++i)
            {
                const Clock::time_point start = Clock::now();
                manager->OnEvent(events[i]);
                // The second clock reading is taken while the argument is evaluated, before
                // push_back runs, so storing a sample is not part of it.
                ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
            for (size_t i = 0; i < kEvents; ++i)
            {
                const Clock::time_point start = Clock::now();
                // The reference ends in the same output object, so the difference between the
                // sides is the manager's own work.
                output->PointerMove(0x93, points[i].x * sx, points[i].y * sy, 1, 1);
                reference.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
        }
        benchmark::DoNotOptimize(output->sum);
        benchranges::PutMedians(state, ours, reference, 0);
        // The goal of 0.2 ms, in microseconds; it is reported beside the medians and not checked
        // here.
        state.counters["goal_median_us"] = 200;
        // This total also holds the reference's direct calls, 5 * 10,000 = 50,000, on top of those
        // the manager made.
        state.counters["injection_calls"] = double(output->calls);
        pad->Release();
        manager->RemoveAllDevices();
        // Cleared before the release so that the global does not outlive the manager it points to.
        g_pYTDDeviceManager = nullptr;
        manager->Release();
    }
    // The inner block has ended, so the event pointers are already gone when the services are
    // taken down; the rest undoes the start-up in reverse.
    YDKReleaseCoreServices();
    root->Release();
    core->StopServices();
    core->Release();
    ::nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}
} // namespace

BENCHMARK(BM_PadEventsToInjection)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
