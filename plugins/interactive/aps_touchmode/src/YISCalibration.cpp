#include "YISCalibration.h"

#include <math.h> // JAMA calls abs unqualified: the long double overload must be visible

// JAMA's LU needs only TNT's arrays, but its header includes all of TNT,
// whose sparse matrix clang refuses: the arrays are included here and the
// rest kept out by TNT's own include guard.
#include <tnt/tnt_array1d.h>
#include <tnt/tnt_array2d.h>
#include <tnt/tnt_math_utils.h>
#ifndef TNT_H
#define TNT_H
#endif
#include <jama/jama_lu.h>

#include <algorithm>
#include <cmath>

#include "yws/YWSWindowSystem.h"

namespace {

using Real = long double;

// Powers of x and y of each term, in the matrix's column order.
constexpr int kPowerX[YIS_CALIBRATION_TERMS] = {1, 2, 0, 0, 1, 2, 1, 2, 0};
constexpr int kPowerY[YIS_CALIBRATION_TERMS] = {0, 0, 1, 2, 1, 1, 2, 2, 0};

// A pivot this far below the largest entry means the points are dependent in
// all but rounding.
constexpr Real kPivotFloor = 1e-12L;
// The fitted mapping must send every sample back onto its target.
constexpr Real kTargetTolerance = 1.0L;

// How far the double mapping can lie from the long double one, per unit of
// the sum of the terms' magnitudes. On its way to the double result each term
// is rounded at most nine times by 2^-53 (its coefficient, eight operations),
// in long double at most eight times by 2^-64, and the bound and the interval
// add two more roundings: below 12 * 2^-53 in all. Taken as 32 * 2^-53.
constexpr double kErrorPerMagnitude = 0x1p-48;
// Products that fall below the normal range lose up to 2^-1075 each, which
// the powers of a point (at most 2^512 for floats) can enlarge.
constexpr double kErrorFloor = 0x1p-540;
// Below this every term and partial sum of the double mapping is finite.
constexpr double kErrorCeiling = 0x1p850;

// Each monomial of degree d is at most s^d for s = |x| + |y|, so the growth
// polynomial in s bounds the error of every point that size.
double GrowthBound(const double (&growth)[5], double s)
{
    return growth[0] + s * (growth[1] + s * (growth[2] + s * (growth[3] + s * growth[4]))) + kErrorFloor;
}

int TermOf(int powerX, int powerY)
{
    for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
        if (kPowerX[t] == powerX && kPowerY[t] == powerY)
            return t;
    return -1;
}

void Basis(Real x, Real y, Real out[YIS_CALIBRATION_TERMS])
{
    const Real xx = x * x;
    const Real yy = y * y;
    const Real xy = x * y;
    const Real xxy = xx * y;
    out[0] = x;
    out[1] = xx;
    out[2] = y;
    out[3] = yy;
    out[4] = xy;
    out[5] = xxy;
    out[6] = y * xy;
    out[7] = y * xxy;
    out[8] = 1;
}

Real Binomial2(int n, int k)
{
    return (n == 2 && k == 1) ? 2 : 1;
}

Real Power(Real v, int n)
{
    Real r = 1;
    for (int i = 0; i < n; ++i)
        r *= v;
    return r;
}

// Coefficients of the same polynomial in x and y, given those in u = ax + b,
// v = cy + d.
void Unscale(const Real in[YIS_CALIBRATION_TERMS], Real a, Real b, Real c, Real d, Real out[YIS_CALIBRATION_TERMS])
{
    std::fill(out, out + YIS_CALIBRATION_TERMS, Real(0));
    for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
    {
        const int i = kPowerX[t];
        const int j = kPowerY[t];
        for (int k = 0; k <= i; ++k)
            for (int l = 0; l <= j; ++l)
            {
                const Real fx = Binomial2(i, k) * Power(a, k) * Power(b, i - k);
                const Real fy = Binomial2(j, l) * Power(c, l) * Power(d, j - l);
                out[TermOf(k, l)] += in[t] * fx * fy;
            }
    }
}

} // namespace

