// The bucket list over pictures from a table: how the category capacity is
// shared out, where an entity goes, a fresh pool, a saved activity's pool,
// inclusion changes over several buckets, replacements and their limits,
// and the freeing of buckets and items that hold each other.
#include <map>

#include "EngineTestSupport.h"
#include "YDKObject.h"
#include "YICActivityBucketList.h"
#include "YorelTestSupport.h"

namespace wizardtest
{
namespace
{
// Drives a bucket list built by a chain of helpers: MakeList sets the capacities, AddHabitats adds
// one category bucket per habitat, and Place sends entities into those or into the distractor
// bucket that comes last. Fill does the last two steps with a fixed stock, on which the selection
// tests run. The helpers return raw pointers to buckets and items, good only while m_list holds
// them, so a new MakeList ends them. The pictures come from a table in the asset base, whose
// reference count at tear-down shows whether something the list made is still alive.
class BucketListTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base comes first, because the factory and the maker used below are set up by it.
        EngineTest::SetUp();
        // The number is how many pictures an entity has: the cat gets three and becomes a group,
        // the others one. Keys missing here, such as ant, fox, cod and mole, are text-only, which
        // the image mode checks rely on.
        m_assets.Attach(new FakeAssetBase(m_factory.Get(), {{L"cat", 3}, {L"dog", 1}, {L"cow", 1}, {L"owl", 1},
                                                              {L"eel", 1}, {L"bee", 1}}));
        m_habitat = m_maker->Attribute(L"habitat");
        // The fixed seed makes the drawn picks repeat from run to run.
        m_random.Attach(new YICRandom(3));
    }
    void TearDown() override
    {
        // The list goes first, since it was built on the generator and the asset base. The base
        // tear-down comes last, once the fixture has let go of its objects.
        m_list.Release();
        m_random.Release();
        m_habitat.Release();
        // Everything the list made let go of the asset base again.
        m_assets->Retain();
        // Release returns the references that remain. After the Retain above that is 1, the
        // fixture's own; a leaked item would keep it at 2 or more.
        EXPECT_EQ(m_assets->Release(), 1);
        m_assets.Release();
        EngineTest::TearDown();
    }

