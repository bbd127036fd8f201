// A data service over a knowledge base of animals' habitats and legs and
// pictures from tables, with the helpers that choose topics, build the
// buckets and read them back through their handles.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "YICActivityDataService.h"

namespace wizardtest
{
// A test calls Select and then Load, and reads the outcome as text through Names, Contents or
// Filters. SetUp builds the fakes and a service over them anew for each test, so changes to the
// tables do not reach the next one.
class DataServiceTest : public EngineTest
{
protected:
    // The base goes first, since m_maker and m_factory, which the fakes are built with, come from
    // it. The service is made last because it takes the knowledge and asset bases.
    void SetUp() override
    {
        EngineTest::SetUp();
        m_knowledge.Attach(new FakeKnowledgeBase(*m_maker, Facts()));
        // The attribute and value lists are tables of their own, not derived from Facts: a value
        // added to one has to be added to the other as well.
        m_knowledge->attributes = {L"habitat", L"legs", L"isa"};
        m_knowledge->attributesCode = YIC_ATTRIBUTES_FOUND;
        m_knowledge->values = {{L"habitat", {L"land", L"water", L"air"}}, {L"legs", {L"0", L"2", L"4", L"6"}}};
        m_assets.Attach(new FakeAssetBase(m_factory.Get(), {{L"dog", 1}, {L"cow", 1}, {L"eel", 1}, {L"cod", 1},
                                                              {L"owl", 1}, {L"bee", 1}, {L"frog", 1}}));
        m_repository.Attach(new FakeRepository());
        m_assets->SetRepository(m_repository);
        MakeService();
    }
    // Releases in the reverse order of SetUp, the service before the bases it was given, and all
    // of them before the base class tears down.
    void TearDown() override
    {
        m_service.Release();
        m_repository.Release();
        m_assets.Release();
        m_knowledge.Release();
        EngineTest::TearDown();
    }

