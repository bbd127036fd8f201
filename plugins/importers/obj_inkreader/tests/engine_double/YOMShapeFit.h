// The test engine's own shape fitting: one stroke's points become a straight
// line, an arrow, a closed polygon of 3 to 8 corners, an open polyline, a
// circle or ellipse, an arc, or stay ink. Deterministic, so tests know what
// a drawing gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace enginedouble
{
struct FitPoint
{
    float x, y;
};

struct ShapeFit
{
    enum Kind
    {
        Line,
        Arrow,
        Polygon,
        Polyline,
        Circle,
        Ellipse,
        Arc,
        Ink
    };
    Kind kind = Ink;
    std::vector<FitPoint> corners; // lines, arrows (2), polygons, polylines
    float centerX = 0, centerY = 0;
    float minRadius = 0, maxRadius = 0;
    float orientation = 0; // radians
    float startAngle = 0, endAngle = 0;
    uint8_t direction = 0; // 0: angles grow along the stroke
};

ShapeFit FitStroke(const std::vector<FitPoint>& points);
const char* ModelLabel(ShapeFit::Kind kind, size_t corners);
} // namespace enginedouble
