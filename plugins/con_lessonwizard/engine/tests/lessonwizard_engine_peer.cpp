// The second process of the demo pack's order test: loads the habitat facts
// of the default repository of the installation named by
// YOREL_APPLICATION_DIR and prints the entities' keys on one line, as the
// engine lists them ("failed" when it cannot).
#include <cstdio>

#include "DemoInference.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YICCatalogServices.h"
#include "YICLocalRepositoryImpl.h"
#include "YOSCore.h"

namespace
{
std::string Entities(YOSRoot* root)
{
    YDKPtr<YICItemFactory> factory;
    factory.Attach(new YICItemFactoryImpl());
    root->RegisterInterface(IID_YICItemFactory, factory.Get());
    std::string line = "failed";
    {
        YDKString path;
        YDKPtr<YICLocalRepositoryImpl> repository;
        YDKPtr<YICKnowledgeBase> knowledge;
        YDKPtr<YICItem> habitat;
        YDKPtr<YICInferenceEngine> engine;
        YDKPtr<YOSList> topics;
        YDKPtr<YOSList> entities;
        if (YICDefaultRepositoryPath(path))
            repository.Attach(new YICLocalRepositoryImpl(path.GetBuffer()));
        if (!repository.IsNull() && repository->GetKnowledgeBase(&knowledge))
            engine = wizardtest::LoadDemoHabitat(knowledge.Get(), habitat);
        g_oObjectFactory->CreateList(&topics);
        topics->AddTail(habitat.Get());
        if (!engine.IsNull() && engine->GetEntities(topics.Get(), &entities))
        {
            line.clear();
            YOSInterface* element = nullptr;
            while (entities->PopHead(&element))
            {
                line += (line.empty() ? "" : " ") + YDKToUTF8(YICItemKey(static_cast<YICItem*>(element)).GetBuffer());
                element->Release();
            }
        }
    }
    root->UnregisterInterface(IID_YICItemFactory);
    return line;
}
} // namespace

int main()
{
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    int status = 2;
    if (YDKBindCoreServices(root, nullptr))
    {
        const std::string line = Entities(root);
        std::printf("%s\n", line.c_str());
        status = line == "failed" ? 1 : 0;
    }
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    return status;
}