    YICActivityBucketList* MakeList(uint32_t categories, uint32_t distractors)
    {
        // Attach takes over the new object's first reference and lets go of the list held before,
        // so a test can call this again to start with an empty list.
        m_list.Attach(new YICActivityBucketList(L"en_us", m_assets.Get(), categories, distractors, m_random.Get()));
        return m_list.Get();
    }
    // One bucket per habitat value, in order.
    void AddHabitats(const std::vector<std::wstring>& habitats)
    {
        for (const std::wstring& habitat : habitats)
        {
            YDKPtr<YICActivityBucketFilter> filter;
            filter.Attach(new YICActivityBucketFilter(m_habitat, m_maker->Value(habitat), false));
            YDKPtr<YOSList> filters;
            g_oObjectFactory->CreateList(&filters);
            filters->AddTail(filter.Get());
            // An ASSERT returns from this helper only, so after a failure here the test goes on
            // with fewer buckets than it asked for.
            ASSERT_TRUE(m_list->AddBucket(filters));
        }
    }
    // Builds an entity's values: one entry, from the boxed ID of the habitat attribute to the list
    // of its habitat items. With no habitats the entry is still there, its list empty.
    YDKPtr<YOSMap> Habitats(const std::vector<std::wstring>& habitats)
    {
        YDKPtr<YOSMap> map;
        g_oObjectFactory->CreateMap(&map);
        std::vector<YDKPtr<YICItem>> values;
        for (const std::wstring& habitat : habitats)
            values.push_back(m_maker->Value(habitat));
        YDKPtr<YDKObject<unsigned int>> id;
        id.Attach(new YDKObject<unsigned int>(unsigned(m_habitat->GetID())));
        map->SetAt(id.Get(), m_maker->List(values).Get());
        return map;
    }
    int32_t Place(const std::wstring& entity, const std::vector<std::wstring>& habitats)
    {
        return m_list->AddItem(m_maker->Entity(entity), Habitats(habitats), m_maker->List({m_habitat}));
    }
    std::vector<YICActivityBucket*> Buckets()
    {
        YDKPtr<YOSList> buckets;
        EXPECT_TRUE(m_list->GetBuckets(&buckets));
        return ElementsOf<YICActivityBucket>(buckets);
    }
    std::vector<uint32_t> Capacities()
    {
        std::vector<uint32_t> capacities;
        for (YICActivityBucket* bucket : Buckets())
            capacities.push_back(bucket->GetCapacity());
        return capacities;
    }
    static std::wstring KeysOf(YOSList* items)
    {
        std::wstring keys;
        for (YICActivityItem* item : ElementsOf<YICActivityItem>(items))
            keys += (keys.empty() ? L"" : L" ") + std::wstring(item->GetKey().GetBuffer());
        return keys;
    }
    // The keys of each bucket's items, the buckets separated by "|".
    std::wstring Contents()
    {
        std::wstring contents;
        for (YICActivityBucket* bucket : Buckets())
        {
            YDKPtr<YOSList> items;
            // Groups are listed by their members, so the cat with three pictures shows up as cat
            // cat cat.
            EXPECT_TRUE(bucket->GetItems(YIC_ITEM_MODE_TEXT, &items, YIC_INCLUSION_ANY));
            // The separator is left out while the text is still empty, so empty buckets at the
            // front leave no bar: an empty bucket followed by one with the eel reads "eel", not
            // "|eel".
            contents += (contents.empty() ? L"" : L"|") + KeysOf(items);
        }
        return contents;
    }
    YICActivityItem* Item(const std::wstring& key)
    {
        for (YICActivityBucket* bucket : Buckets())
        {
            YIC_ACTIVITY_ITEM_DTO reference;
            reference.name = key.c_str();
            // The pointer returned below stays good after this local lets go, because the bucket
            // keeps its own reference to the item.
            YDKPtr<YICActivityItem> item;
            if (bucket->FindItem(reference, &item))
                return item.Get();
        }
        ADD_FAILURE() << "no item " << std::string(key.begin(), key.end());
        return nullptr;
    }
    // Three buckets of habitats and the distractor bucket, with items.
    void Fill()
    {
        // Land gets four items, water and air two each, the distractors the mole and the cat's
        // three pictures. The tests count on these numbers, on the order of adding, and on dog and
        // cow being the only land items with a picture.
        AddHabitats({L"land", L"water", L"air"});
        for (const wchar_t* key : {L"dog", L"cow", L"ant", L"fox"})
            ASSERT_EQ(Place(key, {L"land"}), YIC_ITEM_PLACED);
        for (const wchar_t* key : {L"eel", L"cod"})
            ASSERT_EQ(Place(key, {L"water"}), YIC_ITEM_PLACED);
        for (const wchar_t* key : {L"owl", L"bee"})
            ASSERT_EQ(Place(key, {L"air"}), YIC_ITEM_PLACED);
        ASSERT_EQ(Place(L"mole", {L"soil"}), YIC_ITEM_DISTRACTOR);
        ASSERT_EQ(Place(L"cat", {}), YIC_ITEM_DISTRACTOR);
    }

    YDKPtr<FakeAssetBase> m_assets;
    YDKPtr<YICItem> m_habitat;
    YDKPtr<YICRandom> m_random;
    YDKPtr<YICActivityBucketList> m_list;
};

