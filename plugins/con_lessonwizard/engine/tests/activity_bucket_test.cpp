// Buckets and items over pictures from a table: the choice pool's rules
// (INCLUDE first, EXCLUDE never, the rest drawn with the run's generator),
// inclusion changes and their limits, finding items by reference, names and
// filters, preparing for a mode, the handles' sequence checks, and a seeded
// run's picks.
#include <algorithm>
#include <cstdlib>
#include <map>

#include "EngineTestSupport.h"
#include "LogRingReader.h"
#include "YDKObject.h"
#include "YICActivityBucket.h"
#include "YorelTestSupport.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"

namespace wizardtest
{
namespace
{
// Exercises single buckets directly, without a bucket list around them. Bucket makes one with a
// generator of its own and Add fills it from the picture table; a test then sets the capacity,
// calls SelectItems and compares the picks, the selection flags and the number of draws. A bucket
// and its items hold each other, so the fixture stores each bucket and breaks the cycle at
// tear-down; until then the raw pointers from the helpers stay good, unless the bucket drops the
// item. The handle tests add a sequence object whose number the test moves by hand.
class BucketTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The cat has three pictures, dog, cow and owl one each. Other keys used below, such as
        // fish and ant, have none and give text-only items.
        m_assets.Attach(new FakeAssetBase(m_factory.Get(), {{L"cat", 3}, {L"dog", 1}, {L"cow", 1}, {L"owl", 1}}));
        m_habitat = m_maker->Attribute(L"habitat");
        m_legs = m_maker->Attribute(L"legs");
    }
    void TearDown() override
    {
        // Items hold their bucket: the bucket list breaks that first.
        for (const YDKPtr<YICActivityBucket>& bucket : m_buckets)
            bucket->ClearItems();
        // With the items gone nothing points back at the buckets, so dropping these references
        // frees them, and with them their hold on the asset base, before the fixture lets go of
        // it.
        m_buckets.clear();
        m_assets.Release();
        m_habitat.Release();
        m_legs.Release();
        EngineTest::TearDown();
    }

    YDKPtr<YICActivityBucketFilter> Filter(YICItem* attribute, const wchar_t* value, bool isNot = false)
    {
        YDKPtr<YICActivityBucketFilter> filter;
        filter.Attach(new YICActivityBucketFilter(attribute, m_maker->Value(value), isNot));
        return filter;
    }
    YICActivityBucket* Bucket(const std::vector<YDKPtr<YICActivityBucketFilter>>& filters = {}, uint32_t seed = 7)
    {
        // Without filters the bucket gets a null list, not an empty one. Such a bucket matches
        // whatever values it is given and prints as Distractor.
        YDKPtr<YOSList> list;
        if (!filters.empty())
        {
            g_oObjectFactory->CreateList(&list);
            for (const YDKPtr<YICActivityBucketFilter>& filter : filters)
                list->AddTail(filter.Get());
        }
        YDKPtr<YICRandom> random;
        random.Attach(new YICRandom(seed));
        // Each bucket has its own generator, and m_random follows the latest one: a draw count
        // read after a second call to Bucket says nothing about the first bucket.
        m_random = random;
        YDKPtr<YICActivityBucket> bucket;
        bucket.Attach(new YICActivityBucket(L"en_us", list.Get(), m_assets.Get(), random.Get()));
        // The fixture keeps a reference, which is what makes the bare pointer returned here usable
        // after the local lets go.
        m_buckets.push_back(bucket);
        return bucket.Get();
    }
    // attribute key to value keys
    YDKPtr<YOSMap> Values(const std::map<std::wstring, std::vector<std::wstring>>& values)
    {
        YDKPtr<YOSMap> map;
        g_oObjectFactory->CreateMap(&map);
        for (const auto& entry : values)
        {
            std::vector<YDKPtr<YICItem>> items;
            for (const std::wstring& key : entry.second)
                items.push_back(m_maker->Value(key));
            YDKPtr<YDKObject<unsigned int>> id;
            // The map is keyed by the attribute's boxed ID, not by its key text, and holds a list
            // of value items even for a single value.
            id.Attach(new YDKObject<unsigned int>(unsigned(m_maker->Attribute(entry.first)->GetID())));
            map->SetAt(id.Get(), m_maker->List(items).Get());
        }
        return map;
    }
    // Adds an item per key, all with the same values.
    void Add(YICActivityBucket* bucket, const std::vector<std::wstring>& keys,
             const std::map<std::wstring, std::vector<std::wstring>>& values = {})
    {
        const YDKPtr<YOSMap> map = Values(values);
        // The items get these two attributes whatever values are passed, which lets a test give a
        // value of an attribute that was not chosen.
        const YDKPtr<YOSList> attributes = m_maker->List({m_habitat, m_legs});
        for (const std::wstring& key : keys)
            ASSERT_TRUE(bucket->AddItem(m_maker->Entity(key), map.Get(), attributes.Get()));
    }
    // The bucket's items and members in list order.
    static std::vector<YICActivityItem*> Items(YICActivityBucket* bucket)
    {
        YDKPtr<YOSList> items;
        // A group is given as its members, so the cat makes three entries here. The assertion is
        // an EXPECT because a fatal one can only stand in a function returning void.
        EXPECT_TRUE(bucket->GetItems(YIC_ITEM_MODE_TEXT, &items, YIC_INCLUSION_ANY));
        return ElementsOf<YICActivityItem>(items);
    }
    static YICActivityItem* Item(YICActivityBucket* bucket, const std::wstring& key)
    {
        // For a key with several pictures this gives the first member, not the group; the tests
        // reach the group through FindItem with a reference.
        for (YICActivityItem* item : Items(bucket))
            if (item->GetKey() == key.c_str())
                return item;
        ADD_FAILURE() << "no item " << std::string(key.begin(), key.end());
        return nullptr;
    }
    static std::wstring Named(YOSList* items)
    {
        std::wstring names;
        for (YICActivityItem* item : ElementsOf<YICActivityItem>(items))
            names += (names.empty() ? L"" : L" ") + std::wstring(item->GetKey().GetBuffer());
        return names;
    }
    static std::wstring Selected(YICActivityBucket* bucket)
    {
        std::wstring names;
        for (YICActivityItem* item : Items(bucket))
            if (item->IsSelected())
                names += (names.empty() ? L"" : L" ") + std::wstring(item->GetKey().GetBuffer());
        return names;
    }
    static std::wstring Text(YOSString* text) { return text != nullptr ? text->GetBuffer() : L"<none>"; }

