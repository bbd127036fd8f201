#include "YDCFrameConversion.h"

#include <linux/videodev2.h>

#include <cmath>
#include <cstring>

#include "YDKImage.h"
#include "YDKImageDecode.h"
#include "YDKPtr.h"
#include "ygs/YGSGraphics.h"

const uint32_t YDC_PREFERRED_FORMATS[5] = {V4L2_PIX_FMT_BGR32, V4L2_PIX_FMT_RGB32, V4L2_PIX_FMT_MJPEG,
                                           V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_UYVY};

namespace
{
// BT.601 YCbCr to RGB, each coefficient times 255, over video-range input.
constexpr long double kRedFromV = 357.51000000000005L;
constexpr long double kGreenFromU = -87.75475298126065L;
constexpr long double kGreenFromV = -182.10475298126065L;
constexpr long double kBlueFromU = 451.86L;

YDC_YUV_TABLES BuildTables()
{
    YDC_YUV_TABLES tables{};
    for (int i = 0; i < 256; ++i)
    {
        const long double a = (i - 16) / 219.0L;
        tables.luma[i] = a <= 0 ? 0 : a >= 1 ? 255 : int32_t(std::trunc(a * 255));
        long double c = (i - 128) / 224.0L;
        c = c < -0.5L ? -0.5L : c > 0.5L ? 0.5L : c;
        tables.redFromV[i] = int32_t(std::trunc(c * kRedFromV));
        tables.greenFromU[i] = int32_t(std::trunc(c * kGreenFromU));
        tables.greenFromV[i] = int32_t(std::trunc(c * kGreenFromV));
        tables.blueFromU[i] = int32_t(std::trunc(c * kBlueFromU));
    }
    for (int x = -256; x < 512; ++x)
        tables.clamp[x + 256] = uint8_t(x < 0 ? 0 : x > 255 ? 255 : x);
    return tables;
}

// Whether the frame's bytes hold every row of the layout; the distance from
// row to row then.
bool HoldsFrame(size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout, size_t rowBytes,
                size_t* stride)
{
    if (layout.width == 0 || layout.height == 0 || rowBytes == 0)
        return false;
    *stride = layout.bytesPerLine >= rowBytes ? layout.bytesPerLine : rowBytes;
    const size_t available = bytesUsed < mappedLength ? bytesUsed : mappedLength;
    // In 64 bits: a granted size of 32767 x 32767 with long rows fits.
    const uint64_t needed = uint64_t(layout.height - 1) * *stride + rowBytes;
    return needed <= available;
}

// Y0 U Y1 V (or U Y0 V Y1) groups: two pixels each; an odd width's last
// pixel is the first of its pair.
template <int Y0, int U, int Y1, int V>
bool ConvertPacked422(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                      uint32_t* destination)
{
    size_t stride = 0;
    if (source == nullptr || destination == nullptr ||
        !HoldsFrame(bytesUsed, mappedLength, layout, YDCRowBytes(V4L2_PIX_FMT_YUYV, layout.width), &stride))
        return false;
    const YDC_YUV_TABLES& t = YDCYuvTables();
    const uint8_t* clamp = t.clamp + 256;
    for (uint32_t row = 0; row < layout.height; ++row)
    {
        const uint8_t* group = source + size_t(row) * stride;
        uint32_t* out = destination + size_t(row) * layout.width;
        for (uint32_t x = 0; x < layout.width; x += 2, group += 4)
        {
            const int32_t red = t.redFromV[group[V]];
            const int32_t green = t.greenFromU[group[U]] + t.greenFromV[group[V]];
            const int32_t blue = t.blueFromU[group[U]];
            const int32_t y0 = t.luma[group[Y0]];
            out[x] = 0xFF000000u | uint32_t(clamp[y0 + red]) << 16 | uint32_t(clamp[y0 + green]) << 8 |
                     clamp[y0 + blue];
            if (x + 1 < layout.width)
            {
                const int32_t y1 = t.luma[group[Y1]];
                out[x + 1] = 0xFF000000u | uint32_t(clamp[y1 + red]) << 16 | uint32_t(clamp[y1 + green]) << 8 |
                             clamp[y1 + blue];
            }
        }
    }
    return true;
}
} // namespace

const YDC_YUV_TABLES& YDCYuvTables()
{
    static const YDC_YUV_TABLES tables = BuildTables();
    return tables;
}

size_t YDCRowBytes(uint32_t fourcc, uint32_t width)
{
    switch (fourcc)
    {
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_RGB32: return size_t(width) * 4;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY: return (size_t(width) + 1) / 2 * 4;
    default: return 0;
    }
}

bool YDCCopyFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                  uint32_t* destination)
{
    size_t stride = 0;
    const size_t row = YDCRowBytes(V4L2_PIX_FMT_BGR32, layout.width);
    if (source == nullptr || destination == nullptr || !HoldsFrame(bytesUsed, mappedLength, layout, row, &stride))
        return false;
    for (uint32_t y = 0; y < layout.height; ++y)
        std::memcpy(destination + size_t(y) * layout.width, source + size_t(y) * stride, row);
    return true;
}

bool YDCReverseFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                     uint32_t* destination)
{
    size_t stride = 0;
    const size_t row = YDCRowBytes(V4L2_PIX_FMT_RGB32, layout.width);
    if (source == nullptr || destination == nullptr || !HoldsFrame(bytesUsed, mappedLength, layout, row, &stride))
        return false;
    for (uint32_t y = 0; y < layout.height; ++y)
    {
        const uint8_t* p = source + size_t(y) * stride;
        uint8_t* out = reinterpret_cast<uint8_t*>(destination + size_t(y) * layout.width);
        for (uint32_t x = 0; x < layout.width; ++x, p += 4, out += 4)
        {
            out[0] = p[3];
            out[1] = p[2];
            out[2] = p[1];
            out[3] = p[0];
        }
    }
    return true;
}

bool YDCDecodeJpegFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                        const YDC_FRAME_LAYOUT& layout, uint32_t* destination)
{
    const size_t available = bytesUsed < mappedLength ? bytesUsed : mappedLength;
    if (source == nullptr || destination == nullptr || available == 0 || layout.width == 0 || layout.height == 0)
        return false;
    YDKPtr<YGSBitmapImage> picture;
    // Only a picture of the granted size fits the frame's pixels.
    return YDKDecodeImage(source, available, L"image/jpeg", &picture) && !picture.IsNull() &&
           picture->GetWidth() == layout.width && picture->GetHeight() == layout.height &&
           picture->GetPixelData(destination);
}

bool YDCConvertYuyvFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                         const YDC_FRAME_LAYOUT& layout, uint32_t* destination)
{
    return ConvertPacked422<0, 1, 2, 3>(source, bytesUsed, mappedLength, layout, destination);
}

bool YDCConvertUyvyFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                         const YDC_FRAME_LAYOUT& layout, uint32_t* destination)
{
    return ConvertPacked422<1, 0, 3, 2>(source, bytesUsed, mappedLength, layout, destination);
}

YDCFrameConverter YDCConverterFor(uint32_t fourcc)
{
    switch (fourcc)
    {
    case V4L2_PIX_FMT_BGR32: return YDCCopyFrame;
    case V4L2_PIX_FMT_RGB32: return YDCReverseFrame;
    case V4L2_PIX_FMT_MJPEG: return YDCDecodeJpegFrame;
    case V4L2_PIX_FMT_YUYV: return YDCConvertYuyvFrame;
    case V4L2_PIX_FMT_UYVY: return YDCConvertUyvyFrame;
    default: return nullptr;
    }
}
