// Stacking order, grouping and ungrouping of the children of a container.
#include <algorithm>

#include "YDKGlobals.h"
#include "YOMObjectImpl.h"

namespace
{
// Moves the marked children one place towards the end (forward) or the
// start; a marked child never passes another marked one.
void StepThrough(std::vector<YOMNode*>& order, const std::vector<YOMNode*>& marked, bool forward)
{
    auto isMarked = [&marked](YOMNode* node) { return std::find(marked.begin(), marked.end(), node) != marked.end(); };
    const size_t count = order.size();
    for (size_t n = 0; n < count; ++n)
    {
        const size_t i = forward ? count - 1 - n : n;
        const size_t j = forward ? i + 1 : i - 1;
        if ((forward ? i + 1 < count : i > 0) && isMarked(order[i]) && !isMarked(order[j]))
            std::swap(order[i], order[j]);
    }
}
} // namespace

void YOMNode::Reorder(const std::vector<YOMNode*>& order)
{
    YOMChange change(this);
    YOMNode* active = ActiveNode();
    YOMTreeChanged();
    *m_pChildren = order;
    if (m_pExtra)
        m_pExtra->active = active != nullptr ? IndexOfChild(active->AsObject()) : -1;
    change.Cast(YOM_EVENT_CONTAINER_REDRAW, this);
}

YOSBOOL YOMNode::Restack(YOSList* children, uint32_t where)
{
    static const wchar_t* const names[] = {L"BringToFront", L"BringForward", L"SendBackward", L"SendToBack"};
    std::vector<YOMNode*> marked;
    if (m_nKind != YOM_OBJECT_LAYER && m_nKind != YOM_OBJECT_GROUP)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"%ls refused: object %u is no layer or group", names[where], m_nId);
        return 0;
    }
    if (!_ChildrenOf(children, names[where], marked))
        return 0;
    YOMChange change(this);
    std::vector<YOMNode*> order;
    auto unmarked = [&marked](YOMNode* node) { return std::find(marked.begin(), marked.end(), node) == marked.end(); };
    if (where == 0 || where == 3)
    {
        // The list's children keep the list's order at the end they go to.
        if (where == 3)
            order = marked;
        std::copy_if(m_pChildren->begin(), m_pChildren->end(), std::back_inserter(order), unmarked);
        if (where == 0)
            order.insert(order.end(), marked.begin(), marked.end());
    }
    else
    {
        order = *m_pChildren;
        StepThrough(order, marked, where == 1);
    }
    if (order == *m_pChildren)
        return 1;
    if (change.Recording())
        change.Push(yomrecord::Order(this, *m_pChildren, order));
    Reorder(order);
    return 1;
}

YOSBOOL YOMNode::GroupObjects(YOSList* children, uint32_t, YOMObject** out)
{
    if (out != nullptr)
        *out = nullptr;
    std::vector<YOMNode*> nodes;
    if (m_nKind != YOM_OBJECT_LAYER && m_nKind != YOM_OBJECT_GROUP)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"GroupObjects refused: object %u is no layer or group", m_nId);
        return 0;
    }
    if (!_ChildrenOf(children, L"GroupObjects", nodes))
        return 0;
    if (nodes.empty())
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"GroupObjects refused on object %u: nothing to group", m_nId);
        return 0;
    }
    YOMChange change(this);
    // In stacking order; the group takes the topmost one's place.
    std::sort(nodes.begin(), nodes.end(), [this](YOMNode* a, YOMNode* b) {
        return IndexOfChild(a->AsObject()) < IndexOfChild(b->AsObject());
    });
    const uint32_t top = static_cast<uint32_t>(IndexOfChild(nodes.back()->AsObject()));
    YOSRECT box = nodes.front()->GetBoundingRect();
    for (YOMNode* node : nodes)
    {
        const YOSRECT r = node->GetBoundingRect();
        box = YOSRECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                      std::max(box.bottom, r.bottom)};
    }
    YOMNode* group = Create(YOM_OBJECT_GROUP);
    group->InitGeometry(box.left, box.top, box.right, box.bottom, 0.0f);
    for (YOMNode* node : nodes)
        node->RetainNode();
    for (size_t i = nodes.size(); i-- > 0;)
        RemoveChildAt(static_cast<uint32_t>(IndexOfChild(nodes[i]->AsObject())));
    InsertChild(group->AsObject(), top + 1 - static_cast<uint32_t>(nodes.size()));
    // The children come in relative to the group: moved, not changed.
    for (YOMNode* node : nodes)
    {
        change.NoteState(node, true);
        group->IntoFrame(node);
        group->InsertChild(node->AsObject(), 0xFFFFFFFFu);
        node->ReleaseNode();
    }
    if (out != nullptr)
        *out = group->AsObject();
    else
        group->ReleaseNode();
    return 1;
}

YOSBOOL YOMNode::Ungroup(YOMObject* object, uint32_t, YOSList* released)
{
    YOMNode* group = Of(object);
    if (group == nullptr || group->m_pParent != this || group->m_nKind != YOM_OBJECT_GROUP)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Ungroup refused on object %u: no child group given", m_nId);
        return 0;
    }
    if (!_Writable(L"Ungroup"))
        return 0;
    YOMChange change(this);
    group->RetainNode();
    const uint32_t index = static_cast<uint32_t>(IndexOfChild(object));
    for (uint32_t i = 0; group->GetChildCount() > 0; ++i)
    {
        YOMNode* node = group->m_pChildren->front();
        node->RetainNode();
        group->RemoveChildAt(0);
        // Back in page coordinates, keeping the turn the group gave it.
        change.NoteState(node, true);
        group->OutOfFrame(node);
        InsertChild(node->AsObject(), index + i);
        if (released != nullptr)
            released->AddTail(node->AsObject());
        node->ReleaseNode();
    }
    RemoveChild(object);
    group->ReleaseNode();
    return 1;
}
