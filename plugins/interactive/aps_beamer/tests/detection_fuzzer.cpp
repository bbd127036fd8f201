// Arbitrary camera frames through the calibration's detection chain: the
// screen sweep, smoothing, blobs, merging, ordering and the grid check. A
// short input is repeated to fill the 752 x 480 frame. Whatever the frame,
// accepted corners are inside the frame's bounds and the blobs are bounded
// in count and lie on the frame.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "YIPDetection.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool OnFrame(const YOSPOINT& point)
{
    return point.x >= 0 && point.x < YIP_CAMERA_WIDTH && point.y >= 0 && point.y < YIP_CAMERA_HEIGHT;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    YIPImage frame(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    const size_t pixels = size_t(YIP_CAMERA_WIDTH) * YIP_CAMERA_HEIGHT;
    for (size_t i = 0; i < pixels; ++i)
        frame.Pixels()[i] = data[i % size];
    (void)frame.IsSaturated();

    YIPImage framed(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT), mask(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    std::copy(frame.Pixels(), frame.Pixels() + pixels, framed.Pixels());
    framed.DrawFrame();
    std::atomic<bool> abort{false};
    YIPFindScreenRegion(framed, mask, abort, [&](const YOSPOINT* corners) {
        for (uint32_t i = 0; i < YIP_SCREEN_CORNERS; ++i)
            Check(YIPIsCornerInside(corners[i], framed));
    });

    frame.Smooth();
    YIPImage dark(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT), difference(YIP_CAMERA_WIDTH, YIP_CAMERA_HEIGHT);
    dark.Subtract(frame, &framed, &difference);
    std::vector<std::vector<YOSPOINT>> sets;
    const size_t counts[3] = {4, 5, 9};
    for (size_t count : counts)
    {
        sets.push_back(YIPFindBlobs(count == 9 ? frame : difference, nullptr, count));
        Check(sets.back().size() <= count);
        for (const YOSPOINT& blob : sets.back())
            Check(OnFrame(blob));
    }
    const float angle = YIPGetOrientation(sets[0]);
    Check(std::isfinite(angle));
    std::vector<YOSPOINT> points = YIPMergePointSets(sets);
    Check(points.size() <= 18);
    YIPSortAroundCentre(points, angle);
    (void)YIPIsValidGrid(points);
    return 0;
}
