// Camera frames into 32-bit pixels: the five converters a document camera's
// pixel format chooses, and the tables of the two packed 4:2:2 YUV ones.
// A converter turns a frame as it lies in a mapped driver buffer into
// width x height words 0xAARRGGBB (host order, rows without gaps).
#pragma once

#include <cstddef>
#include <cstdint>

// The frame the driver granted: its size and the bytes from one source row
// to the next (less than a row's own bytes: rows packed).
struct YDC_FRAME_LAYOUT
{
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerLine;
};

// Converts a frame whole, or drops it (false, nothing written) when the
// bytes used or the mapped length cannot hold width x height pixels of the
// format, or a JPEG frame decodes to another size or not at all.
typedef bool (*YDCFrameConverter)(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                                  const YDC_FRAME_LAYOUT& layout, uint32_t* destination);

bool YDCCopyFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                  uint32_t* destination);
bool YDCReverseFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength, const YDC_FRAME_LAYOUT& layout,
                     uint32_t* destination);
bool YDCDecodeJpegFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                        const YDC_FRAME_LAYOUT& layout, uint32_t* destination);
bool YDCConvertYuyvFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                         const YDC_FRAME_LAYOUT& layout, uint32_t* destination);
bool YDCConvertUyvyFrame(const uint8_t* source, size_t bytesUsed, size_t mappedLength,
                         const YDC_FRAME_LAYOUT& layout, uint32_t* destination);

// The lookup tables of the YUV converters, indexed by a byte; clamp takes
// sums from -256 to 511 (its entry for x is clamp[x + 256]).
struct YDC_YUV_TABLES
{
    int32_t luma[256];
    int32_t redFromV[256];
    int32_t greenFromU[256];
    int32_t greenFromV[256];
    int32_t blueFromU[256];
    uint8_t clamp[768];
};

// Built once; the contents never change.
const YDC_YUV_TABLES& YDCYuvTables();

// The converter of a four-character code in the order of preference
// ("BGR4", "RGB4", "MJPG", "YUYV", "UYVY"); null for any other code.
YDCFrameConverter YDCConverterFor(uint32_t fourcc);
// The four-character codes in that order.
extern const uint32_t YDC_PREFERRED_FORMATS[5];
// The source bytes one row of the format takes at that width (0 for JPEG).
size_t YDCRowBytes(uint32_t fourcc, uint32_t width);
