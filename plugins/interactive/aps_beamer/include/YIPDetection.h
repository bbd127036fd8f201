// Finding the projected screen and the calibration dots in the touch
// projector's camera frames: the screen as a quadrilateral grown from a seed
// with a rising tolerance, the dots as weighted blobs of difference pictures
// inside it, merged over the three dot patterns, ordered around the centre
// and checked as a 3 x 3 grid. Camera pixels throughout (y downward). Runs
// on the caller's thread; nothing here is shared.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "YIPImage.h"
#include "YOSGeometry.h"

// The quadrilateral's corners: bottom-right, bottom-left, top-left, top-right.
constexpr uint32_t YIP_SCREEN_CORNERS = 4;
// Blobs and merged dots within 16 pixels belong together.
constexpr float YIP_BLOB_REACH = 16;
// Pixels of a blob are brighter than this.
constexpr uint8_t YIP_BLOB_THRESHOLD = 32;
constexpr uint32_t YIP_GRID_POINTS = 9;
// A frame that breaks into more blobs than this is no picture of dots (a lit
// screen gives a few hundred at most): its blobs are not looked for further,
// which keeps the merging, quadratic in the blobs, bounded.
constexpr size_t YIP_MAX_BLOBS = 512;

// A blob's or a cluster's weighted sums.
struct YIP_BLOB
{
    bool meanValid = false;
    float meanX = 0;
    float meanY = 0;
    int32_t count = 0;
    int64_t sumX = 0;
    int64_t sumY = 0;
    int64_t weight = 0;

    void Add(int64_t x, int64_t y, int64_t w)
    {
        ++count;
        weight += w;
        sumX += w * x;
        sumY += w * y;
        meanValid = false;
    }
    void Absorb(const YIP_BLOB& other)
    {
        count += other.count;
        weight += other.weight;
        sumX += other.sumX;
        sumY += other.sumY;
        meanValid = false;
    }
    YOSPOINT Mean()
    {
        if (!meanValid)
        {
            meanX = weight == 0 ? 0 : float(double(sumX) / double(weight));
            meanY = weight == 0 ? 0 : float(double(sumY) / double(weight));
            meanValid = true;
        }
        return {meanX, meanY};
    }
};

// y = m x + c.
struct YIP_LINE
{
    float m;
    float c;
};

bool YIPFitLine(const std::vector<YOSPOINT>& points, float* m, float* c);
YOSPOINT YIPIntersectLines(const YIP_LINE& a, const YIP_LINE& b);
// -15 < x < width and 0 < y < height: the camera may see the screen's left
// edge a little beyond its own.
bool YIPIsCornerInside(const YOSPOINT& corner, const YIPImage& image);
float YIPQuadArea(const YOSPOINT& p0, const YOSPOINT& p1, const YOSPOINT& p2, const YOSPOINT& p3);

// The quadrilateral of the mask's region, when its edges are straight, its
// corners inside and its area 20 % to 40 % of the picture.
bool YIPDetermineShape(const YIPImage& mask, YOSPOINT corners[YIP_SCREEN_CORNERS]);
// One exposure's tolerance sweep over the frame into the mask (cleared
// first): every accepted quadrilateral goes to `accepted`, later ones
// replacing earlier ones. True when one was. Stops early once `abort` is set.
bool YIPFindScreenRegion(const YIPImage& frame, YIPImage& mask, const std::atomic<bool>& abort,
                         const std::function<void(const YOSPOINT* corners)>& accepted);

// The means of the bright blobs inside the shape (none: everywhere), the
// largest first, at most maxCount; none for a frame of more than
// YIP_MAX_BLOBS blobs.
std::vector<YOSPOINT> YIPFindBlobs(const YIPImage& image, YOSShape* shape, size_t maxCount);
// The dots of the 4-, 5- and 9-dot pictures as one set: dots within 16
// pixels of each other become one, at their mean to a 256th of a pixel.
std::vector<YOSPOINT> YIPMergePointSets(const std::vector<std::vector<YOSPOINT>>& sets);
// The direction, plus pi / 20, from the 4-dot set's centre to the dot that
// sees the other two under the narrowest angle; pi / 20 for no dots.
float YIPGetOrientation(const std::vector<YOSPOINT>& points);
// Clockwise from the direction, the centre last.
void YIPSortAroundCentre(std::vector<YOSPOINT>& points, float angle);
// Nine points in the order of the nine-dot pattern, the ring turning one way.
bool YIPIsValidGrid(const std::vector<YOSPOINT>& points);
