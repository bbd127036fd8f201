// The model's object classes: one template answers the interface of each
// kind by forwarding to the shared node; pages and documents add their own
// operations.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "YOMDrawing.h"
#include "YOMFacetsImpl.h"
#include "YOMHistory.h"
#include "YOMInteractionImpl.h"
#include "YOMNode.h"

template <class Face> class YOMObjectImpl : public Face, public YOMNode
{
public:
    explicit YOMObjectImpl(uint32_t kind) : YOMNode(kind) {}

    YOMObject* AsObject() override { return this; }

    int32_t Retain() override { return RetainNode(); }
    int32_t Release() override { return ReleaseNode(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<Face, YOMObject, YOSObject>(this, id, out) || YOMQueryFacet(this, id, out);
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        if (out == nullptr)
            return 0;
        YOMNode* copy = CloneNode(false);
        *out = copy != nullptr ? copy->AsObject() : nullptr;
        return copy != nullptr ? 1 : 0;
    }
    int32_t Compare(YOSObject* other) override;
    const YOSIID* GetTypeId() override { return &YOSIdOf<Face>(); }

    uint32_t GetType() override { return YOMNode::GetType(); }
    uint32_t GetId() override { return YOMNode::GetId(); }
    YOSBOOL GetIdText(YOSString** out) override { return YOMNode::GetIdText(out); }
    YOSBOOL SetIdText(const wchar_t* text) override { return YOMNode::SetIdText(text); }
    YOSBOOL GetGeometry(YOSPOINT* first, YOSPOINT* second, float* angle) override
    {
        return YOMNode::GetGeometry(first, second, angle);
    }
    YOSBOOL SetGeometry(const YOSPOINT& first, const YOSPOINT& second, float angle) override
    {
        return YOMNode::SetGeometry(first, second, angle);
    }
    YOSRECT GetBoundingRect() override { return YOMNode::GetBoundingRect(); }
    YOSRECT GetBoundsAt(YOSTransform* transform) override { return YOMNode::GetBoundsAt(transform); }
    YOSBOOL GetChildBounds(uint32_t id, YOSPOINT* first, YOSPOINT* second, float* angle) override
    {
        return YOMNode::GetChildBounds(id, first, second, angle);
    }
    using Face::Offset;
    YOSBOOL Offset(float dx, float dy) override { return YOMNode::Offset(dx, dy); }
    float GetLineWidth() override { return YOMNode::GetLineWidth(); }
    YOSBOOL SetLineWidth(float width) override { return YOMNode::SetLineWidth(width); }
    uint32_t GetLineColor() override { return YOMNode::GetLineColor(); }
    YOSBOOL SetLineColor(uint32_t color) override { return YOMNode::SetLineColor(color); }
    uint32_t GetLineStyle() override { return YOMNode::GetLineStyle(); }
    YOSBOOL SetLineStyle(uint32_t style) override { return YOMNode::SetLineStyle(style); }
    uint32_t GetLineEnds() override { return YOMNode::GetLineEnds(); }
    YOSBOOL SetLineEnds(uint32_t ends) override { return YOMNode::SetLineEnds(ends); }
    uint32_t GetFillColor() override { return YOMNode::GetFillColor(); }
    YOSBOOL SetFillColor(uint32_t color) override { return YOMNode::SetFillColor(color); }
    uint32_t GetTransparency() override { return YOMNode::GetTransparency(); }
    YOSBOOL SetTransparency(uint32_t alpha) override { return YOMNode::SetTransparency(alpha); }
    YOSBOOL IsVisible() override { return YOMNode::IsVisible(); }
    YOSBOOL SetVisible(YOSBOOL visible) override { return YOMNode::SetVisible(visible); }
    uint32_t GetMode() override { return YOMNode::GetMode(); }
    YOSBOOL SetMode(uint32_t mode) override { return YOMNode::SetMode(mode); }
    uint32_t GetAuxValue1() override { return YOMNode::GetAuxValue1(); }
    uint32_t GetAuxValue2() override { return YOMNode::GetAuxValue2(); }
    YOSBOOL SetAuxValues(uint32_t value1, uint32_t value2) override { return YOMNode::SetAuxValues(value1, value2); }
    YOSBOOL IsSelected() override { return YOMNode::IsSelected(); }
    void SetSelected(YOSBOOL selected) override { YOMNode::SetSelected(selected); }
    YOSBOOL IsDragging() override { return YOMNode::IsDragging(); }
    void SetDragging(YOSBOOL dragging) override { YOMNode::SetDragging(dragging); }
    uint32_t GetStyleFlag() override { return YOMNode::GetStyleFlag(); }
    YOSBOOL SetStyleFlag(uint32_t flag) override { return YOMNode::SetStyleFlag(flag); }

    uint32_t GetPointCount() override { return YOMNode::GetPointCount(); }
    const YOSPOINT* GetPoints() override { return YOMNode::GetPoints(); }
    const uint32_t* GetTimes() override { return YOMNode::GetTimes(); }
    YOSBOOL SetPoints(const YOSPOINT* points, uint32_t count, const uint32_t* times) override
    {
        return YOMNode::SetPoints(points, count, times);
    }
    YOSBOOL GetText(YOSString** out) override { return YOMNode::GetText(out); }
    YOSBOOL SetText(const wchar_t* rtf) override { return YOMNode::SetText(rtf); }
    YOSBOOL GetImage(YGSImage** out) override { return YOMNode::GetImage(out); }
    YOSBOOL SetImage(YGSImage* image) override { return YOMNode::SetImage(image); }

    YOSBOOL SetMetadata(const wchar_t* key, YOSObject* value, uint32_t flags) override
    {
        return YOMNode::SetMetadata(key, value, flags);
    }
    YOSBOOL GetMetadata(const wchar_t* key, YOSObject** out) override { return YOMNode::GetMetadata(key, out); }
    YOSBOOL GetMetadataFlags(const wchar_t* key, uint32_t* flags) override
    {
        return YOMNode::GetMetadataFlags(key, flags);
    }
    YOSBOOL GetMetadataKeys(YOSList** out) override { return YOMNode::GetMetadataKeys(out); }

    YOSBOOL GetParent(YOMObject** out) override { return YOMNode::GetParent(out); }
    uint32_t GetChildCount() override { return YOMNode::GetChildCount(); }
    YOSBOOL GetChild(uint32_t index, YOMObject** out) override { return YOMNode::GetChild(index, out); }
    int32_t IndexOfChild(YOMObject* child) override { return YOMNode::IndexOfChild(child); }
    int32_t IndexOfChildId(uint32_t id) override { return YOMNode::IndexOfChildId(id); }
    YOSBOOL FindChild(uint32_t id, YOMObject** out) override { return YOMNode::FindChild(id, out); }
    YOSBOOL InsertChild(YOMObject* child, uint32_t index) override { return YOMNode::InsertChild(child, index); }
    YOSBOOL AddChildren(YOSList* children, uint32_t flags) override { return YOMNode::AddChildren(children, flags); }
    YOSBOOL RemoveChildAt(uint32_t index) override { return YOMNode::RemoveChildAt(index); }
    YOSBOOL RemoveChild(YOMObject* child) override { return YOMNode::RemoveChild(child); }
    YOSBOOL RemoveChildById(uint32_t id) override { return YOMNode::RemoveChildById(id); }
    YOSBOOL RemoveAllChildren() override { return YOMNode::RemoveAllChildren(); }
    YOSBOOL RemoveChildren(YOSList* children, uint32_t flags) override
    {
        return YOMNode::RemoveChildren(children, flags);
    }
    YOSBOOL BringToFront(YOSList* children, uint32_t) override { return Restack(children, 0); }
    YOSBOOL BringForward(YOSList* children, uint32_t) override { return Restack(children, 1); }
    YOSBOOL SendBackward(YOSList* children, uint32_t) override { return Restack(children, 2); }
    YOSBOOL SendToBack(YOSList* children, uint32_t) override { return Restack(children, 3); }
    YOSBOOL GroupObjects(YOSList* children, uint32_t flags, YOMObject** out) override
    {
        return YOMNode::GroupObjects(children, flags, out);
    }
    YOSBOOL Ungroup(YOMObject* group, uint32_t flags, YOSList* released) override
    {
        return YOMNode::Ungroup(group, flags, released);
    }
    YOSBOOL GetActiveChild(YOMObject** out) override { return YOMNode::GetActiveChild(out); }
    int32_t GetActiveChildIndex() override { return YOMNode::GetActiveChildIndex(); }
    YOSBOOL SetActiveChildIndex(uint32_t index) override { return YOMNode::SetActiveChildIndex(index); }

    YOSBOOL Draw(YGSGraphics* graphics, uint32_t flags) override { return YOMDrawNode(this, graphics, flags); }
    uint32_t HitTest(float x, float y, uint32_t mode, YOSTransform* transform) override
    {
        return YOMHitTestNode(this, x, y, mode, transform);
    }
    YOSBOOL GetObjectAt(float x, float y, uint32_t mode, YOSTransform* transform, YOMObject** out) override
    {
        return YOMObjectAtPoint(this, x, y, mode, transform, false, out);
    }
    YOSBOOL GetSelectedObjectAt(float x, float y, uint32_t mode, YOSTransform* transform, YOMObject** out) override
    {
        return YOMObjectAtPoint(this, x, y, mode, transform, true, out);
    }
    YOSBOOL GetHandlePoints(YOSTransform* transform, YOSPOINT* points) override
    {
        return YOMHandlePoints(this, transform, points);
    }
    YOSBOOL EraseAlong(const YOSPOINT* points, uint32_t count, float radius) override
    {
        return YOMEraseAlong(this, points, count, radius);
    }
};

class YOMTextObjectImpl final : public YOMObjectImpl<YOMTextObject>
{
public:
    YOMTextObjectImpl() : YOMObjectImpl<YOMTextObject>(YOM_OBJECT_TEXT) {}

    using YOMObjectImpl<YOMTextObject>::SetText;
    YOSBOOL SetText(const wchar_t* rtf, float width, float height) override
    {
        return YOMSetTextInBox(this, rtf, width, height);
    }
    YOSBOOL GetTextBoxSize(float* width, float* height) override { return YOMGetTextBoxSize(this, width, height); }
    YOSBOOL GetTextSize(float* width, float* height) override { return YOMGetTextSize(this, width, height); }
};

// Objects of different kinds order by their type ids (the object contract).
int32_t YOMCompareObjects(YOMNode* self, const YOSIID* selfType, YOSObject* other);

template <class Face> int32_t YOMObjectImpl<Face>::Compare(YOSObject* other)
{
    return YOMCompareObjects(this, GetTypeId(), other);
}

class YOMPageImpl final : public YOMObjectImpl<YOMPage>
{
public:
    YOMPageImpl() : YOMObjectImpl<YOMPage>(YOM_OBJECT_PAGE) {}

    YOSBOOL SetBackground(YOMObject* image, int32_t mode) override { return YOMNode::SetBackground(image, mode); }
    YOSBOOL GetBackgroundImage(YOMObject** out) override { return YOMNode::GetBackgroundImage(out); }
    int32_t GetBackgroundMode() override { return YOMNode::GetBackgroundMode(); }
    int32_t GetIndex() override { return YOMNode::GetIndex(); }
    YOSBOOL SetIndex(uint32_t index) override { return YOMNode::SetIndex(index); }
};

class YOMDocumentImpl final : public YOMObjectImpl<YOMDocument>
{
public:
    YOMDocumentImpl();
    ~YOMDocumentImpl() override;

    YOMDocumentImpl* AsDocument() override { return this; }

    uint32_t FindObjectByIdText(const wchar_t* text) override;
    YOSBOOL FinishBuild() override;
    YOSBOOL PrepareForUse() override;
    YOSBOOL IsModified() override;
    void ResetModified() override;
    void ResetUndo() override;
    YOSBOOL InsertPages(uint32_t index, YOSList* pages, uint32_t flags) override;
    YOSBOOL RemovePages(YOSList* pages, uint32_t flags) override;
    void BeginChangeGroup(uint32_t flags) override;
    void EndChangeGroup(uint32_t flags) override;
    YOSBOOL CanUndo() override;
    YOSBOOL CanRedo() override;
    YOSBOOL Undo() override;
    YOSBOOL Redo() override;
    uint64_t GetChangeCount() override;
    void BeginRemoteChange() override;
    void EndRemoteChange() override;
    YOSBOOL AddListener(YOSEventListener* listener) override;
    YOSBOOL RemoveListener(YOSEventListener* listener) override;
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }
    YOSBOOL Snapshot(YOMDocument** out) override;
    YOSBOOL CopyForSave(YOMDocument** out) override;

    // The draw and hit-test events of the views: a record of `size` bytes
    // whose document part is filled here; the change count stays.
    bool HasListeners() const;
    void CastView(uint32_t what, YOMObject* object, void* value2, uint32_t value3, YOM_DOCUMENT_EVENT_RECORD* record,
                  uint32_t size);
    // Casts one event when anyone listens: `what` is group << 8 | code.
    void Cast(uint32_t what, bool quiet, void* value1, void* value2, bool has2, uintptr_t value3, bool has3);
    // Bookkeeping of the views' objects (selections): quiet, and not a change
    // a save would write.
    void CastBookkeeping(uint32_t what, void* value1, void* value2 = nullptr, bool has2 = false)
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        const uint64_t count = m_nChangeCount;
        Cast(what, true, value1, value2, has2, 0, false);
        m_nChangeCount = count;
    }
    // The id-text index follows nodes into and out of the document.
    void IndexSubtree(YOMNode* node);
    void UnindexSubtree(YOMNode* node);
    void IndexIdText(YOMNode* node);

    // ---- recording (the lock is held)
    // False while replaying, inside a remote change, or for a snapshot.
    bool Recording() const { return m_nReplaying == 0 && m_nRemote == 0 && !IsReadOnly(); }
    // Inside a change group, or inside a change made of several.
    bool InStep() const { return m_nGroupDepth > 0 || m_nChangeDepth > 1; }
    // Notes a node's state before its first change in the open step; a
    // silent note replays without events (content that follows its parent).
    void NoteState(YOMNode* node, bool silent);
    void Push(std::unique_ptr<YOMRecord> record);
    // A change of a node of this document starts or ends; the outermost end
    // outside any change group closes the step.
    void EnterChange() { ++m_nChangeDepth; }
    void LeaveChange();

