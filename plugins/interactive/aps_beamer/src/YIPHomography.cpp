#include "YIPHomography.h"

#include <algorithm>

#include <jama/jama_svd.h>

namespace
{
constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
} // namespace

YIPHomography::YIPHomography() : YIPHomography(kIdentity) {}

YIPHomography::YIPHomography(const double (&coefficients)[9])
{
    std::copy(coefficients, coefficients + 9, h);
}

void YIPHomography::Build(size_t count, const YOSPOINT* source, const YOSPOINT* target)
{
    std::copy(kIdentity, kIdentity + 9, h);
    if (count <= 3 || source == nullptr || target == nullptr)
        return;
    // The decomposition wants at least as many rows as columns: four pairs
    // give eight, so a row of zeros is added, which leaves the null space
    // (and so the answer) as it is.
    const int rows = std::max(int(2 * count), 9);
    TNT::Array2D<double> a(rows, 9, 0.0);
    for (size_t i = 0; i < count; ++i)
    {
        const double x = source[i].x, y = source[i].y;
        const double X = target[i].x, Y = target[i].y;
        const double first[9] = {x, y, 1, 0, 0, 0, -X * x, -X * y, -X};
        const double second[9] = {0, 0, 0, x, y, 1, -Y * x, -Y * y, -Y};
        for (int j = 0; j < 9; ++j)
        {
            a[int(2 * i)][j] = first[j];
            a[int(2 * i + 1)][j] = second[j];
        }
    }
    JAMA::SVD<double> svd(a);
    TNT::Array2D<double> v;
    svd.getV(v);
    for (int j = 0; j < 9; ++j)
        h[j] = v[j][8];
}

YIPHomography YIPCameraHomography()
{
    static const double coefficients[9] = {45.7378191271624,       -0.1454288824474992,    -661.9635769213445,
                                           0.15894914193019744,    71.0023020278263,       -723.7101707022956,
                                           1.20166656002615e-05,   -1.237043303478556e-05, 1.0};
    return YIPHomography(coefficients);
}
