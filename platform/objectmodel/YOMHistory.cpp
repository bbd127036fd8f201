/*
 * Implements the records that take a document's changes back and make them again. Each record
 * keeps the nodes it names through YOMHeld, together with the values from before and after the
 * change, and replays by calling the node's own methods. Most records are complete when built; the
 * state record takes its second half in Close, when the step ends. Records that name an index or a
 * child order fit only the arrangement they were made for, so they must be replayed in sequence.
 * The yomrecord functions at the end are the way in, as the classes are local to this file.
 */
#include "YOMHistory.h"

#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"

// Holding a document would close a ring from document to history to record and back, and none of
// them would be freed. Null is accepted and simply not held, which lets a record say that there
// was no node before or after.
YOMHeld::YOMHeld(YOMNode* node) : m_pNode(node), m_bHeld(node != nullptr && node->AsDocument() == nullptr)
{
    if (m_bHeld)
        m_pNode->RetainNode();
}

YOMHeld::~YOMHeld()
{
    // The pointer is tested as well as the flag because a moved-from YOMHeld keeps its flag but
    // has lost its pointer.
    if (m_bHeld && m_pNode != nullptr)
        m_pNode->ReleaseNode();
}

namespace
{
// The comparison is exact, without a tolerance, so the smallest move counts as a change.
bool SameGeometry(const YOMNodeState& a, const YOMNodeState& b)
{
    return a.first.x == b.first.x && a.first.y == b.first.y && a.second.x == b.second.x &&
           a.second.y == b.second.y && a.angle == b.angle;
}

// Covers all plain changes of one node within a step by its state at both ends. A width that goes
// from 1 to 2 to 5 is kept as 1 and 5; one that goes back to 1 leaves nothing to replay, and Close
// returns false.
class StateRecord final : public YOMRecord
{
public:
    // The state is captured here, so the record must be made before the node is changed.
    StateRecord(YOMNode* node, bool silent) : m_node(node), m_before(node->CaptureState()), m_bSilent(silent) {}

    void Unsilence() { m_bSilent = false; }
    bool Close() override
    {
        m_after = m_node->CaptureState();
        // The node's note must not outlive the step, or a later change would take this record for
        // its own. A note that is already another record's is left alone.
        if (m_node->m_pNote == this)
            m_node->m_pNote = nullptr;
        return !Same(m_before, m_after);
    }
    void Undo() override { Apply(m_after, m_before); }
    void Redo() override { Apply(m_before, m_after); }

private:
    static bool Same(const YOMNodeState& a, const YOMNodeState& b)
    {
        return SameGeometry(a, b) && a.lineWidth == b.lineWidth && a.lineColor == b.lineColor &&
               a.lineStyle == b.lineStyle && a.lineEnds == b.lineEnds && a.fillColor == b.fillColor &&
               a.mode == b.mode && a.aux1 == b.aux1 && a.aux2 == b.aux2 && a.transparency == b.transparency &&
               a.styleFlag == b.styleFlag && a.visible == b.visible && a.points == b.points && a.times == b.times;
    }

    // Restores `to` and casts what the setters would have cast for it.
    void Apply(const YOMNodeState& from, const YOMNodeState& to)
    {
        YOMNode* node = m_node.Get();
        // Events are cast only after RestoreState, so listeners that read the node find the
        // restored values.
        YOMChange change(node);
        node->RestoreState(to);
        if (m_bSilent)
            return;
        // A page's fill colour is kept out of the style test and cast as a page redraw at the end.
        // A page that changed nothing else casts just that event, while another object with a new
        // fill casts YOM_EVENT_OBJECT_CHANGED.
        const bool page = node->GetType() == YOM_OBJECT_PAGE;
        const bool geometry = !SameGeometry(from, to);
        const bool style = from.lineWidth != to.lineWidth || from.lineColor != to.lineColor ||
                           from.lineStyle != to.lineStyle || from.lineEnds != to.lineEnds ||
                           (!page && from.fillColor != to.fillColor) || from.transparency != to.transparency ||
                           from.styleFlag != to.styleFlag;
        const bool visible = from.visible != to.visible;
        const bool points = from.points != to.points || from.times != to.times;
        if (geometry || style || visible)
            change.Cast(YOM_EVENT_OBJECT_CHANGED, node);
        // This comes in addition to the object change cast above, so a change of visibility alone
        // casts two events.
        if (visible)
            change.Cast(YOM_EVENT_VISIBILITY_CHANGED, node);
        if (from.mode != to.mode || from.aux1 != to.aux1 || from.aux2 != to.aux2)
            change.Cast(YOM_EVENT_OBJECT_REDRAW, node);
        // Points that changed along with the geometry are already covered by the object change;
        // the content event is for points or times that changed within the same box.
        if (points && !geometry)
            change.Cast(YOM_EVENT_CONTENT_CHANGED, node);
        if (page && from.fillColor != to.fillColor)
            change.CastValue(YOM_EVENT_PAGE_REDRAW, node, YOM_PAGE_REDRAW_COLOR);
    }

