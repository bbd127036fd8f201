#include "YPTSpotlightPainters.h"

#include <cmath>

namespace
{
// Corner radius and Bezier control offset of the rounded square, in box units.
const double kCorner = 0.125;
const double kControl = 0.06903559375;
const double kControlRest = kCorner - kControl;

// Starts a painter: blue, no line, the unit box centred on the origin.
void Begin(cairo_t* cr, int x, int y, int width, int height)
{
    cairo_save(cr);
    cairo_set_line_width(cr, 0);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width, height);
}

void End(cairo_t* cr)
{
    cairo_fill(cr);
    cairo_stroke(cr);
    cairo_restore(cr);
}
} // namespace

void PaintCircle(cairo_t* cr, int x, int y, int width, int height)
{
    Begin(cr, x, y, width, height);
    cairo_arc(cr, 0, 0, 0.5, 0, YPT_TWO_PI);
    End(cr);
}

void PaintSquare(cairo_t* cr, int x, int y, int width, int height)
{
    Begin(cr, x, y, width, height);
    cairo_move_to(cr, -0.5, -0.5);
    cairo_line_to(cr, 0.5, -0.5);
    cairo_line_to(cr, 0.5, 0.5);
    cairo_line_to(cr, -0.5, 0.5);
    cairo_line_to(cr, -0.5, -0.5);
    cairo_close_path(cr);
    End(cr);
}

void PaintRoundedSquare(cairo_t* cr, int x, int y, int width, int height)
{
    Begin(cr, x, y, width, height);
    cairo_move_to(cr, -0.375, -0.5);
    cairo_rel_line_to(cr, 0.75, 0);
    // The top-right and bottom-left corners keep their own second control
    // point, so the two pairs of corners curve slightly differently.
    cairo_rel_curve_to(cr, kControl, 0, kCorner, kControl, kCorner, kCorner);
    cairo_rel_line_to(cr, 0, 0.75);
    cairo_rel_curve_to(cr, 0, kControl, -kControlRest, kCorner, -kCorner, kCorner);
    cairo_rel_line_to(cr, -0.75, 0);
    cairo_rel_curve_to(cr, -kControl, 0, -kCorner, -kControl, -kCorner, -kCorner);
    cairo_rel_line_to(cr, 0, -0.75);
    cairo_rel_curve_to(cr, 0, -kControl, kControlRest, -kCorner, kCorner, -kCorner);
    cairo_close_path(cr);
    End(cr);
}

void PaintStar(cairo_t* cr, int x, int y, int width, int height)
{
    YPTStarPoint points[10];
    MakeStarPoints(5, points);
    Begin(cr, x, y, width, height);
    cairo_move_to(cr, points[0].x, points[0].y);
    for (const YPTStarPoint& point : points)
        cairo_line_to(cr, point.x, point.y);
    cairo_close_path(cr);
    End(cr);
}

void MakeStarPoints(int n, YPTStarPoint* points)
{
    if (2 * n <= 0)
        return;
    const double inner = 0.5 * std::cos(YPT_TWO_PI / n) / std::cos(YPT_PI / n);
    for (int k = 0; k < 2 * n; ++k)
    {
        const double angle = (n + 2 * k) * YPT_PI / (2 * n);
        const double r = k % 2 == 0 ? 0.5 : inner;
        points[k].x = static_cast<float>(-r * std::cos(angle));
        points[k].y = static_cast<float>(-r * std::sin(angle));
    }
}

YPTSpotlightPainter PainterForShape(uint32_t shape)
{
    switch (shape)
    {
    case 1:
        return PaintCircle;
    case 2:
    case 5:
        return PaintSquare;
    case 3:
    case 6:
        return PaintRoundedSquare;
    case 4:
        return PaintStar;
    default:
        return nullptr;
    }
}
