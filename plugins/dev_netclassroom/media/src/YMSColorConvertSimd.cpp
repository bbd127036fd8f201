// The SSSE3 rows and the SSE2 picture routine (this file is built with
// -mssse3; the caller runs it only where CPUID shows the features).
#include <emmintrin.h>
#include <tmmintrin.h>

#include "YMSColorConvert.h"

namespace yms_convert
{
namespace
{
// 16 pixels: Y = ((13 B + 65 G + 33 R) >> 7) + 16.
inline void Luma16Ssse3(const uint8_t* src, uint8_t* y)
{
    // The multiply takes signed bytes, and a weight of 129 would not fit, so the weights are about
    // half those of LumaRow and the shift is 7 instead of 8. The largest sum, 111 * 255 = 28305,
    // fits a signed 16-bit lane. The paths are not byte-identical: white gives 237 here, 235 in
    // LumaRow and 234 in the SSE2 formula.
    const __m128i coefficients = _mm_setr_epi8(13, 65, 33, 0, 13, 65, 33, 0, 13, 65, 33, 0, 13, 65, 33, 0);
    const __m128i* in = reinterpret_cast<const __m128i*>(src);
    __m128i a = _mm_maddubs_epi16(_mm_loadu_si128(in), coefficients);
    __m128i b = _mm_maddubs_epi16(_mm_loadu_si128(in + 1), coefficients);
    __m128i c = _mm_maddubs_epi16(_mm_loadu_si128(in + 2), coefficients);
    __m128i d = _mm_maddubs_epi16(_mm_loadu_si128(in + 3), coefficients);
    // The multiply leaves two partial sums per pixel, (B, G) and (R, unused); the horizontal add
    // joins them and keeps the pixels in order.
    a = _mm_srli_epi16(_mm_hadd_epi16(a, b), 7);
    c = _mm_srli_epi16(_mm_hadd_epi16(c, d), 7);
    // The offset is added after packing to bytes; the largest value is 221 + 16 = 237, so the byte
    // add cannot wrap.
    const __m128i out = _mm_add_epi8(_mm_packus_epi16(a, c), _mm_set1_epi8(16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y), out);
}

// Needs width >= 16. For width 20 the blocks cover pixels 0 to 15 and then 4 to 19.
void LumaRowSsse3(const uint8_t* src, uint8_t* y, int width)
{
    int i = 0;
    for (; i + 16 <= width; i += 16)
        Luma16Ssse3(src + 4 * i, y + i);
    // The last 16 pixels once more: the overlap gets the same values.
    if (i < width)
        Luma16Ssse3(src + 4 * (width - 16), y + width - 16);
}

// Four chroma sums from 8 pixels after the row average: the column pairs
// averaged with rounding.
inline __m128i PairAverage(__m128i first, __m128i second)
{
    // The float casts change no bits; they only allow a shuffle that picks whole 32-bit pixels
    // from two registers. 0x88 takes the even columns and 0xDD the odd ones, so each average joins
    // horizontal neighbours.
    const __m128 f = _mm_castsi128_ps(first);
    const __m128 s = _mm_castsi128_ps(second);
    return _mm_avg_epu8(_mm_castps_si128(_mm_shuffle_ps(f, s, 0x88)), _mm_castps_si128(_mm_shuffle_ps(f, s, 0xDD)));
}

// 16 pixels of two rows into 8 U and 8 V bytes.
inline void Chroma16Ssse3(const uint8_t* src0, const uint8_t* src1, uint8_t* u, uint8_t* v)
{
    // The positive and the negative weights each add up to 112 in size, so no partial or full sum
    // exceeds 112 * 255 = 28560 either way, and the 16-bit adds never saturate.
    const __m128i uCoefficients = _mm_setr_epi8(112, -74, -38, 0, 112, -74, -38, 0, 112, -74, -38, 0, 112, -74, -38, 0);
    const __m128i vCoefficients = _mm_setr_epi8(-18, -94, 112, 0, -18, -94, 112, 0, -18, -94, 112, 0, -18, -94, 112, 0);
    const __m128i* a = reinterpret_cast<const __m128i*>(src0);
    const __m128i* b = reinterpret_cast<const __m128i*>(src1);
    // Rows are averaged first and columns second, rounding up each time. A block of 1, 0, 0, 0
    // thus ends as 1, where ChromaRow truncates 1 >> 2 to 0.
    const __m128i r0 = _mm_avg_epu8(_mm_loadu_si128(a), _mm_loadu_si128(b));
    const __m128i r1 = _mm_avg_epu8(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1));
    const __m128i r2 = _mm_avg_epu8(_mm_loadu_si128(a + 2), _mm_loadu_si128(b + 2));
    const __m128i r3 = _mm_avg_epu8(_mm_loadu_si128(a + 3), _mm_loadu_si128(b + 3));
    const __m128i p0 = PairAverage(r0, r1);
    const __m128i p1 = PairAverage(r2, r3);
    // The sums are signed, so the shift must be arithmetic; it leaves -112 to 111.
    __m128i us = _mm_srai_epi16(
        _mm_hadd_epi16(_mm_maddubs_epi16(p0, uCoefficients), _mm_maddubs_epi16(p1, uCoefficients)), 8);
    __m128i vs = _mm_srai_epi16(
        _mm_hadd_epi16(_mm_maddubs_epi16(p0, vCoefficients), _mm_maddubs_epi16(p1, vCoefficients)), 8);
    // U fills the low 8 bytes and V the high 8. Adding 0x80 modulo 256 moves the signed range to
    // 16 to 239.
    const __m128i out = _mm_add_epi8(_mm_packs_epi16(us, vs), _mm_set1_epi8(static_cast<char>(0x80)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(u), out);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_srli_si128(out, 8));
}

void ChromaRowSsse3(const uint8_t* src0, const uint8_t* src1, uint8_t* u, uint8_t* v, int width)
{
    // The rest goes to the portable ChromaRow and not to an overlapping block as in LumaRowSsse3:
    // for width 21 such a block would start at pixel 5 and split the column pairs. whole is even,
    // so whole / 2 is the exact chroma position.
    const int whole = width & ~15;
    for (int i = 0; i < whole; i += 16)
        Chroma16Ssse3(src0 + 4 * i, src1 + 4 * i, u + i / 2, v + i / 2);
    if (whole < width)
        ChromaRow(src0 + 4 * whole, src1 + 4 * whole, u + whole / 2, v + whole / 2, width - whole);
}

inline uint8_t Saturate(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline uint8_t LumaSse2Formula(const uint8_t* p)
{
    // The weights are scaled by 4096. They must stay equal to those in Luma4Sse2, or pixels at the
    // row's end would differ from those done four at a time.
    return Saturate(((401 * p[0] + 2064 * p[1] + 1052 * p[2]) >> 12) + 16);
}

// Chroma of channel sums with the given shift (14 for four pixels, 13 for
// two, 12 for one).
inline void ChromaSse2Formula(int sb, int sg, int sr, int shift, uint8_t* u, uint8_t* v)
{
    *u = Saturate(((1798 * sb - 1191 * sg - 606 * sr) >> shift) + 128);
    *v = Saturate(((1798 * sr - 1507 * sg - 290 * sb) >> shift) + 128);
}

// Four pixels' luma from their 16 bytes.
inline __m128i Luma4Sse2(__m128i pixels)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i coefficients = _mm_setr_epi16(401, 2064, 1052, 0, 401, 2064, 1052, 0);
    // Widening to 16 bits lets the multiply-add form 32-bit sums, two per pixel: (B, G) and (R,
    // unused).
    const __m128 lo = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), coefficients));
    const __m128 hi = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), coefficients));
    // The first shuffle gathers the B and G sums of all four pixels, the second their R sums, so
    // one add finishes four pixels in order.
    const __m128i sum = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(lo, hi, 0x88)),
                                      _mm_castps_si128(_mm_shuffle_ps(lo, hi, 0xDD)));
    return _mm_add_epi32(_mm_srai_epi32(sum, 12), _mm_set1_epi32(16));
}

