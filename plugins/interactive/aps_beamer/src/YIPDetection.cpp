#include "YIPDetection.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2 * kPi;
// Tolerances of the sweep, in thousandths.
constexpr uint32_t kFirstTolerance = 10;
constexpr uint32_t kEndTolerance = 2560;

float Distance(const YOSPOINT& a, const YOSPOINT& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

float SquaredDistance(const YOSPOINT& a, const YOSPOINT& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

float Direction(const YOSPOINT& from, const YOSPOINT& to)
{
    return std::atan2(to.y - from.y, to.x - from.x);
}

// The point with the smallest sum of distances to all points, the first on
// ties.
size_t CentreIndex(const std::vector<YOSPOINT>& points)
{
    size_t best = 0;
    float bestSum = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        float sum = 0;
        for (const YOSPOINT& other : points)
            sum += Distance(points[i], other);
        if (i == 0 || sum < bestSum)
        {
            best = i;
            bestSum = sum;
        }
    }
    return best;
}

// Pk on the left of, or on, the directed line Pi -> Pj (y downward).
bool OnInnerSide(const YOSPOINT& pi, const YOSPOINT& pj, const YOSPOINT& pk)
{
    return (pk.y - pi.y) * (pj.x - pi.x) - (pk.x - pi.x) * (pj.y - pi.y) >= 0;
}

// Scan lines of an edge, inclusive.
struct Band
{
    int32_t first;
    int32_t last;
};

// The band from `from` to `to`, kept a twentieth of the way between the
// edge's two corners clear of each (as the edge runs either way).
Band Clear(double from, double to, double cornerA, double cornerB)
{
    const double low = std::min(cornerA, cornerB), high = std::max(cornerA, cornerB);
    const double margin = 0.05 * (high - low);
    return {int32_t(std::max(from, std::ceil(low + margin))), int32_t(std::min(to, std::floor(high - margin)))};
}

// The region's outermost pixels towards its corners (bottom-right,
// bottom-left, top-left, top-right): the largest and smallest x + y and
// x - y over its rows' first and last pixels. For a quadrilateral turned
// less than 45 degrees these are its corners. False for an empty region.
bool RoughCorners(const YIPImage& mask, uint32_t y0, uint32_t y1, YOSPOINT corners[YIP_SCREEN_CORNERS])
{
    bool any = false;
    int64_t best[YIP_SCREEN_CORNERS] = {};
    const uint32_t width = mask.Width();
    for (uint32_t y = y0; y < y1 && y < mask.Height(); ++y)
    {
        const uint8_t* row = mask.Pixels() + size_t(y) * width;
        uint32_t first = 0;
        while (first < width && row[first] == 0)
            ++first;
        if (first == width)
            continue;
        uint32_t last = width - 1;
        while (row[last] == 0)
            --last;
        const int64_t iy = y, fx = first, lx = last;
        // Scores to maximise, in the corners' order.
        const int64_t scores[YIP_SCREEN_CORNERS] = {lx + iy, iy - fx, -(fx + iy), lx - iy};
        const int64_t xs[YIP_SCREEN_CORNERS] = {lx, fx, fx, lx};
        for (uint32_t i = 0; i < YIP_SCREEN_CORNERS; ++i)
            if (!any || scores[i] > best[i])
            {
                best[i] = scores[i];
                corners[i] = {float(xs[i]), float(y)};
            }
        any = true;
    }
    return any;
}
} // namespace

bool YIPFitLine(const std::vector<YOSPOINT>& points, float* m, float* c)
{
    const size_t n = points.size();
    if (n < 2)
        return false;
    const size_t half = n / 2;
    std::vector<float> angles;
    angles.reserve(half * (n - half));
    for (size_t i = 0; i < half; ++i)
        for (size_t j = half + i; j < n; ++j)
            angles.push_back(std::atan2(points[j].y - points[i].y, points[j].x - points[i].x));
    if (angles.empty())
        return false;
    std::nth_element(angles.begin(), angles.begin() + angles.size() / 2, angles.end());
    const float slope = std::tan(angles[angles.size() / 2]);
    std::vector<float> intercepts(n);
    for (size_t i = 0; i < n; ++i)
        intercepts[i] = float(double(points[i].y) - double(slope) * points[i].x);
    std::nth_element(intercepts.begin(), intercepts.begin() + half, intercepts.end());
    *m = slope;
    *c = intercepts[half];
    return std::isfinite(*m) && std::isfinite(*c);
}

