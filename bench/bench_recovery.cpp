// The recovery manager on a 50-page lesson of 5,000 strokes (100 a page, 100
// points each): (a) the longest gap of a 1 ms main-loop timer while passes
// take their snapshots, against the longest gap while the loop idles for
// as long; (b) one pass's write (snapshot and atomic save of the copy)
// against a plain serializer save of the same document into the same
// folder. BENCH_RECOVERY_PAGES sets fewer pages for a quick run.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchStrokes.h"
#include "DocumentManagerStub.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMInkSerializer.h"
#include "YOMObjectFactoryImpl.h"
#include "YOMServicesImpl.h"
#include "YOSCore.h"
#include "recovery/YSARecoveryManager.h"

namespace
{
// 5,000 strokes over the lesson's 50 pages.
constexpr int kStrokes = 100;
constexpr int kPoints = 100;

int Pages()
{
    const char* value = std::getenv("BENCH_RECOVERY_PAGES");
    return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 50;
}

// The name is all the recovery manager asks of its document manager.
class NamedManager final : public canvastest::StubDocumentManager
{
public:
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(L"Notebook", out); }
    uint32_t GetFlags() override { return YOM_DM_RECOVERY; }
};

struct World : benchstrokes::LessonWorld
{
    World() : LessonWorld("/tmp/bench-recovery-XXXXXX", true)
    {
        YOMSerializerManagerImpl* serializers = new YOMSerializerManagerImpl();
        YOMInkSerializer* ink = new YOMInkSerializer();
        serializers->AddSerializer(ink);
        serializer = YDKPtr<YOMSerializer>(ink);
        ink->Release();
        YOMGlobals().serializerManager.Attach(serializers);
        YOMGlobals().objectFactory = factory;
        BuildLesson({Pages(), kStrokes, kPoints, 0.25f, 0.5f, false});
    }
    ~World()
    {
        DropLesson();
        serializer.Release();
        YOMGlobals().serializerManager.Release();
        YOMGlobals().objectFactory.Release();
    }
    void Touch()
    {
        YDKPtr<YOMObject> page;
        document->GetChild(0, &page);
        YDKPtr<YOSString> name;
        g_oObjectFactory->CreateString(std::to_wstring(++version).c_str(), &name);
        page->SetMetadata(L"NAME", name, 0);
    }

    YDKPtr<YOMSerializer> serializer;
    int version = 0;
};

World& TheWorld()
{
    static World world;
    return world;
}

// Serves the main loop with a 1 ms timer until `done`; the longest gap
// between two ticks, in ms.
template <class Done> double LongestGap(Done done)
{
    typedef std::chrono::steady_clock Clock;
    struct Ticks
    {
        Clock::time_point last = Clock::now();
        double longest = 0;
    } ticks;
    const guint timer = g_timeout_add(
        1,
        [](gpointer data) -> gboolean {
            Ticks* t = static_cast<Ticks*>(data);
            const Clock::time_point now = Clock::now();
            t->longest = std::max(t->longest, std::chrono::duration<double, std::milli>(now - t->last).count());
            t->last = now;
            return G_SOURCE_CONTINUE;
        },
        &ticks);
    ticks.last = Clock::now();
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(timer);
    return ticks.longest;
}

void BM_MainLoopStallDuringPasses(benchmark::State& state)
{
    World& world = TheWorld();
    NamedManager manager;
    for (auto _ : state)
    {
        YSARecoveryManager* recovery = new YSARecoveryManager(50);
        recovery->AddDocument(&manager, world.document);
        recovery->CloseDocument(world.document, true);
        recovery->Enable(0);
        // Each pass finds a change: every pass takes a snapshot and writes.
        const uint64_t target = 5;
        const auto started = std::chrono::steady_clock::now();
        const double ours = LongestGap([&] {
            const uint64_t passes = recovery->GetPassCount();
            if (passes > uint64_t(world.version))
                world.Touch();
            return passes >= target;
        });
        const auto took = std::chrono::steady_clock::now() - started;
        recovery->Enable(1);
        recovery->Release();
        const auto idleEnd = std::chrono::steady_clock::now() + took;
        const double idle = LongestGap([&] { return std::chrono::steady_clock::now() >= idleEnd; });
        state.counters["stall_ms"] = ours;
        state.counters["idle_gap_ms"] = idle;
        state.counters["goal_ms"] = 50;
    }
}
BENCHMARK(BM_MainLoopStallDuringPasses)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PassWriteAgainstPlainSave(benchmark::State& state)
{
    World& world = TheWorld();
    const std::wstring copy = YDKFromUTF8((world.dir + "/copy.irf").c_str());
    const std::wstring plain = YDKFromUTF8((world.dir + "/plain.ink").c_str());
    // The pass writes a snapshot taken on the GTK thread beforehand.
    world.document->Lock();
    YDKPtr<YOMDocument> snapshot;
    world.document->Snapshot(&snapshot);
    world.document->Unlock();
    YDKPtr<YOSList> one;
    g_oObjectFactory->CreateList(&one);
    one->AddTail(static_cast<YOMObject*>(snapshot.Get()));
    RunRatio(
        state, [&] { return world.serializer->Save(one, copy.c_str(), 0, 0, nullptr, nullptr, 1) == 0; },
        [&] { return world.serializer->Save(world.list, plain.c_str(), 0, 0, nullptr, nullptr, 1) == 0; });
    state.counters["goal_ratio"] = 1.3;
}
BENCHMARK(BM_PassWriteAgainstPlainSave)->Iterations(3)->Unit(benchmark::kMillisecond);

// The GTK thread's share of a pass: the snapshot under the document's lock.
void BM_SnapshotOnTheMainThread(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
    {
        world.document->Lock();
        YDKPtr<YOMDocument> snapshot;
        world.document->Snapshot(&snapshot);
        world.document->Unlock();
        benchmark::DoNotOptimize(snapshot.Get());
        // The release is the worker's, not part of the stall.
        state.PauseTiming();
        snapshot.Release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SnapshotOnTheMainThread)->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
