// The second process of the demo pack's order tests, over the default
// repository of the installation named by YOREL_APPLICATION_DIR: prints the
// entities of the habitat facts on one line, as the engine lists them, or
// with the argument "buckets" the demo activities' buckets as the data
// service fills them ("failed" when it cannot).
#include <cstdio>
#include <cstring>

#include "DemoInference.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YICCatalogServices.h"
#include "YICLocalRepositoryImpl.h"
#include "YOSCore.h"

namespace
{
std::string Entities(YICKnowledgeBase* knowledge)
{
    YDKPtr<YICItem> habitat;
    const YDKPtr<YICInferenceEngine> engine = wizardtest::LoadDemoHabitat(knowledge, habitat);
    YDKPtr<YOSList> topics;
    g_oObjectFactory->CreateList(&topics);
    topics->AddTail(habitat.Get());
    YDKPtr<YOSList> entities;
    if (engine.IsNull() || !engine->GetEntities(topics.Get(), &entities))
        return "failed";
    std::string line;
    YOSInterface* element = nullptr;
    while (entities->PopHead(&element))
    {
        line += (line.empty() ? "" : " ") + YDKToUTF8(YICItemKey(static_cast<YICItem*>(element)).GetBuffer());
        element->Release();
    }
    return line + "\n";
}

std::string Answer(YOSRoot* root, bool buckets)
{
    YDKPtr<YICItemFactory> factory;
    factory.Attach(new YICItemFactoryImpl());
    root->RegisterInterface(IID_YICItemFactory, factory.Get());
    std::string answer = "failed";
    {
        YDKString path;
        YDKPtr<YICLocalRepositoryImpl> repository;
        YDKPtr<YICKnowledgeBase> knowledge;
        YDKPtr<YICAssetBase> assets;
        if (YICDefaultRepositoryPath(path))
            repository.Attach(new YICLocalRepositoryImpl(path.GetBuffer()));
        if (!repository.IsNull() && repository->GetKnowledgeBase(&knowledge) && repository->GetAssetBase(&assets))
            answer = buckets ? wizardtest::DemoBuckets(knowledge, assets) : Entities(knowledge);
    }
    root->UnregisterInterface(IID_YICItemFactory);
    return answer;
}
} // namespace

int main(int argc, char** argv)
{
    const bool buckets = argc > 1 && std::strcmp(argv[1], "buckets") == 0;
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    int status = 2;
    if (YDKBindCoreServices(root, nullptr))
    {
        const std::string answer = Answer(root, buckets);
        std::fputs(answer.c_str(), stdout);
        status = answer == "failed" ? 1 : 0;
    }
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    return status;
}
