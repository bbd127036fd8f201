// The V4L2 side of a document camera: the pixel format, frame size and
// frame rate agreed with the driver, the picture controls, and the device
// that streams through two mapped buffers.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "YDCCameraCommands.h"
#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCFrameConversion.h"
#include "YDCNegotiation.h"
#include "YDCVideoNode.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKVersion.h"

namespace
{
constexpr uint32_t kCapture = V4L2_BUF_TYPE_VIDEO_CAPTURE;
// VIDIOC_S_FMT on a busy device: this many attempts, this far apart.
constexpr int kFormatAttempts = 11;
// Eleven attempts have ten pauses between them, so a device that stays busy holds the caller for
// about one second.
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
    // Adding half a step before the division rounds to the nearest step: 1000 with minimum 160 and
    // step 16 gives (8 + 840) / 16 = 53 steps, thus 1008. The value must not lie below the
    // minimum, or the unsigned difference wraps; the caller checks the range first.
    return minimum + step * ((step / 2 + uint32_t(value) - minimum) / step);
}

bool Within(float value, uint32_t minimum, uint32_t maximum)
{
    return value >= float(minimum) && value <= float(maximum);
}

double RateOf(const v4l2_fract& interval)
{
    // A fraction here is seconds per frame, so 1/30 gives 30. A zero numerator gives 0, which the
    // discrete case of YDCChooseFrameRate passes over.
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
        // V4L2 ends an enumeration by failing the first index past the last entry, so a failure is
        // the normal way out and only an empty list counts as an error.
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
    // The preference list is the outer loop, so its order decides and the driver's order does not
    // matter.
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

// Picks the size nearest the request by squared distance, the first of equals winning. For
// 2048x1536, 1920x1080 scores 128 * 128 + 456 * 456 = 224320 and beats 1600x1200 with 448 * 448 +
// 336 * 336 = 313600, although the latter has the wanted shape. The search starts from the
// distance of 0x0, which is also the answer when no entry comes nearer.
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
            // A range counts only when both sides of the request lie in it; a request outside is
            // not clamped to its edge.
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

// Starts from 1 frame per second as the answer to beat, which is also what an empty list yields.
// For a request of 30 with 15 and 25 offered, the distances 15 and 5 beat the starting 29 in turn
// and 25 is chosen.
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
        // Only EBUSY is worth another try, since another process may be about to let the device
        // go; other errors end the call at once.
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
    // 30 becomes 30/1 and is sent as 1/30 of a second per frame; the limit bounds the denominator
    // for rates that are not whole.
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
    // Read back because a driver may settle on another interval than the one asked; the caller
    // gets the rate in force.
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
    // The unsigned difference is right for negative minimums too: for -64 to 64, value 0 gives 64
    // * 100 / 128 = 50. The division drops the remainder.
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
    // Past the ends the percent is pinned to the range, and the negated test sends NaN to the
    // minimum as well. Between them whole percents count: 50.9 on 0 to 255 becomes 50, then 127.5,
    // and 127 is written.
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

// ---- the device

namespace
{
constexpr uint32_t kMemoryMap = V4L2_MEMORY_MMAP;
// The frame size asked of every camera, and its rate.
constexpr YOSSIZE kWantedSize = {2048.0f, 1536.0f};
constexpr double kWantedRate = 30.0;
// The threads beside the painting one that share a paint's conversion.
constexpr uint32_t kSamplingHelpers = 3;
// Before the first frame's work: the camera settles.
constexpr uint32_t kFirstFramePauseMs = 100;
// How long a client's Open waits for the bus host to let the camera go.
constexpr uint32_t kOpenWaitMs = 10000;

// A capture buffer's record of our mapped buffers.
v4l2_buffer MappedBuffer(uint32_t index = 0)
{
    // The index matters when a buffer is queried or queued; a dequeue fills it in with the buffer
    // the driver chose.
    v4l2_buffer buffer{};
    buffer.index = index;
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = kMemoryMap;
    return buffer;
}
} // namespace

YDCDocumentCameraDeviceImpl::YDCDocumentCameraDeviceImpl(uint32_t productId, const wchar_t* path, bool busHost,
                                                         YDCVideoNode& node, bool shared)
    : YDCDocumentCameraDeviceCommonImpl(productId, path, busHost), m_node(node),
      m_pause([](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, 1, &m_frameTaken);
    _InitializeCamera();
    // The bus host streams from the beginning without publishing frames; PollStatus looks at the
    // buttons only while a stream runs in its process.
    if (m_bBusHost)
        InitializeVideo();
    // Begun last and here rather than in the base constructor: a tick or message calls ReadStatus
    // and InitializeVideo, which need the finished derived object.
    _StartSharing(shared);
}

YDCDocumentCameraDeviceImpl::~YDCDocumentCameraDeviceImpl()
{
    // No poll or message may reach a device being taken apart.
    _StopSharing();
    // Called before the lock is taken, because the capture thread needs that lock to finish.
    UnInitializeVideo();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_nControl >= 0)
        m_node.Close(m_nControl);
    m_nControl = -1;
}

