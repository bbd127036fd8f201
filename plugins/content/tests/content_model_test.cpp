// The content model's holders, the item factory and the repository manager,
// in a core of the test process with the kit bound.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestInstallation.h"
#include "YDKCounted.h"
#include "YDKServices.h"
#include "YICCatalogModule.h"
#include "YICCatalogServices.h"
#include "YICContentModel.h"
#include "ygs/YGSGraphics.h"

namespace
{
std::wstring Text(YOSString* text)
{
    return text != nullptr ? std::wstring(text->GetBuffer()) : std::wstring(L"<none>");
}

// The elements are cast to YOSString without a check, so pass only lists of strings. A null list,
// or one that gives no enumeration, reads as empty.
std::vector<std::wstring> Texts(YOSList* list)
{
    std::vector<std::wstring> texts;
    YDKPtr<YOSEnumeration> walk;
    if (list != nullptr && list->CreateEnumeration(&walk))
        while (walk->HasMore())
        {
            YOSInterface* element = nullptr;
            walk->GetNext(&element);
            texts.push_back(Text(static_cast<YOSString*>(element)));
        }
    return texts;
}

// The pointers come back without a reference of their own, and GetNext's elements are not released
// here. They can be compared for as long as something else keeps the objects alive, which in these
// tests is the local owners or the list itself.
std::vector<YOSInterface*> Entries(YOSList* list)
{
    std::vector<YOSInterface*> entries;
    YDKPtr<YOSEnumeration> walk;
    if (list != nullptr && list->CreateEnumeration(&walk))
        while (walk->HasMore())
        {
            YOSInterface* element = nullptr;
            walk->GetNext(&element);
            entries.push_back(element);
        }
    return entries;
}

// An owner that counts its references, to see who holds it.
class CountedOwner final : public YDKCounted<YOSInterface>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    // The creator's own reference counts as one, so a test that expects 1 at its end shows that
    // the other holders have let go.
    int32_t Count() const { return m_nRefCount.load(); }
};

// Gives each test a new core, the kit's globals bound to that core's root, and one item factory.
// Tests of the holders need nothing more; the repository manager's tests add their manager on top.
class ContentModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_core.reset(new yoreltest::TestCore());
        // The bind takes the new core's root, so the core has to exist first. If the bind fails,
        // the fatal assertion ends SetUp and gtest skips the test body.
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        m_factory.Attach(new YICItemFactoryImpl());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the factory goes while the kit is still bound, and the binding
        // goes while the core it was made from still exists.
        m_factory.Release();
        YDKReleaseCoreServices();
        m_core.reset();
    }
    // The id 7, the type 0x10100, the data file "/assets/x.ink" and the missing owner are what the
    // tests compare against, so a change here has to be repeated there.
    YDKPtr<YICAssetData> NewAsset()
    {
        YDKPtr<YICAssetData> asset;
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(m_factory->CreateAssetData(7, 0x10100, L"/assets/x.ink", nullptr, &asset));
        return asset;
    }

    // Declared first, so it is constructed before the core and the factory pointer and destroyed
    // after them.
    yoreltest::TestInstallation m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    YDKPtr<YICItemFactory> m_factory;
};

