// The activity wizard's benchmarks' subject: a generated repository of
// 5,000 entities with 3 attributes of 4 values each and an isa tree 6 levels
// deep, in an installation on disk, opened once per process; and the same
// facts read once and handed out again, for a side that must not pay the
// reading.
#pragma once

#include <string>
#include <unordered_map>

#include "BenchContent.h"
#include "ContentPackWriter.h"
#include "YDKCounted.h"
#include "YICActivityTypes.h"
#include "YICLocalRepositoryImpl.h"

namespace benchwizard
{
const wchar_t* const kLocale = L"en_us";
const wchar_t* const kSubject = L"Subject0";
const int32_t kMinAge = 0;
const int32_t kMaxAge = 100;
const size_t kEntities = 5000;

inline contenttest::PackShape BenchShape()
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
        if (m_repository->Open() != 0 || !m_repository->GetKnowledgeBase(&m_knowledge) ||
            !m_repository->GetAssetBase(&m_assets))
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
        m_assets.Release();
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
    YDKPtr<YICAssetBase> m_assets;
    YDKPtr<YICKnowledgeBase> m_read;
    Subject m_subject;
    std::string m_failure;
};

inline Repository& TheRepository()
{
    static Repository repository;
    return repository;
}

} // namespace benchwizard