bool YDCDocumentCameraDeviceImpl::_InitializeCamera()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A descriptor apart from the stream's, so that controls and commands work whether or not the
    // camera streams here. It stays open when a check below fails and is closed by the destructor.
    m_nControl = m_node.Open(YDKToUTF8(m_path.c_str()));
    if (m_nControl < 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to open video device '%ls'", errno, m_path.c_str());
        return false;
    }
    v4l2_capability capability{};
    if (m_node.Ioctl(m_nControl, VIDIOC_QUERYCAP, &capability) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to query device", errno);
        return false;
    }
    if ((capability.capabilities & V4L2_CAP_VIDEO_CAPTURE) == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Video capture not supported");
        return false;
    }
    if ((capability.capabilities & V4L2_CAP_STREAMING) == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Streaming I/O not supported");
        return false;
    }
    const std::pair<Percent, uint32_t> controls[] = {
        {kBrightness, V4L2_CID_BRIGHTNESS}, {kContrast, V4L2_CID_CONTRAST},
        {kHue, V4L2_CID_HUE},               {kSaturation, V4L2_CID_SATURATION},
        {kSharpness, V4L2_CID_SHARPNESS},   {kGamma, V4L2_CID_GAMMA}};
    for (const auto& control : controls)
        m_percents[control.first] = YDCReadControlPercent(m_node, m_nControl, control.second);
    m_percents[kSpareLevel] = 1.0f;
    const std::pair<Percent, uint32_t> later[] = {{kWhiteBalance, V4L2_CID_WHITE_BALANCE_TEMPERATURE},
                                                  {kBacklight, V4L2_CID_BACKLIGHT_COMPENSATION},
                                                  {kGain, V4L2_CID_GAIN},
                                                  {kFocus, V4L2_CID_FOCUS_ABSOLUTE}};
    for (const auto& control : later)
        m_percents[control.first] = YDCReadControlPercent(m_node, m_nControl, control.second);
    return true;
}

YOSBOOL YDCDocumentCameraDeviceImpl::_SetStored(Percent which, uint32_t control, float percent)
{
    // Stored before the driver is asked, so the getter returns the requested percent even when the
    // camera refuses it; brightness and contrast store what the driver reports instead.
    m_percents[which] = percent;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_nControl >= 0 && YDCSetControlPercent(m_node, m_nControl, control, percent, false) ? 1 : 0;
}

YOSBOOL YDCDocumentCameraDeviceImpl::SetBrightness(float percent, YOSBOOL useDefault)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_nControl < 0 || !YDCSetControlPercent(m_node, m_nControl, V4L2_CID_BRIGHTNESS, percent, useDefault != 0))
        return 0;
    // Read back because the default is known only to the driver, and because whole units shift the
    // figure: 50 on 0 to 255 is written as 127 and reads as 12700 / 255 = 49.
    m_percents[kBrightness] = YDCReadControlPercent(m_node, m_nControl, V4L2_CID_BRIGHTNESS);
    return 1;
}

YOSBOOL YDCDocumentCameraDeviceImpl::SetContrast(float percent, YOSBOOL useDefault)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_nControl < 0 || !YDCSetControlPercent(m_node, m_nControl, V4L2_CID_CONTRAST, percent, useDefault != 0))
        return 0;
    m_percents[kContrast] = YDCReadControlPercent(m_node, m_nControl, V4L2_CID_CONTRAST);
    return 1;
}

