// The portable conversion, the processor probe and the path choice.
#include "YMSColorConvert.h"

#include <cpuid.h>

#include <atomic>
#include <cstring>

namespace yms_convert
{
void LumaRow(const uint8_t* src, uint8_t* y, int width)
{
    // Bytes 0 to 2 of a pixel are weighted and the fourth is skipped. 4224 is 16 * 256 + 128: the
    // offset of 16 plus half a unit for rounding. Black gives 16; white gives (220 * 255 + 4224)
    // >> 8 = 235, so no clamp is needed.
    for (int i = 0; i < width; ++i, src += 4)
        y[i] = static_cast<uint8_t>((66 * src[2] + 129 * src[1] + 25 * src[0] + 4224) >> 8);
}

namespace
{
// Each set of weights sums to 0, so any grey gives exactly 128. 32896 is 128 * 256 + 128, which
// keeps the sum positive before the shift; results stay within 16 to 240.
inline void Chroma(int b, int g, int r, uint8_t* u, uint8_t* v)
{
    *u = static_cast<uint8_t>((112 * b - 74 * g - 38 * r + 32896) >> 8);
    *v = static_cast<uint8_t>((112 * r - 94 * g - 18 * b + 32896) >> 8);
}
} // namespace

// Writes (width + 1) / 2 samples to each plane. Both row pointers may be the same, which is how an
// unpaired last row is handled.
void ChromaRow(const uint8_t* src0, const uint8_t* src1, uint8_t* u, uint8_t* v, int width)
{
    int i = 0;
    for (; i + 1 < width; i += 2, src0 += 8, src1 += 8)
        Chroma((src0[0] + src0[4] + src1[0] + src1[4]) >> 2, (src0[1] + src0[5] + src1[1] + src1[5]) >> 2,
               (src0[2] + src0[6] + src1[2] + src1[6]) >> 2, u++, v++);
    // An odd width leaves one column, averaged over its two pixels only; width 5 gives two full
    // blocks and this one.
    if (i < width)
        Chroma((src0[0] + src1[0]) >> 1, (src0[1] + src1[1]) >> 1, (src0[2] + src1[2]) >> 1, u, v);
}
} // namespace yms_convert

namespace
{
YMSCpuFeatures Probe()
{
    YMSCpuFeatures features;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) == 0)
        return features;
    // The 12 name bytes come in the register order b, d, c; the 13th byte stays zero and ends the
    // string.
    char vendor[13] = {};
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    features.vendor = vendor;
    // Here a still holds the highest basic leaf from the first call; the call for leaf 1 then
    // overwrites it.
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d) != 0)
    {
        features.mmx = (d >> 23) & 1;
        features.sse = (d >> 25) & 1;
        features.sse2 = (d >> 26) & 1;
        features.sse3 = c & 1;
        features.ssse3 = (c >> 9) & 1;
        features.sse41 = (c >> 19) & 1;
        features.sse42 = (c >> 20) & 1;
        // These are the base fields only; the extended family and model bits are not merged in.
        // For a = 0x906EA they give stepping 10, model 14, family 6.
        features.stepping = a & 0xF;
        features.model = (a >> 4) & 0xF;
        features.family = (a >> 8) & 0xF;
    }
    // The brand text needs all three leaves up to 0x80000004, 16 bytes each, so the highest
    // extended leaf is checked first.
    if (__get_cpuid(0x80000000, &a, &b, &c, &d) != 0 && a >= 0x80000004)
    {
        char brand[49] = {};
        for (unsigned leaf = 0; leaf < 3; ++leaf)
        {
            __get_cpuid(0x80000002 + leaf, &a, &b, &c, &d);
            std::memcpy(brand + leaf * 16, &a, 4);
            std::memcpy(brand + leaf * 16 + 4, &b, 4);
            std::memcpy(brand + leaf * 16 + 8, &c, 4);
            std::memcpy(brand + leaf * 16 + 12, &d, 4);
        }
        features.brand = brand;
    }
    return features;
}

const YMSCpuFeatures g_features = Probe();
std::atomic<YMSConversionPaths> g_paths{YMSConversionPaths::kAuto};
} // namespace

