// Each conversion path against a plain copy of its own formula, and the
// fixed values, offsets and refusals of the conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "YMSColorConvert.h"

namespace
{
// Holds the I420 conversion to formulas written out per pixel, one set for each of the portable,
// SSE2 and SSSE3 paths. Reference computes the expected planes and Convert runs the real code; the
// parameterised tests compare the two with one path forced at a time. The forced path is shared
// state outside the fixture, so whoever sets it puts kAuto back. The paths round differently,
// which is why results are compared with the formula of their own path and not with each other.
struct Planes
{
    std::vector<uint8_t> y, u, v;
};

// Clamps to a byte, where the uint8_t casts in Reference would wrap round instead.
int Sat(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// Blue is the lowest byte and red the third. The top byte is not read, so it must not influence a
// result.
uint8_t B(uint32_t p) { return p & 0xFF; }
uint8_t G(uint32_t p) { return (p >> 8) & 0xFF; }
uint8_t R(uint32_t p) { return (p >> 16) & 0xFF; }

// The path a call takes for this width under the forced paths.
YMSConversionPaths Taken(YMSConversionPaths paths, int width)
{
    // One SSSE3 step takes 16 pixels, so narrower pictures are expected to follow the SSE2 formula
    // even when SSSE3 is forced.
    if (paths == YMSConversionPaths::kSsse3 && width < 16)
        return YMSConversionPaths::kSse2;
    return paths;
}

// The formulas of each path, pixel by pixel.
Planes Reference(YMSConversionPaths paths, const std::vector<uint32_t>& px, int w, int h)
{
    const YMSConversionPaths path = Taken(paths, w);
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    Planes out{std::vector<uint8_t>(size_t(w) * h), std::vector<uint8_t>(size_t(cw) * ch),
               std::vector<uint8_t>(size_t(cw) * ch)};
    auto at = [&](int x, int y) { return px[size_t(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t p = at(x, y);
            int value = 0;
            // The three luma formulas differ visibly on white: SSSE3 gives 28305 >> 7 = 221, plus
            // 16 = 237, SSE2 gives 218 + 16 = 234, and the portable one 60324 >> 8 = 235. In the
            // last, 4224 is the offset 16 * 256 plus 128 for rounding.
            if (path == YMSConversionPaths::kSsse3)
                value = ((13 * B(p) + 65 * G(p) + 33 * R(p)) >> 7) + 16;
            else if (path == YMSConversionPaths::kSse2)
                value = Sat(((401 * B(p) + 2064 * G(p) + 1052 * R(p)) >> 12) + 16);
            else
                value = (66 * R(p) + 129 * G(p) + 25 * B(p) + 4224) >> 8;
            out.y[size_t(y) * w + x] = uint8_t(value);
        }
    // Pixels covered by whole groups of 16: 16 for a width of 17, 32 for 33. On the SSSE3 path the
    // chroma columns beyond this fall through to the portable branch below.
    const int whole = w & ~15;
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx)
        {
            const int x0 = 2 * cx, y0 = 2 * cy;
            // -1 says the block has no right-hand pixel, whereas a missing lower row is replaced
            // by the upper one. With w = 17, chroma column 8 has x0 = 16 and x1 = -1.
            const int x1 = x0 + 1 < w ? x0 + 1 : -1, y1 = y0 + 1 < h ? y0 + 1 : y0;
            int u = 0, v = 0;
            if (path == YMSConversionPaths::kSsse3 && x0 < whole)
            {
                // Averages in pairs and rounds up each time, which can exceed the true mean: for
                // 0, 0, 1, 0 one pair gives 1, and averaging that with 0 gives 1 again, where the
                // portable sum >> 2 gives 0.
                auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
                const uint32_t a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
                const int bb = avg(avg(B(a), B(c)), avg(B(b), B(d)));
                const int gg = avg(avg(G(a), G(c)), avg(G(b), G(d)));
                const int rr = avg(avg(R(a), R(c)), avg(R(b), R(d)));
                // The sum can be negative and the shift then rounds down: pure red gives -9690 >>
                // 8 = -38, and u is 90.
                u = ((112 * bb - 74 * gg - 38 * rr) >> 8) + 128;
                v = ((112 * rr - 94 * gg - 18 * bb) >> 8) + 128;
            }
            else if (path == YMSConversionPaths::kSse2)
            {
                const bool twoRows = y0 + 1 < h;
                int sb = 0, sg = 0, sr = 0, n = 0;
                for (int y : {y0, y0 + 1})
                    for (int x : {x0, x0 + 1})
                        if (x < w && (y == y0 || twoRows))
                        {
                            sb += B(at(x, y));
                            sg += G(at(x, y));
                            sr += R(at(x, y));
                            ++n;
                        }
                // The sums are not divided by the number of pixels; the shift does it, one bit
                // more for 2 pixels and two more for 4. Missing pixels at an odd edge are left out
                // here instead of repeated.
                const int shift = n == 4 ? 14 : n == 2 ? 13 : 12;
                u = Sat(((1798 * sb - 1191 * sg - 606 * sr) >> shift) + 128);
                v = Sat(((1798 * sr - 1507 * sg - 290 * sb) >> shift) + 128);
            }
            else
            {
                int bb, gg, rr;
                if (x1 >= 0)
                {
                    const uint32_t a = at(x0, y0), b = at(x1, y0), c = at(x0, y1), d = at(x1, y1);
                    bb = (B(a) + B(b) + B(c) + B(d)) >> 2;
                    gg = (G(a) + G(b) + G(c) + G(d)) >> 2;
                    rr = (R(a) + R(b) + R(c) + R(d)) >> 2;
                }
                else
                {
                    const uint32_t a = at(x0, y0), c = at(x0, y1);
                    bb = (B(a) + B(c)) >> 1;
                    gg = (G(a) + G(c)) >> 1;
                    rr = (R(a) + R(c)) >> 1;
                }
                // 32896 is the offset 128 * 256 plus 128 for rounding, so the value is positive
                // before the shift.
                u = (112 * bb - 74 * gg - 38 * rr + 32896) >> 8;
                v = (112 * rr - 94 * gg - 18 * bb + 32896) >> 8;
            }
            out.u[size_t(cy) * cw + cx] = uint8_t(u);
            out.v[size_t(cy) * cw + cx] = uint8_t(v);
        }
    return out;
}

// Converts with packed planes and no gap between rows, the layout Reference uses, so whole vectors
// can be compared. A refusal is reported but does not stop the test here.
Planes Convert(const std::vector<uint32_t>& px, int w, int h)
{
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    Planes out{std::vector<uint8_t>(size_t(w) * h), std::vector<uint8_t>(size_t(cw) * ch),
               std::vector<uint8_t>(size_t(cw) * ch)};
    EXPECT_EQ(ConvertToI420(reinterpret_cast<const uint8_t*>(px.data()), out.y.data(), out.u.data(), out.v.data(), w,
                            h, w * 4, w, cw),
              0);
    return out;
}

class MediaConvertPath : public ::testing::TestWithParam<YMSConversionPaths>
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so a path the processor cannot run is never forced.
        if (!YMSHasConversionPath(GetParam()))
            GTEST_SKIP() << "the processor lacks this conversion path";
        YMSSetConversionPaths(GetParam());
    }
    void TearDown() override { YMSSetConversionPaths(YMSConversionPaths::kAuto); }
};

TEST_P(MediaConvertPath, FixedColoursAndTheOnePixelPicture)
{
    const struct
    {
        uint32_t pixel;
        int y, u, v;
        // False where the paths disagree, as on white, and the fixed values then hold for the
        // portable path only.
        bool everyPath;
    } cases[] = {
        {0xFFFFFFFFu, 235, 128, 128, false}, // white (portable values)
        {0xFF000000u, 16, 128, 128, true},   // black, every path
        {0x00000000u, 16, 128, 128, true},
        {0x00FF0000u, 82, 90, 240, false}, // pure red (portable values)
    };
    // 1 and 33 end in a one-pixel-wide chroma block and a single last row, 16 is the narrowest
    // width that stays on SSSE3, and 20 leaves a rest of 4 pixels.
    for (int size : {1, 2, 16, 20, 33})
        for (const auto& c : cases)
        {
            const std::vector<uint32_t> px(size_t(size) * size, c.pixel);
            const Planes got = Convert(px, size, size);
            const Planes want = Reference(GetParam(), px, size, size);
            ASSERT_EQ(got.y, want.y) << size;
            ASSERT_EQ(got.u, want.u) << size;
            ASSERT_EQ(got.v, want.v) << size;
            if (c.everyPath || GetParam() == YMSConversionPaths::kPortable)
            {
                EXPECT_EQ(got.y[0], c.y) << std::hex << c.pixel;
                EXPECT_EQ(got.u[0], c.u) << std::hex << c.pixel;
                EXPECT_EQ(got.v[0], c.v) << std::hex << c.pixel;
            }
        }
}

TEST_P(MediaConvertPath, RandomPicturesMatchTheFormula)
{
    // A fixed seed gives the same pictures on each run. Widths 1 to 40 cover pictures under 16
    // pixels, whole groups and rests, odd sizes included; the top bytes are random too, so a path
    // that let them in would show.
    std::mt19937 random(148);
    for (int turn = 0; turn < 10000; ++turn)
    {
        const int w = 1 + int(random() % 40), h = 1 + int(random() % 9);
        std::vector<uint32_t> px(size_t(w) * h);
        for (uint32_t& p : px)
            p = random();
        const Planes got = Convert(px, w, h);
        const Planes want = Reference(GetParam(), px, w, h);
        ASSERT_EQ(got.y, want.y) << w << " x " << h;
        ASSERT_EQ(got.u, want.u) << w << " x " << h;
        ASSERT_EQ(got.v, want.v) << w << " x " << h;
    }
}

TEST_P(MediaConvertPath, BottomUpSourceAndRefusals)
{
    // Height -2: source row 1 goes to Y row 0.
    const std::vector<uint32_t> px = {0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t y[4] = {}, u[1] = {}, v[1] = {};
    ASSERT_EQ(ConvertToI420(reinterpret_cast<const uint8_t*>(px.data()), y, u, v, 2, -2, 8, 2, 1), 0);
    // Reference knows no negative height, so the two rows are swapped by hand.
    const Planes flipped = Reference(GetParam(), {px[2], px[3], px[0], px[1]}, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(y, y + 4), flipped.y);
    EXPECT_EQ(u[0], flipped.u[0]);
    // The white source row must come out on top.
    EXPECT_GT(y[0], y[2]);

    // One buffer stands for the three planes, and its 7s must survive the refusals: a zero or
    // negative width, a zero height, or a missing source or plane. A negative height alone is no
    // reason to refuse, as it means bottom-up.
    uint8_t untouched[4] = {7, 7, 7, 7};
    const uint8_t* src = reinterpret_cast<const uint8_t*>(px.data());
    EXPECT_EQ(ConvertToI420(src, untouched, untouched, untouched, 0, 2, 8, 2, 1), -1);
    EXPECT_EQ(ConvertToI420(src, untouched, untouched, untouched, -3, 2, 8, 2, 1), -1);
    EXPECT_EQ(ConvertToI420(src, untouched, untouched, untouched, 2, 0, 8, 2, 1), -1);
    EXPECT_EQ(ConvertToI420(nullptr, untouched, untouched, untouched, 2, 2, 8, 2, 1), -1);
    EXPECT_EQ(ConvertToI420(src, nullptr, untouched, untouched, 2, 2, 8, 2, 1), -1);
    EXPECT_EQ(ConvertToI420(src, untouched, untouched, nullptr, 2, 2, 8, 2, 1), -1);
    EXPECT_EQ(ConvertRectToI420(src, untouched, nullptr, untouched, 0, 0, 2, 2, 8, 2, 1), -1);
    for (uint8_t b : untouched)
        EXPECT_EQ(b, 7);
}

TEST_P(MediaConvertPath, RectangleStartsAtEvenCoordinates)
{
    // (3, 5) starts at (2, 4): Y at 4 x stride + 2, chroma at 2 x stride + 1.
    const int w = 24, h = 12, cw = 12;
    std::vector<uint32_t> px(size_t(w) * h);
    std::mt19937 random(5);
    for (uint32_t& p : px)
        p = random();
    std::vector<uint8_t> y(size_t(w) * h, 0), u(size_t(cw) * 6, 0), v(size_t(cw) * 6, 0);
    ASSERT_EQ(ConvertRectToI420(reinterpret_cast<const uint8_t*>(px.data()), y.data(), u.data(), v.data(), 3, 5, 17, 4,
                                w * 4, w, cw),
              0);
    // The same as converting the 17 x 4 picture cut out at (2, 4).
    std::vector<uint32_t> cut;
    for (int row = 4; row < 8; ++row)
        for (int column = 2; column < 19; ++column)
            cut.push_back(px[size_t(row) * w + column]);
    // The start moves but the size stays 17 x 4, so columns 2 to 18 and rows 4 to 7 are written.
    // Chroma is then 9 x 2 from column 1, row 2.
    const Planes want = Reference(GetParam(), cut, 17, 4);
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
        {
            // Outside the rectangle the planes must still hold their 0. No formula gives less than
            // 16, so a stray write cannot pass for untouched.
            const bool inside = row >= 4 && row < 8 && column >= 2 && column < 19;
            ASSERT_EQ(y[size_t(row) * w + column], inside ? want.y[size_t(row - 4) * 17 + (column - 2)] : 0)
                << row << "," << column;
        }
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < cw; ++column)
        {
            const bool inside = row >= 2 && row < 4 && column >= 1 && column < 10;
            ASSERT_EQ(u[size_t(row) * cw + column], inside ? want.u[size_t(row - 2) * 9 + (column - 1)] : 0);
            ASSERT_EQ(v[size_t(row) * cw + column], inside ? want.v[size_t(row - 2) * 9 + (column - 1)] : 0);
        }
}

INSTANTIATE_TEST_SUITE_P(Paths, MediaConvertPath,
                         ::testing::Values(YMSConversionPaths::kPortable, YMSConversionPaths::kSse2,
                                           YMSConversionPaths::kSsse3),
                         [](const ::testing::TestParamInfo<YMSConversionPaths>& info) {
                             // Names the test instances; GoogleTest takes only letters, digits and
                             // underscores here, and the names must differ.
                             return info.param == YMSConversionPaths::kPortable ? "Portable"
                                    : info.param == YMSConversionPaths::kSse2   ? "Sse2"
                                                                                : "Ssse3";
                         });

TEST(MediaConvertSsse3, Width17OverlapsLumaAndTakesChromaColumn8FromThePortableRow)
{
    if (!YMSHasConversionPath(YMSConversionPaths::kSsse3))
        GTEST_SKIP() << "the processor lacks SSSE3";
    // Outside the fixture there is no TearDown, so the path is set back to kAuto by hand after the
    // conversion.
    YMSSetConversionPaths(YMSConversionPaths::kSsse3);
    std::mt19937 random(17);
    std::vector<uint32_t> px(17 * 2);
    for (uint32_t& p : px)
        p = random();
    // A guard byte after the luma row shows nothing beyond it is written.
    std::vector<uint8_t> y(17 * 2 + 1, 0xAB), u(9 + 1, 0xAB), v(9 + 1, 0xAB);
    ASSERT_EQ(ConvertToI420(reinterpret_cast<const uint8_t*>(px.data()), y.data(), u.data(), v.data(), 17, 2, 17 * 4,
                            17, 9),
              0);
    YMSSetConversionPaths(YMSConversionPaths::kAuto);
    const Planes want = Reference(YMSConversionPaths::kSsse3, px, 17, 2);
    // Luma follows the SSSE3 formula in column 16 too, although 17 is no multiple of 16. Byte 34
    // comes right after the two rows of 17 and must keep its mark.
    EXPECT_EQ(std::vector<uint8_t>(y.begin(), y.begin() + 34), want.y);
    EXPECT_EQ(y[34], 0xAB);
    EXPECT_EQ(std::vector<uint8_t>(u.begin(), u.begin() + 9), want.u);
    EXPECT_EQ(std::vector<uint8_t>(v.begin(), v.begin() + 9), want.v);
    EXPECT_EQ(u[9], 0xAB);
    // Column 8 is the portable formula of the last, one-pixel-wide block.
    const Planes portable = Reference(YMSConversionPaths::kPortable, px, 17, 2);
    // u[8] is the last column of the single chroma row, and x0 = 16 lies outside the 16 pixels
    // done as a group.
    EXPECT_EQ(u[8], portable.u[8]);
    EXPECT_EQ(v[8], portable.v[8]);
}

TEST(MediaConvertFeatures, ProbeReadsTheProcessor)
{
    const YMSCpuFeatures& features = YMSGetCpuFeatures();
    // Every x86-64 processor has SSE2.
    EXPECT_TRUE(features.sse2);
    EXPECT_TRUE(features.mmx);
    EXPECT_NE(features.vendor, "unknown");
    // CPUID returns the vendor name in three 4-byte registers, so a name that was really read has
    // 12 characters.
    EXPECT_EQ(features.vendor.size(), 12u);
}
} // namespace
