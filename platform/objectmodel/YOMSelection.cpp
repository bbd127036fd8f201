// Selection objects: the views' non-owning lists of selected objects, their
// joined bounds, gathered styles, and frame and handles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"

namespace
{
// The edge of the handles when the frame has no colour.
constexpr uint32_t kHandleEdge = 0xFF303030u;

// The node's box in page coordinates, through the groups above it; a
// stroke collection's is its strokes' union.
YOMBox PageBox(YOMNode* node)
{
    YOMBox box = node->Box();
    // A collection's box is asked from the object itself and replaces the one read above.
    if (node->GetType() == YOM_OBJECT_STROKE_COLLECTION)
        node->AsObject()->GetGeometry(&box.first, &box.second, &box.angle);
    // The walk goes from the innermost group outward, each one mapping the box into the frame
    // around it. Parents of other kinds leave it unchanged.
    for (YOMNode* parent = node->Parent(); parent != nullptr; parent = parent->Parent())
        if (parent->GetType() == YOM_OBJECT_GROUP)
            box = parent->ToPage(box);
    return box;
}

// Gives the upright page rectangle around a node. The four corners are mapped one by one because a
// turned frame can make another corner the outermost: 10 by 2 turned by 90 degrees becomes 2 by
// 10.
YOSRECT PageRect(YOMNode* node)
{
    const YOSRECT r = node->GetType() == YOM_OBJECT_STROKE_COLLECTION ? node->AsObject()->GetBoundingRect()
                                                                       : node->GetBoundingRect();
    const YOMAffine frame = YOMParentFrame(node);
    const YOSPOINT corners[] = {frame.Map(r.left, r.top), frame.Map(r.right, r.top), frame.Map(r.right, r.bottom),
                                frame.Map(r.left, r.bottom)};
    // Starts from a real corner, not from zeros, which would pull the page's origin into the
    // result.
    YOSRECT out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const YOSPOINT& p : corners)
        out = YOSRECT{std::min(out.left, p.x), std::min(out.top, p.y), std::max(out.right, p.x),
                      std::max(out.bottom, p.y)};
    return out;
}

// The style properties a kind has (YOM_PROPERTY_...).
uint32_t PropertiesOf(uint32_t kind)
{
    // UpdateSelectionProperties reads a node's value only for the bits returned here. A kind that
    // gets 0 adds nothing to the gathered style.
    const uint32_t outline = YOM_PROPERTY_WIDTH | YOM_PROPERTY_LINE_COLOR | YOM_PROPERTY_LINE_STYLE;
    switch (kind)
    {
    case YOM_OBJECT_LINE:
        return outline | YOM_PROPERTY_LINE_ENDS | YOM_PROPERTY_TRANSPARENCY;
    case YOM_OBJECT_RECTANGLE:
    case YOM_OBJECT_ELLIPSE:
    case YOM_OBJECT_POLYGON:
        return outline | YOM_PROPERTY_FILL | YOM_PROPERTY_TRANSPARENCY;
    case YOM_OBJECT_STROKE:
        return outline | YOM_PROPERTY_TRANSPARENCY;
    case YOM_OBJECT_TEXT:
    case YOM_OBJECT_IMAGE:
    case YOM_OBJECT_MULTIMEDIA:
    case YOM_OBJECT_GROUP:
        return YOM_PROPERTY_TRANSPARENCY;
    default:
        return 0;
    }
}

// The bit pattern of a float, so a line width fits the table of uint32_t values: 1.0f becomes
// 0x3F800000. Widths are thus compared bit by bit, not within a tolerance.
uint32_t Bits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Holds a document's lock for one operation of a selection of it.
class Hold
{
public:
    // A null document is allowed and means no locking. Selection methods call one another with a
    // Hold already in place, so the document's lock must be re-entrant on one thread.
    explicit Hold(YOMDocumentImpl* document) : m_pDocument(document)
    {
        if (m_pDocument != nullptr)
            m_pDocument->Lock();
    }
    ~Hold()
    {
        if (m_pDocument != nullptr)
            m_pDocument->Unlock();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    YOMDocumentImpl* m_pDocument;
};
} // namespace

