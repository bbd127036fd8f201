// Tinted copies of the collaboration's mask images: the pen, highlighter,
// width and colour pictures take the student's current colour.
#pragma once

#include <cstdint>

#include "YDKPtr.h"

class YGSBitmapImage;

// A new image of the mask's size in which every pixel has the colour's red,
// green and blue and, as alpha, the smaller of the colour's alpha and its
// own; null without a mask or a graphics factory.
YDKPtr<YGSBitmapImage> YSATintImage(YGSBitmapImage* mask, uint32_t color);
