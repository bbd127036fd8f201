// The collaboration launch's work on a page of 200 strokes, 20 text objects
// and 5 pictures (both files written, the second one flattened: the texts
// drawn as pictures, the pictures reduced to their shown size), against one
// save of the same page with the native serializer into the same folder.
// Goal: at most 3 times the save.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchInkWorld.h"
#include "BenchRatio.h"
#include "YDKPlatform.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMPageObjects.h"
#include "collaboration/YOMCollaboration.h"
#include "ygs/YGSGraphics.h"

namespace
{
// The scene both sides work on, built once. The constructor fills a page with strokes, texts and
// pictures, then wraps a copy of that page in a document. The collaboration side reads page and
// the plain save reads document, so both handle the same content without sharing objects. ok tells
// whether the build succeeded, and the benchmark tests it before it uses either one.
struct World : BenchInkWorld
{
    World() : BenchInkWorld("/tmp/bench-collaborate-XXXXXX")
    {
        YOMGlobals().objectFactory = factory;
        std::vector<YDKPtr<YOMObject>> objects;
        for (int s = 0; s < 200; ++s)
        {
            std::vector<YOSPOINT> points;
            // Keeps the wave inside the box given to CreateStroke: x runs from 20 to 265 in a box
            // from 20 to 270, and y swings 10 around its middle. Stroke 0 swings around 20 in a
            // box from 10 to 30.
            for (int i = 0; i < 50; ++i)
                points.push_back({float(20 + 5 * i), float(20 + 3 * s + 10 * std::sin(i * 0.3))});
            YDKPtr<YOMObject> stroke;
            factory->CreateStroke(nullptr, 20, float(10 + 3 * s), 270, float(30 + 3 * s), 0.0f, points.data(),
                                  uint32_t(points.size()), 3.0f, 0xFF0000FFu, 0, YOM_COLOR_NONE, 255, &stroke);
            objects.push_back(stroke);
        }
        for (int t = 0; t < 20; ++t)
        {
            YDKPtr<YOMObject> text;
            // Each text is 30 high and the next begins 35 lower, so they do not overlap. The last
            // one ends at 50 + 35 * 19 = 715, still on the 768 high page.
            factory->CreateText(nullptr, 300, float(20 + 35 * t), 700, float(50 + 35 * t), 0.0f, 0.0f, 0xFF000000u,
                                0, YOM_COLOR_NONE, 255, L"{\\rtf1\\ansi\\fs36 Words on the board, line by line}",
                                &text);
            objects.push_back(text);
        }
        for (int p = 0; p < 5; ++p)
        {
            YDKPtr<YGSGraphics> drawing;
            // The bitmap has eight times the shown size in each direction, 1600 x 1200 against 200
            // x 150, which gives the flattened file real reducing to do. The fill colour differs
            // by p, so no two pictures have equal pixels.
            graphics.factory->CreateBitmapImage(1600, 1200, &drawing);
            drawing->FillRectangle(0, 0, 1600, 1200, 0xFF3060C0u + uint32_t(p));
            YGSBitmapImage* drawn = nullptr;
            drawing->GetImage(&drawn);
            YDKPtr<YGSBitmapImage> image(drawn);
            YDKPtr<YOMObject> picture;
            factory->CreateRotatedImageObject(nullptr, float(750 + 50 * p), 100, float(950 + 50 * p), 250, 0.0f,
                                              image, 255, &picture);
            objects.push_back(picture);
        }
        YDKPtr<YOMObject> layer;
        factory->CreateLayer(nullptr, YOMListOf(objects), &layer);
        factory->CreatePage(nullptr, 1366, 768, 0xFFFFFFFFu, YOMListOf({layer}), &page);
        YDKPtr<YOSObject> copy;
        // The order of the tests matters: the page is cloned only once it exists, and the document
        // is made only from a successful clone.
        ok = !dir.empty() && !page.IsNull() && page->Clone(&copy) &&
             factory->CreateDocument(nullptr, YOMListOf({YOMAs<YOMObject>(copy)}), &document) && !document.IsNull();
        if (ok)
            document->FinishBuild();
    }
    ~World()
    {
        // The objects go before the global factory. This body also runs before the base's
        // destructor, so the base's members still exist while they are released.
        document.Release();
        page.Release();
        YOMGlobals().objectFactory.Release();
    }

    YDKPtr<YOMPage> page;
    YDKPtr<YOMDocument> document;
    bool ok = false;
};

World& TheWorld()
{
    // Built at the first call and kept until the program exits.
    static World world;
    return world;
}

void BM_CollaborateAgainstOneSave(benchmark::State& state)
{
    World& world = TheWorld();
    if (!world.ok)
    {
        state.SkipWithError("the page could not be built");
        return;
    }
    const std::wstring folder = YDKFromUTF8(world.dir.c_str());
    const std::string plain = world.dir + "/plain.ink";
    uint16_t millisecond = 0;
    RunRatio(
        state,
        [&] {
            // Gives successive calls a different time: the milliseconds go 1, 2, up to 999 and
            // then 0.
            YOS_SYSTEM_TIME time = {2013, 3, 4, 7, 14, 5, 9, uint16_t(++millisecond % 1000)};
            YOMCollaborationFiles files;
            const bool written = YOMWriteCollaborationFiles(world.page, world.serializer, folder, time, &files);
            ::unlink(YDKToUTF8(files.full.c_str()).c_str());
            ::unlink(YDKToUTF8(files.flat.c_str()).c_str());
            return written;
        },
        [&] {
            // The result is kept before the file is deleted. Deleting it here makes the next call
            // write a new file instead of replacing one.
            const uint32_t code = world.serializer->Save(YOMListOf({YDKPtr<YOMObject>(world.document.Get())}),
                                                         YDKFromUTF8(plain.c_str()).c_str(), 0, 0, nullptr, nullptr,
                                                         1);
            ::unlink(plain.c_str());
            return code == YOM_SERIALIZER_OK;
        });
}
BENCHMARK(BM_CollaborateAgainstOneSave)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

BENCHMARK_MAIN();