TEST_F(BucketListTest, TheCategoryCapacityIsSharedOutOverTheBuckets)
{
    struct Row
    {
        uint32_t capacity;
        size_t buckets;
        std::vector<uint32_t> shares;
    };
    // Each bucket gets the whole quotient and the first ones share the remainder: 6 over 4 is 1
    // with 2 left, so 2, 2, 1, 1. A share does not drop below 1, as 6 over 8 and 0 over 2 show.
    const std::vector<Row> rows = {
        {6, 4, {2, 2, 1, 1}},
        {12, 5, {3, 3, 2, 2, 2}},
        {6, 8, {1, 1, 1, 1, 1, 1, 1, 1}},
        {6, 1, {6}},
        {0, 2, {1, 1}},
    };
    for (const Row& row : rows)
    {
        MakeList(row.capacity, 4);
        std::vector<std::wstring> habitats;
        for (size_t i = 0; i < row.buckets; ++i)
            habitats.push_back(L"h" + std::to_wstring(i));
        AddHabitats(habitats);
        std::vector<uint32_t> expected = row.shares;
        // The distractor bucket keeps its own capacity of 4 and comes last; it is also the one
        // extra bucket counted below.
        expected.push_back(4);
        EXPECT_EQ(Capacities(), expected) << row.capacity << " over " << row.buckets;
        EXPECT_EQ(m_list->GetNumBuckets(), row.buckets + 1);
        // The total is what was asked for, not the sum of the shares: 6 over 8 buckets reports 10,
        // while the shares come to 8 + 4 = 12.
        EXPECT_EQ(m_list->GetTotalCapacity(), row.capacity + 4u);
    }
    EXPECT_FALSE(m_list->AddBucket(nullptr));
    EXPECT_FALSE(m_list->GetBuckets(nullptr));
}

TEST_F(BucketListTest, AnEntityGoesToItsOneCategoryOrToTheDistractors)
{
    MakeList(6, 2);
    AddHabitats({L"land", L"water"});
    struct Row
    {
        const wchar_t* entity;
        std::vector<std::wstring> habitats;
        int32_t result;
    };
    // Fitting one category places the entity, fitting two leaves it unused, and fitting none makes
    // it a distractor, whether it has some other habitat or no habitat.
    const std::vector<Row> rows = {
        {L"dog", {L"land"}, YIC_ITEM_PLACED},
        {L"eel", {L"water"}, YIC_ITEM_PLACED},
        {L"frog", {L"land", L"water"}, YIC_ITEM_UNUSED},
        {L"owl", {L"air"}, YIC_ITEM_DISTRACTOR},
        {L"rock", {}, YIC_ITEM_DISTRACTOR},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Place(row.entity, row.habitats), row.result) << std::string(row.entity, row.entity + 3);
    EXPECT_EQ(m_list->AddItem(nullptr, nullptr, nullptr), YIC_ITEM_UNUSED);
    EXPECT_EQ(Contents(), L"dog|eel|owl rock") << "the frog fits both and goes nowhere";
}