// Holds its members without becoming their parent. Its own corners are only a copy of the box
// computed from the members, renewed by _Sync before they are used for drawing, handles or hits.
// Events go out through the document, so a selection without one is silent.
class YOMSelectionImpl final : public YOMObjectImpl<YOMSelectionObject>, private YOSEventListenerCallback
{
public:
    YOMSelectionImpl(float handleSize, uint32_t line, uint32_t fill, uint32_t handle, uint32_t rotation,
                     YOMDocumentImpl* document)
        : YOMObjectImpl<YOMSelectionObject>(YOM_OBJECT_SELECTION), m_fHandleSize(handleSize), m_nFill(fill),
          m_nHandle(handle), m_nRotation(rotation), m_pDocument(document)
    {
        // The frame's colour is stored as the object's own line colour, which Draw reads back with
        // GetLineColor.
        InitStyle(1.0f, line, 0, 0, fill, 255);
        // The selection's own handles answer hits.
        SetSelected(1);
        if (m_pDocument == nullptr)
            return;
        // Held for the selection's whole life, since nearly every method locks it.
        m_pDocument->Retain();
        if (!g_oEventFactory.IsNull() && g_oEventFactory->CreateEventListener(this, 0, &m_pListener) &&
            m_pListener != nullptr)
            m_pDocument->AddListener(m_pListener);
    }
    YOMDocumentImpl* Document() const { return m_pDocument; }
    ~YOMSelectionImpl() override
    {
        // Gives back the hold each member got when it was added.
        for (const Member& member : m_members)
            member.node->ReleaseNode();
        if (m_pDocument != nullptr)
        {
            // The listener calls back into this object, so it is taken off the document before
            // both are released.
            if (m_pListener != nullptr)
                m_pDocument->RemoveListener(m_pListener);
            m_pDocument->Release();
        }
        YOSSafeRelease(m_pListener);
    }

