// The engine against the demo pack, imported into the test's installation
// by the importer: the hierarchy and the habitat values of SCIENCE for ages
// 8 to 10, the same entities in the same order in two more processes, the
// items that the pack's pictures (and three more written beside them) make,
// with their thumbnails and their objects for the page, and the buckets of
// two activities (a golden list in tests/data), the same in two more
// processes.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "ContentObjectModelSupport.h"
#include "DemoInference.h"
#include "EngineTestSupport.h"
#include "YICActivityBucket.h"

namespace wizardtest
{
namespace
{
class DemoActivityTest : public contenttest::DemoPackTest
{
protected:
    void TearDown() override
    {
        if (!m_bucket.IsNull())
            m_bucket->ClearItems();
        m_bucket.Release();
        m_random.Release();
        contenttest::DemoPackTest::TearDown();
        EXPECT_EQ(YICInferenceEngineImpl::GetLiveNodeCount(), 0);
    }

    // The entity items of the subject's facts of the attribute, by key.
    std::map<std::wstring, YDKPtr<YICItem>> EntitiesOf(YICItem* attribute)
    {
        std::map<std::wstring, YDKPtr<YICItem>> entities;
        YDKPtr<YOSList> facts;
        EXPECT_TRUE(Knowledge()->GetFacts(kDemoLocale, nullptr, attribute, nullptr, kDemoSubject, kDemoMinAge,
                                          kDemoMaxAge, &facts));
        for (YICFact* fact : ElementsOf<YICFact>(facts))
        {
            YDKPtr<YICItem> entity;
            fact->GetEntity(&entity);
            entities.emplace(KeyOf(entity), entity);
        }
        return entities;
    }