YOSBOOL YDCDocumentCameraDeviceImpl::Open()
{
    if (m_bGone)
        return 0;
    if (m_nStream >= 0)
        return 1;
    // The bus host, and a camera nobody else shares, start at once.
    if (m_bBusHost || m_messageSource.IsNull() || m_openEvent.IsNull())
        return InitializeVideo() ? 1 : 0;
    // The bus host lets the camera go, and our start ends the wait.
    m_openEvent->Reset();
    // The event was reset first, since the answer may arrive on the event host thread before the
    // wait begins and must not be wiped. No lock is held, as that thread needs m_lock to start the
    // video.
    PostMessage(YDC_CAMERA_OPEN_REQUEST);
    m_openEvent->Wait(kOpenWaitMs);
    // The wait ends on a start, a failed start, an unplugging or the time limit; its own result is
    // not enough, so the state decides.
    return !m_bGone && m_nStream >= 0 ? 1 : 0;
}

YOSBOOL YDCDocumentCameraDeviceImpl::Close()
{
    SetLight(0);
    // Stopping comes before the message below, because the host reopens the node on hearing it.
    // The lamp command also goes first, while the camera is still this process's.
    UnInitializeVideo();
    // The bus host takes the camera back, unless it was pulled out.
    if (!m_bBusHost && !m_bGone)
        PostMessage(YDC_CAMERA_CLOSED);
    PostEvent(YDC_CAMERA_CLOSED, 1);
    return 1;
}

bool YDCDocumentCameraDeviceImpl::_SendCommand(uint32_t word)
{
    // An unplugged camera hears nothing more.
    if (m_bGone)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return YDCSendCameraCommand(m_node, m_nControl, m_nProductId, word);
}

YOSBOOL YDCDocumentCameraDeviceImpl::SetLight(YOSBOOL on)
{
    _SendCommand(on ? m_words.lightOn : m_words.lightOff);
    return 1;
}

YOSBOOL YDCDocumentCameraDeviceImpl::SendModeCommand(uint32_t mode)
{
    if (mode == 1)
        _SendCommand(m_words.modeOn);
    else if (mode == 0)
        _SendCommand(m_words.modeOff);
    return 1;
}

YOSBOOL YDCDocumentCameraDeviceImpl::AutoFocus()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    _SendCommand(m_words.autoFocus);
    m_percents[kFocus] = YDCReadControlPercent(m_node, m_nControl, V4L2_CID_FOCUS_ABSOLUTE);
    return 1;
}

YOSBOOL YDCDocumentCameraDeviceImpl::AutoTune()
{
    _SendCommand(m_words.autoTune);
    return 1;
}

// Product 4 answers with one byte; for other products the byte is put together in m_nStatus and
// kept between calls. A call may consume a press, including one made through the flag getters, and
// the kept bit is what lets the next PollStatus still see it.
uint8_t YDCDocumentCameraDeviceImpl::ReadStatus()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto status = [this](uint16_t code) { return YDCGetCameraStatus(m_node, m_nControl, m_nProductId, code); };
    if (m_nProductId == 0x0004)
        return status(YDC_STATUS_CODE_A);
    // This bit and the valid bit are levels read anew each time, unlike the button bits below,
    // which keep their value until a press.
    m_nStatus &= uint8_t(~YDC_STATUS_FLAG2);
    if ((status(YDC_STATUS_CODE_FLAG2) & 0x02) != 0)
        m_nStatus |= YDC_STATUS_FLAG2;
    m_nStatus &= uint8_t(~YDC_STATUS_VALID);
    if ((status(YDC_STATUS_CODE_VALID) & 0x01) != 0)
        m_nStatus |= YDC_STATUS_VALID;
    // A pressed button is answered with its own code, and toggles its bit.
    const std::pair<uint16_t, uint8_t> buttons[] = {{YDC_STATUS_CODE_FREEZE, YDC_STATUS_FREEZE},
                                                    {YDC_STATUS_CODE_VIEW, YDC_STATUS_VIEW},
                                                    {YDC_STATUS_CODE_ROTATE, YDC_STATUS_ROTATE}};
    for (const auto& button : buttons)
        if ((status(button.first) & 0x01) != 0)
        {
            YDCSendCameraCommand(m_node, m_nControl, m_nProductId, button.first);
            m_nStatus ^= button.second;
        }
    return m_nStatus;
}

YOSBOOL YDCDocumentCameraDeviceImpl::Shutdown()
{
    Close();
    return 0;
}

