/*
 * Works out two square pictures pixel by pixel from plain inequalities and turns them into images.
 * The pixel functions depend on nothing but their size constants, so their output is the same on
 * each call. The image functions hand that output to the graphics factory and give null when there
 * is none or it fails.
 */
#include "clip/YMSMediaPictures.h"

#include <cmath>

#include "YDKFacilities.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr uint32_t kBackground = 0xFFF2F2F2u;
constexpr uint32_t kSpeaker = 0xFF3A3A3Au;
constexpr uint32_t kWave = 0xFF2A6FC9u;
constexpr uint32_t kDisc = 0xFF2A6FC9u;
constexpr uint32_t kTriangle = 0xFFFFFFFFu;

YGSBitmapImage* MakeImage(uint32_t size, const std::vector<uint32_t>& pixels)
{
    YGSBitmapImage* image = nullptr;
    if (g_oGraphicsFactory.IsNull() || !g_oGraphicsFactory->CreateBitmapImageFromData(size, size, pixels.data(), &image))
        return nullptr;
    return image;
}
} // namespace

std::vector<uint32_t> YMSLoudspeakerPixels()
{
    const int n = static_cast<int>(kYMSLoudspeakerSize);
    std::vector<uint32_t> pixels(static_cast<size_t>(n * n), kBackground);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            // The box covers rows 38 to 62. The cone gains a row on both sides per column, so its
            // last column, x = 53, covers rows 19 to 81.
            uint32_t& pixel = pixels[static_cast<size_t>(y * n + x)];
            const int dy = std::abs(y - 50);
            // The box and the cone widening to the right.
            if ((x >= 18 && x < 34 && dy <= 12) || (x >= 34 && x < 54 && dy <= 12 + (x - 34)))
                pixel = kSpeaker;
            // Two arcs of sound to the right of the cone.
            const double r = std::hypot(x - 50.0, y - 50.0);
            // The last test keeps only the wedge within 45 degrees of the axis. On row 50 the arcs
            // cover x = 67 to 70 and x = 78 to 81.
            if (x > 58 && ((r > 16 && r < 21) || (r > 27 && r < 32)) && dy < (x - 50))
                pixel = kWave;
        }
    return pixels;
}

std::vector<uint32_t> YMSPlaySymbolPixels()
{
    const int n = static_cast<int>(kYMSPlaySymbolSize);
    // Pixels outside the disc stay fully transparent, so the picture below shows at the corners.
    std::vector<uint32_t> pixels(static_cast<size_t>(n * n), 0u);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            uint32_t& pixel = pixels[static_cast<size_t>(y * n + x)];
            if (std::hypot(x - 31.5, y - 31.5) <= 31.0)
                pixel = kDisc;
            // A triangle pointing right.
            const int dy = std::abs(y - 32);
            // At x = 22 the triangle spans rows 20 to 44; at x = 46 only row 32 is left.
            if (x >= 22 && x <= 46 && dy <= (46 - x) / 2)
                pixel = kTriangle;
        }
    return pixels;
}

YGSBitmapImage* YMSMakeLoudspeakerImage()
{
    return MakeImage(kYMSLoudspeakerSize, YMSLoudspeakerPixels());
}

YGSBitmapImage* YMSMakePlaySymbolImage()
{
    return MakeImage(kYMSPlaySymbolSize, YMSPlaySymbolPixels());
}
