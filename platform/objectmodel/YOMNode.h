// The state every model object shares (the common record, metadata, id
// text, kind data and the tree links) and the operations on it. The
// interface classes (YOMObjectImpl.h) forward to these.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "YOMPoints.h"
#include "yom/YOMObjectModel.h"

class YOMDocumentImpl;
class YOMChange;
struct YOMFacets;

struct YOMMetadataEntry
{
    std::wstring key;
    YOSObject* value; // held
    uint32_t flags;
};

// The plain part of an object's record: what geometry and style changes
// touch, and what the undo history keeps of them.
struct YOMNodeState
{
    YOSPOINT first;
    YOSPOINT second;
    float angle;
    float lineWidth;
    uint32_t lineColor;
    uint32_t lineStyle;
    uint32_t lineEnds;
    uint32_t fillColor;
    uint32_t mode;
    uint32_t aux1;
    uint32_t aux2;
    uint8_t transparency;
    uint8_t styleFlag;
    bool visible;
    YOMPointsPtr points;
    std::shared_ptr<const std::vector<uint32_t>> times;
};

// Counts every change of which children a container holds (and of which
// nodes carry facets). Node pointers listed at one count may be followed
// only while it stands: a node that leaves its parent may be gone.
extern std::atomic<uint64_t> g_yomTreeStamp;
inline uint64_t YOMTreeStamp()
{
    return g_yomTreeStamp.load(std::memory_order_relaxed);
}
inline void YOMTreeChanged()
{
    g_yomTreeStamp.fetch_add(1, std::memory_order_relaxed);
}

// Corners and angle of a box.
struct YOMBox
{
    YOSPOINT first;
    YOSPOINT second;
    float angle;
};

class YOMNode
{
public:
    explicit YOMNode(uint32_t kind);
    virtual ~YOMNode();
    YOMNode(const YOMNode&) = delete;
    YOMNode& operator=(const YOMNode&) = delete;

    virtual YOMObject* AsObject() = 0;
    virtual YOMDocumentImpl* AsDocument() { return nullptr; }

    // The node behind a model object of ours; null for null or a foreign one.
    static YOMNode* Of(YOSInterface* object);
    // A new empty node of the kind (count 1).
    static YOMNode* Create(uint32_t kind);

    // ---- record
    uint32_t GetType() const { return m_nKind; }
    uint32_t GetId() const { return m_nId; }
    YOSBOOL GetIdText(YOSString** out);
    YOSBOOL SetIdText(const wchar_t* text);
    const std::wstring* IdText() const { return m_pIdText.get(); }
    void KeepIdText(const wchar_t* text);
    // Takes that number when no live object carries it (loading keeps a
    // file's numbers that way); false otherwise. Only for detached nodes.
    bool ClaimId(uint32_t id);
    YOSBOOL GetGeometry(YOSPOINT* first, YOSPOINT* second, float* angle);
    YOSBOOL SetGeometry(const YOSPOINT& first, const YOSPOINT& second, float angle);
    YOSRECT GetBoundingRect();
    YOSRECT GetBoundsAt(YOSTransform* transform);
    YOSBOOL GetChildBounds(uint32_t id, YOSPOINT* first, YOSPOINT* second, float* angle);
    YOSBOOL Offset(float dx, float dy);
    YOMBox Box() const { return YOMBox{m_first, m_second, m_fAngle}; }
    // How far the ink reaches beyond the box: half the line of a page
    // object; containers have no ink of their own.
    float BoxMargin() const { return BoxMargin(Inked(m_nKind)); }
    float BoxMargin(bool inked) const { return inked ? m_fLineWidth / 2.0f : 0.0f; }
    static bool Inked(uint32_t kind)
    {
        return kind != YOM_OBJECT_GROUP && kind != YOM_OBJECT_LAYER && kind != YOM_OBJECT_PAGE &&
               kind != YOM_OBJECT_DOCUMENT;
    }
    float GetLineWidth() const { return m_fLineWidth; }
    uint32_t GetLineColor() const { return m_nLineColor; }
    uint32_t GetLineStyle() const { return m_nLineStyle; }
    uint32_t GetLineEnds() const { return m_nLineEnds; }
    uint32_t GetFillColor() const { return m_nFillColor; }
    uint32_t GetTransparency() const { return m_nTransparency; }
    YOSBOOL IsVisible() const { return m_bVisible ? 1 : 0; }
    uint32_t GetMode() const { return m_nMode; }
    uint32_t GetAuxValue1() const { return m_nAux1; }
    uint32_t GetAuxValue2() const { return m_nAux2; }
    YOSBOOL IsSelected() const { return m_bSelected ? 1 : 0; }
    void SetSelected(YOSBOOL selected) { m_bSelected = selected != 0; }
    YOSBOOL IsDragging() const { return m_bDragging ? 1 : 0; }
    void SetDragging(YOSBOOL dragging) { m_bDragging = dragging != 0; }
    uint32_t GetStyleFlag() const { return m_nStyleFlag; }
    YOSBOOL SetStyleFlag(uint32_t flag);
    YOSBOOL SetLineWidth(float width);
    YOSBOOL SetLineColor(uint32_t color);
    YOSBOOL SetLineStyle(uint32_t style);
    YOSBOOL SetLineEnds(uint32_t ends);
    YOSBOOL SetFillColor(uint32_t color);
    YOSBOOL SetTransparency(uint32_t alpha);
    YOSBOOL SetVisible(YOSBOOL visible);
    YOSBOOL SetMode(uint32_t mode);
    YOSBOOL SetAuxValues(uint32_t value1, uint32_t value2);

