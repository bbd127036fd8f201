// The nodes of the inference engine and their walks over the hierarchy.
#include "YICInferenceNodes.h"

#include <algorithm>
#include <atomic>

#include "YICActivityTypes.h"

namespace
{
// Builds the hierarchy's nodes and walks them to gather values and entities. Entities are linked
// both ways, by counted pointers down and bare ones up, while an attribute groups its entities by
// value. The walks keep their own stack instead of recursing, so a long chain doesn't use up the
// call stack. Those that collect values share the m_bOnPath flag: it has to be clear when a walk
// starts and is cleared as nodes leave the path, so one such walk must end before the next begins.
// The attribute's walk relies on mark numbers that the engine passes in.
std::atomic<int32_t> g_nLiveInferenceNodes{0};

// One step of a depth-first walk: the node and the next neighbour to visit.
struct WalkFrame
{
    YICEntity* node;
    size_t next;
};

// The two overloads give the shared walk a bare pointer whether it follows parents or counted
// children.
YICEntity* NeighbourAt(const std::vector<YICEntity*>& parents, size_t index)
{
    return parents[index];
}
YICEntity* NeighbourAt(const std::vector<YDKPtr<YICEntity>>& children, size_t index)
{
    return children[index].Get();
}
} // namespace

YICInferenceNode::YICInferenceNode(YICItem* item)
    : m_oItem(item), m_nID(item != nullptr ? item->GetID() : 0), m_key(YICItemKey(item).GetBuffer())
{
    ++g_nLiveInferenceNodes;
}

YICInferenceNode::~YICInferenceNode()
{
    --g_nLiveInferenceNodes;
}

int32_t YICInferenceNode::GetLiveCount()
{
    return g_nLiveInferenceNodes.load();
}

// A repeated isa fact changes nothing; a second link would make the walks visit the parent twice
// and list its values again. Cycles aren't checked here, so the caller rules them out first.
bool YICEntity::Link(YICEntity* parent, YICEntity* child)
{
    if (std::find(child->m_parents.begin(), child->m_parents.end(), parent) != child->m_parents.end())
        return false;
    parent->m_children.push_back(YDKPtr<YICEntity>(child));
    child->m_parents.push_back(parent);
    return true;
}

const YICNodeList<YICValue>* YICEntity::Find(const ValueLists& lists, int32_t attributeID)
{
    for (const YICNodeList<YICValue>& list : lists)
        if (list.id == attributeID)
            return &list;
    return nullptr;
}

void YICEntity::AddValue(bool negated, int32_t attributeID, YICValue* value)
{
    ValueLists& lists = negated ? m_negatedValues : m_values;
    auto list = std::find_if(lists.begin(), lists.end(),
                             [attributeID](const YICNodeList<YICValue>& entry) { return entry.id == attributeID; });
    if (list == lists.end())
    {
        lists.push_back({attributeID, {}});
        list = lists.end() - 1;
    }
    // Repeated facts leave a single entry per value id.
    for (const YDKPtr<YICValue>& held : list->nodes)
        if (held->GetID() == value->GetID())
            return;
    list->nodes.push_back(YDKPtr<YICValue>(value));
}

bool YICEntity::CollectValues(int32_t attributeID, std::vector<YICItem*>& list)
{
    // Post-order: the ancestors' values first, then this node's.
    std::vector<WalkFrame> path{{this, 0}};
    m_bOnPath = true;
    while (!path.empty())
    {
        WalkFrame& frame = path.back();
        if (frame.next < frame.node->m_parents.size())
        {
            // The index moves on before the push below, which may reallocate the path and
            // invalidate the frame reference.
            YICEntity* parent = frame.node->m_parents[frame.next++];
            if (parent->m_bOnPath)
                continue;
            parent->m_bOnPath = true;
            path.push_back({parent, 0});
            continue;
        }
        YICEntity* node = frame.node;
        // The parents are done by now, so a negation strikes what they added, and own values
        // follow it. If animal has legs and fur, and bird negates fur and adds wings, the list
        // goes from legs, fur to legs and ends as legs, wings.
        if (const YICNodeList<YICValue>* negated = Find(node->m_negatedValues, attributeID))
            for (const YDKPtr<YICValue>& value : negated->nodes)
            {
                const int32_t id = value->GetID();
                list.erase(std::remove_if(list.begin(), list.end(), [id](YICItem* item) { return item->GetID() == id; }),
                           list.end());
            }
        if (const YICNodeList<YICValue>* own = Find(node->m_values, attributeID))
            for (const YDKPtr<YICValue>& value : own->nodes)
                list.push_back(value->GetItem());
        // Off the path, the node is open to other branches again: an ancestor on two routes
        // contributes through both.
        node->m_bOnPath = false;
        path.pop_back();
    }
    return !list.empty();
}

YICItem* YICEntity::NamingCandidate(const YICRelatedCandidates& candidates) const
{
    // A value recorded from an isa fact decides alone: if it is no candidate, the key isn't tried.
    // The key serves entities without such a value.
    if (!m_oNamedValue.IsNull())
        return candidates.ids.count(m_oNamedValue->GetID()) != 0 ? m_oNamedValue.Get() : nullptr;
    const auto found = candidates.firstByKey.find(GetKey());
    return found != candidates.firstByKey.end() ? found->second : nullptr;
}

