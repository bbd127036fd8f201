// The viewer's page arithmetic, apart from any window: the page's size at a
// quarter turn, where a drawn object goes when the page turns, and the part
// of the page a capture drag copies, with the size its image object gets.
#pragma once

#include <cstdint>

#include "YOSGeometry.h"

// Degrees brought into 0 to 359.
int32_t YSANormalizeDegrees(int32_t degrees);
// The frame's size, width and height exchanged at 90 and 270.
YOSSIZE YSAPageSizeFor(const YOSSIZE& frame, int32_t rotation);
YOSRECT YSANormalizedRect(const YOSRECT& rect);

struct YSA_TURNED_BOX
{
    YOSPOINT first;
    YOSPOINT second;
    float angle;
};
// An object's corners and angle once the page has turned by delta (+90 or
// -90) to its new size: its centre is turned with the page, its width and
// height kept, and it turns by delta about its own centre.
YSA_TURNED_BOX YSATurnBox(const YOSPOINT& first, const YOSPOINT& second, float angle, int32_t delta,
                          float newPageWidth, float newPageHeight);
// The drag, normalised and cut with the page; false when nothing is left
// (a width or height within 0.0001).
bool YSACutSelection(const YOSRECT& drag, float pageWidth, float pageHeight, YOSRECT* out);
// The image object's size: as if the page were 1024 x 768 (768 x 1024 when
// turned by 90 or 270).
YOSSIZE YSAExportSize(const YOSRECT& cut, float pageWidth, float pageHeight, int32_t rotation);
