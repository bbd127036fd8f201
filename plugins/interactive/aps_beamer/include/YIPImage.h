// An 8-bit grey picture of a projector's camera (752 x 480 for the touch
// projector), row by row without padding, and the operations the automatic
// calibration runs on its frames. One owner; not locked.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

constexpr uint32_t YIP_CAMERA_WIDTH = 752;
constexpr uint32_t YIP_CAMERA_HEIGHT = 480;

// Mask values of the region growing.
constexpr uint8_t YIP_MASK_QUEUED = 128;
constexpr uint8_t YIP_MASK_REGION = 255;
// What GrowRegion answers once the region reaches the border.
constexpr uint32_t YIP_REGION_LEAKED = 0xFFFFFFFFu;

// Pixels that were reached but were too dark, by (x, y), with the lowest
// local level they were reached from.
typedef std::map<std::pair<uint32_t, uint32_t>, float> YIPFrontier;

class YIPImage
{
public:
    YIPImage() = default;
    YIPImage(uint32_t width, uint32_t height) : m_width(width), m_height(height), m_pixels(size_t(width) * height) {}

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint8_t* Pixels() { return m_pixels.data(); }
    const uint8_t* Pixels() const { return m_pixels.data(); }
    // Outside the picture: 0, and writes go nowhere.
    uint8_t At(uint32_t x, uint32_t y) const { return x < m_width && y < m_height ? m_pixels[size_t(y) * m_width + x] : 0; }
    void Set(uint32_t x, uint32_t y, uint8_t value)
    {
        if (x < m_width && y < m_height)
            m_pixels[size_t(y) * m_width + x] = value;
    }
    void Fill(uint8_t value) { m_pixels.assign(m_pixels.size(), value); }
    // The pixels change places; both pictures must be of one size.
    void SwapPixels(YIPImage& other) { m_pixels.swap(other.m_pixels); }

    // 5 x 5 binomial average; the two outer rows and columns keep their
    // values. Pictures under 5 x 5 stay as they are.
    void Smooth();
    // More than 60 % of the pixels at 255.
    bool IsSaturated() const;
    // The outer ring of pixels 255, the ring inside it 0.
    void DrawFrame();
    // The first column and row holding a non-zero pixel, and the first
    // column and row at or after them that are all zero (width or height
    // where there is none).
    void GetBand(uint32_t* x0, uint32_t* y0, uint32_t* x1, uint32_t* y1) const;
    // Called on the dark picture: out = max(0, lit - this), then, with a
    // reference, scaled by 255 / reference (255 where the reference is 0).
    // All four of one size; out may be none of the others.
    void Subtract(const YIPImage& lit, const YIPImage* reference, YIPImage* out) const;
    // Grows the region of the mask from the seed and the frontier by the
    // tolerance; answers the region's pixel count, or YIP_REGION_LEAKED
    // when it came within 3 pixels of the border. Called on the frame with
    // rising tolerances, each call goes on from where the last stopped.
    uint32_t GrowRegion(uint32_t seedX, uint32_t seedY, float tolerance, YIPImage& mask, YIPFrontier& frontier,
                        uint32_t count) const;
    // On a mask: robust lines y = m x + c through the region's outline over
    // the rows or columns given (inclusive), accepted when at least 75 % of
    // the outline's points lie within 3 pixels.
    bool FitLeftEdge(int32_t firstRow, int32_t lastRow, float* m, float* c) const;
    bool FitRightEdge(int32_t firstRow, int32_t lastRow, float* m, float* c) const;
    bool FitTopEdge(int32_t firstColumn, int32_t lastColumn, float* m, float* c) const;
    bool FitBottomEdge(int32_t firstColumn, int32_t lastColumn, float* m, float* c) const;

private:
    uint8_t& Pixel(uint32_t x, uint32_t y) { return m_pixels[size_t(y) * m_width + x]; }
    uint8_t Pixel(uint32_t x, uint32_t y) const { return m_pixels[size_t(y) * m_width + x]; }

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint8_t> m_pixels;
};
