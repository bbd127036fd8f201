// Document camera frames: (a) one 2048 x 1536 YUYV frame to 32-bit pixels
// by the table converter, against a plain floating-point BT.601 loop over
// the same frame (goal: at most as long); (b) one motion-JPEG frame of that
// size through the graphics plug-in's loader, against gdk-pixbuf decoding
// the same bytes directly (goal: at most 1.2 times), each in the same run.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BenchGraphics.h"
#include "BenchRatio.h"
#include "YDCFrameConversion.h"
#include "YDKModule.h"

namespace
{
// The width must stay even, since YUYV packs two pixels into four bytes. One frame is 2048 * 1536
// * 2 = 6,291,456 bytes of YUYV, and twice that as 32-bit pixels.
constexpr uint32_t kWidth = 2048;
constexpr uint32_t kHeight = 1536;

std::vector<uint8_t> YuyvFrame()
{
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 2);
    // A row is 4096 bytes, a multiple of 256, so i * 7 alone would give the same row all the way
    // down; i / 4096 adds the row number. The values also leave video range, so the reference has
    // to clamp.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t((i * 7 + i / 4096) & 0xFF);
    return frame;
}

// The reference: BT.601 on video-range input, in floating point per pixel.
void FloatingPoint(const std::vector<uint8_t>& frame, std::vector<uint32_t>& out)
{
    auto clamp = [](double v) { return uint32_t(std::min(255.0, std::max(0.0, v))); };
    const uint8_t* p = frame.data();
    for (size_t i = 0; i < out.size(); i += 2, p += 4)
    {
        // Both pixels of a pair share these two chroma bytes. The factor 255 is already inside the
        // colour coefficients below (1.402 * 255 = 357.51). With chroma at 128, luma 16 gives
        // 0xFF000000 and luma 235 gives 0xFFFFFFFF.
        const double u = (p[1] - 128) / 224.0, v = (p[3] - 128) / 224.0;
        for (int k = 0; k < 2; ++k)
        {
            const double y = (p[k * 2] - 16) / 219.0 * 255.0;
            out[i + k] = 0xFF000000u | clamp(y + 357.51 * v) << 16 | clamp(y - 87.755 * u - 182.105 * v) << 8 |
                         clamp(y + 451.86 * u);
        }
    }
}

std::string JpegFrame()
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, int(kWidth), int(kHeight));
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            // Rows may be padded, so the address goes by the stride. x / 8 and y / 6 both run from
            // 0 to 255 over the frame, and x ^ y adds fine detail.
            guchar* q = pixels + y * stride + x * 3;
            q[0] = guchar(x / 8);
            q[1] = guchar(y / 6);
            q[2] = guchar((x ^ y) & 0xFF);
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "85", nullptr);
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

void BM_YuyvTablesAgainstFloatingPoint(benchmark::State& state)
{
    const std::vector<uint8_t> frame = YuyvFrame();
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    const YDC_FRAME_LAYOUT layout = {kWidth, kHeight, 0};
    RunRatio(
        state,
        [&] {
            const bool done = YDCConvertYuyvFrame(frame.data(), frame.size(), frame.size(), layout, out.data());
            benchmark::DoNotOptimize(out.data());
            return done;
        },
        [&] {
            FloatingPoint(frame, out);
            benchmark::DoNotOptimize(out.data());
            return true;
        });
}
BENCHMARK(BM_YuyvTablesAgainstFloatingPoint)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_JpegThroughTheLoaderAgainstGdkPixbuf(benchmark::State& state)
{
    // Static, so that they are built once even if the library calls this function again.
    static BenchGraphics graphics;
    static YDKModule kit(graphics.root, nullptr);
    if (g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory = graphics.factory;
    const std::string jpeg = JpegFrame();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(jpeg.data());
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    const YDC_FRAME_LAYOUT layout = {kWidth, kHeight, 0};
    RunRatio(
        state, [&] { return YDCDecodeJpegFrame(bytes, jpeg.size(), jpeg.size(), layout, out.data()); },
        [&] {
            // A loader decodes one image, so each turn needs a new one. Closing it marks the end
            // of the data; the pixbuf it returns belongs to the loader, so one unref is enough.
            GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
            const bool written = gdk_pixbuf_loader_write(loader, bytes, jpeg.size(), nullptr) &&
                                 gdk_pixbuf_loader_close(loader, nullptr);
            const bool ok = written && gdk_pixbuf_loader_get_pixbuf(loader) != nullptr;
            g_object_unref(loader);
            return ok;
        });
}
BENCHMARK(BM_JpegThroughTheLoaderAgainstGdkPixbuf)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

BENCHMARK_MAIN();
