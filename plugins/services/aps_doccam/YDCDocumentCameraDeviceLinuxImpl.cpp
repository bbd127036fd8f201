// The V4L2 side of a document camera: the pixel format, frame size and
// frame rate agreed with the driver, and the picture controls.
#include <cerrno>
#include <cmath>

#include "YDCFrameConversion.h"
#include "YDCNegotiation.h"
#include "YDCVideoNode.h"
#include "YDKGlobals.h"
#include "YDKVersion.h"

namespace
{
constexpr uint32_t kCapture = V4L2_BUF_TYPE_VIDEO_CAPTURE;
// VIDIOC_S_FMT on a busy device: this many attempts, this far apart.
constexpr int kFormatAttempts = 11;
constexpr uint32_t kBusyPauseMs = 100;
// A distance this small is the request itself.
constexpr double kExact = 0.0001;
// The largest denominator of a frame interval.
constexpr uint32_t kIntervalLimit = 65536;

double SquaredDistance(double x, double y, YOSSIZE request)
{
    return (x - request.width) * (x - request.width) + (y - request.height) * (y - request.height);
}

// A request snapped into a stepwise range, in unsigned integers; a step of
// 0 (a driver's mistake) counts as 1.
uint32_t Snap(float value, uint32_t minimum, uint32_t step)
{
    step = step == 0 ? 1 : step;
    return minimum + step * ((step / 2 + uint32_t(value) - minimum) / step);
}

bool Within(float value, uint32_t minimum, uint32_t maximum)
{
    return value >= float(minimum) && value <= float(maximum);
}

double RateOf(const v4l2_fract& interval)
{
    return interval.numerator == 0 ? 0.0 : double(interval.denominator) / interval.numerator;
}
} // namespace

bool YDCGetSupportedFormats(YDCVideoNode& node, int fd, std::vector<uint32_t>* out)
{
    out->clear();
    for (uint32_t index = 0;; ++index)
    {
        v4l2_fmtdesc format{};
        format.index = index;
        format.type = kCapture;
        if (node.Ioctl(fd, VIDIOC_ENUM_FMT, &format) != 0)
            break;
        out->push_back(format.pixelformat);
    }
    if (out->empty())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to query supported formats", errno);
    return !out->empty();
}

bool YDCSelectBestPixelFormat(const std::vector<uint32_t>& formats, uint32_t* chosen)
{
    for (uint32_t format : YDC_PREFERRED_FORMATS)
        for (uint32_t offered : formats)
            if (offered == format)
            {
                *chosen = format;
                YDK_LOG(YOS_LOG_STATUS, nullptr, L"Selected format: '%c%c%c%c'", wchar_t(format & 0xFF),
                        wchar_t((format >> 8) & 0xFF), wchar_t((format >> 16) & 0xFF), wchar_t(format >> 24));
                return true;
            }
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"No supported pixel formats available");
    return false;
}

bool YDCGetSupportedResolutions(YDCVideoNode& node, int fd, uint32_t format, std::vector<v4l2_frmsizeenum>* out)
{
    out->clear();
    // A driver that keeps answering is not asked forever.
    for (uint32_t index = 0; index < 4096; ++index)
    {
        v4l2_frmsizeenum size{};
        size.index = index;
        size.pixel_format = format;
        if (node.Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0)
            break;
        out->push_back(size);
    }
    if (out->empty())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to query supported resolutions", errno);
    return !out->empty();
}

bool YDCGetSupportedFrameRates(YDCVideoNode& node, int fd, uint32_t format, uint32_t width, uint32_t height,
                               std::vector<v4l2_frmivalenum>* out)
{
    out->clear();
    for (uint32_t index = 0; index < 4096; ++index)
    {
        v4l2_frmivalenum interval{};
        interval.index = index;
        interval.pixel_format = format;
        interval.width = width;
        interval.height = height;
        if (node.Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0)
            break;
        out->push_back(interval);
    }
    if (out->empty())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to query supported frame rates", errno);
    return !out->empty();
}

YOSSIZE YDCChooseResolution(const std::vector<v4l2_frmsizeenum>& sizes, YOSSIZE request)
{
    YOSSIZE chosen{0.0f, 0.0f};
    double best = SquaredDistance(0, 0, request);
    for (const v4l2_frmsizeenum& size : sizes)
    {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
        {
            const double distance = SquaredDistance(size.discrete.width, size.discrete.height, request);
            if (distance < best)
            {
                chosen = {float(size.discrete.width), float(size.discrete.height)};
                best = distance;
            }
        }
        else
        {
            const v4l2_frmsize_stepwise& range = size.stepwise;
            const bool inside = Within(request.width, range.min_width, range.max_width) &&
                                Within(request.height, range.min_height, range.max_height);
            if (inside && size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS)
                return request;
            if (inside && size.type == V4L2_FRMSIZE_TYPE_STEPWISE)
            {
                const YOSSIZE snapped = {float(Snap(request.width, range.min_width, range.step_width)),
                                         float(Snap(request.height, range.min_height, range.step_height))};
                const double distance = SquaredDistance(snapped.width, snapped.height, request);
                if (distance < best)
                {
                    chosen = snapped;
                    best = distance;
                }
            }
        }
        if (best > -kExact && best < kExact)
            break;
    }
    return chosen;
}

