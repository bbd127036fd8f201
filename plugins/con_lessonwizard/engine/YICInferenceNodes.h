// The inference engine's nodes: one per entity, attribute and value of the
// loaded facts, each wrapping the knowledge base's item. The engine's maps
// own every node. An entity holds its children with a reference and its
// parents without one, and the load never links a fact that would make an
// entity its own ancestor, so the graph holds no reference cycle.
//
// The walks over the hierarchy keep their own stacks (a chain of any depth
// fits the GTK thread's stack) and never pass a node twice on one path.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YICContentModel.h"

class YICEntity;

// Counts the live nodes of every kind.
class YICInferenceNode : public YDKCounted<YOSInterface>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    static int32_t GetLiveCount();

protected:
    explicit YICInferenceNode(YICItem* item);
    ~YICInferenceNode() override;

public:
    // The item, not retained: the node holds it while it lives.
    YICItem* GetItem() const { return m_oItem.Get(); }
    int32_t GetID() const { return m_nID; }
    const std::wstring& GetKey() const { return m_key; }

private:
    YDKPtr<YICItem> m_oItem;
    int32_t m_nID;
    std::wstring m_key;
};

class YICValue final : public YICInferenceNode
{
public:
    explicit YICValue(YICItem* item) : YICInferenceNode(item) {}
};

// The values of an entity, or the entities of an attribute, by one id.
template <class Node> struct YICNodeList
{
    int32_t id;
    std::vector<YDKPtr<Node>> nodes;
};

// What the related-values walks look for: the candidates by id and the first
// candidate of each key.
struct YICRelatedCandidates
{
    std::unordered_set<int32_t> ids;
    std::unordered_map<std::wstring, YICItem*> firstByKey;
};

class YICEntity final : public YICInferenceNode
{
public:
    // `order`: the entity's place among the entities loaded.
    YICEntity(YICItem* item, uint32_t order) : YICInferenceNode(item), m_nOrder(order) {}

    uint32_t GetOrder() const { return m_nOrder; }
    // Links the child below the parent; false when it already is.
    static bool Link(YICEntity* parent, YICEntity* child);
    const std::vector<YICEntity*>& GetParents() const { return m_parents; }
    const std::vector<YDKPtr<YICEntity>>& GetChildren() const { return m_children; }
    bool HasParents() const { return !m_parents.empty(); }
    bool HasChildren() const { return !m_children.empty(); }
    void SetNamedValue(YICItem* value) { m_oNamedValue.Assign(value); }
    YICItem* GetNamedValue() const { return m_oNamedValue.Get(); }
    void AddValue(bool negated, int32_t attributeID, YICValue* value);
    // True when a fact (not a negated one) gave the entity a value of the
    // attribute.
    bool HasAttribute(int32_t attributeID) const { return Find(m_values, attributeID) != nullptr; }

    // Appends the values of the attribute that the entity inherits, each
    // ancestor's once per path to it, then removes what the entity negates
    // and appends its own values; true when the list is not empty.
    bool CollectValues(int32_t attributeID, std::vector<YICItem*>& list);
    // Appends, for every ancestor (descendant) once per path to it, the
    // candidate that names it.
    void CollectAncestorValues(const YICRelatedCandidates& candidates, std::vector<YICItem*>& list);
    void CollectDescendantValues(const YICRelatedCandidates& candidates, std::vector<YICItem*>& list);
    // Drops both lists of relations.
    void ClearRelations();

    // Marks of the engine's walks: a walk takes a fresh number and compares.
    uint32_t m_nListedMark = 0;
    uint32_t m_nDescendedMark = 0;
    uint32_t m_nUpMark = 0;
    uint32_t m_nDownMark = 0;

private:
    typedef std::vector<YICNodeList<YICValue>> ValueLists;
    static const YICNodeList<YICValue>* Find(const ValueLists& lists, int32_t attributeID);
    YICItem* NamingCandidate(const YICRelatedCandidates& candidates) const;
    template <class Next> void CollectNamingValues(const YICRelatedCandidates& candidates, std::vector<YICItem*>& list,
                                                   Next next);

    uint32_t m_nOrder;
    std::vector<YICEntity*> m_parents;
    std::vector<YDKPtr<YICEntity>> m_children;
    YDKPtr<YICItem> m_oNamedValue;
    ValueLists m_values;
    ValueLists m_negatedValues;
    // On the path of the walk under way.
    bool m_bOnPath = false;
};

class YICAttribute final : public YICInferenceNode
{
public:
    explicit YICAttribute(YICItem* item) : YICInferenceNode(item) {}

    void AddValueAndEntity(bool negated, YICValue* value, YICEntity* entity);
    // Appends to `found` the entities that have a value of the attribute or
    // inherit one (each once per call: `listed` marks them), leaving out a
    // root category, the entity named like its value that has children and
    // no parents.
    void GetEntities(std::vector<YICEntity*>& found, uint32_t listed, uint32_t descended);

private:
    struct EntityLists
    {
        std::vector<YICNodeList<YICEntity>> lists;
        // Index of each value's list, and the entity ids each list holds.
        std::unordered_map<int32_t, size_t> index;
        std::vector<std::unordered_set<int32_t>> ids;
    };
    static void Add(EntityLists& lists, int32_t valueID, YICEntity* entity);
    void AddInheritingDescendants(YICEntity* entity, std::vector<YICEntity*>& found, uint32_t listed,
                                  uint32_t descended);

    EntityLists m_entitiesByValue;
    // Kept as the facts gave them; no query reads them.
    EntityLists m_negatedEntitiesByValue;
    // Value id to the id of the entity whose key is the value's.
    std::unordered_map<int32_t, int32_t> m_sameName;
};
