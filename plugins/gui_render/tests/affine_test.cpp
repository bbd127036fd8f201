// The affine decomposition: the parts of known transforms, random matrices
// recomposed from their parts and from the parts of their inverses, and the
// adaptor that reads a core transform.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GraphicsTestSupport.h"
#include "YGSAffine.h"
#include "YGSGraphicsImpl.h"

namespace
{
// Takes the two rows in turn, each with its offset last, for column vectors: x' = m11 x + m12 y +
// dx. The z axis maps to itself, which is why planar cases expect a z stretch of 1.
YGSAffineMatrix Planar(double m11, double m12, double dx, double m21, double m22, double dy)
{
    return YGSAffineMatrix{{{m11, m12, 0, dx}, {m21, m22, 0, dy}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// T F R U K U^T from the parts.
YGSAffineMatrix Recomposed(const YGSAffineParts& parts)
{
    // Comparing whole matrices avoids comparing rotations, which are not unique: q and -q turn
    // alike, and equal stretches leave the axes in u free.
    const YGSAffineMatrix r = YGSQuaternionToMatrix(parts.q);
    const YGSAffineMatrix u = YGSQuaternionToMatrix(parts.u);
    const double k[3] = {parts.k.x, parts.k.y, parts.k.z};
    YGSAffineMatrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            // One entry of R U K U^T. K is diagonal, so a single index b serves both U and its
            // transpose, read as u[j][b].
            double sum = 0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    sum += r[i][a] * u[a][b] * k[b] * u[j][b];
            // The sign f applies to the 3 x 3 part only. The translation is stored outside it and
            // is copied unchanged.
            m[i][j] = parts.f * sum;
        }
    m[0][3] = parts.t.x;
    m[1][3] = parts.t.y;
    m[2][3] = parts.t.z;
    m[3][3] = 1;
    return m;
}

YGSAffineMatrix Product(const YGSAffineMatrix& a, const YGSAffineMatrix& b)
{
    // Must start at zero, since the loop adds into the entries.
    YGSAffineMatrix m{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                m[i][j] += a[i][k] * b[k][j];
    return m;
}

void ExpectNear(const YGSAffineMatrix& actual, const YGSAffineMatrix& expected, double tolerance)
{
    // The tolerance is absolute near zero and grows with the expected value: at 1e-6, an expected
    // 0 allows 1e-6 and an expected 9 allows 1e-5.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], tolerance * (1 + std::fabs(expected[i][j]))) << i << "," << j;
}

TEST(AffineDecomposition, KnownTransformsGiveTheirParts)
{
    // A turn by 30 degrees at scale 2: c is about 1.732 and s is 1, so each column has length 2,
    // the expected stretch.
    const double c = 2 * std::cos(M_PI / 6), s = 2 * std::sin(M_PI / 6);
    struct Case
    {
        const char* name;
        YGSAffineMatrix matrix;
        // Expected stretch along each axis, the sign f, and the angle in degrees that the planar
        // decomposition reports.
        double kx, ky, kz, f, angle;
    };
    // The mirror has determinant -1, so f is -1 and the remaining diag(1, -1, -1) is a pure half
    // turn with stretches of 1. The zero case clears only the plane: z keeps its stretch of 1.
    const Case cases[] = {
        {"identity", Planar(1, 0, 0, 0, 1, 0), 1, 1, 1, 1, 0},
        {"scale 2, 3", Planar(2, 0, 0, 0, 3, 0), 2, 3, 1, 1, 0},
        {"30 degrees at scale 2", Planar(c, -s, 7, s, c, -4), 2, 2, 1, 1, 30},
        {"mirror", Planar(-1, 0, 0, 0, 1, 0), 1, 1, 1, -1, 180},
        {"zero", Planar(0, 0, 0, 0, 0, 0), 0, 0, 1, 1, 0},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(t.name);
        YGSAffineParts parts;
        YGSDecomposeAffine(t.matrix, &parts);
        EXPECT_NEAR(parts.k.x, t.kx, 1e-6);
        EXPECT_NEAR(parts.k.y, t.ky, 1e-6);
        EXPECT_NEAR(parts.k.z, t.kz, 1e-6);
        EXPECT_EQ(parts.k.w, 1.0);
        // Compared exactly, as f is a sign and not a measured value.
        EXPECT_EQ(parts.f, t.f);
        EXPECT_EQ(parts.t.x, t.matrix[0][3]);
        EXPECT_EQ(parts.t.y, t.matrix[1][3]);
        EXPECT_EQ(parts.t.w, 0.0);
        const YGSTransformParts planar = YGSDecomposeTransform(t.matrix[0][0], t.matrix[0][1], t.matrix[0][3],
                                                               t.matrix[1][0], t.matrix[1][1], t.matrix[1][3]);
        EXPECT_NEAR(planar.angle, t.angle, 1e-4);
        EXPECT_NEAR(planar.kx, t.kx, 1e-6);
        // Only finiteness is asked of the quaternions: with equal or zero stretches several
        // rotations are equally right, but a division by a zero length would show here as NaN or
        // infinity.
        for (double v : {parts.q.x, parts.q.y, parts.q.z, parts.q.w, parts.u.x, parts.u.y, parts.u.z, parts.u.w})
            EXPECT_TRUE(std::isfinite(v));
    }
    YGSAffineParts identity;
    YGSDecomposeAffine(Planar(1, 0, 0, 0, 1, 0), &identity);
    // Exact on purpose: the identity must come out without any rounding.
    EXPECT_EQ(identity.q.w, 1.0);
    EXPECT_EQ(identity.q.x, 0.0);
    EXPECT_EQ(identity.q.z, 0.0);

    // A matrix of zeros down to the corner ends the polar step at once.
    YGSAffineParts nothing;
    YGSDecomposeAffine(YGSAffineMatrix{}, &nothing);
    for (double v : {nothing.k.x, nothing.k.y, nothing.k.z, nothing.q.w, nothing.u.w})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(nothing.k.x, 0.0);
}

TEST(AffineDecomposition, RandomMatricesRecomposeFromTheirParts)
{
    // The fixed seed repeats the same run, so the index in a failure's trace leads back to the
    // same matrix.
    std::mt19937 random(19);
    std::uniform_real_distribution<double> entry(-10, 10);
    for (int n = 0; n < 2000; ++n)
    {
        // Planar transforms as the drawing service makes them, and full 3 x 3 parts.
        YGSAffineMatrix m = Planar(entry(random), entry(random), entry(random), entry(random), entry(random),
                                   entry(random));
        // Odd rounds replace the three upper rows with random entries, offsets included. The last
        // row stays 0 0 0 1, which the recomposition takes for granted.
        if (n % 2 == 1)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 4; ++j)
                    m[i][j] = entry(random);
        SCOPED_TRACE(n);
        YGSAffineParts parts;
        YGSDecomposeAffine(m, &parts);
        ExpectNear(Recomposed(parts), m, 1e-6);
        // A reflection must show in f alone. A negative stretch could still recompose correctly,
        // so the check above would not notice it.
        EXPECT_GE(parts.k.x, 0);
        EXPECT_GE(parts.k.y, 0);
        EXPECT_GE(parts.k.z, 0);

        YGSAffineParts inverse;
        YGSInvertAffineParts(parts, &inverse);
        // The inverse is checked by its effect: its parts are recomposed and multiplied with m,
        // which must give the identity, translation included.
        ExpectNear(Product(Recomposed(inverse), m), Planar(1, 0, 0, 0, 1, 0), 1e-6);
        // Stops at the first bad matrix, which would otherwise be followed by up to 2000 rounds of
        // similar messages.
        if (HasFatalFailure() || HasNonfatalFailure())
            break;
    }
}

// The module fixture provides a running core, as the test makes its transforms through
// g_oGeometryFactory.
class AffineAdaptorTest : public yoreltest::GraphicsModuleTest
{
};

TEST_F(AffineAdaptorTest, ReadsTheCoreTransform)
{
    YDKPtr<YOSTransform> transform;
    ASSERT_TRUE(g_oGeometryFactory->CreateRotation(30, &transform));
    // Each call acts after those before it: the offset is expected back as 5, -3, whereas a
    // translation applied before the scaling would come out doubled and turned.
    transform->Scale(2, 2);
    transform->Translate(5, -3);
    double tx, ty, kx, ky, angle;
    YGSGraphicsImpl::DecomposeTransform(transform, &tx, &ty, &kx, &ky, &angle);
    EXPECT_NEAR(tx, 5, 1e-9);
    EXPECT_NEAR(ty, -3, 1e-9);
    EXPECT_NEAR(kx, 2, 1e-6);
    EXPECT_NEAR(ky, 2, 1e-6);
    EXPECT_NEAR(angle, 30, 1e-4);

    // Different factors on the two axes reveal a swap of kx and ky, which the uniform scale above
    // cannot.
    ASSERT_TRUE(g_oGeometryFactory->CreateScaling(4, 0.5, &transform));
    YGSGraphicsImpl::DecomposeTransform(transform, &tx, &ty, &kx, &ky, &angle);
    EXPECT_NEAR(kx, 4, 1e-6);
    EXPECT_NEAR(ky, 0.5, 1e-6);
}
} // namespace
