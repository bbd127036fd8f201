// The demo pack's questions, shared by the tests and their peer program: the
// facts of SCIENCE for ages 8 to 10 and the topic habitat, with the isa
// hierarchy, loaded from a repository's knowledge base; and the buckets the
// data service makes of them for two activities.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YICActivityDataService.h"
#include "YICActivityTypes.h"
#include "YICInferenceEngine.h"

namespace wizardtest
{
constexpr const wchar_t* kDemoLocale = L"en_us";
constexpr const wchar_t* kDemoSubject = L"SCIENCE";
constexpr int32_t kDemoMinAge = 8;
constexpr int32_t kDemoMaxAge = 10;

// The subject's attribute of that key, or null.
inline YDKPtr<YICItem> DemoAttribute(YICKnowledgeBase* knowledge, const wchar_t* key)
{
    YDKPtr<YOSList> attributes;
    YDKPtr<YOSEnumeration> walk;
    if (knowledge->GetAttributes(kDemoLocale, kDemoSubject, kDemoMinAge, kDemoMaxAge, 1, &attributes) !=
            YIC_ATTRIBUTES_FOUND ||
        !attributes->CreateEnumeration(&walk))
        return YDKPtr<YICItem>();
    while (walk->HasMore())
    {
        YOSInterface* element = nullptr;
        walk->GetNext(&element);
        YICItem* attribute = static_cast<YICItem*>(element);
        if (YICItemKey(attribute) == key)
            return YDKPtr<YICItem>(attribute);
    }
    return YDKPtr<YICItem>();
}

// A new engine with the habitat facts and the isa facts loaded; null when
// the load failed.
inline YDKPtr<YICInferenceEngine> LoadDemoHabitat(YICKnowledgeBase* knowledge, YDKPtr<YICItem>& habitat)
{
    habitat = DemoAttribute(knowledge, L"habitat");
    const YDKPtr<YICItem> isa = DemoAttribute(knowledge, L"isa");
    YDKPtr<YOSList> topics;
    g_oObjectFactory->CreateList(&topics);
    topics->AddTail(habitat.Get());
    YDKPtr<YICInferenceEngine> engine;
    engine.Attach(new YICInferenceEngineImpl());
    engine->SetKnowledgeBase(knowledge);
    if (habitat.IsNull() || isa.IsNull() ||
        !engine->LoadData(kDemoLocale, kDemoSubject, kDemoMinAge, kDemoMaxAge, topics.Get(), isa.Get()))
        engine.Release();
    return engine;
}

// One activity of the demo: its intersect type and its topics, each with
// the keys of its chosen categories.
struct DemoActivity
{
    const char* name;
    int32_t type;
    std::vector<std::pair<const wchar_t*, std::vector<const wchar_t*>>> topics;
};

inline const std::vector<DemoActivity>& DemoActivities()
{
    static const std::vector<DemoActivity> activities = {
        {"NONE habitat (land, water)", YIC_INTERSECT_NONE, {{L"habitat", {L"land", L"water"}}}},
        {"FULL habitat (land, water) x diet (plant, meat, both)",
         YIC_INTERSECT_FULL,
         {{L"habitat", {L"land", L"water"}}, {L"diet", {L"plant", L"meat", L"both"}}}},
    };
    return activities;
}

// Each activity's buckets as the data service lists them, one line each:
// the bucket's name ("(distractors)" for the bucket without one), a colon
// and its entities' keys in the bucket's order. "failed ..." names what
// could not be done.
inline std::string DemoBuckets(YICKnowledgeBase* knowledge, YICAssetBase* assets)
{
    std::string text;
    for (const DemoActivity& activity : DemoActivities())
    {
        YDKPtr<YICRandom> random;
        random.Attach(new YICRandom(1));
        YDKPtr<YICActivityDataService> service;
        service.Attach(new YICActivityDataService(kDemoLocale, knowledge, assets, random));
        service->SetSubject(kDemoSubject);
        service->SetSelectedAgeRange(kDemoMinAge, kDemoMaxAge);
        service->SetCapacities(6, 2);
        service->SetTemplateSettings(uint32_t(activity.topics.size()), 2, activity.type);
        YDKPtr<YOSList> topics;
        g_oObjectFactory->CreateList(&topics);
        for (const auto& topic : activity.topics)
        {
            const YDKPtr<YICItem> attribute = DemoAttribute(knowledge, topic.first);
            YDKPtr<YOSList> values;
            if (attribute.IsNull() || !service->GetAttributeValues(attribute, &values, nullptr))
                return text + "failed to read " + YDKToUTF8(topic.first) + "\n";
            YDKPtr<YICAttrValues> chosen;
            chosen.Attach(new YICAttrValues(attribute));
            for (const wchar_t* key : topic.second)
            {
                YDKPtr<YOSEnumeration> walk;
                values->CreateEnumeration(&walk);
                while (walk->HasMore())
                {
                    YOSInterface* element = nullptr;
                    walk->GetNext(&element);
                    if (YICItemKey(static_cast<YICItem*>(element)) == key)
                        chosen->AddValue(static_cast<YICItem*>(element));
                }
            }
            topics->AddTail(chosen.Get());
        }
        service->SetSelectedTopics(topics);
        int32_t status = -1;
        service->LoadActivityData(&status);
        text += std::string("# ") + activity.name + "\n";
        if (status != YIC_ACTIVITY_LOADED)
            return text + "failed to load\n";
        YDKPtr<YOSList> buckets;
        service->GetBuckets(&buckets);
        YDKPtr<YOSEnumeration> walk;
        buckets->CreateEnumeration(&walk);
        while (walk->HasMore())
        {
            YOSInterface* element = nullptr;
            walk->GetNext(&element);
            YICActivityBucketDAO* bucket = static_cast<YICActivityBucketDAO*>(element);
            YDKString name;
            bucket->GetName(YIC_PROPERTY_KEY, name.Reset());
            text += (name.IsEmpty() ? std::string("(distractors)") : YDKToUTF8(name.GetBuffer())) + ":";
            YDKPtr<YOSList> items;
            service->GetBucketItems(bucket, YIC_ITEM_MODE_TEXT, &items, YIC_INCLUSION_ANY);
            YDKPtr<YOSEnumeration> each;
            items->CreateEnumeration(&each);
            while (each->HasMore())
            {
                YOSInterface* item = nullptr;
                each->GetNext(&item);
                YDKString key;
                static_cast<YICActivityItemDAO*>(item)->GetProperty(YIC_PROPERTY_KEY, key.Reset());
                text += " " + YDKToUTF8(key.GetBuffer());
            }
            text += "\n";
        }
    }
    return text;
}
} // namespace wizardtest