TEST_F(BucketListTest, SelectAllRefillsEveryBucketIncludedItemsFirst)
{
    MakeList(0, 0);
    Fill();
    YDKPtr<YOSList> pool;
    // A total of zero is refused, although the sharing test shows that a category capacity of 0
    // still gives each bucket a share of 1.
    EXPECT_FALSE(m_list->SelectAll(YIC_ITEM_MODE_TEXT, &pool)) << "no places at all";
    EXPECT_TRUE(pool.IsNull());

    MakeList(5, 1);
    Fill();
    // 5 over three buckets is 2, 2, 1, and the distractor makes 6 places. With the cod excluded,
    // water can fill just one of its two, which leaves a pool of 5.
    EXPECT_EQ(Capacities(), (std::vector<uint32_t>{2, 2, 1, 1}));
    Item(L"fox")->SetInclusion(YIC_INCLUSION_INCLUDE);
    Item(L"cod")->SetInclusion(YIC_INCLUSION_EXCLUDE);
    for (int round = 0; round < 5; ++round)
    {
        ASSERT_TRUE(m_list->SelectAll(YIC_ITEM_MODE_TEXT, &pool));
        // The pool follows the bucket order: positions 0 and 1 are land, 2 is water, 3 is air and
        // 4 the distractor.
        const std::vector<YICActivityItem*> picked = ElementsOf<YICActivityItem>(pool);
        ASSERT_EQ(picked.size(), 5u) << "the water bucket has one item it may take";
        EXPECT_EQ(picked[0]->GetKey(), L"fox") << "an INCLUDE item comes first, every time";
        EXPECT_EQ(picked[2]->GetKey(), L"eel") << "the EXCLUDE item stays out";
        YDKPtr<YICActivityBucket> last;
        ASSERT_TRUE(picked[4]->GetBucket(&last));
        EXPECT_EQ(last.Get(), Buckets().back()) << "the distractors last";
        uint32_t selected = 0;
        for (YICActivityBucket* bucket : Buckets())
            selected += bucket->GetNumSelected();
        EXPECT_EQ(selected, 5u) << "the earlier pool was cleared";
    }

    // Prepared for image mode: only pictures are left, and the capacities
    // drop to what they can fill.
    EXPECT_TRUE(m_list->HasImageItems());
    m_list->PrepareForMode();
    EXPECT_EQ(Contents(), L"dog cow|eel|owl bee|cat cat cat");
    // Water drops from 2 to 1 because the cod has no picture. Land still fills its 2 with dog and
    // cow, and air stays at 1 although it has two pictures: preparing does not raise a capacity.
    EXPECT_EQ(Capacities(), (std::vector<uint32_t>{2, 1, 1, 1}));
    // Clearing through the list takes the places away as well as the selection.
    m_list->ClearAllSelections();
    EXPECT_EQ(Capacities(), (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST_F(BucketListTest, ASavedPoolIsRestoredWithWhatCanStillBeFound)
{
    MakeList(4, 1);
    Fill();
    YDKPtr<YOSList> pool;
    // The three reference lists are the INCLUDE items, the EXCLUDE items and the saved pool. The
    // first two only change settings: the eel becomes EXCLUDE here and is not selected.
    const bool all = m_list->LoadSelection(YIC_ITEM_MODE_TEXT, References({{L"dog", L""}, {L"gnu", L""}}),
                                           References({{L"eel", L"eel-1"}, {L"yak", L""}}),
                                           References({{L"dog", L"dog-1"},
                                                       {L"ant", L""},
                                                       {L"owl", L""},
                                                       {L"cat", L"cat-2"},
                                                       {L"emu", L"emu-1"}}),
                                           &pool) != 0;
    EXPECT_FALSE(all) << "the emu is gone";
    EXPECT_EQ(KeysOf(pool), L"dog ant owl cat");
    // The capacities are rebuilt from the items found, not kept from the 2, 1, 1 and 1 that the
    // list was made with: water has no saved item and ends at 0.
    EXPECT_EQ(Capacities(), (std::vector<uint32_t>{2, 0, 1, 1})) << "each bucket holds its saved items";
    EXPECT_EQ(Item(L"dog")->GetInclusion(), YIC_INCLUSION_INCLUDE);
    EXPECT_EQ(Item(L"eel")->GetInclusion(), YIC_INCLUSION_EXCLUDE);
    EXPECT_EQ(Logged(L"2 Failure to select item: Activity item not found [emu:emu-1]\n"), 1u);
    EXPECT_EQ(Logged(L"2 Failure to set include/exclude: Activity bucket not found for item [gnu:]\n"), 1u);
    EXPECT_EQ(Logged(L"Failure to set include/exclude: Activity bucket not found for item [yak:]\n"), 1u);

    // Everything found: true; references that are no boxes are skipped.
    const YDKPtr<YOSArray> selected = References({{L"cow", L""}});
    YDKPtr<YOSString> stray;
    g_oObjectFactory->CreateString(L"not a reference", &stray);
    selected->Add(stray.Get());
    EXPECT_TRUE(m_list->LoadSelection(YIC_ITEM_MODE_TEXT, nullptr, nullptr, selected, &pool));
    EXPECT_EQ(KeysOf(pool), L"cow");
    // The pool loaded before and its places are gone: one saved cow leaves land with 1 and the
    // other buckets with 0.
    EXPECT_EQ(Capacities(), (std::vector<uint32_t>{1, 0, 0, 0}));
}

TEST_F(BucketListTest, InclusionChangesAreCheckedInEveryBucketBeforeAnyChanges)
{
    MakeList(4, 1);
    Fill();
    YDKPtr<YOSList> pool;
    ASSERT_TRUE(m_list->SelectAll(YIC_ITEM_MODE_TEXT, &pool));
    const std::vector<YICActivityItem*> land = {Item(L"dog"), Item(L"cow"), Item(L"ant"), Item(L"fox")};
    YICActivityItem* eel = Item(L"eel");
    YICActivityItem* cod = Item(L"cod");
    const std::wstring before = KeysOf(pool);

    // Excluding every water item leaves nothing to replace them: refused,
    // and the land item asked for with them is not changed either.
    YDKPtr<YOSList> added;
    YDKPtr<YOSList> removed;
    // Land alone could do this: without the dog, three items remain for its 2 places. Water has 1
    // place and no item left for it, and that one refusal stops the whole request.
    EXPECT_FALSE(m_list->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({land[0], eel, cod}), YIC_INCLUSION_EXCLUDE,
                                             &added, &removed));
    EXPECT_TRUE(added.IsNull() && removed.IsNull());
    for (YICActivityItem* item : {land[0], eel, cod})
        EXPECT_EQ(item->GetInclusion(), YIC_INCLUSION_EITHER);

    // Items that already have the setting are no change at all.
    EXPECT_TRUE(m_list->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf(land), YIC_INCLUSION_EITHER, &added, &removed));
    // A refusal leaves the out pointers null; a request without effect succeeds and gives two
    // empty lists.
    EXPECT_EQ(added->GetCount() + removed->GetCount(), 0u);
    EXPECT_FALSE(m_list->SetInclusionSetting(YIC_ITEM_MODE_TEXT, nullptr, YIC_INCLUSION_EITHER, &added, &removed));

    // Including the two land items outside the pool, and the one water item
    // outside it: each bucket swaps, the buckets in the order named.
    std::vector<YICActivityItem*> outside;
    for (YICActivityItem* item : land)
        if (!item->IsSelected())
            outside.push_back(item);
    // Land fills 2 places from four items, so two are outside. Water fills 1 from two, so one of
    // eel and cod is outside too.
    ASSERT_EQ(outside.size(), 2u);
    YICActivityItem* water = eel->IsSelected() ? cod : eel;
    ASSERT_TRUE(m_list->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({water, outside[0], outside[1]}),
                                            YIC_INCLUSION_INCLUDE, &added, &removed));
    // Water is named first, so its newcomer leads although land is the first bucket. The buckets
    // are full, so each newcomer pushes one item out: two from land and one from water.
    EXPECT_EQ(ElementsOf<YICActivityItem>(added), (std::vector<YICActivityItem*>{water, outside[0], outside[1]}));
    EXPECT_EQ(removed->GetCount(), 3u);
    EXPECT_TRUE(water->IsSelected() && outside[0]->IsSelected() && outside[1]->IsSelected());
    EXPECT_EQ(Buckets()[0]->GetNumSelected(), 2u);
    EXPECT_EQ(Buckets()[1]->GetNumSelected(), 1u);
}

