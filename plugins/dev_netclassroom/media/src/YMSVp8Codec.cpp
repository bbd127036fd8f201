// libvpx behind the codec object: the devices in the field expect these
// encoder settings as they stand.
#include "YMSVp8Codec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "YMSColorConvert.h"

namespace
{
// Codes 32-bit pixels to VP8 and decodes VP8 to planes, with both libvpx contexts owned by shared
// pointers whose deleter closes them. The first Encode sets the encoder up; each call then
// converts the changed area into one kept YUV picture, fills the active map and lets _Code produce
// the packet. Decode leaves m_pDecoded pointing into the decoder's own memory, which the plane and
// stride getters read. The recursive m_lock covers the decoder, its picture and the clock values,
// but not the encoding, so encode calls need their own ordering.
boost::shared_ptr<vpx_codec_ctx_t> NewContext()
{
    return boost::shared_ptr<vpx_codec_ctx_t>(new vpx_codec_ctx_t{}, [](vpx_codec_ctx_t* context) {
        // A context whose init failed has no interface and needs no destroy.
        if (context->iface != nullptr)
            vpx_codec_destroy(context);
        delete context;
    });
}
} // namespace

// Macroblock counts round up, so a width of 1900 gives 1915 / 16 = 119 columns, the last one
// partly filled. No libvpx context is made here. m_created copies m_clockReference, which
// therefore has to be declared before it in the class.
YMSVp8Codec::YMSVp8Codec(uint32_t width, uint32_t height, bool)
    : m_width(width), m_height(height), m_mbColumns(static_cast<int32_t>((width + 15) / 16)),
      m_mbRows(static_cast<int32_t>((height + 15) / 16)), m_clockReference(std::chrono::steady_clock::now()),
      m_created(m_clockReference)
{
}

YMSVp8Codec::~YMSVp8Codec()
{
    DestroyEncoder();
}

// Drops the decoder as well as the encoder. InitEncoder starts with this call, so the first Encode
// on an object also discards a picture decoded earlier, and the getters return null and 0 until
// the next Decode.
void YMSVp8Codec::DestroyEncoder()
{
    if (m_bEncoderReady)
        m_encoder.reset();
    m_bEncoderReady = false;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The image lies in the decoder's memory, so the pointer goes before its owner does.
    m_pDecoded = nullptr;
    m_decoder.reset();
}

// Returns false when libvpx refuses a step. The planes and map exist by then but m_bEncoderReady
// stays false, so _Code gives no frame and the next Encode tries again. m_encoderInits counts
// these attempts too. A context that opened but refused a control is closed when the next attempt
// assigns over m_encoder.
bool YMSVp8Codec::InitEncoder()
{
    DestroyEncoder();
    ++m_encoderInits;
    m_encoder = NewContext();
    m_picture.reset(new vpx_image_t{});
    const uint32_t w = m_width, h = m_height;
    const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    // Luma is counted in whole macroblocks, although the planes are packed at the true width. For
    // 1900 x 1068 that is 119 * 67 * 256 + 2 * 950 * 534 = 3055688 bytes, where the planes take up
    // 3043800.
    m_bufferSize = size_t(m_mbColumns) * size_t(m_mbRows) * 256 + 2 * size_t(cw) * ch;
    m_planes.reset(new uint8_t[m_bufferSize]);
    // 128 in the three planes is mid grey, which is what areas show until an Encode converts
    // pixels into them.
    std::memset(m_planes.get(), 128, m_bufferSize);
    m_activeMap.reset(new uint8_t[size_t(m_mbColumns) * size_t(m_mbRows)]());
    vpx_image_t& picture = *m_picture;
    // The YV12 code with the planes in Y, U, V order: what the devices'
    // streams were always made with.
    picture.fmt = VPX_IMG_FMT_YV12;
    picture.w = picture.d_w = w;
    picture.h = picture.d_h = h;
    picture.x_chroma_shift = 1;
    picture.y_chroma_shift = 1;
    picture.bps = 12;
    picture.img_data = m_planes.get();
    picture.planes[VPX_PLANE_Y] = m_planes.get();
    picture.planes[VPX_PLANE_U] = m_planes.get() + size_t(w) * h;
    picture.planes[VPX_PLANE_V] = m_planes.get() + size_t(w) * h + size_t(cw) * ch;
    picture.stride[VPX_PLANE_Y] = static_cast<int>(w);
    picture.stride[VPX_PLANE_U] = picture.stride[VPX_PLANE_V] = static_cast<int>(cw);

    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &m_config, 0) != VPX_CODEC_OK)
        return false;
    // Scales the default rate by picture area, so it must run before g_w and g_h are overwritten.
    // With the defaults of 256 kbit/s for 320 x 240, 1900 x 1068 gets 6764. The product is 32 bits
    // wide and at that default holds for pictures under 16777216 pixels.
    m_config.rc_target_bitrate = ((w * h * m_config.rc_target_bitrate) / m_config.g_w) / m_config.g_h;
    // Below 300 pixels the scaled rate is 0, with which libvpx codes no
    // frame at all.
    if (m_config.rc_target_bitrate == 0)
        m_config.rc_target_bitrate = 1;
    m_config.g_threads = 2;
    m_config.g_profile = 2;
    m_config.g_w = w;
    m_config.g_h = h;
    m_config.g_pass = VPX_RC_ONE_PASS;
    m_config.rc_min_quantizer = 20;
    m_config.rc_max_quantizer = 30;
    // One tick is 100 ns; the timestamps and the duration in _Code are counted in it and have to
    // change along with it.
    m_config.g_timebase.num = 1;
    m_config.g_timebase.den = 10000000;
    if (vpx_codec_enc_init(m_encoder.get(), vpx_codec_vp8_cx(), &m_config, 0) != VPX_CODEC_OK ||
        vpx_codec_control(m_encoder.get(), VP8E_SET_CPUUSED, 16) != VPX_CODEC_OK ||
        vpx_codec_control(m_encoder.get(), VP8E_SET_NOISE_SENSITIVITY, 0) != VPX_CODEC_OK)
        return false;
    m_bEncoderReady = true;
    return true;
}

