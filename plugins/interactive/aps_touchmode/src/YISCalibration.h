// The calibration of an interactive display: nine pen points measured on the
// board against the nine targets they were aimed at, fitted by one
// biquadratic polynomial per display coordinate. Pure functions, any thread.
#pragma once

#include <tnt/tnt_array2d.h>

#include <array>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "YOSGeometry.h"
#include "YOSTypes.h"

class YWSWindowSystem;

constexpr int YIS_CALIBRATION_POINTS = 9;
constexpr int YIS_CALIBRATION_TERMS = 9;

// Nine points, x then y each, as stored (72 bytes on disk).
using YISPointSet = std::array<YOSPOINT, YIS_CALIBRATION_POINTS>;
// Two rows of nine coefficients: display x, display y. The terms are
// x, x², y, y², xy, x²y, xy², x²y², 1 of the device point.
using YISCalibrationMatrix = TNT::Array2D<long double>;

// Fits the mapping through the nine pairs. False, and `out` unchanged, when
// the points do not pin a mapping down: nearly dependent points would give a
// wild mapping that throws the pointer across the screen.
YOSBOOL YISSolveCalibration(const YISPointSet& calibration, const YISPointSet& display, YISCalibrationMatrix* out);

// Replaces the device point by its display point.
YOSBOOL YISApplyCalibration(const YISCalibrationMatrix& matrix, YOSPOINT* point);

// The mapping as the pointer applies it to every pen sample, with every
// result equal to the matrix's to the bit. Each point is first mapped in
// double beside a bound on that result's error; only when the bound leaves
// the float result in doubt (a result within about 2^-24 of its size of a
// rounding boundary) does the long double evaluation run. For it each long
// double coefficient is kept as two doubles whose sum is exactly that
// coefficient: loading an 80-bit value costs several times what two 64-bit
// loads do.
struct YISPreparedCalibration
{
    bool valid = false;
    double high[2][YIS_CALIBRATION_TERMS] = {};
    double low[2][YIS_CALIBRATION_TERMS] = {};
    // The double evaluation: term by term, both rows' coefficients (`high`).
    alignas(16) double terms[YIS_CALIBRATION_TERMS][2] = {};
    // Its error bound: by degree 0-4, the sum of both rows' coefficient
    // magnitudes, times the error per magnitude, rounded up.
    double growth[5] = {};
    // The bound for every point with |x| + |y| up to the box size.
    double boxError = 0;
};
// Not valid (the point is left alone, as for the matrix) when the matrix is
// too small or a coefficient has no such split.
YISPreparedCalibration YISPrepareCalibration(const YISCalibrationMatrix& matrix);
// The points the box bound leaves in doubt: a bound of the point's own, then
// the long double evaluation when that too leaves the result in doubt.
void YISApplyCalibrationBeyondBox(const YISPreparedCalibration& mapping, YOSPOINT* point);

namespace yis_detail {

typedef double Pair __attribute__((vector_size(16)));
typedef float FloatPair __attribute__((vector_size(8)));

// Device points up to this size (|x| + |y|) share one error bound.
constexpr double kBoxSize = 0x1p17;

// Both rows side by side in double, in the long double evaluation's scheme.
inline Pair MapInDouble(const YISPreparedCalibration& mapping, double x, double y)
{
    const Pair X{x, x};
    const Pair Y{y, y};
    const auto C = [&mapping](int i) { return Pair{mapping.terms[i][0], mapping.terms[i][1]}; };
    const Pair a = C(8) + X * (C(0) + X * C(1));
    const Pair b = C(2) + X * (C(4) + X * C(5));
    const Pair c = C(3) + X * (C(6) + X * C(7));
    return a + Y * (b + Y * c);
}

// Rounding is monotonic: when both ends of the interval round to one float,
// so does the long double result inside it.
inline bool TakeIfCertain(Pair sum, double error, YOSPOINT* point)
{
#ifdef __SSE2__
    const __m128d spread = _mm_set1_pd(error);
    const __m128 low = _mm_cvtpd_ps(_mm_sub_pd(__m128d(sum), spread));
    const __m128 high = _mm_cvtpd_ps(_mm_add_pd(__m128d(sum), spread));
    // Bit for bit (a zero's sign counts); the upper lanes are zero in both.
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(low), _mm_castps_si128(high)))) != 0xF)
        return false;
    _mm_storel_pi(reinterpret_cast<__m64*>(point), low);
    return true;
#else
    const FloatPair low = __builtin_convertvector(sum - error, FloatPair);
    const FloatPair high = __builtin_convertvector(sum + error, FloatPair);
    uint64_t lowBits, highBits;
    __builtin_memcpy(&lowBits, &low, sizeof(lowBits));
    __builtin_memcpy(&highBits, &high, sizeof(highBits));
    if (lowBits != highBits)
        return false;
    point->x = low[0];
    point->y = low[1];
    return true;
#endif
}

} // namespace yis_detail

// Inline: the pointer maps every pen sample, and a call costs a good part of
// the mapping.
inline YOSBOOL YISApplyCalibration(const YISPreparedCalibration& mapping, YOSPOINT* point)
{
    using namespace yis_detail;
    if (!mapping.valid)
        return true;
    const double x = point->x;
    const double y = point->y;
    // A point that is not a number fails the comparison.
    if (!(__builtin_fabs(x) + __builtin_fabs(y) <= kBoxSize &&
          TakeIfCertain(MapInDouble(mapping, x, y), mapping.boxError, point)))
        YISApplyCalibrationBeyondBox(mapping, point);
    return true;
}

// Origin and size of a monitor; -1 is the primary monitor.
YOSBOOL YISGetMonitorArea(YWSWindowSystem* windows, int32_t monitor, YOSPOINT* origin, YOSSIZE* size);

// Pen types: generic pen, stylus, eraser.
constexpr uint32_t YIS_PEN_GENERIC = 0;
constexpr uint32_t YIS_PEN_STYLUS = 1;
constexpr uint32_t YIS_PEN_ERASER = 2;

// Which pens may drive the pointer; the eraser never does.
YOSBOOL YISAcceptsPenType(YOSBOOL genericPensOnly, uint32_t penType);
