// Any bytes as a camera frame: a header picks the format (byte 0, of the
// five), the granted width and height (up to 4096 each), the bytes per line,
// the bytes used and the mapped length (never beyond the bytes there are);
// the rest is the frame. A converter converts whole or drops, and a 4:2:2
// frame sampled onto a screen is sampled whole or not at all: neither reads
// or writes beyond its buffers.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzCore.h"
#include "YDCFrameConversion.h"
#include "YDKGlobals.h"
#include "YGSModuleImpl.h"

namespace
{
uint32_t Word(const uint8_t* data, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = value << 8 | data[i];
    return value;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static YGSModuleImpl* graphics = [] {
        yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("doccam_frame");
        YGSModuleImpl* module = new YGSModuleImpl(core.Root());
        if (!module->Initialize())
            std::abort();
        if (g_oGraphicsFactory.IsNull())
            core.Root()->GetInterface(IID_YGSGraphicsFactory, g_oGraphicsFactory.Receive());
        std::atexit([] { g_oGraphicsFactory.Release(); });
        return module;
    }();
    (void)graphics;
    constexpr size_t kHeader = 15;
    if (size < kHeader)
        return 0;
    const uint32_t format = YDC_PREFERRED_FORMATS[data[0] % 5];
    const YDC_FRAME_LAYOUT layout = {Word(data + 1, 2) % 4097, Word(data + 3, 2) % 4097, Word(data + 5, 2)};
    const size_t frameBytes = size - kHeader;
    const size_t used = Word(data + 7, 4);
    const size_t mapped = Word(data + 11, 4) % (frameBytes + 1);
    // The frame in a buffer of exactly the mapped length, the picture in
    // one of exactly width x height words.
    std::vector<uint8_t> frame(data + kHeader, data + kHeader + mapped);
    std::vector<uint32_t> pixels(size_t(layout.width) * layout.height);
    const bool converted =
        YDCConverterFor(format)(frame.data(), used, frame.size(), layout, pixels.empty() ? nullptr : pixels.data());
    const size_t row = YDCRowBytes(format, layout.width);
    const size_t stride = layout.bytesPerLine > row ? layout.bytesPerLine : row;
    const size_t available = used < frame.size() ? used : frame.size();
    const bool holds = row != 0 && layout.height > 0 && uint64_t(layout.height - 1) * stride + row <= available;
    if (format == YDC_PREFERRED_FORMATS[3] || format == YDC_PREFERRED_FORMATS[4])
    {
        // A 4:2:2 frame sampled onto a part of a screen at the scale and
        // quarter turn the format byte picks, from outside the frame's
        // corner: sampled exactly when the frame holds every row.
        const uint32_t pick = data[0] / 5;
        const double k = 0.25 + 0.5 * (pick % 8);
        const YDC_FRAME_SAMPLING sampling = (pick / 8) % 2 != 0
                                                ? YDC_FRAME_SAMPLING{0, k, -3, -k, 0, layout.height + 5.0}
                                                : YDC_FRAME_SAMPLING{k, 0, -3, 0, k, -2};
        std::vector<uint32_t> screen(64 * 48);
        if (YDCSamplePacked422Frame(format, frame.data(), available, layout, sampling, 64, 48, screen.data(), 64) !=
            holds)
            std::abort();
    }
    if (!converted)
        return 0;
    if (pixels.empty())
        std::abort();
    // A raw frame converted only when its bytes hold every row.
    if (row != 0 && !holds)
        std::abort();
    return 0;
}
