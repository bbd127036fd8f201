/*
 * Decodes registry bytes into points, filter, exposure and calibration, and encodes points and
 * calibration back. Numbers are put together byte by byte, so the host's byte order and the
 * buffer's alignment do not matter. The readers test pointer and size first and write `out` only
 * on success, so a refused value leaves the caller's data as it was. The writers must keep the
 * readers' order and sizes, or a stored value would be refused or misread.
 */
#include "YIPStoredValues.h"

#include <cmath>
#include <cstring>

namespace
{
// Widening before the shift matters: a uint8_t promotes to int, and 0x80 << 24 does not fit one.
// 01 02 00 00 reads as 513.
uint32_t Word(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

float Single(const uint8_t* at)
{
    const uint32_t bits = Word(at);
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

double Double(const uint8_t* at)
{
    const uint64_t bits = uint64_t(Word(at)) | uint64_t(Word(at + 4)) << 32;
    double value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void PutWord(std::vector<uint8_t>* out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(uint8_t(value >> shift));
}

void PutSingle(std::vector<uint8_t>* out, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutWord(out, bits);
}

// On failure `out` may already be partly filled, so callers pass a local and hand it on only after
// true.
bool ReadPoints(const uint8_t* bytes, size_t count, YOSPOINT* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        out[i] = {Single(bytes + 8 * i), Single(bytes + 8 * i + 4)};
        if (!std::isfinite(out[i].x) || !std::isfinite(out[i].y))
            return false;
    }
    return true;
}

bool ReadPointList(const uint8_t* bytes, size_t size, std::vector<YOSPOINT>* out)
{
    std::vector<YOSPOINT> points(size / YIP_POINT_VALUE_SIZE);
    if (!ReadPoints(bytes, points.size(), points.data()))
        return false;
    *out = std::move(points);
    return true;
}
} // namespace

bool YIPReadFilterValue(const uint8_t* bytes, size_t size, YIP_DISTORTION_FILTER* out)
{
    if (bytes == nullptr || size != YIP_FILTER_VALUE_SIZE)
        return false;
    const YIP_DISTORTION_FILTER filter =
        YIPMakeDistortionFilter(Single(bytes + 8), Single(bytes + 12), Word(bytes), Word(bytes + 4),
                                Double(bytes + 16), Double(bytes + 24));
    // k is derived, not stored; testing it too refuses a frame size that gives no finite scale.
    if (!std::isfinite(filter.cx) || !std::isfinite(filter.cy) || !std::isfinite(filter.k) ||
        !std::isfinite(filter.k1) || !std::isfinite(filter.k2))
        return false;
    *out = filter;
    return true;
}

bool YIPReadShapeValue(const uint8_t* bytes, size_t size, std::vector<YOSPOINT>* out)
{
    // 24 bytes pass as three points; 16 are too few and 28 leave a remainder.
    if (bytes == nullptr || size % YIP_POINT_VALUE_SIZE != 0 ||
        size < YIP_SHAPE_MINIMUM_POINTS * YIP_POINT_VALUE_SIZE)
        return false;
    return ReadPointList(bytes, size, out);
}

bool YIPReadMaskValue(const uint8_t* bytes, size_t size, std::vector<YOSPOINT>* out)
{
    if (bytes == nullptr || size != YIP_MASK_VALUE_SIZE)
        return false;
    return ReadPointList(bytes, size, out);
}

bool YIPReadExposureValue(const uint8_t* bytes, size_t size, uint32_t* out)
{
    if (bytes == nullptr || size != YIP_EXPOSURE_VALUE_SIZE)
        return false;
    *out = Word(bytes);
    return true;
}

bool YIPReadCalibrationValue(const uint8_t* bytes, size_t size, YIP_STORED_CALIBRATION* out)
{
    if (bytes == nullptr || size != YIP_CALIBRATION_VALUE_SIZE)
        return false;
    YIP_STORED_CALIBRATION calibration;
    // half is 72: device points from byte 0, screen points from 72, then display at 144, width at
    // 148 and height at 152, 156 bytes in all.
    const size_t half = YIP_CALIBRATION_PAIRS * YIP_POINT_VALUE_SIZE;
    if (!ReadPoints(bytes, YIP_CALIBRATION_PAIRS, calibration.device) ||
        !ReadPoints(bytes + half, YIP_CALIBRATION_PAIRS, calibration.screen))
        return false;
    // The cast brings back a negative index: FF FF FF FF is -1. These three numbers are taken as
    // stored, without a range test.
    calibration.display = int32_t(Word(bytes + 2 * half));
    calibration.width = Word(bytes + 2 * half + 4);
    calibration.height = Word(bytes + 2 * half + 8);
    *out = calibration;
    return true;
}

std::vector<uint8_t> YIPMakePointsValue(const YOSPOINT* points, size_t count)
{
    std::vector<uint8_t> value;
    value.reserve(count * YIP_POINT_VALUE_SIZE);
    for (size_t i = 0; i < count; ++i)
    {
        PutSingle(&value, points[i].x);
        PutSingle(&value, points[i].y);
    }
    return value;
}

std::vector<uint8_t> YIPMakeCalibrationValue(const YIP_STORED_CALIBRATION& calibration)
{
    // Points first, then the three words: 72 + 72 + 12 = 156 bytes, the only size
    // YIPReadCalibrationValue takes.
    std::vector<uint8_t> value = YIPMakePointsValue(calibration.device, YIP_CALIBRATION_PAIRS);
    const std::vector<uint8_t> screen = YIPMakePointsValue(calibration.screen, YIP_CALIBRATION_PAIRS);
    value.insert(value.end(), screen.begin(), screen.end());
    PutWord(&value, uint32_t(calibration.display));
    PutWord(&value, calibration.width);
    PutWord(&value, calibration.height);
    return value;
}
