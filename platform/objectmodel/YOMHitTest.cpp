// Hit testing model objects at a page point under a view transform, their
// handles, and the views' registries of draw flags and hit kinds.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "YDKGlobals.h"
#include "YOMDrawing.h"
#include "YOMObjectFactoryImpl.h"
#include "YOMObjectImpl.h"

namespace
{
// Device pixels within which a point touches a line, outline or handle.
constexpr double kTolerance = 4.0;
// How far the rotation handle stands beyond the first edge, in device pixels.
constexpr double kRotationReach = 20.0;

bool HitHasFill(uint32_t color) { return color != YOM_COLOR_NONE && color != 0; }

double SegmentDistance(double px, double py, const YOSPOINT& a, const YOSPOINT& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double length = dx * dx + dy * dy;
    double t = length > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / length : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Closer than `reach` to the polyline (closed: back to the first point).
bool NearPolyline(double px, double py, const YOSPOINT* points, uint32_t count, bool closed, double reach)
{
    if (points == nullptr || count == 0)
        return false;
    if (count == 1)
        return std::hypot(px - points[0].x, py - points[0].y) <= reach;
    for (uint32_t i = 1; i < count; ++i)
        if (SegmentDistance(px, py, points[i - 1], points[i]) <= reach)
            return true;
    return closed && SegmentDistance(px, py, points[count - 1], points[0]) <= reach;
}

// Even-odd, as polygons fill.
bool InsidePolygon(double px, double py, const YOSPOINT* points, uint32_t count)
{
    bool inside = false;
    for (uint32_t i = 0, j = count - 1; i < count; j = i++)
    {
        const YOSPOINT& a = points[i];
        const YOSPOINT& b = points[j];
        if ((a.y > py) != (b.y > py) && px < (double(b.x) - a.x) * (py - a.y) / (double(b.y) - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The view: page (or frame) units to device pixels, and the tolerance in
// the page units.
struct View
{
    YOMAffine toDevice;
    double tolerance;
};

// Whether the point, in the node's unrotated frame, touches what it draws;
// with `area`, the inside of a closed shape counts as if it were filled.
bool TouchesShape(YOMNode* node, double x, double y, double tolerance, bool area)
{
    const YOMBox box = node->Box();
    const double left = std::min(box.first.x, box.second.x), right = std::max(box.first.x, box.second.x);
    const double top = std::min(box.first.y, box.second.y), bottom = std::max(box.first.y, box.second.y);
    const double reach = node->GetLineWidth() / 2.0 + tolerance;
    const bool filled = area || HitHasFill(node->GetFillColor());
    switch (node->GetType())
    {
    case YOM_OBJECT_LINE: {
        const YOSPOINT ends[] = {box.first, box.second};
        return NearPolyline(x, y, ends, 2, false, reach);
    }
    case YOM_OBJECT_STROKE:
        return NearPolyline(x, y, node->GetPoints(), node->GetPointCount(), false, reach);
    case YOM_OBJECT_POLYGON:
        if (filled && node->GetPointCount() >= 3 && InsidePolygon(x, y, node->GetPoints(), node->GetPointCount()))
            return true;
        return NearPolyline(x, y, node->GetPoints(), node->GetPointCount(), true, reach);
    case YOM_OBJECT_RECTANGLE: {
        const bool outside = x < left - reach || x > right + reach || y < top - reach || y > bottom + reach;
        if (outside)
            return false;
        if (filled)
            return true;
        const bool inner = x > left + reach && x < right - reach && y > top + reach && y < bottom - reach;
        return !inner;
    }
    case YOM_OBJECT_ELLIPSE: {
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        const double rx = (right - left) / 2, ry = (bottom - top) / 2;
        const double dx = x - cx, dy = y - cy;
        // The distance from the outline, approximated along the ray from
        // the centre (exact for circles).
        const double along = std::hypot(dx, dy);
        double edge = std::min(rx, ry);
        if (along > 0 && rx > 0 && ry > 0)
            edge = 1.0 / std::sqrt((dx * dx) / (along * along * rx * rx) + (dy * dy) / (along * along * ry * ry));
        if (filled && along <= edge)
            return true;
        return std::fabs(along - edge) <= reach;
    }
    case YOM_OBJECT_TEXT:
    case YOM_OBJECT_IMAGE:
    case YOM_OBJECT_MULTIMEDIA:
        return x >= left && x <= right && y >= top && y <= bottom;
    default:
        return false;
    }
}

// The handles in the node's parent frame; `toDevice` maps that frame to
// device pixels and sets the rotation handle's reach.
bool HandlePointsIn(YOMNode* node, const YOMAffine& toDevice, YOSPOINT* points)
{
    const YOMBox box = node->Box();
    if (!toDevice.Invertible() || !std::isfinite(box.first.x) || !std::isfinite(box.first.y) ||
        !std::isfinite(box.second.x) || !std::isfinite(box.second.y) || !std::isfinite(box.angle))
        return false;
    const double x1 = box.first.x, y1 = box.first.y, x2 = box.second.x, y2 = box.second.y;
    const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    const double corners[8][2] = {{x1, y1}, {mx, y1}, {x2, y1}, {x2, my}, {x2, y2}, {mx, y2}, {x1, y2}, {x1, my}};
    const YOMAffine turn = YOMObjectRotation(node);
    for (uint32_t i = 0; i < 8; ++i)
        points[i] = turn.Map(corners[i][0], corners[i][1]);
    // Beyond the first edge's middle, away from the centre; a box without
    // height takes the object's up.
    const YOSPOINT centre = turn.Map(mx, my);
    const YOSPOINT dc = toDevice.Map(centre.x, centre.y);
    const YOSPOINT dm = toDevice.Map(points[1].x, points[1].y);
    double dx = dm.x - dc.x, dy = dm.y - dc.y;
    if (std::hypot(dx, dy) < 1e-6)
    {
        const YOSPOINT up = (toDevice * turn).MapVector(0, y2 >= y1 ? -1 : 1);
        dx = up.x;
        dy = up.y;
    }
    const double length = std::hypot(dx, dy);
    if (!(length > 0))
        return false;
    points[8] = toDevice.Inverse().Map(dm.x + dx / length * kRotationReach, dm.y + dy / length * kRotationReach);
    return true;
}

class HitTester
{
public:
    HitTester(const View& view, uint32_t mode, YOSTransform* transform, YOMDocumentImpl* document, float x, float y)
        : m_view(view), m_nMode(mode), m_pTransform(transform), m_pDocument(document), m_x(x), m_y(y)
    {
    }

    // The code of a node at the point, given in the node's parent frame
    // (`frame` maps that frame to device pixels); containers answer the
    // child hit.
    uint32_t Node(YOMNode* node, double x, double y, const YOMAffine& frame);
    // The child code a container answers, with the index of the child hit
    // (or -1).
    uint32_t Children(YOMNode* node, double x, double y, const YOMAffine& frame, bool selectedOnly, int32_t* hit);
    // Lets the views replace the code of an object.
    uint32_t Ask(YOMNode* node, uint32_t code);

private:
    uint32_t Handles(YOMNode* node, const YOMAffine& frame);

    View m_view;
    uint32_t m_nMode;
    YOSTransform* m_pTransform;
    YOMDocumentImpl* m_pDocument;
    float m_x, m_y;
};

uint32_t HitTester::Ask(YOMNode* node, uint32_t code)
{
    if (m_pDocument == nullptr || !m_pDocument->HasListeners())
        return code;
    YOM_HIT_TEST_EVENT_RECORD record{};
    record.x = m_x;
    record.y = m_y;
    record.pass = YOM_DRAW_PASS_OBJECT;
    record.code = &code;
    m_pDocument->CastView(YOM_EVENT_OBJECT_HIT_TEST, node->AsObject(), m_pTransform, m_nMode, &record.event,
                          sizeof(record));
    return code;
}

uint32_t HitTester::Handles(YOMNode* node, const YOMAffine& frame)
{
    YOSPOINT points[YOM_HANDLE_COUNT];
    if (!node->IsSelected() || !HandlePointsIn(node, frame, points))
        return YOM_HIT_NONE;
    const YOSPOINT probe = m_view.toDevice.Map(m_x, m_y);
    // The rotation handle first: on a small object it comes near the others.
    static const uint32_t order[] = {8, 0, 1, 2, 3, 4, 5, 6, 7};
    for (uint32_t i : order)
    {
        const YOSPOINT device = frame.Map(points[i].x, points[i].y);
        if (std::fabs(device.x - probe.x) <= kTolerance && std::fabs(device.y - probe.y) <= kTolerance)
            return YOMMakeHitCode(YOM_HIT_HANDLE, i == 8 ? YOM_HANDLE_ROTATION : i, YOM_HIT_CONTAINER);
    }
    return YOM_HIT_NONE;
}

uint32_t HitTester::Node(YOMNode* node, double x, double y, const YOMAffine& frame)
{
    if (!node->IsVisible())
        return YOM_HIT_NONE;
    const uint32_t handle = Handles(node, frame);
    if (handle != YOM_HIT_NONE)
        return handle;
    const uint32_t kind = node->GetType();
    if (kind == YOM_OBJECT_GROUP || kind == YOM_OBJECT_LAYER || kind == YOM_OBJECT_PAGE)
    {
        int32_t index = -1;
        return Children(node, x, y, frame, false, &index);
    }
    // Cheap refusal outside the ink's box before the exact test.
    const YOSRECT bounds = node->GetBoundingRect();
    const double tolerance = m_view.tolerance;
    if (x < bounds.left - tolerance || x > bounds.right + tolerance || y < bounds.top - tolerance ||
        y > bounds.bottom + tolerance)
        return YOM_HIT_NONE;
    const YOSPOINT local = YOMObjectRotation(node).Inverse().Map(x, y);
    return TouchesShape(node, local.x, local.y, tolerance, m_nMode == YOM_HIT_MODE_AREA)
               ? YOMMakeHitCode(YOM_HIT_INSIDE, 0, YOM_HIT_CONTAINER)
               : YOM_HIT_NONE;
}

uint32_t HitTester::Children(YOMNode* node, double x, double y, const YOMAffine& frame, bool selectedOnly, int32_t* hit)
{
    *hit = -1;
    const std::vector<YOMNode*>* children = node->Children();
    if (children == nullptr)
        return YOM_HIT_NONE;
    YOMAffine inner = frame;
    double cx = x, cy = y;
    if (node->GetType() == YOM_OBJECT_GROUP)
    {
        const YOMAffine group = YOMGroupFrame(node);
        inner = frame * group;
        const YOSPOINT local = group.Inverse().Map(x, y);
        cx = local.x;
        cy = local.y;
    }
    for (size_t i = children->size(); i-- > 0;)
    {
        YOMNode* child = (*children)[i];
        if (!child->IsVisible() || (selectedOnly && !child->IsSelected()))
            continue;
        const uint32_t code = Ask(child, Node(child, cx, cy, inner));
        if (YOMHitKind(code) != YOM_HIT_NONE)
        {
            *hit = int32_t(i);
            return (code & 0xFFFF) | (uint32_t(std::min<size_t>(i, YOM_HIT_CHILD_BY_POINT)) << 16);
        }
    }
    return YOM_HIT_NONE;
}

// The view of a hit test at a node: false (logged) for bad input.
bool MakeView(YOMNode* node, float x, float y, YOSTransform* transform, View* view, YOSPOINT* local, YOMAffine* frame)
{
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"Hit test of object %u at a point that is not finite", node->GetId());
        return false;
    }
    view->toDevice = YOMAffine::Of(transform);
    if (!view->toDevice.Invertible())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"Hit test of object %u under a transform that cannot be inverted",
                node->GetId());
        return false;
    }
    view->tolerance = kTolerance / std::sqrt(std::fabs(view->toDevice.Determinant()));
    const YOMAffine parent = YOMParentFrame(node);
    *frame = view->toDevice * parent;
    *local = parent.Inverse().Map(x, y);
    return true;
}

// Holds the document's lock while a hit test reads it.
class ReadLock
{
public:
    explicit ReadLock(YOMNode* node) : m_pDocument(node->FindDocument())
    {
        if (m_pDocument != nullptr)
            m_pDocument->Lock();
    }
    ~ReadLock()
    {
        if (m_pDocument != nullptr)
            m_pDocument->Unlock();
    }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    YOMDocumentImpl* Document() const { return m_pDocument; }

private:
    YOMDocumentImpl* m_pDocument;
};
} // namespace

uint32_t YOMHitTestNode(YOMNode* node, float x, float y, uint32_t mode, YOSTransform* transform)
{
    ReadLock lock(node);
    View view{};
    YOSPOINT local{};
    YOMAffine frame;
    if (!MakeView(node, x, y, transform, &view, &local, &frame))
        return YOM_HIT_NONE;
    HitTester tester(view, mode, transform, lock.Document(), x, y);
    const uint32_t kind = node->GetType();
    if (kind == YOM_OBJECT_DOCUMENT)
    {
        YOMNode* page = node->ActiveNode();
        return page != nullptr ? tester.Node(page, local.x, local.y, frame) : YOM_HIT_NONE;
    }
    const uint32_t code = tester.Node(node, local.x, local.y, frame);
    // Containers asked about the child hit already; the code of an object,
    // or a container's own handle, is asked here.
    const bool container = kind == YOM_OBJECT_GROUP || kind == YOM_OBJECT_LAYER || kind == YOM_OBJECT_PAGE;
    if (container && (code == YOM_HIT_NONE || YOMHitChild(code) != YOM_HIT_CONTAINER))
        return code;
    return tester.Ask(node, code);
}

YOSBOOL YOMObjectAtPoint(YOMNode* node, float x, float y, uint32_t mode, YOSTransform* transform, bool selectedOnly,
                         YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    ReadLock lock(node);
    View view{};
    YOSPOINT local{};
    YOMAffine frame;
    if (!MakeView(node, x, y, transform, &view, &local, &frame))
        return 0;
    HitTester tester(view, mode, transform, lock.Document(), x, y);
    YOMNode* container = node->GetType() == YOM_OBJECT_DOCUMENT ? node->ActiveNode() : node;
    if (container == nullptr || !container->IsContainer())
        return 0;
    int32_t index = -1;
    tester.Children(container, local.x, local.y, frame, selectedOnly, &index);
    if (index < 0)
        return 0;
    return container->GetChild(uint32_t(index), out);
}

YOSBOOL YOMHandlePoints(YOMNode* node, YOSTransform* transform, YOSPOINT* points)
{
    if (points == nullptr)
        return 0;
    ReadLock lock(node);
    // In page units: through the groups above the object.
    const YOMAffine parent = YOMParentFrame(node);
    if (!HandlePointsIn(node, YOMAffine::Of(transform) * parent, points))
        return 0;
    for (uint32_t i = 0; i < YOM_HANDLE_COUNT; ++i)
        points[i] = parent.Map(points[i].x, points[i].y);
    return 1;
}

// ---- registries

namespace
{
struct GuidLess
{
    bool operator()(const YOSGUID& a, const YOSGUID& b) const { return std::memcmp(&a, &b, sizeof(a)) < 0; }
};

class Registry
{
public:
    Registry(const wchar_t* name, uint32_t limit) : m_name(name), m_nLimit(limit) {}
    // The value of the id: the one it got before, else the next of `count`.
    template <class Value> uint32_t Register(const YOSGUID* id, Value value)
    {
        if (id == nullptr)
            return 0;
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_values.find(*id);
        if (found != m_values.end())
            return found->second;
        if (m_values.size() >= m_nLimit)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"No %ls left: all %u are registered", m_name, m_nLimit);
            return 0;
        }
        const uint32_t next = value(uint32_t(m_values.size()));
        m_values.emplace(*id, next);
        return next;
    }

private:
    const wchar_t* m_name;
    const uint32_t m_nLimit;
    std::mutex m_lock;
    std::map<YOSGUID, uint32_t, GuidLess> m_values;
};

Registry& DrawFlags()
{
    static Registry registry(L"draw flags", 8);
    return registry;
}
Registry& HitKinds()
{
    static Registry registry(L"hit kinds", 32);
    return registry;
}
} // namespace

uint32_t YOMRegisterDrawFlag(const YOSGUID* id)
{
    // Below these bits lie the views' own (0x8000, 0x10000).
    return DrawFlags().Register(id, [](uint32_t n) { return 0x00100000u << n; });
}

uint32_t YOMRegisterHitKind(const YOSGUID* id)
{
    // 0, 1 and 2 are none, inside and handle.
    return HitKinds().Register(id, [](uint32_t n) { return n + 3; });
}

uint32_t YOMObjectFactoryImpl::RegisterDrawFlag(const YOSGUID* id) { return YOMRegisterDrawFlag(id); }

uint32_t YOMObjectFactoryImpl::RegisterHitKind(const YOSGUID* id) { return YOMRegisterHitKind(id); }
