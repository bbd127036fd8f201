// An 8-bit grey picture of a projector's camera (752 x 480 for the touch
// projector), row by row without padding.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t YIP_CAMERA_WIDTH = 752;
constexpr uint32_t YIP_CAMERA_HEIGHT = 480;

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

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint8_t> m_pixels;
};