YOSBOOL YISSolveCalibration(const YISPointSet& calibration, const YISPointSet& display, YISCalibrationMatrix* out)
{
    if (!out)
        return false;

    // Device units run to thousands: squared and multiplied they would swamp
    // the constant column. One scale for both axes keeps a thin set thin.
    Real minX = calibration[0].x, maxX = minX, minY = calibration[0].y, maxY = minY;
    for (const YOSPOINT& p : calibration)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        minX = std::min<Real>(minX, p.x);
        maxX = std::max<Real>(maxX, p.x);
        minY = std::min<Real>(minY, p.y);
        maxY = std::max<Real>(maxY, p.y);
    }
    for (const YOSPOINT& p : display)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    const Real half = std::max(maxX - minX, maxY - minY) / 2;
    if (!(half > 0))
        return false;
    const Real scale = 1 / half;
    const Real shiftX = -(minX + maxX) / 2 * scale;
    const Real shiftY = -(minY + maxY) / 2 * scale;

    TNT::Array2D<Real> a(YIS_CALIBRATION_POINTS, YIS_CALIBRATION_TERMS);
    TNT::Array1D<Real> rhsX(YIS_CALIBRATION_POINTS), rhsY(YIS_CALIBRATION_POINTS);
    Real largest = 0;
    for (int i = 0; i < YIS_CALIBRATION_POINTS; ++i)
    {
        const auto row = static_cast<size_t>(i);
        Basis(scale * calibration[row].x + shiftX, scale * calibration[row].y + shiftY, a[i]);
        for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
            largest = std::max(largest, std::fabs(a[i][t]));
        rhsX[i] = display[row].x;
        rhsY[i] = display[row].y;
    }

    JAMA::LU<Real> lu(a);
    const TNT::Array2D<Real> u = lu.getU();
    for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
        if (!(std::fabs(u[t][t]) >= kPivotFloor * largest))
            return false;
    const TNT::Array1D<Real> solvedX = lu.solve(rhsX);
    const TNT::Array1D<Real> solvedY = lu.solve(rhsY);
    if (solvedX.dim() != YIS_CALIBRATION_TERMS || solvedY.dim() != YIS_CALIBRATION_TERMS)
        return false;

    Real normX[YIS_CALIBRATION_TERMS], normY[YIS_CALIBRATION_TERMS];
    for (int t = 0; t < YIS_CALIBRATION_TERMS; ++t)
    {
        normX[t] = solvedX[t];
        normY[t] = solvedY[t];
    }
    YISCalibrationMatrix matrix(2, YIS_CALIBRATION_TERMS);
    Unscale(normX, scale, shiftX, scale, shiftY, matrix[0]);
    Unscale(normY, scale, shiftX, scale, shiftY, matrix[1]);

    for (size_t i = 0; i < calibration.size(); ++i)
    {
        YOSPOINT p = calibration[i];
        YISApplyCalibration(matrix, &p);
        if (!(std::fabs(Real(p.x) - display[i].x) <= kTargetTolerance &&
              std::fabs(Real(p.y) - display[i].y) <= kTargetTolerance))
            return false;
    }
    *out = matrix;
    return true;
}

namespace {

// Both rows at once (one dependency chain each, side by side), the terms
// grouped by powers of y (Horner's scheme), in long double. `C(r, i)` reads
// coefficient i of row r.
template <class Coefficient> void MapPoint(const Coefficient& C, YOSPOINT* point)
{
    const Real x = point->x;
    const Real y = point->y;
    const Real row0 = (C(0, 8) + x * (C(0, 0) + x * C(0, 1))) +
                      y * ((C(0, 2) + x * (C(0, 4) + x * C(0, 5))) + y * (C(0, 3) + x * (C(0, 6) + x * C(0, 7))));
    const Real row1 = (C(1, 8) + x * (C(1, 0) + x * C(1, 1))) +
                      y * ((C(1, 2) + x * (C(1, 4) + x * C(1, 5))) + y * (C(1, 3) + x * (C(1, 6) + x * C(1, 7))));
    point->x = static_cast<float>(row0);
    point->y = static_cast<float>(row1);
}

} // namespace

