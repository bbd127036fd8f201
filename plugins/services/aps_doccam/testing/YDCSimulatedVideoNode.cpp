/*
 * Plays a streaming V4L2 camera entirely in user space: a pipe stands for the device descriptor, a
 * memory file for the driver's buffers and a thread for the sensor. A reader goes through Open,
 * VIDIOC_S_FMT, VIDIOC_REQBUFS, Map, VIDIOC_QBUF and VIDIOC_STREAMON, in that order, since the
 * buffer size comes from the stored format and the thread needs the memory. Buffer indices then
 * circle from m_queued through _Produce and _Draw to m_filled, and back by way of VIDIOC_DQBUF and
 * VIDIOC_QBUF. All of this state is guarded by m_lock, which is released while a frame is drawn
 * and while the thread is joined. The pattern drawn into each frame carries its number, which
 * YDCFrameNumberOf reads back from the decoded pixels.
 */
#include "YDCSimulatedVideoNode.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>

v4l2_frmsizeenum YDCDiscreteSize(uint32_t width, uint32_t height)
{
    // The index and pixel format stay zero here; Ioctl puts the caller's own into the copy it
    // hands out.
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

// The caller gets the pipe's read end, so an ordinary poll on it wakes when _Produce writes a byte
// for a filled frame. The write end is kept in m_open under that descriptor. The path plays no
// part, and each call makes a new pipe on the same camera.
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
    // A unique_lock rather than a lock_guard, because VIDIOC_DQBUF waits on m_wake with it and
    // VIDIOC_STREAMOFF has it released during the join.
    std::unique_lock<std::mutex> guard(m_lock);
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
        // The whole record is overwritten next, so the fields the caller asked with are saved
        // first and put back after. The pixel format does not select anything: every format is
        // given the same sizes.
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
        // Counted before the busy answer, so refused attempts are in the total: with busyAnswers
        // at 2, a caller that succeeds on its third try leaves 3 here.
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
        // YUYV takes two bytes a pixel, so a width of 160 gives 320; compressed data has no fixed
        // line length and reports 0. This follows the granted width, so it has to come after the
        // size is replaced.
        format->fmt.pix.bytesperline = format->fmt.pix.pixelformat == V4L2_PIX_FMT_MJPEG ? 0 : format->fmt.pix.width * 2;
        // The format as granted, not as asked: VIDIOC_REQBUFS sizes the buffers from it and
        // _Produce draws to it.
        m_format = *format;
        return 0;
    }
    case VIDIOC_S_PARM:
    case VIDIOC_G_PARM:
    {
        v4l2_streamparm* parameters = static_cast<v4l2_streamparm*>(argument);
        // Setting and getting share the answer below, so a set reads back what it stored. The pace
        // of the frames does not follow it; that comes from frameIntervalMs.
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
            // A value outside the range is refused, not clamped, and the old one stays. Both ends
            // are allowed.
            if (control->value < found->second.minimum || control->value > found->second.maximum)
                return fail(ERANGE);
            m_values[control->id] = control->value;
            return 0;
        }
        // Until a control has been set, it reads as the default of its range.
        const auto value = m_values.find(control->id);
        control->value = value != m_values.end() ? value->second : found->second.default_value;
        return 0;
    }
    case VIDIOC_QUERYCAP:
    {
        v4l2_capability* capability = static_cast<v4l2_capability*>(argument);
        *capability = v4l2_capability{};
        std::strcpy(reinterpret_cast<char*>(capability->driver), "simulated");
        capability->capabilities = m_camera.capabilities;
        return 0;
    }
    case VIDIOC_REQBUFS:
    {
        v4l2_requestbuffers* request = static_cast<v4l2_requestbuffers*>(argument);
        // One set of buffers at a time: m_nMemory stays set through VIDIOC_STREAMOFF and is
        // released by Close, so a second request before that is answered with EBUSY.
        if (m_nMemory >= 0 || request->memory != V4L2_MEMORY_MMAP)
            return fail(EBUSY);
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        m_nBufferBytes = size_t(m_format.fmt.pix.width) * m_format.fmt.pix.height * 2;
        // Rounded up to whole pages, because mmap takes only page-aligned offsets. At 160x120 a
        // buffer has 38400 bytes; with 4096-byte pages the stride is 40960, which is where the
        // second buffer starts.
        m_nBufferStride = (m_nBufferBytes + page - 1) / page * page;
        m_nMemory = ::memfd_create("simulated-camera", MFD_CLOEXEC);
        m_nBuffersOf = fd;
        if (m_nMemory < 0 || ::ftruncate(m_nMemory, off_t(m_nBufferStride * 2)) != 0)
            return -1;
        // Two buffers whatever count was asked; the index checks in VIDIOC_QUERYBUF and
        // VIDIOC_QBUF rely on the same number.
        request->count = 2;
        return 0;
    }
    case VIDIOC_QUERYBUF:
    {
        v4l2_buffer* buffer = static_cast<v4l2_buffer*>(argument);
        if (m_nMemory < 0 || buffer->index >= 2)
            return fail(EINVAL);
        buffer->length = uint32_t(m_nBufferBytes);
        buffer->m.offset = uint32_t(buffer->index * m_nBufferStride);
        return 0;
    }
    case VIDIOC_QBUF:
    {
        v4l2_buffer* buffer = static_cast<v4l2_buffer*>(argument);
        if (m_nMemory < 0 || buffer->index >= 2)
            return fail(EINVAL);
        m_queued.push_back(buffer->index);
        // Buffers queued before VIDIOC_STREAMON are the initial supply and are not counted as
        // handed back.
        if (m_bProducing)
            ++m_nRequeued;
        m_wake.notify_all();
        return 0;
    }
    case VIDIOC_DQBUF:
    {
        v4l2_buffer* buffer = static_cast<v4l2_buffer*>(argument);
        // As a blocking driver: a buffer queued while streaming is waited for.
        m_wake.wait_for(guard, std::chrono::seconds(2),
                        [this] { return !m_filled.empty() || !m_bProducing; });
        // Nothing came within the two seconds, or the stream is not running.
        if (m_filled.empty())
            return fail(EAGAIN);
        // Takes one byte for one frame, matching the single byte _Produce writes per filled
        // buffer, so the descriptor does not go on polling readable for a frame already taken.
        uint8_t signal = 0;
        if (::read(fd, &signal, 1) != 1)
            return fail(EAGAIN);
        buffer->index = m_filled.front().first;
        buffer->bytesused = m_filled.front().second;
        buffer->length = uint32_t(m_nBufferBytes);
        m_filled.pop_front();
        return 0;
    }
    case VIDIOC_STREAMON:
        if (m_bProducing || m_nMemory < 0)
            return fail(EBUSY);
        m_bProducing = true;
        // The thread's first act is to take m_lock, so it does nothing until this call has
        // returned and released it.
        m_producer = std::thread([this, fd] { _Produce(fd); });
        return 0;
    case VIDIOC_STREAMOFF:
    {
        // The thread has to be gone before the queues are cleared: it may be drawing with the lock
        // released, and would add its buffer to m_filled afterwards.
        _StopProducing(guard);
        m_queued.clear();
        m_filled.clear();
        return 0;
    }
    case UVCIOC_CTRL_QUERY:
    {
        uvc_xu_control_query* query = static_cast<uvc_xu_control_query*>(argument);
        // Noted before any check, so LastSelector also reports requests that are then refused.
        m_nSelector = query->selector;
        if (m_nUnitError != 0)
            return fail(m_nUnitError);
        if (query->unit != 4 || query->size != 4 || query->data == nullptr)
            return fail(EINVAL);
        uint8_t* data = query->data;
        if (query->query == UVC_GET_CUR)
        {
            // Answers for the code named by the last status request. Waiting presses go first, one
            // per read and in order; after them the lasting status is given, 0 if none was set.
            // Only byte 2 is written.
            std::deque<uint8_t>& once = m_presses[m_nAsked];
            data[2] = once.empty() ? m_status[m_nAsked] : once.front();
            if (!once.empty())
                once.pop_front();
            return 0;
        }
        if (query->query != UVC_SET_CUR)
            return fail(EINVAL);
        // A status request names its code where the model's layout has it;
        // anything else is a command word.
        const bool modelA = query->selector == 1;
        // With selector 1 the bytes 34 12 00 ff ask for code 0x1234; with another selector 00 00
        // 34 12 do. Anything else is stored as a little-endian word, so 01 02 03 04 becomes
        // 0x04030201 under either layout.
        if (modelA ? data[3] == 0xff : data[0] == 0 && data[1] == 0 && (data[2] | data[3]) != 0)
            m_nAsked = modelA ? uint16_t(data[0] | data[1] << 8) : uint16_t(data[2] | data[3] << 8);
        else
            m_commands.push_back(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                                 uint32_t(data[3]) << 24);
        return 0;
    }
    default: return fail(ENOTTY);
    }
}

