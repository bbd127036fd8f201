/*
 * Answers point tests, bounds and comparisons for rectangles, ellipses, polygons and unions of
 * shapes. A point is first checked against the transformed bounds, then taken back through the
 * inverse transform and given to the kind's local test. Bounds are worked out on demand and
 * cached, so whatever changes the geometry or the transform must invalidate them. A complex shape
 * owns copies of its members and puts its questions to them, each member applying its own
 * transform. Comparison looks at the transforms first and at the kind's data only when those are
 * equal.
 */
#include "YOSShapeImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
inline bool YOSShapeCoordinatesClose(float a, float b)
{
    // The limit itself is excluded: 1.0 and 1.00005 are close, 1.0 and 1.0002 are not. NaN is
    // close to nothing, itself included, so callers fall through to their byte comparison, which
    // still finds identical bytes equal.
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) < YOS_GEOMETRY_COMPARE_TOLERANCE;
}

// True when every coordinate of the two point runs is close.
bool YOSShapePointsClose(const YOSPOINT* a, const YOSPOINT* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (!YOSShapeCoordinatesClose(a[i].x, b[i].x) || !YOSShapeCoordinatesClose(a[i].y, b[i].y))
            return false;
    }
    return true;
}

// Grows `box` to hold `other`.
inline void YOSShapeGrow(YOSRECT& box, const YOSRECT& other)
{
    box.left = std::min(box.left, other.left);
    box.top = std::min(box.top, other.top);
    box.right = std::max(box.right, other.right);
    box.bottom = std::max(box.bottom, other.bottom);
}

// The smallest rectangle holding the points; all zero without points.
YOSRECT YOSShapePointBounds(const YOSPOINT* points, size_t count)
{
    if (count == 0)
        return YOSRECT{0.0f, 0.0f, 0.0f, 0.0f};
    // Starts from the first point rather than from zero, which would pull the origin into the box:
    // (5,5) and (7,9) give 5, 5, 7, 9.
    YOSRECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (size_t i = 1; i < count; ++i)
        YOSShapeGrow(box, YOSRECT{points[i].x, points[i].y, points[i].x, points[i].y});
    return box;
}

// Copies of the shapes among `source`'s elements, in order, in a new array.
YOSArrayImpl* YOSShapeCopyMembers(YOSArray* source)
{
    YOSArrayImpl* members = new YOSArrayImpl();
    const uint32_t count = source != nullptr ? source->GetCount() : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        YOSInterface* element = nullptr;
        if (!source->GetAt(i, &element) || element == nullptr)
            continue;
        // Only shapes can be members; anything else would be tested as one.
        YOSShape* shape = nullptr;
        if (!element->QueryInterface(IID_YOSShape, reinterpret_cast<void**>(&shape)))
            continue;
        YOSShape* copy = YOSCloneAs<YOSShape>(shape);
        // Gives back the reference that QueryInterface handed out; the clone no longer needs the
        // source shape.
        shape->Release();
        if (copy != nullptr)
        {
            members->Add(copy);
            // The array holds its own reference after Add, so the one from cloning is dropped
            // here.
            copy->Release();
        }
    }
    return members;
}

// Compares `mine` null-safely with the copy that `fetch` hands out.
template <class T, class Fetch> int32_t YOSShapeCompareWithCopy(YOSObject* mine, Fetch fetch)
{
    // Starts null so that a fetch that hands nothing out is compared as a missing object.
    T* theirs = nullptr;
    fetch(&theirs);
    const int32_t result = YOSCompareObjects(mine, theirs);
    YOSSafeRelease(theirs);
    return result;
}

inline YOSShape* YOSShapeMember(YOSInterface* element)
{
    // Members are stored as YOSShape pointers (YOSShapeCopyMembers).
    return static_cast<YOSShape*>(element);
}
} // namespace

// ---- the common core ----

YOSShapeCoreImpl::YOSShapeCoreImpl(YOSTransform* transform) : m_pTransform(YOSCloneAs<YOSTransform>(transform)) {}

YOSShapeCoreImpl::~YOSShapeCoreImpl()
{
    YOSSafeRelease(m_pTransform);
}

// The reference points at the cache itself, so its contents change when the bounds are next
// recomputed.
const YOSRECT& YOSShapeCoreImpl::_Bounds()
{
    if (!m_bBoundsValid)
    {
        m_bBoundsValid = true;
        GetLocalBounds(m_bounds);
        if (m_pTransform != nullptr)
        {
            const YOSRECT& b = m_bounds;
            // All four corners are needed because a turned box has its extremes at any of them.
            // The box 0, 0, 10, 10 turned by 45 degrees spans about -7.07 to 7.07 across and 0 to
            // 14.14 down; two opposite corners alone would give it no width. For an ellipse or
            // polygon the result may be larger than the shape, which is enough for a quick
            // rejection.
            YOSPOINT corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
            m_pTransform->TransformPoints(corners, 4);
            m_bounds = YOSShapePointBounds(corners, 4);
        }
    }
    return m_bounds;
}

