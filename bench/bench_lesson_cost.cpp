// Opening lessons whose cost must follow what they hold, not what they
// claim (platform/objectmodel/ink/tests/InkCostLessons.h): one stroke of ten
// million points, a 1 MiB point entry declaring 1 GiB (refused), a page
// whose stroke carries a 50 MB attribute, and a table of one stroke of each
// shape that costs a plain stroker most (a zig-zag over the same pixels, a
// tight spiral, a random walk in a box, one point repeated) at 2 and 10
// million points. Ours opens the lesson through the "ink" serializer with
// the graphics plug-in's image codec and draws its first page at 1024 x 768,
// as the page view shows it, and into a 150-pixel thumbnail, as the page
// sorter does; the reference inflates every entry of the same file with
// zlib (minizip's reader) in the same run.
//   goals: time at most 10 x the reference; the open's peak resident memory
//   at most 4 x the entries' inflated size (memory_ratio); the long stroke
//   under 5 s (ours_ms); every shape opened and drawn under 3 s and 500 MiB
//   (ours_ms, peak_MiB).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <minizip/unzip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchInkWorld.h"
#include "BenchMemory.h"
#include "BenchRatio.h"
#include "InkCostLessons.h"
#include "YDKModule.h"
#include "YOMInkSerializer.h"
#include "YOMObjectFactoryImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kThumbnail = 150;

struct World : BenchInkWorld
{
    World() : BenchInkWorld("/tmp/bench-lesson-cost-XXXXXX")
    {
        ok = !dir.empty() && inkcost::WriteLongStrokeLesson(factory, serializer, dir + "/long.ink") &&
             inkcost::WriteDeclaredLesson(factory, serializer, dir + "/declared.ink") &&
             inkcost::WriteAttributeLesson(factory, serializer, dir + "/attribute.ink");
        graphics.factory->CreateOffScreenGraphics(uint32_t(inkcost::kPageWidth), uint32_t(inkcost::kPageHeight),
                                                  &screen);
        graphics.factory->CreateOffScreenGraphics(kThumbnail, kThumbnail, &thumbnail);
    }
    ~World()
    {
        screen.Release();
        thumbnail.Release();
    }

    YDKPtr<YGSOffScreenGraphics> screen;
    YDKPtr<YGSOffScreenGraphics> thumbnail;
    bool ok = false;
};

World& TheWorld()
{
    static World world;
    return world;
}

// Opens the lesson and draws its first page; true when the serializer
// answered `expected`.
bool OpenAndDraw(World& world, const std::string& path, uint32_t expected)
{
    YDKPtr<YOSList> loaded;
    g_oObjectFactory->CreateList(&loaded);
    const uint32_t code = world.serializer->Load(loaded, YDKFromUTF8(path.c_str()).c_str(), nullptr, nullptr, 0);
    if (code != expected)
        return false;
    if (code != YOM_SERIALIZER_OK)
        return true;
    YOSInterface* head = nullptr; // borrowed
    YDKPtr<YOMDocument> document;
    if (!loaded->GetHead(&head) || !head->QueryInterface(IID_YOMDocument, document.Receive()))
        return false;
    YDKPtr<YOMObject> page;
    if (!document->GetChild(0, &page) || page.IsNull())
        return false;
    world.screen->BeginDraw();
    bool drawn = page->Draw(world.screen, 0) != 0;
    world.screen->EndDraw();
    benchmark::DoNotOptimize(world.screen->GetPixelData());
    YDKPtr<YOSTransform> fit;
    g_oGeometryFactory->CreateScaling(double(kThumbnail) / inkcost::kPageWidth, double(kThumbnail) / inkcost::kPageWidth,
                                      &fit);
    world.thumbnail->BeginDraw();
    world.thumbnail->SetTransform(fit);
    world.thumbnail->SetAntialias(1);
    drawn = page->Draw(world.thumbnail, 0) != 0 && drawn;
    world.thumbnail->SetTransform(nullptr);
    world.thumbnail->EndDraw();
    benchmark::DoNotOptimize(world.thumbnail->GetPixelData());
    return drawn;
}

// Every entry of the file inflated into one buffer, as a plain reader of
// the archive would.
bool InflateEntries(const std::string& path)
{
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr)
        return false;
    static std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip))
    {
        if (unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        int read = 0;
        while ((read = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0)
            total += uint64_t(read);
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    benchmark::DoNotOptimize(total);
    return total > 0;
}

void RunLesson(benchmark::State& state, const char* name, uint32_t expected)
{
    World& world = TheWorld();
    if (!world.ok)
    {
        state.SkipWithError("the lessons could not be made");
        return;
    }
    const std::string path = world.dir + "/" + name;
    // The peak of one open from a heap handed back to the system, so that
    // every page it touches counts.
    malloc_trim(0);
    BenchResetPeak();
    const long before = BenchStatusKiB("VmRSS:");
    if (!OpenAndDraw(world, path, expected))
    {
        state.SkipWithError("the lesson did not open as it should");
        return;
    }
    const double peakMiB = double(BenchStatusKiB("VmHWM:") - before) / 1024;
    const double inflatedMiB = double(inkcost::InflatedBytes(path)) / (1 << 20);
    RunRatio(
        state, [&] { return OpenAndDraw(world, path, expected); }, [&] { return InflateEntries(path); });
    state.counters["peak_MiB"] = peakMiB;
    state.counters["inflated_MiB"] = inflatedMiB;
    state.counters["memory_ratio"] = inflatedMiB > 0 ? peakMiB / inflatedMiB : 0;
}

void BM_OpenLongStroke(benchmark::State& state)
{
    RunLesson(state, "long.ink", YOM_SERIALIZER_OK);
}
void BM_OpenDeclaredGiB(benchmark::State& state)
{
    RunLesson(state, "declared.ink", YOM_SERIALIZER_INVALID_FORMAT);
}
void BM_OpenLargeAttribute(benchmark::State& state)
{
    RunLesson(state, "attribute.ink", YOM_SERIALIZER_OK);
}
// One stroke of the shape (range 0, HostileStrokes.h) and point count
// (range 1), its lesson written at the first run.
void BM_OpenShape(benchmark::State& state)
{
    World& world = TheWorld();
    const yoreltest::StrokeShape shape = yoreltest::kStrokeShapes[state.range(0)];
    const uint32_t count = uint32_t(state.range(1));
    const std::string name = std::string(yoreltest::StrokeShapeName(shape)) + "-" + std::to_string(count) + ".ink";
    if (world.ok && !inkcost::WriteShapeLesson(world.factory, world.serializer, world.dir + "/" + name, shape, count))
    {
        state.SkipWithError("the lesson could not be made");
        return;
    }
    state.SetLabel(yoreltest::StrokeShapeName(shape));
    RunLesson(state, name.c_str(), YOM_SERIALIZER_OK);
    std::remove((world.dir + "/" + name).c_str());
}
} // namespace

BENCHMARK(BM_OpenShape)
    ->ArgsProduct({{0, 1, 2, 3}, {2000000, 10000000}})
    ->ArgNames({"shape", "points"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_OpenLongStroke)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenDeclaredGiB)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenLargeAttribute)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
