/*
 * Turns a stroke into at most one control character: the stroke is simplified to its corners, and
 * the one or two segments left are matched by direction and length.
 */
#include "YSAPadGestures.h"

#include "YDKGeometry.h"

namespace
{
constexpr float kTolerance = 10.0f;
constexpr float kShortest = 15.0f;
constexpr float kHalfRange = 30.0f;
} // namespace

bool AngleInRange(float centre, float half, float angle)
{
    float low = centre - half;
    float high = centre + half;
    if (low < 0)
        low += 360;
    if (low > 360)
        low -= 360;
    if (high < 0)
        high += 360;
    if (high > 360)
        high -= 360;
    // Centre 0 with half 30 becomes 330 to 30; low above high means the range crosses 0, so 345
    // and 10 both pass.
    if (low > high)
        return (low <= angle && angle <= 360) || (0 <= angle && angle <= high);
    return low <= angle && angle <= high;
}

bool RecognizeGesture(const std::vector<YOSPOINT>& points, std::wstring& text)
{
    if (points.size() < 2)
        return false;
    // The simplification writes over its input, so it gets a copy.
    std::vector<YOSPOINT> kept(points);
    const uint32_t count =
        YDKSimplifyPolyline(kTolerance, kept.data(), static_cast<uint32_t>(kept.size()), kept.data());
    if (count == 2)
    {
        const float angle = YDKGetAngle(kept[0].x, kept[0].y, kept[1].x, kept[1].y);
        if (AngleInRange(180, kHalfRange, angle) &&
            YDKGetDistance(kept[0].x, kept[0].y, kept[1].x, kept[1].y) > kShortest)
        {
            text.push_back(L'\b');
            return true;
        }
        return false;
    }
    if (count != 3)
        return false;
    // 12 down then 40 right has the ratio 3.3 and types a space; 20 down then 30 right has 1.5 and
    // stays ink.
    const float a1 = YDKGetAngle(kept[0].x, kept[0].y, kept[1].x, kept[1].y);
    const float l1 = YDKGetDistance(kept[0].x, kept[0].y, kept[1].x, kept[1].y);
    const float a2 = YDKGetAngle(kept[1].x, kept[1].y, kept[2].x, kept[2].y);
    const float l2 = YDKGetDistance(kept[1].x, kept[1].y, kept[2].x, kept[2].y);
    // A first segment of length 0 leaves the ratio undefined: no gesture.
    if (!(l1 > 0) || !(l2 / l1 > 2) || !(l2 > kShortest))
        return false;
    static const struct
    {
        float first, second;
        wchar_t key;
    } gestures[] = {{90, 180, L'\n'}, {90, 0, L' '}, {270, 0, L'\t'}};
    // The ranges, 30 to either side, do not overlap, so at most one entry fits.
    for (const auto& gesture : gestures)
        if (AngleInRange(gesture.first, kHalfRange, a1) && AngleInRange(gesture.second, kHalfRange, a2))
        {
            text.push_back(gesture.key);
            return true;
        }
    return false;
}
