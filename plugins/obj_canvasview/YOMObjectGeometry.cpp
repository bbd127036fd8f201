/*
 * Computes transforms, bounds, selections and scroll rectangles for page objects and keeps no
 * state between calls. Geometry is read inside a YOMRestState, which pushes the rest state on an
 * animated object and pops it when the scope ends. The transform builders answer null when there
 * is nothing sensible to apply, so their result has to be tested. The list builders append to the
 * list they are given, so several calls can gather into one.
 */
#include "YOMObjectGeometry.h"

#include <cmath>
#include <unordered_set>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YOMPageObjects.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

// An object without the animation interface leaves m_animation null, and the destructor then pops
// nothing, so pushes and pops stay paired.
YOMRestState::YOMRestState(YOMObject* object)
{
    if (object != nullptr && object->QueryInterface(IID_YOMAnimation, m_animation.Receive()) && !m_animation.IsNull())
        m_animation->PushState(YOM_ANIMATION_STATE_REST);
}

YOMRestState::~YOMRestState()
{
    if (!m_animation.IsNull())
        m_animation->PopState();
}

YDKPtr<YOSTransform> CreateRotationAboutCenter(float x1, float y1, float x2, float y2, float angle)
{
    YDKPtr<YOSTransform> transform;
    if (std::fabs(angle) < YOM_GEOMETRY_TOLERANCE || g_oGeometryFactory.IsNull())
        return transform;
    const YOSPOINT centre = YDKGetRectCenter(x1, y1, x2, y2);
    g_oGeometryFactory->CreateRotationAt(angle, centre.x, centre.y, &transform);
    return transform;
}

// Source 100 x 50 into target 0, 0, 199, 199: the target counts as 200 x 200, the ratios are 2 and
// 4, so the scale is 2, left is 0 and top is (200 - 100) / 2 = 50.
YDKPtr<YOSTransform> FitRectPreservingAspect(float sx1, float sy1, float sx2, float sy2, float tl, float tt, float tr,
                                             float tb)
{
    YDKPtr<YOSTransform> transform;
    const double sw = static_cast<double>(sx2) - sx1;
    const double sh = static_cast<double>(sy2) - sy1;
    const double tw = static_cast<double>(tr) + 1.0 - tl;
    const double th = static_cast<double>(tb) + 1.0 - tt;
    // A degenerate source would scale by infinity.
    if (!(sw > 0.0) || !(sh > 0.0) || !std::isfinite(sw) || !std::isfinite(sh) || g_oGeometryFactory.IsNull())
        return transform;
    const double rx = tw / sw;
    const double ry = th / sh;
    double scale, left, top;
    // The smaller ratio wins, otherwise the source would stick out along the other axis. The floor
    // puts the centring offset on a whole number.
    if (ry > rx)
    {
        scale = rx;
        left = tl;
        top = std::floor(tt + (th - sh * scale) * 0.5);
    }
    else
    {
        scale = ry;
        top = tt;
        left = std::floor(tl + (tw - sw * scale) * 0.5);
    }
    // The scale with its translation replaced (Set... of a transform would
    // replace the whole matrix).
    const YOSMATRIX matrix{scale, 0.0, left, 0.0, scale, top};
    g_oGeometryFactory->CreateFromMatrix(matrix, &transform);
    return transform;
}

// Matches by id and walks the container, so the order of the collection has no effect. *out must
// be null or a list on entry; a list passed in gives true even when nothing matched.
bool GetSelectedChildrenInOrder(YOMObject* container, YOSCollection* objects, YOSList** out)
{
    if (out == nullptr)
        return false;
    if (container != nullptr && objects != nullptr)
    {
        std::unordered_set<uint32_t> ids;
        for (const YDKPtr<YOMObject>& object : YOMObjectsOf(objects))
            ids.insert(object->GetId());
        for (const YDKPtr<YOMObject>& child : YOMChildrenOf(container))
            if (ids.count(child->GetId()) != 0)
                YOMAppendTo(out, child);
    }
    return *out != nullptr;
}

// Nested stroke collections are flattened depth first; an empty one adds nothing.
bool CollectLeafObjects(YOMObject* object, YOSList** out)
{
    if (out == nullptr)
        return false;
    if (object != nullptr)
    {
        if (object->GetType() == YOM_OBJECT_STROKE_COLLECTION)
        {
            for (const YDKPtr<YOMObject>& child : YOMChildrenOf(object))
                CollectLeafObjects(child, out);
        }
        else
            YOMAppendTo(out, object);
    }
    return *out != nullptr;
}

YOSRECT GetObjectBounds(YOMObject* object)
{
    YOSRECT rect{0, 0, 0, 0};
    if (object == nullptr)
        return rect;
    // Has to be a named variable: a temporary would pop the state before GetBounds runs.
    YOMRestState rest(object);
    object->GetBounds(&rect.left, &rect.top, &rect.right, &rect.bottom, nullptr);
    return rect;
}

YOSRECT GetObjectsBounds(YOSCollection* objects)
{
    YOSRECT result{0, 0, 0, 0};
    bool first = true;
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(objects))
    {
        const YOSRECT rect = GetObjectBounds(object);
        // The first rectangle replaces the zero one, which would otherwise pull the origin into
        // the union.
        result = first ? rect : YDKUnionRect(result, rect);
        first = false;
    }
    return result;
}

// Compares the corner points and the angle as numbers, so angles of 0 and 360 differ.
bool HaveSameBounds(YOMObject* a, YOMObject* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    YOSPOINT a1{}, a2{}, b1{}, b2{};
    float angleA = 0.0f, angleB = 0.0f;
    {
        // The inner scope pops this state before the other object's is pushed, on the early return
        // too.
        YOMRestState rest(a);
        if (!a->GetGeometry(&a1, &a2, &angleA))
            return false;
    }
    {
        YOMRestState rest(b);
        if (!b->GetGeometry(&b1, &b2, &angleB))
            return false;
    }
    auto close = [](float x, float y) { return std::fabs(x - y) < YOM_GEOMETRY_TOLERANCE; };
    return close(a1.x, b1.x) && close(a1.y, b1.y) && close(a2.x, b2.x) && close(a2.y, b2.y) && close(angleA, angleB);
}

// Ranges 0 to 10 and 10 to 20 overlap, as 10 <= 10. Reversed corners need NormalizeRect first.
bool RectsOverlap(const YOSRECT& a, const YOSRECT& b)
{
    return std::max(a.left, b.left) <= std::min(a.right, b.right) &&
           std::max(a.top, b.top) <= std::min(a.bottom, b.bottom);
}

YOSRECT& NormalizeRect(YOSRECT& rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    return rect;
}

namespace
{
float ScrollPositionOf(YWSWindow* window, uint32_t kind)
{
    YDKPtr<YWSScrollBar> bar;
    if (!window->GetScrollBar(kind, &bar) || bar.IsNull() || !bar->IsVisible())
        return 0.0f;
    return bar->GetPosition();
}
} // namespace

// Bars at 100 and 40 with a client size of 800 x 600 give 100, 40, 900, 640.
YOSRECT GetClientRectWithoutScrollBars(YWSWindow* window)
{
    YOSRECT rect{0, 0, 0, 0};
    if (window == nullptr)
        return rect;
    float width = 0.0f, height = 0.0f;
    window->GetClientSize(&width, &height);
    rect.left = ScrollPositionOf(window, YWS_SCROLL_BAR_HORIZONTAL);
    rect.top = ScrollPositionOf(window, YWS_SCROLL_BAR_VERTICAL);
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}
