// The reduction against a plain copy of its formula, the exact half's carry
// and the in-place and rectangle forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ScalerFormula.h"
#include "YMSImageScaler.h"

namespace
{
using mediatest::Formula;

std::vector<uint32_t> Random(std::mt19937& random, size_t n)
{
    std::vector<uint32_t> px(n);
    for (uint32_t& p : px)
        p = random();
    return px;
}

TEST(MediaScaler, FixedCases)
{
    // Pure red halves to pure red; alpha goes to 0.
    std::vector<uint32_t> red(8, 0xFFFF0000u), out(2, 1);
    Resize_HQ_4ch(red.data(), 4, 2, out.data(), 2, 1);
    EXPECT_EQ(out, (std::vector<uint32_t>{0x00FF0000u, 0x00FF0000u}));

    // Red bytes 1, 1, 1, 2 give 1 with carry 1, which lifts the next
    // block's 1, 1, 1, 0 to 1.
    std::vector<uint32_t> carry = {0x010000, 0x010000, 0x010000, 0x010000, 0x010000, 0x020000, 0x010000, 0x000000};
    std::vector<uint32_t> halved(2);
    Resize_HQ_4ch(carry.data(), 4, 2, halved.data(), 2, 1);
    EXPECT_EQ(halved, (std::vector<uint32_t>{0x010000u, 0x010000u}));
    // The carry is not reset at a row start.
    std::vector<uint32_t> rows = {0x030000, 0x030000, 0x000000, 0x000000,  // row 0
                                  0x000000, 0x000000, 0x000000, 0x000000,  // row 1
                                  0x010000, 0x000000, 0x000000, 0x000000,  // row 2
                                  0x010000, 0x000000, 0x000000, 0x000000}; // row 3
    std::vector<uint32_t> two(4);
    Resize_HQ_4ch(rows.data(), 4, 4, two.data(), 2, 2);
    // (6) >> 2 = 1 carry 2; 0 + 2 -> 0 carry 2; next row 2 + 2 = 4 -> 1.
    EXPECT_EQ(two, (std::vector<uint32_t>{0x010000, 0, 0x010000, 0}));

    // 3 x 1 to 1 x 1: weights 256 x 256, 256 x 256 and 255 x 256.
    std::vector<uint32_t> three = {0x000000FFu, 0x00000000u, 0xFF0000FFu};
    uint32_t one = 0;
    Resize_HQ_4ch(three.data(), 3, 1, &one, 1, 1);
    const uint32_t blue = (256 * 256 * 255 + 255 * 256 * 255) / (256 * 256 * 2 + 255 * 256);
    EXPECT_EQ(one, blue);
    EXPECT_EQ(Formula(three, 3, 1, 1, 1)[0], blue);
}

TEST(MediaScaler, GeneralAndHalfMatchTheFormulaInAndOutOfPlace)
{
    std::mt19937 random(143);
    struct Size
    {
        int w1, h1, w2, h2;
    };
    std::vector<Size> sizes = {{1920, 1080, 1900, 1068}, {3840, 2160, 1900, 1068}, {3800, 2000, 1900, 1000},
                               {7, 5, 3, 2}, {300, 2, 1, 1}, {5, 5, 5, 4},
                               // Exact halves of odd and tiny widths: a pair at a time and the last one alone.
                               {2, 2, 1, 1}, {6, 4, 3, 2}, {14, 6, 7, 3}, {18, 2, 9, 1}};
    for (int i = 0; i < 200; ++i)
    {
        const int w1 = 1 + int(random() % 3840), h1 = 1 + int(random() % 2160);
        // Mostly small pictures; one in ten full size.
        const int scale = i % 10 == 0 ? 1 : 16;
        const int sw = std::max(1, w1 / scale), sh = std::max(1, h1 / scale);
        sizes.push_back({sw, sh, 1 + int(random() % sw), 1 + int(random() % sh)});
    }
    for (const Size& s : sizes)
    {
        const std::vector<uint32_t> src = Random(random, size_t(s.w1) * s.h1);
        const std::vector<uint32_t> want = Formula(src, s.w1, s.h1, s.w2, s.h2);
        std::vector<uint32_t> out(size_t(s.w2) * s.h2);
        Resize_HQ_4ch(src.data(), s.w1, s.h1, out.data(), s.w2, s.h2);
        ASSERT_EQ(out, want) << s.w1 << "x" << s.h1 << " -> " << s.w2 << "x" << s.h2;
        std::vector<uint32_t> inPlace = src;
        Resize_HQ_4ch(inPlace.data(), s.w1, s.h1, inPlace.data(), s.w2, s.h2);
        inPlace.resize(out.size());
        ASSERT_EQ(inPlace, want) << "in place " << s.w1 << "x" << s.h1 << " -> " << s.w2 << "x" << s.h2;
    }
}

TEST(MediaScaler, RectangleFormWritesOnlyItsPixels)
{
    std::mt19937 random(7);
    const std::vector<uint32_t> src = Random(random, 1920 * 1080);
    const std::vector<uint32_t> whole = Formula(src, 1920, 1080, 1900, 1068);
    std::vector<uint32_t> out(1900 * 1068, 0xDEADBEEFu);
    Resize_HQ_4ch_Rect(src.data(), 1920, 1080, out.data(), 1900, 1068, 1888, 1056, 16, 16);
    for (int y = 0; y < 1068; ++y)
        for (int x = 0; x < 1900; ++x)
        {
            const bool inside = x >= 1888 && y >= 1056;
            ASSERT_EQ(out[size_t(y) * 1900 + x], inside ? whole[size_t(y) * 1900 + x] : 0xDEADBEEFu) << x << "," << y;
        }

    // The exact half starts its carry on each row of the rectangle: the
    // same block gives the same pixels whatever lies before it.
    std::vector<uint32_t> big = Random(random, 64 * 64), a(32 * 32), b(32 * 32);
    Resize_HQ_4ch_Rect(big.data(), 64, 64, a.data(), 32, 32, 16, 16, 16, 16);
    for (int i = 0; i < 64 * 32; ++i)
        big[size_t(i)] ^= 0x00010101u; // rows 0-31 change, rows 32-63 stay
    Resize_HQ_4ch_Rect(big.data(), 64, 64, b.data(), 32, 32, 16, 16, 16, 16);
    EXPECT_EQ(a, b);

    // Each row of a rectangle of the exact half is the plain carry rule
    // from its first column, at any start and width.
    const auto halfRow = [&](int row, int x0, int x1) {
        std::vector<uint32_t> pixels;
        uint32_t carryRB = 0, carryG = 0;
        for (int x = x0; x < x1; ++x)
        {
            const uint32_t* upper = big.data() + size_t(2 * row) * 64;
            const uint32_t p[4] = {upper[2 * x], upper[2 * x + 1], upper[64 + 2 * x], upper[64 + 2 * x + 1]};
            uint32_t rb = carryRB, g = carryG;
            for (uint32_t each : p)
            {
                rb += each & 0x00FF00FF;
                g += each & 0x0000FF00;
            }
            pixels.push_back(((rb & 0x03FC03FC) | (g & 0x0003FC00)) >> 2);
            carryRB = rb & 0x00030003;
            carryG = g & 0x00000300;
        }
        return pixels;
    };
    for (const auto& [x, w] : std::vector<std::pair<int, int>>{{0, 1}, {1, 3}, {3, 5}, {0, 32}, {5, 27}, {30, 2}})
    {
        std::vector<uint32_t> c(32 * 32, 0xDEADBEEFu);
        Resize_HQ_4ch_Rect(big.data(), 64, 64, c.data(), 32, 32, x, 4, w, 3);
        for (int row = 4; row < 7; ++row)
        {
            const std::vector<uint32_t> want = halfRow(row, x, x + w);
            EXPECT_EQ(std::vector<uint32_t>(c.begin() + row * 32 + x, c.begin() + row * 32 + x + w), want)
                << x << "+" << w << " row " << row;
        }
        EXPECT_EQ(c[size_t(3 * 32 + x)], 0xDEADBEEFu);
    }
}
} // namespace
