// Area-averaging reduction. The general path is the exact integer formula,
// computed from per-call column tables.
#include "YMSImageScaler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The same row two output pixels at a time. The carry into a pixel is the
// running sum of the sums before it, modulo 4 per channel, so a pair's two
// carries come from the pair's first sum and the carry before the pair.
inline void HalfRowVector(const uint32_t* upper, const uint32_t* lower, uint32_t* out, int x0, int x1,
                          uint32_t& carryRB, uint32_t& carryG)
{
    const __m128i zero = _mm_setzero_si128();
    // Blue, green, red, alpha as 16-bit lanes, two pixels to a register.
    const __m128i three = _mm_set_epi16(0, 3, 3, 3, 0, 3, 3, 3);
    const __m128i noAlpha = _mm_set_epi32(0, 0, 0x00FFFFFF, 0x00FFFFFF);
    __m128i carry = _mm_set_epi16(0, 0, 0, 0, 0, short((carryRB >> 16) & 3), short((carryG >> 8) & 3),
                                  short(carryRB & 3));
    carry = _mm_unpacklo_epi64(carry, carry);
    int x = x0;
    for (; x + 2 <= x1; x += 2)
    {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 2 * x));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 2 * x));
        const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero));
        const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero));
        const __m128i sums = _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
        const __m128i carries = _mm_and_si128(_mm_add_epi16(carry, _mm_slli_si128(sums, 8)), three);
        const __m128i total = _mm_add_epi16(sums, carries);
        carry = _mm_and_si128(_mm_unpackhi_epi64(total, total), three);
        const __m128i quarter = _mm_srli_epi16(total, 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(_mm_packus_epi16(quarter, quarter), noAlpha));
    }
    carryRB = uint32_t(_mm_extract_epi16(carry, 0)) | (uint32_t(_mm_extract_epi16(carry, 2)) << 16);
    carryG = uint32_t(_mm_extract_epi16(carry, 1)) << 8;
    if (x < x1)
        HalfRow(upper, lower, out, x, x1, carryRB, carryG);
}
#endif

