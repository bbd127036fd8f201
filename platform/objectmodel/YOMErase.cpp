// Erasing along a path: the parts of strokes within the radius of the path
// are cut away and the runs left become strokes of their own.
#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"
#include "YOMInteractionImpl.h"
#include "YOMObjectImpl.h"

namespace
{
struct Box
{
    double left, top, right, bottom;
    bool Meets(const Box& o, double grow) const
    {
        return left - grow <= o.right && o.left <= right + grow && top - grow <= o.bottom && o.top <= bottom + grow;
    }
};

Box Around(const YOSPOINT* points, size_t count)
{
    Box box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (size_t i = 1; i < count; ++i)
    {
        box.left = std::min(box.left, double(points[i].x));
        box.top = std::min(box.top, double(points[i].y));
        box.right = std::max(box.right, double(points[i].x));
        box.bottom = std::max(box.bottom, double(points[i].y));
    }
    return box;
}

struct Vec
{
    double x, y;
};

double Distance(Vec p, Vec a, Vec b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Narrows [low, high] to the t where lo <= alpha + t beta <= hi; false
// when none is left.
bool Between(double alpha, double beta, double lo, double hi, double& low, double& high)
{
    if (beta == 0)
        return alpha >= lo && alpha <= hi;
    double t1 = (lo - alpha) / beta, t2 = (hi - alpha) / beta;
    if (t1 > t2)
        std::swap(t1, t2);
    low = std::max(low, t1);
    high = std::min(high, t2);
    return low <= high;
}

// The t of [0, 1] where a + t (b - a) lies within `radius` of the point q.
bool NearPoint(Vec a, Vec u, Vec q, double radius, double& low, double& high)
{
    const double px = a.x - q.x, py = a.y - q.y;
    const double A = u.x * u.x + u.y * u.y, B = 2 * (u.x * px + u.y * py), C = px * px + py * py - radius * radius;
    low = 0;
    high = 1;
    if (A == 0)
        return C <= 0;
    const double disc = B * B - 4 * A * C;
    if (disc < 0)
        return false;
    const double root = std::sqrt(disc);
    low = std::max(0.0, (-B - root) / (2 * A));
    high = std::min(1.0, (-B + root) / (2 * A));
    return low <= high;
}

// The part [low, high] of the segment a-b within `radius` of the segment
// c-d: the reach of a segment is its two end discs and the band between
// them, and the part is one interval (the distance along a-b is convex), so
// it runs from the least to the greatest of the three parts.
bool Within(Vec a, Vec b, Vec c, Vec d, double radius, double& low, double& high)
{
    const Vec u{b.x - a.x, b.y - a.y}, v{d.x - c.x, d.y - c.y};
    bool any = false;
    auto join = [&](double l, double h) {
        low = any ? std::min(low, l) : l;
        high = any ? std::max(high, h) : h;
        any = true;
    };
    double l = 0, h = 1;
    if (NearPoint(a, u, c, radius, l, h))
        join(l, h);
    if (NearPoint(a, u, d, radius, l, h))
        join(l, h);
    const double length2 = v.x * v.x + v.y * v.y;
    if (length2 > 0)
    {
        const double length = std::sqrt(length2);
        const Vec w{a.x - c.x, a.y - c.y};
        l = 0;
        h = 1;
        // Along c-d between its ends, and across it within the radius.
        if (Between((w.x * v.x + w.y * v.y) / length2, (u.x * v.x + u.y * v.y) / length2, 0, 1, l, h) &&
            Between(v.x * w.y - v.y * w.x, v.x * u.y - v.y * u.x, -radius * length, radius * length, l, h))
            join(l, h);
    }
    return any;
}

struct Sample
{
    YOSPOINT point;
    uint32_t time;
};

struct PathSegment
{
    Vec c, d;
    Box box;
};

// The runs of a stroke (points in its own frame) left after cutting along
// the path; false when nothing is cut.
bool Cut(const YOSPOINT* points, const uint32_t* times, uint32_t count, const std::vector<PathSegment>& path,
         double radius, std::vector<std::vector<Sample>>& runs)
{
    auto near = [&](Vec p) {
        for (const PathSegment& segment : path)
            if (Distance(p, segment.c, segment.d) <= radius)
                return true;
        return false;
    };
    if (count == 1)
        return near(Vec{points[0].x, points[0].y});
    // Exact at the ends, so that the points kept stay as they were.
    auto at = [&](uint32_t i, double u) {
        if (u <= 0.0)
            return Sample{points[i], times != nullptr ? times[i] : 0u};
        if (u >= 1.0)
            return Sample{points[i + 1], times != nullptr ? times[i + 1] : 0u};
        const YOSPOINT& a = points[i];
        const YOSPOINT& b = points[i + 1];
        const uint32_t time =
            times != nullptr ? uint32_t(std::llround(times[i] + u * (double(times[i + 1]) - times[i]))) : 0u;
        return Sample{YOSPOINT{float(a.x + u * (double(b.x) - a.x)), float(a.y + u * (double(b.y) - a.y))}, time};
    };
    std::vector<Sample> run;
    auto flush = [&]() {
        double length = 0;
        for (size_t i = 1; i < run.size(); ++i)
            length += std::hypot(double(run[i].point.x) - run[i - 1].point.x,
                                 double(run[i].point.y) - run[i - 1].point.y);
        if (run.size() >= 2 && length > 1e-3)
            runs.push_back(run);
        run.clear();
    };
    bool cut = false;
    std::vector<std::pair<double, double>> spans;
    for (uint32_t i = 0; i + 1 < count; ++i)
    {
        const Vec a{points[i].x, points[i].y}, b{points[i + 1].x, points[i + 1].y};
        const Box box = Around(points + i, 2);
        spans.clear();
        for (const PathSegment& segment : path)
        {
            double low = 0, high = 0;
            if (box.Meets(segment.box, radius) && Within(a, b, segment.c, segment.d, radius, low, high))
                spans.emplace_back(low, high);
        }
        std::sort(spans.begin(), spans.end());
        double pos = 0.0;
        for (const auto& span : spans)
        {
            if (span.second < pos)
                continue;
            if (span.first > pos)
            {
                if (run.empty())
                    run.push_back(at(i, pos));
                run.push_back(at(i, span.first));
            }
            flush();
            cut = true;
            pos = std::max(pos, span.second);
        }
        if (pos < 1.0)
        {
            if (run.empty())
                run.push_back(at(i, pos));
            run.push_back(at(i, 1.0));
        }
    }
    flush();
    return cut;
}

// A piece of the stroke: a copy with the run's points, its box around them,
// moved so that turning about the new box's centre puts every point where
// turning the old box put it.
YOMNode* Piece(YOMNode* stroke, const std::vector<Sample>& run, bool timed)
{
    std::vector<YOSPOINT> points;
    std::vector<uint32_t> times;
    for (const Sample& sample : run)
    {
        points.push_back(sample.point);
        times.push_back(sample.time);
    }
    const Box bounds = Around(points.data(), points.size());
    const YOMBox old = stroke->Box();
    const double radians = double(old.angle) * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(radians), sn = std::sin(radians);
    const double ux = (bounds.left + bounds.right) / 2 - (double(old.first.x) + old.second.x) / 2;
    const double uy = (bounds.top + bounds.bottom) / 2 - (double(old.first.y) + old.second.y) / 2;
    const double vx = old.angle != 0.0f ? (cs - 1) * ux - sn * uy : 0.0;
    const double vy = old.angle != 0.0f ? sn * ux + (cs - 1) * uy : 0.0;
    for (YOSPOINT& point : points)
        point = YOSPOINT{float(point.x + vx), float(point.y + vy)};
    YOMNode* piece = stroke->CloneNode(false);
    piece->InitGeometry(float(bounds.left + vx), float(bounds.top + vy), float(bounds.right + vx),
                        float(bounds.bottom + vy), old.angle);
    piece->SetPoints(points.data(), static_cast<uint32_t>(points.size()), timed ? times.data() : nullptr);
    return piece;
}
// The path's segments filed by the cells of a grid their boxes (grown by
// the radius) touch, so that a stroke meets only the segments near it.
class SegmentGrid
{
public:
    SegmentGrid(const std::vector<PathSegment>& segments, const Box& bounds, double radius)
        : m_bounds(bounds), m_stamps(segments.size(), 0)
    {
        const double width = bounds.right - bounds.left + 2 * radius, height = bounds.bottom - bounds.top + 2 * radius;
        m_cell = std::max({4 * radius, 16.0, std::sqrt(width * height / 65536.0)});
        m_columns = size_t(width / m_cell) + 1;
        m_rows = size_t(height / m_cell) + 1;
        m_cells.resize(m_columns * m_rows);
        for (size_t i = 0; i < segments.size(); ++i)
            Visit(segments[i].box, radius, [&](size_t cell) { m_cells[cell].push_back(uint32_t(i)); });
    }
    // The segments near the box, each once, in path order.
    void Near(const Box& box, double radius, std::vector<uint32_t>& out)
    {
        out.clear();
        ++m_stamp;
        Visit(box, radius, [&](size_t cell) {
            for (uint32_t i : m_cells[cell])
                if (m_stamps[i] != m_stamp)
                {
                    m_stamps[i] = m_stamp;
                    out.push_back(i);
                }
        });
        std::sort(out.begin(), out.end());
    }

private:
    template <class Each> void Visit(const Box& box, double radius, Each each) const
    {
        auto column = [&](double x) {
            return size_t(std::clamp((x - (m_bounds.left - radius)) / m_cell, 0.0, double(m_columns - 1)));
        };
        auto row = [&](double y) {
            return size_t(std::clamp((y - (m_bounds.top - radius)) / m_cell, 0.0, double(m_rows - 1)));
        };
        if (!box.Meets(m_bounds, radius))
            return;
        for (size_t r = row(box.top - radius), last = row(box.bottom + radius); r <= last; ++r)
            for (size_t c = column(box.left - radius), end = column(box.right + radius); c <= end; ++c)
                each(r * m_columns + c);
    }

    Box m_bounds;
    double m_cell = 16;
    size_t m_columns = 1, m_rows = 1;
    std::vector<std::vector<uint32_t>> m_cells;
    std::vector<uint32_t> m_stamps;
    uint32_t m_stamp = 0;
};
} // namespace

YOSBOOL YOMEraseAlong(YOMNode* node, const YOSPOINT* points, uint32_t count, float radius)
{
    bool valid = points != nullptr && count != 0 && std::isfinite(radius) && radius > 0.0f;
    for (uint32_t i = 0; valid && i < count; ++i)
        valid = std::isfinite(points[i].x) && std::isfinite(points[i].y);
    if (!valid)
    {
        YDK_LOG(YOS_LOG_STATUS, node->AsObject(), L"EraseAlong refused on object %u: no path or radius",
                node->GetId());
        return 0;
    }
    YOMNode* target = node->GetType() == YOM_OBJECT_PAGE ? node->ActiveNode() : node;
    if (target == nullptr || (target->GetType() != YOM_OBJECT_LAYER && target->GetType() != YOM_OBJECT_GROUP))
    {
        YDK_LOG(YOS_LOG_STATUS, node->AsObject(), L"EraseAlong refused on object %u of kind 0x%x: no strokes",
                node->GetId(), node->GetType());
        return 0;
    }
    if (target->IsReadOnly())
        return 0;
    YOMChange change(target);
    const std::vector<YOMNode*>& children = *target->Children();
    if (children.empty())
        return 1;
    // The path in the frame of the container's children.
    const YOMAffine toPage = YOMParentFrame(children.front());
    const YOMAffine fromPage = toPage.Inverse();
    std::vector<YOSPOINT> framed;
    for (uint32_t i = 0; i < count; ++i)
        framed.push_back(fromPage.Map(points[i].x, points[i].y));
    const Box pathBox = Around(framed.data(), framed.size());
    // A path of one point is one segment of no length.
    auto segments = [count](const std::vector<YOSPOINT>& along, std::vector<PathSegment>& out) {
        out.clear();
        for (size_t i = count > 1 ? 1 : 0; i < along.size(); ++i)
        {
            const YOSPOINT ends[] = {along[i > 0 ? i - 1 : 0], along[i]};
            out.push_back(PathSegment{Vec{ends[0].x, ends[0].y}, Vec{ends[1].x, ends[1].y}, Around(ends, 2)});
        }
    };
    std::vector<PathSegment> straight;
    segments(framed, straight);
    SegmentGrid grid(straight, pathBox, radius);
    std::vector<uint32_t> near;
    std::vector<PathSegment> path;
    std::vector<YOSPOINT> turned;
    std::vector<std::vector<Sample>> runs;
    // Last to first: replacing a stroke leaves the indices below it alone.
    for (size_t index = children.size(); index-- > 0;)
    {
        YOMNode* stroke = children[index];
        if (stroke->GetType() != YOM_OBJECT_STROKE || stroke->GetPointCount() == 0)
            continue;
        const YOSPOINT* own = stroke->GetPoints();
        const uint32_t pointCount = stroke->GetPointCount();
        const float angle = stroke->Box().angle;
        // Bounding boxes first: the stroke's points against the path's
        // segments near them.
        if (angle == 0.0f)
        {
            grid.Near(Around(own, pointCount), radius, near);
            if (near.empty())
                continue;
            path.clear();
            for (uint32_t i : near)
                path.push_back(straight[i]);
        }
        else
        {
            turned.clear();
            const YOMAffine unturn = YOMObjectRotation(stroke).Inverse();
            for (const YOSPOINT& point : framed)
                turned.push_back(unturn.Map(point.x, point.y));
            segments(turned, path);
        }
        if (angle != 0.0f && !Around(own, pointCount).Meets(Around(turned.data(), turned.size()), radius))
            continue;
        runs.clear();
        if (!Cut(own, stroke->GetTimes(), pointCount, path, radius, runs))
            continue;
        const bool timed = stroke->GetTimes() != nullptr;
        std::vector<YOMNode*> pieces;
        for (const std::vector<Sample>& run : runs)
            pieces.push_back(Piece(stroke, run, timed));
        target->RemoveChildAt(static_cast<uint32_t>(index));
        for (size_t k = 0; k < pieces.size(); ++k)
        {
            target->InsertChild(pieces[k]->AsObject(), static_cast<uint32_t>(index + k));
            pieces[k]->ReleaseNode();
        }
    }
    return 1;
}