    YDKPtr<FakeAssetBase> m_assets;
    YDKPtr<YICItem> m_habitat;
    YDKPtr<YICItem> m_legs;
    YDKPtr<YICRandom> m_random;
    std::vector<YDKPtr<YICActivityBucket>> m_buckets;
    FakeSequence m_sequence;
};

TEST_F(BucketTest, TheIncludedComeFirstInListOrderAndTheRestIsDrawn)
{
    YICActivityBucket* bucket = Bucket();
    Add(bucket, {L"a", L"b", L"c", L"d", L"e", L"f", L"g"});
    Item(bucket, L"b")->SetInclusion(YIC_INCLUSION_INCLUDE);
    Item(bucket, L"e")->SetInclusion(YIC_INCLUSION_INCLUDE);
    // The two INCLUDE items take two of the three places. One is left for a, c, d, f and g, and
    // only that one needs a draw.
    bucket->SetCapacity(3);
    YDKPtr<YOSList> picked;
    ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
    ASSERT_EQ(picked->GetCount(), 3u);
    const std::vector<YICActivityItem*> chosen = ElementsOf<YICActivityItem>(picked);
    EXPECT_EQ(chosen[0]->GetKey(), L"b");
    EXPECT_EQ(chosen[1]->GetKey(), L"e");
    EXPECT_EQ(chosen[2]->GetInclusion(), YIC_INCLUSION_EITHER);
    EXPECT_EQ(m_random->GetDrawCount(), 1u) << "one place left, five candidates";
    EXPECT_EQ(bucket->GetNumSelected(), 3u);
    // Selecting again keeps the pool: it is full.
    ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
    // The list holds only what this call added, so a full bucket gives an empty list while its
    // three items stay selected.
    EXPECT_EQ(picked->GetCount(), 0u);

    // One place: the first INCLUDE item only, and nothing drawn.
    bucket->ClearSelection();
    // Two INCLUDE items compete for one place. List order decides, so e stays out in spite of its
    // setting.
    bucket->SetCapacity(1);
    // The count runs on over the generator's life, so the check compares it with the value just
    // before the selection.
    const uint64_t draws = m_random->GetDrawCount();
    ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
    EXPECT_EQ(Named(picked), L"b");
    EXPECT_EQ(Selected(bucket), L"b");
    EXPECT_EQ(m_random->GetDrawCount(), draws);

    YDKPtr<YOSList> none;
    // Only the text and image modes are accepted; 0 and 3 are refused and leave the pointer null.
    EXPECT_FALSE(bucket->SelectItems(0, &none));
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(bucket->SelectItems(3, &none));
}

TEST_F(BucketTest, CandidatesNoMoreThanThePlacesAreTakenInListOrderWithoutADraw)
{
    // Seven places for five items is no failure: the two extra places simply stay empty.
    const std::vector<std::pair<uint32_t, std::wstring>> cases = {{5, L"a b c d e"}, {7, L"a b c d e"}};
    for (const auto& c : cases)
    {
        YICActivityBucket* bucket = Bucket();
        Add(bucket, {L"a", L"b", L"c", L"d", L"e"});
        bucket->SetCapacity(c.first);
        YDKPtr<YOSList> picked;
        ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
        EXPECT_EQ(Named(picked), c.second) << c.first;
        EXPECT_EQ(m_random->GetDrawCount(), 0u) << c.first;
    }
    // Four places of five: never more draws than candidates, and the pool
    // is full whatever the draws hit.
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        YICActivityBucket* bucket = Bucket({}, seed);
        Add(bucket, {L"a", L"b", L"c", L"d", L"e"});
        bucket->SetCapacity(4);
        YDKPtr<YOSList> picked;
        ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
        EXPECT_EQ(picked->GetCount(), 4u) << seed;
        // A method that drew again after hitting an item already taken would often need more than
        // 5 draws for four of five; twenty seeds give that a good chance to show.
        EXPECT_LE(m_random->GetDrawCount(), 5u) << seed;
    }
}

