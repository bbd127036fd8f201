// The drawing service and image loading against cairo and gdk-pixbuf doing
// the same in the same run:
//   Stroke   one polyline of 50 points, width 3, round caps and joins;
//   Repaint  a 1920 x 1080 off-screen page of 5,000 such strokes;
//   Segment  the newest segment only, clipped to its grown bounds, on that page;
//   LoadPng  a 1920 x 1080 PNG from memory;
//   Text     one line of 40 characters, against Pango laying out and showing
//            it on the same kind of surface;
//   Replay   a recording of 1,000 shapes drawn as a vector image, against the
//            same calls made directly;
//   Translucent  a 1000 x 1000 image at opacity 128, against it opaque.
// Antialiasing is off on both sides (the drawing service's starting state).
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "BenchGraphics.h"
#include "YDKPtr.h"
#include "YGSModuleImpl.h"
#include "YOSCore.h"

namespace
{
constexpr int kPageWidth = 1920;
constexpr int kPageHeight = 1080;
// Every stroke has exactly this many points. The stroke helpers find the tail of a stroke by
// subtracting from it, so the two must stay in step.
constexpr int kPoints = 50;
constexpr int kStrokes = 5000;
// Alpha is the top byte, then red, green and blue: opaque, 0x20, 0x30, 0x80. The cairo and Pango
// sides spell out the same three values.
constexpr uint32_t kInk = 0xFF203080;

// Random walks across the page, the same for both sides.
const std::vector<std::vector<YOSPOINT>>& Strokes()
{
    static const std::vector<std::vector<YOSPOINT>> strokes = [] {
        // The fixed seed gives the same strokes in each run, and the static keeps one copy for all
        // the benchmarks.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(0, kPageWidth), y(0, kPageHeight), step(-9, 9);
        std::vector<std::vector<YOSPOINT>> all(kStrokes);
        for (auto& stroke : all)
        {
            YOSPOINT p{x(random), y(random)};
            for (int i = 0; i < kPoints; ++i)
            {
                // The point is stored before the step, so the walk begins at a position on the
                // page. Steps of up to 9 each way are not held to the page, so a stroke may run
                // off its edge.
                stroke.push_back(p);
                p.x += step(random);
                p.y += step(random);
            }
        }
        return all;
    }();
    return strokes;
}


// Made on first use and then shared, so creating the service is not repeated for each benchmark.
BenchGraphics& Service()
{
    static BenchGraphics graphics;
    return graphics;
}

YDKPtr<YGSOffScreenGraphics> Page()
{
    YDKPtr<YGSOffScreenGraphics> page;
    Service().factory->CreateOffScreenGraphics(kPageWidth, kPageHeight, &page);
    return page;
}

// Draws the last count points of a stroke. With count 2 the offset is 48, which leaves points 48
// and 49, the newest segment. The count must not exceed kPoints.
void OurStroke(YGSGraphics* page, const std::vector<YOSPOINT>& stroke, uint32_t count = kPoints)
{
    page->DrawLines(stroke.data() + (kPoints - count), count, kInk, 3, YGS_LINE_STYLE_SOLID,
                    YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_JOIN_STYLE_ROUND);
}

struct CairoPage
{
    CairoPage()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPageWidth, kPageHeight);
        cr = cairo_create(surface);
        // Antialiasing belongs to the context, not the surface, so setting it once here covers all
        // that is drawn through cr.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    }
    ~CairoPage()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
};

// Takes the same tail of the stroke as OurStroke and sets the source, width, caps and joins on
// each call, since the drawing service is given them with each call too.
void CairoStroke(cairo_t* cr, const std::vector<YOSPOINT>& stroke, int count = kPoints)
{
    cairo_set_source_rgba(cr, 0x20 / 255.0, 0x30 / 255.0, 0x80 / 255.0, 1.0);
    cairo_set_line_width(cr, 3);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const YOSPOINT* points = stroke.data() + (kPoints - count);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    // cairo_stroke also clears the path, so the next stroke starts with an empty one.
    cairo_stroke(cr);
}