    YDKPtr<YICActivityBucket> m_bucket;
    YDKPtr<YICRandom> m_random;
};

TEST_F(DemoActivityTest, TheHierarchyOfThePackGivesEachAnimalItsHabitats)
{
    m_log.Clear();
    YDKPtr<YICItem> habitat;
    const YDKPtr<YICInferenceEngine> engine = LoadDemoHabitat(Knowledge().Get(), habitat);
    ASSERT_FALSE(engine.IsNull());
    // The isa parents that are the entity of no fact: bird, fish, insect and
    // mammal are animals, three animals reptiles, the frog an amphibian and
    // the spider an arachnid.
    const std::vector<std::pair<std::wstring, size_t>> unknown = {
        {L"animal", 4}, {L"reptile", 3}, {L"amphibian", 1}, {L"arachnid", 1}};
    for (const auto& parent : unknown)
        EXPECT_EQ(m_log.Count(L"2 Entity " + parent.first + L" not found - ignoring fact\n"), parent.second)
            << contenttest::Narrow(parent.first.c_str());
    EXPECT_EQ(m_log.Count(L"not found - ignoring fact\n"), 9u);
    EXPECT_EQ(m_log.Count(L"Load Data - End\n"), 1u);

    const std::map<std::wstring, YDKPtr<YICItem>> animals = EntitiesOf(habitat);
    const auto ValuesOf = [&](const wchar_t* key) {
        YDKPtr<YOSList> values;
        if (animals.count(key) == 0 || !engine->GetValues(animals.at(key), habitat, &values))
            return std::wstring(L"<none>");
        return Keys(values);
    };
    EXPECT_EQ(ValuesOf(L"dog"), L"land");
    EXPECT_EQ(ValuesOf(L"penguin"), L"land water") << "air is negated";
    EXPECT_EQ(ValuesOf(L"crocodile"), L"land water");

    // Listed in the order of their first fact: the knowledge base's order.
    YDKPtr<YOSList> facts;
    ASSERT_TRUE(Knowledge()->GetFacts(kDemoLocale, nullptr, habitat, nullptr, kDemoSubject, kDemoMinAge, kDemoMaxAge,
                                      &facts));
    std::wstring expected;
    std::vector<std::wstring> seen;
    for (YICFact* fact : ElementsOf<YICFact>(facts))
    {
        YDKPtr<YICItem> entity;
        fact->GetEntity(&entity);
        if (std::find(seen.begin(), seen.end(), KeyOf(entity)) == seen.end())
        {
            seen.push_back(KeyOf(entity));
            expected += (expected.empty() ? L"" : L" ") + seen.back();
        }
    }
    YDKPtr<YOSList> topics = ItemMaker(m_factory.Get()).List({habitat});
    YDKPtr<YOSList> entities;
    ASSERT_TRUE(engine->GetEntities(topics, &entities));
    EXPECT_EQ(entities->GetCount(), 25u);
    EXPECT_EQ(Keys(entities), expected);
    const std::string listed = contenttest::Narrow(Keys(entities).c_str());
    for (int run = 0; run < 2; ++run)
    {
        const yoreltest::ToolResult peer = yoreltest::RunTool(contenttest::Quoted(WIZARD_ENGINE_PEER) + " 2>&1");
        EXPECT_EQ(peer.status, 0) << peer.output;
        EXPECT_EQ(peer.output, listed + "\n") << "process " << run;
    }
}

TEST_F(DemoActivityTest, PicturesMakeIndividualGroupAndTextOnlyItems)
{
    const YDKPtr<YICItem> isa = DemoAttribute(Knowledge().Get(), L"isa");
    ASSERT_FALSE(isa.IsNull());
    std::map<std::wstring, YDKPtr<YICItem>> entities = EntitiesOf(isa);
    m_random.Attach(new YICRandom(5));
    m_bucket.Attach(new YICActivityBucket(kDemoLocale, nullptr, AssetBase().Get(), m_random.Get()));
    for (const wchar_t* key : {L"dog", L"ant", L"cat", L"mammal"})
        ASSERT_TRUE(m_bucket->AddItem(entities[key], nullptr, nullptr)) << contenttest::Narrow(key);
    const auto Found = [&](const wchar_t* key) {
        YIC_ACTIVITY_ITEM_DTO reference;
        reference.name = key;
        YDKPtr<YICActivityItem> item;
        EXPECT_TRUE(m_bucket->FindItem(reference, &item)) << contenttest::Narrow(key);
        return item;
    };
    const auto Signature = [](YICActivityItem* item) {
        YDKPtr<YOSString> text;
        return item->GetSignature(&text) ? contenttest::Narrow(text->GetBuffer()) : std::string("<none>");
    };
    const auto Thumbnail = [](YICActivityItem* item) {
        YDKPtr<YGSImage> image;
        if (!item->GetImageData(&image) || image.IsNull())
            return std::string("<none>");
        return std::to_string(image->GetWidth()) + "x" + std::to_string(image->GetHeight());
    };

    // One picture: the dog's.
    const YDKPtr<YICActivityItem> dog = Found(L"dog");
    EXPECT_EQ(dog->GetType(), YIC_ITEM_KIND_INDIVIDUAL);
    EXPECT_TRUE(dog->HasImage());
    EXPECT_EQ(Signature(dog), "ANIMAL0001");
    EXPECT_NE(Thumbnail(dog), "<none>");
    YDKPtr<YOMObject> object;
    ASSERT_TRUE(dog->LoadImageObject(&object));
    EXPECT_FALSE(object.IsNull());

    // The ant's one picture holds three ants as one group object: the item
    // is an individual one, its object a group of three.
    const YDKPtr<YICActivityItem> ant = Found(L"ant");
    EXPECT_EQ(ant->GetType(), YIC_ITEM_KIND_INDIVIDUAL);
    EXPECT_EQ(Signature(ant), "ANIMAL0019");
    ASSERT_TRUE(ant->LoadImageObject(&object));
    ASSERT_FALSE(object.IsNull());
    EXPECT_EQ(object->GetChildCount(), 3u);

    // The kitten carries the cat's tag too, but the cat's picture is the
    // tag's default one.
    const YDKPtr<YICActivityItem> cat = Found(L"cat");
    EXPECT_EQ(cat->GetType(), YIC_ITEM_KIND_INDIVIDUAL);
    EXPECT_EQ(Signature(cat), "ANIMAL0002");

    // Three pictures with the tag (named in the locale) and no default
    // among them: a group of three, whose members each have their picture.
    contenttest::TestPack trio;
    trio.name = L"Trio";
    for (const wchar_t* signature : {L"TRIO0001", L"TRIO0002", L"TRIO0003"})
    {
        contenttest::TestAsset asset;
        asset.signature = signature;
        asset.name = signature;
        asset.tags = {{L"[trio]", 0, 0}};
        asset.thumbnail = contenttest::kPngThumbnail;
        trio.assets.push_back(asset);
        trio.translations.push_back({L"en_us", signature, signature, L""});
    }
    Write({trio});
    YDKPtr<YICItem> entity;
    ASSERT_TRUE(m_factory->CreateEntity(9001, nullptr, &entity));
    entity->SetProperty(YIC_PROPERTY_KEY, L"trio");
    ASSERT_TRUE(m_bucket->AddItem(entity, nullptr, nullptr));
    const YDKPtr<YICActivityItem> group = Found(L"trio");
    EXPECT_EQ(group->GetType(), YIC_ITEM_KIND_GROUP);
    EXPECT_FALSE(group->HasImage());
    EXPECT_EQ(Thumbnail(group), "<none>");
    EXPECT_FALSE(group->LoadImageObject(&object));
    YDKPtr<YOSList> members;
    ASSERT_TRUE(group->GetGroupItems(&members));
    std::vector<std::string> signatures;
    for (YICActivityItem* member : ElementsOf<YICActivityItem>(members))
    {
        signatures.push_back(Signature(member));
        EXPECT_EQ(member->GetType(), YIC_ITEM_KIND_INDIVIDUAL);
        EXPECT_EQ(Thumbnail(member), "3x2");
    }
    std::sort(signatures.begin(), signatures.end());
    EXPECT_EQ(signatures, (std::vector<std::string>{"TRIO0001", "TRIO0002", "TRIO0003"}));
    members->RemoveAll();
    ASSERT_TRUE(group->GetGroupItems(&members));
    EXPECT_EQ(members->GetCount(), 3u) << "a copy was handed out";

    // No picture for the mammal.
    const YDKPtr<YICActivityItem> mammal = Found(L"mammal");
    EXPECT_FALSE(mammal->HasImage());
    EXPECT_EQ(Thumbnail(mammal), "<none>");
    EXPECT_FALSE(mammal->LoadImageObject(&object));
    m_log.Clear();
    mammal->Print();
    EXPECT_EQ(m_log.Count(L"[Entity=mammal] [Bucket=Invalid] [Inclusion=EITHER] [Selected=FALSE] [HasImage=FALSE] "
                          L"[Type=INDIVIDUAL]\n"),
              1u);
    YDKPtr<YOSMap> metadata;
    ASSERT_TRUE(mammal->GetMetaData(&metadata));
    EXPECT_EQ(metadata->GetCount(), 0u);

    EXPECT_FALSE(dog->SetInclusion(0));
    EXPECT_FALSE(dog->SetInclusion(4));
    EXPECT_EQ(dog->GetInclusion(), YIC_INCLUSION_EITHER);

    // A handle from before a rebuild.
    FakeSequence sequence;
    YDKPtr<YICActivityBucketDAO> view;
    view.Attach(new YICActivityBucketDAO(m_bucket.Get(), &sequence, 1));
    YDKPtr<YICActivityItemDAO> handle;
    handle.Attach(new YICActivityItemDAO(dog.Get(), view.Get(), &sequence, 1));
    YDKPtr<YOSString> text;
    ASSERT_TRUE(handle->GetProperty(L"en_us", &text));
    sequence.number = 2;
    EXPECT_FALSE(handle->GetProperty(YIC_PROPERTY_KEY, &text));
    EXPECT_EQ(m_log.Count(L"2 Invalid sequence number [1:2]"), 1u);
}

TEST_F(DemoActivityTest, TheDataServiceSortsTheAnimalsOfThePackIntoTheirHabitats)
{
    const std::string buckets = DemoBuckets(Knowledge(), AssetBase());
    std::ifstream file(WIZARD_TEST_DATA "/demo_buckets.txt");
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(buckets, golden.str());
    // Those that live on land and in water fit both categories: they are
    // in no bucket at all.
    for (const char* both : {" crocodile", " frog", " penguin"})
        EXPECT_EQ(buckets.find(both), std::string::npos) << both;
    EXPECT_EQ(m_log.Count(L"0 Template intersect type=FULL\n"), 1u);
    for (int run = 0; run < 2; ++run)
    {
        const yoreltest::ToolResult peer =
            yoreltest::RunTool(contenttest::Quoted(WIZARD_ENGINE_PEER) + " buckets 2>/dev/null");
        EXPECT_EQ(peer.status, 0);
        EXPECT_EQ(peer.output, golden.str()) << "process " << run;
    }
}
} // namespace
} // namespace wizardtest