TEST_F(BucketTest, ImageModeTakesOnlyPicturesAndExcludedItemsNeverComeIn)
{
    YICActivityBucket* bucket = Bucket();
    Add(bucket, {L"dog", L"fish", L"cow", L"ant"});
    bucket->SetCapacity(3);
    YDKPtr<YOSList> picked;
    // Fish and ant have no picture, so two candidates remain for three places and both are taken
    // without a draw.
    ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_IMAGE, &picked));
    EXPECT_EQ(Named(picked), L"dog cow");
    EXPECT_EQ(m_random->GetDrawCount(), 0u);

    bucket->ClearSelection();
    Item(bucket, L"dog")->SetInclusion(YIC_INCLUSION_EXCLUDE);
    ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
    // With the dog excluded, three items are left for the three places, so the result is simply
    // the list order.
    EXPECT_EQ(Named(picked), L"fish cow ant");

    // Excluding a selected item takes it out and draws its replacement.
    bucket->ClearSelection();
    // With the dog back at EITHER there are four candidates for three places. One item stays
    // outside, and it is the only possible replacement in the exclusion below.
    Item(bucket, L"dog")->SetInclusion(YIC_INCLUSION_EITHER);
    bucket->SetCapacity(3);
    ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
    const std::vector<YICActivityItem*> chosen = ElementsOf<YICActivityItem>(picked);
    ASSERT_EQ(chosen.size(), 3u);
    YICActivityItem* leaving = chosen[1];
    YICActivityItem* left = nullptr;
    for (YICActivityItem* item : Items(bucket))
        if (!item->IsSelected())
            left = item;
    ASSERT_NE(left, nullptr);
    YDKPtr<YOSList> added;
    YDKPtr<YOSList> removed;
    ASSERT_TRUE(bucket->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({leaving}), YIC_INCLUSION_EXCLUDE, &added,
                                            &removed));
    EXPECT_EQ(ElementsOf<YICActivityItem>(removed), std::vector<YICActivityItem*>{leaving});
    EXPECT_EQ(ElementsOf<YICActivityItem>(added), std::vector<YICActivityItem*>{left});
    EXPECT_FALSE(leaving->IsSelected());
    EXPECT_EQ(leaving->GetInclusion(), YIC_INCLUSION_EXCLUDE);
    EXPECT_EQ(bucket->GetNumSelected(), 3u);
    EXPECT_EQ(Logged(L"Set EXCLUDE\n"), 1u);
    // Nothing is left to replace another.
    EXPECT_FALSE(bucket->CanSetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({left}), YIC_INCLUSION_EXCLUDE));
}

TEST_F(BucketTest, IncludingIntoAFullBucketTakesTheFirstOthersOut)
{
    YICActivityBucket* bucket = Bucket();
    Add(bucket, {L"a", L"b", L"c", L"d", L"e"});
    bucket->SetCapacity(3);
    YDKPtr<YOSList> picked;
    ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
    std::vector<YICActivityItem*> before;
    std::vector<YICActivityItem*> outside;
    // Items come in list order and both vectors keep it, so before[0] and before[1] are the first
    // two selected, the ones expected to leave.
    for (YICActivityItem* item : Items(bucket))
        (item->IsSelected() ? before : outside).push_back(item);
    ASSERT_EQ(outside.size(), 2u);
    YDKPtr<YOSList> added;
    YDKPtr<YOSList> removed;
    ASSERT_TRUE(bucket->CanSetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf(outside), YIC_INCLUSION_INCLUDE));
    ASSERT_TRUE(bucket->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf(outside), YIC_INCLUSION_INCLUDE, &added,
                                            &removed));
    EXPECT_EQ(ElementsOf<YICActivityItem>(added), outside);
    // The bucket is full at 3, so two newcomers need two others to go. The third stays, and the
    // capacity does not grow to make room.
    EXPECT_EQ(ElementsOf<YICActivityItem>(removed), (std::vector<YICActivityItem*>{before[0], before[1]}));
    EXPECT_TRUE(outside[0]->IsSelected() && outside[1]->IsSelected() && before[2]->IsSelected());
    EXPECT_FALSE(before[0]->IsSelected() || before[1]->IsSelected());
    EXPECT_EQ(bucket->GetCapacity(), 3u);
    EXPECT_EQ(Logged(L"Adding following items to pool:\n"), 1u);
    EXPECT_EQ(Logged(L"[Inclusion=EITHER] [Selected=FALSE]"), 4u)
        << "the newcomers, printed before they join, and the two that left";

    // Back to EITHER: the selection stays.
    ASSERT_TRUE(bucket->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf(outside), YIC_INCLUSION_EITHER, &added,
                                            &removed));
    // Going back to EITHER moves no item, and the pointers end up null rather than holding empty
    // lists, so a caller must check them before reading a count.
    EXPECT_TRUE(added.IsNull() && removed.IsNull());
    EXPECT_TRUE(outside[0]->IsSelected() && outside[0]->GetInclusion() == YIC_INCLUSION_EITHER);
    EXPECT_FALSE(bucket->SetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf(outside), 4, &added, &removed));

    // Taking items out of the pool: the first selected that are not
    // INCLUDE, in list order.
    bucket->ClearSelection();
    // SetSelected takes no notice of the capacity: five items are now selected in a bucket of
    // three places, which gives the clearing below enough to choose from.
    for (YICActivityItem* item : Items(bucket))
        item->SetSelected(1);
    Items(bucket)[0]->SetInclusion(YIC_INCLUSION_INCLUDE);
    YDKPtr<YOSList> taken;
    g_oObjectFactory->CreateList(&taken);
    EXPECT_EQ(bucket->ClearSelectedNotIncluded(0, taken.Get()), 0u);
    // The first item, a, is INCLUDE and is passed over, so the two taken out are b and c.
    EXPECT_EQ(bucket->ClearSelectedNotIncluded(2, taken.Get()), 2u);
    EXPECT_EQ(Named(taken), L"b c");
}

