// The kit's geometry helpers: rectangles, segments, angles, aspect fitting
// and polyline simplification.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "YDKGeometry.h"

namespace
{
// Edges in the order left, top, right, bottom, so that the case tables below can be written as
// plain braces. Nothing here sorts the corners, which lets a case hold a reversed rectangle on
// purpose.
struct R
{
    float l, t, r, b;
};

// The checks are non-fatal, so one failing edge doesn't hide the other three. EXPECT_FLOAT_EQ
// allows 4 units in the last place, which around an expected 0 is practically an exact comparison.
void ExpectRect(const YOSRECT& got, const R& want)
{
    EXPECT_FLOAT_EQ(got.left, want.l);
    EXPECT_FLOAT_EQ(got.top, want.t);
    EXPECT_FLOAT_EQ(got.right, want.r);
    EXPECT_FLOAT_EQ(got.bottom, want.b);
}

// Textbook recursive Douglas-Peucker, for comparison with the kit's.
void ReferenceSimplify(const std::vector<YOSPOINT>& p, size_t first, size_t last, float tolerance,
                       std::vector<bool>& keep)
{
    float best = 0.0f;
    // Index 0 stands for "no candidate": the loop starts at first + 1, so a real candidate is at
    // least 1.
    size_t index = 0;
    for (size_t i = first + 1; i < last; ++i)
    {
        const float d = YDKGetDistanceToLine(p[first].x, p[first].y, p[last].x, p[last].y, p[i].x, p[i].y);
        // The strict comparison lets the earliest of several equally distant points win. The kit's
        // result is compared point by point with this one, so a change to >= would pick other
        // points on ties.
        if (d > best)
        {
            best = d;
            index = i;
        }
    }
    // A point exactly at the tolerance is dropped. The index test matters when nothing lies off
    // the chord: with a negative tolerance, best = 0 would pass the second test and the function
    // would go on to split at index 0.
    if (index == 0 || best <= tolerance)
        return;
    // The split point becomes an end of both halves. It lies strictly between first and last, so
    // the ranges shrink and the recursion ends. The outermost two ends are not marked here; the
    // caller has to do that.
    keep[index] = true;
    ReferenceSimplify(p, first, index, tolerance, keep);
    ReferenceSimplify(p, index, last, tolerance, keep);
}
} // namespace

TEST(KitGeometry, IntersectRectNormalisesAndDropsThinOverlaps)
{
    struct Case
    {
        R a, b, want;
    };
    // The third case reverses the second rectangle's left and right alone: 15,5,5,15 becomes
    // 5,5,15,15, so the axes are sorted independently. In the fifth the overlap is 10 - 9.99995 =
    // 0.00005 wide and the result is the all-zero rectangle, not a thin strip.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}},
        {{10, 10, 0, 0}, {5, 5, 15, 15}, {5, 5, 10, 10}}, // corners in reverse order
        {{0, 0, 10, 10}, {15, 5, 5, 15}, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}},      // a shared edge has no area
        {{0, 0, 10, 10}, {9.99995f, 0, 20, 10}, {0, 0, 0, 0}}, // thinner than the tolerance
        {{0, 0, 10, 10}, {11, 0, 20, 10}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {0, 11, 10, 20}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.l << "," << c.a.t << "," << c.a.r << "," << c.a.b << " x " << c.b.l
                                        << "," << c.b.t << "," << c.b.r << "," << c.b.b);
        ExpectRect(YDKIntersectRect(c.a.l, c.a.t, c.a.r, c.a.b, c.b.l, c.b.t, c.b.r, c.b.b), c.want);
        // The rectangle overload gets the operands swapped, so one expectation covers both
        // overloads and both orders.
        ExpectRect(YDKIntersectRect(YDKMakeRect(c.b.l, c.b.t, c.b.r, c.b.b), YDKMakeRect(c.a.l, c.a.t, c.a.r, c.a.b)),
                   c.want);
    }
}