    // Record values the factory sets before the object is handed out.
    void InitGeometry(float x1, float y1, float x2, float y2, float angle);
    void InitStyle(float width, uint32_t lineColor, uint32_t lineStyle, uint32_t lineEnds, uint32_t fillColor,
                   uint32_t transparency);

    // ---- kind data
    uint32_t GetPointCount() const { return m_points ? static_cast<uint32_t>(m_points->size()) : 0; }
    const YOSPOINT* GetPoints() const { return m_points && !m_points->empty() ? m_points->data() : nullptr; }
    const uint32_t* GetTimes() const { return m_times && !m_times->empty() ? m_times->data() : nullptr; }
    YOSBOOL SetPoints(const YOSPOINT* points, uint32_t count, const uint32_t* times);
    YOSBOOL GetText(YOSString** out);
    YOSBOOL SetText(const wchar_t* rtf);
    YOSBOOL GetImage(YGSImage** out);
    YOSBOOL SetImage(YGSImage* image);
    // Pages.
    YOSBOOL SetBackground(YOMObject* image, int32_t mode);
    YOSBOOL GetBackgroundImage(YOMObject** out);
    int32_t GetBackgroundMode() const { return m_pExtra ? m_pExtra->backgroundMode : YOM_BACKGROUND_NONE; }

    // ---- metadata
    YOSBOOL SetMetadata(const wchar_t* key, YOSObject* value, uint32_t flags);
    YOSBOOL GetMetadata(const wchar_t* key, YOSObject** out);
    YOSBOOL GetMetadataFlags(const wchar_t* key, uint32_t* flags);
    YOSBOOL GetMetadataKeys(YOSList** out);
    // The entries in order (null without any), for writers.
    const std::vector<YOMMetadataEntry>* Metadata() const { return m_pMetadata.get(); }