// Brings the stream up in the order V4L2 needs: open, pixel format, size, rate, buffers, mapping,
// queueing, then the thread that switches streaming on. A failure on the way goes through
// UnInitializeVideo, which copes with whatever part was reached and leaves the device ready for
// another attempt.
bool YDCDocumentCameraDeviceImpl::InitializeVideo()
{
    const auto fail = [this] {
        UnInitializeVideo();
        return false;
    };
    if (m_nStream >= 0)
        return true;
    m_nStream = m_node.Open(YDKToUTF8(m_path.c_str()));
    if (m_nStream < 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to open video device '%ls'", errno, m_path.c_str());
        return fail();
    }
    std::vector<uint32_t> formats;
    if (!YDCGetSupportedFormats(m_node, m_nStream, &formats) || !YDCSelectBestPixelFormat(formats, &m_nPixelFormat))
        return fail();
    m_converter = YDCConverterFor(m_nPixelFormat);
    // Needs the descriptor and pixel format set above, and must precede the buffer request, as the
    // granted format determines the buffers' size.
    if (!SetResolution(kWantedSize))
        return fail();
    std::vector<v4l2_frmivalenum> intervals;
    // The result is not checked: with an empty list 1 frame per second is asked for.
    YDCGetSupportedFrameRates(m_node, m_nStream, m_nPixelFormat, m_layout.width, m_layout.height, &intervals);
    if (!YDCSetFrameRate(m_node, m_nStream, YDCChooseFrameRate(intervals, kWantedRate), &m_frameRate))
        return fail();
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        v4l2_requestbuffers request{};
        request.count = 2;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = kMemoryMap;
        // The driver may grant another count; with fewer than two the query of index 1 fails
        // below. The lock is recursive, so fail can take it again from here.
        if (m_node.Ioctl(m_nStream, VIDIOC_REQBUFS, &request) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to allocate buffers", errno);
            return fail();
        }
        for (uint32_t index = 0; index < 2; ++index)
        {
            v4l2_buffer buffer = MappedBuffer(index);
            if (m_node.Ioctl(m_nStream, VIDIOC_QUERYBUF, &buffer) != 0)
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to query buffers", errno);
                return fail();
            }
            void* address = m_node.Map(m_nStream, buffer.length, off_t(buffer.m.offset));
            if (address == MAP_FAILED)
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to map buffer", errno);
                return fail();
            }
            // Recorded as soon as it is mapped, so that a later failure unmaps it.
            m_buffers[index] = {address, buffer.length};
        }
        for (uint32_t index = 0; index < 2; ++index)
        {
            v4l2_buffer buffer = MappedBuffer(index);
            if (m_node.Ioctl(m_nStream, VIDIOC_QBUF, &buffer) != 0)
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to queue buffer", errno);
                return fail();
            }
        }
    }
    if (m_thread.IsNull())
    {
        // The capture thread waits on the read end together with the camera; a byte written to the
        // other end stops it.
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to create communication pipe", errno);
            m_wake[0] = m_wake[1] = -1;
            return fail();
        }
        // Left set by an earlier stop, the flag would end each frame's wait at once.
        m_bLetGo.store(false);
        if (g_oThreadFactory.IsNull() ||
            !g_oThreadFactory->CreateThread(static_cast<YOSThreadCallback*>(this), L"UVC Device", 3, 0, &m_thread) ||
            m_thread.IsNull() || !m_thread->Start())
        {
            // Dropped before fail runs, or UnInitializeVideo would try to stop a thread that did
            // not start.
            m_thread.Release();
            return fail();
        }
    }
    // True means the thread was started; m_bStreaming follows with the first frame.
    return true;
}

