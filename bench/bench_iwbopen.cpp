// Opening a 50-page interchange file of 200 strokes a page (100 points
// each) through the "iwb" serializer (archive, content.xml parsed, read into
// the interchange model and made native lesson pages), against, in the same
// run, the interchange model's own read of the same content.xml out of the
// same archive. Turns alternate; the ratio of the fastest turns is the goal
// (at most 2.5), and the lowest and highest ratio of single turns show the
// spread.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchRanges.h"
#include "BenchStrokes.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOMIWBSerializerImpl.h"
#include "YOSBECTABectaConversionFactory.h"
#include "YOSIWBContentReader.h"
#include "YOSIWBObjectFactory.h"

namespace
{
constexpr int kPages = 50;
constexpr int kStrokes = 200;
constexpr int kPoints = 100;

struct World : benchstrokes::LessonWorld
{
    World() : LessonWorld("/tmp/bench-iwb-open-XXXXXX", false)
    {
        YDKPtr<YOSIWBObjectFactory> interchange;
        interchange.Attach(new YOSIWBObjectFactory());
        YDKPtr<YOSBECTABectaConversionFactory> conversion;
        conversion.Attach(new YOSBECTABectaConversionFactory(interchange));
        serializer.Attach(new YOMIWBSerializerImpl(interchange, conversion, factory));
        FillColorTable();
        BuildLesson({kPages, kStrokes, kPoints, 0.5f, 1.0f, false});
        saved = serializer->Save(list, Path().c_str(), 0, 0, nullptr, nullptr, 0) == 0;
        DropLesson();
    }
    ~World() { serializer.Release(); }
    std::wstring Path() const { return YDKFromUTF8((dir + "/lesson.iwb").c_str()); }

    YDKPtr<YOMSerializer> serializer;
    bool saved = false;
};

World& TheWorld()
{
    static World world;
    return world;
}

bool OpenLesson(World& world)
{
    YDKPtr<YOSList> opened;
    g_oObjectFactory->CreateList(&opened);
    return world.serializer->Load(opened, world.Path().c_str(), nullptr, nullptr, 1) == 0 && opened->GetCount() == 1;
}

// content.xml out of the archive, parsed and read into the interchange
// model with no native objects made.
bool ReadModel(World& world)
{
    YDKPtr<YOSZipFileIO> zip;
    YDKPtr<YOSXMLDocument> xml;
    YDKPtr<YOSXMLElement> root;
    if (!g_oIOFactory->CreateZipFileIO(&zip) || !zip->Open(world.Path().c_str(), YOS_IO_READ) ||
        !zip->OpenEntry(L"content.xml") || !g_oXMLFactory->CreateDocument(&xml) || !xml->Load(zip))
        return false;
    zip->CloseEntry();
    zip->Close();
    YDKPtr<YOSIWBDocument> document;
    document.Attach(new YOSIWBDocument());
    return xml->GetDocumentElement(&root) && YOSIWBReadContent(root, *document, nullptr, nullptr) &&
           document->GetSVGDocument()->GetPageSet()->GetPageCount() == size_t(kPages);
}

void BM_InterchangeOpen(benchmark::State& state)
{
    World& world = TheWorld();
    if (!world.saved)
    {
        state.SkipWithError("the lesson was not saved");
        return;
    }
    benchranges::CompareTurns(state, [&] { return OpenLesson(world); }, [&] { return ReadModel(world); });
}
} // namespace

BENCHMARK(BM_InterchangeOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