inline void Store4(__m128i values32, uint8_t* out)
{
    // The two packs saturate, first to signed 16 bits and then to 0 to 255, which matches Saturate
    // in the scalar formulas. Exactly four bytes are written.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(values32, values32), _mm_setzero_si128());
    const int word = _mm_cvtsi128_si32(packed);
    out[0] = static_cast<uint8_t>(word);
    out[1] = static_cast<uint8_t>(word >> 8);
    out[2] = static_cast<uint8_t>(word >> 16);
    out[3] = static_cast<uint8_t>(word >> 24);
}
} // namespace

// Expects a positive height and width >= 16, as LumaRowSsse3 requires; ConvertToI420 checks both
// before calling.
void ConvertSsse3(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int width, int height, int srcRowBytes,
                  int yStride, int uvStride)
{
    for (int row = 0; row < height; row += 2)
    {
        const uint8_t* upper = src + static_cast<ptrdiff_t>(row) * srcRowBytes;
        // Averaging a row with itself leaves it unchanged, so an unpaired last row only has its
        // columns averaged.
        const uint8_t* lower = row + 1 < height ? upper + srcRowBytes : upper;
        ChromaRowSsse3(upper, lower, u + static_cast<ptrdiff_t>(row / 2) * uvStride,
                       v + static_cast<ptrdiff_t>(row / 2) * uvStride, width);
        LumaRowSsse3(upper, y + static_cast<ptrdiff_t>(row) * yStride, width);
        if (row + 1 < height)
            LumaRowSsse3(lower, y + static_cast<ptrdiff_t>(row + 1) * yStride, width);
    }
}

