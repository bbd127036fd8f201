// Converting one notebook page of 5,000 polylines (8 points each) through
// the "notebook" serializer's page conversion (the SVG parsed, every
// element's attributes read, a polyline object made for each, the page and
// its layer built), against, in the same run, the core's bare XML parse of
// the same page. Turns alternate; the goal is the ratio of the fastest
// turns (at most 4), and the lowest and highest ratio of single turns show
// the spread.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchGraphics.h"
#include "BenchRanges.h"
#include "BenchRatio.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YOMNbimporterImpl.h"
#include "YOMObjectFactoryImpl.h"
#include "YOSXML.h"

namespace
{
constexpr int kPolylines = 5000;
constexpr int kPoints = 8;

std::string PageSvg()
{
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg width=\"1024\" height=\"768\"><g>";
    for (int i = 0; i < kPolylines; ++i)
    {
        svg += "<polyline stroke=\"#203080\" stroke-width=\"3\" points=\"";
        for (int p = 0; p < kPoints; ++p)
            svg += std::to_string((i * 7 + p * 13) % 1000) + "," + std::to_string((i * 3 + p * 29) % 700) + " ";
        svg += "\"/>";
    }
    return svg + "</g></svg>";
}

struct World
{
    World() : kit(graphics.root, nullptr), svg(PageSvg())
    {
        objects.Attach(new YOMObjectFactoryImpl());
        serializer.Attach(new YOMNbimporterImpl(objects, graphics.factory));
    }

    YDKPtr<YOSXMLDocument> Parse()
    {
        YDKPtr<YOSIO> memory;
        YDKPtr<YOSXMLDocument> page;
        uint32_t written = 0;
        if (!g_oIOFactory->CreateMemoryIO(&memory) ||
            !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
            !memory->Write(svg.data(), 1, uint32_t(svg.size()), &written) || !memory->SetPosition(0) ||
            !g_oXMLFactory->CreateDocument(&page) || !page->Load(memory))
            page.Release();
        return page;
    }

    BenchGraphics graphics;
    YDKModule kit;
    std::string svg;
    YDKPtr<YOMObjectFactory> objects;
    YDKPtr<YOMNbimporterImpl> serializer;
};

World& TheWorld()
{
    static World world;
    return world;
}

bool Convert(World& world)
{
    YDKPtr<YOSXMLDocument> page = world.Parse();
    YDKPtr<YOMDocument> document;
    YOM_SMART_IMPORT_CONTEXT context;
    YDKPtr<YOMObject> made, layer;
    return !page.IsNull() && world.objects->CreateDocument(nullptr, nullptr, &document) &&
           world.serializer->ReadPageFile(context, page, document) && document->GetChild(0, &made) &&
           made->GetChild(0, &layer) && layer->GetChildCount() == kPolylines;
}

bool ParseOnly(World& world)
{
    return !world.Parse().IsNull();
}

void BM_NotebookPage(benchmark::State& state)
{
    World& world = TheWorld();
    benchranges::Range ratios;
    RunRatio(
        state, [&world] { return Convert(world); }, [&world] { return ParseOnly(world); }, &ratios);
    state.counters["goal"] = 4;
    benchranges::Put(state, "ratio", ratios);
}
} // namespace

BENCHMARK(BM_NotebookPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
