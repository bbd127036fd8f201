// Decomposition of an affine transform into translation, rotation and
// stretch, by the polar decomposition of Graphics Gems IV (1994). The
// drawing service takes the stretch factors of the current transform from it
// to rasterise translucent images at device resolution.
//
// Double precision throughout: the published method in single precision
// gives the same factors to float precision.
#pragma once

#include <array>

// 4 x 4, row-major, acting on column vectors; the translation is the last
// column.
typedef std::array<std::array<double, 4>, 4> YGSAffineMatrix;

struct YGSQuaternion
{
    double x, y, z, w;
};

// The matrix equals T F R U K U^T: T the translation t, F the sign f of the
// determinant, R the rotation of q, U the rotation of u, K the diagonal of
// k (k.w = 1). t is kept as (x, y, z, 0).
struct YGSAffineParts
{
    YGSQuaternion t;
    YGSQuaternion q;
    YGSQuaternion u;
    YGSQuaternion k;
    double f;
};

void YGSDecomposeAffine(const YGSAffineMatrix& matrix, YGSAffineParts* parts);
// The decomposition of the inverse transform.
void YGSInvertAffineParts(const YGSAffineParts& parts, YGSAffineParts* inverse);
// The 3 x 3 rotation matrix of a unit quaternion, padded to 4 x 4.
YGSAffineMatrix YGSQuaternionToMatrix(const YGSQuaternion& q);

// The parts of a 2-D transform x' = m11 x + m12 y + dx, y' = m21 x + m22 y +
// dy: translation, stretch factors and the rotation angle in degrees (0 to
// 360; the sense of rotation is not kept).
struct YGSTransformParts
{
    double tx, ty, kx, ky, angle;
};
YGSTransformParts YGSDecomposeTransform(double m11, double m12, double dx, double m21, double m22, double dy);