void ConvertSse2(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int width, int height, int srcRowBytes,
                 int yStride, int uvStride)
{
    const __m128i zero = _mm_setzero_si128();
    // These weights must match ChromaSse2Formula, which finishes the row ends and an odd last row.
    const __m128i uCoefficients = _mm_setr_epi16(1798, -1191, -606, 0, 1798, -1191, -606, 0);
    const __m128i vCoefficients = _mm_setr_epi16(-290, -1507, 1798, 0, -290, -1507, 1798, 0);
    int row = 0;
    for (; row + 1 < height; row += 2)
    {
        const uint8_t* s0 = src + static_cast<ptrdiff_t>(row) * srcRowBytes;
        const uint8_t* s1 = s0 + srcRowBytes;
        uint8_t* y0 = y + static_cast<ptrdiff_t>(row) * yStride;
        uint8_t* y1 = y0 + yStride;
        uint8_t* uRow = u + static_cast<ptrdiff_t>(row / 2) * uvStride;
        uint8_t* vRow = v + static_cast<ptrdiff_t>(row / 2) * uvStride;
        int i = 0;
        // Each step reads exactly the 16 bytes of its four pixels, so nothing past width is
        // touched.
        for (; i + 4 <= width; i += 4)
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + 4 * i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + 4 * i));
            Store4(Luma4Sse2(a), y0 + i);
            Store4(Luma4Sse2(b), y1 + i);
            // Channel sums of the two 2 x 2 blocks.
            const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            // A channel sum of four pixels is at most 1020, so 16-bit lanes are enough.
            const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
            // Each half register holds two neighbouring columns; adding its upper 8 bytes to its
            // lower ones completes a 2 x 2 block. The left block's sums end in the low half, the
            // right block's in the high half.
            const __m128i sums =
                _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)), _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
            const __m128i us = _mm_madd_epi16(sums, uCoefficients);
            const __m128i vs = _mm_madd_epi16(sums, vCoefficients);
            // Adding the register moved down by one lane joins R to B and G. Only lanes 0 and 2
            // then hold full sums, and the 0x88 shuffle below picks just those.
            const __m128 uPairs = _mm_castsi128_ps(_mm_add_epi32(us, _mm_srli_si128(us, 4)));
            const __m128 vPairs = _mm_castsi128_ps(_mm_add_epi32(vs, _mm_srli_si128(vs, 4)));
            const __m128i chroma = _mm_add_epi32(
                _mm_srai_epi32(_mm_castps_si128(_mm_shuffle_ps(uPairs, vPairs, 0x88)), 14), _mm_set1_epi32(128));
            // The order is U, U, V, V, so the bytes pass through a small buffer to reach their two
            // planes.
            uint8_t out[4];
            Store4(chroma, out);
            uRow[i / 2] = out[0];
            uRow[i / 2 + 1] = out[1];
            vRow[i / 2] = out[2];
            vRow[i / 2 + 1] = out[3];
        }
        // Up to three columns remain. For width 7 the loop takes pixels 4 and 5 as a full block,
        // then pixel 6 alone with its two rows.
        for (; i < width; i += 2)
        {
            const uint8_t* a = s0 + 4 * i;
            const uint8_t* b = s1 + 4 * i;
            y0[i] = LumaSse2Formula(a);
            y1[i] = LumaSse2Formula(b);
            if (i + 1 < width)
            {
                y0[i + 1] = LumaSse2Formula(a + 4);
                y1[i + 1] = LumaSse2Formula(b + 4);
                ChromaSse2Formula(a[0] + a[4] + b[0] + b[4], a[1] + a[5] + b[1] + b[5], a[2] + a[6] + b[2] + b[6], 14,
                                  uRow + i / 2, vRow + i / 2);
            }
            else
                ChromaSse2Formula(a[0] + b[0], a[1] + b[1], a[2] + b[2], 13, uRow + i / 2, vRow + i / 2);
        }
    }
    // An odd height leaves one row without a partner. Its chroma comes from two pixels, or from
    // one at an odd width, so the shift drops to 13 or 12 to keep the same scale.
    if (row < height)
    {
        const uint8_t* s = src + static_cast<ptrdiff_t>(row) * srcRowBytes;
        uint8_t* yRow = y + static_cast<ptrdiff_t>(row) * yStride;
        uint8_t* uRow = u + static_cast<ptrdiff_t>(row / 2) * uvStride;
        uint8_t* vRow = v + static_cast<ptrdiff_t>(row / 2) * uvStride;
        for (int i = 0; i < width; i += 2)
        {
            const uint8_t* a = s + 4 * i;
            yRow[i] = LumaSse2Formula(a);
            if (i + 1 < width)
            {
                yRow[i + 1] = LumaSse2Formula(a + 4);
                ChromaSse2Formula(a[0] + a[4], a[1] + a[5], a[2] + a[6], 13, uRow + i / 2, vRow + i / 2);
            }
            else
                ChromaSse2Formula(a[0], a[1], a[2], 12, uRow + i / 2, vRow + i / 2);
        }
    }
}
} // namespace yms_convert
