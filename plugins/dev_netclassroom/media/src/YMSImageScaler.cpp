// Area-averaging reduction. The general path is the exact integer formula,
// computed from per-call column tables.
#include "YMSImageScaler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// One output row of the exact half over [x0, x1), the carry running on.
inline void HalfRow(const uint32_t* upper, const uint32_t* lower, uint32_t* out, int x0, int x1, uint32_t& carryRB,
                    uint32_t& carryG)
{
    for (int x = x0; x < x1; ++x)
    {
        const uint32_t a = upper[2 * x], b = upper[2 * x + 1], c = lower[2 * x], d = lower[2 * x + 1];
        const uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) + (d & 0x00FF00FF) + carryRB;
        const uint32_t g = (a & 0x0000FF00) + (b & 0x0000FF00) + (c & 0x0000FF00) + (d & 0x0000FF00) + carryG;
        out[x] = ((rb & 0x03FC03FC) | (g & 0x0003FC00)) >> 2;
        carryRB = rb & 0x00030003;
        carryG = g & 0x00000300;
    }
}

// Source span of one output position along an axis: first and last source
// index and the weights of those two (256 between).
struct Span
{
    int first;
    int last;
    uint32_t firstWeight;
    uint32_t lastWeight;
};

inline Span SpanAt(int index, float step, int sourceLength)
{
    const int a = static_cast<int>(static_cast<float>(index) * step);
    int b = static_cast<int>(static_cast<float>(index + 1) * step);
    b = std::min(b, 256 * sourceLength - 1);
    Span span{a >> 8, b >> 8, 256, 256};
    if (span.first != span.last)
    {
        span.firstWeight = 256 - static_cast<uint32_t>(a & 255);
        span.lastWeight = static_cast<uint32_t>(b & 255);
    }
    return span;
}

int WeightShift(int w1, int h1, int w2, int h2)
{
    const double total = double(w1 / w2 + 1) * double(h1 / h2 + 1) * 256.0 * 256.0 * 256.0 / 4294967040.0;
    if (total <= 1)
        return 0;
    return std::min(15, static_cast<int>(std::ceil(std::log(total) / 0.6931472)));
}

// Output pixels of columns [x0, x1) of rows [y0, y1) into dst (row length
// w2); rows are written top first, columns left first, so in place is safe.
void General(const uint32_t* src, int w1, int h1, uint32_t* dst, int w2, int h2, int x0, int y0, int x1, int y1)
{
    const int shift = WeightShift(w1, h1, w2, h2);
    const float fw = 256.0f * static_cast<float>(w1) / static_cast<float>(w2);
    const float fh = 256.0f * static_cast<float>(h1) / static_cast<float>(h2);
    // Per output column: the flat list of its source columns' weights.
    std::vector<int> columnStart(size_t(x1 - x0) + 1);
    std::vector<int> columnFirst(size_t(x1 - x0));
    std::vector<uint32_t> columnWeights;
    columnWeights.reserve(size_t(x1 - x0) * (size_t(w1 / w2) + 2));
    for (int x = x0; x < x1; ++x)
    {
        const Span s = SpanAt(x, fw, w1);
        columnStart[size_t(x - x0)] = static_cast<int>(columnWeights.size());
        columnFirst[size_t(x - x0)] = s.first;
        for (int c = s.first; c <= s.last; ++c)
            columnWeights.push_back(c == s.first ? s.firstWeight : c == s.last ? s.lastWeight : 256u);
    }
    columnStart[size_t(x1 - x0)] = static_cast<int>(columnWeights.size());
    std::vector<uint32_t> rowWeights;
    for (int y = y0; y < y1; ++y)
    {
        const Span s = SpanAt(y, fh, h1);
        rowWeights.clear();
        for (int r = s.first; r <= s.last; ++r)
            rowWeights.push_back(r == s.first ? s.firstWeight : r == s.last ? s.lastWeight : 256u);
        const size_t rows = rowWeights.size();
        uint32_t* out = dst + size_t(y) * size_t(w2);
        const uint32_t* top = src + size_t(s.first) * size_t(w1);
        for (int x = x0; x < x1; ++x)
        {
            const size_t k = size_t(x - x0);
            const uint32_t* weights = columnWeights.data() + columnStart[k];
            const int count = columnStart[k + 1] - columnStart[k];
            const uint32_t* base = top + columnFirst[k];
            // Red and blue side by side in one 64-bit sum: the weight shift
            // keeps each below 2^32, so neither carries into the other.
            uint64_t redBlue = 0;
            uint32_t total = 0, green = 0;
            const auto tap = [&](uint32_t w, uint32_t p) {
                total += w;
                redBlue += uint64_t(w) * ((uint64_t(p & 0xFF0000) << 16) | (p & 0xFF));
                green += w * ((p >> 8) & 0xFF);
            };
            if (rows == 2 && count == 2)
            {
                // The common case of a slight reduction, unrolled.
                const uint32_t r0 = rowWeights[0], r1 = rowWeights[1];
                tap((weights[0] * r0) >> shift, base[0]);
                tap((weights[1] * r0) >> shift, base[1]);
                tap((weights[0] * r1) >> shift, base[w1]);
                tap((weights[1] * r1) >> shift, base[w1 + 1]);
            }
            else
                for (size_t r = 0; r < rows; ++r)
                {
                    const uint32_t* line = base + r * size_t(w1);
                    const uint32_t rw = rowWeights[r];
                    for (int c = 0; c < count; ++c)
                        tap((weights[c] * rw) >> shift, line[c]);
                }
            // Truncated quotients through one reciprocal: the products are
            // within 1e-13 of the exact quotient, and a quotient that is
            // not whole lies at least 1 / total (above 2e-10) below the next
            // whole number, so the small lift makes the truncation exact.
            const double inverse = 1.0 / double(total);
            const uint32_t red = uint32_t(double(redBlue >> 32) * inverse + 1e-11);
            const uint32_t blue = uint32_t(double(redBlue & 0xFFFFFFFFu) * inverse + 1e-11);
            const uint32_t g = uint32_t(double(green) * inverse + 1e-11);
            out[x] = (red << 16) | (g << 8) | blue;
        }
    }
}
} // namespace

