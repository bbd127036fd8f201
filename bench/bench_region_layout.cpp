// The region manager laying 200 scattered items out in a sub-area of 10 x 20
// tiles (fit to the grid, bottom-anchored rows), against the same final
// places given by one SetRect per item. Both run in one change group of a
// document the manager listens to; scattering the items again before each
// turn is not timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "YDKModule.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSCore.h"
#include "activity/YSARegionManager.h"

namespace
{
constexpr int kColumns = 10;
constexpr int kRows = 20;
constexpr int kItems = kColumns * kRows;
constexpr float kTile = 40;

typedef std::chrono::steady_clock Clock;

struct RegionWorld
{
    RegionWorld()
    {
        core = CreateCore(2);
        kit.reset(new YDKModule(core->GetRoot(), nullptr));
        factory.Attach(new YOMObjectFactoryImpl());
    }
    ~RegionWorld()
    {
        factory.Release();
        kit.reset();
        core->Release();
    }
    YOSCore* core;
    std::unique_ptr<YDKModule> kit;
    YDKPtr<YOMObjectFactory> factory;
};

RegionWorld& World()
{
    static RegionWorld world;
    return world;
}

YDKPtr<YOSList> BenchList(const std::vector<YOSInterface*>& items)
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (YOSInterface* item : items)
        list->AddTail(item);
    return list;
}

void BM_LayoutAgainstSetRect(benchmark::State& state)
{
    YOMObjectFactory* factory = World().factory;
    // The sub-area holds 10 x 20 tiles of the items' 40 x 40 inside its
    // margins of 5.
    const YOSRECT bounds{0, 0, kColumns * kTile + 10, kRows * kTile + 10};
    YDKPtr<YOSString> name, value;
    g_oObjectFactory->CreateString(L"COLOR", &name);
    g_oObjectFactory->CreateString(L"red", &value);
    std::vector<YDKPtr<YOMObject>> items;
    std::vector<YOSInterface*> children;
    for (int i = 0; i < kItems; ++i)
    {
        YDKPtr<YOMObject> item;
        factory->CreateRectangle(nullptr, 0, 0, kTile, kTile, 0, 0, 0xFF000000u, 0, 0xFF00FF00u, 255, &item);
        const float home[4] = {500, 0, 500 + kTile, kTile};
        YDKPtr<YOSData> data;
        g_oObjectFactory->CreateData(home, sizeof(home), 0, &data);
        item->SetMetadata(L"HOME_LOCATION", data, 0);
        item->SetMetadata(L"COLOR", BenchList({value.Get()}), 0);
        items.push_back(item);
        children.push_back(item.Get());
    }
    YDKPtr<YOMObject> layer;
    factory->CreateLayer(nullptr, BenchList(children), &layer);
    YDKPtr<YOMPage> page;
    factory->CreatePage(nullptr, 1024, 1024, 0xFFFFFFFFu, BenchList({layer.Get()}), &page);
    YDKPtr<YOSRectShape> shape;
    g_oGeometryFactory->CreateRectShape(bounds.left, bounds.top, bounds.right, bounds.bottom, nullptr, &shape);
    YDKPtr<YOMRegionArea> area;
    factory->CreateRegionArea(shape, name, value, kYSALayoutBottomAnchor | kYSALayoutRowTiling | kYSALayoutFitToGrid,
                              &area);
    YDKPtr<YOMRegion> region;
    page->QueryInterface(IID_YOMRegion, region.Receive());
    region->AddArea(area);
    YDKPtr<YOMDocument> document;
    factory->CreateDocument(nullptr, BenchList({page.Get()}), &document);
    document->FinishBuild();
    document->PrepareForUse();
    YSARegionManager manager(nullptr, nullptr);
    manager.SetDocument(document);

    // The same scattered places before every turn, in no reading order.
    auto scatter = [&] {
        for (int i = 0; i < kItems; ++i)
        {
            const float x = 10 + float((i * 37) % 360), y = 10 + float((i * 53) % 760);
            items[size_t(i)]->SetRect(x, y, x + kTile, y + kTile, 0);
        }
        document->ResetUndo();
    };
    scatter();
    document->BeginChangeGroup(0);
    manager.ReLayoutSubAreas();
    document->EndChangeGroup(0);
    std::vector<YOSRECT> placed;
    for (const YDKPtr<YOMObject>& item : items)
        placed.push_back(item->GetBoundingRect());

    double best[2] = {0, 0};
    int turn = 0;
    for (auto _ : state)
    {
        for (int side = 0; side < 2; ++side)
        {
            const int which = (turn + side) % 2;
            scatter();
            const Clock::time_point start = Clock::now();
            document->BeginChangeGroup(0);
            if (which == 0)
                manager.ReLayoutSubAreas();
            else
                for (size_t i = 0; i < items.size(); ++i)
                    items[i]->SetRect(placed[i].left, placed[i].top, placed[i].right, placed[i].bottom, 0);
            document->EndChangeGroup(0);
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (turn == 0 || seconds < best[which])
                best[which] = seconds;
        }
        ++turn;
    }
    for (size_t i = 0; i < items.size(); ++i)
    {
        const YOSRECT r = items[i]->GetBoundingRect();
        if (r.left != placed[i].left || r.top != placed[i].top)
            state.SkipWithError("the sides placed the items differently");
    }
    state.counters["ours_ms"] = best[0] * 1000;
    state.counters["reference_ms"] = best[1] * 1000;
    state.counters["ratio"] = best[1] > 0 ? best[0] / best[1] : 0;
    manager.SetDocument(nullptr);
}
BENCHMARK(BM_LayoutAgainstSetRect)->Unit(benchmark::kMillisecond)->Iterations(200);
} // namespace

BENCHMARK_MAIN();
