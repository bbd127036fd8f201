// Stroke collections: strokes of one layer held without owning them and
// treated as one object.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOMObjectImpl.h"

namespace
{

YOSPOINT Turn(double x, double y, double cx, double cy, double angle)
{
    const double c = std::cos(angle * kYOMRadiansPerDegree), s = std::sin(angle * kYOMRadiansPerDegree);
    return YOSPOINT{float(cx + (x - cx) * c - (y - cy) * s), float(cy + (x - cx) * s + (y - cy) * c)};
}
} // namespace

class YOMStrokeCollectionImpl final : public YOMObjectImpl<YOMObject>
{
public:
    YOMStrokeCollectionImpl() : YOMObjectImpl<YOMObject>(YOM_OBJECT_STROKE_COLLECTION) {}
    ~YOMStrokeCollectionImpl() override
    {
        for (YOMNode* stroke : m_strokes)
            stroke->ReleaseNode();
        if (m_pBound != nullptr)
            m_pBound->Release();
    }

    YOSBOOL Clone(YOSObject** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    int32_t Compare(YOSObject* other) override { return other == static_cast<YOSObject*>(this) ? 0 : 1; }

    // ---- strokes
    uint32_t GetChildCount() override { return static_cast<uint32_t>(m_strokes.size()); }
    YOSBOOL GetChild(uint32_t index, YOMObject** out) override
    {
        return HandOut(index < m_strokes.size() ? m_strokes[index] : nullptr, out);
    }
    int32_t IndexOfChild(YOMObject* child) override { return _Index(Of(child)); }
    int32_t IndexOfChildId(uint32_t id) override
    {
        for (size_t i = 0; i < m_strokes.size(); ++i)
            if (m_strokes[i]->GetId() == id)
                return static_cast<int32_t>(i);
        return -1;
    }
    YOSBOOL FindChild(uint32_t id, YOMObject** out) override
    {
        const int32_t index = IndexOfChildId(id);
        return HandOut(index >= 0 ? m_strokes[size_t(index)] : nullptr, out);
    }
    YOSBOOL InsertChild(YOMObject* child, uint32_t index) override
    {
        YOMNode* node = Of(child);
        if (!_CanHold(node, m_strokes.empty() ? node : m_strokes.front()))
            return 0;
        node->RetainNode();
        m_strokes.insert(m_strokes.begin() + std::min<size_t>(index, m_strokes.size()), node);
        m_held.insert(node);
        return 1;
    }
    YOSBOOL AddChildren(YOSList* children, uint32_t) override
    {
        std::vector<YOMNode*> nodes;
        if (!Nodes(children, nodes))
            return 0;
        YOMNode* first = m_strokes.empty() ? (nodes.empty() ? nullptr : nodes.front()) : m_strokes.front();
        // Those listed more than once, found without comparing each with
        // all the others.
        std::unordered_set<YOMNode*> seen, twice;
        for (YOMNode* node : nodes)
            if (!seen.insert(node).second)
                twice.insert(node);
        for (YOMNode* node : nodes)
            if (!_CanHold(node, first) || twice.count(node) != 0)
                return 0;
        for (YOMNode* node : nodes)
        {
            node->RetainNode();
            m_strokes.push_back(node);
            m_held.insert(node);
        }
        return 1;
    }
    YOSBOOL RemoveChildAt(uint32_t index) override
    {
        if (index >= m_strokes.size())
            return 0;
        YOMNode* node = m_strokes[index];
        m_strokes.erase(m_strokes.begin() + index);
        m_held.erase(node);
        node->ReleaseNode();
        return 1;
    }
    YOSBOOL RemoveChild(YOMObject* child) override
    {
        const int32_t index = IndexOfChild(child);
        return index >= 0 ? RemoveChildAt(uint32_t(index)) : 0;
    }
    YOSBOOL RemoveChildById(uint32_t id) override
    {
        const int32_t index = IndexOfChildId(id);
        return index >= 0 ? RemoveChildAt(uint32_t(index)) : 0;
    }
    YOSBOOL RemoveAllChildren() override
    {
        for (YOMNode* stroke : m_strokes)
            stroke->ReleaseNode();
        m_strokes.clear();
        m_held.clear();
        return 1;
    }
    YOSBOOL AttachToSelection(YOMObject* selection) override
    {
        YOMNode* node = Of(selection);
        const wchar_t* why = nullptr;
        YOMDocumentImpl* document = nullptr;
        if (node == nullptr || node->GetType() != YOM_OBJECT_SELECTION)
            why = L"not a selection";
        else if ((document = YOMSelectionDocument(node)) != nullptr)
            for (YOMNode* stroke : m_strokes)
                if (stroke->FindDocument() != nullptr && stroke->FindDocument() != document)
                    why = L"strokes of another document";
        if (why != nullptr)
        {
            YDK_LOG(YOS_LOG_STATUS, this, L"Stroke collection %u was not bound: %ls", GetId(), why);
            return 0;
        }
        if (document != nullptr)
            document->Retain();
        if (m_pBound != nullptr)
            m_pBound->Release();
        m_pBound = document;
        return 1;
    }
    // A real group of the strokes, in their layer.
    YOSBOOL GroupObjects(YOSList*, uint32_t flags, YOMObject** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        YOMNode* parent = m_strokes.empty() ? nullptr : m_strokes.front()->Parent();
        YDKPtr<YOSList> list;
        if (parent == nullptr || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list))
        {
            YDK_LOG(YOS_LOG_STATUS, this, L"Stroke collection %u: no strokes in a layer to group", GetId());
            return 0;
        }
        for (YOMNode* stroke : m_strokes)
            list->AddTail(stroke->AsObject());
        return parent->GroupObjects(list, flags, out);
    }