TEST(KitGeometry, RectsIntersectTakesTheValuesAsGiven)
{
    struct Case
    {
        R a, b;
        bool want;
    };
    // Unlike YDKIntersectRect, which gives an empty result for a shared edge, this predicate
    // answers true for it. A reversed rectangle must be normalised by the caller first, as
    // 10,10,0,0 against 5,5,15,15 shows.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true},   // shared edge
        {{0, 0, 10, 10}, {10, 10, 20, 20}, false}, // one corner point
        {{0, 0, 10, 10}, {10.00005f, 10, 20, 20}, false},
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true},
        {{0, 0, 10, 10}, {10.5f, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true},
        {{10, 10, 0, 0}, {5, 5, 15, 15}, false}, // not normalised: no overlap seen
        {{5, 5, 5, 5}, {5, 5, 5, 5}, false},     // a point against itself
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a.l << "," << c.a.t << "," << c.a.r << "," << c.a.b << " x " << c.b.l
                                        << "," << c.b.t << "," << c.b.r << "," << c.b.b);
        EXPECT_EQ(YDKRectsIntersect(c.a.l, c.a.t, c.a.r, c.a.b, c.b.l, c.b.t, c.b.r, c.b.b), c.want);
        // The answer must not depend on which rectangle comes first.
        EXPECT_EQ(YDKRectsIntersect(c.b.l, c.b.t, c.b.r, c.b.b, c.a.l, c.a.t, c.a.r, c.a.b), c.want);
    }
}