void BM_StrokeOurs(benchmark::State& state)
{
    YDKPtr<YGSOffScreenGraphics> page = Page();
    size_t i = 0;
    // The index wraps after 5,000, so a long run goes through the strokes again and does not read
    // past the end.
    for (auto _ : state)
        OurStroke(page, Strokes()[i++ % kStrokes]);
}

void BM_StrokeCairo(benchmark::State& state)
{
    CairoPage page;
    size_t i = 0;
    for (auto _ : state)
        CairoStroke(page.cr, Strokes()[i++ % kStrokes]);
}

void BM_RepaintOurs(benchmark::State& state)
{
    YDKPtr<YGSOffScreenGraphics> page = Page();
    for (auto _ : state)
    {
        // The page is filled with white in each pass, so every repaint starts from the same state
        // and pays for the background as well.
        page->FillRectangle(0, 0, kPageWidth, kPageHeight, 0xFFFFFFFF);
        for (const auto& stroke : Strokes())
            OurStroke(page, stroke);
        benchmark::DoNotOptimize(page->GetPixelData());
    }
}

void BM_RepaintCairo(benchmark::State& state)
{
    CairoPage page;
    for (auto _ : state)
    {
        cairo_set_source_rgb(page.cr, 1, 1, 1);
        cairo_paint(page.cr);
        for (const auto& stroke : Strokes())
            CairoStroke(page.cr, stroke);
        // cairo asks for a flush before the pixels are read directly, so that pending drawing has
        // reached memory.
        cairo_surface_flush(page.surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(page.surface));
    }
}

// The box of the stroke's last segment grown by the line width.
YOSRECT SegmentBounds(const std::vector<YOSPOINT>& stroke)
{
    // The edges are rounded outwards to whole pixels. For points (100.2, 50.7) and (104.9, 47.1)
    // the box is 97, 44, 108, 54. A line of width 3 reaches 1.5 to each side, so a margin of 3
    // covers the round caps.
    const YOSPOINT a = stroke[kPoints - 2], b = stroke[kPoints - 1];
    return YOSRECT{std::floor(std::min(a.x, b.x) - 3), std::floor(std::min(a.y, b.y) - 3),
                   std::ceil(std::max(a.x, b.x) + 3), std::ceil(std::max(a.y, b.y) + 3)};
}

void BM_SegmentOurs(benchmark::State& state)
{
    // The page gets all 5,000 strokes before the clock starts, so the segment is drawn onto a full
    // page.
    YDKPtr<YGSOffScreenGraphics> page = Page();
    for (const auto& stroke : Strokes())
        OurStroke(page, stroke);
    YDKPtr<YOSGeometryFactory> geometry;
    Service().root->GetInterface(&geometry);
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& stroke = Strokes()[i++ % kStrokes];
        const YOSRECT box = SegmentBounds(stroke);
        // A new clip shape is made in each pass, so its cost is part of the measured time.
        YDKPtr<YOSRectShape> clip;
        geometry->CreateRectShape(box.left, box.top, box.right, box.bottom, nullptr, &clip);
        page->SetClip(clip, 0, YGS_CLIP_REPLACE);
        OurStroke(page, stroke, 2);
        page->SetClip(nullptr, 0, YGS_CLIP_REPLACE);
    }
}

void BM_SegmentCairo(benchmark::State& state)
{
    CairoPage page;
    for (const auto& stroke : Strokes())
        CairoStroke(page.cr, stroke);
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& stroke = Strokes()[i++ % kStrokes];
        const YOSRECT box = SegmentBounds(stroke);
        // cairo_clip can only shrink the clip region. Without the save and restore, each box would
        // be cut with the ones before it, and soon nothing would be drawn.
        cairo_save(page.cr);
        // cairo takes a width and a height where the box holds right and bottom edges, so 97 to
        // 108 becomes 11.
        cairo_rectangle(page.cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
        cairo_clip(page.cr);
        CairoStroke(page.cr, stroke, 2);
        cairo_restore(page.cr);
    }
}