const YMSCpuFeatures& YMSGetCpuFeatures()
{
    return g_features;
}

void YMSSetConversionPaths(YMSConversionPaths paths)
{
    g_paths.store(paths);
}

bool YMSHasConversionPath(YMSConversionPaths paths)
{
    switch (paths)
    {
    case YMSConversionPaths::kSse2: return g_features.sse2;
    // Both flags are required because ConvertToI420 takes the SSSE3 path only when SSE2 is present
    // too.
    case YMSConversionPaths::kSsse3: return g_features.sse2 && g_features.ssse3;
    default: return true;
    }
}

int ConvertToI420(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int width, int height, int srcRowBytes,
                  int yStride, int uvStride)
{
    if (src == nullptr || y == nullptr || u == nullptr || v == nullptr || width <= 0 || height == 0)
        return -1;
    // A negative height means the rows are stored bottom-up. With height -4 and 100 bytes a row,
    // src moves on by 300 and the step becomes -100, so the output still starts with the top row.
    if (height < 0)
    {
        height = -height;
        src += static_cast<ptrdiff_t>(height - 1) * srcRowBytes;
        srcRowBytes = -srcRowBytes;
    }
    // Loaded once, so one picture never mixes paths; a change made meanwhile counts from a later
    // call.
    const YMSConversionPaths paths = g_paths.load(std::memory_order_relaxed);
    const bool sse2 = g_features.sse2 && paths != YMSConversionPaths::kPortable;
    // A requested path the processor lacks is not an error: the choice drops to SSE2 or to the
    // portable rows.
    const bool ssse3 = sse2 && g_features.ssse3 &&
                       (paths == YMSConversionPaths::kAuto || paths == YMSConversionPaths::kSsse3);
    // LumaRowSsse3 steps back 16 pixels from the row's end, so a narrower row would be read and
    // written before its start.
    if (ssse3 && width >= 16)
    {
        yms_convert::ConvertSsse3(src, y, u, v, width, height, srcRowBytes, yStride, uvStride);
        return 0;
    }
    if (sse2)
    {
        yms_convert::ConvertSse2(src, y, u, v, width, height, srcRowBytes, yStride, uvStride);
        return 0;
    }
    for (int row = 0; row < height; row += 2)
    {
        const uint8_t* upper = src + static_cast<ptrdiff_t>(row) * srcRowBytes;
        // With an odd height the last row is paired with itself, so nothing is read past the
        // picture.
        const uint8_t* lower = row + 1 < height ? upper + srcRowBytes : upper;
        yms_convert::ChromaRow(upper, lower, u + static_cast<ptrdiff_t>(row / 2) * uvStride,
                               v + static_cast<ptrdiff_t>(row / 2) * uvStride, width);
        yms_convert::LumaRow(upper, y + static_cast<ptrdiff_t>(row) * yStride, width);
        if (row + 1 < height)
            yms_convert::LumaRow(lower, y + static_cast<ptrdiff_t>(row + 1) * yStride, width);
    }
    return 0;
}

int ConvertRectToI420(const uint8_t* src, uint8_t* yPlane, uint8_t* uPlane, uint8_t* vPlane, int x, int y, int width,
                      int height, int srcRowBytes, int yStride, int uvStride)
{
    if (src == nullptr || yPlane == nullptr || uPlane == nullptr || vPlane == nullptr)
        return -1;
    // Rounding down to even puts the corner on a chroma sample, which covers 2 x 2 pixels.
    x &= ~1;
    y &= ~1;
    // y is even, so the division is exact: y = 6, x = 4 and a stride of 100 give 300 + 2.
    const ptrdiff_t chroma = static_cast<ptrdiff_t>(y) * uvStride / 2 + x / 2;
    return ConvertToI420(src + static_cast<ptrdiff_t>(y) * srcRowBytes + 4 * x,
                         yPlane + static_cast<ptrdiff_t>(y) * yStride + x, uPlane + chroma, vPlane + chroma, width,
                         height, srcRowBytes, yStride, uvStride);
}