TEST_F(ContentModelTest, ItemsAnswerTheirOwnInterfaceOnly)
{
    // Declared before the item that refers to it, so that the item's pointer is destroyed first
    // and no reference outlives this stack object.
    CountedOwner owner;
    YDKPtr<YICItem> value;
    ASSERT_TRUE(m_factory->CreateValue(12, &owner, &value));
    EXPECT_EQ(value->GetID(), 12);
    EXPECT_EQ(value->GetType(), YIC_ITEM_VALUE);
    YDKPtr<YOSInterface> repository;
    ASSERT_TRUE(value->GetRepository(&repository));
    EXPECT_EQ(repository.Get(), &owner);
    // Emptied here because the same pointer is passed again below, to an asset without an owner.
    repository.Release();

    // An asset answers YICAssetData, not its base interfaces, yet its item
    // operations work through the interface it answers.
    YDKPtr<YICAssetData> asset = NewAsset();
    YDKPtr<YICItem> asItem;
    // The refusal has to leave the receiving pointer null as well as return false; a caller that
    // looked at the pointer alone would otherwise use it.
    EXPECT_FALSE(asset->QueryInterface(IID_YICItem, asItem.Receive()));
    EXPECT_TRUE(asItem.IsNull());
    YDKPtr<YICAsset> asAsset;
    EXPECT_FALSE(asset->QueryInterface(IID_YICAsset, asAsset.Receive()));
    YDKPtr<YICAssetData> same;
    EXPECT_TRUE(asset->QueryInterface(IID_YICAssetData, same.Receive()));
    EXPECT_EQ(asset->GetType(), YIC_ITEM_ASSET_DATA);
    EXPECT_EQ(asset->GetID(), 7);
    EXPECT_EQ(asset->GetAssetType(), 0x10100u);
    EXPECT_TRUE(asset->SetProperty(YIC_PROPERTY_KEY, L"Dog"));
    YDKPtr<YOSString> text;
    ASSERT_TRUE(asset->GetProperty(YIC_PROPERTY_KEY, &text));
    EXPECT_EQ(Text(text), L"Dog");
    EXPECT_FALSE(asset->GetRepository(&repository)) << "made without an owner";

    YDKPtr<YICAssetGroup> group;
    ASSERT_TRUE(m_factory->CreateAssetGroup(3, nullptr, &group));
    EXPECT_EQ(group->GetType(), YIC_ITEM_ASSET_GROUP);
    YDKPtr<YICAssetGroup> sameGroup;
    EXPECT_TRUE(group->QueryInterface(IID_YICAssetGroup, sameGroup.Receive()));
    EXPECT_FALSE(group->QueryInterface(IID_YICAssetData, asItem.Receive()));
}

// The same key, "en_us", ends with "Hound" in the plain map and "Hounds" in the extended one,
// which shows that neither map writes through to the other. A key that is not held returns false
// and leaves the pointer null.
TEST_F(ContentModelTest, PropertiesAreKeptPerKeyInTwoMaps)
{
    YDKPtr<YICItem> entity;
    ASSERT_TRUE(m_factory->CreateEntity(1, nullptr, &entity));
    YDKPtr<YOSString> text;
    EXPECT_FALSE(entity->GetProperty(YIC_PROPERTY_KEY, &text)) << "a fresh item has no names";
    EXPECT_TRUE(text.IsNull());
    EXPECT_FALSE(entity->GetExtendedProperty(YIC_PROPERTY_KEY, &text));

    EXPECT_TRUE(entity->SetProperty(L"en_us", L"Dog"));
    EXPECT_TRUE(entity->SetProperty(L"en_us", L"Hound"));
    EXPECT_TRUE(entity->SetExtendedProperty(L"en_us", L"Hounds"));
    ASSERT_TRUE(entity->GetProperty(L"en_us", &text));
    EXPECT_EQ(Text(text), L"Hound") << "the second value replaces the first";
    ASSERT_TRUE(entity->GetExtendedProperty(L"en_us", &text));
    EXPECT_EQ(Text(text), L"Hounds");
    EXPECT_FALSE(entity->GetProperty(L"EN_US", &text)) << "keys compare case-sensitively";
}

TEST_F(ContentModelTest, TagsKeepOneCopyOfEachText)
{
    // One asset goes through the whole table, so each row starts from the tags the row above left.
    YDKPtr<YICAssetData> asset = NewAsset();
    struct Step
    {
        const char* what;
        bool add;
        const wchar_t* tag;
        bool result;
        // The complete list after the step, in the order the tags were added.
        std::vector<std::wstring> after;
    };
    // After the third row the asset holds "[dog]" and "[Dog]". Removing "[dog]" leaves "[Dog]",
    // and removing "[dog]" once more returns false because the match is exact. Adding a held tag,
    // in contrast, returns true and changes nothing.
    const Step steps[] = {
        {"add", true, L"[dog]", true, {L"[dog]"}},
        {"add again keeps one copy", true, L"[dog]", true, {L"[dog]"}},
        {"a case variant is another tag", true, L"[Dog]", true, {L"[dog]", L"[Dog]"}},
        {"remove a held tag", false, L"[dog]", true, {L"[Dog]"}},
        {"remove it again", false, L"[dog]", false, {L"[Dog]"}},
        {"remove the other case", false, L"[Dog]", true, {}},
    };
    for (const Step& step : steps)
    {
        // The comparison with 0 turns the kit's YOSBOOL into a bool, so a result other than 0
        // counts as success whatever its value.
        EXPECT_EQ(step.add ? asset->AddTag(step.tag) != 0 : asset->RemoveTag(step.tag) != 0, step.result) << step.what;
        YDKPtr<YOSList> tags;
        ASSERT_TRUE(asset->GetTags(&tags)) << step.what;
        EXPECT_EQ(Texts(tags), step.after) << step.what;
    }

    // The list handed out is the caller's.
    asset->AddTag(L"farm");
    YDKPtr<YOSList> tags;
    ASSERT_TRUE(asset->GetTags(&tags));
    // Puts the list's own first element in a second time, which takes this list from one entry to
    // two. The list fetched afterwards still has "farm" once, so GetTags does not hand out the
    // asset's own list.
    tags->AddTail(Entries(tags).front());
    EXPECT_EQ(tags->GetCount(), 2u);
    YDKPtr<YOSList> again;
    ASSERT_TRUE(asset->GetTags(&again));
    EXPECT_EQ(Texts(again), std::vector<std::wstring>{L"farm"});
}