// A 1920 x 1080 photo-like PNG: gradients with a little noise.
const std::string& PngBytes()
{
    static const std::string png = [] {
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kPageWidth, kPageHeight);
        std::mt19937 random(11);
        // Rows are reached through the stride, since a pixbuf may pad them beyond 1920 x 4 = 7,680
        // bytes.
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        for (int y = 0; y < kPageHeight; ++y)
            for (int x = 0; x < kPageWidth; ++x)
            {
                guchar* p = pixels + y * stride + x * 4;
                const int noise = static_cast<int>(random() % 8);
                // The mask lets the noise wrap round near the right edge: at x = 1919 the gradient
                // is 254, and noise of 7 gives 261, stored as 5.
                p[0] = static_cast<guchar>((x * 255 / kPageWidth + noise) & 0xFF);
                p[1] = static_cast<guchar>((y * 255 / kPageHeight + noise) & 0xFF);
                p[2] = static_cast<guchar>(((x + y) / 16 + noise) & 0xFF);
                p[3] = 255;
            }
        gchar* bytes = nullptr;
        gsize size = 0;
        gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, "png", nullptr, nullptr);
        // The size is passed because PNG data contains zero bytes, which would end a plain C
        // string early. The string copies the data, so the buffer can be freed.
        std::string result(bytes, size);
        g_free(bytes);
        g_object_unref(pixbuf);
        return result;
    }();
    return png;
}

void BM_LoadPngOurs(benchmark::State& state)
{
    YDKPtr<YOSIOFactory> streams;
    Service().root->GetInterface(&streams);
    YDKPtr<YOSIO> stream;
    streams->CreateMemoryIO(&stream);
    stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
    uint32_t written = 0;
    stream->Write(PngBytes().data(), 1, static_cast<uint32_t>(PngBytes().size()), &written);
    for (auto _ : state)
    {
        // The write left the position at the end of the data, and each load moves it again, so it
        // goes back to the start before every pass.
        stream->SetPosition(0);
        YDKPtr<YGSBitmapImage> image;
        Service().factory->LoadImage(stream, L"image/png", &image);
        // A failed load is reported as an error, so it cannot pass for a very fast one.
        if (image.IsNull())
            state.SkipWithError("the PNG did not load");
    }
}

void BM_LoadPngPixbuf(benchmark::State& state)
{
    const std::string& png = PngBytes();
    for (auto _ : state)
    {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
        // The loader has to be closed before its last reference goes. The pixbuf it returns still
        // belongs to it, so that is looked at before the unref.
        gdk_pixbuf_loader_close(loader, nullptr);
        benchmark::DoNotOptimize(gdk_pixbuf_loader_get_pixbuf(loader));
        g_object_unref(loader);
    }
}
// Both strings hold the same 40 ASCII characters, wide for the drawing service and UTF-8 for
// Pango.
constexpr const wchar_t* kLine = L"The quick brown fox jumps over a lazy do";
constexpr const char* kLineUtf8 = "The quick brown fox jumps over a lazy do";

void BM_TextOurs(benchmark::State& state)
{
    YDKPtr<YGSOffScreenGraphics> page;
    Service().factory->CreateOffScreenGraphics(600, 60, &page);
    for (auto _ : state)
        page->DrawText(kLine, 10, 10, 590, 50, L"DejaVu Sans", 16, 0, 0, 0, kInk);
}

