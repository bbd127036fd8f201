// The object data block of a page of 5,000 strokes (50 points each):
// writing it, and reading it back into new objects, each against Clone of
// the same page, the copy every paste makes anyway. "ratio" is ours against
// the reference, each side's best turn taken in alternation.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMObjectDataBlock.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"
#include "yom/YOMObjectModel.h"

namespace
{
// One page is built through the object factory and written once to a block, and both benchmarks
// share that world. The write benchmark serializes the page's list again and compares the size
// with the stored block; the read benchmark turns the stored block back into objects. Each hands
// RunRatio its own work first and the page clone second, both returning whether they succeeded.
constexpr int kStrokes = 5000;
constexpr int kPoints = 50;

struct BlockBenchWorld
{
    // The order matters: the core supplies the root for the module, and the global factory must be
    // attached before objects are made. The page is built from the inside out, strokes into a
    // layer and the layer into the page.
    BlockBenchWorld()
    {
        core = CreateCore(2);
        kit.reset(new YDKModule(core->GetRoot(), nullptr));
        YOMGlobals().objectFactory.Attach(new YOMObjectFactoryImpl());
        YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
        YDKPtr<YOSList> strokes;
        g_oObjectFactory->CreateList(&strokes);
        std::vector<YOSPOINT> points(kPoints);
        for (int s = 0; s < kStrokes; ++s)
        {
            // Strokes start 1 apart in rows of 1,000, rows 100 apart: stroke 2345 runs from (345,
            // 200) to (394, 249).
            for (int i = 0; i < kPoints; ++i)
                points[size_t(i)] = YOSPOINT{float(s % 1000 + i), float(s / 1000 * 100 + i)};
            YDKPtr<YOMObject> stroke;
            factory->CreateStroke(nullptr, float(s % 1000), float(s / 1000 * 100), float(s % 1000 + kPoints),
                                  float(s / 1000 * 100 + kPoints), 0.0f, points.data(), kPoints, 3.0f, 0xFF0000FFu, 0,
                                  YOM_COLOR_NONE, 255, &stroke);
            strokes->AddTail(stroke.Get());
        }
        YDKPtr<YOMObject> layer;
        factory->CreateLayer(nullptr, strokes, &layer);
        YDKPtr<YOSList> layers;
        g_oObjectFactory->CreateList(&layers);
        layers->AddTail(layer.Get());
        factory->CreatePage(nullptr, 1366, 768, 0xFFFFFFFFu, layers, &page);
        g_oObjectFactory->CreateList(&list);
        list->AddTail(page.Get());
        // Serves as the expected size for the write benchmark and as the input of the read
        // benchmark.
        YOMWriteObjectBlock(2, 0, list, &block);
    }
    // Members are destroyed after this body, by which time the core has been released, so the
    // list, page, factory and module are let go here by hand, dependents first.
    ~BlockBenchWorld()
    {
        list.Release();
        page.Release();
        YOMGlobals().objectFactory.Release();
        kit.reset();
        core->Release();
    }
    YOSCore* core;
    std::unique_ptr<YDKModule> kit;
    YDKPtr<YOMPage> page;
    YDKPtr<YOSList> list;
    std::vector<uint8_t> block;
};

BlockBenchWorld& World()
{
    static BlockBenchWorld world;
    return world;
}

bool ClonePage()
{
    YDKPtr<YOSObject> copy;
    return World().page->Clone(&copy) && !copy.IsNull();
}

void BM_WriteBlockAgainstClone(benchmark::State& state)
{
    BlockBenchWorld& world = World();
    RunRatio(
        state,
        [&world] {
            std::vector<uint8_t> block;
            YOMWriteObjectBlock(2, 0, world.list, &block);
            // Compares sizes, not contents, which keeps the check cheap beside the write.
            return block.size() == world.block.size();
        },
        ClonePage);
    state.counters["block_mb"] = double(world.block.size()) / (1 << 20);
}

void BM_ReadBlockAgainstClone(benchmark::State& state)
{
    BlockBenchWorld& world = World();
    RunRatio(
        state,
        [&world] {
            uint32_t kinds = 0, tag = 0;
            YOSList* objects = nullptr;
            const bool read = YOMReadObjectBlock(world.block.data(), world.block.size(), &kinds, &tag, &objects);
            // The caller owns the returned list. It is released whatever the result, so freeing
            // the objects is part of this side's work.
            if (objects != nullptr)
                objects->Release();
            return read;
        },
        ClonePage);
}
} // namespace

BENCHMARK(BM_WriteBlockAgainstClone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK(BM_ReadBlockAgainstClone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK_MAIN();