    // ---- tree
    YOMNode* Parent() const { return m_pParent; }
    bool IsContainer() const { return m_pChildren != nullptr; }
    const std::vector<YOMNode*>* Children() const { return m_pChildren.get(); }
    YOSBOOL GetParent(YOMObject** out);
    uint32_t GetChildCount() const { return m_pChildren ? static_cast<uint32_t>(m_pChildren->size()) : 0; }
    YOSBOOL GetChild(uint32_t index, YOMObject** out);
    int32_t IndexOfChild(YOMObject* child);
    int32_t IndexOfChildId(uint32_t id);
    YOSBOOL FindChild(uint32_t id, YOMObject** out);
    YOSBOOL InsertChild(YOMObject* child, uint32_t index);
    YOSBOOL AddChildren(YOSList* children, uint32_t flags);
    YOSBOOL RemoveChildAt(uint32_t index);
    YOSBOOL RemoveChild(YOMObject* child);
    YOSBOOL RemoveChildById(uint32_t id);
    YOSBOOL RemoveAllChildren();
    YOSBOOL RemoveChildren(YOSList* children, uint32_t flags);
    // Stacking order: `where` is 0 front, 1 forward, 2 backward, 3 back.
    YOSBOOL Restack(YOSList* children, uint32_t where);
    YOSBOOL GroupObjects(YOSList* children, uint32_t flags, YOMObject** out);
    YOSBOOL Ungroup(YOMObject* group, uint32_t flags, YOSList* released);
    YOSBOOL GetActiveChild(YOMObject** out);
    int32_t GetActiveChildIndex() const { return m_pExtra ? m_pExtra->active : -1; }
    YOSBOOL SetActiveChildIndex(uint32_t index);
    // The page's position in its document; -1 outside one.
    int32_t GetIndex();
    YOSBOOL SetIndex(uint32_t index);
    // The document this node belongs to (itself for a document), or null.
    YOMDocumentImpl* FindDocument();
    // Calls `visit` on this node and every node below it, without recursion.
    template <class Visit> void Walk(Visit visit);

    // ---- YOSObject
    // Deep copy: fresh ids and no id texts, or (for snapshots) the same ids
    // and id texts, read-only.
    YOMNode* CloneNode(bool snapshot);
    int32_t CompareNode(YOMNode* other);

    int32_t RetainNode() { return ++m_nRefCount; }
    int32_t ReleaseNode();

    // Record fields, read by the document and the factory.
    bool IsReadOnly() const { return m_bReadOnly; }
    // The node and everything below it may be changed again.
    void MakeWritable();
    void SetActiveIndexQuietly(int32_t index);
    // Places a child's box given in page coordinates into this group's frame
    // (CreateGroup, GroupObjects), and the reverse.
    YOMBox FromPage(const YOMBox& box) const;
    YOMBox ToPage(const YOMBox& box) const;
    // Moves a child between page coordinates and this group's frame.
    void IntoFrame(YOMNode* child) const { child->Place(FromPage(child->Box())); }
    void OutOfFrame(YOMNode* child) const { child->Place(ToPage(child->Box())); }
    // Moves the node (corners and points) to a box of the same size.
    void Place(const YOMBox& box);
    // Moves the corners and points of a node by (dx, dy) as recorded state.
    void Translate(float dx, float dy);

    // ---- for the undo history: plain state and the tree without checks
    YOMNodeState CaptureState() const;
    void RestoreState(const YOMNodeState& state);
    // Playback shows another place and transparency, nothing else.
    void ShowPose(const YOSPOINT& first, const YOSPOINT& second, uint8_t transparency,
                  const YOMPointsPtr& points)
    {
        // Member by member: a frame computes them in float registers, and a
        // whole-point copy would go through memory and stall.
        m_first.x = first.x;
        m_first.y = first.y;
        m_second.x = second.x;
        m_second.y = second.y;
        m_nTransparency = transparency;
        if (m_points != points)
            m_points = points;
    }
    // Inserts at the index (clamped) and casts 1/0; a page without an
    // active layer makes it active.
    void InsertAt(YOMNode* child, uint32_t index);
    // Removes the child at the index and casts 1/1; an active child gives
    // way to the next one, else the one before.
    void RemoveAt(uint32_t index);
    // Makes the child (or none) the active one, casting 3/0 or 4/0 when that
    // changes.
    void MakeActive(YOMNode* child);
    YOMNode* ActiveNode() const;
    // Replaces the children by the same ones in another order; 3/1.
    void Reorder(const std::vector<YOMNode*>& order);
    // Metadata without checks: puts or removes an entry (value held by the
    // caller's reference; retained here) at a position, casting 0/1.
    void PutMetadata(const std::wstring& key, YOSObject* value, uint32_t flags, size_t position);
    void PutText(const std::wstring& text);
    void PutImage(YGSImage* image);
    void PutBackground(YOMNode* image, int32_t mode);
    const std::wstring& TextValue() const { return m_pExtra->text; }
    YGSImage* ImageValue() const { return m_pExtra ? m_pExtra->image : nullptr; }
    YOMNode* BackgroundNode() const { return m_pExtra ? m_pExtra->background : nullptr; }
    // Which step of the history last noted this node's state (0: none), and
    // that note.
    uint64_t m_nNoteStamp = 0;
    void* m_pNote = nullptr;
    // Animations, regions, item lists and media (YOMFacetsImpl.h); made on
    // first use.
    YOMFacets* m_pFacets = nullptr;

protected:
    // Done by the document when it is released, and by containers.
    void ReleaseChildren();
    // The list's elements when each is a child of this one, once.
    bool _ChildrenOf(YOSList* list, const wchar_t* operation, std::vector<YOMNode*>& out);
    // Removes these children, highest index first so the others keep theirs.
    void _RemoveNodes(const std::vector<YOMNode*>& nodes);

private:
    struct Extra
    {
        std::wstring text;
        YGSImage* image = nullptr;      // held
        YOMNode* background = nullptr;  // held, no parent
        int32_t backgroundMode = YOM_BACKGROUND_NONE;
        int32_t active = -1;
    };

