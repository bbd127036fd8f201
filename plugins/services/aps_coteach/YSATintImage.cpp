/*
 * Copies the mask's pixels into a buffer, recolours them there and builds a new image from it.
 */
#include "YSATintImage.h"

#include <algorithm>
#include <vector>

#include "YDKFacilities.h"
#include "ygs/YGSGraphics.h"

YDKPtr<YGSBitmapImage> YSATintImage(YGSBitmapImage* mask, uint32_t color)
{
    YDKPtr<YGSBitmapImage> tinted;
    if (mask == nullptr || g_oGraphicsFactory.IsNull())
        return tinted;
    const uint32_t width = mask->GetWidth(), height = mask->GetHeight();
    if (width == 0 || height == 0)
        return tinted;
    // Widening before the multiplication keeps large sizes from wrapping at 32 bits.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (!mask->GetPixelData(pixels.data()))
        return tinted;
    // For example, 0x80FF0000 gives alpha 128, red 255, green and blue 0.
    const uint8_t alpha = static_cast<uint8_t>(color >> 24), red = static_cast<uint8_t>(color >> 16),
                  green = static_cast<uint8_t>(color >> 8), blue = static_cast<uint8_t>(color);
    // Blue, green, red, alpha; straight alpha.
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = blue;
        pixels[i + 1] = green;
        pixels[i + 2] = red;
        // Caps instead of scaling: under colour alpha 128, mask alphas 255 and 40 become 128 and
        // 40.
        pixels[i + 3] = std::min(alpha, pixels[i + 3]);
    }
    g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), &tinted);
    return tinted;
}