YOSPOINT YIPIntersectLines(const YIP_LINE& a, const YIP_LINE& b)
{
    const double x = (double(b.c) - a.c) / (double(a.m) - b.m);
    return {float(x), float(a.c + a.m * x)};
}

bool YIPIsCornerInside(const YOSPOINT& corner, const YIPImage& image)
{
    return corner.x > -15 && corner.x < float(image.Width()) && corner.y > 0 && corner.y < float(image.Height());
}

float YIPQuadArea(const YOSPOINT& p0, const YOSPOINT& p1, const YOSPOINT& p2, const YOSPOINT& p3)
{
    const float a = Distance(p0, p1), b = Distance(p1, p2), c = Distance(p2, p3), d = Distance(p3, p0);
    const float t0 = Direction(p0, p1), t1 = Direction(p1, p2), t2 = Direction(p2, p3), t3 = Direction(p3, p0);
    return 0.5f * (a * b * std::sin(t1 - t0) + c * d * std::sin(t3 - t2));
}

bool YIPDetermineShape(const YIPImage& mask, YOSPOINT corners[YIP_SCREEN_CORNERS])
{
    uint32_t x0, y0, x1, y1;
    mask.GetBand(&x0, &y0, &x1, &y1);
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    // The bands below suit an upright screen. A camera turned or tilted
    // puts a corner inside one (the top-right one highest, the top wider
    // than the bottom, ...): its scan lines then meet the neighbouring edge
    // and the fit fails. So each band is kept clear of the region's corners,
    // found as its outermost pixels towards them; upright, they change
    // nothing.
    YOSPOINT rough[YIP_SCREEN_CORNERS] = {};
    if (!RoughCorners(mask, y0, y1, rough))
        return false;
    const YOSPOINT &bottomRight = rough[0], &bottomLeft = rough[1], &topLeft = rough[2], &topRight = rough[3];
    const Band leftBand = Clear(y0 + 0.05 * dy, y0 + 0.4 * dy, topLeft.y, bottomLeft.y);
    const Band topBand = Clear(x0 + 0.32 * dx, x1 - 0.18 * dx, topLeft.x, topRight.x);
    const Band rightBand = Clear(y0 + 0.2 * dy, y1 - 0.05 * dy, topRight.y, bottomRight.y);
    const Band bottomBand = Clear(x0 + 0.05 * dx, x1 - 0.05 * dx, bottomLeft.x, bottomRight.x);
    YIP_LINE left, top, right, bottom;
    if (!mask.FitLeftEdge(leftBand.first, leftBand.last, &left.m, &left.c) ||
        !mask.FitTopEdge(topBand.first, topBand.last, &top.m, &top.c) ||
        !mask.FitRightEdge(rightBand.first, rightBand.last, &right.m, &right.c) ||
        !mask.FitBottomEdge(bottomBand.first, bottomBand.last, &bottom.m, &bottom.c))
        return false;
    const YOSPOINT found[YIP_SCREEN_CORNERS] = {YIPIntersectLines(right, bottom), YIPIntersectLines(bottom, left),
                                                YIPIntersectLines(left, top), YIPIntersectLines(top, right)};
    for (const YOSPOINT& corner : found)
        if (!YIPIsCornerInside(corner, mask))
            return false;
    const double share = double(YIPQuadArea(found[0], found[1], found[2], found[3])) /
                         (double(mask.Width()) * double(mask.Height()));
    if (!(share > 0.2 && share < 0.4))
        return false;
    std::copy(found, found + YIP_SCREEN_CORNERS, corners);
    return true;
}

bool YIPFindScreenRegion(const YIPImage& frame, YIPImage& mask, const std::atomic<bool>& abort,
                         const std::function<void(const YOSPOINT* corners)>& accepted)
{
    if (mask.Width() != frame.Width() || mask.Height() != frame.Height())
        return false;
    mask.Fill(0);
    YIPFrontier frontier;
    const uint32_t seedX = 2 * frame.Width() / 3, seedY = frame.Height() / 3;
    const uint32_t limit = uint32_t(0.4 * double(frame.Width()) * double(frame.Height()));
    if (abort.load())
        return false;
    bool found = false;
    // An unchanged region gives the shape it gave before.
    uint32_t count = 0, shaped = 0;
    for (uint32_t k = kFirstTolerance; k != kEndTolerance; ++k)
    {
        count = frame.GrowRegion(seedX, seedY, float(k) / 1000, mask, frontier, count);
        if (count > limit)
            break;
        if (count != shaped)
        {
            shaped = count;
            YOSPOINT corners[YIP_SCREEN_CORNERS];
            if (YIPDetermineShape(mask, corners))
            {
                found = true;
                accepted(corners);
            }
        }
        if (abort.load())
            break;
    }
    return found;
}

