#include "YGSLinePath.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "YDKPlatform.h"

namespace
{
YDK_PLUGIN_THREAD_LOCAL uint64_t t_stroked = 0;

// Device coordinates beyond this are clamped in segment keys: a segment
// reaching that far is longer than any clip.
constexpr double kKeyRange = 1 << 30;

uint64_t Mix(uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

uint64_t PointKey(double x, double y)
{
    const auto word = [](double v) {
        return static_cast<uint32_t>(static_cast<int32_t>(std::max(-kKeyRange, std::min(kKeyRange, v))));
    };
    return uint64_t(word(x)) | uint64_t(word(y)) << 32;
}

// One key for the segment either way round; never 0, the empty slot.
uint64_t SegmentKey(double ax, double ay, double bx, double by)
{
    uint64_t a = PointKey(ax, ay), b = PointKey(bx, by);
    if (b < a)
        std::swap(a, b);
    const uint64_t key = Mix(Mix(a) ^ b);
    return key == 0 ? 1 : key;
}

// The segments one simplified draw strokes, by key: open addressing in a
// table twice the segment limit, so it never fills.
class SegmentSet
{
public:
    // Room is given back once the plan is made: simplified lines are rare.
    void Release() { std::vector<uint64_t>().swap(m_slots); }
    void Reset(uint32_t limit)
    {
        size_t size = 1024;
        while (size < size_t(limit) * 2 + 2)
            size *= 2;
        m_slots.assign(size, 0);
    }
    // True when the key was not there yet.
    bool Insert(uint64_t key)
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = size_t(key) & mask;; at = (at + 1) & mask)
        {
            if (m_slots[at] == key)
                return false;
            if (m_slots[at] == 0)
            {
                m_slots[at] = key;
                return true;
            }
        }
    }

private:
    std::vector<uint64_t> m_slots;
};

struct Pen
{
    double width;    // counted width, at least one pixel, at most the clip
    double diagonal; // longest length a segment is counted with
};

double SegmentWork(const Pen& pen, double ax, double ay, double bx, double by)
{
    const double length = std::hypot(bx - ax, by - ay);
    return ((std::isfinite(length) ? std::min(length, pen.diagonal) : 0.0) + pen.width) * pen.width;
}

bool Meets(const YGSDeviceBox& box, double margin, double ax, double ay, double bx, double by)
{
    return std::max(ax, bx) >= box.left - margin && std::min(ax, bx) <= box.right + margin &&
           std::max(ay, by) >= box.top - margin && std::min(ay, by) <= box.bottom + margin;
}

// Walks the points taken at `stride` (and the last): each one kept unless it
// lies within half a pixel of the last kept, snapped to whole pixels.
// `keep` gets each kept point's snapped device position and answers false
// to stop the walk; the walk's answer is whether it ran to the end.
template <class Keep>
bool Walk(const YOSPOINT* points, uint32_t count, uint64_t stride, const cairo_matrix_t& toDevice, Keep&& keep)
{
    double keptX = 0, keptY = 0;
    for (uint64_t next = 0;; next += stride)
    {
        const uint32_t i = static_cast<uint32_t>(std::min<uint64_t>(next, count - 1));
        double x = points[i].x;
        double y = points[i].y;
        cairo_matrix_transform_point(&toDevice, &x, &y);
        if (i == 0 || i + 1 == count || (x - keptX) * (x - keptX) + (y - keptY) * (y - keptY) >= 0.25)
        {
            keptX = x;
            keptY = y;
            if (!keep(i, YGSRoundHalfUp(x), YGSRoundHalfUp(y)))
                return false;
        }
        if (i + 1 == count)
            return true;
    }
}

// Every kept point as one run, while the line stays within the plain
// limits; false once it does not.
bool PlanPlain(const YOSPOINT* points, uint32_t count, const cairo_matrix_t& toDevice, const Pen& pen,
               const YGSLineLimits& limits, YGSLinePlan* plan)
{
    std::vector<double>& out = plan->points;
    double work = 0;
    const bool whole = Walk(points, count, 1, toDevice, [&](uint32_t, double x, double y) {
        if (!out.empty())
            work += SegmentWork(pen, out[out.size() - 2], out.back(), x, y);
        out.push_back(x);
        out.push_back(y);
        return out.size() / 2 <= limits.plainPoints && work <= limits.plainWork;
    });
    if (!whole)
        return false;
    plan->runs.assign(1, static_cast<uint32_t>(out.size() / 2));
    plan->segments = out.size() / 2 - 1;
    plan->work = work;
    return true;
}

