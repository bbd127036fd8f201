// Saving a 50-page lesson of 200 strokes a page (100 points each) as an
// interchange file through the "iwb" serializer (snapshot, conversion,
// content.xml built and written into a zip beside the old file, renamed
// over it), against, in the same run, the core's XML write of the same
// content.xml document into a zip entry of a new file. Turns alternate;
// the ratio of the fastest turns is the goal (at most 2), and the lowest
// and highest ratio of single turns show the spread.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchRanges.h"
#include "BenchStrokes.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOMIWBSerializerImpl.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YOSIWBObjectFactory.h"

namespace
{
constexpr int kPages = 50;
constexpr int kStrokes = 200;
constexpr int kPoints = 100;

struct World : benchstrokes::LessonWorld
{
    World() : LessonWorld("/tmp/bench-iwb-XXXXXX", false)
    {
        YDKPtr<YOSIWBObjectFactory> interchange;
        interchange.Attach(new YOSIWBObjectFactory());
        YDKPtr<YOSBECTABectaConversionFactory> conversion;
        conversion.Attach(new YOSBECTABectaConversionFactory(interchange));
        serializer.Attach(new YOMIWBSerializerImpl(interchange, conversion));
        FillColorTable();
        BuildLesson({kPages, kStrokes, kPoints, 0.5f, 1.0f, false});
        // The reference writes what the serializer wrote.
        if (serializer->Save(list, Path("first.iwb").c_str(), 0, 0, nullptr, nullptr, 0) != 0)
            return;
        YDKPtr<YOSZipFileIO> zip;
        g_oIOFactory->CreateZipFileIO(&zip);
        if (zip->Open(Path("first.iwb").c_str(), YOS_IO_READ) && zip->OpenEntry(L"content.xml") &&
            g_oXMLFactory->CreateDocument(&content) && !content->Load(zip))
            content.Release();
        zip->Close();
    }
    ~World() { serializer.Release(); }
    std::wstring Path(const char* name) const { return YDKFromUTF8((dir + "/" + name).c_str()); }

    YDKPtr<YOMSerializer> serializer;
    YDKPtr<YOSXMLDocument> content;
};

World& TheWorld()
{
    static World world;
    return world;
}

bool SaveLesson(World& world)
{
    return world.serializer->Save(world.list, world.Path("lesson.iwb").c_str(), 0, 0, nullptr, nullptr, 0) == 0;
}

bool WriteContent(World& world)
{
    YDKPtr<YOSZipFileIO> zip;
    if (world.content.IsNull() || !g_oIOFactory->CreateZipFileIO(&zip) ||
        !zip->Open(world.Path("plain.zip").c_str(), YOS_IO_WRITE | YOS_IO_CREATE) || !zip->OpenEntry(L"content.xml"))
        return false;
    const bool saved = world.content->Save(zip) != 0;
    return zip->CloseEntry() && zip->Close() && saved;
}

void BM_InterchangeSave(benchmark::State& state)
{
    World& world = TheWorld();
    benchranges::CompareTurns(state, [&] { return SaveLesson(world); }, [&] { return WriteContent(world); });
}
} // namespace

BENCHMARK(BM_InterchangeSave)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