    // Never copied: a selection is a view's, not the document's.
    YOSBOOL Clone(YOSObject** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    // Tells only same from different: the 1 for another object gives no usable sort order.
    int32_t Compare(YOSObject* other) override { return other == static_cast<YOSObject*>(this) ? 0 : 1; }

    // ---- members
    uint32_t GetChildCount() override
    {
        const Hold hold(m_pDocument);
        return static_cast<uint32_t>(m_members.size());
    }
    YOSBOOL GetChild(uint32_t index, YOMObject** out) override
    {
        const Hold hold(m_pDocument);
        // An index past the end passes null to HandOut, which clears out and returns 0.
        return HandOut(index < m_members.size() ? m_members[index].node : nullptr, out);
    }
    int32_t IndexOfChild(YOMObject* child) override
    {
        const Hold hold(m_pDocument);
        return _Index(Of(child));
    }
    int32_t IndexOfChildId(uint32_t id) override
    {
        const Hold hold(m_pDocument);
        // Looks at the members only, not at objects inside them; FindChild does that.
        for (size_t i = 0; i < m_members.size(); ++i)
            if (m_members[i].node->GetId() == id)
                return static_cast<int32_t>(i);
        return -1;
    }
    YOSBOOL FindChild(uint32_t id, YOMObject** out) override
    {
        const Hold hold(m_pDocument);
        // Members are tried first, then the contents of each member in list order.
        const int32_t index = IndexOfChildId(id);
        if (index >= 0)
            return GetChild(static_cast<uint32_t>(index), out);
        for (const Member& member : m_members)
            if (member.node->FindChild(id, out))
                return 1;
        return HandOut(nullptr, out);
    }
    YOSBOOL InsertChild(YOMObject* child, uint32_t index) override
    {
        const Hold hold(m_pDocument);
        YOMNode* node = Of(child);
        if (!_CanHold(node))
            return 0;
        // An index past the end appends: with three members, 99 becomes 3.
        index = std::min<uint32_t>(index, GetChildCount());
        node->RetainNode();
        // Notes the member's present child count, against which _DropLeavers later sees whether a
        // stroke collection lost strokes.
        m_members.insert(m_members.begin() + index, Member{node, 0, node->AsObject()->GetChildCount()});
        _Changed();
        return 1;
    }
    YOSBOOL AddChildren(YOSList* children, uint32_t) override
    {
        const Hold hold(m_pDocument);
        std::vector<YOMNode*> nodes;
        if (!_Nodes(children, nodes))
            return 0;
        // Everything is checked before anything is added, so one bad entry refuses the whole list.
        // The count finds a node listed twice, which _CanHold cannot see while neither is a
        // member.
        for (YOMNode* node : nodes)
            if (!_CanHold(node) || std::count(nodes.begin(), nodes.end(), node) > 1)
                return 0;
        for (YOMNode* node : nodes)
        {
            node->RetainNode();
            m_members.push_back(Member{node, 0, node->AsObject()->GetChildCount()});
        }
        // One event for the whole batch, and none for an empty list.
        if (!nodes.empty())
            _Changed();
        return 1;
    }
    YOSBOOL RemoveChildAt(uint32_t index) override
    {
        const Hold hold(m_pDocument);
        if (index >= m_members.size())
            return 0;
        // The pointer is copied out first, because the entry is gone after the erase.
        YOMNode* node = m_members[index].node;
        m_members.erase(m_members.begin() + index);
        node->ReleaseNode();
        _Changed();
        return 1;
    }
    YOSBOOL RemoveChild(YOMObject* child) override
    {
        const Hold hold(m_pDocument);
        const int32_t index = IndexOfChild(child);
        return index >= 0 ? RemoveChildAt(static_cast<uint32_t>(index)) : 0;
    }
    YOSBOOL RemoveChildById(uint32_t id) override
    {
        const Hold hold(m_pDocument);
        const int32_t index = IndexOfChildId(id);
        return index >= 0 ? RemoveChildAt(static_cast<uint32_t>(index)) : 0;
    }
    YOSBOOL RemoveAllChildren() override
    {
        const Hold hold(m_pDocument);
        // Already empty is a success without an event.
        if (m_members.empty())
            return 1;
        for (const Member& member : m_members)
            member.node->ReleaseNode();
        m_members.clear();
        _Changed();
        return 1;
    }
    YOSBOOL RemoveChildren(YOSList* children, uint32_t) override
    {
        const Hold hold(m_pDocument);
        std::vector<YOMNode*> nodes;
        if (!_Nodes(children, nodes))
            return 0;
        // As in AddChildren, a single entry that is not a member refuses the whole list before
        // anything changes.
        for (YOMNode* node : nodes)
            if (_Index(node) < 0)
                return 0;
        for (YOMNode* node : nodes)
        {
            // Looked up again because each erase shifts the later indices. A node listed twice is
            // simply not found the second time.
            const int32_t index = _Index(node);
            if (index >= 0)
            {
                m_members.erase(m_members.begin() + index);
                node->ReleaseNode();
            }
        }
        if (!nodes.empty())
            _Changed();
        return 1;
    }
    uint32_t GetChildFlags(YOMObject* child) override
    {
        const Hold hold(m_pDocument);
        const int32_t index = IndexOfChild(child);
        // 0 stands both for a member without flags and for an object that is not a member;
        // IndexOfChild tells them apart.
        return index >= 0 ? m_members[size_t(index)].flags : 0;
    }
    YOSBOOL SetChildFlags(YOMObject* child, uint32_t flags) override
    {
        const Hold hold(m_pDocument);
        const int32_t index = IndexOfChild(child);
        if (index < 0)
            return 0;
        Member& member = m_members[size_t(index)];
        if (member.flags == flags)
            return 1;
        member.flags = flags;
        // The follow-rotation flag decides whose box the frame takes, so the corners are renewed
        // before listeners hear of the change.
        _Sync();
        _Cast(YOM_EVENT_SELECTION_FLAGS, member.node->AsObject(), true);
        return 1;
    }

    // ---- geometry: the members'
    YOSBOOL GetGeometry(YOSPOINT* first, YOSPOINT* second, float* angle) override
    {
        const Hold hold(m_pDocument);
        if (m_members.empty())
            return 0;
        // Computed from the members at each call and not read from the stored corners, so it is
        // current even if a member has moved since the last _Sync.
        const YOMBox box = _Box();
        if (first != nullptr)
            *first = box.first;
        if (second != nullptr)
            *second = box.second;
        if (angle != nullptr)
            *angle = box.angle;
        return 1;
    }
    // The box follows from the members, so it can be neither set nor moved on its own; callers
    // change the members.
    YOSBOOL SetGeometry(const YOSPOINT&, const YOSPOINT&, float) override { return 0; }
    YOSBOOL Offset(float, float) override { return 0; }
    using YOMObjectImpl<YOMSelectionObject>::Offset;
    YOSRECT GetBoundingRect() override
    {
        const Hold hold(m_pDocument);
        if (m_members.empty())
            return YOSRECT{0, 0, 0, 0};
        // Starts from the first member, so the union does not take in the page's origin.
        YOSRECT out = PageRect(m_members.front().node);
        for (const Member& member : m_members)
        {
            const YOSRECT r = PageRect(member.node);
            out = YOSRECT{std::min(out.left, r.left), std::min(out.top, r.top), std::max(out.right, r.right),
                          std::max(out.bottom, r.bottom)};
        }
        return out;
    }
    YOSRECT GetBoundsAt(YOSTransform* transform) override
    {
        const Hold hold(m_pDocument);
        // The upright union is mapped as a whole, corner by corner, and boxed again. Under a
        // turning transform the result can be larger than the members need.
        const YOSRECT r = GetBoundingRect();
        const YOMAffine map = YOMAffine::Of(transform);
        const YOSPOINT corners[] = {map.Map(r.left, r.top), map.Map(r.right, r.top), map.Map(r.right, r.bottom),
                                    map.Map(r.left, r.bottom)};
        YOSRECT out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
        for (const YOSPOINT& p : corners)
            out = YOSRECT{std::min(out.left, p.x), std::min(out.top, p.y), std::max(out.right, p.x),
                          std::max(out.bottom, p.y)};
        return out;
    }

    // ---- look
    YOSBOOL SetSelectionMode(uint32_t mode) override
    {
        const Hold hold(m_pDocument);
        if (m_nMode == mode)
            return 1;
        m_nMode = mode;
        // Being selected is what makes the object's handles answer hits, so frame mode switches it
        // off.
        SetSelected(mode != YOM_SELECTION_MODE_FRAME);
        _Cast(YOM_EVENT_SELECTION_LOOK);
        return 1;
    }
    uint32_t GetSelectionMode() override { return m_nMode; }
    YOSBOOL RefreshSelection() override
    {
        const Hold hold(m_pDocument);
        // Members changed elsewhere (a remote copy's geometry): the frame
        // is taken again and told when it moved or turned.
        const YOMBox before = Box();
        // Leavers go first, so that the box below is taken from the remaining members only. If
        // some went, _DropLeavers has already sent its own members event.
        _DropLeavers();
        _Sync();
        const YOMBox after = Box();
        // The comparison is exact: the smallest move counts. An emptied selection sends no look
        // event, as it has no frame.
        if (!m_members.empty() && (before.first.x != after.first.x || before.first.y != after.first.y ||
                                   before.second.x != after.second.x || before.second.y != after.second.y ||
                                   before.angle != after.angle))
            _Cast(YOM_EVENT_SELECTION_LOOK);
        return 1;
    }
    YOSBOOL UpdateSelectionProperties(uint32_t state) override
    {
        const Hold hold(m_pDocument);
        // The state is also sent with the event below, as a plain number in the pointer argument.
        // Listeners must convert it back and not follow it.
        m_nState = state;
        uint32_t any = 0, differ = 0;
        // Slot 0 is the mask of properties found, slot 1 the mask of those alike everywhere, and
        // slots 2 to 7 the values. YOM_SELECTION_PROPERTY_COUNT must therefore be at least 8.
        uint32_t values[YOM_SELECTION_PROPERTY_COUNT] = {};
        // A stroke collection's strokes count one by one.
        std::vector<YOMNode*> leaves;
        for (const Member& member : m_members)
        {
            if (member.node->GetType() != YOM_OBJECT_STROKE_COLLECTION)
                leaves.push_back(member.node);
            else
                for (uint32_t i = 0; i < member.node->AsObject()->GetChildCount(); ++i)
                {
                    YDKPtr<YOMObject> stroke;
                    if (member.node->AsObject()->GetChild(i, &stroke))
                        leaves.push_back(Of(stroke));
                }
        }
        for (YOMNode* node : leaves)
        {
            const uint32_t has = PropertiesOf(node->GetType());
            // The order has to match the YOM_PROPERTY_ bits: bit 0 reads slot 2, the line width,
            // and bit 5 reads slot 7, the transparency. The two zeros only keep the slots in line
            // with values.
            const uint32_t own[] = {0,
                                    0,
                                    Bits(node->GetLineWidth()),
                                    node->GetLineColor(),
                                    node->GetLineStyle(),
                                    node->GetLineEnds(),
                                    node->GetFillColor(),
                                    node->GetTransparency()};
            for (uint32_t bit = 0; bit < 6; ++bit)
            {
                if (!(has & (1u << bit)))
                    continue;
                // The first node that has a property sets its value and later ones are only
                // compared with it. Widths 2 and 3 leave 2 in the slot and mark the width as
                // differing.
                if (!(any & (1u << bit)))
                    values[2 + bit] = own[2 + bit];
                else if (values[2 + bit] != own[2 + bit])
                    differ |= 1u << bit;
                any |= 1u << bit;
            }
        }
        values[0] = any;
        // With any 0b111 and differ 0b001 the result is 0b110: three properties found, two of them
        // the same throughout.
        values[1] = any & ~differ;
        std::copy(values, values + YOM_SELECTION_PROPERTY_COUNT, m_properties);
        // The gathered selection and its gesture state are what a remote
        // copy mirrors.
        _Cast(YOM_EVENT_SELECTION_SYNC, reinterpret_cast<void*>(uintptr_t(state)), true);
        return 1;
    }
    uint32_t GetSelectionProperty(uint32_t index) override
    {
        // Answers from the last UpdateSelectionProperties, and zeros before the first. A later
        // change of members or styles does not show until it is called again.
        return index < YOM_SELECTION_PROPERTY_COUNT ? m_properties[index] : 0;
    }

    YOSBOOL DragChildHandle(YOMObject* child, uint32_t handle, float dx, float dy, uint32_t mode,
                            float grid) override
    {
        const Hold hold(m_pDocument);
        const int32_t index = IndexOfChild(child);
        // Takes the eight frame handles, 0 to 7. Infinite or NaN moves are refused before they can
        // reach the member's corners.
        if (index < 0 || handle > 7 || !std::isfinite(dx) || !std::isfinite(dy))
            return 0;
        YOMNode* node = m_members[size_t(index)].node;
        const YOMBox box = node->Box();
        // The move in the member's own unturned frame.
        const YOMAffine toOwn = (YOMParentFrame(node) * YOMObjectRotation(node)).Inverse();
        // The drag comes in page directions while the box is stored unturned. For a member turned
        // by 90 degrees, a sideways drag on the page becomes one along its own y axis.
        const YOSPOINT d = toOwn.MapVector(dx, dy);
        double x1 = box.first.x, y1 = box.first.y, x2 = box.second.x, y2 = box.second.y;
        const double w0 = x2 - x1, h0 = y2 - y1;
        // Which edges the handle moves: -1 the first, 1 the second, 0 none.
        static const int kEdgeX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
        // Read together with kEdgeX: handle 2 has 1 and -1, so it moves the second x and the first
        // y; handle 7 has -1 and 0 and moves only the first x.
        static const int kEdgeY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
        const int ex = kEdgeX[handle], ey = kEdgeY[handle];
        const bool snap = (mode & YOM_DRAG_SNAP_TO_GRID) && grid > 0 && std::isfinite(grid);
        // The edge lands on the grid, not the distance dragged: an edge at 12 moved by 5 on a grid
        // of 10 gives 17, rounded to 20. The grid lies in the member's own frame.
        auto moved = [&](double value, double delta) {
            return snap ? std::round((value + delta) / grid) * grid : value + delta;
        };
        if (ex < 0)
            x1 = moved(x1, d.x);
        else if (ex > 0)
            x2 = moved(x2, d.x);
        if (ey < 0)
            y1 = moved(y1, d.y);
        else if (ey > 0)
            y2 = moved(y2, d.y);
        // A side of length zero has no ratio to keep and would be divided by below, so such a box
        // is resized freely.
        if ((mode & YOM_DRAG_KEEP_ASPECT) && w0 != 0 && h0 != 0)
        {
            // The side changed the more rules; the other follows about its
            // fixed edge, or about its middle for an edge handle.
            const double sx = (x2 - x1) / w0, sy = (y2 - y1) / h0;
            // For a 100 by 50 box dragged by a corner to 150 by 60, sx is 1.5 and sy 1.2. The
            // larger change wins, and the box becomes 150 by 75.
            const double scale = ex == 0 ? sy : (ey == 0 ? sx : (std::fabs(sx - 1) >= std::fabs(sy - 1) ? sx : sy));
            auto fit = [&](double& a, double& b, double size, int edge) {
                if (edge < 0)
                    a = b - size;
                else if (edge > 0)
                    b = a + size;
                else
                {
                    const double middle = (a + b) / 2;
                    a = middle - size / 2;
                    b = middle + size / 2;
                }
            };
            // Both sides are set again from the original size. For an edge handle ex or ey is 0,
            // so the side across the drag grows evenly about its middle.
            fit(x1, x2, w0 * scale, ex);
            fit(y1, y2, h0 * scale, ey);
        }
        // The opposite handle stays where it was on the page.
        const uint32_t opposite = (handle + 4) % 8;
        // Gives the page-side place of the opposite handle, up to the parent frame, for a box with
        // these corners. The box turns about its centre, and resizing moves that centre, so in a
        // turned box even an untouched corner would drift.
        auto handlePoint = [&](double a1, double b1, double a2, double b2) {
            const double px = kEdgeX[opposite] < 0 ? a1 : (kEdgeX[opposite] > 0 ? a2 : (a1 + a2) / 2);
            const double py = kEdgeY[opposite] < 0 ? b1 : (kEdgeY[opposite] > 0 ? b2 : (b1 + b2) / 2);
            const YOMAffine turn = YOMAffine::RotationAt(box.angle, (a1 + a2) / 2, (b1 + b2) / 2);
            return turn.Map(px, py);
        };
        const YOSPOINT before = handlePoint(box.first.x, box.first.y, box.second.x, box.second.y);
        const YOSPOINT after = handlePoint(x1, y1, x2, y2);
        // The drift of the opposite handle, taken back by shifting both new corners alike, which
        // keeps the new size. For an unturned box it comes to zero.
        const double sx = double(before.x) - after.x, sy = double(before.y) - after.y;
        return node->SetGeometry(YOSPOINT{float(x1 + sx), float(y1 + sy)}, YOSPOINT{float(x2 + sx), float(y2 + sy)},
                                 box.angle);
    }
    YOSBOOL RotateChild(YOMObject* child, float delta, uint32_t snap, float step) override
    {
        const Hold hold(m_pDocument);
        const int32_t index = IndexOfChild(child);
        if (index < 0 || !std::isfinite(delta))
            return 0;
        YOMNode* node = m_members[size_t(index)].node;
        const YOMBox box = node->Box();
        double angle = double(box.angle) + delta;
        // The resulting angle is rounded, not the delta: 40 plus 10 with a step of 15 gives 50,
        // rounded to 45.
        if (snap == YOM_ROTATE_SNAP && step > 0 && std::isfinite(step))
            angle = std::round(angle / step) * step;
        // Brings the angle into one turn. fmod keeps the sign, so -20 stays -20 and needs the 360
        // added below to become 340.
        angle = std::fmod(angle, 360.0);
        if (angle < 0)
            angle += 360.0;
        return node->SetGeometry(box.first, box.second, float(angle));
    }

    YOSBOOL Draw(YGSGraphics* graphics, uint32_t) override
    {
        const Hold hold(m_pDocument);
        if (graphics == nullptr)
            return 0;
        if (m_members.empty())
            return 1;
        // Members may have changed since the last call, and the frame and handles below are drawn
        // from our own corners.
        _Sync();
        YDKPtr<YOSTransform> transform;
        graphics->GetTransform(&transform);
        const YOMAffine toDevice = YOMAffine::Of(transform);
        // A transform that cannot be inverted has determinant zero, and the pixel size below
        // divides by its root. At a zoom of 2 the determinant is 4 and a pixel is 0.5 page units.
        if (!toDevice.Invertible())
            return 0;
        // One device pixel in page units.
        const float pixel = float(1.0 / std::sqrt(std::fabs(toDevice.Determinant())));
        const YOMBox box = Box();
        const YOMAffine turn = YOMObjectRotation(this);
        // The first corner comes again as the fifth point to close the outline.
        const YOSPOINT frame[] = {turn.Map(box.first.x, box.first.y), turn.Map(box.second.x, box.first.y),
                                  turn.Map(box.second.x, box.second.y), turn.Map(box.first.x, box.second.y),
                                  turn.Map(box.first.x, box.first.y)};
        graphics->DrawLines(frame, 5, GetLineColor(), pixel, 0, YGS_LINE_CAP_STYLE_FLAT, YGS_LINE_CAP_STYLE_FLAT,
                            YGS_LINE_JOIN_STYLE_MITER);
        if (m_nMode == YOM_SELECTION_MODE_FRAME)
            return 1;
        YOSPOINT handles[YOM_HANDLE_COUNT];
        if (!YOMHandlePoints(this, transform, handles))
            return 1;
        // The handle size is in device pixels, so handles look the same at each zoom: size 8 at
        // zoom 2 gives a half of 8 * 0.5 / 2 = 2 page units.
        const float half = m_fHandleSize * pixel / 2;
        // Handles are edged in the frame's colour (or dark, when the frame
        // has none): white handles show on a white page too.
        const uint32_t edge = (GetLineColor() >> 24) != 0 ? GetLineColor() : kHandleEdge;
        // The edge line is one pixel wide and centred on its path, so the path runs half a pixel
        // inside for the line to end flush with the handle.
        const float in = half - pixel / 2;
        // Stops one short of the end: the last point is the rotation handle, drawn below as an
        // ellipse in its own colour.
        for (uint32_t i = 0; i + 1 < YOM_HANDLE_COUNT; ++i)
        {
            const YOSPOINT& p = handles[i];
            graphics->FillRectangle(p.x - half, p.y - half, p.x + half, p.y + half, m_nHandle);
            // The fill sits one pixel inside the handle's own colour, and is left out when it has
            // no alpha or is YOM_COLOR_NONE.
            if ((m_nFill >> 24) != 0 && m_nFill != YOM_COLOR_NONE)
                graphics->FillRectangle(p.x - half + pixel, p.y - half + pixel, p.x + half - pixel, p.y + half - pixel,
                                        m_nFill);
            graphics->DrawRectangle(p.x - in, p.y - in, p.x + in, p.y + in, edge, pixel, YGS_LINE_STYLE_SOLID,
                                    YGS_LINE_JOIN_STYLE_MITER);
        }
        const YOSPOINT& r = handles[YOM_HANDLE_COUNT - 1];
        graphics->FillEllipse(r.x - half, r.y - half, r.x + half, r.y + half, m_nRotation);
        graphics->DrawEllipse(r.x - in, r.y - in, r.x + in, r.y + in, edge, pixel, YGS_LINE_STYLE_SOLID,
                              YGS_LINE_JOIN_STYLE_MITER);
        return 1;
    }
    // While a member that follows rotation is being dragged, the answer is the snap-rotation
    // handle wherever the point lies. Otherwise the base class tests our own corners, which is why
    // _Sync runs first.
    uint32_t HitTest(float x, float y, uint32_t mode, YOSTransform* transform) override
    {
        const Hold hold(m_pDocument);
        if (m_members.empty())
            return YOM_HIT_NONE;
        // The view puts the selection in drag mode while it turns a member.
        for (const Member& member : m_members)
            if (Follows(member) && (IsDragging() || member.node->IsDragging()))
                return YOMMakeHitCode(YOM_HIT_HANDLE, YOM_HANDLE_SNAP_ROTATION, YOM_HIT_CONTAINER);
        _Sync();
        return YOMObjectImpl<YOMSelectionObject>::HitTest(x, y, mode, transform);
    }
    YOSBOOL GetHandlePoints(YOSTransform* transform, YOSPOINT* points) override
    {
        const Hold hold(m_pDocument);
        // An empty selection has no handles: the stored corners may still be those of members that
        // are gone.
        if (m_members.empty())
            return 0;
        _Sync();
        return YOMHandlePoints(this, transform, points);
    }

private:
    // The holds are counted by hand, not by this struct: each insert needs a RetainNode and each
    // erase a ReleaseNode.
    struct Member
    {
        YOMNode* node; // held
        uint32_t flags;
        // A stroke collection's strokes when last seen: another selection
        // holding it may have dropped some.
        uint32_t strokes;
    };

    static bool Follows(const Member& member)
    {
        // Compares against the whole mask, so the test also holds if the constant has more than
        // one bit.
        return (member.flags & YOM_SELECTION_FOLLOW_ROTATION) == YOM_SELECTION_FOLLOW_ROTATION;
    }
    static const Member* Follows(const std::vector<Member>& members)
    {
        // The first member with the flag wins, and _Box takes its box for the whole selection.
        for (const Member& member : members)
            if (Follows(member))
                return &member;
        return nullptr;
    }
    // The common end of the lookups: a found node goes out with a hold for the caller, and null
    // clears out and returns 0.
    static YOSBOOL HandOut(YOMNode* node, YOMObject** out)
    {
        if (out == nullptr)
            return 0;
        *out = node != nullptr ? node->AsObject() : nullptr;
        if (node != nullptr)
            node->RetainNode();
        return node != nullptr ? 1 : 0;
    }
    int32_t _Index(YOMNode* node) const
    {
        for (size_t i = 0; i < m_members.size(); ++i)
            if (m_members[i].node == node)
                return static_cast<int32_t>(i);
        return -1;
    }
    bool _CanHold(YOMNode* node)
    {
        const uint32_t kind = node != nullptr ? node->GetType() : 0;
        // Stays null if the node may be held. The null test comes first, as the later ones use the
        // node.
        const wchar_t* why = nullptr;
        if (node == nullptr)
            why = L"not a model object";
        else if (kind == YOM_OBJECT_DOCUMENT || kind == YOM_OBJECT_LAYER || kind == YOM_OBJECT_SELECTION)
            why = L"not a page object";
        // A selection without a document is how list views hand out pages.
        else if (kind == YOM_OBJECT_PAGE && m_pDocument != nullptr)
            why = L"not a page object";
        else if (_Index(node) >= 0)
            why = L"already selected";
        else if (m_pDocument != nullptr && YOMMemberDocument(node) != m_pDocument)
            why = L"not in the selection's document";
        if (why != nullptr)
            YDK_LOG(YOS_LOG_STATUS, this, L"Selection %u refused a member: %ls", GetId(), why);
        return why == nullptr;
    }
    static bool _Nodes(YOSList* list, std::vector<YOMNode*>& out)
    {
        // Fails on a missing list or on the first entry that is not a model object. The vector may
        // be partly filled by then, so callers drop it.
        if (list == nullptr)
            return false;
        YDKPtr<YOSEnumeration> items;
        if (!list->CreateEnumeration(&items) || items.IsNull())
            return false;
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YDKPtr<YOMObject> object;
            if (item == nullptr || !item->QueryInterface(IID_YOMObject, object.Receive()) || Of(object) == nullptr)
                return false;
            // The nodes come out without a hold of their own; a caller that keeps one retains it,
            // as AddChildren does.
            out.push_back(Of(object));
        }
        return true;
    }
    YOMBox _Box()
    {
        // A member turned with its frame shows its own turned box.
        if (const Member* turned = Follows(m_members))
            return PageBox(turned->node);
        // A single member shows its own box, angle included, even without the follow flag.
        if (m_members.size() == 1)
            return PageBox(m_members.front().node);
        // Several members get an upright box around them: spans of 0 to 10 and 20 to 30 give 0 to
        // 30 at angle 0.
        const YOSRECT r = GetBoundingRect();
        return YOMBox{YOSPOINT{r.left, r.top}, YOSPOINT{r.right, r.bottom}, 0.0f};
    }
    // Our own corners follow the members, for the handles and hits.
    void _Sync()
    {
        // With no members the old corners stay, so users of the corners check for an empty
        // selection themselves.
        if (m_members.empty())
            return;
        const YOMBox box = _Box();
        // Uses InitGeometry because this class's SetGeometry refuses every change.
        InitGeometry(box.first.x, box.first.y, box.second.x, box.second.y, box.angle);
    }
    void _Changed()
    {
        // The corners are renewed before the event, so a listener that asks for the handles sees
        // the new members.
        _Sync();
        _Cast(YOM_EVENT_SELECTION_MEMBERS);
    }
    void _Cast(uint32_t what, void* value2 = nullptr, bool has2 = false)
    {
        // Sent as bookkeeping of the document with this selection as the object; without a
        // document nothing is sent.
        if (m_pDocument != nullptr)
            m_pDocument->CastBookkeeping(what, static_cast<YOMObject*>(this), value2, has2);
    }
    // Members that left the document go, and so do the strokes of a
    // stroke collection that left it; a collection left empty goes too.
    void _DropLeavers()
    {
        bool changed = false;
        // Runs from the back, so an erase does not shift entries still to be visited. The test
        // comes before the decrement, so an empty list ends at once.
        for (size_t i = m_members.size(); i-- > 0;)
        {
            YOMNode* node = m_members[i].node;
            if (m_pDocument != nullptr && node->GetType() == YOM_OBJECT_STROKE_COLLECTION)
            {
                // Backwards for the same reason: RemoveChildAt shifts the strokes after k.
                for (uint32_t k = node->AsObject()->GetChildCount(); k-- > 0;)
                {
                    YDKPtr<YOMObject> stroke;
                    if (node->AsObject()->GetChild(k, &stroke) && Of(stroke)->FindDocument() != m_pDocument)
                        node->AsObject()->RemoveChildAt(k);
                }
                const uint32_t strokes = node->AsObject()->GetChildCount();
                // Compared with the number last seen and not with what this loop removed. If
                // another selection sharing the collection already dropped two of five strokes,
                // nothing is left to remove here, but 3 against 5 still reports the change.
                changed = changed || strokes != m_members[i].strokes;
                m_members[i].strokes = strokes;
            }
            if (YOMMemberDocument(node) != m_pDocument)
            {
                m_members.erase(m_members.begin() + long(i));
                // The node pointer was copied before the erase, so the member's hold can still be
                // given back here.
                node->ReleaseNode();
                changed = true;
            }
        }
        // One sync and one event for the whole sweep, however many members went.
        if (changed)
            _Changed();
    }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_RECORD* record = event != nullptr ? event->GetData() : nullptr;
        // Only this one kind of document event starts a sweep; others, and events while nothing is
        // selected, are ignored.
        if (record != nullptr && YOSEventGroup(record->id) == 1 && YOSEventCode(record->id) == 1 &&
            !m_members.empty())
            _DropLeavers();
    }

    // In device pixels; Draw converts it to page units at the current zoom.
    float m_fHandleSize;
    uint32_t m_nFill;
    uint32_t m_nHandle;
    uint32_t m_nRotation;
    YOMDocumentImpl* m_pDocument; // held
    YOSEventListener* m_pListener = nullptr;
    // In the order of insertion, which decides the indices handed out and which following member
    // rules the frame.
    std::vector<Member> m_members;
    uint32_t m_nMode = YOM_SELECTION_MODE_HANDLES;
    uint32_t m_nState = 0;
    // Filled by UpdateSelectionProperties: two masks, then the values.
    uint32_t m_properties[YOM_SELECTION_PROPERTY_COUNT] = {};
};

YOMObject* YOMCreateSelection(float handleSize, uint32_t line, uint32_t fill, uint32_t handle, uint32_t rotation,
                              YOMDocument* document)
{
    YOMNode* node = YOMNode::Of(document);
    YOMDocumentImpl* owner = node != nullptr ? node->AsDocument() : nullptr;
    // No document is allowed and gives a selection that is not tied to one. An object that is not
    // a document gives null, not such a selection.
    if (document != nullptr && owner == nullptr)
        return nullptr;
    return new YOMSelectionImpl(handleSize, line, fill, handle, rotation, owner);
}

YOMDocumentImpl* YOMSelectionDocument(YOMNode* node)
{
    // Null for a null node, for one that is not a selection and for a selection without a
    // document. The pointer comes without a hold of its own and is kept alive by the selection.
    const YOMSelectionImpl* selection = dynamic_cast<YOMSelectionImpl*>(node);
    return selection != nullptr ? selection->Document() : nullptr;
}