    YOMHeld m_node;
    YOMNodeState m_before;
    // Filled by Close; until then Undo and Redo have no valid state to work from.
    YOMNodeState m_after{};
    bool m_bSilent;
};

// One class serves both directions: for an inserted child Undo removes and Redo inserts, for a
// removed child the reverse. A child removed from index 2 is put back at 2 by Undo and removed
// from 2 again by Redo. The record's hold keeps the child alive while it is out of the tree.
class ChildRecord final : public YOMRecord
{
public:
    ChildRecord(YOMNode* parent, YOMNode* child, uint32_t index, bool inserted, bool wasActive)
        : m_parent(parent), m_child(child), m_nIndex(index), m_bInserted(inserted), m_bWasActive(wasActive)
    {
    }
    void Undo() override
    {
        if (m_bInserted)
            m_parent->RemoveAt(m_nIndex);
        else
            Insert();
    }
    void Redo() override
    {
        if (m_bInserted)
            Insert();
        else
            m_parent->RemoveAt(m_nIndex);
    }

private:
    void Insert()
    {
        m_parent->InsertAt(m_child.Get(), m_nIndex);
        // The child can be made active only once it is back in its parent, so this follows
        // InsertAt.
        if (m_bWasActive)
            m_parent->MakeActive(m_child.Get());
    }

    YOMHeld m_parent;
    YOMHeld m_child;
    uint32_t m_nIndex;
    bool m_bInserted;
    bool m_bWasActive;
};

// Either side may be null, and is then passed to MakeActive as null.
class ActiveRecord final : public YOMRecord
{
public:
    ActiveRecord(YOMNode* container, YOMNode* before, YOMNode* after)
        : m_container(container), m_before(before), m_after(after)
    {
    }
    void Undo() override { m_container->MakeActive(m_before.Get()); }
    void Redo() override { m_container->MakeActive(m_after.Get()); }

private:
    YOMHeld m_container;
    YOMHeld m_before;
    YOMHeld m_after;
};

// Only the nodes of `before` are retained. `after` must list the same nodes in another order,
// since its pointers rely on those references.
class OrderRecord final : public YOMRecord
{
public:
    OrderRecord(YOMNode* container, const std::vector<YOMNode*>& before, const std::vector<YOMNode*>& after)
        : m_container(container), m_before(before), m_after(after)
    {
        // The children are held by the container for as long as the
        // record can replay: they are the same ones before and after.
        for (YOMNode* node : m_before)
            node->RetainNode();
    }
    ~OrderRecord() override
    {
        for (YOMNode* node : m_before)
            node->ReleaseNode();
    }
    void Undo() override { m_container->Reorder(m_before); }
    void Redo() override { m_container->Reorder(m_after); }

private:
    YOMHeld m_container;
    std::vector<YOMNode*> m_before;
    std::vector<YOMNode*> m_after;
};

// A container redrawn whole after a change of many children.
class RedrawRecord final : public YOMRecord
{
public:
    explicit RedrawRecord(YOMNode* container) : m_container(container) {}
    void Undo() override { Cast(); }
    void Redo() override { Cast(); }

private:
    // Undo and Redo do the same because the record restores nothing; it only tells listeners to
    // redraw the container.
    void Cast()
    {
        YOMChange change(m_container.Get());
        change.Cast(YOM_EVENT_CONTAINER_REDRAW, m_container.Get());
    }

