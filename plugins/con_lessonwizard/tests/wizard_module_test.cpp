// The module "Activity Wizard" in a core of the test process that has no
// content repository: its lists, a start without a repository manager that
// registers nothing (and a stop after it), and a start with one that
// registers the factory until the stop.
#include <cstring>
#include <vector>

#include "WindowTestSupport.h"
#include "YDKFacilities.h"
#include "YICCatalogServices.h"
#include "YICCollectionWalk.h"
#include "YICLessonWizardGlobals.h"
#include "YICLessonWizardFactoryImpl.h"
#include "YICLessonWizardModule.h"
#include "YorelTestSupport.h"
#include "yic/YICLessonWizard.h"

namespace
{
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new yoreltest::WindowSystemEnvironment(true));

YOSRoot* Root()
{
    return yoreltest::Process().core->Root();
}

std::vector<YOSIID> Ids(YOSList* list)
{
    std::vector<YOSIID> ids;
    YICForEachElement(list, [&](YOSInterface* element) {
        YDKPtr<YOSData> data;
        if (element->QueryInterface(IID_YOSData, data.Receive()) && data->GetSize() == sizeof(YOSIID))
        {
            YOSIID id;
            std::memcpy(&id, data->GetData(), sizeof(id));
            ids.push_back(id);
        }
    });
    return ids;
}

bool Registered()
{
    YDKPtr<YOSInterface> factory;
    return Root()->GetInterface(IID_YICLessonWizardFactory, factory.Receive()) && !factory.IsNull();
}

TEST(WizardModuleTest, ListsStartsAndStops)
{
    YDKPtr<YICLessonWizardModule> module;
    module.Attach(new YICLessonWizardModule(Root()));
    YDKPtr<YOSList> required, optional, provided;
    ASSERT_TRUE(module->GetRequiredInterfaces(&required, 0));
    ASSERT_TRUE(module->GetOptionalInterfaces(&optional, 0));
    ASSERT_TRUE(module->GetProvidedInterfaces(&provided, 0));
    const std::vector<YOSIID> needs = Ids(required);
    ASSERT_GT(needs.size(), 4u) << "the graphics and window system ids, then the four";
    const YOSIID own[] = {IID_YICRepositoryFactory, IID_YOMSerializerManager, IID_YOMObjectFactory,
                          IID_YOSResourceFactory};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(YOSIsEqualId(needs[needs.size() - 4 + i], own[i])) << i;
    EXPECT_FALSE(Ids(optional).empty()) << "multimedia and help";
    for (const YOSIID& id : Ids(optional))
        for (const YOSIID& need : needs)
            EXPECT_FALSE(YOSIsEqualId(id, need)) << "optional ids are not required";
    ASSERT_FALSE(Ids(provided).empty());
    EXPECT_TRUE(YOSIsEqualId(Ids(provided).back(), IID_YICLessonWizardFactory));

    // No repository manager in this core: nothing stays registered.
    EXPECT_FALSE(module->Initialize());
    EXPECT_FALSE(Registered());
    EXPECT_TRUE(g_oWizardFactory.IsNull());
    module->Shutdown();
    EXPECT_FALSE(Registered());

    YDKPtr<YICRepositoryManagerImpl> repositories;
    repositories.Attach(new YICRepositoryManagerImpl());
    ASSERT_TRUE(Root()->RegisterInterface(IID_YICRepositoryManager, repositories.Get()));
    YDKPtr<YICLessonWizardModule> second;
    second.Attach(new YICLessonWizardModule(Root()));
    EXPECT_TRUE(second->Initialize());
    EXPECT_TRUE(Registered());
    EXPECT_EQ(g_oRepositoryManager.Get(), static_cast<YICRepositoryManager*>(repositories.Get()));
    EXPECT_NE(g_nWizardDragFormat, 0u);
    // The id is taken: a second module's start fails and leaves the first
    // with its factory and its repository manager.
    YICLessonWizardFactoryImpl* const running = g_oWizardFactory.Get();
    EXPECT_FALSE(module->Initialize());
    EXPECT_TRUE(Registered());
    EXPECT_EQ(g_oWizardFactory.Get(), running);
    EXPECT_EQ(g_oRepositoryManager.Get(), static_cast<YICRepositoryManager*>(repositories.Get()));
    second->Shutdown();
    EXPECT_FALSE(Registered());
    EXPECT_TRUE(g_oRepositoryManager.IsNull());
    Root()->UnregisterInterface(IID_YICRepositoryManager);
}
} // namespace