// The exact half's row on the fastest path there is.
inline void HalfRows(const uint32_t* upper, const uint32_t* lower, uint32_t* out, int x0, int x1, uint32_t& carryRB,
                     uint32_t& carryG)
{
#if defined(__SSE2__)
    HalfRowVector(upper, lower, out, x0, x1, carryRB, carryG);
#else
    HalfRow(upper, lower, out, x0, x1, carryRB, carryG);
#endif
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

// The source columns and weights of output columns [x0, x1): the flat
// list of each column's weights, its first source column and their sum.
struct Columns
{
    std::vector<int> start, first;
    std::vector<uint32_t> weights, total;

    Columns(int x0, int x1, float step, int sourceLength)
        : start(size_t(x1 - x0) + 1), first(size_t(x1 - x0)), total(size_t(x1 - x0))
    {
        for (int x = x0; x < x1; ++x)
        {
            const Span s = SpanAt(x, step, sourceLength);
            const size_t k = size_t(x - x0);
            start[k] = static_cast<int>(weights.size());
            first[k] = s.first;
            uint32_t sum = 0;
            for (int c = s.first; c <= s.last; ++c)
            {
                weights.push_back(c == s.first ? s.firstWeight : c == s.last ? s.lastWeight : 256u);
                sum += weights.back();
            }
            total[k] = sum;
        }
        start[size_t(x1 - x0)] = static_cast<int>(weights.size());
    }
};

// The general reduction when no weight is shifted: a pixel's weights are
// then exactly column weight times row weight, so each source row is summed
// across once (kept while later output rows still read it) and the output
// sums those rows down. Integer sums in another order: the same pixels.
// Channels lie in arrays of their own so the compiler can use vector code
// for the rows; callers make sure every sum fits 31 bits. Source rows are
// read before the output row that could cover them is written, so in place
// is safe.
void Separable(const uint32_t* src, int w1, int h1, uint32_t* dst, int w2, int h2, int x0, int y0, int x1, int y1)
{
    const float fw = 256.0f * static_cast<float>(w1) / static_cast<float>(w2);
    const float fh = 256.0f * static_cast<float>(h1) / static_cast<float>(h2);
    const Columns columns(x0, x1, fw, w1);
    const size_t n = size_t(x1 - x0);
    // The reciprocal of a pixel's whole weight as two factors: within a few
    // units in the last place, far inside the lift's margin.
    std::vector<double> columnInverse(n);
    for (size_t k = 0; k < n; ++k)
        columnInverse[k] = 1.0 / double(columns.total[k]);
    // With at most three source columns an output column (a reduction of
    // less than two), the columns as three taps each, absent ones weighing
    // 0 at a pixel inside the row: a loop without branches.
    const bool threeTaps = w1 < 2 * w2;
    std::vector<int32_t> taps(threeTaps ? 6 * n : 0);
    int32_t* const tapAt = taps.data();
    int32_t* const tapWeight = taps.data() + 3 * n;
    for (size_t k = 0; threeTaps && k < n; ++k)
    {
        const int count = columns.start[k + 1] - columns.start[k];
        for (int c = 0; c < 3; ++c)
        {
            tapAt[3 * k + size_t(c)] = std::min(columns.first[k] + c, w1 - 1);
            tapWeight[3 * k + size_t(c)] = c < count ? int32_t(columns.weights[size_t(columns.start[k] + c)]) : 0;
        }
    }
#if defined(__SSE2__)
    // The leading columns whose first two taps both lie in the row, four at
    // a time, with their weights as 16-bit pairs: (first, second) and
    // (third, 0) over the four channels.
    size_t vectorColumns = 0;
    while (threeTaps && vectorColumns < n && columns.first[vectorColumns] + 1 <= w1 - 1)
        ++vectorColumns;
    vectorColumns &= ~size_t(3);
    std::vector<int16_t> tapPairs(16 * vectorColumns);
    for (size_t k = 0; k < vectorColumns; ++k)
        for (size_t lane = 0; lane < 4; ++lane)
        {
            int16_t* const at = tapPairs.data() + 16 * k + 2 * lane;
            at[0] = int16_t(tapWeight[3 * k]);
            at[1] = int16_t(tapWeight[3 * k + 1]);
            at[8] = int16_t(tapWeight[3 * k + 2]);
            at[9] = 0;
        }
#endif
    const size_t kept = size_t(h1 / h2) + 3;
    // Per kept source row: its blue, green and red sums, n each.
    std::vector<int32_t> across(kept * 3 * n);
    std::vector<int32_t> down(3 * n);
    int32_t* const downB = down.data();
    int32_t* const downG = downB + n;
    int32_t* const downR = downG + n;
    int next = -1; // the next source row to sum across
    for (int y = y0; y < y1; ++y)
    {
        const Span s = SpanAt(y, fh, h1);
        if (next < s.first)
            next = s.first;
        for (; next <= s.last; ++next)
        {
            const uint32_t* line = src + size_t(next) * size_t(w1);
            int32_t* const b = across.data() + size_t(next) % kept * 3 * n;
            int32_t* const g = b + n;
            int32_t* const r = g + n;
            if (threeTaps)
            {
                size_t k = 0;
#if defined(__SSE2__)
                const __m128i zero = _mm_setzero_si128();
                for (; k < vectorColumns; k += 4)
                {
                    __m128i sum[4];
                    for (size_t j = 0; j < 4; ++j)
                    {
                        const size_t at = k + j;
                        // b0 b1 g0 g1 r0 r1 a0 a1 as 16-bit lanes.
                        const __m128i pair =
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + tapAt[3 * at]));
                        const __m128i mixed = _mm_unpacklo_epi8(_mm_unpacklo_epi8(pair, _mm_srli_si128(pair, 4)), zero);
                        const __m128i third = _mm_unpacklo_epi16(
                            _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(line[tapAt[3 * at + 2]])), zero), zero);
                        const __m128i* const weights = reinterpret_cast<const __m128i*>(tapPairs.data() + 16 * at);
                        sum[j] = _mm_add_epi32(_mm_madd_epi16(mixed, _mm_loadu_si128(weights)),
                                               _mm_madd_epi16(third, _mm_loadu_si128(weights + 1)));
                    }
                    // Four [blue, green, red, alpha] sums into channel rows.
                    const __m128i low01 = _mm_unpacklo_epi32(sum[0], sum[1]);
                    const __m128i low23 = _mm_unpacklo_epi32(sum[2], sum[3]);
                    const __m128i high01 = _mm_unpackhi_epi32(sum[0], sum[1]);
                    const __m128i high23 = _mm_unpackhi_epi32(sum[2], sum[3]);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + k), _mm_unpacklo_epi64(low01, low23));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + k), _mm_unpackhi_epi64(low01, low23));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(r + k), _mm_unpacklo_epi64(high01, high23));
                }
