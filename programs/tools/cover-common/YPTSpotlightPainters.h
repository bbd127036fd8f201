// The spotlight hole's outlines. A painter fills its shape in pure blue into
// a box centred on (x, y); the cover paints each twice, into its frame image
// (where blue marks the inside for the hit test) and into its one-bit mask.
#pragma once

#include <cairo.h>

#include <cstdint>

// The constants the hole's outlines and zones are reckoned with.
constexpr double YPT_PI = 3.141592653589793;
constexpr double YPT_TWO_PI = 6.283185307179586;

struct YPTStarPoint
{
    float x;
    float y;
};

typedef void (*YPTSpotlightPainter)(cairo_t* cr, int x, int y, int width, int height);

void PaintCircle(cairo_t* cr, int x, int y, int width, int height);
void PaintSquare(cairo_t* cr, int x, int y, int width, int height);
void PaintRoundedSquare(cairo_t* cr, int x, int y, int width, int height);
void PaintStar(cairo_t* cr, int x, int y, int width, int height);

// 2n points in a unit box, alternating tip and inner corner, clockwise on the
// screen from the top tip. Nothing when 2n is not positive.
void MakeStarPoints(int n, YPTStarPoint* points);

// The painter of a shape code 1 to 6; null for any other code.
YPTSpotlightPainter PainterForShape(uint32_t shape);