TEST_F(ContentModelTest, AssetDataKeepsItsTexts)
{
    YDKPtr<YICAssetData> asset = NewAsset();
    YDKPtr<YOSString> text;
    // A signature that was not set is still a success with an empty text, whereas a missing
    // thumbnail below returns false.
    ASSERT_TRUE(asset->GetSignature(&text));
    EXPECT_EQ(Text(text), L"") << "no signature yet";
    EXPECT_TRUE(asset->SetSignature(L"A1B2C3D4E5"));
    EXPECT_TRUE(asset->SetSource(L"camera"));
    ASSERT_TRUE(asset->GetSignature(&text));
    EXPECT_EQ(Text(text), L"A1B2C3D4E5");
    ASSERT_TRUE(asset->GetSource(&text));
    EXPECT_EQ(Text(text), L"camera");
    ASSERT_TRUE(asset->GetDataFile(&text));
    EXPECT_EQ(Text(text), L"/assets/x.ink");
    YDKPtr<YGSImage> image;
    EXPECT_FALSE(asset->GetThumbnail(&image));
    EXPECT_FALSE(asset->SetThumbnail(nullptr));
}

TEST_F(ContentModelTest, FactsHoldTheirItemsAndOwner)
{
    // Made on the heap, so the creator's reference is given back by hand once the count has been
    // checked.
    auto owner = new CountedOwner();
    YDKPtr<YICItem> entity;
    YDKPtr<YICItem> attribute;
    YDKPtr<YICItem> value;
    ASSERT_TRUE(m_factory->CreateEntity(1, nullptr, &entity));
    ASSERT_TRUE(m_factory->CreateAttribute(2, nullptr, &attribute));
    ASSERT_TRUE(m_factory->CreateValue(3, nullptr, &value));
    YDKPtr<YICFact> fact;
    ASSERT_TRUE(m_factory->CreateFact(9, entity.Get(), attribute.Get(), value.Get(), L"Animals", 5, 9, 1, owner, &fact));
    // One reference is the creator's and one the fact's. The three items were made without an
    // owner and add nothing.
    EXPECT_EQ(owner->Count(), 2);
    int32_t minAge = 0;
    int32_t maxAge = 0;
    EXPECT_TRUE(fact->GetAgeRange(&minAge, &maxAge));
    EXPECT_EQ(minAge, 5);
    EXPECT_EQ(maxAge, 9);
    EXPECT_EQ(fact->IsNegated(), 1);
    YDKPtr<YOSString> subject;
    ASSERT_TRUE(fact->GetSubject(&subject));
    EXPECT_EQ(Text(subject), L"Animals");
    YDKPtr<YICItem> got;
    ASSERT_TRUE(fact->GetValue(&got));
    EXPECT_EQ(got.Get(), value.Get());
    // Gives back the reference GetValue added; with it the value's count below would be one too
    // high.
    got.Release();

    // The fact holds one reference on each; releasing it gives all back.
    entity->Retain();
    // Retain and Release are used as a probe, since Release returns the count that remains: 2 for
    // the test and the fact, raised to 3 and lowered again.
    EXPECT_EQ(entity->Release(), 2);
    fact.Release();
    // With the fact gone the test's reference is the last, so Retain returns 1 + 1 = 2. The
    // Release after it undoes the probe.
    EXPECT_EQ(entity->Retain(), 2);
    entity->Release();
    EXPECT_EQ(attribute->Retain(), 2);
    attribute->Release();
    EXPECT_EQ(value->Retain(), 2);
    value->Release();
    EXPECT_EQ(owner->Count(), 1);
    owner->Release();

    YDKPtr<YICFact> bare;
    // Entity, value, subject and owner may be null. The getters of the missing items then return
    // false, while the subject reads as an empty text.
    ASSERT_TRUE(m_factory->CreateFact(1, nullptr, attribute.Get(), nullptr, nullptr, 0, 0, 0, nullptr, &bare));
    EXPECT_FALSE(bare->GetEntity(&got));
    EXPECT_TRUE(got.IsNull());
    EXPECT_FALSE(bare->GetValue(&got));
    ASSERT_TRUE(bare->GetSubject(&subject));
    EXPECT_EQ(Text(subject), L"");
}