// The simplified line at `stride`: segments between the same two pixels
// once, none that the clip hides, the rest as runs. False, with the share
// of the points walked, once it passes the limits; the last stride (only
// the ends) is always taken.
bool PlanSimplified(const YOSPOINT* points, uint32_t count, uint64_t stride, const cairo_matrix_t& toDevice,
                    const Pen& pen, const YGSDeviceBox& clip, const YGSLineLimits& limits, SegmentSet& drawn,
                    YGSLinePlan* plan, double* walked)
{
    plan->points.clear();
    plan->runs.clear();
    plan->starts.clear();
    plan->segments = 0;
    plan->work = 0;
    drawn.Reset(limits.maxSegments);
    double along = 0;
    const bool last = stride >= count - 1u;
    const double margin = pen.width / 2 + 1;
    bool started = false, moved = false, open = false;
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    const bool whole = Walk(points, count, stride, toDevice, [&](uint32_t i, double x, double y) {
        if (!started)
        {
            started = true;
            firstX = lastX = x;
            firstY = lastY = y;
            return true;
        }
        if (x == lastX && y == lastY)
            return true;
        moved = true;
        const double length = std::hypot(x - lastX, y - lastY);
        if (!Meets(clip, margin, lastX, lastY, x, y) || !drawn.Insert(SegmentKey(lastX, lastY, x, y)))
            open = false;
        else
        {
            if (!open)
            {
                plan->points.push_back(lastX);
                plan->points.push_back(lastY);
                plan->runs.push_back(1);
                plan->starts.push_back(along);
                open = true;
            }
            plan->points.push_back(x);
            plan->points.push_back(y);
            ++plan->runs.back();
            ++plan->segments;
            plan->work += SegmentWork(pen, lastX, lastY, x, y);
        }
        if (std::isfinite(length))
            along += length;
        lastX = x;
        lastY = y;
        if (!last && (plan->segments > limits.maxSegments || plan->work > limits.maxWork))
        {
            *walked = double(i + 1) / count;
            return false;
        }
        return true;
    });
    if (!whole)
        return false;
    // Every kept point on one pixel: the dot the plain form would show.
    if (!moved && Meets(clip, margin, firstX, firstY, firstX, firstY))
    {
        plan->points.assign({firstX, firstY});
        plan->runs.assign(1, 1);
        plan->starts.assign(1, 0);
    }
    return true;
}
} // namespace

double YGSRoundHalfUp(double value)
{
    const double floor = std::floor(value);
    return value >= floor + 0.5 ? floor + 1.0 : floor;
}

YGSLineLimits YGSLineLimitsFor(double deviceArea)
{
    YGSLineLimits limits;
    const double twice = std::isfinite(deviceArea) ? 2 * deviceArea : limits.maxWork;
    limits.maxWork = std::max(double(1 << 18), std::min(limits.maxWork, twice));
    limits.plainWork = std::min(limits.plainWork, limits.maxWork);
    return limits;
}

void YGSPlanLine(const YOSPOINT* points, uint32_t count, const cairo_matrix_t& toDevice, double deviceWidth,
                 const YGSDeviceBox& clip, const YGSLineLimits& limits, YGSLinePlan* plan)
{
    plan->points.clear();
    plan->runs.clear();
    plan->starts.clear();
    plan->simplified = false;
    plan->stride = 1;
    plan->segments = 0;
    plan->work = 0;
    if (points == nullptr || count == 0)
        return;
    const double diagonal = std::hypot(clip.right - clip.left, clip.bottom - clip.top);
    Pen pen;
    pen.diagonal = std::isfinite(diagonal) ? diagonal : 1e9;
    pen.width = std::min(std::isfinite(deviceWidth) ? std::max(1.0, deviceWidth) : 1.0, pen.diagonal + 1);
    pen.diagonal += 2 * pen.width;
    if (PlanPlain(points, count, toDevice, pen, limits, plan))
        return;
    plan->simplified = true;
    static YDK_PLUGIN_THREAD_LOCAL SegmentSet drawn;
    uint64_t stride = 1;
    for (;;)
    {
        double walked = 1;
        if (PlanSimplified(points, count, stride, toDevice, pen, clip, limits, drawn, plan, &walked))
            break;
        // What the whole line would cost at this stride, from the share
        // walked before it passed the limits, sets the next one.
        const double over = std::max(double(plan->segments) / limits.maxSegments, plan->work / limits.maxWork);
        const double factor = std::ceil(1.25 * over / std::max(walked, 1e-9));
        stride = std::min<uint64_t>(count - 1u, stride * uint64_t(std::max(2.0, std::min(factor, 1e9))));
    }
    drawn.Release();
    plan->stride = static_cast<uint32_t>(stride);
}

void YGSNoteStrokedSegments(uint64_t segments)
{
    t_stroked += segments;
}

uint64_t YGSStrokedSegments()
{
    return t_stroked;
}
