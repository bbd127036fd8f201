// The activity wizard's inference engine loading the facts of one subject
// and answering GetEntities for its three attributes, against the same facts
// read into plain maps and walked by a plain loop, in the same run: first
// both reading the facts through the local repository's knowledge base (the
// wizard's real cost), then both handed the facts already read (the engine's
// own work). The subject: a generated repository of 5,000 entities, 3
// attributes and an isa tree 6 levels deep.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "BenchRatio.h"
#include "BenchWizardSubject.h"
#include "YICInferenceEngine.h"

namespace
{
using namespace benchwizard;

bool EngineEntities(YICKnowledgeBase* knowledge, const Subject& subject)
{
    YDKPtr<YICInferenceEngine> engine;
    engine.Attach(new YICInferenceEngineImpl());
    engine->SetKnowledgeBase(knowledge);
    YDKPtr<YOSList> entities;
    return engine->LoadData(kLocale, kSubject, kMinAge, kMaxAge, subject.topics, subject.isa) &&
           engine->GetEntities(subject.topics, &entities) && entities->GetCount() == kEntities;
}

// The same answer with standard containers: each attribute's entities with
// values of their own, and below them every descendant without any.
bool PlainEntities(YICKnowledgeBase* knowledge, const Subject& subject)
{
    struct Node
    {
        size_t order;
        std::vector<int32_t> children;
        std::unordered_set<int32_t> attributes;
    };
    std::unordered_map<int32_t, Node> nodes;
    std::unordered_map<std::wstring, int32_t> byKey;
    std::unordered_map<int32_t, std::vector<int32_t>> withValues;
    const auto NodeOf = [&](YICItem* entity) -> Node& {
        const int32_t id = entity->GetID();
        auto node = nodes.find(id);
        if (node == nodes.end())
        {
            node = nodes.emplace(id, Node{nodes.size(), {}, {}}).first;
            byKey[YICItemKey(entity).GetBuffer()] = id;
        }
        return node->second;
    };
    std::vector<YICItem*> attributes;
    ForEachElement(subject.topics, [&](YOSInterface* element) { attributes.push_back(static_cast<YICItem*>(element)); });
    for (YICItem* attribute : attributes)
    {
        YDKPtr<YOSList> facts;
        if (!knowledge->GetFacts(kLocale, nullptr, attribute, nullptr, kSubject, kMinAge, kMaxAge, &facts))
            return false;
        ForEachElement(facts, [&](YOSInterface* element) {
            YDKPtr<YICItem> entity;
            static_cast<YICFact*>(element)->GetEntity(&entity);
            if (NodeOf(entity).attributes.insert(attribute->GetID()).second)
                withValues[attribute->GetID()].push_back(entity->GetID());
        });
    }
    // Every child's node first, then the links.
    YDKPtr<YOSList> isaFacts;
    if (!knowledge->GetFacts(kLocale, nullptr, subject.isa, nullptr, kSubject, kMinAge, kMaxAge, &isaFacts))
        return false;
    std::vector<std::pair<int32_t, std::wstring>> links;
    ForEachElement(isaFacts, [&](YOSInterface* element) {
        YDKPtr<YICItem> entity;
        YDKPtr<YICItem> value;
        static_cast<YICFact*>(element)->GetEntity(&entity);
        static_cast<YICFact*>(element)->GetValue(&value);
        NodeOf(entity);
        links.emplace_back(entity->GetID(), YICItemKey(value).GetBuffer());
    });
    for (const auto& link : links)
    {
        const auto parent = byKey.find(link.second);
        if (parent != byKey.end())
            nodes[parent->second].children.push_back(link.first);
    }
    std::unordered_set<int32_t> found;
    for (YICItem* attribute : attributes)
    {
        std::vector<int32_t> pending = withValues[attribute->GetID()];
        found.insert(pending.begin(), pending.end());
        std::unordered_set<int32_t> walked;
        while (!pending.empty())
        {
            const int32_t id = pending.back();
            pending.pop_back();
            if (!walked.insert(id).second)
                continue;
            for (int32_t child : nodes[id].children)
                if (nodes[child].attributes.count(attribute->GetID()) == 0)
                {
                    found.insert(child);
                    pending.push_back(child);
                }
        }
    }
    std::vector<int32_t> ordered(found.begin(), found.end());
    std::sort(ordered.begin(), ordered.end(), [&](int32_t a, int32_t b) { return nodes[a].order < nodes[b].order; });
    return ordered.size() == kEntities;
}

void BM_EntitiesThroughTheKnowledgeBase(benchmark::State& state)
{
    Repository& repository = TheRepository();
    if (!repository.IsReady())
    {
        state.SkipWithError(repository.Failure().c_str());
        return;
    }
    RunRatio(
        state, [&] { return EngineEntities(repository.m_knowledge, repository.m_subject); },
        [&] { return PlainEntities(repository.m_knowledge, repository.m_subject); });
}

void BM_EntitiesOfFactsAlreadyRead(benchmark::State& state)
{
    Repository& repository = TheRepository();
    if (!repository.IsReady())
    {
        state.SkipWithError(repository.Failure().c_str());
        return;
    }
    RunRatio(
        state, [&] { return EngineEntities(repository.m_read, repository.m_subject); },
        [&] { return PlainEntities(repository.m_read, repository.m_subject); });
}
} // namespace

BENCHMARK(BM_EntitiesThroughTheKnowledgeBase)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EntitiesOfFactsAlreadyRead)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
