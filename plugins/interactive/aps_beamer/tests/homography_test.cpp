// The homography: maps recovered from exact pairs, the identity for too few,
// the line where w = 0, and the camera's fixed coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "YIPHomography.h"

namespace
{
// The nine values scaled so that the largest in size is 1 and positive.
std::vector<double> Normalised(const double* h)
{
    double largest = 0;
    for (int i = 0; i < 9; ++i)
        if (std::fabs(h[i]) > std::fabs(largest))
            largest = h[i];
    std::vector<double> out(h, h + 9);
    for (double& value : out)
        value /= largest;
    return out;
}

void ExpectSameMap(const double (&expected)[9], const YIPHomography& built)
{
    const std::vector<double> want = Normalised(expected), got = Normalised(built.h);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << "h" << i;
}

// Pairs that floats hold exactly (whole sources, w a power of two): the
// estimate is the map, up to scale, to 1e-9 relative, from four pairs in
// general position and from nine.
TEST(ProjectorHomography, FourOrMoreExactPairsGiveAnAffineOrAProjectiveMapBack)
{
    const double affine[9] = {20, 2, 3, -1, 22, 7, 0, 0, 1};
    const double projective[9] = {2, 1, 4, 0, 2, 2, 0.5, 0, 1};
    const std::vector<YOSPOINT> four = {{0, 0}, {6, 0}, {0, 4}, {6, 4}};
    std::vector<YOSPOINT> nine;
    for (float x : {0.0f, 2.0f, 6.0f})
        for (float y : {0.0f, 2.0f, 4.0f})
            nine.push_back({x, y});
    const double(*maps[])[9] = {&affine, &projective};
    const std::vector<YOSPOINT>* sources[] = {&four, &nine};
    for (const double(*h)[9] : maps)
        for (const std::vector<YOSPOINT>* source : sources)
        {
            std::vector<YOSPOINT> target;
            for (const YOSPOINT& point : *source)
            {
                const double x = point.x, y = point.y, w = (*h)[6] * x + (*h)[7] * y + (*h)[8];
                target.push_back({float(((*h)[0] * x + (*h)[1] * y + (*h)[2]) / w),
                                  float(((*h)[3] * x + (*h)[4] * y + (*h)[5]) / w)});
            }
            YIPHomography built;
            built.Build(source->size(), source->data(), target.data());
            SCOPED_TRACE(std::to_string(source->size()) + " pairs, " + (h == &affine ? "affine" : "projective"));
            ExpectSameMap(*h, built);
            double norm = 0;
            for (double value : built.h)
                norm += value * value;
            EXPECT_NEAR(norm, 1.0, 1e-12) << "a unit vector, not scaled to h8 = 1";
        }
}

// A calibration as the device has one: nine dots in device units to window
// pixels; every dot maps back onto its target.
TEST(ProjectorHomography, NineCalibrationDotsMapOntoTheirTargets)
{
    std::vector<YOSPOINT> source, target;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            source.push_back({12.5f + 35.0f * column + 1.5f * row, 6.25f + 17.5f * row - 0.75f * column});
            target.push_back({96.0f + 864.0f * column, 54.0f + 486.0f * row});
        }
    YIPHomography built;
    built.Build(source.size(), source.data(), target.data());
    for (size_t i = 0; i < source.size(); ++i)
    {
        const YOSPOINT mapped = built.Map(source[i]);
        EXPECT_NEAR(mapped.x, target[i].x, 0.5) << i;
        EXPECT_NEAR(mapped.y, target[i].y, 0.5) << i;
    }
}

TEST(ProjectorHomography, ThreePairsOrFewerLeaveTheIdentity)
{
    const YOSPOINT source[3] = {{0, 0}, {10, 0}, {0, 10}};
    const YOSPOINT target[3] = {{5, 5}, {25, 5}, {5, 30}};
    for (size_t pairs = 0; pairs <= 3; ++pairs)
    {
        YIPHomography built(YIPCameraHomography().h);
        built.Build(pairs, source, target);
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(built.h[i], identity[i]) << pairs << " pairs, h" << i;
    }
}

TEST(ProjectorHomography, APointOnTheLineWhereWIsZeroMapsToNothingFinite)
{
    // w = x - 10.
    const double h[9] = {1, 0, 0, 0, 1, 0, 1, 0, -10};
    const YOSPOINT mapped = YIPHomography(h).Map({10, 3});
    EXPECT_FALSE(std::isfinite(mapped.x) && std::isfinite(mapped.y));
}

TEST(ProjectorHomography, TheCameraMapHoldsItsNineCoefficientsExactly)
{
    const double expected[9] = {45.7378191271624,     -0.1454288824474992,    -661.9635769213445,
                                0.15894914193019744,  71.0023020278263,       -723.7101707022956,
                                1.20166656002615e-05, -1.237043303478556e-05, 1.0};
    const YIPHomography camera = YIPCameraHomography();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(camera.h[i], expected[i]) << "h" << i;
    // A copy copies the nine values.
    const YIPHomography copy = camera;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(copy.h[i], expected[i]);
}
} // namespace
