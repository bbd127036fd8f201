#include "YSAViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
bool Turned(int32_t rotation)
{
    return rotation == 90 || rotation == 270;
}
} // namespace

int32_t YSANormalizeDegrees(int32_t degrees)
{
    while (degrees < 0)
        degrees += 360;
    while (degrees >= 360)
        degrees -= 360;
    return degrees;
}

YOSSIZE YSAPageSizeFor(const YOSSIZE& frame, int32_t rotation)
{
    return Turned(YSANormalizeDegrees(rotation)) ? YOSSIZE{frame.height, frame.width} : frame;
}

YOSRECT YSANormalizedRect(const YOSRECT& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

YSA_TURNED_BOX YSATurnBox(const YOSPOINT& first, const YOSPOINT& second, float angle, int32_t delta,
                          float newPageWidth, float newPageHeight)
{
    const float cx = (first.x + second.x) / 2, cy = (first.y + second.y) / 2;
    const float halfWidth = std::fabs(second.x - first.x) / 2, halfHeight = std::fabs(second.y - first.y) / 2;
    // Clockwise on the screen (y down), the page's corner back at the origin.
    YOSPOINT centre = delta > 0 ? YOSPOINT{newPageWidth - cy, cx} : YOSPOINT{cy, newPageHeight - cx};
    float turned = angle + static_cast<float>(delta);
    while (turned < 0)
        turned += 360;
    while (turned >= 360)
        turned -= 360;
    return {{centre.x - halfWidth, centre.y - halfHeight}, {centre.x + halfWidth, centre.y + halfHeight}, turned};
}

bool YSACutSelection(const YOSRECT& drag, float pageWidth, float pageHeight, YOSRECT* out)
{
    const YOSRECT s = YSANormalizedRect(drag);
    if (!std::isfinite(s.left) || !std::isfinite(s.top) || !std::isfinite(s.right) || !std::isfinite(s.bottom))
        return false;
    const YOSRECT cut = {std::max(s.left, 0.0f), std::max(s.top, 0.0f), std::min(s.right, pageWidth),
                         std::min(s.bottom, pageHeight)};
    if (cut.right - cut.left <= 0.0001f || cut.bottom - cut.top <= 0.0001f)
        return false;
    *out = cut;
    return true;
}

YOSSIZE YSAExportSize(const YOSRECT& cut, float pageWidth, float pageHeight, int32_t rotation)
{
    const bool turned = Turned(YSANormalizeDegrees(rotation));
    const float across = turned ? 768.0f : 1024.0f, down = turned ? 1024.0f : 768.0f;
    if (pageWidth <= 0 || pageHeight <= 0)
        return {0, 0};
    return {(cut.right - cut.left) * across / pageWidth, (cut.bottom - cut.top) * down / pageHeight};
}
