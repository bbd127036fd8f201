// The reduction as written down, with no tables: the reference copy the
// scaler's tests and benchmark compare with.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mediatest
{
// Positions in 1/256 pixels, weights per source row and column, sums
// divided by the weight total.
inline std::vector<uint32_t> Formula(const std::vector<uint32_t>& src, int w1, int h1, int w2, int h2)
{
    std::vector<uint32_t> dst(size_t(w2) * h2);
    if (w1 == 2 * w2 && h1 == 2 * h2)
    {
        // The remainder of each division by 4 moves on to the next pixel, also across row ends, so
        // results depend on where a call starts. Values 1, 2, 3 and 4 add up to 10, which gives 2
        // and carries 2. At most 3 + 4 * 255 = 1023 is reached, and that still gives 255.
        uint32_t carry[3] = {0, 0, 0};
        for (int y = 0; y < h2; ++y)
            for (int x = 0; x < w2; ++x)
            {
                uint32_t out = 0;
                for (int channel = 0; channel < 3; ++channel)
                {
                    uint32_t v = carry[channel];
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            v += (src[size_t(2 * y + dy) * w1 + 2 * x + dx] >> (8 * channel)) & 0xFF;
                    out |= (v >> 2) << (8 * channel);
                    carry[channel] = v & 3;
                }
                dst[size_t(y) * w2 + x] = out;
            }
        return dst;
    }
    // Bounds the largest weighted sum against 32 bits; 0.6931472 is ln 2, so shift is the number
    // of bits to take off each weight. Reducing 16 to 1 both ways gives 17 * 17 / 256 = 1.13,
    // hence a shift of 1.
    const double total = double(w1 / w2 + 1) * double(h1 / h2 + 1) * 256.0 * 256.0 * 256.0 / 4294967040.0;
    int shift = 0;
    if (total > 1)
        shift = std::min(15, int(std::ceil(std::log(total) / 0.6931472)));
    const float fw = 256.0f * float(w1) / float(w2), fh = 256.0f * float(h1) / float(h2);
    for (int y = 0; y < h2; ++y)
    {
        const int ya = int(float(y) * fh);
        const int yb = std::min(int(float(y + 1) * fh), 256 * h1 - 1);
        const int yc = ya >> 8, yd = yb >> 8;
        for (int x = 0; x < w2; ++x)
        {
            const int xa = int(float(x) * fw);
            // From 3 columns to 2, fw is 384. Pixel 0 spans 0 to 384 and weighs columns 0 and 1
            // with 256 and 128. Pixel 1 spans 384 to 767 and weighs columns 1 and 2 with 128 and
            // 255; without the limit it would end at 768 and read column 3.
            const int xb = std::min(int(float(x + 1) * fw), 256 * w1 - 1);
            const int xc = xa >> 8, xd = xb >> 8;
            uint32_t sum[3] = {0, 0, 0}, weights = 0;
            for (int r = yc; r <= yd; ++r)
            {
                const uint32_t rw = yc == yd ? 256 : r == yc ? 256 - (ya & 255) : r == yd ? (yb & 255) : 256;
                for (int c = xc; c <= xd; ++c)
                {
                    const uint32_t cw = xc == xd ? 256 : c == xc ? 256 - (xa & 255) : c == xd ? (xb & 255) : 256;
                    const uint32_t w = (cw * rw) >> shift;
                    weights += w;
                    for (int channel = 0; channel < 3; ++channel)
                        sum[channel] += w * ((src[size_t(r) * w1 + c] >> (8 * channel)) & 0xFF);
                }
            }
            dst[size_t(y) * w2 + x] = ((sum[2] / weights) << 16) | ((sum[1] / weights) << 8) | (sum[0] / weights);
        }
    }
    return dst;
}

} // namespace mediatest
