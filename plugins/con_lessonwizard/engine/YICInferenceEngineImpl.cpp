// The inference engine: loading the facts and answering the three queries.
#include <algorithm>

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YICActivityTypes.h"
#include "YICInferenceEngine.h"
#include "YICInferenceNodes.h"

// Turns the knowledge base's facts into maps of nodes and answers queries by walking them.
// SetKnowledgeBase has to come before LoadData, since loading an attribute without a knowledge
// base fails. A load reads the facts, makes their nodes and then connects them: topic facts fill
// the lists of the attribute and the entity, isa facts join two entities as parent and child.
// Queries look nodes up by item id or key, let the nodes gather the result and put the items into
// new core lists. The marking walks draw fresh numbers from m_nMark, which tell their marks from
// older ones.
#define YIC_ENGINE_LOG(level, ...) YIC_WIZARD_LOG("YICInferenceEngineImpl", level, __VA_ARGS__)

namespace
{
// The elements of a core collection in its order, not retained.
std::vector<YOSInterface*> ElementsOf(YOSCollection* collection)
{
    // The pointers stay valid just as long as the collection holds its elements, so callers keep
    // it alive while they use them. A step that yields no element adds a null, which AsItem and
    // ReadFact turn away.
    std::vector<YOSInterface*> elements;
    YDKPtr<YOSEnumeration> walk;
    if (collection == nullptr || !collection->CreateEnumeration(&walk) || walk.IsNull())
        return elements;
    elements.reserve(collection->GetCount());
    while (walk->HasMore())
    {
        YOSInterface* element = nullptr;
        walk->GetNext(&element);
        elements.push_back(element);
    }
    return elements;
}

// The element as an item, or null; the collection keeps holding it.
YICItem* AsItem(YOSInterface* element)
{
    YDKPtr<YICItem> item;
    if (element == nullptr || !element->QueryInterface(IID_YICItem, item.Receive()))
        return nullptr;
    return item.Get();
}

YOSBOOL NewList(YOSList** out)
{
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateList(out) && *out != nullptr;
}

template <class Node> Node* Lookup(const std::unordered_map<int32_t, YDKPtr<Node>>& map, int32_t id)
{
    // Uses find because operator[] would insert an empty node for an unknown id.
    const auto found = map.find(id);
    return found != map.end() ? found->second.Get() : nullptr;
}
} // namespace

YICInferenceEngineImpl::YICInferenceEngineImpl() = default;

// Children hold their nodes: the relations go first, then the maps in the
// order the nodes were wrapped around the knowledge base's items.
YICInferenceEngineImpl::~YICInferenceEngineImpl()
{
    // Parents hold their children by counted pointers, children point back by bare ones. With the
    // relations cleared first, no node keeps another alive or points to a freed parent while the
    // maps empty. The map still holds the nodes during this loop, so clearing a child list frees
    // none of them.
    for (auto& entry : m_entitiesByID)
        entry.second->ClearRelations();
    // These are bare pointers to nodes that m_entitiesByID holds, so they go before those nodes
    // do.
    m_entitiesByKey.clear();
    m_valuesByID.clear();
    m_attributesByID.clear();
    m_entitiesByID.clear();
    m_oKnowledge.Release();
}

int32_t YICInferenceEngineImpl::GetLiveNodeCount()
{
    return YICInferenceNode::GetLiveCount();
}

YOSBOOL YICInferenceEngineImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICInferenceEngine>(this, id, out);
}

YOSBOOL YICInferenceEngineImpl::SetKnowledgeBase(YICKnowledgeBase* knowledge)
{
    // Nodes that are already loaded stay as they are: the new knowledge base serves later loads,
    // not the queries on what is there.
    m_oKnowledge.Assign(knowledge);
    return 1;
}

