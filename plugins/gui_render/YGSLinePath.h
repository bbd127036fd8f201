// The path a polyline is stroked along, in device pixels, planned so that a
// stroke costs what it shows and never more than a bound. Points closer than
// half a device pixel to the last one kept add nothing to see. A line whose
// stroke would still cost more (millions of segments over one another, a
// scribble wider than the page many times over) is simplified: a segment
// between pixels already joined is drawn once, segments outside the clip
// not at all, and when that is not enough only every n-th point is taken.
// The points themselves are never changed: only what one draw strokes.
#pragma once

#include <cstdint>
#include <vector>

#include "YOSGeometry.h"

typedef struct _cairo_matrix cairo_matrix_t;

// What one draw may cost. Work counts the device pixels the pen sweeps,
// (length + width) x width for every segment, overlaps counted again.
struct YGSLineLimits
{
    // A line of at most this many kept points, and this much work, is
    // stroked as one path, exactly as given.
    uint32_t plainPoints = 2048;
    double plainWork = 1 << 20;
    // A simplified line strokes at most this many segments and this much
    // work.
    uint32_t maxSegments = 16384;
    double maxWork = 2 << 20;
};

// The limits for a target whose clip covers `deviceArea` pixels: the work of
// twice covering it, between a quarter and two million pixels.
YGSLineLimits YGSLineLimitsFor(double deviceArea);

struct YGSLinePlan
{
    // Device points (x, y pairs), snapped to whole pixels; each run is one
    // sub-path of consecutive points.
    std::vector<double> points;
    std::vector<uint32_t> runs;
    // Simplified: how far along the kept points each run begins, in device
    // pixels, for dashes to go on where they were.
    std::vector<double> starts;
    // False: one run holding every kept point, stroked as one path. True:
    // the simplified form, stroked in pieces.
    bool simplified = false;
    // Every how many points were taken (1: all).
    uint32_t stride = 1;
    uint64_t segments = 0;
    double work = 0;
};

// The device box the clip allows, for leaving out what it hides.
struct YGSDeviceBox
{
    double left, top, right, bottom;
};

// Half up: the floor, or the ceiling once the value is at least floor + 0.5.
double YGSRoundHalfUp(double value);

// Plans the line of `count` points (count >= 1) under `toDevice`, with the
// pen `deviceWidth` pixels wide (at least one counted). Finite points only
// count toward the work; the first point is always kept, and the last.
void YGSPlanLine(const YOSPOINT* points, uint32_t count, const cairo_matrix_t& toDevice, double deviceWidth,
                 const YGSDeviceBox& clip, const YGSLineLimits& limits, YGSLinePlan* plan);

// Segments that DrawLines has handed to cairo on this thread, in all: what
// a draw cost, for its tests.
void YGSNoteStrokedSegments(uint64_t segments);
uint64_t YGSStrokedSegments();