// Must be called with the lock held and returns with it held, but releases it in between: the
// thread needs it to see the flag and finish, so joining under it would deadlock. Callers cannot
// count on guarded state staying the same across the call.
void YDCSimulatedVideoNode::_StopProducing(std::unique_lock<std::mutex>& guard)
{
    if (!m_producer.joinable())
        return;
    m_bProducing = false;
    m_wake.notify_all();
    // Moved out while still locked, so another caller arriving during the join finds nothing
    // joinable and returns at once.
    std::thread producer = std::move(m_producer);
    guard.unlock();
    producer.join();
    guard.lock();
}

void YDCSimulatedVideoNode::_Produce(int fd)
{
    std::unique_lock<std::mutex> guard(m_lock);
    // The pipe end, the format and the short frame's number are copied once, so a format set
    // during streaming does not change the frames of this run.
    const int signal = m_open.count(fd) != 0 ? m_open[fd] : -1;
    const v4l2_pix_format format = m_format.fmt.pix;
    const int64_t shortFrame = m_camera.shortFrame;
    // A frame falls due every interval, as a sensor's do, whenever the
    // buffers come back; one due while no buffer is queued is lost.
    const auto interval = std::chrono::milliseconds(m_camera.frameIntervalMs);
    auto due = std::chrono::steady_clock::now();
    while (m_bProducing)
    {
        // Taking the later of the two keeps a slow frame from causing a burst. With 33 ms between
        // frames, if one due at 100 is finished at 150, the next is due at 150 and not at 133.
        due = std::max(due + interval, std::chrono::steady_clock::now());
        // The condition looks only at the stop flag, so the notifications of queued and filled
        // buffers do not bring a frame forward.
        m_wake.wait_until(guard, due, [this] { return !m_bProducing; });
        if (!m_bProducing || m_queued.empty())
            continue;
        const uint32_t index = m_queued.front();
        m_queued.pop_front();
        // Numbered once a buffer is in hand, so a frame lost for want of one leaves no gap in the
        // numbers.
        const int64_t number = m_nFrames++;
        const size_t room = m_nBufferBytes;
        uint8_t* frame = static_cast<uint8_t*>(
            ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_SHARED, m_nMemory, off_t(index * m_nBufferStride)));
        if (frame == MAP_FAILED)
            continue;
        // The buffer is ours until it is filled: a JPEG takes a while.
        guard.unlock();
        size_t used = _Draw(frame, room, number, format);
        ::munmap(frame, room);
        guard.lock();
        if (number == shortFrame)
            used /= 2;
        // Nothing was drawn, so the buffer returns to the front of the queue and serves the next
        // frame due.
        if (used == 0)
        {
            m_queued.push_front(index);
            continue;
        }
        m_filled.push_back({index, uint32_t(used)});
        const uint8_t one = 1;
        // A frame is offered only along with its wake-up byte, since VIDIOC_DQBUF reads one for
        // each frame it hands out.
        if (signal < 0 || ::write(signal, &one, 1) != 1)
            m_filled.pop_back();
        m_wake.notify_all();
    }
}