    bool _Writable(const wchar_t* operation) const;
    YOSBOOL SetAuxValuesAndMode(uint32_t mode, uint32_t value1, uint32_t value2, const wchar_t* operation);
    bool _CanHold(YOMNode* child, const wchar_t* operation);
    void _Attach(YOMNode* child, uint32_t index);
    Extra& _Extra();
    // Finishes a change of the active child at its new index (or -1).
    void _ActiveChanged();
    // Maps the content (points, group children) from the old box to the new.
    void _ScaleContent(const YOMBox& from, const YOMBox& to, YOMChange& change);

    std::atomic<int32_t> m_nRefCount{1};
    uint32_t m_nId;
    const uint32_t m_nKind;
    // What playback reads and writes each frame, side by side.
    YOSPOINT m_first{0.0f, 0.0f};
    YOSPOINT m_second{0.0f, 0.0f};
    float m_fAngle = 0.0f;
    float m_fLineWidth = 1.0f;
    uint8_t m_nTransparency = 255;
    // Immutable once made: clones and snapshots share them.
    YOMPointsPtr m_points;
    uint32_t m_nLineColor = 0xFF000000u;
    uint32_t m_nLineStyle = 0;
    uint32_t m_nLineEnds = 0;
    uint32_t m_nFillColor = YOM_COLOR_NONE;
    uint32_t m_nMode = 0;
    uint32_t m_nAux1 = 0;
    uint32_t m_nAux2 = 0;
    uint8_t m_nStyleFlag = 0;
    bool m_bVisible = true;
    bool m_bSelected = false;
    bool m_bDragging = false;
    bool m_bReadOnly = false;
    YOMNode* m_pParent = nullptr; // not held
    std::unique_ptr<std::vector<YOMMetadataEntry>> m_pMetadata;
    std::unique_ptr<std::wstring> m_pIdText;
    std::shared_ptr<const std::vector<uint32_t>> m_times; // immutable once made, as the points
    std::unique_ptr<std::vector<YOMNode*>> m_pChildren; // held; containers only
    std::unique_ptr<Extra> m_pExtra;

    friend class YOMDocumentImpl;
};

template <class Visit> void YOMNode::Walk(Visit visit)
{
    std::vector<YOMNode*> pending{this};
    while (!pending.empty())
    {
        YOMNode* node = pending.back();
        pending.pop_back();
        visit(node);
        if (node->m_pChildren)
            pending.insert(pending.end(), node->m_pChildren->rbegin(), node->m_pChildren->rend());
    }
}

inline void YOMNode::MakeWritable()
{
    Walk([](YOMNode* node) { node->m_bReadOnly = false; });
}
