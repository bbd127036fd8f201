/*
 * Classifies a stroke by trying simple models in a fixed order and keeping the first that fits.
 * FitStroke takes the bounding box diagonal as its scale, so the corner tolerance and the closing
 * gap grow with the drawing. Corners reduces the points to the ends and the significant bends; an
 * open stroke is then tested as line, arrow, arc and polyline, a closed one as circle, ellipse and
 * polygon. The circle and ellipse fits work on the full point list, not on the corners. A stroke
 * that matches nothing keeps the default kind Ink, and no state is kept between calls.
 */
#include "YOMShapeFit.h"

#include <algorithm>
#include <cmath>

namespace enginedouble
{
namespace
{
float Distance(FitPoint a, FitPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

float DistanceToSegment(FitPoint p, FitPoint a, FitPoint b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    // A closed stroke can begin and end on the same point; the segment then has no direction, so
    // the distance to that point is used instead of dividing by zero.
    if (length2 <= 0)
        return Distance(p, a);
    float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
    // Clamping keeps the foot of the perpendicular inside the segment, so a point that overshoots
    // an end is measured to that end. An arrow tip beyond the chord would otherwise look close to
    // the line.
    t = std::max(0.0f, std::min(1.0f, t));
    return Distance(p, FitPoint{a.x + t * dx, a.y + t * dy});
}

// Corners by repeated splitting at the farthest point.
void Simplify(const std::vector<FitPoint>& points, size_t first, size_t last, float tolerance,
              std::vector<size_t>* kept, int depth)
{
    // Neighbouring indices have nothing between them to test. The depth limit bounds the
    // recursion; bends below it are dropped.
    if (last <= first + 1 || depth > 64)
        return;
    float worst = -1;
    size_t at = first;
    for (size_t i = first + 1; i < last; ++i)
    {
        const float d = DistanceToSegment(points[i], points[first], points[last]);
        if (d > worst)
        {
            worst = d;
            at = i;
        }
    }
    if (worst <= tolerance)
        return;
    // Left half, split point, right half: this order leaves the indices ascending, so the corners
    // come out in stroke order without a sort.
    Simplify(points, first, at, tolerance, kept, depth + 1);
    kept->push_back(at);
    Simplify(points, at, last, tolerance, kept, depth + 1);
}

// Needs at least one point, because size() - 1 would wrap on an empty list; FitStroke returns
// earlier for fewer than two. The result holds at least the first and last points.
std::vector<FitPoint> Corners(const std::vector<FitPoint>& points, float tolerance)
{
    std::vector<size_t> kept{0};
    Simplify(points, 0, points.size() - 1, tolerance, &kept, 0);
    kept.push_back(points.size() - 1);
    std::vector<FitPoint> corners;
    for (size_t index : kept)
        corners.push_back(points[index]);
    return corners;
}

// The least-squares circle x² + y² + Dx + Ey + F = 0; false when degenerate.
bool FitCircle(const std::vector<FitPoint>& points, float* cx, float* cy, float* r, float* rms)
{
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sz = 0, sxz = 0, syz = 0;
    const double n = static_cast<double>(points.size());
    for (const FitPoint& p : points)
    {
        const double x = p.x, y = p.y, z = x * x + y * y;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        sz += z;
        sxz += x * z;
        syz += y * z;
    }
    // Normal equations of [x y 1]·[D E F] = -z.
    double a[3][4] = {{sxx, sxy, sx, -sxz}, {sxy, syy, sy, -syz}, {sx, sy, n, -sz}};
    // Gauss-Jordan elimination with row pivoting: after the loop each unknown stands alone in its
    // row and is read off by one division.
    for (int c = 0; c < 3; ++c)
    {
        int pivot = c;
        for (int r2 = c + 1; r2 < 3; ++r2)
            if (std::fabs(a[r2][c]) > std::fabs(a[pivot][c]))
                pivot = r2;
        // Points on one line, or too few distinct ones, make the system singular, which shows as a
        // vanishing pivot.
        if (std::fabs(a[pivot][c]) < 1e-9)
            return false;
        for (int k = 0; k < 4; ++k)
            std::swap(a[c][k], a[pivot][k]);
        for (int r2 = 0; r2 < 3; ++r2)
            if (r2 != c)
            {
                const double f = a[r2][c] / a[c][c];
                for (int k = 0; k < 4; ++k)
                    a[r2][k] -= f * a[c][k];
            }
    }
    // The centre is (-D/2, -E/2) and the squared radius D²/4 + E²/4 - F. For centre (3, 0) and
    // radius 5, D = -6, E = 0 and F = -16, which gives 9 + 16 = 25.
    const double d = a[0][3] / a[0][0], e = a[1][3] / a[1][1], f = a[2][3] / a[2][2];
    const double r2 = d * d / 4 + e * e / 4 - f;
    // Written as a negation so that NaN is rejected as well. The outputs are touched only after
    // this point.
    if (!(r2 > 0))
        return false;
    *cx = static_cast<float>(-d / 2);
    *cy = static_cast<float>(-e / 2);
    *r = static_cast<float>(std::sqrt(r2));
    double sum = 0;
    for (const FitPoint& p : points)
    {
        const double off = Distance(p, FitPoint{*cx, *cy}) - *r;
        sum += off * off;
    }
    *rms = static_cast<float>(std::sqrt(sum / n));
    return true;
}

// An ellipse from the points' second moments; the spread of the points'
// normalised radii tells how well it fits.
bool FitEllipse(const std::vector<FitPoint>& points, ShapeFit* fit, float* rms)
{
    double mx = 0, my = 0;
    for (const FitPoint& p : points)
    {
        mx += p.x;
        my += p.y;
    }
    const double n = static_cast<double>(points.size());
    mx /= n;
    my /= n;
    double cxx = 0, cyy = 0, cxy = 0;
    for (const FitPoint& p : points)
    {
        cxx += (p.x - mx) * (p.x - mx);
        cyy += (p.y - my) * (p.y - my);
        cxy += (p.x - mx) * (p.y - my);
    }
    cxx /= n;
    cyy /= n;
    cxy /= n;
    // The eigenvalues of the covariance matrix: the variances along the long and the short axis.
    const double mean = (cxx + cyy) / 2, spread = std::sqrt((cxx - cyy) * (cxx - cyy) / 4 + cxy * cxy);
    const double major = mean + spread, minor = mean - spread;
    if (!(minor > 1e-6))
        return false;
    // The direction of the long axis, between -π/2 and π/2; half the angle, because an axis
    // repeats after half a turn.
    const double phi = 0.5 * std::atan2(2 * cxy, cxx - cyy);
    // Points spread evenly round an ellipse have variance a²/2 along the semi-axis a. A circle of
    // radius 10 has variance 50, and sqrt(2 * 50) gives 10 back.
    const double a = std::sqrt(2 * major), b = std::sqrt(2 * minor);
    double sum = 0;
    for (const FitPoint& p : points)
    {
        const double u = (p.x - mx) * std::cos(phi) + (p.y - my) * std::sin(phi);
        const double v = -(p.x - mx) * std::sin(phi) + (p.y - my) * std::cos(phi);
        // In axis coordinates the normalised radius is 1 on the ellipse, so this error is relative
        // and one limit serves all sizes.
        const double off = std::sqrt(u * u / (a * a) + v * v / (b * b)) - 1;
        sum += off * off;
    }
    *rms = static_cast<float>(std::sqrt(sum / n));
    fit->centerX = static_cast<float>(mx);
    fit->centerY = static_cast<float>(my);
    fit->maxRadius = static_cast<float>(a);
    fit->minRadius = static_cast<float>(b);
    fit->orientation = static_cast<float>(phi);
    return true;
}

// The cross product over both lengths is the sine of the turn at b; below 0.2 means less than
// about 11.5 degrees off. A repeated point has no direction and counts as straight.
bool Straight(FitPoint a, FitPoint b, FitPoint c)
{
    const float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    const float lengths = Distance(a, b) * Distance(b, c);
    return lengths <= 0 || std::fabs(cross) / lengths < 0.2f;
}
} // namespace

ShapeFit FitStroke(const std::vector<FitPoint>& points)
{
    ShapeFit fit;
    if (points.size() < 2)
        return fit;
    float left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const FitPoint& p : points)
    {
        // A NaN or an infinity would poison the box and the fits, so such a stroke stays ink.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return fit;
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const float diagonal = std::hypot(right - left, bottom - top);
    if (diagonal < 1e-3f)
        return fit;
    // Closed means the ends meet within 15% of the diagonal. A circle of radius 50 has a diagonal
    // of about 141, so a gap under 21 passes.
    const bool closed = Distance(points.front(), points.back()) < 0.15f * diagonal && points.size() >= 8;
    std::vector<FitPoint> corners = Corners(points, 0.04f * diagonal);
    if (!closed)
    {
        if (corners.size() == 2)
        {
            fit.kind = ShapeFit::Line;
            fit.corners = corners;
            return fit;
        }
        // Expected order: tail, tip, first barb, back at the tip, second barb. For a shaft of 200
        // the return must come within 30 of the tip and the barbs must be shorter than 80.
        if (corners.size() == 5)
        {
            const float shaft = Distance(corners[0], corners[1]);
            if (Distance(corners[3], corners[1]) < 0.15f * shaft && Distance(corners[2], corners[1]) < 0.4f * shaft &&
                Distance(corners[4], corners[1]) < 0.4f * shaft)
            {
                fit.kind = ShapeFit::Arrow;
                fit.corners = {corners[0], corners[1]};
                return fit;
            }
        }
        float cx = 0, cy = 0, r = 0, rms = 0;
        // Strokes with up to four corners are left to the polyline branch. The radius limit
        // refuses nearly flat curves, which a huge circle would fit.
        if (corners.size() > 4 && FitCircle(points, &cx, &cy, &r, &rms) && rms < 0.04f * r && r < 4 * diagonal)
        {
            fit.kind = ShapeFit::Arc;
            fit.centerX = cx;
            fit.centerY = cy;
            fit.minRadius = fit.maxRadius = r;
            fit.startAngle = std::atan2(points.front().y - cy, points.front().x - cx);
            float turned = 0, previous = fit.startAngle;
            for (const FitPoint& p : points)
            {
                const float angle = std::atan2(p.y - cy, p.x - cx);
                float step = angle - previous;
                // atan2 jumps by a full turn at ±π. Going from 3.1 to -3.1 gives a step of -6.2,
                // which becomes about 0.08, so the sum follows the pen; endAngle may therefore lie
                // outside ±π.
                while (step > 3.14159265f)
                    step -= 6.2831853f;
                while (step < -3.14159265f)
                    step += 6.2831853f;
                turned += step;
                previous = angle;
            }
            fit.endAngle = fit.startAngle + turned;
            fit.direction = turned >= 0 ? 0 : 1;
            return fit;
        }
        if (corners.size() >= 3 && corners.size() <= 9)
        {
            fit.kind = ShapeFit::Polyline;
            fit.corners = corners;
        }
        return fit;
    }
    float cx = 0, cy = 0, r = 0, rms = 0;
    // Tested before the ellipse, because a circle would pass that fit too.
    if (FitCircle(points, &cx, &cy, &r, &rms) && rms < 0.04f * r)
    {
        fit.kind = ShapeFit::Circle;
        fit.centerX = cx;
        fit.centerY = cy;
        fit.minRadius = fit.maxRadius = r;
        fit.startAngle = 0;
        fit.endAngle = 6.2831853f;
        return fit;
    }
    // A separate object, so that a rejected ellipse leaves no centre or radii in the fit returned
    // below.
    ShapeFit ellipse;
    if (FitEllipse(points, &ellipse, &rms) && rms < 0.05f)
    {
        ellipse.kind = ShapeFit::Ellipse;
        ellipse.startAngle = 0;
        ellipse.endAngle = 6.2831853f;
        return ellipse;
    }
    // A closed outline: the last corner is the first again, and a start in
    // the middle of a side is no corner.
    corners.pop_back();
    if (corners.size() >= 3 && Straight(corners.back(), corners[0], corners[1]))
        corners.erase(corners.begin());
    if (corners.size() >= 3 && corners.size() <= 8)
    {
        fit.kind = ShapeFit::Polygon;
        fit.corners = corners;
    }
    return fit;
}

// The corner count matters only for polygons, where three corners give "triangle".
const char* ModelLabel(ShapeFit::Kind kind, size_t corners)
{
    switch (kind)
    {
    case ShapeFit::Line:
        return "line";
    case ShapeFit::Arrow:
        return "arrow";
    case ShapeFit::Polygon:
        return corners == 3 ? "triangle" : "polygon";
    case ShapeFit::Polyline:
        return "polyline";
    case ShapeFit::Circle:
        return "circle";
    case ShapeFit::Ellipse:
        return "ellipse";
    case ShapeFit::Arc:
        return "arc";
    case ShapeFit::Ink:
        break;
    }
    return "ink";
}
} // namespace enginedouble