uint32_t YDCPatternCell(uint32_t fourcc)
{
    // JPEG blurs single pixels: its cells are two blocks wide.
    return fourcc == V4L2_PIX_FMT_MJPEG ? 16 : 1;
}

// The same bounds as the white block in PatternLevels, so the two must change together. At 160x120
// it covers x from 0 to 39 and y from 15 to 29.
bool YDCInMarkedCorner(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return x < width / 4 && y >= height / 8 && y < height / 4;
}

namespace
{
// The pattern of that size as grey levels, one byte a pixel.
std::vector<uint8_t> PatternLevels(uint32_t width, uint32_t height, uint32_t cell, int64_t number)
{
    std::vector<uint8_t> levels(size_t(width) * height, 128);
    for (uint32_t y = height / 8; y < height / 4; ++y)
        std::memset(&levels[size_t(y) * width], 255, width / 4);
    // Drawn after the corner so that the number wins where they meet: at a height of 120 with
    // cells of 16, both cover row 15. Only cells that fit whole are drawn, so a width of 160 then
    // holds 10 bits and numbers repeat after 1023. Number 5 makes cells 0 and 2 white.
    for (uint32_t bit = 0; bit < 32 && (bit + 1) * cell <= width; ++bit)
        for (uint32_t y = 0; y < cell && y < height; ++y)
            std::memset(&levels[size_t(y) * width + bit * cell], (number >> bit) & 1 ? 255 : 0, cell);
    return levels;
}
} // namespace

