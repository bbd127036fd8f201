// Where a stroke's stored points lie on the page: its points are scaled onto
// its box, mirrored about the box centre when the corners are reversed and
// turned about that centre by its angle. The engine sees page coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "YDKPtr.h"
#include "YOSGeometry.h"
#include "YOSTypes.h"

class YOMObject;

// Tolerance of every comparison of the placement.
constexpr float kPlacementTolerance = 0.0001f;

// Null when the points already fill the box unrotated.
YDKPtr<YOSTransform> CreatePlacementTransform(uint32_t count, const YOSPOINT* points, float x1, float y1, float x2,
                                              float y2, float angle);
YDKPtr<YOSTransform> GetStrokeTransform(YOMObject* stroke);
// Both zero for no points.
void GetPointsBounds(uint32_t count, const YOSPOINT* points, YOSPOINT* min, YOSPOINT* max);
// The stroke's points on the page, split into x and y.
void GetPlacedPoints(YOMObject* stroke, std::vector<float>* x, std::vector<float>* y);