YOSBOOL YOSShapeCoreImpl::_ContainsPoint(float x, float y)
{
    const YOSRECT& b = _Bounds();
    if (x < b.left || x > b.right || y < b.top || y > b.bottom)
        return 0;
    // The bounds are in transformed space but the local test is not, so only now is a copy of the
    // point taken back.
    YOSPOINT p{x, y};
    if (m_pTransform != nullptr)
        m_pTransform->InverseTransformPoint(p);
    return ContainsLocalPoint(p.x, p.y);
}

void YOSShapeCoreImpl::_SetTransform(YOSTransform* transform)
{
    // An identity is stored as no transform at all, after which GetTransform answers 0. The
    // constructor differs: it keeps a copy of an identity it is given.
    YOSTransform* copy = nullptr;
    if (transform != nullptr && !transform->IsIdentity())
        copy = YOSCloneAs<YOSTransform>(transform);
    YOSSafeRelease(m_pTransform);
    m_pTransform = copy;
    m_bBoundsValid = false;
}

// The caller receives a copy to release. Changing it does not move the shape until it is given
// back through SetTransform.
YOSBOOL YOSShapeCoreImpl::_GetTransform(YOSTransform** out)
{
    *out = YOSCloneAs<YOSTransform>(m_pTransform);
    return *out != nullptr ? 1 : 0;
}

int32_t YOSShapeCoreImpl::_CompareTransforms(YOSShape* other)
{
    return YOSShapeCompareWithCopy<YOSTransform>(m_pTransform,
                                                 [other](YOSTransform** out) { other->GetTransform(out); });
}

// ---- rectangle and ellipse ----

template <class Kind, uint32_t ShapeType> int32_t YOSBoxShapeImplBase<Kind, ShapeType>::_CompareKind(Kind* other)
{
    const YOSRECT theirs = other->GetRect();
    const YOSRECT& mine = m_rect;
    if (YOSShapeCoordinatesClose(mine.left, theirs.left) && YOSShapeCoordinatesClose(mine.top, theirs.top) &&
        YOSShapeCoordinatesClose(mine.right, theirs.right) && YOSShapeCoordinatesClose(mine.bottom, theirs.bottom))
        return 0;
    // Gives an order by bytes, not by numeric size; callers can rely on zero meaning equal, not on
    // the sign meaning smaller or larger.
    return std::memcmp(&m_rect, &theirs, sizeof(YOSRECT));
}

// The body of _CompareKind is in this source file only, so both instantiations must be made here
// for other users of the header to link.
template class YOSBoxShapeImplBase<YOSRectShape, YOS_SHAPE_RECTANGLE>;
template class YOSBoxShapeImplBase<YOSEllipticShape, YOS_SHAPE_ELLIPSE>;

YOSBOOL YOSRectShapeImpl::Clone(YOSObject** out)
{
    *out = new YOSRectShapeImpl(m_rect, _Transform());
    return 1;
}

YOSBOOL YOSRectShapeImpl::ContainsLocalPoint(float x, float y)
{
    // All four edges belong to the rectangle, unlike the polygon test, which leaves some edges
    // out.
    return (m_rect.left <= x && x <= m_rect.right && m_rect.top <= y && y <= m_rect.bottom) ? 1 : 0;
}

YOSBOOL YOSEllipticShapeImpl::Clone(YOSObject** out)
{
    *out = new YOSEllipticShapeImpl(m_rect, _Transform());
    return 1;
}

YOSBOOL YOSEllipticShapeImpl::ContainsLocalPoint(float x, float y)
{
    const float rx = (m_rect.right - m_rect.left) * 0.5f;
    const float ry = (m_rect.bottom - m_rect.top) * 0.5f;
    // A zero radius contains nothing (the ratio below would not be a number).
    if (rx == 0.0f || ry == 0.0f)
        return 0;
    // Distances from the centre are measured in radii. For the box 0, 0, 10, 4 the centre is (5,2)
    // and the radii are 5 and 2: (8,3) gives 9/25 + 1/4 = 0.61 and is inside, (9,4) gives 16/25 +
    // 1 = 1.64 and is outside.
    const float dx = x - (m_rect.left + rx);
    const float dy = y - (m_rect.top + ry);
    return (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0f) ? 1 : 0;
}

// ---- polygon ----

YOSPolygonShapeImpl::YOSPolygonShapeImpl(const YOSPOINT* points, uint32_t count, YOSTransform* transform)
    : YOSShapeImplBase(transform)
{
    SetPoints(points, count);
}

YOSBOOL YOSPolygonShapeImpl::Clone(YOSObject** out)
{
    *out = new YOSPolygonShapeImpl(m_points.data(), static_cast<uint32_t>(m_points.size()), _Transform());
    return 1;
}

void YOSPolygonShapeImpl::SetPoints(const YOSPOINT* points, uint32_t count)
{
    if (points != nullptr && count > 0)
        m_points.assign(points, points + count);
    else
        m_points.clear();
    m_points.shrink_to_fit();
    _InvalidateBounds();
}

