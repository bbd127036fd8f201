// The activity data service building the buckets of a FULL intersect over
// three topics of four values each (64 categories and the distractors) from
// a generated subject of 5,000 entities, against a plain loop in the same
// run that reads the same facts through the same knowledge base, gives each
// entity its own and inherited values in standard containers and matches it
// against the same 64 filter sets. Both sides place every entity alike; the
// service also makes each placed entity's item and looks up its pictures.
#include <benchmark/benchmark.h>

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BenchRatio.h"
#include "BenchWizardSubject.h"
#include "YICActivityDataService.h"

namespace
{
using namespace benchwizard;

// Each topic attribute with its values, read once.
struct Topic
{
    YDKPtr<YICItem> attribute;
    std::vector<YDKPtr<YICItem>> values;
};

// A topic whose values cannot be read is still added, with an empty value list, so the number of
// topics returned does not show that the values were found.
std::vector<Topic> ReadTopics(Repository& repository)
{
    std::vector<Topic> topics;
    ForEachElement(repository.m_subject.topics, [&](YOSInterface* element) {
        Topic topic;
        topic.attribute.Assign(static_cast<YICItem*>(element));
        YDKPtr<YOSList> values;
        if (repository.m_knowledge->GetAttributeValues(kLocale, kSubject, kMinAge, kMaxAge, topic.attribute,
                                                       &values))
            ForEachElement(values, [&](YOSInterface* value) {
                topic.values.push_back(YDKPtr<YICItem>(static_cast<YICItem*>(value)));
            });
        topics.push_back(topic);
    });
    return topics;
}

// How many entities each bucket holds, the distractors last, and how many
// fit two categories.
typedef std::vector<uint32_t> Placement;

// Builds a new service on every call, so each timed pass pays for the whole load, and seeds its
// random source with the same 1 each time. False means the load did not end as loaded or did not
// give the expected buckets.
bool ServiceBuckets(Repository& repository, const std::vector<Topic>& topics, Placement* placement)
{
    YDKPtr<YICRandom> random;
    random.Attach(new YICRandom(1));
    YDKPtr<YICActivityDataService> service;
    service.Attach(new YICActivityDataService(kLocale, repository.m_knowledge, repository.m_assets, random));
    service->SetSubject(kSubject);
    service->SetSelectedAgeRange(kMinAge, kMaxAge);
    service->SetCapacities(12, 4);
    service->SetTemplateSettings(uint32_t(topics.size()), 1, YIC_INTERSECT_FULL);
    YDKPtr<YOSList> chosen;
    g_oObjectFactory->CreateList(&chosen);
    // One entry per topic, topics and values in the order they were read. PlainBuckets combines
    // its filters in that same order, and the two placements are later compared position by
    // position.
    for (const Topic& topic : topics)
    {
        YDKPtr<YICAttrValues> entry;
        entry.Attach(new YICAttrValues(topic.attribute));
        for (const YDKPtr<YICItem>& value : topic.values)
            entry->AddValue(value);
        chosen->AddTail(entry.Get());
    }
    service->SetSelectedTopics(chosen);
    int32_t status = -1;
    service->LoadActivityData(&status);
    // Three topics of four values give 4 * 4 * 4 = 64 categories, and the distractors' bucket
    // makes 65. Another subject shape needs another number here.
    YDKPtr<YOSList> buckets;
    if (status != YIC_ACTIVITY_LOADED || !service->GetBuckets(&buckets) || buckets->GetCount() != 65)
        return false;
    if (placement != nullptr)
        ForEachElement(buckets, [&](YOSInterface* element) {
            placement->push_back(static_cast<YICActivityBucketDAO*>(element)->GetNumItems(YIC_ITEM_MODE_TEXT, -1));
        });
    return true;
}

// Works in four passes: the topics' facts give entities their own values, the isa facts give them
// parents, the values are combined into filter sets, and each entity with its inherited values is
// tried against those sets. False means a fact query failed.
bool PlainBuckets(Repository& repository, const std::vector<Topic>& topics, Placement* placement)
{
    YICKnowledgeBase* knowledge = repository.m_knowledge;
    struct Entity
    {
        std::wstring key;
        // Attribute ID to the IDs of its values; an entity may hold several values of one
        // attribute.
        std::unordered_map<int32_t, std::unordered_set<int32_t>> values;
        // The parent's key, empty without an isa fact. Only one is held: a later isa fact of the
        // same entity replaces it.
        std::wstring parent;
    };
    std::vector<Entity> entities;
    std::unordered_map<int32_t, size_t> byID;
    std::unordered_map<std::wstring, size_t> byKey;
    // Finds or adds the entity's entry. The reference points into a vector that the next added
    // entity may reallocate, so callers use it within one statement and don't keep it.
    const auto EntityOf = [&](YICItem* item) -> Entity& {
        const auto found = byID.find(item->GetID());
        if (found != byID.end())
            return entities[found->second];
        byID.emplace(item->GetID(), entities.size());
        entities.push_back(Entity{YICItemKey(item).GetBuffer(), {}, {}});
        byKey[entities.back().key] = entities.size() - 1;
        return entities.back();
    };
    for (const Topic& topic : topics)
    {
        YDKPtr<YOSList> facts;
        if (!knowledge->GetFacts(kLocale, nullptr, topic.attribute, nullptr, kSubject, kMinAge, kMaxAge, &facts))
            return false;
        ForEachElement(facts, [&](YOSInterface* element) {
            YDKPtr<YICItem> entity;
            YDKPtr<YICItem> value;
            static_cast<YICFact*>(element)->GetEntity(&entity);
            static_cast<YICFact*>(element)->GetValue(&value);
            EntityOf(entity).values[topic.attribute->GetID()].insert(value->GetID());
        });
    }
    // Entries below this index came from a topic's fact and so have a value of their own. The isa
    // facts must be read after this point, as they may append entities without any.
    const size_t withValues = entities.size();
    YDKPtr<YOSList> isaFacts;
    if (!knowledge->GetFacts(kLocale, nullptr, repository.m_subject.isa, nullptr, kSubject, kMinAge, kMaxAge,
                             &isaFacts))
        return false;
    ForEachElement(isaFacts, [&](YOSInterface* element) {
        YDKPtr<YICItem> entity;
        YDKPtr<YICItem> value;
        static_cast<YICFact*>(element)->GetEntity(&entity);
        static_cast<YICFact*>(element)->GetValue(&value);
        // Kept as a key and not as an index, because the parent's own entry may only be added by a
        // later fact.
        EntityOf(entity).parent = YICItemKey(value).GetBuffer();
    });
    // The 64 filter sets in the service's order, the first topic slowest.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> filters(1);
    // Starts from one empty set and grows 1, 4, 16, 64. Values number 1, 2 and 3 (from 0) of the
    // three topics land at 1 * 16 + 2 * 4 + 3 = 27.
    for (const Topic& topic : topics)
    {
        std::vector<std::vector<std::pair<int32_t, int32_t>>> longer;
        for (const auto& partial : filters)
            for (const YDKPtr<YICItem>& value : topic.values)
            {
                longer.push_back(partial);
                longer.back().emplace_back(topic.attribute->GetID(), value->GetID());
            }
        filters.swap(longer);
    }
    Placement counts(filters.size() + 1, 0);
    for (size_t e = 0; e < entities.size(); ++e)
    {
        // Own values and the ancestors', as the hierarchy gives them.
        std::unordered_map<int32_t, std::unordered_set<int32_t>> values = entities[e].values;
        // Holds the entity itself from the start, so a loop in the isa links ends the climb. It
        // also ends at a parent that has no entry of its own.
        std::unordered_set<size_t> seen = {e};
        for (auto parent = byKey.find(entities[e].parent); parent != byKey.end() && seen.insert(parent->second).second;
             parent = byKey.find(entities[parent->second].parent))
            for (const auto& inherited : entities[parent->second].values)
                values[inherited.first].insert(inherited.second.begin(), inherited.second.end());
        // An entity known only from isa facts counts only if it inherits a topic value.
        if (e >= withValues && values.empty())
            continue;
        // The index past the last filter set is the distractors' place, kept when nothing matches.
        size_t match = filters.size();
        size_t matches = 0;
        // Stops at the second match. An entity with the first topic's values 0 and 1 and value 0
        // of the others fits sets 0 and 16, and is then counted nowhere.
        for (size_t b = 0; b < filters.size() && matches < 2; ++b)
        {
            bool all = true;
            for (const auto& filter : filters[b])
            {
                const auto listed = values.find(filter.first);
                if (listed == values.end() || listed->second.count(filter.second) == 0)
                {
                    all = false;
                    break;
                }
            }
            if (all)
            {
                match = b;
                ++matches;
            }
        }
        if (matches < 2)
            ++counts[match];
    }
    if (placement != nullptr)
        *placement = counts;
    return true;
}

void BM_FullIntersectBuckets(benchmark::State& state)
{
    Repository& repository = TheRepository();
    if (!repository.IsReady())
    {
        state.SkipWithError(repository.Failure().c_str());
        return;
    }
    const std::vector<Topic> topics = ReadTopics(repository);
    Placement ours;
    Placement reference;
    if (topics.size() != 3 || !ServiceBuckets(repository, topics, &ours) ||
        !PlainBuckets(repository, topics, &reference))
    {
        state.SkipWithError("a side failed");
        return;
    }
    // Checked once before timing, so that a ratio is only reported for two sides that gave equal
    // counts in every bucket.
    if (ours != reference)
    {
        state.SkipWithError("the sides placed the entities differently");
        return;
    }
    uint32_t placed = 0;
    // Leaves out the last bucket, the distractors, which has its own counter.
    for (size_t b = 0; b + 1 < ours.size(); ++b)
        placed += ours[b];
    state.counters["placed"] = placed;
    state.counters["distractors"] = ours.back();
    RunRatio(
        state, [&] { return ServiceBuckets(repository, topics, nullptr); },
        [&] { return PlainBuckets(repository, topics, nullptr); });
}
} // namespace

BENCHMARK(BM_FullIntersectBuckets)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