YOSBOOL YICInferenceEngineImpl::LoadData(const wchar_t* locale, const wchar_t* subject, int32_t minAge,
                                         int32_t maxAge, YOSList* attributes, YICItem* isa)
{
    YIC_ENGINE_LOG(YOS_LOG_TRACE, L"Load Data - Begin\n");
    // The limit counts over the topic attributes and isa together, but per call: a second LoadData
    // starts from zero again.
    m_nLoadFacts = 0;
    bool loaded = true;
    // The first element that is no item, or whose load fails, ends the load and skips isa. What
    // earlier attributes added remains in the maps. A null list has no elements, so the load goes
    // straight on to isa.
    for (YOSInterface* element : ElementsOf(attributes))
    {
        YICItem* attribute = AsItem(element);
        loaded = attribute != nullptr && LoadFactsForAttribute(locale, subject, minAge, maxAge, false, attribute);
        if (!loaded)
            break;
    }
    // Last, so that every entity of a topic fact exists before the
    // hierarchy links them.
    if (loaded && isa != nullptr)
        loaded = LoadFactsForAttribute(locale, subject, minAge, maxAge, true, isa);
    YIC_ENGINE_LOG(YOS_LOG_TRACE, L"Load Data - End\n");
    return loaded ? 1 : 0;
}

bool YICInferenceEngineImpl::LoadFactsForAttribute(const wchar_t* locale, const wchar_t* subject, int32_t minAge,
                                                   int32_t maxAge, bool isa, YICItem* attribute)
{
    YIC_ENGINE_LOG(YOS_LOG_TRACE, L"Getting facts for attribute [%ls]\n", YICItemKey(attribute).GetBuffer());
    YDKPtr<YOSList> facts;
    if (m_oKnowledge.IsNull() ||
        !m_oKnowledge->GetFacts(locale, nullptr, attribute, nullptr, subject, minAge, maxAge, &facts))
        return false;
    const std::vector<YOSInterface*> elements = ElementsOf(facts.Get());
    // The subtraction can't wrap, because m_nLoadFacts grows only after this check has passed and
    // so stays within the limit. With 60000 facts read so far, a list of 40000 still passes and
    // one of 40001 is refused, before it makes a node.
    if (elements.size() > YIC_INFERENCE_MAX_FACTS - m_nLoadFacts)
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"Too many facts [%u] for attribute [%ls] - load refused\n",
                       unsigned(elements.size()), YICItemKey(attribute).GetBuffer());
        return false;
    }
    m_nLoadFacts += uint32_t(elements.size());
    // Made even if no fact survives the checks, so that GetEntities finds the attribute known but
    // without entities instead of failing.
    AddAttribute(attribute);

    std::vector<LoadedFact> loaded;
    loaded.reserve(elements.size());
    for (YOSInterface* element : elements)
    {
        // A fresh object per element: ReadFact may have filled in the entity or value before it
        // refuses the fact, and that must not reach the next one.
        LoadedFact fact;
        if (ReadFact(element, attribute, fact))
            loaded.push_back(std::move(fact));
    }
    bool added = true;
    if (!isa)
    {
        for (const LoadedFact& fact : loaded)
        {
            // The nodes come before AddFact, which looks them up by id and drops a fact whose
            // nodes are missing. The order of these calls also decides the order in which
            // GetEntities lists the entities.
            AddEntity(fact.entity.Get());
            AddValue(fact.value.Get());
            if (!(added = AddFact(false, fact.negated, fact.entity.Get(), attribute, fact.value.Get())))
                break;
        }
        return added;
    }
    // Every child's node exists before the first link, whatever the order of
    // the facts.
    for (const LoadedFact& fact : loaded)
    {
        AddEntity(fact.entity.Get());
        AddValue(fact.value.Get());
    }
    // Take the facts "C isa B" and then "B isa A". If B has no topic fact, its node comes from the
    // second fact, yet the first one already looks it up as a parent. A needs a fact of its own
    // too, or the second link is logged and dropped.
    for (const LoadedFact& fact : loaded)
        if (!(added = AddFact(true, fact.negated, fact.entity.Get(), attribute, fact.value.Get())))
            break;
    return added;
}

