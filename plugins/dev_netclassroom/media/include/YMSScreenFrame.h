// The body of one screen frame for a device: capture the monitor, find the
// 16 x 16 blocks of the frame that changed since the last capture, reduce
// and convert only those, and code them as one VP8 frame. The tablet
// worker calls GetScreenBuffer and then EncodeFrame, one thread at a time.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <functional>
#include <vector>

#include "YMSVp8Codec.h"

// Where the pixels come from: the monitor's rectangle (left, top, right,
// bottom) and a capture of such a rectangle into a buffer of
// (right - left) x (bottom - top) 0xAARRGGBB words, rows top first.
struct YMSScreenSource
{
    std::function<bool(float* left, float* top, float* right, float* bottom)> monitorRect;
    std::function<bool(float left, float top, float right, float bottom, uint32_t* pixels)> capture;
};

class YMSScreenFrame
{
public:
    static constexpr int kMaxFrameSide = 1900;
    static constexpr int kMaxCaptureSide = 16384;

    // Captures the monitor; false (nothing to send) for an empty rectangle,
    // one above 16384 on a side or a failed capture. captureSeconds is the
    // steady time it took.
    bool GetScreenBuffer(const YMSScreenSource& source, double* captureSeconds);
    // Capture size, frame size within 1900 x 1900, buffers and a new codec
    // when the size changed; true when it did.
    bool SetCaptureSize(int width, int height);
    // Codes the changed blocks of the last capture (every block for a new
    // codec); false without a codec or when the encoder gave no frame. The
    // bytes stay valid until the next EncodeFrame.
    bool EncodeFrame(const uint8_t** frame, uint32_t* size, double* encodeSeconds);
    // Marks every block changed: the next frame codes the whole picture
    // (a device that enters desktop control again).
    void Refresh() { m_bAllChanged = true; }

    int GetCaptureWidth() const { return m_captureWidth; }
    int GetCaptureHeight() const { return m_captureHeight; }
    int GetFrameWidth() const { return m_frameWidth; }
    int GetFrameHeight() const { return m_frameHeight; }
    const boost::shared_ptr<YMSVp8Codec>& GetCodec() const { return m_codec; }
    // The last capture (capture size) and the reduced picture (frame size).
    const std::vector<uint32_t>& GetCapture() const { return m_capture; }
    const std::vector<uint32_t>& GetFramePixels() const { return m_frame; }
    // The macroblocks the last EncodeFrame coded (one byte each, row by row).
    const std::vector<uint8_t>& GetCodedBlocks() const { return m_lastChanged; }

private:
    void _FindChanges();
    void _Reduce();

    int m_captureWidth = 0;
    int m_captureHeight = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    std::vector<uint32_t> m_capture;
    // The capture in progress, compared with the last one.
    std::vector<uint32_t> m_scratch;
    std::vector<uint32_t> m_frame;
    std::vector<uint8_t> m_changed;
    std::vector<uint8_t> m_lastChanged;
    bool m_bAllChanged = true;
    bool m_bPending = false;
    // Per frame block column and row: the capture columns and rows it reads.
    std::vector<int> m_blockColumnFirst, m_blockColumnLast, m_rowBlockFirst, m_rowBlockLast;
    boost::shared_ptr<YMSVp8Codec> m_codec;
};
