#include "YDKGeometry.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr double kYDKGeometryPi = 3.14159265358979323846;

inline bool YDKGeometryWithin(float value, float v, float t)
{
    return value > v - t && value < v + t;
}

inline bool YDKGeometryNearZero(double value)
{
    return value > -YDK_ASPECT_TOLERANCE && value < YDK_ASPECT_TOLERANCE;
}

inline float YDKGeometryMin(float a, float b)
{
    return b < a ? b : a;
}

inline float YDKGeometryMax(float a, float b)
{
    return a < b ? b : a;
}

// Distances from points to one segment; the segment's terms are worked out
// once, so simplification can measure many points against the same range.
class YDKSegmentDistance
{
public:
    YDKSegmentDistance(float x1, float y1, float x2, float y2)
        : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2), m_dx(x2 - x1), m_dy(y2 - y1),
          m_lengthSquared(m_dx * m_dx + m_dy * m_dy)
    {
    }

    float To(float px, float py) const
    {
        // A zero-length segment falls through to the end points.
        if (m_lengthSquared > 0.0f)
        {
            const float t = ((px - m_x1) * m_dx + (py - m_y1) * m_dy) / m_lengthSquared;
            if (t > 0.0f && t < 1.0f)
                return YDKGetDistance(px, py, m_x1 + t * m_dx, m_y1 + t * m_dy);
        }
        return YDKGeometryMin(YDKGetDistance(px, py, m_x1, m_y1), YDKGetDistance(px, py, m_x2, m_y2));
    }

private:
    float m_x1, m_y1, m_x2, m_y2;
    float m_dx, m_dy;
    float m_lengthSquared;
};
} // namespace

float YDKGetDistanceSquared(float x1, float y1, float x2, float y2)
{
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    return dx * dx + dy * dy;
}

float YDKGetDistance(float x1, float y1, float x2, float y2)
{
    return std::sqrt(YDKGetDistanceSquared(x1, y1, x2, y2));
}

YOSRECT YDKMakeRect(float left, float top, float right, float bottom)
{
    return YOSRECT{left, top, right, bottom};
}

YOSPOINT YDKGetRectCenter(float x1, float y1, float x2, float y2)
{
    const YOSRECT r = YDKNormalizeRect(x1, y1, x2, y2);
    return YOSPOINT{r.left + (r.right - r.left) * 0.5f, r.top + (r.bottom - r.top) * 0.5f};
}