// Marks the macroblocks the rectangle touches, even by one pixel: x = 10 and w = 10 covers pixels
// 10 to 19 and so columns 0 and 1. An empty rectangle leaves the whole map inactive. Blocks past
// the picture's edges are cut off.
void YMSVp8Codec::BuildActiveMap(int x, int y, int w, int h)
{
    uint8_t* map = m_activeMap.get();
    std::memset(map, 0, size_t(m_mbColumns) * size_t(m_mbRows));
    if (w <= 0 || h <= 0)
        return;
    const int lastRow = std::min(m_mbRows - 1, (y + h - 1) / 16);
    const int lastColumn = std::min(m_mbColumns - 1, (x + w - 1) / 16);
    for (int row = std::max(0, y / 16); row <= lastRow; ++row)
        for (int column = std::max(0, x / 16); column <= lastColumn; ++column)
            map[size_t(row) * size_t(m_mbColumns) + size_t(column)] = 1;
}

// Codes one changed rectangle. pixels is the whole picture with rows of m_width * 4 bytes, not a
// cut-out. The rectangle goes to the conversion without being clipped here, so the caller keeps it
// inside the picture.
bool YMSVp8Codec::Encode(const uint32_t* pixels, int x, int y, int w, int h, const uint8_t** frame, uint32_t* size)
{
    if (!m_bEncoderReady)
        InitEncoder();
    if (m_planes == nullptr || pixels == nullptr)
        return false;
    const vpx_image_t& picture = *m_picture;
    ConvertRectToI420(reinterpret_cast<const uint8_t*>(pixels), picture.planes[0], picture.planes[1],
                      picture.planes[2], x, y, w, h, static_cast<int>(m_width * 4), picture.stride[0],
                      picture.stride[1]);
    BuildActiveMap(x, y, w, h);
    return _Code(frame, size);
}

// The same for scattered changes. activeMap needs one byte per macroblock, row by row, nonzero
// meaning changed. Blocks marked 0 are not converted, so pixel changes in them do not reach the
// encoder.
bool YMSVp8Codec::Encode(const uint32_t* pixels, const uint8_t* activeMap, const uint8_t** frame, uint32_t* size)
{
    if (!m_bEncoderReady)
        InitEncoder();
    if (m_planes == nullptr || pixels == nullptr || activeMap == nullptr)
        return false;
    const vpx_image_t& picture = *m_picture;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(pixels);
    const int width = static_cast<int>(m_width), height = static_cast<int>(m_height);
    std::memcpy(m_activeMap.get(), activeMap, size_t(m_mbColumns) * size_t(m_mbRows));
    // Each run of active blocks of a block row in one conversion.
    for (int row = 0; row < m_mbRows; ++row)
    {
        const uint8_t* line = activeMap + size_t(row) * size_t(m_mbColumns);
        for (int column = 0; column < m_mbColumns;)
        {
            if (line[column] == 0)
            {
                ++column;
                continue;
            }
            int end = column;
            while (end < m_mbColumns && line[end] != 0)
                ++end;
            // Columns 2 to 4 give x = 32 and a width of 48. Multiples of 16 are even, so the
            // half-size chroma planes line up with the block. The right and bottom edges are cut
            // to the picture.
            const int x = column * 16, y = row * 16;
            ConvertRectToI420(source, picture.planes[0], picture.planes[1], picture.planes[2], x, y,
                              std::min(end * 16, width) - x, std::min(y + 16, height) - y, width * 4,
                              picture.stride[0], picture.stride[1]);
            column = end;
        }
    }
    return _Code(frame, size);
}