    // By habitat: land has dog, cow and frog, water has eel, cod and frog, air has owl and bee.
    // The frog is the one animal with two habitats, and the cod has no legs fact, which gives
    // tests an overlap and a gap.
    static std::vector<FactRow> Facts()
    {
        return {{L"dog", L"habitat", L"land"}, {L"dog", L"legs", L"4"},    {L"cow", L"habitat", L"land"},
                {L"cow", L"legs", L"4"},       {L"eel", L"habitat", L"water"}, {L"eel", L"legs", L"0"},
                {L"cod", L"habitat", L"water"}, {L"frog", L"habitat", L"land"}, {L"frog", L"habitat", L"water"},
                {L"frog", L"legs", L"4"},      {L"owl", L"habitat", L"air"},  {L"owl", L"legs", L"2"},
                {L"bee", L"habitat", L"air"},  {L"bee", L"legs", L"6"},    {L"dog", L"isa", L"mammal"},
                {L"cow", L"isa", L"mammal"}};
    }
    // The fixed seed makes the random choices repeat from run to run. A new service knows nothing
    // of an earlier Select, which has to be called again.
    void MakeService()
    {
        YDKPtr<YICRandom> random;
        random.Attach(new YICRandom(5));
        m_service.Attach(new YICActivityDataService(L"en_us", m_knowledge, m_assets, random));
    }
    // A refused value fails the test but not the helper: the topic comes back with the values that
    // were accepted.
    YDKPtr<YICAttrValues> Topic(const std::wstring& attribute, const std::vector<std::wstring>& values)
    {
        YDKPtr<YICAttrValues> topic;
        topic.Attach(new YICAttrValues(m_maker->Attribute(attribute)));
        for (const std::wstring& value : values)
            EXPECT_TRUE(topic->AddValue(m_maker->Value(value)));
        return topic;
    }
    // The template settings and topics; ages 8 to 10, 4 category places
    // and 1 for the distractors.
    void Select(int32_t type, const std::vector<YDKPtr<YICAttrValues>>& topics)
    {
        // A failed ASSERT leaves only this function, and the test that called it goes on unless it
        // checks for fatal failures.
        ASSERT_TRUE(m_service->SetSelectedAgeRange(8, 10));
        ASSERT_TRUE(m_service->SetCapacities(4, 1));
        // An empty topic list still announces one topic, as the count is held to at least 1; the 2
        // is the least number of values.
        ASSERT_TRUE(m_service->SetTemplateSettings(uint32_t(std::max<size_t>(topics.size(), 1)), 2, type));
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (const YDKPtr<YICAttrValues>& topic : topics)
            list->AddTail(topic.Get());
        ASSERT_TRUE(m_service->SetSelectedTopics(list));
    }
    int32_t Load(int32_t expected = YIC_ACTIVITY_LOADED)
    {
        // Starts at -1 so that a load that never writes its status does not pass for a loaded one.
        int32_t status = -1;
        const int32_t sequence = m_service->LoadActivityData(&status);
        EXPECT_EQ(status, expected);
        return sequence;
    }
    // The pointers returned are plain ones. Storing the list in m_lists keeps them usable after
    // this function's own reference is gone.
    std::vector<YICActivityBucketDAO*> Buckets()
    {
        YDKPtr<YOSList> buckets;
        EXPECT_TRUE(m_service->GetBuckets(&buckets));
        m_lists.push_back(buckets);
        return ElementsOf<YICActivityBucketDAO>(buckets);
    }
    // A refusal gets a text of its own, because an empty name is a valid answer: it marks the
    // distractor bucket.
    static std::wstring Name(YICActivityBucketDAO* bucket)
    {
        YDKPtr<YOSString> name;
        return bucket->GetName(YIC_PROPERTY_KEY, &name) ? std::wstring(name->GetBuffer()) : L"<refused>";
    }
    // The names in the service's order, parted by blanks, such as "land water <distractors>".
    std::wstring Names()
    {
        std::wstring names;
        for (YICActivityBucketDAO* bucket : Buckets())
            names += (names.empty() ? L"" : L" ") + (Name(bucket).empty() ? L"<distractors>" : Name(bucket));
        return names;
    }
    // A refused call and a bucket without filters both give the empty text.
    static std::wstring Filters(YICActivityBucketDAO* bucket)
    {
        YDKPtr<YOSList> strings;
        std::wstring filters;
        if (bucket->GetFilterStrings(&strings))
            for (YOSString* text : ElementsOf<YOSString>(strings))
                filters += (filters.empty() ? L"" : L" ") + std::wstring(text->GetBuffer());
        return filters;
    }
    YDKPtr<YOSList> ItemsOf(YICActivityBucketDAO* bucket, int32_t inclusion = YIC_INCLUSION_ANY)
    {
        YDKPtr<YOSList> items;
        EXPECT_TRUE(m_service->GetBucketItems(bucket, YIC_ITEM_MODE_TEXT, &items, inclusion));
        return items;
    }
    static std::wstring Keys(YOSList* handles)
    {
        std::wstring keys;
        for (YICActivityItemDAO* handle : ElementsOf<YICActivityItemDAO>(handles))
        {
            YDKPtr<YOSString> key;
            keys += (keys.empty() ? L"" : L" ") +
                    (handle->GetProperty(YIC_PROPERTY_KEY, &key) ? std::wstring(key->GetBuffer()) : L"<refused>");
        }
        return keys;
    }
    // Each bucket's item keys, the buckets separated by "|".
    std::wstring Contents()
    {
        std::wstring contents;
        // Two buckets holding dog and cow, and eel, read "dog cow|eel". Bucket and item order both
        // count when a test compares this text.
        for (YICActivityBucketDAO* bucket : Buckets())
            contents += (contents.empty() ? L"" : L"|") + Keys(ItemsOf(bucket));
        return contents;
    }

    YDKPtr<FakeKnowledgeBase> m_knowledge;
    YDKPtr<FakeAssetBase> m_assets;
    YDKPtr<FakeRepository> m_repository;
    YDKPtr<YICActivityDataService> m_service;
    // Keeps the handles' lists for the test's length.
    std::vector<YDKPtr<YOSList>> m_lists;
};
} // namespace wizardtest