TEST_F(BucketTest, InclusionChangesStayWithinWhatTheBucketCanHold)
{
    YICActivityBucket* bucket = Bucket();
    Add(bucket, {L"a", L"b", L"c", L"d"});
    bucket->SetCapacity(2);
    YDKPtr<YOSList> picked;
    ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
    const std::vector<YICActivityItem*> all = Items(bucket);
    struct Row
    {
        const char* what;
        std::vector<YICActivityItem*> items;
        int32_t setting;
        bool allowed;
    };
    // Four items and 2 places give the limits: at most 2 can be INCLUDE, and at most 4 - 2 = 2 can
    // be EXCLUDE, or a place would stay empty. The rows share one bucket, so asking must not
    // change it.
    const std::vector<Row> rows = {
        {"two to include in two places", {all[0], all[1]}, YIC_INCLUSION_INCLUDE, true},
        {"three to include in two places", {all[0], all[1], all[2]}, YIC_INCLUSION_INCLUDE, false},
        {"two to exclude with two left to replace them", {all[0], all[1]}, YIC_INCLUSION_EXCLUDE, true},
        {"three to exclude with two left", {all[0], all[1], all[2]}, YIC_INCLUSION_EXCLUDE, false},
        {"any number back to either", all, YIC_INCLUSION_EITHER, true},
        {"no setting", {all[0]}, 0, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(bucket->CanSetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf(row.items), row.setting) != 0,
                  row.allowed)
            << row.what;
    EXPECT_FALSE(bucket->CanSetInclusionSetting(YIC_ITEM_MODE_TEXT, nullptr, YIC_INCLUSION_EITHER));
    // Settings already made count as well: d together with a and b makes three INCLUDE items for
    // two places.
    all[3]->SetInclusion(YIC_INCLUSION_INCLUDE);
    EXPECT_FALSE(bucket->CanSetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({all[0], all[1]}), YIC_INCLUSION_INCLUDE));
    // With d already EXCLUDE, taking a and b too would leave only c for two places.
    all[3]->SetInclusion(YIC_INCLUSION_EXCLUDE);
    EXPECT_FALSE(bucket->CanSetInclusionSetting(YIC_ITEM_MODE_TEXT, ListOf({all[0], all[1]}), YIC_INCLUSION_EXCLUDE));

    // The item's own setting: outside 1 to 3 refused, the same one accepted.
    for (const int32_t refused : {0, 4, -1})
    {
        EXPECT_FALSE(all[0]->SetInclusion(refused)) << refused;
        EXPECT_EQ(all[0]->GetInclusion(), YIC_INCLUSION_EITHER);
    }
    EXPECT_TRUE(all[0]->SetInclusion(YIC_INCLUSION_EITHER));
}

TEST_F(BucketTest, ReferencesFindTheEntitysItemOrTheMemberWithThePicture)
{
    YICActivityBucket* bucket = Bucket();
    Add(bucket, {L"cat", L"dog", L"fish"});
    YDKPtr<YICActivityItem> found;
    // The second part of a reference names a picture. Left empty, it finds the entity's own item,
    // which for the cat is the group; with cat-2 it finds the member holding that picture.
    ASSERT_TRUE(bucket->FindItem(Reference(L"cat", L""), &found));
    EXPECT_EQ(found->GetType(), YIC_ITEM_KIND_GROUP);
    ASSERT_TRUE(bucket->FindItem(Reference(L"cat", L"cat-2"), &found));
    YDKPtr<YOSString> signature;
    ASSERT_TRUE(found->GetSignature(&signature));
    EXPECT_EQ(Text(signature), L"cat-2");
    EXPECT_EQ(found->GetType(), YIC_ITEM_KIND_INDIVIDUAL);
    ASSERT_TRUE(bucket->FindItem(Reference(L"dog", L"dog-1"), &found));
    EXPECT_EQ(found->GetKey(), L"dog");
    ASSERT_TRUE(bucket->FindItem(Reference(L"fish", L""), &found));
    EXPECT_FALSE(found->HasImage());
    // Near misses: a picture the dog does not have, an entity not in the bucket, a picture for a
    // text-only item, and a key that differs only in case.
    for (const YIC_ACTIVITY_ITEM_DTO& missing :
         {Reference(L"dog", L"dog-2"), Reference(L"cow", L""), Reference(L"fish", L"fish-1"), Reference(L"Dog", L"")})
    {
        EXPECT_FALSE(bucket->FindItem(missing, &found));
        // In the first round the pointer still held the fish from above. A failed search has to
        // end with null, or a caller could go on with the item found before.
        EXPECT_TRUE(found.IsNull());
    }

    // Each item found gets a place of its own.
    ASSERT_TRUE(bucket->SelectItem(Reference(L"dog", L""), &found));
    ASSERT_TRUE(bucket->SelectItem(Reference(L"cat", L"cat-3"), nullptr));
    EXPECT_FALSE(bucket->SelectItem(Reference(L"cow", L""), nullptr));
    // No capacity was set in this test: each item found by SelectItem brings one place and the
    // cow, which is not found, brings none, so 0 + 1 + 1 = 2.
    EXPECT_EQ(bucket->GetCapacity(), 2u);
    EXPECT_EQ(bucket->GetNumSelected(), 2u);
    EXPECT_TRUE(bucket->SetItemInclusionSetting(YIC_INCLUSION_EXCLUDE, Reference(L"cat", L"cat-1")));
    EXPECT_FALSE(bucket->SetItemInclusionSetting(YIC_INCLUSION_EXCLUDE, Reference(L"cow", L"")));
    // The setting went to the one member named, cat-1, and not to its two siblings.
    EXPECT_EQ(bucket->GetNumWithInclusion(YIC_INCLUSION_EXCLUDE), 1u);
}