// Facts are outside data: one that names no entity or value, an entity
// without key, or another attribute than the one asked for is left out.
bool YICInferenceEngineImpl::ReadFact(YOSInterface* element, YICItem* attribute, LoadedFact& fact)
{
    YDKPtr<YICFact> read;
    if (element == nullptr || !element->QueryInterface(IID_YICFact, read.Receive()) ||
        !read->GetEntity(&fact.entity) || fact.entity.IsNull() || !read->GetValue(&fact.value) ||
        fact.value.IsNull())
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"Incomplete fact for attribute [%ls] - ignoring fact\n",
                       YICItemKey(attribute).GetBuffer());
        return false;
    }
    // Isa facts find their parent by key, and entities without one would share a single entry in
    // m_entitiesByKey.
    if (YICItemKey(fact.entity.Get()).IsEmpty())
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"Entity without key [%ld] - ignoring fact\n", long(fact.entity->GetID()));
        return false;
    }
    YDKPtr<YICItem> named;
    // A fact that gives no attribute passes and counts for the one that was asked for; a different
    // id is what drops it.
    if (read->GetAttribute(&named) && !named.IsNull() && named->GetID() != attribute->GetID())
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"Attribute not loaded [%ls] - ignoring fact\n", YICItemKey(named).GetBuffer());
        return false;
    }
    fact.negated = read->IsNegated() != 0;
    return true;
}

YICEntity* YICInferenceEngineImpl::AddEntity(YICItem* entity)
{
    if (entity == nullptr)
        return nullptr;
    // An unknown id gets an empty slot here, which the reference lets the code fill without a
    // second lookup. A repeated id keeps its first node and order number, so m_nEntities counts
    // distinct entities.
    YDKPtr<YICEntity>& node = m_entitiesByID[entity->GetID()];
    if (node.IsNull())
    {
        node.Attach(new YICEntity(entity, m_nEntities++));
        // If another id already has this key, the new node takes over the entry: later isa links
        // and related values go to it, while both nodes stay reachable by id.
        m_entitiesByKey[node->GetKey()] = node.Get();
    }
    return node.Get();
}

YICAttribute* YICInferenceEngineImpl::AddAttribute(YICItem* attribute)
{
    YDKPtr<YICAttribute>& node = m_attributesByID[attribute->GetID()];
    if (node.IsNull())
        node.Attach(new YICAttribute(attribute));
    return node.Get();
}

YICValue* YICInferenceEngineImpl::AddValue(YICItem* value)
{
    // One node per value id, shared by the attributes that use the value.
    YDKPtr<YICValue>& node = m_valuesByID[value->GetID()];
    if (node.IsNull())
        node.Attach(new YICValue(value));
    return node.Get();
}

// Puts one fact where the queries look for it: a topic fact on the attribute for GetEntities and
// on the entity for GetValues, an isa fact as a link between two entities. A fact that can't be
// placed is dropped with true, so that it doesn't end the load.
bool YICInferenceEngineImpl::AddFact(bool isa, bool negated, YICItem* entity, YICItem* attribute, YICItem* value)
{
    YICEntity* entityNode = FindEntity(entity->GetID());
    YICAttribute* attributeNode = FindAttribute(attribute->GetID());
    YICValue* valueNode = Lookup(m_valuesByID, value->GetID());
    if (entityNode == nullptr || attributeNode == nullptr || valueNode == nullptr)
        return true;
    if (!isa)
    {
        attributeNode->AddValueAndEntity(negated, valueNode, entityNode);
        entityNode->AddValue(negated, attributeNode->GetID(), valueNode);
        return true;
    }
    // A negated isa fact links as a plain one; nothing is recorded under isa.
    const auto parent = m_entitiesByKey.find(valueNode->GetKey());
    // The isa value and the parent entity may be different items; the key ties them together. A
    // value with id 70 and key "bird" finds the entity with id 12 and key "bird".
    if (parent == m_entitiesByKey.end())
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"Entity %ls not found - ignoring fact\n", valueNode->GetKey().c_str());
        return true;
    }
    if (ClosesCycle(entityNode, parent->second))
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"Entity %ls would be its own ancestor through %ls - ignoring fact\n",
                       entityNode->GetKey().c_str(), parent->second->GetKey().c_str());
        return true;
    }
    // Remembers which value item stands for the parent, so that NamingCandidate can match it by
    // id. This comes after the cycle check, so a refused fact names nothing.
    parent->second->SetNamedValue(value);
    YICEntity::Link(parent->second, entityNode);
    return true;
}

