// The path a line is stroked along (YGSLinePath.h): a line of the usual
// size keeps every point, exactly as given; one
// of millions of points over itself, at the page's scale and a thumbnail's,
// costs at most the limits in segments and swept pixels, and still reaches
// from its first point to its last and over the same pixels.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HostileStrokes.h"
#include "YGSLinePath.h"

namespace
{
cairo_matrix_t Scale(double scale)
{
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, scale, scale);
    return m;
}

YGSDeviceBox Box(double width, double height)
{
    return YGSDeviceBox{0, 0, width, height};
}

struct Bounds
{
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    void Add(double x, double y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
};

TEST(LinePathTest, OrdinaryLinesKeepEveryPoint)
{
    // Most of a circle in 1,000 points 2 pixels apart: one path of them all.
    // Five times as many points a pixel apart round a larger circle: more
    // than one path takes, so drawn in pieces, but every point is there
    // that moves the pen.
    const YGSLineLimits limits = YGSLineLimitsFor(1024.0 * 768);
    for (const uint32_t count : {1000u, 5000u})
    {
        SCOPED_TRACE(count);
        std::vector<YOSPOINT> curve;
        const double radius = count == 1000 ? 350 : 800;
        const double step = count == 1000 ? 2 : 1;
        for (uint32_t i = 0; i < count; ++i)
            curve.push_back(YOSPOINT{float(900 + radius * std::cos(i * step / radius)),
                                     float(900 + radius * std::sin(i * step / radius))});
        YGSLinePlan plan;
        YGSPlanLine(curve.data(), count, Scale(1), 3, Box(2000, 2000), limits, &plan);
        EXPECT_EQ(plan.simplified, count > limits.plainPoints);
        EXPECT_EQ(plan.stride, 1u);
        // Snapped to whole pixels; in pieces, without a point on the same
        // pixel as the one before (a segment of no length shows nothing).
        std::vector<double> expected;
        for (const YOSPOINT& p : curve)
        {
            const double x = YGSRoundHalfUp(p.x), y = YGSRoundHalfUp(p.y);
            if (!plan.simplified || expected.empty() || x != expected[expected.size() - 2] || y != expected.back())
                expected.insert(expected.end(), {x, y});
        }
        EXPECT_GT(expected.size(), size_t(count) * 2 * 9 / 10);
        EXPECT_EQ(plan.runs, std::vector<uint32_t>{uint32_t(expected.size() / 2)});
        EXPECT_EQ(plan.points, expected);
    }
}

// Two million points of each shape, on the page at 1024 x 768 and in a
// thumbnail of 150 pixels: the work is bounded, and the simplified line
// covers what the stroke covers.
TEST(LinePathTest, MillionsOfPointsOverThemselvesCostAtMostTheLimits)
{
    for (const yoreltest::StrokeShape shape : yoreltest::kStrokeShapes)
    {
        const std::vector<YOSPOINT> points = yoreltest::HostileStroke(shape, 2000000);
        for (const double scale : {1.0, 150.0 / 1024})
        {
            SCOPED_TRACE(std::string(yoreltest::StrokeShapeName(shape)) + " at " + std::to_string(scale));
            const YGSDeviceBox clip = Box(1024 * scale, 768 * scale);
            const YGSLineLimits limits = YGSLineLimitsFor(clip.right * clip.bottom);
            YGSLinePlan plan;
            YGSPlanLine(points.data(), uint32_t(points.size()), Scale(scale), 3 * scale, clip, limits, &plan);
            EXPECT_LE(plan.segments, limits.maxSegments);
            EXPECT_LE(plan.work, limits.maxWork);
            ASSERT_FALSE(plan.points.empty());
            size_t held = 0;
            for (const uint32_t run : plan.runs)
                held += run;
            EXPECT_EQ(held * 2, plan.points.size());
            // Within a few pixels of where the stroke goes.
            Bounds drawn, stroke;
            for (size_t i = 0; i < plan.points.size(); i += 2)
                drawn.Add(plan.points[i], plan.points[i + 1]);
            for (const YOSPOINT& p : points)
                stroke.Add(p.x * scale, p.y * scale);
            const double slack = 2 + 8 * scale;
            EXPECT_NEAR(drawn.left, stroke.left, slack);
            EXPECT_NEAR(drawn.top, stroke.top, slack);
            EXPECT_NEAR(drawn.right, stroke.right, slack);
            EXPECT_NEAR(drawn.bottom, stroke.bottom, slack);
            if (shape == yoreltest::StrokeShape::ZigZag)
            {
                // Over the same pixels again and again: every point is
                // taken, and each segment drawn once.
                EXPECT_EQ(plan.stride, 1u);
                EXPECT_LE(plan.segments, 2u * 86);
            }
            if (shape == yoreltest::StrokeShape::OnePoint)
            {
                for (size_t i = 0; i < plan.points.size(); i += 2)
                    EXPECT_EQ(std::make_pair(plan.points[i], plan.points[i + 1]),
                              std::make_pair(plan.points[0], plan.points[1]))
                        << "a dot";
            }
        }
    }
}

// What the clip hides is not stroked: a zoomed-in view of a stroke going
// far outside it strokes only the segments near the view.
TEST(LinePathTest, SegmentsTheClipHidesAreLeftOut)
{
    std::vector<YOSPOINT> points;
    for (int i = 0; i < 200000; ++i)
        points.push_back(YOSPOINT{float(i % 5000), float(10 + 3 * (i % 2) + (i / 5000) % 40)});
    YGSLinePlan plan;
    YGSPlanLine(points.data(), uint32_t(points.size()), Scale(1), 2, Box(100, 100), YGSLineLimitsFor(100 * 100),
                &plan);
    EXPECT_TRUE(plan.simplified);
    EXPECT_EQ(plan.stride, 1u);
    const double* at = plan.points.data();
    for (const uint32_t run : plan.runs)
    {
        for (uint32_t i = 0; i + 1 < run; ++i)
            EXPECT_LE(std::min(at[2 * i], at[2 * i + 2]), 100 + 2.0) << "a segment the view does not show";
        at += 2 * size_t(run);
    }
    EXPECT_LE(plan.segments, 40u * 2 * 110);
}
} // namespace