void BM_TextPango(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 60);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 16");
    for (auto _ : state)
    {
        // A layout keeps its computed lines, so reusing one would measure only the showing. A new
        // one in each pass includes the laying out.
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_font_description(layout, font);
        // Pango counts in units of 1/PANGO_SCALE. The 580 matches the width of the box from 10 to
        // 590 on the other side.
        pango_layout_set_width(layout, 580 * PANGO_SCALE);
        pango_layout_set_text(layout, kLineUtf8, -1);
        cairo_set_source_rgba(cr, 0x20 / 255.0, 0x30 / 255.0, 0x80 / 255.0, 1.0);
        cairo_move_to(cr, 10, 10);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
    pango_font_description_free(font);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

constexpr int kShapes = 1000;

// Rectangles, ellipses and short polylines across the page, the same for
// both sides.
void Shapes(YGSGraphics* g)
{
    // The generator is seeded afresh in each call, so the recording and every direct pass make
    // exactly the same calls.
    std::mt19937 random(5);
    // Positions stop 60 short of the right and bottom edges and sizes stay within 60, so the
    // shapes do not leave the page.
    std::uniform_real_distribution<float> x(0, kPageWidth - 60), y(0, kPageHeight - 60), size(5, 60);
    for (int i = 0; i < kShapes; ++i)
    {
        const float left = x(random), top = y(random), w = size(random), h = size(random);
        // The kinds take turns: 334 rectangles, 333 ellipses and 333 polylines.
        switch (i % 3)
        {
        case 0:
            // The OR sets the alpha byte to 255 whatever the random number holds, so the shape is
            // opaque.
            g->FillRectangle(left, top, left + w, top + h, 0xFF000000 | static_cast<uint32_t>(random()));
            break;
        case 1:
            g->FillEllipse(left, top, left + w, top + h, 0xFF000000 | static_cast<uint32_t>(random()));
            break;
        default:
        {
            const YOSPOINT points[] = {{left, top}, {left + w, top + h / 2}, {left, top + h}};
            g->DrawLines(points, 3, kInk, 3, YGS_LINE_STYLE_SOLID, YGS_LINE_CAP_STYLE_ROUND,
                         YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_JOIN_STYLE_ROUND);
            break;
        }
        }
    }
}

void BM_ReplayOurs(benchmark::State& state)
{
    YDKPtr<YGSOffScreenGraphics> page = Page();
    YDKPtr<YGSGraphics> recording;
    Service().factory->CreateGroupGraphics(kPageWidth, kPageHeight, &recording);
    // The shapes are recorded once, before the clock starts, so the loop measures the replay
    // alone.
    Shapes(recording);
    YDKPtr<YGSImage> image;
    recording->QueryInterface(IID_YGSVectorImage, image.Receive());
    for (auto _ : state)
    {
        page->DrawImage(image, 0, 0);
        benchmark::DoNotOptimize(page->GetPixelData());
    }
}

void BM_ReplayDirect(benchmark::State& state)
{
    YDKPtr<YGSOffScreenGraphics> page = Page();
    for (auto _ : state)
    {
        Shapes(page);
        benchmark::DoNotOptimize(page->GetPixelData());
    }
}

YDKPtr<YGSBitmapImage> Photo()
{
    std::vector<uint8_t> pixels(1000 * 1000 * 4);
    std::mt19937 random(13);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // i counts bytes, so i / 4 is the pixel, and its remainder by 1000 the column. Dividing i
        // by 4000 bytes a row gives the row. Both are divided by 4 to fit a byte: column 500 gives
        // 125, and the highest value is 249.
        pixels[i] = static_cast<uint8_t>(i / 4 % 1000 / 4);
        pixels[i + 1] = static_cast<uint8_t>(i / 4000 / 4);
        pixels[i + 2] = static_cast<uint8_t>(random() % 64);
        // The image itself is opaque, so any blending in the translucent case comes from the
        // opacity set on the page.
        pixels[i + 3] = 255;
    }
    YDKPtr<YGSBitmapImage> image;
    Service().factory->CreateBitmapImageFromData(1000, 1000, pixels.data(), &image);
    return image;
}

// Both cases run the same code and differ in one value, so the gap between their times is the cost
// of the opacity.
void DrawPhoto(benchmark::State& state, uint8_t opacity)
{
    YDKPtr<YGSOffScreenGraphics> page = Page();
    YDKPtr<YGSBitmapImage> image = Photo();
    page->SetOpacity(opacity);
    for (auto _ : state)
    {
        // At (100, 40) the image ends at 1100 and 1040, inside the page, so all of its pixels are
        // drawn.
        page->DrawImage(image, 100, 40);
        benchmark::DoNotOptimize(page->GetPixelData());
    }
}

void BM_TranslucentImage(benchmark::State& state)
{
    DrawPhoto(state, 128);
}

void BM_OpaqueImage(benchmark::State& state)
{
    DrawPhoto(state, 255);
}
} // namespace

// The two sides of a comparison are registered next to each other and in the same unit, so their
// lines in the report can be compared directly.
BENCHMARK(BM_StrokeOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeCairo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentCairo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPngOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPngPixbuf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextPango)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslucentImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpaqueImage)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