std::vector<YOSPOINT> YIPFindBlobs(const YIPImage& image, YOSShape* shape, size_t maxCount)
{
    // Blobs in the order made; the queue's front is the newest, so on equal
    // distances the later one wins. A grid of 16-pixel cells by each blob's
    // mean finds every blob within reach of a sample in the 3 x 3 cells
    // around it: the nearest blob counts only when it is within reach.
    std::vector<YIP_BLOB> blobs;
    const int32_t cell = int32_t(YIP_BLOB_REACH);
    const int32_t columns = int32_t(image.Width()) / cell + 3, rows = int32_t(image.Height()) / cell + 3;
    std::vector<std::vector<size_t>> grid(size_t(columns) * size_t(rows));
    std::vector<size_t> cellOf;
    auto cellIndex = [&](const YOSPOINT& at) {
        const int32_t cx = std::min(std::max(int32_t(std::floor(at.x / float(cell))) + 1, 0), columns - 1);
        const int32_t cy = std::min(std::max(int32_t(std::floor(at.y / float(cell))) + 1, 0), rows - 1);
        return size_t(cy) * size_t(columns) + size_t(cx);
    };
    const uint8_t* pixels = image.Pixels();
    for (uint32_t y = 0; y < image.Height(); ++y)
        for (uint32_t x = 0; x < image.Width(); ++x)
        {
            const uint8_t v = pixels[size_t(y) * image.Width() + x];
            // The cheap test first: most pixels are dark.
            if (v <= YIP_BLOB_THRESHOLD || (shape != nullptr && !shape->ContainsPoint(float(x), float(y))))
                continue;
            const YOSPOINT at{float(x), float(y)};
            const size_t home = cellIndex(at);
            const int32_t hx = int32_t(home % size_t(columns)), hy = int32_t(home / size_t(columns));
            bool found = false;
            size_t nearest = 0;
            float best = 0;
            for (int32_t gy = std::max(hy - 1, 0); gy <= std::min(hy + 1, rows - 1); ++gy)
                for (int32_t gx = std::max(hx - 1, 0); gx <= std::min(hx + 1, columns - 1); ++gx)
                    for (size_t index : grid[size_t(gy) * size_t(columns) + size_t(gx)])
                    {
                        const float d = SquaredDistance(blobs[index].Mean(), at);
                        if (!found || d < best || (d == best && index > nearest))
                        {
                            found = true;
                            nearest = index;
                            best = d;
                        }
                    }
            if (!found || best > YIP_BLOB_REACH * YIP_BLOB_REACH)
            {
                if (blobs.size() == YIP_MAX_BLOBS)
                    return {};
                nearest = blobs.size();
                blobs.emplace_back();
                cellOf.push_back(home);
                grid[home].push_back(nearest);
            }
            YIP_BLOB& blob = blobs[nearest];
            blob.Add(x, y, v);
            const size_t moved = cellIndex(blob.Mean());
            if (moved != cellOf[nearest])
            {
                std::vector<size_t>& old = grid[cellOf[nearest]];
                old.erase(std::find(old.begin(), old.end(), nearest));
                grid[moved].push_back(nearest);
                cellOf[nearest] = moved;
            }
        }
    // Queue order, newest first, before the sort.
    std::reverse(blobs.begin(), blobs.end());
    auto before = [](YIP_BLOB& a, YIP_BLOB& b) {
        if (a.count != b.count)
            return a.count > b.count;
        const YOSPOINT ma = a.Mean(), mb = b.Mean();
        if (ma.x != mb.x)
            return ma.x < mb.x;
        return ma.y < mb.y;
    };
    for (bool merged = true; merged;)
    {
        merged = false;
        std::sort(blobs.begin(), blobs.end(), before);
        for (size_t a = 0; a < blobs.size() && !merged; ++a)
        {
            const YOSPOINT ma = blobs[a].Mean();
            const float ra = std::sqrt(float(blobs[a].count) / kPi);
            for (size_t b = a + 1; b < blobs.size(); ++b)
            {
                const float rb = std::sqrt(float(blobs[b].count) / kPi);
                if (SquaredDistance(ma, blobs[b].Mean()) < 1.1f * (ra + rb) * (ra + rb))
                {
                    blobs[a].Absorb(blobs[b]);
                    blobs.erase(blobs.begin() + std::ptrdiff_t(b));
                    merged = true;
                    break;
                }
            }
        }
    }
    std::vector<YOSPOINT> means;
    for (size_t i = 0; i < blobs.size() && i < maxCount; ++i)
        means.push_back(blobs[i].Mean());
    return means;
}

