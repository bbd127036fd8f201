// Exporting a 20-page lesson of 1366 x 768 pages (40 pen strokes and 6
// rectangles each) as a PDF file through the "pdf" serializer (each page
// rendered, its pixels deflated into a picture, the file written beside the
// old one, synced and renamed over it), against, in the same run, two
// references given the pages already rendered: zlib's compress2 of the same
// RGB pixel data, and cairo's PDF surface writing the same bitmaps onto
// Letter pages. Turns alternate; the goal is the ratio of the fastest turns
// to the slower reference's (at most 1.5), and the lowest and highest ratio
// of single turns show the spread. Rendering is ours alone: pages of much
// more ink move the ratio up by the drawing's cost.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchGraphics.h"
#include "BenchRanges.h"
#include "BenchStrokes.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YOMObjectFactoryImpl.h"
#include "YOMPDFPdfwriterImpl.h"

namespace
{
constexpr int kPages = 20;
constexpr int kWidth = 1366;
constexpr int kHeight = 768;
constexpr int kStrokes = 40;
constexpr int kPoints = 60;

// Holds the same pages in three forms, one for each timed side: the built document in `list` for
// Export, ARGB words in `bitmaps` for CairoPdf and packed RGB bytes in `rgb` for Compress. The
// constructor makes all of them, so no side pays for preparing its input.
struct World
{
    World() : kit(graphics.root, nullptr)
    {
        char pattern[] = "/tmp/bench-pdf-XXXXXX";
        dir = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        factory.Attach(new YOMObjectFactoryImpl());
        serializer.Attach(new YOMPDFPdfwriterImpl(graphics.factory, 0));
        YDKPtr<YOSList> pages;
        g_oObjectFactory->CreateList(&pages);
        for (int p = 0; p < kPages; ++p)
        {
            YDKPtr<YOMObject> layer;
            factory->CreateLayer(nullptr, nullptr, &layer);
            // The first argument differs by page. The colour steps only the red byte: 0x20 + 19 *
            // 0x0A is 0xDE on the last page, so it never carries into the alpha byte.
            for (const std::vector<YOSPOINT>& walk :
                 benchstrokes::RandomWalks(unsigned(p + 1), kStrokes, kPoints, 20, kWidth - 200, 20, kHeight - 40))
                layer->AppendChild(benchstrokes::MakeStroke(factory, walk, 3, 0xFF203080u + uint32_t(p) * 0x0A0000u));
            for (int r = 0; r < 6; ++r)
            {
                YDKPtr<YOMObject> rectangle;
                // Every rectangle stays on the page: the last column ends at 60 + 5 * 200 + 150 =
                // 1210 of 1366, the lowest row at 80 + 4 * 100 + 90 = 570 of 768.
                const float x = 60.0f + r * 200, y = 80.0f + (p % 5) * 100;
                factory->CreateRectangle(nullptr, x, y, x + 150, y + 90, 0, 2, 0xFF000000u, 0,
                                         0xFF40A0E0u ^ uint32_t(r * 0x111111), 255, &rectangle);
                layer->AppendChild(rectangle);
            }
            YDKPtr<YOSList> layers;
            g_oObjectFactory->CreateList(&layers);
            layers->AddTail(layer);
            YDKPtr<YOMPage> page;
            factory->CreatePage(nullptr, kWidth, kHeight, 0xFFFFFFFFu, layers, &page);
            pages->AddTail(page);
            bitmaps.push_back(Render(page));
        }
        factory->CreateDocument(nullptr, pages, &document);
        document->FinishBuild();
        g_oObjectFactory->CreateList(&list);
        list->AddTail(static_cast<YOMObject*>(document.Get()));
        for (const std::vector<uint32_t>& pixels : bitmaps)
        {
            std::vector<uint8_t> bytes;
            // Drops the alpha byte and stores red first: 0xFF40A0E0 becomes 40 A0 E0. A page comes
            // to 1366 * 768 * 3 = 3,147,264 bytes.
            for (uint32_t p : pixels)
                bytes.insert(bytes.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            rgb.push_back(std::move(bytes));
        }
    }
    ~World()
    {
        list.Release();
        document.Release();
        serializer.Release();
        factory.Release();
        std::system(("rm -rf " + dir).c_str());
    }

    // The page as the export renders it: ARGB words on white.
    std::vector<uint32_t> Render(YOMObject* page)
    {
        // Zero-filled at full size, so a page whose surface or image can't be had comes back as
        // all zeros but still has the length both references count on.
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        YDKPtr<YGSGraphics> surface;
        YGSBitmapImage* image = nullptr;
        if (graphics.factory->CreateBitmapImage(kWidth, kHeight, &surface) && !surface.IsNull())
        {
            surface->SetAntialias(1);
            surface->FillRectangle(0, 0, kWidth, kHeight, 0xFFFFFFFFu);
            page->Draw(surface, 0);
            if (surface->GetImage(&image) && image != nullptr)
                image->GetPixelData(pixels.data());
        }
        return pixels;
    }
    std::string Path(const char* name) const { return dir + "/" + name; }

    // Must stay declared before `kit`, whose constructor takes `graphics.root`; members are built
    // in this order and destroyed in reverse.
    BenchGraphics graphics;
    YDKModule kit;
    std::string dir;
    YDKPtr<YOMObjectFactory> factory;
    YDKPtr<YOMSerializer> serializer;
    YDKPtr<YOMDocument> document;
    YDKPtr<YOSList> list;
    std::vector<std::vector<uint32_t>> bitmaps;
    std::vector<std::vector<uint8_t>> rgb;
};

// Built on the first call and kept until the program exits, so repeated runs of the benchmark
// share one set of pages.
World& TheWorld()
{
    static World world;
    return world;
}

bool Export(World& world)
{
    // Each turn saves to the same path, so from the second turn on there is an old file to
    // replace. Save's result of 0 counts as success.
    return world.serializer->Save(world.list, YDKFromUTF8(world.Path("lesson.pdf").c_str()).c_str(), 0, 0, nullptr,
                                  nullptr, 0) == 0;
}

bool Compress(World& world)
{
    bool ok = true;
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& pixels : world.rgb)
    {
        // `size` goes in as the buffer's capacity and comes out as the compressed length, so it is
        // set anew for each page. compressBound covers the worst case, so output room can't run
        // out.
        uLongf size = compressBound(uLong(pixels.size()));
        out.resize(size);
        // The call stands left of `&& ok` so that every page is still compressed after one has
        // failed.
        ok = compress2(out.data(), &size, pixels.data(), uLong(pixels.size()), Z_DEFAULT_COMPRESSION) == Z_OK && ok;
    }
    return ok;
}

bool CairoPdf(World& world)
{
    cairo_surface_t* pdf = cairo_pdf_surface_create(world.Path("cairo.pdf").c_str(), 792, 612);
    cairo_pdf_surface_restrict_to_version(pdf, CAIRO_PDF_VERSION_1_4);
    cairo_t* cr = cairo_create(pdf);
    // A Letter page on its side is 792 x 612 points; 18 points of margin left and right leave 756
    // for the width. The height then comes to about 425 points, which fits.
    const double scale = 756.0 / kWidth;
    for (const std::vector<uint32_t>& pixels : world.bitmaps)
    {
        // Cairo uses these pixels in place without copying them, so they must outlive the surface;
        // `world.bitmaps` does. RGB24 reads 32-bit words and ignores the top byte, so the ARGB
        // words fit with a stride of four bytes a pixel.
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels.data())), CAIRO_FORMAT_RGB24, kWidth,
            kHeight, kWidth * 4);
        // Without the save and restore, each page's shift and scale would add to those of the page
        // before.
        cairo_save(cr);
        cairo_translate(cr, 18, 18);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
        cairo_surface_destroy(image);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so it belongs inside the timed call and before
    // the status check. Cairo's errors stick to the surface, so this one check also catches
    // earlier ones.
    cairo_surface_finish(pdf);
    const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    return ok;
}