private:
    void _CloseStep();
    bool _Replay(bool undo);
    void _CastHistory();
    // Closes change groups left open (before a save, or on release).
    void _CloseOpenGroups();
    uint64_t _BasePosition() const;

    std::recursive_mutex m_lock;
    YOSEventCasterControl* m_pCaster = nullptr; // made with the first listener
    uint32_t m_nListeners = 0;
    uint32_t m_nTypeDocument = 0;
    uint32_t m_nTypeQuiet = 0;
    uint64_t m_nChangeCount = 0;
    uint32_t m_nGroupDepth = 0;
    uint32_t m_nChangeDepth = 0;
    uint32_t m_nRemote = 0;
    uint32_t m_nReplaying = 0;
    // The open step, the steps done (oldest first) and undone (last undone
    // last). The position is the id of the last step done, or the base: what
    // stood before the oldest kept step.
    YOMStep m_open;
    std::deque<YOMStep> m_done;
    std::vector<YOMStep> m_undone;
    uint64_t m_nBase = 0;
    uint64_t m_nSaved = 0;
    std::unordered_map<std::wstring, YOMNode*> m_idTexts; // not held
};

// Holds a document's lock for one change of a node inside it, and casts
// that change's events once it is complete.
class YOMChange
{
public:
    explicit YOMChange(YOMNode* node);
    ~YOMChange();
    YOMChange(const YOMChange&) = delete;
    YOMChange& operator=(const YOMChange&) = delete;

    YOMDocumentImpl* Document() const { return m_pDocument; }
    bool Recording() const { return m_pDocument != nullptr && m_pDocument->Recording(); }
    // Notes the node's state before a change of it (silent: content that
    // follows its parent's change and casts nothing of its own).
    void NoteState(YOMNode* node, bool silent = false)
    {
        if (Recording())
            m_pDocument->NoteState(node, silent);
    }
    void Push(std::unique_ptr<YOMRecord> record)
    {
        if (Recording())
            m_pDocument->Push(std::move(record));
    }
    void Cast(uint32_t what, YOMNode* object, bool quiet = false);
    void CastKey(uint32_t what, YOMNode* object, const wchar_t* key, bool quiet);
    void CastPair(uint32_t what, YOMNode* first, YOMNode* second);
    void CastChild(uint32_t what, YOMNode* parent, YOMNode* child, uint32_t index);
    void CastValue(uint32_t what, YOMNode* object, uintptr_t value);

private:
    YOMDocumentImpl* m_pDocument; // held while the change runs
};
