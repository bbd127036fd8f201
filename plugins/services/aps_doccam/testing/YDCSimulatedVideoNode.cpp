#include "YDCSimulatedVideoNode.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

v4l2_frmsizeenum YDCDiscreteSize(uint32_t width, uint32_t height)
{
    v4l2_frmsizeenum size{};
    size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    size.discrete = {width, height};
    return size;
}

v4l2_frmsizeenum YDCSizeRange(uint32_t type, uint32_t minWidth, uint32_t maxWidth, uint32_t stepWidth,
                              uint32_t minHeight, uint32_t maxHeight, uint32_t stepHeight)
{
    v4l2_frmsizeenum size{};
    size.type = type;
    size.stepwise = {minWidth, maxWidth, stepWidth, minHeight, maxHeight, stepHeight};
    return size;
}

v4l2_frmivalenum YDCDiscreteInterval(uint32_t numerator, uint32_t denominator)
{
    v4l2_frmivalenum interval{};
    interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    interval.discrete = {numerator, denominator};
    return interval;
}

v4l2_frmivalenum YDCIntervalRange(uint32_t type, v4l2_fract shortest, v4l2_fract longest)
{
    v4l2_frmivalenum interval{};
    interval.type = type;
    interval.stepwise.min = shortest;
    interval.stepwise.max = longest;
    interval.stepwise.step = {1, 1};
    return interval;
}

v4l2_queryctrl YDCControlRange(uint32_t id, int32_t minimum, int32_t maximum, int32_t defaultValue)
{
    v4l2_queryctrl range{};
    range.id = id;
    range.type = V4L2_CTRL_TYPE_INTEGER;
    range.minimum = minimum;
    range.maximum = maximum;
    range.step = 1;
    range.default_value = defaultValue;
    return range;
}

int YDCSimulatedVideoNode::Open(const std::string&)
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    std::lock_guard<std::mutex> guard(m_lock);
    m_open[ends[0]] = ends[1];
    return ends[0];
}

int YDCSimulatedVideoNode::Ioctl(int fd, unsigned long request, void* argument)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_open.count(fd) == 0)
    {
        errno = EBADF;
        return -1;
    }
    const auto fail = [](int error) {
        errno = error;
        return -1;
    };
    switch (request)
    {
    case VIDIOC_ENUM_FMT:
    {
        v4l2_fmtdesc* format = static_cast<v4l2_fmtdesc*>(argument);
        if (format->index >= m_camera.formats.size())
            return fail(EINVAL);
        format->pixelformat = m_camera.formats[format->index];
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES:
    {
        v4l2_frmsizeenum* size = static_cast<v4l2_frmsizeenum*>(argument);
        if (size->index >= m_camera.sizes.size())
            return fail(EINVAL);
        const uint32_t index = size->index, format = size->pixel_format;
        *size = m_camera.sizes[index];
        size->index = index;
        size->pixel_format = format;
        return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS:
    {
        v4l2_frmivalenum* interval = static_cast<v4l2_frmivalenum*>(argument);
        if (interval->index >= m_camera.intervals.size())
            return fail(EINVAL);
        const v4l2_frmivalenum asked = *interval;
        *interval = m_camera.intervals[asked.index];
        interval->index = asked.index;
        interval->pixel_format = asked.pixel_format;
        interval->width = asked.width;
        interval->height = asked.height;
        return 0;
    }
    case VIDIOC_S_FMT:
    {
        ++m_nFormatRequests;
        if (m_camera.busyAnswers > 0)
        {
            --m_camera.busyAnswers;
            return fail(EBUSY);
        }
        v4l2_format* format = static_cast<v4l2_format*>(argument);
        if (m_camera.grantedWidth != 0)
        {
            format->fmt.pix.width = m_camera.grantedWidth;
            format->fmt.pix.height = m_camera.grantedHeight;
        }
        format->fmt.pix.bytesperline = format->fmt.pix.pixelformat == V4L2_PIX_FMT_MJPEG ? 0 : format->fmt.pix.width * 2;
        m_format = *format;
        return 0;
    }
    case VIDIOC_S_PARM:
    case VIDIOC_G_PARM:
    {
        v4l2_streamparm* parameters = static_cast<v4l2_streamparm*>(argument);
        if (request == VIDIOC_S_PARM)
            m_timePerFrame = parameters->parm.capture.timeperframe;
        parameters->parm.capture.timeperframe = m_timePerFrame;
        return 0;
    }
    case VIDIOC_QUERYCTRL:
    {
        v4l2_queryctrl* range = static_cast<v4l2_queryctrl*>(argument);
        const auto found = m_camera.controls.find(range->id);
        if (found == m_camera.controls.end())
            return fail(EINVAL);
        *range = found->second;
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL:
    {
        v4l2_control* control = static_cast<v4l2_control*>(argument);
        const auto found = m_camera.controls.find(control->id);
        if (found == m_camera.controls.end())
            return fail(EINVAL);
        if (request == VIDIOC_S_CTRL)
        {
            if (control->value < found->second.minimum || control->value > found->second.maximum)
                return fail(ERANGE);
            m_values[control->id] = control->value;
            return 0;
        }
        const auto value = m_values.find(control->id);
        control->value = value != m_values.end() ? value->second : found->second.default_value;
        return 0;
    }
    default: return fail(ENOTTY);
    }
}

void* YDCSimulatedVideoNode::Map(int, size_t, off_t)
{
    errno = ENODEV;
    return MAP_FAILED;
}

int YDCSimulatedVideoNode::Unmap(void*, size_t)
{
    errno = EINVAL;
    return -1;
}

int YDCSimulatedVideoNode::WaitDescriptor(int fd)
{
    return fd;
}

int YDCSimulatedVideoNode::Close(int fd)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_open.find(fd);
    if (found == m_open.end())
    {
        errno = EBADF;
        return -1;
    }
    ::close(found->second);
    ::close(fd);
    m_open.erase(found);
    return 0;
}

int32_t YDCSimulatedVideoNode::Control(uint32_t id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto value = m_values.find(id);
    if (value != m_values.end())
        return value->second;
    const auto range = m_camera.controls.find(id);
    return range != m_camera.controls.end() ? range->second.default_value : 0;
}

int YDCSimulatedVideoNode::FormatRequests()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nFormatRequests;
}

v4l2_format YDCSimulatedVideoNode::LastFormat()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_format;
}

v4l2_fract YDCSimulatedVideoNode::TimePerFrame()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_timePerFrame;
}

int YDCSimulatedVideoNode::OpenDescriptors()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_open.size());
}
