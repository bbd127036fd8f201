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

#include "BenchContent.h"
#include "BenchRatio.h"
#include "ContentPackWriter.h"
#include "YDKCounted.h"
#include "YICActivityTypes.h"
#include "YICInferenceEngine.h"
#include "YICLocalRepositoryImpl.h"

namespace
{
const wchar_t* const kLocale = L"en_us";
const wchar_t* const kSubject = L"Subject0";
const int32_t kMinAge = 0;
const int32_t kMaxAge = 100;
const size_t kEntities = 5000;

contenttest::PackShape BenchShape()
{
    contenttest::PackShape shape;
    // One topic fact per entity, so that most of an attribute's entities
    // inherit it.
    shape.facts = int(kEntities);
    shape.entities = int(kEntities);
    shape.attributes = 3;
    shape.valuesPerAttribute = 4;
    shape.languages = 1;
    shape.assets = 0;
    shape.subjects = 1;
    shape.isaDepth = 6;
    return shape;
}

template <class F> void ForEachElement(YOSCollection* collection, F f)
{
    YDKPtr<YOSEnumeration> walk;
    if (collection == nullptr || !collection->CreateEnumeration(&walk))
        return;
    while (walk->HasMore())
    {
        YOSInterface* element = nullptr;
        walk->GetNext(&element);
        f(element);
    }
}

// Hands out the facts read once, a new list per question.
class ReadFacts final : public YDKCounted<YICKnowledgeBase>
{
public:
    explicit ReadFacts(std::unordered_map<int32_t, YDKPtr<YOSList>> facts) : m_facts(std::move(facts)) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YICKnowledgeBase>(this, id, out);
    }
    YOSBOOL GetSubjects(const wchar_t*, int32_t, int32_t, YOSList**) override { return 0; }
    YOSBOOL GetAges(const wchar_t*, YOSArray**) override { return 0; }
    int32_t GetAttributes(const wchar_t*, const wchar_t*, int32_t, int32_t, int32_t, YOSList**) override { return 1; }
    YOSBOOL GetAttributeValues(const wchar_t*, const wchar_t*, int32_t, int32_t, YICItem*, YOSList**) override
    {
        return 0;
    }
    YOSBOOL GetFacts(const wchar_t*, YICItem*, YICItem* attribute, YICItem*, const wchar_t*, int32_t, int32_t,
                     YOSList** out) override
    {
        *out = nullptr;
        const auto found = m_facts.find(attribute->GetID());
        YDKPtr<YOSObject> copy;
        if (found == m_facts.end() || !found->second->Clone(&copy))
            return 0;
        return copy->QueryInterface(IID_YOSList, reinterpret_cast<void**>(out));
    }
    YOSBOOL GetEntities(const wchar_t*, YICItem*, YICItem*, const wchar_t*, int32_t, int32_t, YOSList**) override
    {
        return 0;
    }
    YOSBOOL GetRepository(YICRepository** out) override
    {
        *out = nullptr;
        return 0;
    }

private:
    std::unordered_map<int32_t, YDKPtr<YOSList>> m_facts;
};

struct Subject
{
    YDKPtr<YOSList> topics;
    YDKPtr<YICItem> isa;
};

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

class Repository
{
public:
    Repository() : m_installation("lessonwizard")
    {
        YDKString path;
        m_failure = "no installation";
        if (!m_installation.IsReady() || !YICDefaultRepositoryPath(path))
            return;
        {
            YICDatabase writer(path.GetBuffer());
            m_failure = "no repository";
            if (!writer.CreateDatabase() || !writer.Open())
                return;
            m_failure = contenttest::WritePackInTransaction(writer, contenttest::GeneratePack(L"Bench", BenchShape()));
            if (!m_failure.empty())
                return;
            writer.Close();
        }
        m_repository.Attach(new YICLocalRepositoryImpl(path.GetBuffer()));
        m_failure = "cannot open";
        if (m_repository->Open() != 0 || !m_repository->GetKnowledgeBase(&m_knowledge))
            return;
        YDKPtr<YOSList> attributes;
        m_failure = "no attributes";
        if (m_knowledge->GetAttributes(kLocale, kSubject, kMinAge, kMaxAge, 1, &attributes) > 1)
            return;
        g_oObjectFactory->CreateList(&m_subject.topics);
        ForEachElement(attributes, [&](YOSInterface* element) {
            YICItem* attribute = static_cast<YICItem*>(element);
            if (YICItemKey(attribute) == L"isa")
                m_subject.isa.Assign(attribute);
            else
                m_subject.topics->AddTail(attribute);
        });
        std::unordered_map<int32_t, YDKPtr<YOSList>> read;
        bool complete = !m_subject.isa.IsNull() && m_subject.topics->GetCount() == 3;
        ForEachElement(attributes, [&](YOSInterface* element) {
            YICItem* attribute = static_cast<YICItem*>(element);
            YDKPtr<YOSList> facts;
            complete = complete && m_knowledge->GetFacts(kLocale, nullptr, attribute, nullptr, kSubject, kMinAge,
                                                         kMaxAge, &facts);
            read[attribute->GetID()] = facts;
        });
        m_failure = "not the subject's facts";
        if (complete)
        {
            m_read.Attach(new ReadFacts(std::move(read)));
            m_failure.clear();
        }
    }
    ~Repository()
    {
        m_read.Release();
        m_subject = Subject();
        m_knowledge.Release();
        if (!m_repository.IsNull())
            m_repository->Close();
        m_repository.Release();
    }
    bool IsReady() const { return !m_read.IsNull(); }
    // Why the repository is not ready.
    const std::string& Failure() const { return m_failure; }

    benchcontent::BenchInstallation m_installation;
    YDKPtr<YICLocalRepositoryImpl> m_repository;
    YDKPtr<YICKnowledgeBase> m_knowledge;
    YDKPtr<YICKnowledgeBase> m_read;
    Subject m_subject;
    std::string m_failure;
};

Repository& TheRepository()
{
    static Repository repository;
    return repository;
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