size_t YDCSimulatedVideoNode::_Draw(uint8_t* frame, size_t room, int64_t number, const v4l2_pix_format& format) const
{
    uint32_t width = format.width, height = format.height;
    if (format.pixelformat != V4L2_PIX_FMT_MJPEG)
    {
        // YUYV, grey: the level as luma of the video range, chroma neutral.
        const std::vector<uint8_t> levels = PatternLevels(width, height, 1, number);
        const size_t bytes = std::min(room, levels.size() * 2);
        for (size_t i = 0; i + 1 < bytes; i += 2)
        {
            // Grey levels 0 to 255 are squeezed into 16 to 235; the field's 128 becomes 125.
            frame[i] = uint8_t(16 + levels[i / 2] * 219 / 255);
            frame[i + 1] = 128;
        }
        return bytes;
    }
    // Replaces only the picture's size inside the JPEG. The buffer and the announced format keep
    // theirs, so the reader meets the difference on decoding.
    if (number == m_camera.otherSizeFrame)
    {
        width = m_camera.otherWidth;
        height = m_camera.otherHeight;
    }
    const std::vector<uint8_t> levels = PatternLevels(width, height, YDCPatternCell(format.pixelformat), number);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, int(width), int(height));
    if (pixbuf == nullptr)
        return 0;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded beyond width * 3 bytes, so each is addressed through the stride.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            std::memset(pixels + size_t(y) * stride + x * 3, levels[size_t(y) * width + x], 3);
    gchar* jpeg = nullptr;
    gsize size = 0;
    const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &jpeg, &size, "jpeg", nullptr, "quality", "90", nullptr);
    g_object_unref(pixbuf);
    // A JPEG that does not fit the buffer counts as not made; a cut one would pass for a complete
    // frame.
    const size_t used = saved && size <= room ? size : 0;
    if (used != 0)
        std::memcpy(frame, jpeg, used);
    g_free(jpeg);
    return used;
}

YDCSimulatedVideoNode::~YDCSimulatedVideoNode()
{
    std::unique_lock<std::mutex> guard(m_lock);
    // Before the descriptors are closed, because the thread still writes to the pipe and maps the
    // memory file.
    _StopProducing(guard);
    if (m_nMemory >= 0)
        ::close(m_nMemory);
    for (auto& open : m_open)
    {
        ::close(open.second);
        ::close(open.first);
    }
}