double YDCChooseFrameRate(const std::vector<v4l2_frmivalenum>& intervals, double request)
{
    double chosen = 1.0;
    double best = std::fabs(request - 1.0);
    for (const v4l2_frmivalenum& interval : intervals)
    {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE)
        {
            const double rate = RateOf(interval.discrete);
            if (rate > 0 && std::fabs(rate - request) < best)
            {
                chosen = rate;
                best = std::fabs(rate - request);
            }
        }
        else if (interval.type == V4L2_FRMIVAL_TYPE_CONTINUOUS)
        {
            // The longest interval is the slowest rate.
            const double slowest = RateOf(interval.stepwise.max), fastest = RateOf(interval.stepwise.min);
            if (request >= slowest && request <= fastest)
                return request;
        }
        if (best > -kExact && best < kExact)
            break;
    }
    return chosen;
}

bool YDCSetFormat(YDCVideoNode& node, int fd, uint32_t format, YOSSIZE size, YDC_GRANTED_FORMAT* granted,
                  const std::function<void(uint32_t)>& pause)
{
    v4l2_format asked{};
    for (int attempt = 1;; ++attempt)
    {
        asked = v4l2_format{};
        asked.type = kCapture;
        asked.fmt.pix.width = uint32_t(size.width);
        asked.fmt.pix.height = uint32_t(size.height);
        asked.fmt.pix.pixelformat = format;
        if (node.Ioctl(fd, VIDIOC_S_FMT, &asked) == 0)
            break;
        if (errno != EBUSY || attempt == kFormatAttempts)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to set format", errno);
            return false;
        }
        pause(kBusyPauseMs);
    }
    // The driver's answer holds the size its buffers will carry.
    granted->width = asked.fmt.pix.width;
    granted->height = asked.fmt.pix.height;
    granted->bytesPerLine = asked.fmt.pix.bytesperline;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"Size set to %gx%g", double(granted->width), double(granted->height));
    return true;
}

bool YDCSetFrameRate(YDCVideoNode& node, int fd, double rate, double* granted)
{
    uint32_t numerator = 0, denominator = 0;
    YDKDoubleToFraction(rate, numerator, denominator, kIntervalLimit);
    v4l2_streamparm parameters{};
    parameters.type = kCapture;
    // The time per frame is the rate turned over.
    parameters.parm.capture.timeperframe.numerator = denominator;
    parameters.parm.capture.timeperframe.denominator = numerator;
    if (node.Ioctl(fd, VIDIOC_S_PARM, &parameters) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to set frame interval", errno);
        return false;
    }
    if (node.Ioctl(fd, VIDIOC_G_PARM, &parameters) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to get frame interval", errno);
        return false;
    }
    const v4l2_fract& perFrame = parameters.parm.capture.timeperframe;
    if (perFrame.numerator == 0)
        return false;
    *granted = double(perFrame.denominator) / perFrame.numerator;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"Frame rate set to %g", *granted);
    return true;
}

float YDCReadControlPercent(YDCVideoNode& node, int fd, uint32_t control)
{
    v4l2_queryctrl range{};
    range.id = control;
    v4l2_control value{};
    value.id = control;
    if (node.Ioctl(fd, VIDIOC_QUERYCTRL, &range) != 0 || node.Ioctl(fd, VIDIOC_G_CTRL, &value) != 0)
        return 0.0f;
    // A range of one value has no percent.
    const uint32_t span = uint32_t(range.maximum) - uint32_t(range.minimum);
    if (span == 0)
        return 0.0f;
    return float((uint32_t(value.value) - uint32_t(range.minimum)) * 100u / span);
}

bool YDCSetControlPercent(YDCVideoNode& node, int fd, uint32_t control, float percent, bool useDefault)
{
    v4l2_queryctrl range{};
    range.id = control;
    if (node.Ioctl(fd, VIDIOC_QUERYCTRL, &range) != 0)
        return false;
    v4l2_control value{};
    value.id = control;
    if (useDefault)
        value.value = range.default_value;
    else if (percent > 100.0f)
        value.value = range.maximum;
    else if (!(percent > 0.0f))
        value.value = range.minimum;
    else
        value.value = int32_t(std::trunc(double(range.maximum - range.minimum) * std::trunc(percent) / 100.0 +
                                         range.minimum));
    return node.Ioctl(fd, VIDIOC_S_CTRL, &value) == 0;
}
