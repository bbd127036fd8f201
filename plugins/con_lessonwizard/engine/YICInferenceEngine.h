// The inference engine: the facts that a knowledge base holds for one
// subject, age range and locale, loaded into an isa hierarchy that answers
// which entities have values for a set of attributes, which values an entity
// has (inherited from its ancestors, with its own negations applied) and
// which of a set of values relate to each other through the hierarchy.
//
// The activity data service makes one engine per question, binds it to the
// knowledge base, loads once and asks; the engine is not registered with the
// core. One thread at a time (the wizard's, the GTK thread); only the counts
// are atomic. Queries hand out items, never nodes, in lists and maps that
// the caller owns.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YICContentModel.h"

class YICEntity;
class YICAttribute;
class YICValue;

class YICInferenceEngine : public YOSInterface
{
public:
    // Releases the previous knowledge base and holds this one; true.
    virtual YOSBOOL SetKnowledgeBase(YICKnowledgeBase* knowledge) = 0;
    // Loads the facts of the topic attributes, then those of the isa
    // attribute (none: no hierarchy); true when every load succeeded. A
    // second call adds to what is loaded.
    virtual YOSBOOL LoadData(const wchar_t* locale, const wchar_t* subject, int32_t minAge, int32_t maxAge,
                             YOSList* attributes, YICItem* isa) = 0;
    // Every entity item that one of the attributes yields, once each, in the
    // order in which the entities' first facts loaded.
    virtual YOSBOOL GetEntities(YOSList* attributes, YOSList** out) = 0;
    // The entity's value items for the attribute, its ancestors' first;
    // false when there are none.
    virtual YOSBOOL GetValues(YICItem* entity, YICItem* attribute, YOSList** out) = 0;
    // For each candidate's value id (YDKObject<unsigned int>) a list of value
    // items: the candidate, then the candidates naming its isa ancestors and
    // descendants.
    virtual YOSBOOL GetRelatedValues(YOSList* candidates, YOSMap** out) = 0;
};

// At most this many facts are read in one load: more is not a subject the
// wizard can present, and the load is refused.
constexpr uint32_t YIC_INFERENCE_MAX_FACTS = 100000;

class YICInferenceEngineImpl final : public YDKCounted<YICInferenceEngine>
{
public:
    YICInferenceEngineImpl();
    ~YICInferenceEngineImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL SetKnowledgeBase(YICKnowledgeBase* knowledge) override;
    YOSBOOL LoadData(const wchar_t* locale, const wchar_t* subject, int32_t minAge, int32_t maxAge,
                     YOSList* attributes, YICItem* isa) override;
    YOSBOOL GetEntities(YOSList* attributes, YOSList** out) override;
    YOSBOOL GetValues(YICItem* entity, YICItem* attribute, YOSList** out) override;
    YOSBOOL GetRelatedValues(YOSList* candidates, YOSMap** out) override;

    // Entity, attribute and value nodes alive in the process, for tests that
    // check that an engine leaves nothing behind.
    static int32_t GetLiveNodeCount();

private:
    // One fact as the load keeps it, after the checks.
    struct LoadedFact
    {
        YDKPtr<YICItem> entity;
        YDKPtr<YICItem> value;
        bool negated;
    };

    bool LoadFactsForAttribute(const wchar_t* locale, const wchar_t* subject, int32_t minAge, int32_t maxAge,
                               bool isa, YICItem* attribute);
    bool ReadFact(YOSInterface* element, YICItem* attribute, LoadedFact& fact);
    YICEntity* AddEntity(YICItem* entity);
    YICAttribute* AddAttribute(YICItem* attribute);
    YICValue* AddValue(YICItem* value);
    bool AddFact(bool isa, bool negated, YICItem* entity, YICItem* attribute, YICItem* value);
    bool ClosesCycle(YICEntity* child, YICEntity* parent);
    bool GetEntitiesByAttribute(YICItem* attribute, std::vector<YICEntity*>& found, uint32_t listed);
    YICEntity* FindEntity(int32_t id) const;
    YICAttribute* FindAttribute(int32_t id) const;
    uint32_t NextMark() { return ++m_nMark; }

    YDKPtr<YICKnowledgeBase> m_oKnowledge;
    std::unordered_map<int32_t, YDKPtr<YICEntity>> m_entitiesByID;
    std::unordered_map<int32_t, YDKPtr<YICAttribute>> m_attributesByID;
    std::unordered_map<int32_t, YDKPtr<YICValue>> m_valuesByID;
    // The latest node stored under a key wins.
    std::unordered_map<std::wstring, YICEntity*> m_entitiesByKey;
    // Entities in the order of their first fact.
    uint32_t m_nEntities = 0;
    // Facts read by the current load.
    uint32_t m_nLoadFacts = 0;
    uint32_t m_nMark = 0;
};