// Reads the red byte at the centre of each cell, away from edges that JPEG blurs; for cells of 16
// that is row 8, columns 8, 24, 40 and so on. The field's own grey of 128 is not above the
// threshold and reads as zero. The cell side must be the one the pattern was drawn with, and the
// rows must be exactly width pixels apart.
int64_t YDCFrameNumberOf(const uint32_t* pixels, uint32_t width, uint32_t cell)
{
    int64_t number = 0;
    const size_t middle = size_t(cell / 2) * width + cell / 2;
    for (uint32_t bit = 0; bit < 32 && (bit + 1) * cell <= width; ++bit)
        if (((pixels[middle + bit * cell] >> 16) & 0xFF) > 128)
            number |= int64_t(1) << bit;
    return number;
}

void* YDCSimulatedVideoNode::Map(int, size_t length, off_t offset)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nMemory < 0)
    {
        errno = ENODEV;
        return MAP_FAILED;
    }
    // Mapped read-only for the reader; _Produce makes its own writable mapping of the same shared
    // memory. The offset is the one VIDIOC_QUERYBUF gave.
    void* address = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, m_nMemory, offset);
    if (address != MAP_FAILED)
        ++m_nMapped;
    return address;
}

int YDCSimulatedVideoNode::Unmap(void* address, size_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const int result = ::munmap(address, length);
    if (result == 0)
        --m_nMapped;
    return result;
}

int YDCSimulatedVideoNode::WaitDescriptor(int fd)
{
    // The pipe's read end already becomes readable with each filled frame, so no separate
    // descriptor is needed.
    return fd;
}

int YDCSimulatedVideoNode::Close(int fd)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const auto found = m_open.find(fd);
    if (found == m_open.end())
    {
        errno = EBADF;
        return -1;
    }
    // The streaming descriptor's close ends the stream and frees the buffers.
    if (m_producer.joinable())
        _StopProducing(guard);
    const auto again = m_open.find(fd);
    ::close(again->second);
    ::close(fd);
    m_open.erase(again);
    // The buffers go with the descriptor that asked for them.
    if (m_nMemory >= 0 && fd == m_nBuffersOf)
    {
        ::close(m_nMemory);
        // Lets a later VIDIOC_REQBUFS succeed again. Mappings the reader still holds outlive the
        // closed memory file and stay in m_nMapped until Unmap.
        m_nMemory = -1;
        m_queued.clear();
        m_filled.clear();
    }
    return 0;
}

int32_t YDCSimulatedVideoNode::Control(uint32_t id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto value = m_values.find(id);
    if (value != m_values.end())
        return value->second;
    const auto range = m_camera.controls.find(id);
    // A control the camera lacks reads as 0 here, whereas VIDIOC_G_CTRL fails with EINVAL.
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

int YDCSimulatedVideoNode::MappedBuffers()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nMapped;
}

int64_t YDCSimulatedVideoNode::FramesMade()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Raised when drawing begins, so this may include a frame that is not yet ready to be
    // dequeued.
    return m_nFrames;
}

int YDCSimulatedVideoNode::Requeued()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nRequeued;
}

int YDCSimulatedVideoNode::OpenDescriptors()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // One per Open not yet closed, although each holds both ends of a pipe.
    return int(m_open.size());
}

void YDCSimulatedVideoNode::SetStatus(uint16_t code, uint8_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_status[code] = value;
}

void YDCSimulatedVideoNode::PressOnce(uint16_t code, uint8_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Presses of the same code line up, and each answers a single UVC_GET_CUR.
    m_presses[code].push_back(value);
}

std::vector<uint32_t> YDCSimulatedVideoNode::Commands()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_commands;
}

void YDCSimulatedVideoNode::FailExtensionUnit(int error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Stays in force until set back to 0; command words sent meanwhile are refused and not
    // recorded.
    m_nUnitError = error;
}

uint8_t YDCSimulatedVideoNode::LastSelector()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nSelector;
}
