// What a document camera and its driver agree on before streaming: the
// pixel format, the frame size and the frame rate, and its picture
// controls as percentages. Failed calls are logged with errno and answer
// false, as the device's own operations do.
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "YOSGeometry.h"

class YDCVideoNode;

// VIDIOC_ENUM_FMT for the capture buffer type, index 0, 1, ... until it fails.
bool YDCGetSupportedFormats(YDCVideoNode& node, int fd, std::vector<uint32_t>* out);
// The first of "BGR4", "RGB4", "MJPG", "YUYV", "UYVY" the camera offers.
bool YDCSelectBestPixelFormat(const std::vector<uint32_t>& formats, uint32_t* chosen);
bool YDCGetSupportedResolutions(YDCVideoNode& node, int fd, uint32_t format, std::vector<v4l2_frmsizeenum>* out);
bool YDCGetSupportedFrameRates(YDCVideoNode& node, int fd, uint32_t format, uint32_t width, uint32_t height,
                               std::vector<v4l2_frmivalenum>* out);

// The offered size nearest the request: a continuous range holding the
// request gives the request, a stepwise one the request snapped to its
// steps; (0, 0) when nothing is offered.
YOSSIZE YDCChooseResolution(const std::vector<v4l2_frmsizeenum>& sizes, YOSSIZE request);
// The offered rate nearest the request (frames a second); 1 when none is.
double YDCChooseFrameRate(const std::vector<v4l2_frmivalenum>& intervals, double request);

// What the driver granted for a format.
struct YDC_GRANTED_FORMAT
{
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerLine;
};

// VIDIOC_S_FMT with the size; a busy device is asked again after 100 ms
// (`pause`), eleven times in all. The size the driver answers is granted.
bool YDCSetFormat(YDCVideoNode& node, int fd, uint32_t format, YOSSIZE size, YDC_GRANTED_FORMAT* granted,
                  const std::function<void(uint32_t)>& pause);
// VIDIOC_S_PARM with the time per frame of the rate, then VIDIOC_G_PARM;
// the rate the driver granted.
bool YDCSetFrameRate(YDCVideoNode& node, int fd, double rate, double* granted);

// A control's value as a percent of its range (0 when the camera lacks it,
// and for a range of one value).
float YDCReadControlPercent(YDCVideoNode& node, int fd, uint32_t control);
// Sets the control to the percent of its range (above 100 its maximum, 0
// and below its minimum), or to its default.
bool YDCSetControlPercent(YDCVideoNode& node, int fd, uint32_t control, float percent, bool useDefault);
