// The kit's geometry helpers on 32-bit float points and rectangles: hit tests,
// layout and ink smoothing. Stateless; safe from any thread.
//
// Points are passed as two floats (x, y) and rectangles as four (left, top,
// right, bottom). Positional comparisons allow 0.0001; aspect comparisons
// 0.01. A value is within t of v when v - t < value < v + t.
#pragma once

#include "YOSGeometry.h"

constexpr float YDK_GEOMETRY_TOLERANCE = 0.0001f;
constexpr double YDK_ASPECT_TOLERANCE = 0.01;

float YDKGetDistanceSquared(float x1, float y1, float x2, float y2);
float YDKGetDistance(float x1, float y1, float x2, float y2);

// The four values in the given order, not normalised.
YOSRECT YDKMakeRect(float left, float top, float right, float bottom);
// The centre of the box spanned by two corners given in any order.
YOSPOINT YDKGetRectCenter(float x1, float y1, float x2, float y2);
// Swaps a pair only when the first is greater; equal or NaN pairs stay.
YOSRECT YDKNormalizeRect(float x1, float y1, float x2, float y2);
YOSRECT YDKUnionRect(float left1, float top1, float right1, float bottom1, float left2, float top2, float right2,
                     float bottom2);
// The overlap of the two normalised rectangles; all zero when they do not
// overlap or the overlap is thinner than the tolerance.
YOSRECT YDKIntersectRect(float left1, float top1, float right1, float bottom1, float left2, float top2,
                         float right2, float bottom2);
YOSRECT YDKInflateRect(float left, float top, float right, float bottom, float dx, float dy);
YOSRECT YDKInflateRect(float left, float top, float right, float bottom, float d);
// On the values as given: shared edges intersect, a shared corner point does not.
bool YDKRectsIntersect(float left1, float top1, float right1, float bottom1, float left2, float top2, float right2,
                       float bottom2);
// Inside the normalised rectangle, edges (within the tolerance) included.
bool YDKPointInRect(float x, float y, float left, float top, float right, float bottom);
// Whether the two segments cross (end points included); the crossing point
// goes to `out` (which may be null). Parallel segments never cross.
bool YDKIntersectLines(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                       YOSPOINT* out);
// Distance from (px, py) to the segment (x1, y1)-(x2, y2).
float YDKGetDistanceToLine(float x1, float y1, float x2, float y2, float px, float py);
// Direction from the first point to the second in degrees, 0 up to 360.
float YDKGetAngle(float x1, float y1, float x2, float y2);
// Shrinks one side of (width, height) to the reference's aspect ratio; leaves
// it unchanged when any value is within 0.01 of zero or the ratios already agree.
void YDKFitAspectRatio(float referenceWidth, float referenceHeight, float& width, float& height);
// The same for a normalised rectangle, keeping its centre.
void YDKFitRectAspectRatio(float referenceWidth, float referenceHeight, YOSRECT& rect);
// Douglas-Peucker reduction: writes the kept points in order to `output`
// (which may be `points` itself) and answers their number. Fewer than two
// points: answers `count` and writes nothing.
uint32_t YDKSimplifyPolyline(float tolerance, const YOSPOINT* points, uint32_t count, YOSPOINT* output);
// Both coordinates within the tolerance.
bool YDKPointsEqual(float x1, float y1, float x2, float y2);
bool YDKPointsDiffer(float x1, float y1, float x2, float y2);

// The same helpers on records.
inline YOSRECT YDKNormalizeRect(const YOSRECT& r)
{
    return YDKNormalizeRect(r.left, r.top, r.right, r.bottom);
}
inline YOSRECT YDKUnionRect(const YOSRECT& a, const YOSRECT& b)
{
    return YDKUnionRect(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom);
}
inline YOSRECT YDKIntersectRect(const YOSRECT& a, const YOSRECT& b)
{
    return YDKIntersectRect(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom);
}
inline bool YDKRectsIntersect(const YOSRECT& a, const YOSRECT& b)
{
    return YDKRectsIntersect(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom);
}
inline bool YDKPointInRect(float x, float y, const YOSRECT& r)
{
    return YDKPointInRect(x, y, r.left, r.top, r.right, r.bottom);
}
inline bool YDKPointsEqual(const YOSPOINT& a, const YOSPOINT& b)
{
    return YDKPointsEqual(a.x, a.y, b.x, b.y);
}
inline bool YDKPointsDiffer(const YOSPOINT& a, const YOSPOINT& b)
{
    return YDKPointsDiffer(a.x, a.y, b.x, b.y);
}