// Three pictures make a group of three members, each with its picture; one
// makes an individual item; none a text-only item. The search runs once.
TEST_F(BucketTest, PicturesMakeGroupsIndividualsAndTextOnlyItems)
{
    YICActivityBucket* bucket = Bucket();
    Add(bucket, {L"cat", L"dog", L"fish"});
    YDKPtr<YICActivityItem> cat;
    ASSERT_TRUE(bucket->FindItem(Reference(L"cat", L""), &cat));
    // The group reports no picture of its own; its three members have them.
    EXPECT_FALSE(cat->HasImage());
    YDKPtr<YOSList> members;
    ASSERT_TRUE(cat->GetGroupItems(&members));
    ASSERT_EQ(members->GetCount(), 3u);
    for (YICActivityItem* member : ElementsOf<YICActivityItem>(members))
    {
        EXPECT_TRUE(member->HasImage());
        YDKPtr<YICActivityBucket> owner;
        ASSERT_TRUE(member->GetBucket(&owner));
        EXPECT_EQ(owner.Get(), bucket);
    }
    members->RemoveAll();
    ASSERT_TRUE(cat->GetGroupItems(&members));
    EXPECT_EQ(members->GetCount(), 3u) << "a copy was handed out";
    YDKPtr<YICActivityItem> dog;
    ASSERT_TRUE(bucket->FindItem(Reference(L"dog", L""), &dog));
    // An individual item has no members, so the call fails and the pointer, which held the cat's
    // list until now, ends up null.
    EXPECT_FALSE(dog->GetGroupItems(&members));
    EXPECT_TRUE(members.IsNull());
    EXPECT_TRUE(dog->HasImage());
    EXPECT_EQ(dog->GetIds().entityID, m_maker->Entity(L"dog")->GetID());
    EXPECT_NE(dog->GetIds().imageID, 0);
    YDKPtr<YICActivityItem> fish;
    ASSERT_TRUE(bucket->FindItem(Reference(L"fish", L""), &fish));
    EXPECT_EQ(fish->GetIds().imageID, 0);
    YDKPtr<YOSString> signature;
    EXPECT_FALSE(fish->GetSignature(&signature));
    // The answer is not used. The call is there because a second question must not start a second
    // search; each search leaves the entity's key in brackets among the tags counted below.
    fish->HasImage();
    EXPECT_EQ(std::count(m_assets->Tags().begin(), m_assets->Tags().end(), L"[fish]"), 1);
    EXPECT_EQ(std::count(m_assets->Tags().begin(), m_assets->Tags().end(), L"[cat]"), 1);

    // Counted by mode: the group's members always, individuals as usable.
    EXPECT_EQ(bucket->GetNumItems(YIC_ITEM_MODE_TEXT), 5u);
    EXPECT_EQ(bucket->GetNumItems(YIC_ITEM_MODE_IMAGE), 4u);
    EXPECT_EQ(bucket->GetNumItems(0), 0u);
    EXPECT_EQ(bucket->GetNumEligibleWithInclusion(YIC_ITEM_MODE_IMAGE, YIC_INCLUSION_EITHER), 4u);
    EXPECT_EQ(bucket->GetNumEligibleWithInclusion(YIC_ITEM_MODE_TEXT, YIC_INCLUSION_EITHER), 5u);
    EXPECT_EQ(bucket->GetNumEligibleWithInclusion(3, YIC_INCLUSION_EITHER), 0u);
    YDKPtr<YOSList> items;
    // Unlike GetNumItems, GetItems does not filter by mode: the fish is listed here, although the
    // count for the same mode is 4.
    ASSERT_TRUE(bucket->GetItems(YIC_ITEM_MODE_IMAGE, &items, YIC_INCLUSION_ANY));
    EXPECT_EQ(Named(items), L"cat cat cat dog fish") << "the mode only has to be valid";
    EXPECT_FALSE(bucket->GetItems(YIC_ITEM_MODE_IMAGE, &items, 0));
    EXPECT_TRUE(items.IsNull());
    EXPECT_TRUE(bucket->HasImageItems());

    fish->Print();
    EXPECT_EQ(Logged(L"ActivityItem [Entity=fish] [Bucket=Invalid] [Inclusion=EITHER] [Selected=FALSE] "
                     L"[HasImage=FALSE] [Type=INDIVIDUAL]\n"),
              1u);
    cat->Print();
    // The group's own line does not match this text, as the group has no picture itself, so the
    // three lines counted are those of its members.
    EXPECT_EQ(Logged(L"[Entity=cat] [Bucket=Invalid] [Inclusion=EITHER] [Selected=FALSE] [HasImage=TRUE] "
                     L"[Type=INDIVIDUAL]"),
              3u)
        << "the members follow the group";
}

TEST_F(BucketTest, PreparingForAModeLowersTheCapacityToWhatItCanFill)
{
    struct Row
    {
        bool image;
        uint32_t capacity;
        uint32_t prepared;
        const wchar_t* items;
    };
    // Four items bring 6 places down to 4, while 3 places stay 3, because preparing does not raise
    // a capacity. In image mode fish and ant are removed, so 6 drops to 2.
    const std::vector<Row> rows = {
        {false, 6, 4, L"dog fish ant cow"},
        {false, 3, 3, L"dog fish ant cow"},
        {true, 6, 2, L"dog cow"},
    };
    for (const Row& row : rows)
    {
        // The removal message is counted per row, so the messages of earlier rows have to go
        // first.
        m_log.Clear();
        YICActivityBucket* bucket = Bucket();
        Add(bucket, {L"dog", L"fish", L"ant", L"cow"});
        bucket->SetCapacity(row.capacity);
        bucket->PrepareForMode(row.image);
        EXPECT_EQ(bucket->GetCapacity(), row.prepared) << row.capacity;
        YDKPtr<YOSList> items;
        ASSERT_TRUE(bucket->GetItems(YIC_ITEM_MODE_TEXT, &items, YIC_INCLUSION_ANY));
        EXPECT_EQ(Named(items), row.items);
        EXPECT_EQ(Logged(L"Removing text only item [Name=fish] \n"), row.image ? 1u : 0u);
    }
}

