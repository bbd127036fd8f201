/*
 * Turns a stroke's stored points into page coordinates, split into separate x and y arrays.
 * GetPlacedPoints gets the corners and angle through GetStrokeTransform, and
 * CreatePlacementTransform combines them with the points' bounds into one transform that is
 * applied to each point. Where the transform is null, the points are taken as stored.
 */
#include "YOMInkPlacement.h"

#include <algorithm>
#include <cmath>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "yom/YOMObjectModel.h"

namespace
{
bool Near(float a, float b)
{
    return std::fabs(a - b) < kPlacementTolerance;
}

// Scale factor for one side: a box length of 50 over a points length of 25 gives 2. Equal lengths
// are tested first, so two zero lengths give 1; a single zero length gives 0 and is never divided
// by.
float Ratio(float box, float points)
{
    if (Near(box, points))
        return 1.0f;
    if (Near(box, 0.0f) || Near(points, 0.0f))
        return 0.0f;
    return box / points;
}
} // namespace

void GetPointsBounds(uint32_t count, const YOSPOINT* points, YOSPOINT* min, YOSPOINT* max)
{
    *min = YOSPOINT{0.0f, 0.0f};
    *max = YOSPOINT{0.0f, 0.0f};
    if (count == 0 || points == nullptr)
        return;
    // Starts from the first point rather than from 0, so (5,7) and (3,9) give the bounds (3,7) and
    // (5,9).
    float left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (uint32_t i = 1; i < count; ++i)
    {
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    *min = YOSPOINT{left, top};
    *max = YOSPOINT{right, bottom};
}

YDKPtr<YOSTransform> CreatePlacementTransform(uint32_t count, const YOSPOINT* points, float x1, float y1, float x2,
                                              float y2, float angle)
{
    YDKPtr<YOSTransform> transform;
    YOSPOINT min{}, max{};
    GetPointsBounds(count, points, &min, &max);
    const YOSRECT box = YDKNormalizeRect(x1, y1, x2, y2);
    if (Near(min.x, box.left) && Near(min.y, box.top) && Near(max.x, box.right) && Near(max.y, box.bottom) &&
        Near(angle, 0.0f))
        return transform;
    if (g_oGeometryFactory.IsNull() || !g_oGeometryFactory->CreateTransform(&transform) || transform.IsNull())
        return YDKPtr<YOSTransform>();
    const float sx = Ratio(YDKGetDistance(box.left, box.top, box.right, box.top),
                           YDKGetDistance(min.x, min.y, max.x, min.y));
    const float sy = Ratio(YDKGetDistance(box.right, box.top, box.right, box.bottom),
                           YDKGetDistance(max.x, min.y, max.x, max.y));
    const YOSPOINT center = YDKGetRectCenter(box.left, box.top, box.right, box.bottom);
    // The order matters: scaling needs the points' corner at the origin, mirroring and turning
    // need the box centre there. Points from (0,0) to (10,20) in a box from (100,50) to (120,90)
    // scale by 2, so (10,20) becomes (20,40) and lands on (120,90).
    transform->Reset();
    transform->Translate(-min.x, -min.y);
    transform->Scale(sx, sy);
    transform->Translate(box.left, box.top);
    transform->Translate(-center.x, -center.y);
    // Compares the corners as given, because the normalized box has lost their order.
    if (x1 > x2)
        transform->Scale(-1.0, 1.0);
    if (y1 > y2)
        transform->Scale(1.0, -1.0);
    transform->Rotate(angle);
    transform->Translate(center.x, center.y);
    return transform;
}

YDKPtr<YOSTransform> GetStrokeTransform(YOMObject* stroke)
{
    YOSPOINT first{}, second{};
    float angle = 0.0f;
    if (stroke == nullptr || !stroke->GetGeometry(&first, &second, &angle))
        return YDKPtr<YOSTransform>();
    return CreatePlacementTransform(stroke->GetPointCount(), stroke->GetPoints(), first.x, first.y, second.x,
                                    second.y, angle);
}

void GetPlacedPoints(YOMObject* stroke, std::vector<float>* x, std::vector<float>* y)
{
    // _Read reuses the vectors from stroke to stroke and takes an empty x as no points, so old
    // values must go first.
    x->clear();
    y->clear();
    const uint32_t count = stroke->GetPointCount();
    const YOSPOINT* points = stroke->GetPoints();
    if (count == 0 || points == nullptr)
        return;
    YDKPtr<YOSTransform> transform = GetStrokeTransform(stroke);
    x->resize(count);
    y->resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSPOINT point = points[i];
        if (!transform.IsNull())
            transform->TransformPoint(point);
        (*x)[i] = point.x;
        (*y)[i] = point.y;
    }
}