void BM_PdfExport(benchmark::State& state)
{
    World& world = TheWorld();
    typedef std::chrono::steady_clock Clock;
    // The order is fixed: index 0 is ours, 1 and 2 the references. The ratios and counters below
    // rely on it.
    bool (*const sides[3])(World&) = {Export, Compress, CairoPdf};
    double best[3] = {0, 0, 0};
    benchranges::Range ratios;
    int turn = 0;
    for (auto _ : state)
    {
        double seconds[3] = {0, 0, 0};
        for (int side = 0; side < 3; ++side)
        {
            // Rotates which side goes first: 0 1 2, then 1 2 0, then 2 0 1. Over six turns each
            // side runs twice in each place.
            const int which = (turn + side) % 3;
            const Clock::time_point start = Clock::now();
            if (!sides[which](world))
                state.SkipWithError("a side failed");
            seconds[which] = std::chrono::duration<double>(Clock::now() - start).count();
            // The first turn always sets the value, since the initial 0 would otherwise beat every
            // time.
            if (turn == 0 || seconds[which] < best[which])
                best[which] = seconds[which];
        }
        ratios.Add(seconds[0] / std::max(seconds[1], seconds[2]));
        ++turn;
    }
    state.counters["ours_ms"] = best[0] * 1000;
    state.counters["compress2_ms"] = best[1] * 1000;
    state.counters["cairo_pdf_ms"] = best[2] * 1000;
    // The fastest times may come from different turns, so this ratio need not equal that of any
    // single turn.
    const double slower = std::max(best[1], best[2]);
    state.counters["ratio"] = slower > 0 ? best[0] / slower : 0;
    benchranges::Put(state, "ratio", ratios);
}
} // namespace

// The iteration count is a multiple of three to keep the rotation even. The benchmark's own time
// covers all three sides together; the counters tell them apart.
BENCHMARK(BM_PdfExport)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_MAIN();