TEST_F(BucketTest, FiltersNameAndMatchTheBucket)
{
    const YDKPtr<YOSMap> landAndFour = Values({{L"habitat", {L"land", L"air"}}, {L"legs", {L"4"}}});
    struct Row
    {
        const char* what;
        YDKPtr<YICActivityBucketFilter> filter;
        YOSMap* values;
        bool matches;
    };
    // A filter matches when "the value is listed" differs from its NOT flag. An attribute without
    // values and a null map both count as not listed, so there the plain filter fails and the NOT
    // filter matches.
    const std::vector<Row> rows = {
        {"a listed value", Filter(m_habitat, L"air"), landAndFour, true},
        {"a value not listed", Filter(m_habitat, L"water"), landAndFour, false},
        {"not a listed value", Filter(m_habitat, L"land", true), landAndFour, false},
        {"not a value not listed", Filter(m_habitat, L"water", true), landAndFour, true},
        {"an attribute without values", Filter(m_maker->Attribute(L"diet"), L"meat"), landAndFour, false},
        {"not a value of an attribute without values", Filter(m_maker->Attribute(L"diet"), L"meat", true),
         landAndFour, true},
        {"no values at all", Filter(m_habitat, L"land"), nullptr, false},
        {"not a value with no values at all", Filter(m_habitat, L"land", true), nullptr, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.filter->Matches(row.values), row.matches) << row.what;

    YICActivityBucket* category = Bucket({Filter(m_habitat, L"land"), Filter(m_legs, L"2", true)});
    YICActivityBucket* distractor = Bucket({Filter(m_habitat, L"land", true), Filter(m_legs, L"4", true)});
    YICActivityBucket* none = Bucket();
    // For the category, land is listed and 2 legs is not, so both its filters match. Land and 4
    // are both listed, so both NOT filters of the distractor fail.
    EXPECT_TRUE(category->Matches(landAndFour));
    EXPECT_FALSE(distractor->Matches(landAndFour));
    EXPECT_TRUE(none->Matches(landAndFour));
    YDKPtr<YOSString> name;
    // NOT filters add nothing to the name: the category is called land, with no trace of its
    // filter on legs. Two plain filters give two parts joined by a colon, as the next check shows.
    ASSERT_TRUE(category->GetName(YIC_PROPERTY_KEY, &name));
    EXPECT_EQ(Text(name), L"land");
    ASSERT_TRUE(Bucket({Filter(m_habitat, L"land"), Filter(m_legs, L"4")})->GetName(L"en_us", &name));
    EXPECT_EQ(Text(name), L"en lands:en 4s") << "the translated plurals";
    ASSERT_TRUE(distractor->GetName(YIC_PROPERTY_KEY, &name));
    EXPECT_EQ(Text(name), L"");
    distractor->Print();
    none->Print();
    // A bucket with only NOT filters and one without filters both print as Distractor; the first
    // prints its filters as well.
    EXPECT_EQ(Logged(L"Bucket [Name=Distractor] [NumTextItems=0] [NumImageItems=0] [Capacity=0]\n"), 2u);
    EXPECT_EQ(Logged(L"BucketFilter [Attribute=legs] [Value=4] [Not=TRUE]\n"), 1u);
    YDKPtr<YOSList> filters;
    EXPECT_FALSE(none->GetFilters(&filters));
    ASSERT_TRUE(distractor->GetFilters(&filters));
    EXPECT_EQ(filters->GetCount(), 2u);

    YDKPtr<YOSList> strings;
    ASSERT_TRUE(category->GetFilterStrings(&strings));
    std::vector<std::wstring> texts;
    for (YOSString* text : ElementsOf<YOSString>(strings))
        texts.push_back(text->GetBuffer());
    // Each string holds the attribute's key, the value's key and the NOT flag, in the order the
    // filters were given.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"habitat::land::FALSE", L"legs::2::TRUE"}));
    const auto Strings = [](const std::vector<const wchar_t*>& given) {
        YDKPtr<YOSList> list;
        g_oObjectFactory->CreateList(&list);
        for (const wchar_t* text : given)
        {
            YDKPtr<YOSString> string;
            g_oObjectFactory->CreateString(text, &string);
            list->AddTail(string.Get());
        }
        return list;
    };
    // The order of the strings is free, but their number, the NOT flags and each filter have to
    // agree. Giving the habitat twice has the right count of 2 and still fails, because the filter
    // on legs is not covered.
    EXPECT_TRUE(category->MatchesFilterStrings(Strings({L"legs::2::TRUE", L"habitat::land::FALSE"})));
    EXPECT_FALSE(category->MatchesFilterStrings(Strings({L"habitat::land::FALSE"})));
    EXPECT_FALSE(category->MatchesFilterStrings(Strings({L"habitat::land::FALSE", L"habitat::land::FALSE"})));
    EXPECT_FALSE(category->MatchesFilterStrings(Strings({L"legs::2::FALSE", L"habitat::land::FALSE"})));
    EXPECT_FALSE(category->MatchesFilterStrings(nullptr));
    EXPECT_TRUE(none->MatchesFilterStrings(Strings({})));
}

// The handles refuse once the data service's number moved on, and say so
// with both numbers, as an error of their own class.
TEST_F(BucketTest, HandlesRefuseAfterARebuild)
{
    YICActivityBucket* bucket = Bucket({Filter(m_habitat, L"land")});
    Add(bucket, {L"dog", L"cow", L"fish"}, {{L"habitat", {L"land"}}});
    bucket->SetCapacity(2);
    YDKPtr<YICActivityBucketDAO> view;
    // A handle keeps the number it was made with and a pointer to the sequence object, so changing
    // m_sequence.number later makes both handles stale at once.
    view.Attach(new YICActivityBucketDAO(bucket, &m_sequence, m_sequence.number));
    YDKPtr<YICActivityItemDAO> handle;
    handle.Attach(new YICActivityItemDAO(Item(bucket, L"dog"), view.Get(), &m_sequence, m_sequence.number));
    YDKPtr<YOSList> picked;
    ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));

    EXPECT_EQ(view->GetNumSelected(), 2u);
    // Dog and cow have a picture and the fish has none: 2 items in image mode, 3 in text mode.
    EXPECT_EQ(view->GetNumItems(YIC_ITEM_MODE_IMAGE, YIC_INCLUSION_ANY), 2u);
    EXPECT_EQ(view->GetNumItems(YIC_ITEM_MODE_TEXT, YIC_INCLUSION_EITHER), 3u);
    YDKPtr<YOSString> text;
    ASSERT_TRUE(view->GetName(YIC_PROPERTY_KEY, &text));
    EXPECT_EQ(Text(text), L"land");
    YDKPtr<YOSList> strings;
    ASSERT_TRUE(view->GetFilterStrings(&strings));
    ASSERT_TRUE(handle->GetProperty(YIC_PROPERTY_KEY, &text));
    EXPECT_EQ(Text(text), L"dog");
    ASSERT_TRUE(handle->GetSignature(&text));
    EXPECT_EQ(Text(text), L"dog-1");
    EXPECT_TRUE(handle->HasImage());
    EXPECT_EQ(handle->GetInclusion(), YIC_INCLUSION_EITHER);
    EXPECT_EQ(handle->GetIds(), Item(bucket, L"dog")->GetIds());
    YDKPtr<YICActivityBucketDAO> owner;
    ASSERT_TRUE(handle->GetBucketDAO(&owner));
    EXPECT_EQ(owner.Get(), view.Get());
    YDKPtr<YOSMap> metadata;
    ASSERT_TRUE(handle->GetMetaData(&metadata));
    // Only habitat values were given, so there is one entry and none for legs, although legs is
    // among the chosen attributes.
    EXPECT_EQ(metadata->GetCount(), 1u);

    // The kit's logger again, so that the records reach the log ring.
    UseLogRing();
    // Plays the part of a rebuild: handles made with 1 now meet 2. From here to the reading of the
    // ring, each call on a handle leaves one record, so adding or removing a call changes the
    // counts expected below.
    m_sequence.number = 2;
    EXPECT_EQ(view->GetNumSelected(), 0u);
    EXPECT_EQ(view->GetNumItems(YIC_ITEM_MODE_TEXT, YIC_INCLUSION_ANY), 0u);
    // A raw pointer shows directly whether the refused call writes to its out parameter; it must
    // keep the old value.
    YOSString* untouched = text.Get();
    EXPECT_FALSE(view->GetName(YIC_PROPERTY_KEY, &untouched));
    EXPECT_EQ(untouched, text.Get());
    EXPECT_FALSE(view->GetFilterStrings(&strings));
    EXPECT_TRUE(strings.IsNull());
    EXPECT_FALSE(handle->GetProperty(YIC_PROPERTY_KEY, &text));
    EXPECT_FALSE(handle->GetSignature(&text));
    EXPECT_FALSE(handle->HasImage());
    // 0 is none of the three settings, so a refused answer cannot be mistaken for a real one.
    EXPECT_EQ(handle->GetInclusion(), 0);
    EXPECT_EQ(handle->GetIds(), YIC_ACTIVITY_ITEM_IDS());
    EXPECT_FALSE(handle->GetBucketDAO(&owner));
    EXPECT_FALSE(handle->GetMetaData(&metadata));
    YDKPtr<YGSImage> image;
    EXPECT_FALSE(handle->GetImageData(&image));
    YDKPtr<YOMObject> object;
    EXPECT_FALSE(handle->LoadImageObject(&object));
    // This asks the item itself, which still answers after the number has moved: only the handles
    // refuse.
    EXPECT_EQ(Item(bucket, L"dog")->GetInclusion(), YIC_INCLUSION_EITHER) << "the item is not touched";
    std::map<std::string, int> units;
    for (const yoreltest::RawRecord& record : yoreltest::ReadLogRing(20000).unread)
        if (record.text == "Invalid sequence number [1:2]" && record.level == YOS_LOG_ERROR &&
            record.function == "ValidSequenceNumber")
            ++units[record.file];
    // The view was called four times: for two counts, the name and the filter strings. The item
    // handle was called nine times, from GetProperty to LoadImageObject.
    EXPECT_EQ(units["YICActivityBucketDAO"], 4);
    EXPECT_EQ(units["YICActivityItemDAO"], 9);
    // A handle made without a service never acts.
    YDKPtr<YICActivityBucketDAO> orphan;
    // Its number equals the current 2, so only the null service can make it refuse: two items are
    // selected in the bucket, and it still answers 0.
    orphan.Attach(new YICActivityBucketDAO(bucket, nullptr, 2));
    EXPECT_EQ(orphan->GetNumSelected(), 0u);
}