// Whether the child is the parent or one of its ancestors. Searches up from
// the parent and down from the child a node at a time each, and stops as
// soon as either side has nothing left: a long chain costs the length of the
// shorter side, in whatever order its facts come.
bool YICInferenceEngineImpl::ClosesCycle(YICEntity* child, YICEntity* parent)
{
    // Catches a fact whose value has the entity's own key.
    if (child == parent)
        return true;
    // One number serves both directions because the up and down marks are separate fields. Being
    // new, it makes marks from earlier calls count as unvisited without a reset.
    const uint32_t mark = NextMark();
    std::vector<YICEntity*> up{parent};
    std::vector<YICEntity*> down{child};
    parent->m_nUpMark = mark;
    child->m_nDownMark = mark;
    size_t nextUp = 0;
    size_t nextDown = 0;
    // With A above B above C, the fact "A isa C" starts up from C and down from A. The first round
    // reaches B from both ends; the second finds A among B's parents and answers true. For a child
    // without children the down side is used up after one round, however many ancestors the parent
    // has.
    while (nextUp < up.size() && nextDown < down.size())
    {
        for (YICEntity* ancestor : up[nextUp++]->GetParents())
        {
            if (ancestor == child)
                return true;
            // An ancestor that several routes lead to is queued once.
            if (ancestor->m_nUpMark != mark)
            {
                ancestor->m_nUpMark = mark;
                up.push_back(ancestor);
            }
        }
        for (const YDKPtr<YICEntity>& held : down[nextDown++]->GetChildren())
        {
            YICEntity* descendant = held.Get();
            if (descendant == parent)
                return true;
            if (descendant->m_nDownMark != mark)
            {
                descendant->m_nDownMark = mark;
                down.push_back(descendant);
            }
        }
    }
    // One side was searched to its end without meeting the other node, which proves that no path
    // exists; the rest of the other side can't change that.
    return false;
}

YICEntity* YICInferenceEngineImpl::FindEntity(int32_t id) const
{
    return Lookup(m_entitiesByID, id);
}

YICAttribute* YICInferenceEngineImpl::FindAttribute(int32_t id) const
{
    return Lookup(m_attributesByID, id);
}

bool YICInferenceEngineImpl::GetEntitiesByAttribute(YICItem* attribute, std::vector<YICEntity*>& found,
                                                    uint32_t listed)
{
    YICAttribute* node = attribute != nullptr ? FindAttribute(attribute->GetID()) : nullptr;
    if (node == nullptr)
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"Attribute not found[%ls]\n", YICItemKey(attribute).GetBuffer());
        return false;
    }
    // The listed mark is the same for the whole query, so an entity found through two attributes
    // is listed once. The descent mark is new per attribute, because which children inherit
    // depends on the attribute.
    node->GetEntities(found, listed, NextMark());
    return true;
}