class RepositoryManagerTest : public ContentModelTest
{
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so the manager lives entirely within the
        // time the kit is bound.
        ContentModelTest::SetUp();
        m_manager.Attach(new YICRepositoryManagerImpl());
    }
    void TearDown() override
    {
        m_manager.Release();
        ContentModelTest::TearDown();
    }
    // Fetches a new copy on each call, so successive calls show the manager's state at those
    // moments. The list is released on return, and the pointers rely on the test's own owners.
    std::vector<YOSInterface*> Repositories()
    {
        YDKPtr<YOSList> list;
        EXPECT_TRUE(m_manager->GetRepositories(&list));
        return Entries(list);
    }

    YDKPtr<YICRepositoryManager> m_manager;
};

TEST_F(RepositoryManagerTest, ListsKeepRegistrationOrderAndDuplicates)
{
    EXPECT_TRUE(Repositories().empty());
    CountedOwner a;
    CountedOwner b;
    EXPECT_TRUE(m_manager->AddRepository(&a));
    EXPECT_TRUE(m_manager->AddRepository(&b));
    EXPECT_TRUE(m_manager->AddRepository(&a));
    EXPECT_EQ(Repositories(), (std::vector<YOSInterface*>{&a, &b, &a}));
    EXPECT_TRUE(m_manager->RemoveRepository(&a));
    EXPECT_EQ(Repositories(), (std::vector<YOSInterface*>{&b, &a})) << "one remove takes the first";
    CountedOwner stranger;
    // Removing something that was not registered still returns true; the unchanged size shows that
    // nothing was taken out.
    EXPECT_TRUE(m_manager->RemoveRepository(&stranger));
    EXPECT_EQ(Repositories().size(), 2u);

    // A copy is the caller's to take apart.
    YDKPtr<YOSList> copy;
    ASSERT_TRUE(m_manager->GetRepositories(&copy));
    YOSInterface* head = nullptr;
    ASSERT_TRUE(copy->PopHead(&head));
    // PopHead hands its reference to the caller, unlike the enumeration's GetNext, so it has to be
    // released here for the counts at the end to come out.
    head->Release();
    copy.Release();
    EXPECT_EQ(Repositories(), (std::vector<YOSInterface*>{&b, &a}));

    EXPECT_TRUE(m_manager->AddRepositoryFactory(&b));
    YDKPtr<YOSList> factories;
    ASSERT_TRUE(m_manager->GetRepositoryFactories(&factories));
    EXPECT_EQ(Entries(factories), std::vector<YOSInterface*>{&b});
    EXPECT_TRUE(m_manager->RemoveRepositoryFactory(&b));
    ASSERT_TRUE(m_manager->GetRepositoryFactories(&factories));
    EXPECT_TRUE(factories->IsEmpty());
    // One registration of each is left at this point. Both have to go, and the copied lists with
    // them, before the counts can be back at 1 and the stack objects may end.
    m_manager->RemoveRepository(&a);
    m_manager->RemoveRepository(&b);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Count(), 1);
}

