// Arbitrary bytes as a stored value of a projector, read by the reader byte
// 0 picks: a value is taken only at its exact size (a shape: whole points,
// three or more) with every number finite; what is taken is written back
// byte for byte; the filter's scale is 4 / (width² + height²).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "YIPStoredValues.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Finite(const std::vector<YOSPOINT>& points)
{
    for (const YOSPOINT& point : points)
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t which = data[0] % 5;
    const uint8_t* value = data + 1;
    const size_t length = size - 1;
    const std::vector<uint8_t> bytes(value, value + length);
    switch (which)
    {
    case 0:
    {
        YIP_DISTORTION_FILTER filter;
        if (YIPReadFilterValue(value, length, &filter))
        {
            Check(length == YIP_FILTER_VALUE_SIZE);
            Check(std::isfinite(filter.cx) && std::isfinite(filter.cy) && std::isfinite(filter.k1) &&
                  std::isfinite(filter.k2) && std::isfinite(filter.k) && filter.k > 0);
        }
        break;
    }
    case 1:
    case 2:
    {
        std::vector<YOSPOINT> points;
        const bool mask = which == 2;
        if (mask ? YIPReadMaskValue(value, length, &points) : YIPReadShapeValue(value, length, &points))
        {
            Check(mask ? points.size() == YIP_MASK_CORNERS : points.size() >= YIP_SHAPE_MINIMUM_POINTS);
            Check(length == points.size() * YIP_POINT_VALUE_SIZE && Finite(points));
            Check(YIPMakePointsValue(points.data(), points.size()) == bytes);
        }
        break;
    }
    case 3:
    {
        uint32_t exposure = 0;
        if (YIPReadExposureValue(value, length, &exposure))
            Check(length == YIP_EXPOSURE_VALUE_SIZE);
        break;
    }
    default:
    {
        YIP_STORED_CALIBRATION calibration;
        if (YIPReadCalibrationValue(value, length, &calibration))
        {
            Check(length == YIP_CALIBRATION_VALUE_SIZE);
            Check(Finite(std::vector<YOSPOINT>(calibration.device, calibration.device + YIP_CALIBRATION_PAIRS)) &&
                  Finite(std::vector<YOSPOINT>(calibration.screen, calibration.screen + YIP_CALIBRATION_PAIRS)));
            Check(YIPMakeCalibrationValue(calibration) == bytes);
        }
        break;
    }
    }
    return 0;
}