// Shared end of both Encode calls, which must have filled m_planes and m_activeMap first. A
// refused map or a failed encode is printed and not returned as such; what decides the result is
// whether a frame packet comes out.
bool YMSVp8Codec::_Code(const uint8_t** frame, uint32_t* size)
{
    if (!m_bEncoderReady)
        return false;
    vpx_active_map_t map{m_activeMap.get(), static_cast<unsigned>(m_mbRows), static_cast<unsigned>(m_mbColumns)};
    if (vpx_codec_control(m_encoder.get(), VP8E_SET_ACTIVEMAP, &map) != VPX_CODEC_OK)
        std::printf("Unable to apply active map");
    // Steady time since the codec was made, in the 100 ns units of the
    // time base; never twice the same.
    int64_t timestamp =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_created).count() /
        100;
    if (timestamp <= m_lastTimestamp)
        timestamp = m_lastTimestamp + 1;
    // libvpx wants strictly rising timestamps. If the clock gives 500 after a frame stamped 500,
    // this one gets 501.
    m_lastTimestamp = timestamp;
    const vpx_codec_err_t result =
        vpx_codec_encode(m_encoder.get(), m_picture.get(), timestamp, 30000000, 0, VPX_DL_REALTIME);
    if (result != VPX_CODEC_OK)
        std::printf("Failed to encode: %s\n", vpx_codec_err_to_string(result));
    bool got = false;
    vpx_codec_iter_t iterator = nullptr;
    // The encoder may drop a frame to hold its rate, in which case there is no packet and the
    // outputs stay as they were. The packet's bytes belong to the encoder and last until the next
    // encode.
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(m_encoder.get(), &iterator))
    {
        if (packet->kind != VPX_CODEC_CX_FRAME_PKT)
            continue;
        if (frame != nullptr)
            *frame = static_cast<const uint8_t*>(packet->data.frame.buf);
        if (size != nullptr)
            *size = static_cast<uint32_t>(packet->data.frame.sz);
        got = true;
    }
    return got;
}

bool YMSVp8Codec::Decode(const uint8_t* data, uint32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Restarts the clock behind GetElapsedTime, even if the data then fails to decode.
    m_clockReference = std::chrono::steady_clock::now();
    if (m_decoder == nullptr)
    {
        m_decoder = NewContext();
        // Two threads, with width and height 0 because the stream itself carries them.
        vpx_codec_dec_cfg_t config{2, 0, 0};
        if (vpx_codec_dec_init(m_decoder.get(), vpx_codec_vp8_dx(), &config, 0) != VPX_CODEC_OK)
        {
            // Without this the next call would take the unopened context for a working decoder.
            m_decoder.reset();
            return false;
        }
    }
    // A decode may reuse the memory of the previous image. Clearing the pointer first means that
    // after a failure the getters return null and 0 rather than a stale picture.
    m_pDecoded = nullptr;
    const vpx_codec_err_t result = vpx_codec_decode(m_decoder.get(), data, size, nullptr, 0);
    if (result != VPX_CODEC_OK)
    {
        const char* detail = vpx_codec_error_detail(m_decoder.get());
        std::printf("Decoding failed: %s, %s, %s", vpx_codec_err_to_string(result), vpx_codec_error(m_decoder.get()),
                    detail != nullptr ? detail : "");
        return false;
    }
    vpx_codec_iter_t iterator = nullptr;
    m_pDecoded = vpx_codec_get_frame(m_decoder.get(), &iterator);
    if (m_pDecoded == nullptr)
    {
        std::printf("No video frame decoded");
        return false;
    }
    return true;
}

void YMSVp8Codec::SetQueueDelay(double seconds)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_baseSeconds = seconds;
}

// Hold this from the first getter until the pixels have been read: a getter's own guard ends on
// return, and a Decode on another thread could then overwrite the planes. The mutex is recursive,
// so getters can be called while it is held, and each Lock needs its Unlock on the same thread.
void YMSVp8Codec::Lock()
{
    m_lock.lock();
}

void YMSVp8Codec::Unlock()
{
    m_lock.unlock();
}

const uint8_t* YMSVp8Codec::GetYPlane()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_pDecoded != nullptr ? m_pDecoded->planes[VPX_PLANE_Y] : nullptr;
}

const uint8_t* YMSVp8Codec::GetUPlane()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_pDecoded != nullptr ? m_pDecoded->planes[VPX_PLANE_U] : nullptr;
}

const uint8_t* YMSVp8Codec::GetVPlane()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_pDecoded != nullptr ? m_pDecoded->planes[VPX_PLANE_V] : nullptr;
}

// Bytes from one row to the next, which may exceed the picture's width because of padding, so rows
// must be stepped by this. 0 means there is no picture.
int32_t YMSVp8Codec::GetYStride()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_pDecoded != nullptr ? m_pDecoded->stride[VPX_PLANE_Y] : 0;
}

int32_t YMSVp8Codec::GetUStride()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_pDecoded != nullptr ? m_pDecoded->stride[VPX_PLANE_U] : 0;
}

int32_t YMSVp8Codec::GetVStride()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_pDecoded != nullptr ? m_pDecoded->stride[VPX_PLANE_V] : 0;
}

// The delay last set plus the time since the last Decode call, or since construction before the
// first one: a delay of 0.25 s and a Decode 0.1 s ago give 0.35.
double YMSVp8Codec::GetElapsedTime()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_baseSeconds +
           std::chrono::duration<double>(std::chrono::steady_clock::now() - m_clockReference).count();
}
