#include "YIPReports.h"

#include <algorithm>
#include <cstring>

namespace
{
size_t ReadPoints(const uint8_t* report, size_t length, size_t countAt, size_t firstAt, YOSPOINT* out)
{
    if (report == nullptr || length <= countAt)
        return 0;
    const size_t count = std::min<size_t>(report[countAt], 10);
    size_t read = 0;
    for (; read < count; ++read)
    {
        const size_t at = firstAt + 6 * read;
        if (at + 4 > length)
            break;
        out[read] = {float(report[at] | report[at + 1] << 8), float(report[at + 2] | report[at + 3] << 8)};
    }
    return read;
}
} // namespace

double YIPTouchFilterScale()
{
    double k = 0;
    const uint64_t bits = YIP_TOUCH_FILTER_K_BITS;
    std::memcpy(&k, &bits, sizeof(k));
    return k;
}

size_t YIPReadPenPoints(const uint8_t* report, size_t length, YOSPOINT* out)
{
    return ReadPoints(report, length, 2, 3, out);
}

size_t YIPReadTouchPoints(const uint8_t* report, size_t length, YOSPOINT* out)
{
    return ReadPoints(report, length, 3, 6, out);
}

bool YIPReadVersionReply(const uint8_t* report, size_t length, YHD_FIRMWARE_VERSION* out)
{
    if (report == nullptr || length < 5 || report[0] != YIP_REPORT_CAMERA || report[1] != YIP_COMMAND_SW_VERSION ||
        report[2] != YIP_CAMERA_REPLY)
        return false;
    // Leading digits of the text; a number too large for 31 bits stops
    // growing there.
    int64_t build = 0;
    for (size_t at = 5; at < length && report[at] >= '0' && report[at] <= '9'; ++at)
        build = std::min<int64_t>(build * 10 + (report[at] - '0'), INT32_MAX);
    *out = {report[3], report[4], uint32_t(int32_t(build)), 0};
    return true;
}

void YIPMakeVersionQuery(uint8_t report[YIP_REPORT_SIZE])
{
    std::memset(report, 0, YIP_REPORT_SIZE);
    report[0] = YIP_REPORT_CAMERA;
    report[1] = YIP_COMMAND_SW_VERSION;
    report[2] = YIP_CAMERA_QUERY;
}
