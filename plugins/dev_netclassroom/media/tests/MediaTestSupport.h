// Pictures and measures shared by the media tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace mediatest
{
// Colour bars over the top half, a grey ramp and a checker below.
inline std::vector<uint32_t> TestCard(int w, int h)
{
    static const uint32_t bars[] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                    0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uint32_t p;
            if (y < h / 2)
                p = bars[x * 8 / w];
            else if (y < 3 * h / 4)
            {
                const uint32_t g = uint32_t(x * 255 / (w > 1 ? w - 1 : 1));
                p = 0xFF000000u | (g << 16) | (g << 8) | g;
            }
            else
                p = ((x / 8 + y / 8) % 2) != 0 ? 0xFFE0E0E0u : 0xFF202020u;
            px[size_t(y) * w + x] = p;
        }
    return px;
}

// Luma PSNR of two planes of w x h with their strides. Built optimised even
// in a debug tree: the media tests compare every frame they get, and
// unoptimised this loop was a tenth of their time.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O2")))
#endif
inline double LumaPsnr(const uint8_t* a, int aStride, const uint8_t* b, int bStride, int w, int h)
{
    uint64_t sum = 0;
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* p = a + size_t(y) * size_t(aStride);
        const uint8_t* q = b + size_t(y) * size_t(bStride);
        uint64_t row = 0;
        for (int x = 0; x < w; ++x)
        {
            const int d = int(p[x]) - int(q[x]);
            row += uint32_t(d * d);
        }
        sum += row;
    }
    const double mse = double(sum) / (double(w) * h);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}
} // namespace mediatest
