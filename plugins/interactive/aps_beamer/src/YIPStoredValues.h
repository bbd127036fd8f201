// The byte layouts of the projectors' values in the global registry
// ("/System/YIP/Interactive Projector" and ".../Touch Projector"): the lens
// filter, the active area, the pen's exposure, the touch projector's screen
// mask and its calibration. Little-endian. Any user can write these values,
// so a reader takes only a value of its exact size whose numbers are finite;
// anything else counts as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "YIPPointProcessing.h"

constexpr size_t YIP_FILTER_VALUE_SIZE = 32;
constexpr size_t YIP_EXPOSURE_VALUE_SIZE = 4;
constexpr size_t YIP_POINT_VALUE_SIZE = 8;
constexpr size_t YIP_MASK_CORNERS = 4;
constexpr size_t YIP_MASK_VALUE_SIZE = YIP_MASK_CORNERS * YIP_POINT_VALUE_SIZE;
constexpr size_t YIP_CALIBRATION_PAIRS = 9;
constexpr size_t YIP_CALIBRATION_VALUE_SIZE = 2 * YIP_CALIBRATION_PAIRS * YIP_POINT_VALUE_SIZE + 12;
// A shape needs three corners to hold anything.
constexpr size_t YIP_SHAPE_MINIMUM_POINTS = 3;

// "Filter": frame width and height (u32), centre (two f32), k1 and k2 (f64);
// the filter takes k = 4 / (width² + height²).
bool YIPReadFilterValue(const uint8_t* bytes, size_t size, YIP_DISTORTION_FILTER* out);
// "Shape": n points of x and y (f32), at least three.
bool YIPReadShapeValue(const uint8_t* bytes, size_t size, std::vector<YOSPOINT>* out);
// "Mask": four corners as for the shape.
bool YIPReadMaskValue(const uint8_t* bytes, size_t size, std::vector<YOSPOINT>* out);
// "Exposure": a u32.
bool YIPReadExposureValue(const uint8_t* bytes, size_t size, uint32_t* out);

// "Projector Calibration": nine device points, nine screen points, the
// display index (i32), the screen's width and height (u32).
struct YIP_STORED_CALIBRATION
{
    YOSPOINT device[YIP_CALIBRATION_PAIRS];
    YOSPOINT screen[YIP_CALIBRATION_PAIRS];
    int32_t display;
    uint32_t width;
    uint32_t height;
};
bool YIPReadCalibrationValue(const uint8_t* bytes, size_t size, YIP_STORED_CALIBRATION* out);

std::vector<uint8_t> YIPMakePointsValue(const YOSPOINT* points, size_t count);
std::vector<uint8_t> YIPMakeCalibrationValue(const YIP_STORED_CALIBRATION& calibration);
