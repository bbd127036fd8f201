// Conversion of 32-bit 0xAARRGGBB screen pixels to I420 (BT.601 video
// range): a portable path, an SSSE3 path and an SSE2 path, chosen per call
// from the processor's features.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What CPUID told about the processor, read once.
struct YMSCpuFeatures
{
    bool mmx = false;
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    uint32_t family = 0;
    uint32_t model = 0;
    uint32_t stepping = 0;
    std::string vendor = "unknown";
    std::string brand;
};

const YMSCpuFeatures& YMSGetCpuFeatures();

// Which conversion paths a call may use. kAuto follows the processor; the
// others limit it (tests force each path; a path the processor lacks is
// never used).
enum class YMSConversionPaths
{
    kAuto,
    kPortable,
    kSse2,
    kSsse3,
};
void YMSSetConversionPaths(YMSConversionPaths paths);
// Whether the processor can run the path at all.
bool YMSHasConversionPath(YMSConversionPaths paths);

// 0, or -1 for a null pointer, width <= 0 or height 0. A negative height
// reads the source bottom-up. srcRowBytes is the source row length; the V
// plane has the U plane's stride.
int ConvertToI420(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int width, int height, int srcRowBytes,
                  int yStride, int uvStride);

// The rectangle (x, y, width, height) of a picture, x and y rounded down to
// even, into the same place of the planes.
int ConvertRectToI420(const uint8_t* src, uint8_t* yPlane, uint8_t* uPlane, uint8_t* vPlane, int x, int y, int width,
                      int height, int srcRowBytes, int yStride, int uvStride);

// The rows of each path, for the tests and the SIMD source.
namespace yms_convert
{
void LumaRow(const uint8_t* src, uint8_t* y, int width);
void ChromaRow(const uint8_t* src0, const uint8_t* src1, uint8_t* u, uint8_t* v, int width);
// SSSE3 (width >= 16) and SSE2 (any width); built with -mssse3.
void ConvertSsse3(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int width, int height, int srcRowBytes,
                  int yStride, int uvStride);
void ConvertSse2(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int width, int height, int srcRowBytes,
                 int yStride, int uvStride);
} // namespace yms_convert