void Resize_HQ_4ch(const uint32_t* src, int w1, int h1, uint32_t* dst, int w2, int h2)
{
    if (src == nullptr || dst == nullptr || w1 < 1 || h1 < 1 || w2 < 1 || h2 < 1 || w2 > w1 || h2 > h1)
        return;
    if (w1 == 2 * w2 && h1 == 2 * h2)
    {
        uint32_t carryRB = 0, carryG = 0;
        for (int y = 0; y < h2; ++y)
        {
            const uint32_t* upper = src + size_t(2 * y) * size_t(w1);
            HalfRow(upper, upper + w1, dst + size_t(y) * size_t(w2), 0, w2, carryRB, carryG);
        }
        return;
    }
    General(src, w1, h1, dst, w2, h2, 0, 0, w2, h2);
}

void Resize_HQ_4ch_Rect(const uint32_t* src, int w1, int h1, uint32_t* dst, int w2, int h2, int x, int y, int w,
                        int h)
{
    if (src == nullptr || dst == nullptr || src == dst || w1 < 1 || h1 < 1 || w2 < 1 || h2 < 1 || w2 > w1 || h2 > h1)
        return;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(w2, x + w), y1 = std::min(h2, y + h);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (w1 == 2 * w2 && h1 == 2 * h2)
    {
        for (int row = y0; row < y1; ++row)
        {
            uint32_t carryRB = 0, carryG = 0;
            const uint32_t* upper = src + size_t(2 * row) * size_t(w1);
            HalfRow(upper, upper + w1, dst + size_t(row) * size_t(w2), x0, x1, carryRB, carryG);
        }
        return;
    }
    General(src, w1, h1, dst, w2, h2, x0, y0, x1, y1);
}

void YMSScalerSourceRange(int from, int to, int sourceLength, int destinationLength, int* first, int* last)
{
    if (sourceLength == destinationLength)
    {
        *first = from;
        *last = to;
        return;
    }
    const float step = 256.0f * static_cast<float>(sourceLength) / static_cast<float>(destinationLength);
    *first = SpanAt(from, step, sourceLength).first;
    *last = SpanAt(to, step, sourceLength).last;
}