YOSRECT YDKNormalizeRect(float x1, float y1, float x2, float y2)
{
    YOSRECT r{x1, y1, x2, y2};
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

YOSRECT YDKUnionRect(float left1, float top1, float right1, float bottom1, float left2, float top2, float right2,
                     float bottom2)
{
    const YOSRECT a = YDKNormalizeRect(left1, top1, right1, bottom1);
    const YOSRECT b = YDKNormalizeRect(left2, top2, right2, bottom2);
    return YOSRECT{YDKGeometryMin(a.left, b.left), YDKGeometryMin(a.top, b.top), YDKGeometryMax(a.right, b.right),
                   YDKGeometryMax(a.bottom, b.bottom)};
}

YOSRECT YDKIntersectRect(float left1, float top1, float right1, float bottom1, float left2, float top2,
                         float right2, float bottom2)
{
    const YOSRECT a = YDKNormalizeRect(left1, top1, right1, bottom1);
    const YOSRECT b = YDKNormalizeRect(left2, top2, right2, bottom2);
    const YOSRECT none{0.0f, 0.0f, 0.0f, 0.0f};
    const float l = YDKGeometryMax(a.left, b.left);
    const float r = YDKGeometryMin(a.right, b.right);
    if (l > r)
        return none;
    const float t = YDKGeometryMax(a.top, b.top);
    const float btm = YDKGeometryMin(a.bottom, b.bottom);
    if (t > btm)
        return none;
    if (l + YDK_GEOMETRY_TOLERANCE > r || t + YDK_GEOMETRY_TOLERANCE > btm)
        return none;
    return YOSRECT{l, t, r, btm};
}

YOSRECT YDKInflateRect(float left, float top, float right, float bottom, float dx, float dy)
{
    return YOSRECT{left - dx, top - dy, right + dx, bottom + dy};
}

YOSRECT YDKInflateRect(float left, float top, float right, float bottom, float d)
{
    return YDKInflateRect(left, top, right, bottom, d, d);
}

bool YDKRectsIntersect(float left1, float top1, float right1, float bottom1, float left2, float top2, float right2,
                       float bottom2)
{
    const float l = YDKGeometryMax(left1, left2);
    const float r = YDKGeometryMin(right1, right2);
    const float t = YDKGeometryMax(top1, top2);
    const float b = YDKGeometryMin(bottom1, bottom2);
    // An overlap that shrinks to a point does not count.
    if (YDKGeometryWithin(l, r, YDK_GEOMETRY_TOLERANCE) && YDKGeometryWithin(t, b, YDK_GEOMETRY_TOLERANCE))
        return false;
    return l <= r && t <= b;
}

bool YDKPointInRect(float x, float y, float left, float top, float right, float bottom)
{
    const YOSRECT r = YDKNormalizeRect(left, top, right, bottom);
    const float tol = YDK_GEOMETRY_TOLERANCE;
    return (x > r.left || YDKGeometryWithin(x, r.left, tol)) && (x < r.right || YDKGeometryWithin(x, r.right, tol)) &&
           (y > r.top || YDKGeometryWithin(y, r.top, tol)) && (y < r.bottom || YDKGeometryWithin(y, r.bottom, tol));
}

bool YDKIntersectLines(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                       YOSPOINT* out)
{
    const float d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    if (d == 0.0f)
        return false;
    const float ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / d;
    if (!(ua >= 0.0f && ua <= 1.0f))
        return false;
    const float ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / d;
    if (!(ub >= 0.0f && ub <= 1.0f))
        return false;
    if (out != nullptr)
        *out = YOSPOINT{x1 + ua * (x2 - x1), y1 + ua * (y2 - y1)};
    return true;
}

float YDKGetDistanceToLine(float x1, float y1, float x2, float y2, float px, float py)
{
    return YDKSegmentDistance(x1, y1, x2, y2).To(px, py);
}

float YDKGetAngle(float x1, float y1, float x2, float y2)
{
    const float a = static_cast<float>(static_cast<double>(std::atan2(y2 - y1, x2 - x1)) * 180.0 / kYDKGeometryPi);
    return a < 0.0f ? a + 360.0f : a;
}

void YDKFitAspectRatio(float referenceWidth, float referenceHeight, float& width, float& height)
{
    if (YDKGeometryNearZero(referenceWidth) || YDKGeometryNearZero(referenceHeight) || YDKGeometryNearZero(width) ||
        YDKGeometryNearZero(height))
        return;
    const float sx = width / referenceWidth;
    const float sy = height / referenceHeight;
    if (sx > sy - YDK_ASPECT_TOLERANCE && sx < sy + YDK_ASPECT_TOLERANCE)
        return;
    if (sx < sy)
        height = referenceHeight * sx;
    else
        width = referenceWidth * sy;
}

void YDKFitRectAspectRatio(float referenceWidth, float referenceHeight, YOSRECT& rect)
{
    const YOSRECT n = YDKNormalizeRect(rect);
    const float oldWidth = n.right - n.left;
    const float oldHeight = n.bottom - n.top;
    float width = oldWidth;
    float height = oldHeight;
    YDKFitAspectRatio(referenceWidth, referenceHeight, width, height);
    if (YDKGeometryNearZero(referenceWidth) || YDKGeometryNearZero(referenceHeight) || YDKGeometryNearZero(oldWidth) ||
        YDKGeometryNearZero(oldHeight))
        return;
    rect.left += (oldWidth - width) * 0.5f;
    rect.top += (oldHeight - height) * 0.5f;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

uint32_t YDKSimplifyPolyline(float tolerance, const YOSPOINT* points, uint32_t count, YOSPOINT* output)
{
    if (count < 2 || points == nullptr)
        return count;
    std::vector<bool> keep(count, false);
    keep[0] = true;
    keep[count - 1] = true;

    // Ranges still to split; each range's marks do not depend on the order
    // in which ranges are taken, so a stack replaces deep recursion.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    ranges.emplace_back(0, count - 1);
    while (!ranges.empty())
    {
        const uint32_t first = ranges.back().first;
        const uint32_t last = ranges.back().second;
        ranges.pop_back();
        if (last - first < 2)
            continue;
        const YDKSegmentDistance segment(points[first].x, points[first].y, points[last].x, points[last].y);
        float best = 0.0f;
        uint32_t farthest = 0;
        for (uint32_t i = first + 1; i < last; ++i)
        {
            // Strictly greater: the earliest of equal distances wins, and a
            // point on the segment is never chosen.
            const float d = segment.To(points[i].x, points[i].y);
            if (d > best)
            {
                best = d;
                farthest = i;
            }
        }
        if (farthest == 0 || !(best > tolerance))
            continue;
        keep[farthest] = true;
        ranges.emplace_back(farthest, last);
        ranges.emplace_back(first, farthest);
    }

    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (keep[i])
            output[kept++] = points[i];
    }
    return kept;
}

bool YDKPointsEqual(float x1, float y1, float x2, float y2)
{
    return YDKGeometryWithin(x1, x2, YDK_GEOMETRY_TOLERANCE) && YDKGeometryWithin(y1, y2, YDK_GEOMETRY_TOLERANCE);
}

bool YDKPointsDiffer(float x1, float y1, float x2, float y2)
{
    return !YDKPointsEqual(x1, y1, x2, y2);
}