#endif
                for (; k < n; ++k)
                {
                    const uint32_t p0 = line[tapAt[3 * k]], p1 = line[tapAt[3 * k + 1]], p2 = line[tapAt[3 * k + 2]];
                    const int32_t a = tapWeight[3 * k], c = tapWeight[3 * k + 1], d = tapWeight[3 * k + 2];
                    b[k] = a * int32_t(p0 & 0xFF) + c * int32_t(p1 & 0xFF) + d * int32_t(p2 & 0xFF);
                    g[k] = a * int32_t((p0 >> 8) & 0xFF) + c * int32_t((p1 >> 8) & 0xFF) + d * int32_t((p2 >> 8) & 0xFF);
                    r[k] = a * int32_t((p0 >> 16) & 0xFF) + c * int32_t((p1 >> 16) & 0xFF) +
                           d * int32_t((p2 >> 16) & 0xFF);
                }
                continue;
            }
            for (size_t k = 0; k < n; ++k)
            {
                const uint32_t* weights = columns.weights.data() + columns.start[k];
                const int count = columns.start[k + 1] - columns.start[k];
                const uint32_t* base = line + columns.first[k];
                int32_t sumB = 0, sumG = 0, sumR = 0;
                for (int c = 0; c < count; ++c)
                {
                    const int32_t w = int32_t(weights[c]);
                    const uint32_t p = base[c];
                    sumB += w * int32_t(p & 0xFF);
                    sumG += w * int32_t((p >> 8) & 0xFF);
                    sumR += w * int32_t((p >> 16) & 0xFF);
                }
                b[k] = sumB;
                g[k] = sumG;
                r[k] = sumR;
            }
        }
        const int rows = s.last - s.first + 1;
        int32_t rowTotal = 0;
        for (int row = 0; row < rows; ++row)
        {
            const int32_t w = row == 0 ? int32_t(s.firstWeight) : row == rows - 1 ? int32_t(s.lastWeight) : 256;
            rowTotal += w;
            const int32_t* const b = across.data() + size_t(s.first + row) % kept * 3 * n;
            const int32_t* const g = b + n;
            const int32_t* const r = g + n;
            if (row == 0)
                for (size_t k = 0; k < n; ++k)
                {
                    downB[k] = w * b[k];
                    downG[k] = w * g[k];
                    downR[k] = w * r[k];
                }
            else
                for (size_t k = 0; k < n; ++k)
                {
                    downB[k] += w * b[k];
                    downG[k] += w * g[k];
                    downR[k] += w * r[k];
                }
        }
        // Truncated quotients through the reciprocal: the products are
        // within 1e-13 of the exact quotient, and a quotient that is not
        // whole lies at least 1 / total (above 2e-10) below the next whole
        // number, so the small lift makes the truncation exact.
        const double rowInverse = 1.0 / double(rowTotal);
        uint32_t* const out = dst + size_t(y) * size_t(w2) + x0;
        for (size_t k = 0; k < n; ++k)
        {
            const double inverse = rowInverse * columnInverse[k];
            const int32_t blue = int32_t(double(downB[k]) * inverse + 1e-11);
            const int32_t green = int32_t(double(downG[k]) * inverse + 1e-11);
            const int32_t red = int32_t(double(downR[k]) * inverse + 1e-11);
            out[k] = uint32_t(red << 16) | uint32_t(green << 8) | uint32_t(blue);
        }
    }
}

// Output pixels of columns [x0, x1) of rows [y0, y1) into dst (row length
// w2); rows are written top first, columns left first, so in place is safe.
void General(const uint32_t* src, int w1, int h1, uint32_t* dst, int w2, int h2, int x0, int y0, int x1, int y1)
{
    const int shift = WeightShift(w1, h1, w2, h2);
    // Every sum of the separable form below 2^31: 255 times the largest
    // whole weight of a pixel.
    if (shift == 0 && 255.0 * 256.0 * 256.0 * double(w1 / w2 + 2) * double(h1 / h2 + 2) < 2147483648.0)
    {
        Separable(src, w1, h1, dst, w2, h2, x0, y0, x1, y1);
        return;
    }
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
            HalfRows(upper, upper + w1, dst + size_t(y) * size_t(w2), 0, w2, carryRB, carryG);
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
            HalfRows(upper, upper + w1, dst + size_t(row) * size_t(w2), x0, x1, carryRB, carryG);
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