TEST_F(RepositoryManagerTest, ThreadsAddRemoveAndCopyTogether)
{
    // The gallery adds and copies from its worker and window threads.
    std::vector<std::unique_ptr<CountedOwner>> owners;
    for (int i = 0; i < 4; ++i)
        owners.emplace_back(new CountedOwner());
    // The threads only count what went wrong; the count is checked once they are joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The index t is captured by value because the loop changes it while earlier threads are
    // already running. Each thread adds and removes its own owner, 10000 times.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10000; ++i)
            {
                if (!m_manager->AddRepository(owners[t].get()))
                    ++failures;
                YDKPtr<YOSList> copy;
                // The copy cannot be empty, whatever the other threads do: this thread's owner is
                // in the list from its add until its remove below.
                if (!m_manager->GetRepositories(&copy) || copy->IsEmpty())
                    ++failures;
                copy.Release();
                m_manager->RemoveRepository(owners[t].get());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(Repositories().empty());
    // A reference lost or kept in one of the 40000 rounds would show here as a count other than 1.
    for (const auto& owner : owners)
        EXPECT_EQ(owner->Count(), 1);
}
// The module registers both services or neither: a service id another
// plug-in holds already fails the module, and its own first registration is
// taken back.
TEST_F(ContentModelTest, AFailingRegistrationLeavesNeitherServiceRegistered)
{
    YOSRoot* root = m_core->Root();
    // The graphics facility is checked by id only.
    CountedOwner graphics;
    ASSERT_TRUE(root->RegisterInterface(IID_YGSGraphicsFactory, &graphics));
    ASSERT_TRUE(root->RegisterInterface(IID_YGSGraphicsManager, &graphics));
    // The result of GetInterface is ignored, as a free id simply gives a null pointer. The
    // returned pointer holds a reference, which has to be gone before the owner's count is
    // checked.
    auto registered = [root](const YOSIID& id) {
        YDKPtr<YOSInterface> service;
        root->GetInterface(id, service.Receive());
        return service;
    };
    struct Case
    {
        const char* what;
        const YOSIID* taken; // null: nothing stands in the way
    };
    // The two taken ids stop the module at different registrations, and in both cases the module's
    // other id has to be free afterwards. The third row shows that the module does start when
    // nothing is in the way.
    const Case cases[] = {
        {"the repository manager's id is taken", &IID_YICRepositoryManager},
        {"the item factory's id is taken", &IID_YICItemFactory},
        {"both ids are free", nullptr},
    };
    for (const Case& c : cases)
    {
        CountedOwner other;
        if (c.taken != nullptr)
        {
            ASSERT_TRUE(root->RegisterInterface(*c.taken, &other)) << c.what;
        }
        // The module's kit shares this process's globals: bind them again
        // after it goes.
        YICCatalogModule* module = new YICCatalogModule(root);
        const YOSBOOL started = module->Initialize();
        EXPECT_EQ(started, c.taken == nullptr ? 1 : 0) << c.what;
        // The ids are compared by address with the case's pointer, which works because both point
        // at the same constants.
        for (const YOSIID* id : {&IID_YICRepositoryManager, &IID_YICItemFactory})
        {
            YDKPtr<YOSInterface> service = registered(*id);
            if (id == c.taken)
                EXPECT_EQ(service.Get(), &other) << c.what << ": the other registration stays";
            else
                EXPECT_EQ(service.IsNull(), c.taken != nullptr) << c.what;
        }
        // Shutdown belongs to a successful start. After a failed one the module gets nothing but
        // its Release, so Initialize has to have cleaned up by itself.
        if (started)
            module->Shutdown();
        module->Release();
        EXPECT_TRUE(registered(IID_YICRepositoryManager).Get() == (c.taken == &IID_YICRepositoryManager ? &other : nullptr))
            << c.what;
        EXPECT_TRUE(registered(IID_YICItemFactory).Get() == (c.taken == &IID_YICItemFactory ? &other : nullptr))
            << c.what;
        // The local owner must leave the root before it goes out of scope; the count of 1 confirms
        // that neither root nor module still holds it.
        if (c.taken != nullptr)
            root->UnregisterInterface(*c.taken);
        EXPECT_EQ(other.Count(), 1) << c.what;
        // Done after the last case too, so TearDown finds a binding to release.
        ASSERT_TRUE(YDKBindCoreServices(root, nullptr));
    }
    root->UnregisterInterface(IID_YGSGraphicsFactory);
    root->UnregisterInterface(IID_YGSGraphicsManager);
    EXPECT_EQ(graphics.Count(), 1);
}
} // namespace