// Ends the thread first, then closes the pipe, drops the frame pointers, unmaps the buffers and
// closes the descriptor. Each part is skipped when absent, so it serves a half-finished start and
// a repeated call alike.
bool YDCDocumentCameraDeviceImpl::UnInitializeVideo()
{
    if (!m_thread.IsNull())
    {
        const uint8_t stop = 1;
        if (::write(m_wake[1], &stop, 1) != 1)
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to write to pipe", errno);
        // A frame waiting for its taker lets go at once.
        m_bLetGo.store(true);
        if (!m_frameTaken.IsNull())
            m_frameTaken->Set();
        // Called without the lock, which the thread takes on its way out. The unmapping below
        // relies on the thread being done with the buffers.
        m_thread->Stop();
        m_thread.Release();
    }
    for (int& end : m_wake)
    {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // These point into the mappings, so they are cleared under the lock a paint also holds, before
    // the memory goes. m_image is kept, and GetImage goes on returning it.
    m_pFrame = nullptr;
    m_pLast = nullptr;
    m_bLastNewer = false;
    m_nHeld = -1;
    for (Buffer& buffer : m_buffers)
    {
        if (buffer.address != nullptr)
            m_node.Unmap(buffer.address, buffer.length);
        buffer = Buffer();
    }
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    if (m_nStream >= 0)
        m_node.Close(m_nStream);
    m_nStream = -1;
    return true;
}

YOSBOOL YDCDocumentCameraDeviceImpl::SetResolution(YOSSIZE size)
{
    std::vector<v4l2_frmsizeenum> sizes;
    if (m_nStream < 0 || !YDCGetSupportedResolutions(m_node, m_nStream, m_nPixelFormat, &sizes))
        return 0;
    YDC_GRANTED_FORMAT granted{};
    if (!YDCSetFormat(m_node, m_nStream, m_nPixelFormat, YDCChooseResolution(sizes, size), &granted, m_pause))
        return 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Frames come at the size the driver granted, whatever was asked.
        m_layout = {granted.width, granted.height, granted.bytesPerLine};
        m_frameSize = {float(granted.width), float(granted.height)};
        // A frame of the earlier size must not be read with the new layout.
        m_pFrame = nullptr;
        m_pLast = nullptr;
        m_bLastNewer = false;
    }
    PostEvent(YDC_CAMERA_SIZE_CHANGED, 32);
    return 1;
}

void YDCDocumentCameraDeviceImpl::Run()
{
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_node.Ioctl(m_nStream, VIDIOC_STREAMON, &type) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to start streaming", errno);
        return;
    }
    const int waitOn = m_node.WaitDescriptor(m_nStream);
    for (;;)
    {
        // Both a stop byte and a failed wait end the loop; the closing steps after it run in
        // either case.
        if (YDCWaitReadable(waitOn, m_wake[0]) <= 0)
            break;
        v4l2_buffer buffer = MappedBuffer();
        if (m_node.Ioctl(m_nStream, VIDIOC_DQBUF, &buffer) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to dequeue buffer", errno);
            break;
        }
        // Runs with the first frame, not at stream-on. The flag is raised last: PollStatus starts
        // looking once it is set and by then must find a last status to compare with.
        if (!m_bStreaming)
        {
            m_pause(kFirstFramePauseMs);
            _SendCommand(m_words.streamStart);
            // Presses made before the stream started are not acted on.
            m_nLastStatus = ReadStatus();
            // The lamp lights for the viewer only, and is set before anyone
            // is told the stream runs.
            SetLight(m_bBusHost ? 0 : 1);
            {
                std::lock_guard<std::recursive_mutex> guard(m_lock);
                m_bStreaming = true;
            }
        }
        const bool known = buffer.index < 2 && m_buffers[buffer.index].address != nullptr;
        // Publishing is for clients. While frozen, on the bus host, or with an empty buffer, the
        // buffer goes straight back at the end of the loop and the driver keeps running.
        if (known && !m_bFrozen && !m_bBusHost && buffer.bytesused > 0)
        {
            // The newest frame's buffer is held back from the driver, so
            // that a taker reads it where it lies, as often as it paints;
            // the buffer held so far goes back once no taker can read it.
            int giveBack = -1;
            {
                std::lock_guard<std::recursive_mutex> guard(m_lock);
                // With buffer 0 held and 1 just filled, 1 becomes the held one and 0 is returned
                // to the driver below. A last frame lying in 0 is forgotten under the lock first,
                // as the driver will overwrite it.
                giveBack = m_nHeld;
                m_nHeld = int(buffer.index);
                m_pFrame = static_cast<const uint8_t*>(m_buffers[buffer.index].address);
                m_nFrameBytes = buffer.bytesused;
                m_nFrameMapped = m_buffers[buffer.index].length;
                if (giveBack >= 0 && m_pLast == m_buffers[giveBack].address)
                    m_pLast = nullptr;
            }
            v4l2_buffer back = MappedBuffer(uint32_t(giveBack));
            if (giveBack >= 0 && giveBack != int(buffer.index) && m_node.Ioctl(m_nStream, VIDIOC_QBUF, &back) != 0)
            {
                YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to queue buffer", errno);
                break;
            }
            if (!m_frameTaken.IsNull())
                m_frameTaken->Reset();
            PostEvent(YDC_CAMERA_FRAME, 2);
            // Paces the loop: the next buffer is not dequeued until this frame is taken or its
            // time is up.
            _WaitUntilTaken(m_buffers[buffer.index].address);
            continue;
        }
        if (m_node.Ioctl(m_nStream, VIDIOC_QBUF, &buffer) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to queue buffer", errno);
            break;
        }
    }
    _SendCommand(m_words.streamStop);
    // The driver owns both buffers, or one while a frame is held; a dequeue for a buffer it does
    // not own would have no answer.
    int queued = 2;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_bStreaming = false;
        // The held frame is no longer to be read: its buffer returns with
        // the others when the stream stops.
        if (m_nHeld >= 0)
            --queued;
        m_nHeld = -1;
        m_pFrame = nullptr;
        m_pLast = nullptr;
        m_bLastNewer = false;
    }
    // An unplugged camera has nothing more to give back.
    for (int i = 0; i < queued && !m_bGone; ++i)
    {
        v4l2_buffer buffer = MappedBuffer();
        if (m_node.Ioctl(m_nStream, VIDIOC_DQBUF, &buffer) != 0)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to dequeue buffer", errno);
            break;
        }
    }
    if (m_node.Ioctl(m_nStream, VIDIOC_STREAMOFF, &type) != 0)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error %d attempting to stop streaming", errno);
}