    // ---- geometry: the strokes' union
    YOSBOOL GetGeometry(YOSPOINT* first, YOSPOINT* second, float* angle) override
    {
        if (m_strokes.empty())
            return 0;
        const YOSRECT r = _Union(false);
        if (first != nullptr)
            *first = YOSPOINT{r.left, r.top};
        if (second != nullptr)
            *second = YOSPOINT{r.right, r.bottom};
        if (angle != nullptr)
            *angle = 0.0f;
        return 1;
    }
    YOSRECT GetBoundingRect() override { return m_strokes.empty() ? YOSRECT{0, 0, 0, 0} : _Union(true); }
    YOSRECT GetBoundsAt(YOSTransform* transform) override
    {
        const YOSRECT r = GetBoundingRect();
        const YOMAffine map = YOMAffine::Of(transform) * (m_strokes.empty() ? YOMAffine{} : YOMParentFrame(m_strokes[0]));
        return Around({map.Map(r.left, r.top), map.Map(r.right, r.top), map.Map(r.right, r.bottom),
                       map.Map(r.left, r.bottom)});
    }
    using YOMObjectImpl<YOMObject>::Offset;
    YOSBOOL Offset(float dx, float dy) override
    {
        return _Each([&](YOMObject* stroke) { return stroke->Offset(dx, dy); });
    }
    // Maps every stroke from the union box to the new one, then turns it by
    // the angle about the new box's centre.
    YOSBOOL SetGeometry(const YOSPOINT& first, const YOSPOINT& second, float angle) override
    {
        if (m_strokes.empty() || !std::isfinite(first.x) || !std::isfinite(first.y) || !std::isfinite(second.x) ||
            !std::isfinite(second.y) || !std::isfinite(angle))
            return 0;
        const YOSRECT from = _Union(false);
        const double sx = from.right > from.left ? (double(second.x) - first.x) / (double(from.right) - from.left) : 1;
        const double sy = from.bottom > from.top ? (double(second.y) - first.y) / (double(from.bottom) - from.top) : 1;
        const double cx = (double(first.x) + second.x) / 2, cy = (double(first.y) + second.y) / 2;
        return _Each([&](YOMObject* stroke) {
            YOSPOINT a{}, b{};
            float own = 0;
            stroke->GetGeometry(&a, &b, &own);
            const double ox = (double(a.x) + b.x) / 2, oy = (double(a.y) + b.y) / 2;
            YOSPOINT centre{float(first.x + (ox - from.left) * sx), float(first.y + (oy - from.top) * sy)};
            if (angle != 0.0f)
                centre = Turn(centre.x, centre.y, cx, cy, angle);
            const YOSPOINT na{float(centre.x + (a.x - ox) * sx), float(centre.y + (a.y - oy) * sy)};
            const YOSPOINT nb{float(centre.x + (b.x - ox) * sx), float(centre.y + (b.y - oy) * sy)};
            return stroke->SetGeometry(na, nb, own + angle);
        });
    }

    // ---- style: the first stroke's, set on every one
    float GetLineWidth() override { return m_strokes.empty() ? 0.0f : m_strokes[0]->GetLineWidth(); }
    uint32_t GetLineColor() override { return m_strokes.empty() ? 0 : m_strokes[0]->GetLineColor(); }
    uint32_t GetLineStyle() override { return m_strokes.empty() ? 0 : m_strokes[0]->GetLineStyle(); }
    uint32_t GetTransparency() override { return m_strokes.empty() ? 0 : m_strokes[0]->GetTransparency(); }
    YOSBOOL SetLineWidth(float width) override
    {
        return _Each([&](YOMObject* stroke) { return stroke->SetLineWidth(width); });
    }
    YOSBOOL SetLineColor(uint32_t color) override
    {
        return _Each([&](YOMObject* stroke) { return stroke->SetLineColor(color); });
    }
    YOSBOOL SetLineStyle(uint32_t style) override
    {
        return _Each([&](YOMObject* stroke) { return stroke->SetLineStyle(style); });
    }
    YOSBOOL SetTransparency(uint32_t alpha) override
    {
        return _Each([&](YOMObject* stroke) { return stroke->SetTransparency(alpha); });
    }

