// The wizard manager's whole question sequence of a scripted run (subjects,
// age ranges, 20 templates, the two topics' attributes and values, the
// buckets and the draw of the pool) over a generated subject of 5,000
// entities, against the same repository questions asked of the knowledge
// base and asset base directly in the same run (the subjects, the ages, the
// 20 packages read, the attributes, the two topics' values, their facts and
// the isa facts, and each entity's pictures). Goal: at most 2 times the
// direct questions.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BenchWizardSubject.h"
#include "BenchWizardTemplates.h"
#include "YGSModuleImpl.h"
#include "YICCatalogServices.h"
#include "YICLessonWizardMgr.h"
#include "YICTemplatePackage.h"

namespace
{
using namespace benchwizard;

constexpr int kTemplates = 20;

// The first two values of the attribute, by the manager's order.
bool ChooseTopic(YICLessonWizardMgr* manager, YIC_TOPIC_DATA& topic, size_t which)
{
    std::vector<YICItem*> attributes;
    ForEachElement(topic.attributes, [&](YOSInterface* element) { attributes.push_back(static_cast<YICItem*>(element)); });
    if (attributes.size() <= which)
        return false;
    topic.chosenItem.Assign(attributes[which]);
    if (!manager->LoadCategoryValues(&topic))
        return false;
    const std::vector<YDKObject<YIC_CATEGORY_DATA>*> categories = YICCategoriesOf(topic.categories);
    for (size_t c = 0; c < categories.size(); ++c)
    {
        YOSInterface* value = nullptr; // borrowed
        if (!categories[c]->GetValue().values->GetAt(uint32_t(c), &value))
            return false;
        categories[c]->GetValue().chosenValue.Assign(static_cast<YICItem*>(value));
    }
    return true;
}

bool ManagerRun(YICRepositoryManager* repositories, const std::string& folder)
{
    YDKPtr<YICRandom> random;
    random.Attach(new YICRandom(7));
    YDKPtr<YICLessonWizardMgr> manager;
    manager.Attach(new YICLessonWizardMgr(nullptr, repositories, kLocale, random));
    manager->SetTemplateFolder(folder);
    YDKPtr<YOSArray> subjects, ranges, templates;
    manager->AvailableSubjects(&subjects);
    if (!manager->AvailableAgeRanges(YDKString(kSubject), &ranges) || !manager->AvailableTemplates(&templates) ||
        templates->GetCount() != uint32_t(kTemplates))
        return false;
    YOSInterface* first = nullptr; // borrowed
    templates->GetAt(0, &first);
    YDKPtr<YICActivityData> data;
    manager->GetActivityData(&data);
    data->SetTemplateInfo(YICDefineEntryOf(first)->templateInfo);
    const std::vector<YDKObject<YIC_TOPIC_DATA>*> topics = YICTopicsOf(data->templateInfo->topics);
    for (size_t t = 0; t < topics.size(); ++t)
        if (manager->AvailableTopics(uint32_t(kMinAge), uint32_t(kMaxAge), 2, &topics[t]->GetValue()) !=
                YIC_TOPICS_AVAILABLE ||
            !ChooseTopic(manager, topics[t]->GetValue(), t))
            return false;
    YDKPtr<YOSList> pool;
    const bool drawn = manager->RefreshActivityData() && manager->GetLoadStatus() == YIC_ACTIVITY_LOADED &&
                       manager->GetShuffledItems(YIC_ITEM_MODE_TEXT, &pool) && pool->GetCount() != 0;
    // The data service's handles go before the manager.
    pool.Release();
    return drawn;
}

// The same questions of the repository, nothing made of their answers;
// the repository is open for the whole pass, as the data service opens it
// for its pass over the entities.
bool AskDirectly(Repository& repository, const std::vector<std::wstring>& packages)
{
    YICKnowledgeBase* knowledge = repository.m_knowledge;
    YDKPtr<YOSList> subjects;
    YDKPtr<YOSArray> ages;
    YDKPtr<YOSList> attributes;
    if (!knowledge->GetSubjects(kLocale, 0, 0, &subjects) || !knowledge->GetAges(kSubject, &ages))
        return false;
    for (const std::wstring& path : packages)
    {
        YDKPtr<YICTemplateInfo> info;
        if (!YICLoadTemplatePackage(path.c_str(), &info))
            return false;
    }
    std::vector<YDKPtr<YICItem>> topics;
    for (int topic = 0; topic < 2; ++topic)
    {
        attributes.Release();
        if (knowledge->GetAttributes(kLocale, kSubject, kMinAge, kMaxAge, 2, &attributes) > 1)
            return false;
        int index = 0;
        ForEachElement(attributes, [&](YOSInterface* element) {
            if (YICItemKey(static_cast<YICItem*>(element)) != L"isa" && index++ == topic)
                topics.push_back(YDKPtr<YICItem>(static_cast<YICItem*>(element)));
        });
        YDKPtr<YOSList> values;
        if (topics.size() != size_t(topic + 1) ||
            !knowledge->GetAttributeValues(kLocale, kSubject, kMinAge, kMaxAge, topics.back(), &values))
            return false;
        // The facts from which the related values of the topic's values are
        // inferred.
        for (YICItem* attribute : {topics.back().Get(), repository.m_subject.isa.Get()})
        {
            YDKPtr<YOSList> facts;
            if (!knowledge->GetFacts(kLocale, nullptr, attribute, nullptr, kSubject, kMinAge, kMaxAge, &facts))
                return false;
        }
    }
    std::set<std::wstring> entities;
    topics.push_back(repository.m_subject.isa);
    for (const YDKPtr<YICItem>& attribute : topics)
    {
        YDKPtr<YOSList> facts;
        if (!knowledge->GetFacts(kLocale, nullptr, attribute, nullptr, kSubject, kMinAge, kMaxAge, &facts))
            return false;
        ForEachElement(facts, [&](YOSInterface* element) {
            YDKPtr<YICItem> entity;
            static_cast<YICFact*>(element)->GetEntity(&entity);
            entities.insert(YICItemKey(entity).GetBuffer());
        });
    }
    for (const std::wstring& key : entities)
    {
        YDKPtr<YOSList> pictures;
        if (!repository.m_assets->GetAssets((L"[" + key + L"]").c_str(), YIC_ACTIVITY_PICTURE_TYPE, 0, kLocale,
                                            &pictures))
            return false;
    }
    return true;
}

bool DirectQuestions(Repository& repository, const std::vector<std::wstring>& packages)
{
    if (repository.m_repository->Open() != 0)
        return false;
    const bool asked = AskDirectly(repository, packages);
    repository.m_repository->Close();
    return asked;
}

void BM_ScriptedRunQuestions(benchmark::State& state)
{
    Repository& repository = TheRepository();
    if (!repository.IsReady())
    {
        state.SkipWithError(repository.Failure().c_str());
        return;
    }
    YGSModuleImpl* graphics = new YGSModuleImpl(repository.m_installation.Root());
    const bool drawing = graphics->Initialize() && LoadImageTableFacility();
    const std::string folder = std::string(std::getenv("YOREL_APPLICATION_DIR")) + "/bench-templates";
    std::system(("mkdir -p '" + folder + "'").c_str());
    std::vector<std::wstring> packages;
    for (int i = 0; drawing && i < kTemplates; ++i)
    {
        packages.push_back(YDKFromUTF8((folder + "/template" + std::to_string(i) + ".ywt").c_str()));
        if (!WritePackage(packages.back(), i, Picture(uint32_t(i)), Picture(uint32_t(i) + 128)))
            packages.clear();
    }
    YDKPtr<YICRepositoryManagerImpl> repositories;
    repositories.Attach(new YICRepositoryManagerImpl());
    repositories->AddRepository(static_cast<YICRepository*>(repository.m_repository.Get()));
    if (packages.size() != size_t(kTemplates))
        state.SkipWithError("no packages");
    else if (!ManagerRun(repositories, folder) || !DirectQuestions(repository, packages))
        state.SkipWithError("a side failed");
    else
        RunRatio(
            state, [&] { return ManagerRun(repositories, folder); },
            [&] { return DirectQuestions(repository, packages); });
    repositories.Release();
    UnloadImageTableFacility();
    graphics->Shutdown();
    graphics->Release();
}
} // namespace

BENCHMARK(BM_ScriptedRunQuestions)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
