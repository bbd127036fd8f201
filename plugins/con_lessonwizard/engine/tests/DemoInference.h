// The demo pack's question, shared by the tests and their peer program: the
// facts of SCIENCE for ages 8 to 10 and the topic habitat, with the isa
// hierarchy, loaded from a repository's knowledge base.
#pragma once

#include "YDKGlobals.h"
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
} // namespace wizardtest
