// The VP8 codec of one frame size: 32-bit screen pixels to I420 to one VP8
// frame per call on the serving side; VP8 data to a decoded picture on the
// receiving side.
#pragma once

#include <boost/shared_ptr.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vpx/vpx_codec.h>
#include <vpx/vpx_encoder.h>
#include <vpx/vpx_image.h>

#include "YMPTabletFrame.h"

class YMSVp8Codec : public YMPTabletFrame
{
public:
    YMSVp8Codec(uint32_t width, uint32_t height, bool rawStream = false);
    ~YMSVp8Codec();
    YMSVp8Codec(const YMSVp8Codec&) = delete;
    YMSVp8Codec& operator=(const YMSVp8Codec&) = delete;

    // Codes the rectangle (x, y, w, h) of a width x height picture (rows
    // width x 4 bytes apart) with only its macroblocks active. The frame
    // bytes belong to the encoder until the next Encode. One thread at a
    // time.
    bool Encode(const uint32_t* pixels, int x, int y, int w, int h, const uint8_t** frame, uint32_t* size);
    // Converts and codes only the macroblocks the map marks (one byte per
    // 16 x 16 block, row by row, GetMacroblockColumns() x
    // GetMacroblockRows() bytes); the others keep their last picture.
    bool Encode(const uint32_t* pixels, const uint8_t* activeMap, const uint8_t** frame, uint32_t* size);
    bool Decode(const uint8_t* data, uint32_t size);
    // How long the coded frame waited before decoding; the frame's age adds
    // the time since its decode began.
    void SetQueueDelay(double seconds);

    void Lock() override;
    void Unlock() override;
    uint32_t GetHeight() override { return m_height; }
    uint32_t GetWidth() override { return m_width; }
    const uint8_t* GetYPlane() override;
    const uint8_t* GetUPlane() override;
    const uint8_t* GetVPlane() override;
    int32_t GetYStride() override;
    int32_t GetUStride() override;
    int32_t GetVStride() override;
    double GetElapsedTime() override;

    int32_t GetMacroblockColumns() const { return m_mbColumns; }
    int32_t GetMacroblockRows() const { return m_mbRows; }
    bool IsEncoderReady() const { return m_bEncoderReady; }
    // What the encoder was set up with, for inspection.
    size_t GetPlaneBufferSize() const { return m_bufferSize; }
    uint32_t GetTargetBitrate() const { return m_config.rc_target_bitrate; }
    const uint8_t* GetActiveMap() const { return m_activeMap.get(); }
    // The I420 planes handed to the encoder (Y stride width, U and V
    // stride (width + 1) / 2).
    const uint8_t* GetEncoderPlanes() const { return m_planes.get(); }
    // How many encoder initialisations ran.
    uint32_t GetEncoderInits() const { return m_encoderInits; }

    void BuildActiveMap(int x, int y, int w, int h);
    bool InitEncoder();
    void DestroyEncoder();

private:
    bool _Code(const uint8_t** frame, uint32_t* size);

    bool m_bEncoderReady = false;
    uint32_t m_width;
    uint32_t m_height;
    boost::shared_ptr<vpx_codec_ctx_t> m_encoder;
    boost::shared_ptr<vpx_image_t> m_picture;
    std::unique_ptr<uint8_t[]> m_planes;
    size_t m_bufferSize = 0;
    std::unique_ptr<uint8_t[]> m_activeMap;
    int32_t m_mbColumns;
    int32_t m_mbRows;
    std::recursive_mutex m_lock;
    boost::shared_ptr<vpx_codec_ctx_t> m_decoder;
    vpx_image_t* m_pDecoded = nullptr;
    double m_baseSeconds = 0.0;
    // Steady time: a frame's age, and the encoder's timestamps since the
    // codec was made.
    std::chrono::steady_clock::time_point m_clockReference;
    const std::chrono::steady_clock::time_point m_created;
    int64_t m_lastTimestamp = -1;
    vpx_codec_enc_cfg_t m_config{};
    uint32_t m_encoderInits = 0;
};