TEST_F(BucketTest, MetadataMapsEachTopicsKeyToTheKeysOfTheValues)
{
    YICActivityBucket* bucket = Bucket();
    Add(bucket, {L"dog"}, {{L"habitat", {L"land", L"water"}}, {L"legs", {L"4"}}});
    Add(bucket, {L"fish"});
    Add(bucket, {L"owl"}, {{L"diet", {L"meat"}}});
    YDKPtr<YOSMap> metadata;
    ASSERT_TRUE(Item(bucket, L"dog")->GetMetaData(&metadata));
    std::map<std::wstring, std::wstring> entries;
    // A map's enumeration owns the copies of the keys it hands out.
    YDKPtr<YOSEnumeration> keys;
    ASSERT_TRUE(metadata->CreateEnumeration(&keys));
    while (keys->HasMore())
    {
        YOSInterface* key = nullptr;
        keys->GetNext(&key);
        YOSInterface* values = nullptr;
        ASSERT_TRUE(metadata->Lookup(static_cast<YOSObject*>(key), &values));
        std::wstring texts;
        for (YOSString* text : ElementsOf<YOSString>(static_cast<YOSList*>(values)))
            texts += (texts.empty() ? L"" : L" ") + std::wstring(text->GetBuffer());
        // The keys here are boxed strings, while the map given to the item had boxed IDs: building
        // the metadata has turned each attribute ID into the attribute's key.
        entries[YDKObject<YDKString>::FromElement(key)->GetValue().GetBuffer()] = texts;
    }
    EXPECT_EQ(entries, (std::map<std::wstring, std::wstring>{{L"habitat", L"land water"}, {L"legs", L"4"}}));
    // No values: nothing to say, and no failure.
    ASSERT_TRUE(Item(bucket, L"fish")->GetMetaData(&metadata));
    EXPECT_EQ(metadata->GetCount(), 0u);
    // Values of an attribute the activity did not choose.
    EXPECT_FALSE(Item(bucket, L"owl")->GetMetaData(&metadata));
    // The failed call still hands out a map, an empty one, and logs the ID it could not match,
    // since Add passes only habitat and legs as attributes.
    ASSERT_FALSE(metadata.IsNull());
    EXPECT_EQ(metadata->GetCount(), 0u);
    EXPECT_EQ(Logged(L"Attribute not found for ID [" + std::to_wstring(m_maker->Attribute(L"diet")->GetID()) + L"]\n"),
              1u);
    // The item keeps a copy of the values it was given.
    YDKPtr<YOSMap> values;
    ASSERT_TRUE(Item(bucket, L"dog")->GetValues(&values));
    // Emptying the map handed out does not reach the item: asking again still gives its two
    // entries, habitat and legs.
    values->RemoveAll();
    ASSERT_TRUE(Item(bucket, L"dog")->GetValues(&values));
    EXPECT_EQ(values->GetCount(), 2u);
}