// Pre-order from this node (which adds nothing itself) along the neighbours
// that `next` gives.
template <class Next>
void YICEntity::CollectNamingValues(const YICRelatedCandidates& candidates, std::vector<YICItem*>& list, Next next)
{
    std::vector<WalkFrame> path{{this, 0}};
    m_bOnPath = true;
    while (!path.empty())
    {
        WalkFrame& frame = path.back();
        const auto& neighbours = next(frame.node);
        if (frame.next >= neighbours.size())
        {
            frame.node->m_bOnPath = false;
            path.pop_back();
            continue;
        }
        YICEntity* neighbour = NeighbourAt(neighbours, frame.next++);
        if (neighbour->m_bOnPath)
            continue;
        // Added before its own neighbours are walked, so nearer relatives precede farther ones on
        // a line. A neighbour that names no candidate is still entered, since one beyond it may.
        if (YICItem* named = neighbour->NamingCandidate(candidates))
            list.push_back(named);
        neighbour->m_bOnPath = true;
        path.push_back({neighbour, 0});
    }
}

void YICEntity::CollectAncestorValues(const YICRelatedCandidates& candidates, std::vector<YICItem*>& list)
{
    // Without the explicit reference type the lambda would return a copy of the vector at each
    // step.
    CollectNamingValues(candidates, list, [](YICEntity* node) -> const std::vector<YICEntity*>& {
        return node->m_parents;
    });
}

void YICEntity::CollectDescendantValues(const YICRelatedCandidates& candidates, std::vector<YICItem*>& list)
{
    CollectNamingValues(candidates, list, [](YICEntity* node) -> const std::vector<YDKPtr<YICEntity>>& {
        return node->m_children;
    });
}

void YICEntity::ClearRelations()
{
    // The children must be held elsewhere, as the engine's map does, or this would free nodes that
    // are still to be cleared.
    m_children.clear();
    m_parents.clear();
}

void YICAttribute::Add(EntityLists& lists, int32_t valueID, YICEntity* entity)
{
    // The index gives a position that is valid in both lists and ids, so the two grow together.
    // Values 70 and 12 take positions 0 and 1; a later fact for 70 returns to 0.
    auto found = lists.index.find(valueID);
    if (found == lists.index.end())
    {
        found = lists.index.emplace(valueID, lists.lists.size()).first;
        lists.lists.push_back({valueID, {}});
        lists.ids.emplace_back();
    }
    // The id set tells whether the entity is new without a scan of the list.
    if (lists.ids[found->second].insert(entity->GetID()).second)
        lists.lists[found->second].nodes.push_back(YDKPtr<YICEntity>(entity));
}

void YICAttribute::AddValueAndEntity(bool negated, YICValue* value, YICEntity* entity)
{
    if (entity->GetKey() == value->GetKey())
    {
        // One entity is kept per value id; a later match replaces it.
        m_sameName[value->GetID()] = entity->GetID();
        YIC_WIZARD_LOG("YICAttribute", YOS_LOG_TRACE, L"Same name - entity and value [%ls]\n", entity->GetKey().c_str());
    }
    Add(negated ? m_negatedEntitiesByValue : m_entitiesByValue, value->GetID(), entity);
}

void YICAttribute::GetEntities(std::vector<YICEntity*>& found, uint32_t listed, uint32_t descended)
{
    for (const YICNodeList<YICEntity>& list : m_entitiesByValue.lists)
    {
        const auto sameName = m_sameName.find(list.id);
        for (const YDKPtr<YICEntity>& held : list.nodes)
        {
            YICEntity* entity = held.Get();
            // A root with children whose value is its own name is left out under this value, but
            // its descendants are still added. Another value of the attribute can still list it.
            if (sameName != m_sameName.end() && sameName->second == entity->GetID() && entity->HasChildren() &&
                !entity->HasParents())
            {
                YIC_WIZARD_LOG("YICAttribute", YOS_LOG_TRACE, L"Filtering entity [%ls]\n", entity->GetKey().c_str());
            }
            else if (entity->m_nListedMark != listed)
            {
                entity->m_nListedMark = listed;
                found.push_back(entity);
            }
            AddInheritingDescendants(entity, found, listed, descended);
        }
    }
}

// The children without values of their own inherit the entity's, and so do
// theirs; a child with values of its own is reached through them. Whoever is
// reached once in a call is not walked again: what a walk adds does not
// depend on the path taken.
void YICAttribute::AddInheritingDescendants(YICEntity* entity, std::vector<YICEntity*>& found, uint32_t listed,
                                            uint32_t descended)
{
    if (entity->m_nDescendedMark == descended)
        return;
    entity->m_nDescendedMark = descended;
    std::vector<YICEntity*> pending{entity};
    while (!pending.empty())
    {
        YICEntity* node = pending.back();
        pending.pop_back();
        for (const YDKPtr<YICEntity>& held : node->GetChildren())
        {
            YICEntity* child = held.Get();
            if (child->HasAttribute(GetID()))
                continue;
            if (child->m_nListedMark != listed)
            {
                child->m_nListedMark = listed;
                found.push_back(child);
            }
            // Listing and descending have separate marks because a child listed through an earlier
            // attribute must still be walked for this one.
            if (child->m_nDescendedMark != descended)
            {
                child->m_nDescendedMark = descended;
                pending.push_back(child);
            }
        }
    }
}
