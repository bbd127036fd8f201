// Reduction of 32-bit 0xAARRGGBB pictures by area averaging, with a packed
// path for an exact half. Output alpha is 0.
#pragma once

#include <cstdint>

// w2 <= w1 and h2 <= h1, all at least 1; dst may be src (in place).
void Resize_HQ_4ch(const uint32_t* src, int w1, int h1, uint32_t* dst, int w2, int h2);

// Only the destination pixels of the rectangle (x, y, w, h) of a w2 x h2
// picture, into dst at their place; dst must not be src. The general
// reduction gives exactly Resize_HQ_4ch's pixels. The exact half starts
// its carry at 0 on each row of the rectangle, so a pixel's value depends
// only on its own four source pixels' row run and an unchanged area stays
// unchanged whatever changed elsewhere.
void Resize_HQ_4ch_Rect(const uint32_t* src, int w1, int h1, uint32_t* dst, int w2, int h2, int x, int y, int w,
                        int h);

// The source indices [first, last] that destination indices [from, to] of
// an axis read (a reduction from sourceLength to destinationLength).
void YMSScalerSourceRange(int from, int to, int sourceLength, int destinationLength, int* first, int* last);