TEST(KitGeometry, PointInRectCountsEdgesWithinTheTolerance)
{
    struct Case
    {
        float x, y;
        R rect;
        bool want;
    };
    // The cases bracket the slack: 0.00005 outside an edge still counts as inside, 0.001 outside
    // doesn't. The slack also applies below zero and at a corner, and a rectangle of no size
    // contains its own point.
    const Case cases[] = {
        {10, 5, {0, 0, 10, 10}, true},
        {10.001f, 5, {0, 0, 10, 10}, false},
        {10.00005f, 5, {0, 0, 10, 10}, true},
        {-0.00005f, -0.00005f, {0, 0, 10, 10}, true},
        {5, -0.001f, {0, 0, 10, 10}, false},
        {5, 5, {10, 10, 0, 0}, true}, // normalised first
        {0, 0, {0, 0, 0, 0}, true},
        {5, 11, {0, 0, 10, 10}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(YDKPointInRect(c.x, c.y, c.rect.l, c.rect.t, c.rect.r, c.rect.b), c.want);
    }
}

TEST(KitGeometry, RectangleConstruction)
{
    // YDKMakeRect stores the reversed corners untouched, while YDKNormalizeRect sorts both pairs:
    // 10 and 0 swap, and so do 20 and 5.
    ExpectRect(YDKMakeRect(10, 20, 0, 5), {10, 20, 0, 5});
    ExpectRect(YDKNormalizeRect(10, 20, 0, 5), {0, 5, 10, 20});
    ExpectRect(YDKNormalizeRect(1, 2, 3, 4), {1, 2, 3, 4});
    // NaN pairs are left as they are.
    const YOSRECT n = YDKNormalizeRect(NAN, 1, 0, 0);
    // Comparisons with NaN are false, so the left and right pair isn't swapped, while top 1 and
    // bottom 0 still are. isnan is needed because NaN doesn't compare equal even to itself.
    EXPECT_TRUE(std::isnan(n.left));
    EXPECT_EQ(n.right, 0.0f);
    EXPECT_EQ(n.top, 0.0f);
    EXPECT_EQ(n.bottom, 1.0f);

    // The midpoint is the same for reversed corners: (10 + 0) / 2 = 5 and (0 + 20) / 2 = 10.
    const YOSPOINT c = YDKGetRectCenter(10, 0, 0, 20);
    EXPECT_FLOAT_EQ(c.x, 5);
    EXPECT_FLOAT_EQ(c.y, 10);

    // Both inputs have reversed sides: they amount to 0,0,10,10 and 15,5,20,30, whose common
    // bounds are 0,0,20,30. Taking the minimum of the left values as given would yield 10.
    ExpectRect(YDKUnionRect(10, 10, 0, 0, 20, 5, 15, 30), {0, 0, 20, 30});
    ExpectRect(YDKUnionRect(YDKMakeRect(0, 0, 1, 1), YDKMakeRect(-1, 2, 0.5f, 3)), {-1, 0, 1, 3});
    ExpectRect(YDKInflateRect(0, 0, 10, 10, 2, 3), {-2, -3, 12, 13});
    // With one amount both axes change by it, and a negative amount shrinks the rectangle.
    ExpectRect(YDKInflateRect(0, 0, 10, 10, -1), {1, 1, 9, 9});
}

TEST(KitGeometry, DistancesToSegments)
{
    EXPECT_FLOAT_EQ(YDKGetDistanceSquared(0, 0, 3, 4), 25);
    EXPECT_FLOAT_EQ(YDKGetDistance(0, 0, 3, 4), 5);

    struct Case
    {
        float x1, y1, x2, y2, px, py, want;
    };
    // Past an end, the distance is measured to that end and not to the endless line: from (-3,4)
    // to (0,0) it is 5, although the line is just 4 away. The zero-length segment has no direction
    // to project on, so the distance is that from (2,2) to (5,6), again 5.
    const Case cases[] = {
        {0, 0, 10, 0, 5, 3, 3},      // foot inside the segment
        {0, 0, 10, 0, -3, 4, 5},     // before the first end
        {0, 0, 10, 0, 13, 4, 5},     // beyond the second end
        {0, 0, 10, 0, 0, 2, 2},      // foot exactly on an end
        {2, 2, 2, 2, 5, 6, 5},       // a segment of length 0
        {0, 0, 10, 10, 0, 10, std::sqrt(50.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        EXPECT_NEAR(YDKGetDistanceToLine(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.want, 1e-5);
    }
}

TEST(KitGeometry, IntersectLines)
{
    // The starting value lies off both segments, so a call that returned true without writing the
    // point would show up.
    YOSPOINT p{-1, -1};
    EXPECT_TRUE(YDKIntersectLines(0, 0, 10, 10, 0, 10, 10, 0, &p));
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 5);

    // A denominator of exactly 1 is an ordinary crossing.
    p = YOSPOINT{-1, -1};
    EXPECT_TRUE(YDKIntersectLines(0, 0, 1, 0, 0.5f, -0.5f, 0.5f, 0.5f, &p));
    EXPECT_FLOAT_EQ(p.x, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 0);

    // The output pointer may be null when the caller needs just the answer.
    EXPECT_TRUE(YDKIntersectLines(0, 0, 10, 0, 10, 0, 10, 5, nullptr)); // meet at an end point
    EXPECT_FALSE(YDKIntersectLines(0, 0, 10, 0, 0, 1, 10, 1, &p));      // parallel
    // Identical segments share endlessly many points, so no single crossing can be reported and
    // the answer is false.
    EXPECT_FALSE(YDKIntersectLines(0, 0, 10, 0, 0, 0, 10, 0, &p));      // collinear
    // Here and in the next case the endless lines meet at (5,5), which lies past (4,4) on the
    // first segment, and next past (4,6) on the second.
    EXPECT_FALSE(YDKIntersectLines(0, 0, 4, 4, 0, 10, 10, 0, &p));      // the lines cross beyond the first
    EXPECT_FALSE(YDKIntersectLines(0, 0, 10, 10, 0, 10, 4, 6, &p));     // the lines cross beyond the second
}

TEST(KitGeometry, AnglesRunFromZeroUpTo360)
{
    struct Case
    {
        float x, y, want;
    };
    // Below the x axis the angle continues past 180 instead of turning negative: (1,-1) gives 315,
    // not -45.
    const Case cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {1, 1, 45}, {1, -1, 315}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_NEAR(YDKGetAngle(0, 0, c.x, c.y), c.want, 1e-4);
        // Moving both points by (3,4) must leave the angle alone, since it depends on their
        // difference.
        EXPECT_NEAR(YDKGetAngle(3, 4, 3 + c.x, 4 + c.y), c.want, 1e-4);
    }
}

TEST(KitGeometry, FitAspectRatio)
{
    struct Case
    {
        float rw, rh, w, h, wantW, wantH;
    };
    // The smaller of the two scales wins: 4:3 into 400 x 400 gives 400/4 = 100 against 400/3 =
    // 133.3, hence 400 x 300. With height 300.02 the scales are 100 and 100.007, close enough to
    // leave the size alone; with 300.5 they are 100 and 100.167, so the height becomes 300.
    const Case cases[] = {
        {4, 3, 400, 400, 400, 300},
        {3, 4, 400, 400, 300, 400},
        {4, 3, 0.005f, 400, 0.005f, 400}, // a side near zero: unchanged
        {0.001f, 3, 400, 400, 400, 400},
        {4, 3, 400, 300.02f, 400, 300.02f}, // scales within 0.01: unchanged
        {4, 3, 400, 300.5f, 400, 300},
        {2560, 1440, 1900, 1900, 1900, 1068.75f},
        {1900, 1200, 1900, 1900, 1900, 1200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rw << "x" << c.rh << " into " << c.w << "x" << c.h);
        // Width and height are passed in and out by reference, so copies keep the case table
        // intact.
        float w = c.w;
        float h = c.h;
        YDKFitAspectRatio(c.rw, c.rh, w, h);
        EXPECT_FLOAT_EQ(w, c.wantW);
        EXPECT_FLOAT_EQ(h, c.wantH);
    }

    // The rectangle form keeps the centre.
    YOSRECT r = YDKMakeRect(0, 0, 400, 400);
    // The height drops from 400 to 300 and the spare 100 is split into 50 above and 50 below. The
    // next rectangle loses 50 on the left and right in the same way, which turns 100..500 into
    // 150..450.
    YDKFitRectAspectRatio(4, 3, r);
    ExpectRect(r, {0, 50, 400, 350});
    r = YDKMakeRect(100, 0, 500, 400);
    YDKFitRectAspectRatio(3, 4, r);
    ExpectRect(r, {150, 0, 450, 400});
    r = YDKMakeRect(0, 0, 0.001f, 400);
    YDKFitRectAspectRatio(4, 3, r);
    ExpectRect(r, {0, 0, 0.001f, 400});
}

TEST(KitGeometry, PointsEqualWithinTheTolerance)
{
    // The tolerance holds per coordinate and lies between 0.00005 and 0.0002. The next two checks
    // move one coordinate at a time, so ignoring either would fail.
    EXPECT_TRUE(YDKPointsEqual(1, 2, 1.00005f, 1.99995f));
    EXPECT_FALSE(YDKPointsEqual(1, 2, 1.0002f, 2));
    EXPECT_FALSE(YDKPointsEqual(1, 2, 1, 2.0002f));
    EXPECT_TRUE(YDKPointsDiffer(YOSPOINT{1, 2}, YOSPOINT{1, 2.0002f}));
    EXPECT_FALSE(YDKPointsDiffer(YOSPOINT{1, 2}, YOSPOINT{1, 2}));
}

TEST(KitGeometry, SimplifyPolylineSmallInputs)
{
    // The value -7 marks slots that the function has not written.
    YOSPOINT out[4] = {{-7, -7}, {-7, -7}, {-7, -7}, {-7, -7}};
    const YOSPOINT one[1] = {{1, 1}};
    // The count comes back as 1 although the output stays untouched. With separate buffers a
    // caller therefore can't read the point from the output; in place it is there already.
    EXPECT_EQ(YDKSimplifyPolyline(0.5f, one, 1, out), 1u);
    EXPECT_EQ(out[0].x, -7.0f); // nothing written
    EXPECT_EQ(YDKSimplifyPolyline(0.5f, one, 0, out), 0u);

    const YOSPOINT two[2] = {{0, 0}, {5, 5}};
    EXPECT_EQ(YDKSimplifyPolyline(0.5f, two, 2, out), 2u);
    EXPECT_EQ(out[1].x, 5.0f);

    // Collinear points keep only their ends, even with a negative tolerance.
    const YOSPOINT line[3] = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(YDKSimplifyPolyline(0.5f, line, 3, out), 2u);
    EXPECT_EQ(out[1].x, 2.0f);
    EXPECT_EQ(YDKSimplifyPolyline(-1.0f, line, 3, out), 2u);
}

TEST(KitGeometry, SimplifyPolylineKeepsTheEarliestOfEqualDistances)
{
    // Points 1 and 2 are equally far from the chord; taking point 1 first
    // leaves point 2 within the tolerance of the new chord (and vice versa).
    YOSPOINT points[4] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
    // Both middle points lie 1 from the chord. After (1,1) is kept, (2,1) is 1/sqrt(5) = 0.447
    // from the chord (1,1)-(3,0), below 0.5, so it goes. The x value 1 in the middle slot tells
    // which of the two survived.
    EXPECT_EQ(YDKSimplifyPolyline(0.5f, points, 4, points), 3u);
    EXPECT_EQ(points[0].x, 0.0f);
    EXPECT_EQ(points[1].x, 1.0f);
    EXPECT_EQ(points[2].x, 3.0f);

    // A point exactly at the tolerance is dropped; just above it is kept.
    YOSPOINT bump[3] = {{0, 0}, {1, 0.5f}, {2, 0}};
    EXPECT_EQ(YDKSimplifyPolyline(0.5f, bump, 3, bump), 2u);
    YOSPOINT higher[3] = {{0, 0}, {1, 0.51f}, {2, 0}};
    EXPECT_EQ(YDKSimplifyPolyline(0.5f, higher, 3, higher), 3u);
}

TEST(KitGeometry, SimplifyPolylineMatchesTheRecursiveFormOnLongStrokes)
{
    // The fixed seed makes a failure repeatable. The generator lives outside the tolerance loop,
    // so the four tolerances run on different strokes.
    std::mt19937 random(1234);
    std::normal_distribution<float> jitter(0.0f, 0.4f);
    for (float tolerance : {0.0f, 0.25f, 0.5f, 2.0f})
    {
        SCOPED_TRACE(tolerance);
        std::vector<YOSPOINT> stroke;
        for (int i = 0; i < 5000; ++i)
        {
            // The angle runs from 0 to just under 50 radians, about eight turns, while x drifts
            // right by 20 per radian. The stroke crosses itself often and offers splits of many
            // sizes.
            const float a = static_cast<float>(i) * 0.01f;
            stroke.push_back(YOSPOINT{100.0f * std::cos(a) + a * 20.0f + jitter(random),
                                      80.0f * std::sin(1.3f * a) + jitter(random)});
        }
        std::vector<bool> keep(stroke.size(), false);
        // The reference marks interior points alone, so both ends are marked beforehand.
        keep.front() = keep.back() = true;
        ReferenceSimplify(stroke, 0, stroke.size() - 1, tolerance, keep);
        std::vector<YOSPOINT> expected;
        for (size_t i = 0; i < stroke.size(); ++i)
        {
            if (keep[i])
                expected.push_back(stroke[i]);
        }

        // In place, as every caller uses it.
        std::vector<YOSPOINT> work = stroke;
        const uint32_t kept = YDKSimplifyPolyline(tolerance, work.data(), static_cast<uint32_t>(work.size()),
                                                  work.data());
        // This must be fatal, because the loop below relies on both sequences having the same
        // length.
        ASSERT_EQ(kept, expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // Exact equality is right here: simplifying copies points and computes no new
            // coordinates.
            EXPECT_EQ(work[i].x, expected[i].x) << i;
            EXPECT_EQ(work[i].y, expected[i].y) << i;
        }
        // Every dropped point lies within the tolerance of the kept segment
        // that spans it.
        size_t from = 0;
        // The variable from holds the last kept point, so the inner loop visits precisely the
        // dropped points between two neighbouring kept ones.
        for (size_t i = 1; i < stroke.size(); ++i)
        {
            if (!keep[i])
                continue;
            for (size_t j = from + 1; j < i; ++j)
            {
                EXPECT_LE(YDKGetDistanceToLine(stroke[from].x, stroke[from].y, stroke[i].x, stroke[i].y,
                                               stroke[j].x, stroke[j].y),
                          tolerance);
            }
            from = i;
        }
        // At tolerance 0 the jitter may leave no point on its chord, so a shorter result can't be
        // demanded.
        if (tolerance > 0.0f)
        {
            EXPECT_LT(kept, stroke.size());
        }
    }
}

TEST(KitGeometry, SimplifyPolylineHandlesDeepSplitsWithoutRecursion)
{
    // Each split peels off one point: a recursive form would nest once per point.
    const uint32_t n = 200000;
    std::vector<YOSPOINT> curve(n);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Dividing by n keeps x below 1. The powers are computed in double and narrowed once at
        // the end, which avoids adding up float errors.
        const double x = static_cast<double>(i) / n;
        curve[i] = YOSPOINT{static_cast<float>(x), static_cast<float>(std::pow(x, 12.0) * 1000.0)};
    }
    const uint32_t kept = YDKSimplifyPolyline(0.0f, curve.data(), n, curve.data());
    // How many points fall exactly on a chord depends on float rounding, especially near x = 0
    // where the curve is almost flat. So the test bounds the count instead of fixing it.
    EXPECT_GT(kept, 2u);
    EXPECT_LE(kept, n);
    EXPECT_EQ(curve[0].x, 0.0f);
}
