// The calibration of an interactive display: nine pen points measured on the
// board against the nine targets they were aimed at, fitted by one
// biquadratic polynomial per display coordinate. Pure functions, any thread.
#pragma once

#include <tnt/tnt_array2d.h>

#include <array>
#include <cstdint>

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

// The mapping as the pointer applies it to every pen sample: each long double
// coefficient kept as two doubles whose sum is exactly that coefficient.
// Loading an 80-bit value costs several times what two 64-bit loads do; the
// arithmetic stays in long double, and every result equals the matrix's to
// the bit.
struct YISPreparedCalibration
{
    bool valid = false;
    double high[2][YIS_CALIBRATION_TERMS] = {};
    double low[2][YIS_CALIBRATION_TERMS] = {};
};
// Not valid (the point is left alone, as for the matrix) when the matrix is
// too small or a coefficient has no such split.
YISPreparedCalibration YISPrepareCalibration(const YISCalibrationMatrix& matrix);
YOSBOOL YISApplyCalibration(const YISPreparedCalibration& mapping, YOSPOINT* point);

// Origin and size of a monitor; -1 is the primary monitor.
YOSBOOL YISGetMonitorArea(YWSWindowSystem* windows, int32_t monitor, YOSPOINT* origin, YOSSIZE* size);

// Pen types: generic pen, stylus, eraser.
constexpr uint32_t YIS_PEN_GENERIC = 0;
constexpr uint32_t YIS_PEN_STYLUS = 1;
constexpr uint32_t YIS_PEN_ERASER = 2;

// Which pens may drive the pointer; the eraser never does.
YOSBOOL YISAcceptsPenType(YOSBOOL genericPensOnly, uint32_t penType);