void YDCDocumentCameraDeviceImpl::_WaitUntilTaken(const void* frame)
{
    if (m_frameTaken.IsNull())
        return;
    // Fixed once, so early wake-ups do not lengthen the wait: one after 300 of 1000 ms leaves 700.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nFrameWaitMs.load());
    for (;;)
    {
        {
            // A taker's release after a look that found no frame (it came
            // meanwhile) must not give this one back untaken: only a frame
            // no longer published, or the stop, ends the wait early.
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            if (m_pFrame != frame || m_bLetGo.load())
                return;
            // _TakeFrame clears m_pFrame and sets the event under this same lock, so its signal
            // cannot fall between the check and the reset.
            m_frameTaken->Reset();
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        // When time runs out the frame stays published and can still be taken until a newer one
        // replaces it.
        if (left <= 0 || !m_frameTaken->Wait(static_cast<uint32_t>(left)))
            return;
    }
}

void YDCDocumentCameraDeviceImpl::_TakeFrame()
{
    if (m_pFrame == nullptr)
        return;
    const size_t bytes = std::min(m_nFrameBytes, m_nFrameMapped);
    const size_t row = YDCRowBytes(m_nPixelFormat, m_layout.width);
    // A driver may report no line length, or one shorter than the row; the row then serves as the
    // stride. YUYV at 2048x1536 has 4096 bytes a row and must hold 1535 * 4096 + 4096 = 6291456;
    // padding after the last row is not required.
    const size_t stride = std::max<size_t>(m_layout.bytesPerLine, row);
    // An uncompressed frame must hold every row; a JPEG one is judged when
    // decoded.
    if (row == 0 || (m_layout.height > 0 && uint64_t(m_layout.height - 1) * stride + row <= bytes))
    {
        m_pLast = m_pFrame;
        m_nLastBytes = bytes;
        m_lastLayout = m_layout;
        m_bLastNewer = true;
    }
    // Done for a dropped frame too, or the capture thread would sit out its whole wait.
    m_pFrame = nullptr;
    ++m_nFramesTaken;
    ReleaseFrame();
}

YOSBOOL YDCDocumentCameraDeviceImpl::GetImage(YGSImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    _TakeFrame();
    if (m_bLastNewer && m_pLast != nullptr && m_converter != nullptr && m_lastLayout.width > 0 &&
        m_lastLayout.height > 0)
    {
        const size_t pixels = size_t(m_lastLayout.width) * m_lastLayout.height;
        if (m_pixels.size() != pixels)
            m_pixels.assign(pixels, 0u);
        YDKPtr<YGSBitmapImage> picture;
        // A frame that does not hold the granted size is dropped: the
        // previous picture stays.
        if (m_converter(m_pLast, m_nLastBytes, m_nLastBytes, m_lastLayout, m_pixels.data()) &&
            !g_oGraphicsFactory.IsNull() &&
            g_oGraphicsFactory->CreateBitmapImageFromData(m_lastLayout.width, m_lastLayout.height, m_pixels.data(),
                                                          &picture) &&
            !picture.IsNull())
            m_image = YDKPtr<YGSImage>(picture.Get());
        // Cleared even when the conversion failed, so that a bad frame is tried once.
        m_bLastNewer = false;
    }
    if (m_image.IsNull())
        return 0;
    m_image->Retain();
    *out = m_image.Get();
    return 1;
}

void YDCDocumentCameraDeviceImpl::ReleaseFrame()
{
    if (!m_frameTaken.IsNull())
        m_frameTaken->Set();
}

YOSBOOL YDCDocumentCameraDeviceImpl::SetFreeze(YOSBOOL frozen)
{
    m_bFrozen = frozen != 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_frozenImage.Release();
    if (frozen)
        GetImage(&m_frozenImage);
    return 1;
}

bool YDCDocumentCameraDeviceImpl::_DrawVisiblePart(YGSGraphics* graphics)
{
    // The frame is taken even if the checks below refuse it; m_bLastNewer then tells GetImage that
    // it still has to convert it.
    _TakeFrame();
    const int32_t degrees = GetRotation();
    const YDC_FRAME_LAYOUT layout = m_lastLayout;
    if ((m_nPixelFormat != V4L2_PIX_FMT_YUYV && m_nPixelFormat != V4L2_PIX_FMT_UYVY) || m_pLast == nullptr ||
        degrees % 90 != 0 || graphics->GetOpacity() != 255)
        return false;
    // The frame's corners onto the screen as the whole picture would be
    // drawn: turned, its corner back at the origin, then the graphics' own
    // transform. x = a u + b v + c, y = d u + e v + f.
    YOSMATRIX m{1, 0, 0, 0, 1, 0};
    YDKPtr<YOSTransform> current;
    if (graphics->GetTransform(&current) && !current.IsNull())
        current->GetMatrix(m);
    double turn[6] = {1, 0, 0, 0, 1, 0};
    const double w = layout.width, h = layout.height;
    switch (degrees)
    {
    // For a quarter turn x = h - v and y = u: the frame's lower left corner lands on the origin
    // and its upper left at (h, 0).
    case 90: turn[0] = 0, turn[1] = -1, turn[2] = h, turn[3] = 1, turn[4] = 0, turn[5] = 0; break;
    case 180: turn[0] = -1, turn[1] = 0, turn[2] = w, turn[3] = 0, turn[4] = -1, turn[5] = h; break;
    case 270: turn[0] = 0, turn[1] = 1, turn[2] = 0, turn[3] = -1, turn[4] = 0, turn[5] = w; break;
    default: break;
    }
    // The turn comes first and the graphics' matrix second. Scaled by 2 and turned by 90 degrees,
    // this gives a = 0, b = -2, c = 2h, d = 2, e = 0 and f = 0.
    const double a = m.M11 * turn[0] + m.M21 * turn[3], b = m.M11 * turn[1] + m.M21 * turn[4];
    const double c = m.M11 * turn[2] + m.M21 * turn[5] + m.DX;
    const double d = m.M12 * turn[0] + m.M22 * turn[3], e = m.M12 * turn[1] + m.M22 * turn[4];
    const double f = m.M12 * turn[2] + m.M22 * turn[5] + m.DY;
    // Relative to the coefficients, so rounding left by a rotation counts as zero at any scale.
    const double tiny = 1e-9 * (std::fabs(a) + std::fabs(b) + std::fabs(d) + std::fabs(e));
    // Upright, x depends on the column alone and y on the row alone; across, the two are swapped.
    // Other shapes, such as a skew, are left to the caller's way through GetImage.
    const bool upright = std::fabs(b) <= tiny && std::fabs(d) <= tiny && std::fabs(a) > tiny && std::fabs(e) > tiny;
    const bool across = std::fabs(a) <= tiny && std::fabs(e) <= tiny && std::fabs(b) > tiny && std::fabs(d) > tiny;
    YOSRECT visible{};
    if ((!upright && !across) || !graphics->GetVisibleBounds(&visible))
        return false;
    // The screen pixels the frame covers, cut to what the graphics shows.
    const double x0 = c, x1 = upright ? a * w + c : b * h + c;
    const double y0 = f, y1 = upright ? e * h + f : d * w + f;
    // Minimum and maximum are needed because a half turn or mirroring makes the second edge the
    // smaller one.
    const long left = std::max(std::lround(std::min(x0, x1)), long(visible.left));
    const long right = std::min(std::lround(std::max(x0, x1)), long(visible.right));
    const long top = std::max(std::lround(std::min(y0, y1)), long(visible.top));
    const long bottom = std::min(std::lround(std::max(y0, y1)), long(visible.bottom));
    // Nothing of the frame shows, so the paint is finished; false would make the caller convert
    // the whole picture for nothing.
    if (left >= right || top >= bottom)
        return true;
    const uint32_t width = uint32_t(right - left), height = uint32_t(bottom - top);
    YDKPtr<YGSOffScreenGraphics> screen;
    m_nScreen ^= 1;
    if (!graphics->GetCompatibleOffScreen(width, height, m_screens[m_nScreen], &screen) || screen.IsNull())
        return false;
    m_screens[m_nScreen] = screen;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(screen->GetPixelData());
    // Screen point (left + x, top + y) back onto the frame.
    YDC_FRAME_SAMPLING sampling{};
    // The matrix solved for the frame: with a = 0.5, c = 10 and left = 20, column x reads u = 2x +
    // 20. The divisors cannot be 0, as the shape tests above demanded more than tiny.
    if (upright)
        sampling = {1 / a, 0, (left - c) / a, 0, 1 / e, (top - f) / e};
    else
        sampling = {0, 1 / d, (top - f) / d, 1 / b, 0, (left - c) / b};
    // Four or more hardware threads give three helpers, two give one, and an unknown count,
    // reported as 0, gives none.
    if (m_workers == nullptr)
        m_workers = std::make_unique<YDCSamplingWorkers>(
            std::min(kSamplingHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1));
    if (pixels == nullptr || !YDCSamplePacked422Frame(m_nPixelFormat, m_pLast, m_nLastBytes, layout, sampling,
                                                      width, height, pixels, screen->GetWidth(), m_workers.get()))
        return false;
    screen->EndDraw();
    graphics->SaveState();
    // The pixels are already placed in screen coordinates; the transform would otherwise be
    // applied a second time.
    graphics->SetTransform(nullptr);
    screen->CopyFromGraphics(graphics, float(left), float(top), float(right), float(bottom), 0, 0);
    graphics->RestoreState();
    return true;
}

YOSBOOL YDCDocumentCameraDeviceImpl::Draw(YGSGraphics* graphics)
{
    if (graphics == nullptr)
        return 0;
    graphics->SaveState();
    YDKPtr<YGSImage> picture;
    if (m_bStreaming)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_bFrozen)
            picture = m_frozenImage;
        else if (!_DrawVisiblePart(graphics))
            GetImage(&picture);
    }
    const YOSSIZE size = GetFrameSize();
    YDKPtr<YOSTransform> turn;
    if (!picture.IsNull() && !g_oGeometryFactory.IsNull() &&
        g_oGeometryFactory->CreateRotation(double(GetRotation()), &turn) && !turn.IsNull())
    {
        graphics->SetAntialias(0);
        YDKPtr<YOSTransform> current;
        graphics->GetTransform(&current);
        // The turned picture's corner back at the origin.
        switch (GetRotation())
        {
        // At 2048x1536 the turn puts the picture at x from -1536 to 0; moving it by the height
        // brings it to 0 to 1536.
        case 90: turn->Translate(size.height, 0); break;
        case 180: turn->Translate(size.width, size.height); break;
        case 270: turn->Translate(0, size.width); break;
        default: break;
        }
        // Appended after the turn, so the picture is turned about its own origin first and then
        // placed where the graphics has it.
        if (!current.IsNull())
            turn->Append(current);
        graphics->SetTransform(turn);
        YDKPtr<YGSBitmapImage> bitmap;
        picture->QueryInterface(IID_YGSBitmapImage, bitmap.Receive());
        // The source size is the bitmap's own, as a picture frozen before a change of resolution
        // can differ from the present frame size and is then stretched to it.
        const float width = bitmap.IsNull() ? size.width : float(bitmap->GetWidth());
        const float height = bitmap.IsNull() ? size.height : float(bitmap->GetHeight());
        graphics->DrawImageRect(picture, 0, 0, width, height, 0, 0, size.width, size.height);
    }
    graphics->RestoreState();
    return 1;
}
