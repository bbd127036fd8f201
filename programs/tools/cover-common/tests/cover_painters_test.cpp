// The hole painters on cairo image surfaces: the outlines' sizes, the blue
// that marks the inside, and the same coverage on a one-bit mask.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "YPTSpotlightPainters.h"

namespace
{
// A surface of the format with one shape painted into a box centred on it.
struct Painted
{
    Painted(cairo_format_t format, YPTSpotlightPainter painter, int width, int height)
        : surface(cairo_image_surface_create(format, kWidth, kHeight))
    {
        cairo_t* cr = cairo_create(surface);
        painter(cr, kWidth / 2, kHeight / 2, width, height);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    ~Painted() { cairo_surface_destroy(surface); }
    Painted(const Painted&) = delete;
    Painted& operator=(const Painted&) = delete;

    // Inside: blue above 128 in colour, a set bit in one bit.
    bool Inside(int x, int y) const
    {
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A1)
            return (row[x / 8] >> (x % 8) & 1) != 0; // little-endian bit order on this machine
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
        return (pixel & 0xFF) > 128;
    }
    uint32_t Pixel(int x, int y) const
    {
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    int Count() const
    {
        int count = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                count += Inside(x, y) ? 1 : 0;
        return count;
    }

    static const int kWidth = 240;
    static const int kHeight = 140;
    cairo_surface_t* surface;
};

TEST(SpotlightPainters, StarPointsAlternateTipAndInnerCornerClockwise)
{
    YPTStarPoint points[10];
    MakeStarPoints(5, points);
    EXPECT_NEAR(points[0].x, 0.0, 1e-6);
    EXPECT_NEAR(points[0].y, -0.5, 1e-6);
    EXPECT_NEAR(points[1].x, 0.1123, 1e-4);
    EXPECT_NEAR(points[1].y, -0.1545, 1e-4);
    EXPECT_NEAR(points[2].x, 0.4755, 1e-4);
    EXPECT_NEAR(points[2].y, -0.1545, 1e-4);
    EXPECT_NEAR(points[4].y, 0.4045, 1e-4);
    EXPECT_NEAR(std::hypot(points[3].x, points[3].y), 0.190983, 1e-5);
    // No points for no count: the array is left alone.
    YPTStarPoint untouched = {7, 7};
    MakeStarPoints(0, &untouched);
    MakeStarPoints(-3, &untouched);
    EXPECT_EQ(untouched.x, 7);
}

TEST(SpotlightPainters, CircleFillsTheEllipseOfItsBoxInBlue)
{
    Painted circle(CAIRO_FORMAT_ARGB32, PaintCircle, 200, 100);
    EXPECT_NEAR(circle.Count(), M_PI * 100 * 50, 200);
    EXPECT_EQ(circle.Pixel(120, 70), 0xFF0000FFu);
    EXPECT_TRUE(circle.Inside(21, 70));
    EXPECT_TRUE(circle.Inside(218, 70));
    EXPECT_TRUE(circle.Inside(120, 21));
    EXPECT_TRUE(circle.Inside(120, 118));
    EXPECT_FALSE(circle.Inside(18, 70));
    EXPECT_FALSE(circle.Inside(120, 18));
    EXPECT_FALSE(circle.Inside(25, 25)); // a corner of the box
}

TEST(SpotlightPainters, RoundedCornersSpanAnEighthOfEachSide)
{
    // Box from (20, 20) to (220, 120): corners 25 px across, 12.5 down.
    Painted rounded(CAIRO_FORMAT_ARGB32, PaintRoundedSquare, 200, 100);
    EXPECT_TRUE(rounded.Inside(46, 20));
    EXPECT_TRUE(rounded.Inside(193, 20));
    EXPECT_FALSE(rounded.Inside(34, 20));
    EXPECT_FALSE(rounded.Inside(205, 20));
    EXPECT_TRUE(rounded.Inside(20, 33));
    EXPECT_TRUE(rounded.Inside(20, 106));
    EXPECT_FALSE(rounded.Inside(20, 29));
    EXPECT_FALSE(rounded.Inside(20, 110));
    Painted square(CAIRO_FORMAT_ARGB32, PaintSquare, 200, 100);
    EXPECT_EQ(square.Count(), 200 * 100);
    EXPECT_LT(rounded.Count(), square.Count());
}

TEST(SpotlightPainters, OneBitMaskHasTheColourOutline)
{
    for (uint32_t shape = 1; shape <= 6; ++shape)
    {
        SCOPED_TRACE(shape);
        Painted colour(CAIRO_FORMAT_ARGB32, PainterForShape(shape), 180, 110);
        Painted mask(CAIRO_FORMAT_A1, PainterForShape(shape), 180, 110);
        int differing = 0;
        for (int y = 0; y < Painted::kHeight; ++y)
            for (int x = 0; x < Painted::kWidth; ++x)
                differing += colour.Inside(x, y) != mask.Inside(x, y) ? 1 : 0;
        // At most a pixel here and there along the outline.
        EXPECT_LT(differing, 60);
        EXPECT_GT(mask.Count(), 5000);
    }
}

TEST(SpotlightPainters, EachShapeCodeHasItsPainter)
{
    const YPTSpotlightPainter expected[] = {nullptr,   PaintCircle, PaintSquare,        PaintRoundedSquare,
                                            PaintStar, PaintSquare, PaintRoundedSquare, nullptr};
    for (uint32_t shape = 0; shape <= 7; ++shape)
        EXPECT_EQ(PainterForShape(shape), expected[shape]) << shape;
    EXPECT_EQ(PainterForShape(0xFFFFFFFFu), nullptr);
}
} // namespace
