#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "YISCalibration.h"

namespace {

// The calibration window's targets on a 1280 x 1024 monitor: corners, edge
// midpoints and centre, in its order of showing them.
YISPointSet Targets()
{
    const float xs[3] = {64.f, 640.f, 1216.f};
    const float ys[3] = {51.2f, 512.f, 972.8f};
    YISPointSet out{};
    size_t i = 0;
    for (float y : ys)
        for (float x : xs)
            out[i++] = {x, y};
    return out;
}

YISPointSet Measure(const YISPointSet& display, const std::function<YOSPOINT(YOSPOINT)>& board)
{
    YISPointSet out{};
    for (size_t i = 0; i < display.size(); ++i)
        out[i] = board(display[i]);
    return out;
}

YISCalibrationMatrix Marker()
{
    YISCalibrationMatrix m(2, YIS_CALIBRATION_TERMS);
    for (int r = 0; r < 2; ++r)
        for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
            m[r][t] = 7.0L + r * 10 + t;
    return m;
}

void ExpectUnchanged(const YISCalibrationMatrix& m)
{
    ASSERT_EQ(m.dim1(), 2);
    ASSERT_EQ(m.dim2(), YIS_CALIBRATION_TERMS);
    for (int r = 0; r < 2; ++r)
        for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
            EXPECT_EQ(m[r][t], 7.0L + r * 10 + t);
}

// Terms x², y², xy, x²y, xy², x²y².
constexpr int kQuadratic[] = {1, 3, 4, 5, 6, 7};

TEST(YISCalibration, EqualPointsGiveTheIdentity)
{
    const YISPointSet targets = Targets();
    YISCalibrationMatrix m;
    ASSERT_TRUE(YISSolveCalibration(targets, targets, &m));
    ASSERT_EQ(m.dim1(), 2);
    ASSERT_EQ(m.dim2(), 9);
    const long double expected[2][9] = {{1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 0}};
    for (int r = 0; r < 2; ++r)
        for (int t = 0; t < 9; ++t)
            EXPECT_NEAR(static_cast<double>(m[r][t]), static_cast<double>(expected[r][t]), t == 8 ? 1e-6 : 1e-9)
                << "row " << r << " term " << t;
}

TEST(YISCalibration, ScaleAndOffsetGiveALinearMapping)
{
    const YISPointSet targets = Targets();
    // A board of 4096 units a side, seen through a projector that fills most of it.
    const YISPointSet measured =
        Measure(targets, [](YOSPOINT p) { return YOSPOINT{3.0f * p.x + 150.0f, 3.5f * p.y + 220.0f}; });
    YISCalibrationMatrix m;
    ASSERT_TRUE(YISSolveCalibration(measured, targets, &m));
    for (int r = 0; r < 2; ++r)
        for (int t : kQuadratic)
            EXPECT_LT(std::fabs(static_cast<double>(m[r][t])), 1e-9) << "row " << r << " term " << t;
    // The samples are floats: the linear terms carry their rounding.
    EXPECT_NEAR(static_cast<double>(m[0][0]), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(m[1][2]), 1.0 / 3.5, 1e-6);
    EXPECT_NEAR(static_cast<double>(m[0][8]), -50.0, 1e-3);

    // Between the samples too.
    YOSPOINT p{3.0f * 300.0f + 150.0f, 3.5f * 700.0f + 220.0f};
    ASSERT_TRUE(YISApplyCalibration(m, &p));
    EXPECT_NEAR(p.x, 300.0f, 1e-3);
    EXPECT_NEAR(p.y, 700.0f, 1e-3);
}

TEST(YISCalibration, CurvedBoardMapsBackOntoEveryTarget)
{
    const YISPointSet targets = Targets();
    // A bowed board: the device units stretch towards the edges.
    const YISPointSet measured = Measure(targets, [](YOSPOINT p) {
        const float dx = p.x - 640.0f, dy = p.y - 512.0f;
        return YOSPOINT{2048.0f + 2.9f * dx + 0.0004f * dx * dy + 0.0009f * dy * dy,
                        2048.0f + 3.1f * dy - 0.0006f * dx * dx + 0.0002f * dx * dy};
    });
    YISCalibrationMatrix m;
    ASSERT_TRUE(YISSolveCalibration(measured, targets, &m));
    for (size_t i = 0; i < targets.size(); ++i)
    {
        YOSPOINT p = measured[i];
        YISApplyCalibration(m, &p);
        EXPECT_NEAR(p.x, targets[i].x, 0.01) << "target " << i;
        EXPECT_NEAR(p.y, targets[i].y, 0.01) << "target " << i;
    }
}

// Point sets that cannot pin a mapping down; the old calibration stays.
TEST(YISCalibration, RefusedPointSetsKeepTheOldMatrix)
{
    const YISPointSet targets = Targets();
    const YISPointSet good = Measure(targets, [](YOSPOINT p) { return YOSPOINT{3.0f * p.x + 150.0f, 3.0f * p.y}; });

    YISPointSet twice = good;
    twice[4] = twice[3];

    // Nine taps along the bottom edge, wobbling by under 0.001 units.
    YISPointSet flat{};
    const float wobble[9] = {0.0f, 0.0009f, -0.0007f, 0.0003f, 0.0f, -0.0009f, 0.0005f, 0.0008f, -0.0002f};
    for (size_t i = 0; i < flat.size(); ++i)
        flat[i] = {150.0f + 450.0f * static_cast<float>(i), 3500.0f + wobble[i]};

    // The same along a slanted line.
    YISPointSet slanted{};
    for (size_t i = 0; i < slanted.size(); ++i)
    {
        const float t = 400.0f * static_cast<float>(i);
        slanted[i] = {200.0f + t, 300.0f + 0.75f * t + wobble[i]};
    }

    YISPointSet allSame{};
    allSame.fill({1000.0f, 1000.0f});

    YISPointSet notANumber = good;
    notANumber[2].x = std::nanf("");
    YISPointSet infiniteTarget = targets;
    infiniteTarget[5].y = INFINITY;

    const struct
    {
        const char* name;
        YISPointSet calibration;
        YISPointSet display;
    } cases[] = {
        {"two identical points", twice, targets},
        {"points on a line", flat, targets},
        {"points on a slanted line", slanted, targets},
        {"one point nine times", allSame, targets},
        {"a point that is not a number", notANumber, targets},
        {"an infinite target", good, infiniteTarget},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        YISCalibrationMatrix m = Marker();
        EXPECT_FALSE(YISSolveCalibration(c.calibration, c.display, &m));
        ExpectUnchanged(m);
    }
}

TEST(YISCalibration, ApplyEvaluatesEveryTerm)
{
    YISCalibrationMatrix m(2, YIS_CALIBRATION_TERMS, 0.0L);
    // x: 1·x + 2·x² + 3·y + 4·y² + 5·xy + 6·x²y + 7·xy² + 8·x²y² + 9
    for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
        m[0][t] = t + 1;
    m[1][8] = -4.0L;
    YOSPOINT p{2.0f, 3.0f};
    EXPECT_TRUE(YISApplyCalibration(m, &p));
    EXPECT_FLOAT_EQ(p.x, 2 + 2 * 4 + 3 * 3 + 4 * 9 + 5 * 6 + 6 * 12 + 7 * 18 + 8 * 36 + 9);
    EXPECT_FLOAT_EQ(p.y, -4.0f);
}

// The pointer's prepared form gives the matrix's very results, for a curved
// board and for coefficients that no double holds exactly.
TEST(YISCalibration, ThePreparedMappingMatchesTheMatrixToTheBit)
{
    const YISPointSet display = Targets();
    const YISPointSet device = Measure(display, [](YOSPOINT p) {
        return YOSPOINT{3.1f * p.x + 0.0004f * p.y * p.y + 17.0f, 2.9f * p.y + 0.0003f * p.x * p.y - 5.0f};
    });
    YISCalibrationMatrix curved;
    ASSERT_TRUE(YISSolveCalibration(device, display, &curved));
    YISCalibrationMatrix thirds(2, YIS_CALIBRATION_TERMS);
    for (int r = 0; r < 2; ++r)
        for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
            thirds[r][t] = (1.0L + r + t) / 3.0L * (t == 1 || t == 3 ? 1e-4L : t >= 5 && t <= 7 ? 1e-7L : 1.0L);
    for (const YISCalibrationMatrix* matrix : {&curved, &thirds})
    {
        const YISPreparedCalibration mapping = YISPrepareCalibration(*matrix);
        ASSERT_TRUE(mapping.valid);
        size_t differing = 0;
        for (float y = -100.0f; y < 4200.0f; y += 13.7f)
            for (float x = -100.0f; x < 4200.0f; x += 11.3f)
            {
                YOSPOINT a{x, y};
                YOSPOINT b{x, y};
                YISApplyCalibration(*matrix, &a);
                YISApplyCalibration(mapping, &b);
                if (std::memcmp(&a, &b, sizeof(a)) != 0)
                    ++differing;
            }
        EXPECT_EQ(differing, 0u);
    }
    // Points the double evaluation cannot decide alone (a result on a float
    // midpoint), points beyond the shared bound's box, and points that are
    // not numbers take the long way and still agree.
    YISCalibrationMatrix tie(2, YIS_CALIBRATION_TERMS, 0.0L);
    tie[0][0] = 1.0L;
    tie[0][8] = 0x1p-24L; // 1 + 2^-24 lies halfway between two floats
    tie[1][2] = 1.0L;
    tie[1][8] = -0x1p-25L;
    // A constant just above a midpoint that a double cannot hold: in double
    // it falls on the midpoint and would round down.
    YISCalibrationMatrix aboveTie(2, YIS_CALIBRATION_TERMS, 0.0L);
    aboveTie[0][8] = 1.0L + 0x1p-24L + 0x1p-60L;
    aboveTie[1][2] = 1.0L;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const YOSPOINT special[] = {{1.0f, 0.5f},     {-0.0f, 0.0f},     {1e-40f, -1e-40f}, {3e5f, 7.0f},
                                {-2e5f, 2e5f},    {1e20f, 1.0f},     {3e38f, -3e38f},   {inf, 1.0f},
                                {2.0f, -inf},     {nan, 4.0f},       {5.0f, nan},       {65536.0f, 65536.0f}};
    for (const YISCalibrationMatrix* matrix : {&curved, &thirds, &tie, &aboveTie})
    {
        const YISPreparedCalibration mapping = YISPrepareCalibration(*matrix);
        ASSERT_TRUE(mapping.valid);
        for (const YOSPOINT& point : special)
        {
            YOSPOINT a = point;
            YOSPOINT b = point;
            YISApplyCalibration(*matrix, &a);
            YISApplyCalibration(mapping, &b);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0) << point.x << ", " << point.y << " -> " << a.x << ", " << a.y
                                                        << " against " << b.x << ", " << b.y;
        }
    }
    YOSPOINT onTie{1.0f, 0.5f};
    YISApplyCalibration(YISPrepareCalibration(tie), &onTie);
    EXPECT_EQ(onTie.x, 1.0f); // the tie goes to the even neighbour
    YOSPOINT aboveTiePoint{0.0f, 0.0f};
    YISApplyCalibration(YISPrepareCalibration(aboveTie), &aboveTiePoint);
    EXPECT_EQ(aboveTiePoint.x, 1.0f + 0x1p-23f);
    // Random mappings of every size over random points, near and far.
    std::mt19937_64 random(109);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 10);
    size_t differing = 0;
    for (int trial = 0; trial < 40; ++trial)
    {
        YISCalibrationMatrix m(2, YIS_CALIBRATION_TERMS);
        for (int r = 0; r < 2; ++r)
            for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
                m[r][t] = std::ldexp(static_cast<long double>(unit(random)) / 3.0L, exponent(random));
        const YISPreparedCalibration mapping = YISPrepareCalibration(m);
        ASSERT_TRUE(mapping.valid);
        const double reach = std::ldexp(1.0, trial % 24);
        for (int i = 0; i < 5000; ++i)
        {
            const YOSPOINT point{static_cast<float>(unit(random) * reach), static_cast<float>(unit(random) * reach)};
            YOSPOINT a = point;
            YOSPOINT b = point;
            YISApplyCalibration(m, &a);
            YISApplyCalibration(mapping, &b);
            if (std::memcmp(&a, &b, sizeof(a)) != 0)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0u);
    // Too small a matrix prepares nothing, and nothing is moved.
    const YISPreparedCalibration none = YISPrepareCalibration(YISCalibrationMatrix(1, 3, 1.0L));
    EXPECT_FALSE(none.valid);
    YOSPOINT p{5, 6};
    YISApplyCalibration(none, &p);
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, 6.0f);
}

TEST(YISCalibration, PenTypes)
{
    const struct
    {
        YOSBOOL genericOnly;
        uint32_t type;
        bool accepted;
    } cases[] = {
        {true, YIS_PEN_GENERIC, true},  {true, YIS_PEN_STYLUS, false},  {true, YIS_PEN_ERASER, false},
        {false, YIS_PEN_GENERIC, true}, {false, YIS_PEN_STYLUS, true}, {false, YIS_PEN_ERASER, false},
        {false, 7, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YISAcceptsPenType(c.genericOnly, c.type) != 0, c.accepted)
            << "generic only " << int(c.genericOnly) << " type " << c.type;
}

} // namespace