    YOMHeld m_container;
};

class MetadataRecord final : public YOMRecord
{
public:
    // The values are stored without a Retain: the caller's references pass to the record and are
    // released in its destructor. A caller that goes on using a value needs a reference of its
    // own.
    MetadataRecord(YOMNode* node, const std::wstring& key, YOSObject* before, uint32_t flagsBefore, size_t position,
                   YOSObject* after, uint32_t flagsAfter)
        : m_node(node), m_key(key), m_pBefore(before), m_pAfter(after), m_nFlagsBefore(flagsBefore),
          m_nFlagsAfter(flagsAfter), m_nPosition(position)
    {
    }
    ~MetadataRecord() override
    {
        YOSSafeRelease(m_pBefore);
        YOSSafeRelease(m_pAfter);
    }
    // The same position is used both ways, so a restored entry returns to its old place among the
    // node's metadata.
    void Undo() override { m_node->PutMetadata(m_key, m_pBefore, m_nFlagsBefore, m_nPosition); }
    void Redo() override { m_node->PutMetadata(m_key, m_pAfter, m_nFlagsAfter, m_nPosition); }

private:
    YOMHeld m_node;
    std::wstring m_key;
    YOSObject* m_pBefore;
    YOSObject* m_pAfter;
    uint32_t m_nFlagsBefore;
    uint32_t m_nFlagsAfter;
    size_t m_nPosition;
};

// Keeps both texts whole instead of their difference, so replay does not depend on what the node
// holds at the time.
class TextRecord final : public YOMRecord
{
public:
    TextRecord(YOMNode* node, const std::wstring& before, const std::wstring& after)
        : m_node(node), m_before(before), m_after(after)
    {
    }
    void Undo() override { m_node->PutText(m_before); }
    void Redo() override { m_node->PutText(m_after); }

private:
    YOMHeld m_node;
    std::wstring m_before;
    std::wstring m_after;
};

class ImageRecord final : public YOMRecord
{
public:
    // Unlike the metadata record, this one retains what it is given, so the caller keeps its own
    // references. Either image may be null.
    ImageRecord(YOMNode* node, YGSImage* before, YGSImage* after) : m_node(node), m_pBefore(before), m_pAfter(after)
    {
        if (m_pBefore != nullptr)
            m_pBefore->Retain();
        if (m_pAfter != nullptr)
            m_pAfter->Retain();
    }
    ~ImageRecord() override
    {
        YOSSafeRelease(m_pBefore);
        YOSSafeRelease(m_pAfter);
    }
    void Undo() override { m_node->PutImage(m_pBefore); }
    void Redo() override { m_node->PutImage(m_pAfter); }

private:
    YOMHeld m_node;
    YGSImage* m_pBefore;
    YGSImage* m_pAfter;
};

// Node and mode are replayed together in one call, so the page never shows the background of one
// side with the mode of the other.
class BackgroundRecord final : public YOMRecord
{
public:
    BackgroundRecord(YOMNode* page, YOMNode* before, int32_t modeBefore, YOMNode* after, int32_t modeAfter)
        : m_page(page), m_before(before), m_after(after), m_nModeBefore(modeBefore), m_nModeAfter(modeAfter)
    {
    }
    void Undo() override { m_page->PutBackground(m_before.Get(), m_nModeBefore); }
    void Redo() override { m_page->PutBackground(m_after.Get(), m_nModeAfter); }

private:
    YOMHeld m_page;
    YOMHeld m_before;
    YOMHeld m_after;
    int32_t m_nModeBefore;
    int32_t m_nModeAfter;
};
} // namespace

namespace yomrecord
{
std::unique_ptr<YOMRecord> State(YOMNode* node, bool silent)
{
    return std::unique_ptr<YOMRecord>(new StateRecord(node, silent));
}

void Unsilence(void* note)
{
    // The note is a YOMRecord pointer stored as void, so it is cast back to that type before going
    // down to StateRecord. Neither cast is checked: only a note that came from State may be
    // passed.
    static_cast<StateRecord*>(static_cast<YOMRecord*>(note))->Unsilence();
}

std::unique_ptr<YOMRecord> Child(YOMNode* parent, YOMNode* child, uint32_t index, bool inserted, bool wasActive)
{
    return std::unique_ptr<YOMRecord>(new ChildRecord(parent, child, index, inserted, wasActive));
}

std::unique_ptr<YOMRecord> Active(YOMNode* container, YOMNode* before, YOMNode* after)
{
    return std::unique_ptr<YOMRecord>(new ActiveRecord(container, before, after));
}

std::unique_ptr<YOMRecord> Order(YOMNode* container, const std::vector<YOMNode*>& before,
                                 const std::vector<YOMNode*>& after)
{
    return std::unique_ptr<YOMRecord>(new OrderRecord(container, before, after));
}

std::unique_ptr<YOMRecord> Redraw(YOMNode* container)
{
    return std::unique_ptr<YOMRecord>(new RedrawRecord(container));
}

std::unique_ptr<YOMRecord> Metadata(YOMNode* node, const std::wstring& key, YOSObject* before, uint32_t flagsBefore,
                                    size_t position, YOSObject* after, uint32_t flagsAfter)
{
    return std::unique_ptr<YOMRecord>(
        new MetadataRecord(node, key, before, flagsBefore, position, after, flagsAfter));
}

std::unique_ptr<YOMRecord> Text(YOMNode* node, const std::wstring& before, const std::wstring& after)
{
    return std::unique_ptr<YOMRecord>(new TextRecord(node, before, after));
}

std::unique_ptr<YOMRecord> Image(YOMNode* node, YGSImage* before, YGSImage* after)
{
    return std::unique_ptr<YOMRecord>(new ImageRecord(node, before, after));
}

std::unique_ptr<YOMRecord> Background(YOMNode* page, YOMNode* before, int32_t modeBefore, YOMNode* after,
                                      int32_t modeAfter)
{
    return std::unique_ptr<YOMRecord>(new BackgroundRecord(page, before, modeBefore, after, modeAfter));
}
} // namespace yomrecord