// `end` is an index one past the last point wanted, not a count. With five points, first 1 and end
// 4 copy points 1 to 3 and return 3. A null buffer asks for the total and ignores the range.
uint32_t YOSPolygonShapeImpl::GetPoints(YOSPOINT* buffer, uint32_t end, uint32_t first)
{
    const uint32_t count = static_cast<uint32_t>(m_points.size());
    if (buffer == nullptr)
        return count;
    if (first >= count)
        return 0;
    const uint32_t stop = std::min(end, count);
    if (stop <= first)
        return 0;
    std::copy(m_points.begin() + first, m_points.begin() + stop, buffer);
    return stop - first;
}

YOSBOOL YOSPolygonShapeImpl::ContainsLocalPoint(float x, float y)
{
    // Even-odd rule: count the edges a ray to the right of the point crosses.
    const size_t n = m_points.size();
    bool inside = false;
    // j trails i by one and starts at the last point, which closes the outline. Without points n -
    // 1 wraps around, but the loop ends before j is used.
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const YOSPOINT& pi = m_points[i];
        const YOSPOINT& pj = m_points[j];
        // Each edge includes its lower y and excludes its higher one, so a vertex shared by two
        // edges is not counted twice, and a horizontal edge never reaches the division by zero. In
        // the square from (0,0) to (10,10), (0,5) is inside and (10,5) is outside.
        if (((pi.y <= y && y < pj.y) || (pj.y <= y && y < pi.y)) &&
            pi.x + (pj.x - pi.x) * (y - pi.y) / (pj.y - pi.y) > x)
            inside = !inside;
    }
    return inside ? 1 : 0;
}

void YOSPolygonShapeImpl::GetLocalBounds(YOSRECT& out)
{
    out = YOSShapePointBounds(m_points.data(), m_points.size());
}

int32_t YOSPolygonShapeImpl::_CompareKind(YOSPolygonShape* other)
{
    // Both counts are 32-bit variables because their bytes are compared: on a little-endian
    // machine 256 sorts before 1, its first byte being 0.
    uint32_t mine = static_cast<uint32_t>(m_points.size());
    uint32_t count = other->GetPoints(nullptr, 0, 0);
    // Counts order by their bytes, as stored records always have.
    if (mine != count)
        return std::memcmp(&mine, &count, sizeof(uint32_t));
    if (mine == 0)
        return 0;
    std::vector<YOSPOINT> theirs(count);
    count = other->GetPoints(theirs.data(), count, 0);
    // The second call may copy fewer points than the first announced; the unfilled rest must not
    // be compared.
    if (count != mine)
        return std::memcmp(&mine, &count, sizeof(uint32_t));
    if (YOSShapePointsClose(m_points.data(), theirs.data(), mine))
        return 0;
    return std::memcmp(m_points.data(), theirs.data(), mine * sizeof(YOSPOINT));
}

// ---- complex ----

YOSComplexShapeImpl::YOSComplexShapeImpl(YOSArray* shapes, YOSTransform* transform)
    : YOSShapeImplBase(transform), m_pMembers(YOSShapeCopyMembers(shapes))
{
}

YOSComplexShapeImpl::~YOSComplexShapeImpl()
{
    // Never null: the constructor and SetShapes both store an array, even an empty one.
    m_pMembers->Release();
}

YOSBOOL YOSComplexShapeImpl::Clone(YOSObject** out)
{
    *out = new YOSComplexShapeImpl(m_pMembers, _Transform());
    return 1;
}

void YOSComplexShapeImpl::SetShapes(YOSArray* shapes)
{
    // Copy first: the array may hold this very shape.
    YOSArrayImpl* members = YOSShapeCopyMembers(shapes);
    m_pMembers->Release();
    m_pMembers = members;
    _InvalidateBounds();
}

// Hands out copies of the members, so editing them has no effect on this shape until SetShapes
// takes them back.
YOSBOOL YOSComplexShapeImpl::GetShapes(YOSArray** out)
{
    *out = YOSShapeCopyMembers(m_pMembers);
    return 1;
}

YOSBOOL YOSComplexShapeImpl::ContainsLocalPoint(float x, float y)
{
    for (YOSInterface* element : m_pMembers->Elements())
    {
        // The point is already in this shape's local space, and ContainsPoint takes it on through
        // the member's own transform; nested transforms add up this way. The first member that
        // holds it decides.
        if (YOSShapeMember(element)->ContainsPoint(x, y))
            return 1;
    }
    return 0;
}

void YOSComplexShapeImpl::GetLocalBounds(YOSRECT& out)
{
    const std::vector<YOSInterface*>& members = m_pMembers->Elements();
    if (members.empty())
    {
        out = YOSRECT{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    // Member bounds already include the member's transform. Starting from the first one keeps the
    // origin out of the union.
    out = YOSShapeMember(members[0])->GetBounds();
    for (size_t i = 1; i < members.size(); ++i)
        YOSShapeGrow(out, YOSShapeMember(members[i])->GetBounds());
}

int32_t YOSComplexShapeImpl::_CompareKind(YOSComplexShape* other)
{
    return YOSShapeCompareWithCopy<YOSArray>(m_pMembers, [other](YOSArray** out) { other->GetShapes(out); });
}