// One generator per run: the same seed picks the same items, the picks are
// fair, and the process's own generator is neither drawn from nor reseeded.
TEST_F(BucketTest, ASeededRunRepeatsItsPicksAndPicksFairly)
{
    // Makes twenty selections of three from eight items on a new bucket and joins them into one
    // text, so a single different pick shows. EXPECT is used inside because ASSERT cannot stand
    // where a value is returned.
    const auto Picks = [&](uint32_t seed) {
        YICActivityBucket* bucket = Bucket({}, seed);
        Add(bucket, {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"});
        bucket->SetCapacity(3);
        std::wstring picks;
        for (int round = 0; round < 20; ++round)
        {
            // Without this the bucket would stay full after the first round, and the later rounds
            // would add nothing.
            bucket->ClearSelection();
            YDKPtr<YOSList> picked;
            EXPECT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
            picks += Named(picked) + L";";
        }
        return picks;
    };
    // The first value after srand(11) is noted and the sequence started again. If the picks drew
    // from the process's generator or reseeded it, the rand call after them would no longer be
    // expected to give that value.
    std::srand(11);
    const int expected = std::rand();
    std::srand(11);
    EXPECT_EQ(Picks(42), Picks(42));
    EXPECT_NE(Picks(42), Picks(43));
    EXPECT_EQ(std::rand(), expected);

    YICActivityBucket* bucket = Bucket({}, 2024);
    Add(bucket, {L"a", L"b", L"c", L"d", L"e"});
    bucket->SetCapacity(1);
    std::map<std::wstring, int> counts;
    const int kPicks = 10000;
    for (int i = 0; i < kPicks; ++i)
    {
        bucket->ClearSelection();
        YDKPtr<YOSList> picked;
        ASSERT_TRUE(bucket->SelectItems(YIC_ITEM_MODE_TEXT, &picked));
        ++counts[Named(picked)];
    }
    // An item that was not picked at all would have no entry, and the sum below would silently
    // miss its term, so the five must be present first.
    ASSERT_EQ(counts.size(), 5u);
    // Each item is expected 10000 / 5 = 2000 times. Counts of 2050, 1950 and three times 2000
    // would give 2500 / 2000 twice, 2.5 in total, far below the limit.
    double chiSquare = 0;
    for (const auto& count : counts)
        chiSquare += (count.second - kPicks / 5.0) * (count.second - kPicks / 5.0) / (kPicks / 5.0);
    // Four degrees of freedom at 1 %.
    EXPECT_LT(chiSquare, 13.277);
    // One place with five candidates costs one draw per pick. m_random is the generator of the
    // last bucket made, so the draws inside Picks are not in this count.
    EXPECT_EQ(m_random->GetDrawCount(), uint64_t(kPicks));

    // Unseeded runs draw from the system's entropy.
    YDKPtr<YICRandom> first;
    first.Attach(new YICRandom());
    EXPECT_LT(first->Draw(5), 5u);
    // With nothing to choose from, Draw gives 0 and does not count as a draw, which leaves only
    // Draw(5) in the count.
    EXPECT_EQ(first->Draw(0), 0u);
    EXPECT_EQ(first->GetDrawCount(), 1u);
}

TEST_F(BucketTest, EveryObjectKindKeepsTheInterfaceContract)
{
    YICActivityBucket* bucket = Bucket({Filter(m_habitat, L"land")});
    Add(bucket, {L"dog"});
    YDKPtr<YICActivityBucketDAO> view;
    view.Attach(new YICActivityBucketDAO(bucket, &m_sequence, 1));
    YDKPtr<YICActivityItemDAO> handle;
    handle.Attach(new YICActivityItemDAO(Item(bucket, L"dog"), view.Get(), &m_sequence, 1));
    yoreltest::ExpectInterfaceContract(Item(bucket, L"dog"), {IID_YICActivityItem});
    yoreltest::ExpectInterfaceContract(handle.Get(), {IID_YICActivityItemDAO});
    yoreltest::ExpectInterfaceContract(view.Get(), {IID_YICActivityBucketDAO});
    yoreltest::ExpectInterfaceContract(bucket, {});
    yoreltest::ExpectInterfaceContract(Filter(m_habitat, L"land").Get(), {});
    yoreltest::ExpectInterfaceContract(m_random.Get(), {});
}
} // namespace
} // namespace wizardtest