std::vector<YOSPOINT> YIPMergePointSets(const std::vector<std::vector<YOSPOINT>>& sets)
{
    // The sums count 256ths of a pixel: in whole pixels (the points cut
    // down) every dot would move up and left by half a pixel on average,
    // more than a pixel on the screen, and touches would land beside it.
    const float scale = 256;
    const auto mean = [scale](YIP_BLOB& cluster) {
        const YOSPOINT sum = cluster.Mean();
        return YOSPOINT{sum.x / scale, sum.y / scale};
    };
    std::deque<YIP_BLOB> clusters;
    for (const std::vector<YOSPOINT>& set : sets)
        for (const YOSPOINT& point : set)
        {
            // Blob means lie inside their picture; anything else is no dot.
            if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::fabs(point.x) > 1e6f ||
                std::fabs(point.y) > 1e6f)
                continue;
            YIP_BLOB* taker = nullptr;
            for (YIP_BLOB& cluster : clusters)
                if (Distance(mean(cluster), point) < YIP_BLOB_REACH)
                {
                    taker = &cluster;
                    break;
                }
            if (taker == nullptr)
            {
                clusters.emplace_front();
                taker = &clusters.front();
            }
            taker->Add(std::llround(point.x * scale), std::llround(point.y * scale), 1);
        }
    std::vector<YOSPOINT> means;
    for (YIP_BLOB& cluster : clusters)
        means.push_back(mean(cluster));
    return means;
}

float YIPGetOrientation(const std::vector<YOSPOINT>& points)
{
    const float offset = kPi / 20;
    if (points.empty())
        return offset;
    const size_t centre = CentreIndex(points);
    std::vector<size_t> ring;
    for (size_t i = 0; i < points.size(); ++i)
        if (i != centre)
            ring.push_back(i);
    if (ring.empty())
        return offset;
    size_t winner = ring[0];
    float narrowest = 0;
    for (size_t r = 0; r < ring.size(); ++r)
    {
        const YOSPOINT& k = points[ring[r]];
        const YOSPOINT& a = points[ring[(r + 1) % ring.size()]];
        const YOSPOINT& b = points[ring[(r + 2) % ring.size()]];
        float g = std::fabs(Direction(k, a) - Direction(k, b));
        if (g > kPi)
            g = kTwoPi - g;
        if (r == 0 || g < narrowest)
        {
            winner = ring[r];
            narrowest = g;
        }
    }
    return Direction(points[centre], points[winner]) + offset;
}

void YIPSortAroundCentre(std::vector<YOSPOINT>& points, float angle)
{
    if (points.empty())
        return;
    const size_t centre = CentreIndex(points);
    std::vector<std::pair<float, YOSPOINT>> keyed;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float key = i == centre ? kTwoPi + 1
                                      : std::fmod(Direction(points[centre], points[i]) - angle + kTwoPi, kTwoPi);
        keyed.emplace_back(key, points[i]);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<float, YOSPOINT>& a, const std::pair<float, YOSPOINT>& b) {
                         return a.first < b.first;
                     });
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = keyed[i].second;
}

bool YIPIsValidGrid(const std::vector<YOSPOINT>& points)
{
    if (points.size() != YIP_GRID_POINTS)
        return false;
    struct Check
    {
        int i, j;
        int tested[6];
        int count;
    };
    static const Check kChecks[] = {
        {0, 1, {3, 4, 5, 6, 7, 8}, 6}, {1, 2, {3, 4, 5, 6, 7, 8}, 6}, {2, 3, {0, 1, 5, 6, 7, 8}, 6},
        {3, 4, {0, 1, 5, 6, 7, 8}, 6}, {4, 5, {0, 1, 2, 3, 7, 8}, 6}, {5, 6, {0, 1, 2, 3, 7, 8}, 6},
        {6, 7, {1, 2, 3, 4, 5, 8}, 6}, {7, 0, {1, 2, 3, 4, 5, 8}, 6}, {7, 8, {4, 5, 6}, 3},
        {8, 7, {0, 1, 2}, 3},          {5, 8, {2, 3, 4}, 3},          {8, 5, {0, 6, 7}, 3},
    };
    for (const YOSPOINT& point : points)
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return false;
    for (const Check& check : kChecks)
        for (int t = 0; t < check.count; ++t)
            if (!OnInnerSide(points[size_t(check.i)], points[size_t(check.j)], points[size_t(check.tested[t])]))
                return false;
    return true;
}