    // ---- drawing and hits: the strokes'
    YOSBOOL Draw(YGSGraphics* graphics, uint32_t flags) override
    {
        if (graphics == nullptr)
            return 0;
        for (YOMNode* stroke : m_strokes)
            if (stroke->IsVisible() && !YOMDrawNode(stroke, graphics, flags))
                return 0;
        return 1;
    }
    uint32_t HitTest(float x, float y, uint32_t mode, YOSTransform* transform) override
    {
        for (size_t i = m_strokes.size(); i-- > 0;)
        {
            if (!m_strokes[i]->IsVisible())
                continue;
            const uint32_t code = YOMHitTestNode(m_strokes[i], x, y, mode, transform);
            if (YOMHitKind(code) != YOM_HIT_NONE)
                return YOMMakeHitCode(YOMHitKind(code), YOMHitHandle(code), YOM_HIT_CONTAINER);
        }
        return YOM_HIT_NONE;
    }

    // The strokes may be on no layer yet; all the others must share the
    // first one's parent.
    bool _CanHold(YOMNode* node, YOMNode* first)
    {
        const wchar_t* why = nullptr;
        if (node == nullptr || node->GetType() != YOM_OBJECT_STROKE)
            why = L"not a stroke";
        else if (m_held.count(node) != 0)
            why = L"already held";
        else if (first != nullptr && first->Parent() != node->Parent())
            why = L"strokes of two layers";
        else if (m_pBound != nullptr && node->FindDocument() != nullptr && node->FindDocument() != m_pBound)
            why = L"not in the document of its selection";
        if (why != nullptr)
            YDK_LOG(YOS_LOG_STATUS, this, L"Stroke collection %u refused a stroke: %ls", GetId(), why);
        return why == nullptr;
    }

private:
    static YOSBOOL HandOut(YOMNode* node, YOMObject** out)
    {
        if (out == nullptr)
            return 0;
        *out = node != nullptr ? node->AsObject() : nullptr;
        if (node != nullptr)
            node->RetainNode();
        return node != nullptr ? 1 : 0;
    }
    static YOSRECT Around(std::initializer_list<YOSPOINT> points)
    {
        YOSRECT out{points.begin()->x, points.begin()->y, points.begin()->x, points.begin()->y};
        for (const YOSPOINT& p : points)
            out = YOSRECT{std::min(out.left, p.x), std::min(out.top, p.y), std::max(out.right, p.x),
                          std::max(out.bottom, p.y)};
        return out;
    }
    static bool Nodes(YOSList* list, std::vector<YOMNode*>& out)
    {
        YDKPtr<YOSEnumeration> items;
        if (list == nullptr || !list->CreateEnumeration(&items) || items.IsNull())
            return false;
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOMObject> object;
            if (item == nullptr || !item->QueryInterface(IID_YOMObject, object.Receive()))
                return false;
            out.push_back(Of(object));
        }
        return true;
    }
    int32_t _Index(YOMNode* node) const
    {
        for (size_t i = 0; i < m_strokes.size(); ++i)
            if (m_strokes[i] == node)
                return static_cast<int32_t>(i);
        return -1;
    }
    // The union in the strokes' frame: of their turned boxes, or of what
    // they ink.
    YOSRECT _Union(bool ink) const
    {
        YOSRECT out{0, 0, 0, 0};
        bool first = true;
        for (YOMNode* stroke : m_strokes)
        {
            YOSRECT r = stroke->GetBoundingRect();
            if (!ink)
            {
                const float half = stroke->GetLineWidth() / 2;
                r = YOSRECT{r.left + half, r.top + half, r.right - half, r.bottom - half};
            }
            out = first ? r
                        : YOSRECT{std::min(out.left, r.left), std::min(out.top, r.top), std::max(out.right, r.right),
                                  std::max(out.bottom, r.bottom)};
            first = false;
        }
        return out;
    }
    // One change for all the strokes: one undo step inside a document.
    template <class Change> YOSBOOL _Each(Change change)
    {
        if (m_strokes.empty())
            return 0;
        YOMChange step(m_strokes.front());
        bool all = true;
        for (YOMNode* stroke : m_strokes)
            all = change(stroke->AsObject()) && all;
        return all ? 1 : 0;
    }

    std::vector<YOMNode*> m_strokes; // held
    // The same strokes, to refuse one held already without a search.
    std::unordered_set<YOMNode*> m_held;
    // The document of the selection it is bound to.
    YOMDocumentImpl* m_pBound = nullptr; // held
};

YOMObject* YOMCreateStrokeCollection(YOSList* strokes)
{
    YOMStrokeCollectionImpl* collection = new YOMStrokeCollectionImpl();
    if (strokes != nullptr && !collection->AddChildren(strokes, 0))
    {
        collection->Release();
        return nullptr;
    }
    return collection;
}

YOMDocumentImpl* YOMMemberDocument(YOMNode* node)
{
    if (node->GetType() != YOM_OBJECT_STROKE_COLLECTION)
        return node->FindDocument();
    YDKPtr<YOMObject> first;
    node->AsObject()->GetChild(0, &first);
    return first.IsNull() ? nullptr : YOMNode::Of(first)->FindDocument();
}