YOSBOOL YICInferenceEngineImpl::GetEntities(YOSList* attributes, YOSList** out)
{
    YIC_ENGINE_LOG(YOS_LOG_TRACE, L"Get Entities - Begin\n");
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (attributes == nullptr)
        return 0;
    const uint32_t listed = NextMark();
    std::vector<YICEntity*> found;
    // One unknown attribute, or an element that is no item, fails the whole query and leaves the
    // result null. An empty attribute list succeeds with an empty result.
    for (YOSInterface* element : ElementsOf(attributes))
        if (!GetEntitiesByAttribute(AsItem(element), found, listed))
            return 0;
    YDKPtr<YOSList> result;
    if (!NewList(&result))
        return 0;
    // The order of the first facts, the same in every process.
    std::sort(found.begin(), found.end(),
              [](const YICEntity* a, const YICEntity* b) { return a->GetOrder() < b->GetOrder(); });
    for (YICEntity* entity : found)
        result->AddTail(entity->GetItem());
    YIC_ENGINE_LOG(YOS_LOG_TRACE, L"Get Entities - End\n");
    *out = result.Detach();
    return 1;
}

// A return of 0 has two forms. The result is null if an argument is null, the entity or attribute
// is unknown or no list can be made; it is an empty list, which the caller owns, if the entity
// simply has no values.
YOSBOOL YICInferenceEngineImpl::GetValues(YICItem* entity, YICItem* attribute, YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (entity == nullptr || attribute == nullptr)
        return 0;
    YICEntity* entityNode = FindEntity(entity->GetID());
    if (entityNode == nullptr)
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"Entity not found [%ls]\n", YICItemKey(entity).GetBuffer());
        return 0;
    }
    YICAttribute* attributeNode = FindAttribute(attribute->GetID());
    if (attributeNode == nullptr)
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"Attribute not found [%ls]\n", YICItemKey(attribute).GetBuffer());
        return 0;
    }
    YDKPtr<YOSList> result;
    if (!NewList(&result))
        return 0;
    std::vector<YICItem*> values;
    const bool found = entityNode->CollectValues(attributeNode->GetID(), values);
    for (YICItem* value : values)
        result->AddTail(value);
    // The caller gets the empty list with the failure.
    *out = result.Detach();
    if (!found)
    {
        YIC_ENGINE_LOG(YOS_LOG_ERROR, L"No values found\n");
        return 0;
    }
    return 1;
}

YOSBOOL YICInferenceEngineImpl::GetRelatedValues(YOSList* candidates, YOSMap** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (candidates == nullptr || candidates->IsEmpty())
        return 0;
    std::vector<YICItem*> items;
    YICRelatedCandidates lookup;
    // A pass of its own, because the walks below match nodes against the complete set, including
    // candidates that come later in the list.
    for (YOSInterface* element : ElementsOf(candidates))
        if (YICItem* item = AsItem(element))
        {
            items.push_back(item);
            lookup.ids.insert(item->GetID());
            // emplace leaves an existing entry alone, so the first of several candidates with one
            // key stands for it.
            lookup.firstByKey.emplace(YICItemKey(item).GetBuffer(), item);
        }
    YDKPtr<YOSMap> related;
    for (YICItem* candidate : items)
    {
        std::vector<YICItem*> list{candidate};
        const YDKString key = YICItemKey(candidate);
        // The candidate is a value item, so its entity is found by key. Without such an entity its
        // list holds just the candidate.
        const auto node = m_entitiesByKey.find(key.GetBuffer());
        if (node != m_entitiesByKey.end())
        {
            // With animal above bird above owl and all three as candidates, bird's list becomes
            // bird, animal, owl.
            node->second->CollectAncestorValues(lookup, list);
            node->second->CollectDescendantValues(lookup, list);
        }
        YDKPtr<YOSList> values;
        if (related.IsNull() && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateMap(&related)))
            return 0;
        if (!NewList(&values))
            return 0;
        for (YICItem* value : list)
            values->AddTail(value);
        YDKPtr<YDKObject<unsigned int>> id;
        id.Attach(new YDKObject<unsigned int>(static_cast<unsigned int>(candidate->GetID())));
        related->SetAt(id.Get(), values.Get());
        YIC_ENGINE_LOG(YOS_LOG_TRACE, L"Found %ld related values ids for [%ls]\n", long(list.size()),
                       key.GetBuffer());
    }
    *out = related.Detach();
    return 1;
}