YOSBOOL YISApplyCalibration(const YISCalibrationMatrix& matrix, YOSPOINT* point)
{
    if (matrix.dim1() < 2 || matrix.dim2() < YIS_CALIBRATION_TERMS)
        return true;
    const Real* rows[2] = {matrix[0], matrix[1]};
    MapPoint([&rows](int r, int i) { return rows[r][i]; }, point);
    return true;
}

YISPreparedCalibration YISPrepareCalibration(const YISCalibrationMatrix& matrix)
{
    YISPreparedCalibration out;
    if (matrix.dim1() < 2 || matrix.dim2() < YIS_CALIBRATION_TERMS)
        return out;
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < YIS_CALIBRATION_TERMS; ++i)
        {
            const Real value = matrix[r][i];
            const double high = static_cast<double>(value);
            const double low = static_cast<double>(value - static_cast<Real>(high));
            // The rest after rounding to double fits a double exactly, unless
            // the value lies outside the double range.
            if (!std::isfinite(high) || static_cast<Real>(high) + static_cast<Real>(low) != value)
                return YISPreparedCalibration();
            out.high[r][i] = high;
            out.low[r][i] = low;
        }
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < YIS_CALIBRATION_TERMS; ++i)
        {
            out.terms[i][r] = out.high[r][i];
            out.growth[kPowerX[i] + kPowerY[i]] += std::fabs(out.high[r][i]) * kErrorPerMagnitude;
        }
    // Eighteen additions round by less than this.
    for (double& g : out.growth)
        g *= 1.0 + 0x1p-40;
    out.boxError = GrowthBound(out.growth, yis_detail::kBoxSize) * (1.0 + 0x1p-40);
    // Too large a bound sends every point the long way (the interval then
    // spans every float).
    if (!(out.boxError <= kErrorCeiling))
        out.boxError = HUGE_VAL;
    out.valid = true;
    return out;
}

void YISApplyCalibrationBeyondBox(const YISPreparedCalibration& mapping, YOSPOINT* point)
{
    const double x = point->x;
    const double y = point->y;
    const double error = GrowthBound(mapping.growth, std::fabs(x) + std::fabs(y));
    if (error <= kErrorCeiling && yis_detail::TakeIfCertain(yis_detail::MapInDouble(mapping, x, y), error, point))
        return;
    MapPoint(
        [&mapping](int r, int i) {
            return static_cast<Real>(mapping.high[r][i]) + static_cast<Real>(mapping.low[r][i]);
        },
        point);
}

YOSBOOL YISGetMonitorArea(YWSWindowSystem* windows, int32_t monitor, YOSPOINT* origin, YOSSIZE* size)
{
    if (!windows || !origin || !size)
        return false;
    const uint32_t index = monitor == -1 ? windows->GetPrimaryMonitor() : static_cast<uint32_t>(monitor);
    YOSRECT rect{};
    if (!windows->GetMonitorRect(YWS_MONITOR_FULL, index, &rect))
        return false;
    origin->x = rect.left;
    origin->y = rect.top;
    size->width = rect.right - rect.left;
    size->height = rect.bottom - rect.top;
    return true;
}

YOSBOOL YISAcceptsPenType(YOSBOOL genericPensOnly, uint32_t penType)
{
    if (genericPensOnly)
        return penType == YIS_PEN_GENERIC;
    return penType == YIS_PEN_GENERIC || penType == YIS_PEN_STYLUS;
}
