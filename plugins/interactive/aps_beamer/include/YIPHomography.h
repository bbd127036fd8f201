// A 3 x 3 projective transform between planes: the touch projector's fixed
// map of camera pixels to device units, and every projector's calibration
// from device units to screen pixels. A plain value; copying copies the
// nine coefficients. Not locked: its owner serialises changes.
#pragma once

#include <cstddef>

#include "YOSGeometry.h"

class YIPHomography
{
public:
    // The identity.
    YIPHomography();
    explicit YIPHomography(const double (&coefficients)[9]);

    // w = h6 x + h7 y + h8, x' = (h0 x + h1 y + h2) / w, y' likewise, in
    // extended precision. On the line w = 0 the result is not finite.
    // Allocates nothing.
    YOSPOINT Map(YOSPOINT point) const
    {
        const long double x = point.x, y = point.y;
        const long double w = h[6] * x + h[7] * y + h[8];
        return {float((h[0] * x + h[1] * y + h[2]) / w), float((h[3] * x + h[4] * y + h[5]) / w)};
    }

    // Estimates the transform from `count` pairs by the direct linear
    // transform: the unit vector that minimises |A h| over the 2n x 9
    // system (not scaled to h8 = 1). Three pairs or fewer leave the
    // identity.
    void Build(size_t count, const YOSPOINT* source, const YOSPOINT* target);

    // Rows (h0 h1 h2), (h3 h4 h5), (h6 h7 h8).
    double h[9];
};

// The touch projector's camera: camera pixels (752 x 480) to device units
// (0 to 32767).
YIPHomography YIPCameraHomography();