TEST_F(BucketListTest, ReplacementsComeFromOneBucketOrNotAtAll)
{
    MakeList(4, 1);
    Fill();
    YDKPtr<YOSList> pool;
    ASSERT_TRUE(m_list->SelectAll(YIC_ITEM_MODE_TEXT, &pool));
    YICActivityBucket* land = Buckets()[0];
    YICActivityBucket* water = Buckets()[1];
    std::vector<YICActivityItem*> landPool;
    for (YICActivityItem* item : ElementsOf<YICActivityItem>(pool))
    {
        YDKPtr<YICActivityBucket> bucket;
        item->GetBucket(&bucket);
        if (bucket.Get() == land)
            landPool.push_back(item);
    }
    ASSERT_EQ(landPool.size(), 2u);
    YDKPtr<YOSList> fresh;

    // Three new land items from a bucket with two left: nothing changes.
    EXPECT_FALSE(m_list->ReplaceItems(YIC_ITEM_MODE_TEXT, land, 3, ListOf(landPool), &fresh));
    EXPECT_TRUE(fresh.IsNull());
    EXPECT_EQ(land->GetCapacity(), 2u);
    EXPECT_EQ(land->GetNumSelected(), 2u);
    EXPECT_TRUE(landPool[0]->IsSelected() && landPool[1]->IsSelected());
    EXPECT_FALSE(m_list->ReplaceItems(YIC_ITEM_MODE_TEXT, land, 0, ListOf(landPool), &fresh));
    EXPECT_FALSE(m_list->ReplaceItems(YIC_ITEM_MODE_TEXT, land, 1, nullptr, &fresh));
    EXPECT_FALSE(m_list->ReplaceItems(YIC_ITEM_MODE_TEXT, land, 1, ListOf(landPool), nullptr));

    // Two for two: the new ones take the places, the old ones leave, an
    // INCLUDE item among them becoming EITHER.
    landPool[1]->SetInclusion(YIC_INCLUSION_INCLUDE);
    ASSERT_TRUE(m_list->ReplaceItems(YIC_ITEM_MODE_TEXT, land, 2, ListOf(landPool), &fresh));
    ASSERT_EQ(fresh->GetCount(), 2u);
    for (YICActivityItem* item : ElementsOf<YICActivityItem>(fresh))
        EXPECT_TRUE(item->IsSelected() && item != landPool[0] && item != landPool[1]);
    EXPECT_FALSE(landPool[0]->IsSelected() || landPool[1]->IsSelected());
    EXPECT_EQ(landPool[1]->GetInclusion(), YIC_INCLUSION_EITHER);
    // Two places go with the old items and two come with the new ones: 2 - 2 + 2 = 2.
    EXPECT_EQ(land->GetCapacity(), 2u);

    // No bucket: the items only leave, and their buckets lose the places.
    YICActivityItem* inWater = Item(L"eel")->IsSelected() ? Item(L"eel") : Item(L"cod");
    ASSERT_TRUE(m_list->ReplaceItems(YIC_ITEM_MODE_TEXT, nullptr, 1, ListOf({inWater}), &fresh));
    // The count of 1 passed above has no effect without a bucket: the list comes back empty, not
    // null.
    EXPECT_EQ(fresh->GetCount(), 0u);
    EXPECT_FALSE(inWater->IsSelected());
    EXPECT_EQ(water->GetCapacity(), 0u);

    // A bucket without places loses none and says so.
    m_log.Clear();
    // The item is counted although it had already left the pool. The capacity is unsigned and
    // stops at 0 instead of wrapping round to a huge number.
    EXPECT_EQ(m_list->UnSelect(ListOf({inWater}), false), 1u);
    EXPECT_EQ(water->GetCapacity(), 0u);
    EXPECT_EQ(Logged(L"2 Bucket capacity would be negative\n"), 1u);
    EXPECT_EQ(m_list->UnSelect(nullptr, false), 0u);
}

// Buckets hold their items and items their buckets: releasing the list
// frees both (the asset base's count, checked at tear-down, and LSan).
TEST_F(BucketListTest, ReleasingTheListFreesBucketsAndItems)
{
    MakeList(3, 1);
    Fill();
    YDKPtr<YOSList> pool;
    ASSERT_TRUE(m_list->SelectAll(YIC_ITEM_MODE_TEXT, &pool));
    // The pool refers to the picked items as well, so it has to go first if the counts below are
    // to tell about the list alone.
    pool.Release();
    m_assets->Retain();
    EXPECT_GT(m_assets->Release(), 1) << "the items hold it";
    yoreltest::ExpectInterfaceContract(m_list.Get(), {});
    m_list.Release();
    m_assets->Retain();
    EXPECT_EQ(m_assets->Release(), 1);
}
} // namespace
} // namespace wizardtest
