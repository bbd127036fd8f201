// The stills the plug-in draws for media it does not show itself: the
// loudspeaker of an audio clip and the round play symbol over a still.
#pragma once

#include <cstdint>
#include <vector>

class YGSBitmapImage;

constexpr uint32_t kYMSLoudspeakerSize = 100;
constexpr uint32_t kYMSPlaySymbolSize = 64;

// Opaque 0xAARRGGBB pixels, row by row.
std::vector<uint32_t> YMSLoudspeakerPixels();
std::vector<uint32_t> YMSPlaySymbolPixels();

// New images of the pixels through the graphics factory; null without one.
YGSBitmapImage* YMSMakeLoudspeakerImage();
YGSBitmapImage* YMSMakePlaySymbolImage();
