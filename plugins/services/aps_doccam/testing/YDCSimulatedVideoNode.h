// A simulated document camera behind the video-node seam: it answers the
// V4L2 queries and settings from a description of the camera (formats,
// frame sizes and intervals of each kind, control ranges, a busy start, a
// driver that grants another size than asked) and records what it is asked.
#pragma once

#include <linux/videodev2.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "YDCVideoNode.h"

struct YDCSimulatedCamera
{
    std::vector<uint32_t> formats;
    std::vector<v4l2_frmsizeenum> sizes;
    std::vector<v4l2_frmivalenum> intervals;
    std::map<uint32_t, v4l2_queryctrl> controls;
    // VIDIOC_S_FMT answers EBUSY this many times first.
    int busyAnswers = 0;
    // A size the driver grants whatever is asked (0: the request).
    uint32_t grantedWidth = 0;
    uint32_t grantedHeight = 0;
    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // Frames while streaming, this far apart; the frame of this number
    // comes short (half its bytes).
    uint32_t frameIntervalMs = 33;
    int64_t shortFrame = -1;
    // A motion-JPEG frame of this number is a picture of this size instead
    // of the granted one.
    int64_t otherSizeFrame = -1;
    uint32_t otherWidth = 640;
    uint32_t otherHeight = 480;
};

// The test pattern of every frame, in grey levels: a mid-grey field; the
// frame's number in the top row of cells (32 cells, the lowest bit first,
// white for a one, black for a zero); and the marked corner, a white block
// across the top left quarter's lower half.
uint32_t YDCPatternCell(uint32_t fourcc);
bool YDCInMarkedCorner(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// The number a picture of the pattern carries (0xAARRGGBB pixels), read at
// the middle of each cell of that side.
int64_t YDCFrameNumberOf(const uint32_t* pixels, uint32_t width, uint32_t cell = 1);

// Records of the kinds the description holds, made short.
v4l2_frmsizeenum YDCDiscreteSize(uint32_t width, uint32_t height);
v4l2_frmsizeenum YDCSizeRange(uint32_t type, uint32_t minWidth, uint32_t maxWidth, uint32_t stepWidth,
                              uint32_t minHeight, uint32_t maxHeight, uint32_t stepHeight);
v4l2_frmivalenum YDCDiscreteInterval(uint32_t numerator, uint32_t denominator);
v4l2_frmivalenum YDCIntervalRange(uint32_t type, v4l2_fract shortest, v4l2_fract longest);
v4l2_queryctrl YDCControlRange(uint32_t id, int32_t minimum, int32_t maximum, int32_t defaultValue);

class YDCSimulatedVideoNode final : public YDCVideoNode
{
public:
    explicit YDCSimulatedVideoNode(YDCSimulatedCamera camera) : m_camera(std::move(camera)) {}
    ~YDCSimulatedVideoNode() override;

    int Open(const std::string& path) override;
    int Ioctl(int fd, unsigned long request, void* argument) override;
    void* Map(int fd, size_t length, off_t offset) override;
    int Unmap(void* address, size_t length) override;
    int WaitDescriptor(int fd) override;
    int Close(int fd) override;

    // What the camera holds now and was asked.
    int32_t Control(uint32_t id);
    int FormatRequests();
    v4l2_format LastFormat();
    v4l2_fract TimePerFrame();
    int OpenDescriptors();
    int MappedBuffers();
    // Frames made, and buffers handed back to the driver so far.
    int64_t FramesMade();
    int Requeued();

    // The extension unit: the byte a status code answers from now on, and
    // one answered once before it (a button press); the command words it
    // got (status requests left out); an errno its requests fail with (0:
    // they answer).
    void SetStatus(uint16_t code, uint8_t value);
    void PressOnce(uint16_t code, uint8_t value);
    std::vector<uint32_t> Commands();
    void FailExtensionUnit(int error);
    // The selector of the last request.
    uint8_t LastSelector();

private:
    void _Produce(int fd);
    // The frame of that number into a buffer of `room` bytes; its bytes
    // used (0: nothing made).
    size_t _Draw(uint8_t* frame, size_t room, int64_t number, const v4l2_pix_format& format) const;
    void _StopProducing(std::unique_lock<std::mutex>& guard);

    std::mutex m_lock;
    YDCSimulatedCamera m_camera;
    std::map<uint32_t, int32_t> m_values;
    std::map<int, int> m_open; // descriptor -> its wake-up pipe's write end
    int m_nFormatRequests = 0;
    v4l2_format m_format{};
    v4l2_fract m_timePerFrame{1, 30};
    // Streaming: the buffers in one memory file, those the driver may fill
    // and those filled for the reader, and the thread that fills them.
    int m_nMemory = -1;
    int m_nBuffersOf = -1;
    size_t m_nBufferBytes = 0;
    size_t m_nBufferStride = 0;
    std::deque<uint32_t> m_queued;
    std::deque<std::pair<uint32_t, uint32_t>> m_filled; // index, bytes used
    std::thread m_producer;
    bool m_bProducing = false;
    std::condition_variable m_wake;
    int64_t m_nFrames = 0;
    int m_nRequeued = 0;
    int m_nMapped = 0;
    std::map<uint16_t, uint8_t> m_status;
    std::map<uint16_t, std::deque<uint8_t>> m_presses;
    uint16_t m_nAsked = 0;
    std::vector<uint32_t> m_commands;
    int m_nUnitError = 0;
    uint8_t m_nSelector = 0;
};
