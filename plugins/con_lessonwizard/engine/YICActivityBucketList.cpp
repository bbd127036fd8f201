// The bucket list of one activity.
#include "YICActivityBucketList.h"

#include <algorithm>
#include <cstdint>

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YICCollectionWalk.h"

// Sorts an activity's entities into category buckets plus one distractor bucket, and fills,
// restores or exchanges the choice pool by walking those buckets. Selection and inclusion sit on
// the items, while the number of pool places sits on the buckets, so code that takes an item out
// must also lower its bucket's capacity. Categories have to be added before entities, because
// AddItem places an entity once against the buckets present at that moment. Buckets draw from one
// shared generator, so the order in which they are visited is part of a seeded run's result.
#define YIC_LIST_LOG(level, ...) YIC_WIZARD_LOG("YICActivityBucketList", level, __VA_ARGS__)

namespace
{
// On success the caller owns the new list's reference, as Detach gives it up without releasing it.
YOSBOOL CreateOutList(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = YICNewList().Detach();
    if (*out == nullptr)
    {
        YIC_LIST_LOG(YOS_LOG_ERROR, L"Failed to create list\n");
        return 0;
    }
    return 1;
}

// Elements that are not boxed references are dropped here, so callers neither log them nor count
// them as failures.
std::vector<YIC_ACTIVITY_ITEM_DTO> ReferencesOf(YOSArray* references)
{
    std::vector<YIC_ACTIVITY_ITEM_DTO> result;
    YICForEachElement(references, [&](YOSInterface* element) {
        if (YDKObject<YIC_ACTIVITY_ITEM_DTO>* box = YDKObject<YIC_ACTIVITY_ITEM_DTO>::FromElement(element))
            result.push_back(box->GetValue());
    });
    return result;
}

void AppendAll(YOSList* from, YOSList* to)
{
    YICForEachElement(from, [&](YOSInterface* element) { to->AddTail(element); });
}
} // namespace

YICActivityBucketList::YICActivityBucketList(const wchar_t* locale, YICAssetBase* assets, uint32_t categoryCapacity,
                                             uint32_t distractorCapacity, YICRandom* random)
    : m_locale(locale), m_nCategoryCapacity(categoryCapacity), m_nDistractorCapacity(distractorCapacity),
      m_oAssets(assets), m_oRandom(random)
{
    m_oDistractor.Attach(new YICActivityBucket(m_locale.GetBuffer(), nullptr, assets, random));
    m_oDistractor->SetCapacity(distractorCapacity);
}

YICActivityBucketList::~YICActivityBucketList()
{
    // A handle can keep a bucket alive past this point; it then finds the bucket without items.
    for (const YDKPtr<YICActivityBucket>& bucket : m_buckets)
        bucket->ClearItems();
    m_oDistractor->ClearItems();
    m_oDistractor.Release();
    m_buckets.clear();
    m_oRandom.Release();
    m_oAssets.Release();
    m_locale.Clear();
}

// Categories come in the order they were added and the distractor bucket last, so lookups try the
// categories first. The pointers are not retained and hold only as long as the list keeps its
// buckets.
std::vector<YICActivityBucket*> YICActivityBucketList::AllBuckets() const
{
    std::vector<YICActivityBucket*> all;
    all.reserve(m_buckets.size() + 1);
    for (const YDKPtr<YICActivityBucket>& bucket : m_buckets)
        all.push_back(bucket.Get());
    all.push_back(m_oDistractor.Get());
    return all;
}

YOSBOOL YICActivityBucketList::AddBucket(YOSList* filters)
{
    // Null filters are reserved for the distractor bucket; a category without conditions would
    // match every entity.
    if (filters == nullptr)
        return 0;
    YDKPtr<YICActivityBucket> bucket;
    bucket.Attach(new YICActivityBucket(m_locale.GetBuffer(), filters, m_oAssets.Get(), m_oRandom.Get()));
    m_buckets.push_back(bucket);
    const uint32_t count = uint32_t(m_buckets.size());
    // Shares the category places out anew over all categories, overwriting capacities set earlier.
    // With 10 places and 3 buckets, share is 3 and more is 1, giving 4, 3 and 3. With 2 places and
    // 3 buckets the share is 0 and each bucket gets 1, so the sum may exceed the configured
    // number. The count cannot be zero, as the new bucket is already in the vector.
    const uint32_t share = m_nCategoryCapacity / count;
    const uint32_t more = m_nCategoryCapacity - share * count;
    for (uint32_t i = 0; i < count; ++i)
        m_buckets[i]->SetCapacity(share == 0 ? 1 : (i < more ? share + 1 : share));
    return 1;
}

YOSBOOL YICActivityBucketList::GetBuckets(YOSList** out)
{
    if (!CreateOutList(out))
        return 0;
    for (YICActivityBucket* bucket : AllBuckets())
        (*out)->AddTail(bucket);
    return 1;
}

int32_t YICActivityBucketList::AddItem(YICItem* entity, YOSMap* values, YOSList* attributes)
{
    if (entity == nullptr)
        return YIC_ITEM_UNUSED;
    YICActivityBucket* match = nullptr;
    for (const YDKPtr<YICActivityBucket>& bucket : m_buckets)
        if (bucket->Matches(values))
        {
            // An entity of two categories would be right in both.
            if (match != nullptr)
                return YIC_ITEM_UNUSED;
            match = bucket.Get();
        }
    // An entity that matched a category but could not be added is left unused rather than offered
    // as a distractor, since it does have a right category.
    if (match != nullptr)
        return match->AddItem(entity, values, attributes) ? YIC_ITEM_PLACED : YIC_ITEM_UNUSED;
    return m_oDistractor->AddItem(entity, values, attributes) ? YIC_ITEM_DISTRACTOR : YIC_ITEM_UNUSED;
}

YOSBOOL YICActivityBucketList::HasImageItems()
{
    for (YICActivityBucket* bucket : AllBuckets())
        if (bucket->HasImageItems())
            return 1;
    return 0;
}

void YICActivityBucketList::PrepareForMode()
{
    // Decided once over all buckets before any is changed, so that every bucket is prepared for
    // the same mode.
    const bool image = HasImageItems() != 0;
    m_oDistractor->PrepareForMode(image);
    for (const YDKPtr<YICActivityBucket>& bucket : m_buckets)
        bucket->PrepareForMode(image);
}

// Takes the places away along with the selection; SetSelected relies on this and lets SelectItem
// give them back item by item.
void YICActivityBucketList::ClearAllSelections()
{
    for (YICActivityBucket* bucket : AllBuckets())
    {
        bucket->ClearSelection();
        bucket->SetCapacity(0);
    }
}

YOSBOOL YICActivityBucketList::SelectAll(int32_t mode, YOSList** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (GetTotalCapacity() == 0 || !CreateOutList(out))
        return 0;
    for (YICActivityBucket* bucket : AllBuckets())
    {
        // Only the selection is cleared; the capacity stays, as it tells SelectItems how many
        // places to fill.
        bucket->ClearSelection();
        YDKPtr<YOSList> picked;
        // A bucket that cannot select adds nothing, and the call still succeeds with what the
        // others picked.
        if (bucket->SelectItems(mode, &picked))
            AppendAll(picked, *out);
    }
    return 1;
}

// With select set, the lookup also changes the bucket it hits: the item is selected and gains a
// place. The first bucket that accepts the reference ends the search.
YICActivityBucket* YICActivityBucketList::FindBucket(const YIC_ACTIVITY_ITEM_DTO& reference, bool select,
                                                     YDKPtr<YICActivityItem>& item)
{
    for (YICActivityBucket* bucket : AllBuckets())
        if (select ? bucket->SelectItem(reference, &item) : bucket->FindItem(reference, &item))
            return bucket;
    return nullptr;
}

// Works item by item through the references, without the exchange of pool items that the overload
// taking an item list performs. An unknown reference makes the result 0, but the others are still
// applied.
YOSBOOL YICActivityBucketList::SetInclusionSetting(int32_t /*mode*/, int32_t setting, YOSArray* references)
{
    bool all = true;
    for (const YIC_ACTIVITY_ITEM_DTO& reference : ReferencesOf(references))
    {
        bool found = false;
        for (YICActivityBucket* bucket : AllBuckets())
            if (bucket->SetItemInclusionSetting(setting, reference))
            {
                found = true;
                break;
            }
        if (!found)
        {
            YIC_LIST_LOG(YOS_LOG_ERROR,
                         L"Failure to set include/exclude: Activity bucket not found for item [%ls:%ls]\n",
                         reference.name.GetBuffer(), reference.signature.GetBuffer());
            all = false;
        }
    }
    return all ? 1 : 0;
}

// Replaces the whole selection. The list is handed out even when 0 is returned: of five references
// with one unknown, the caller gets the four items found and must release the list.
YOSBOOL YICActivityBucketList::SetSelected(int32_t /*mode*/, YOSArray* references, YOSList** out)
{
    if (!CreateOutList(out))
        return 0;
    ClearAllSelections();
    bool all = true;
    for (const YIC_ACTIVITY_ITEM_DTO& reference : ReferencesOf(references))
    {
        YDKPtr<YICActivityItem> item;
        if (FindBucket(reference, true, item) != nullptr)
        {
            (*out)->AddTail(item.Get());
            continue;
        }
        YIC_LIST_LOG(YOS_LOG_ERROR, L"Failure to select item: Activity item not found [%ls:%ls]\n",
                     reference.name.GetBuffer(), reference.signature.GetBuffer());
        all = false;
    }
    return all ? 1 : 0;
}

YOSBOOL YICActivityBucketList::LoadSelection(int32_t mode, YOSArray* included, YOSArray* excluded,
                                             YOSArray* selected, YOSList** out)
{
    // The results of these two calls are dropped, so an unknown included or excluded reference is
    // logged but only the selection decides the return value.
    SetInclusionSetting(mode, YIC_INCLUSION_INCLUDE, included);
    SetInclusionSetting(mode, YIC_INCLUSION_EXCLUDE, excluded);
    return SetSelected(mode, selected, out);
}

YOSBOOL YICActivityBucketList::CanSetInclusionSetting(const BucketItems& groups, int32_t mode, int32_t setting)
{
    for (const auto& group : groups)
        if (!group.first->CanSetInclusionSetting(mode, group.second.Get(), setting))
            return 0;
    return 1;
}

YOSBOOL YICActivityBucketList::SetInclusionSetting(int32_t mode, YOSList* items, int32_t setting, YOSList** added,
                                                   YOSList** removed)
{
    if (added != nullptr)
        *added = nullptr;
    if (removed != nullptr)
        *removed = nullptr;
    if (items == nullptr)
        return 0;
    // Buckets in the order the items name them, so that the draws of a
    // seeded run come in the same order in every process.
    BucketItems groups;
    for (const YDKPtr<YICActivityItem>& item : YICElementsAs<YICActivityItem>(items))
    {
        // Items already at the setting need no change. If that holds for all of them, no group is
        // formed and the call succeeds with empty lists.
        if (item->GetInclusion() == setting)
            continue;
        YDKPtr<YICActivityBucket> bucket;
        if (!item->GetBucket(&bucket))
            continue;
        auto group = groups.begin();
        while (group != groups.end() && group->first.Get() != bucket.Get())
            ++group;
        if (group == groups.end())
        {
            YDKPtr<YOSList> list;
            if (!CreateOutList(&list))
                return 0;
            groups.emplace_back(bucket, list);
            // emplace_back can invalidate the iterator, so it is set again to the new last group.
            group = groups.end() - 1;
        }
        group->second->AddTail(item.Get());
    }
    // Every bucket is asked before the first one is changed, so a refusal leaves the pool as it
    // was.
    if (!CanSetInclusionSetting(groups, mode, setting))
        return 0;
    YDKPtr<YOSList> allAdded;
    YDKPtr<YOSList> allRemoved;
    if (!CreateOutList(&allAdded) || !CreateOutList(&allRemoved))
        return 0;
    for (const auto& group : groups)
    {
        YDKPtr<YOSList> joined;
        YDKPtr<YOSList> left;
        if (!group.first->SetInclusionSetting(mode, group.second.Get(), setting, &joined, &left))
        {
            YIC_LIST_LOG(YOS_LOG_ERROR, L"Error setting inclusion setting");
            return 0;
        }
        AppendAll(joined, allAdded);
        AppendAll(left, allRemoved);
    }
    // Handed out only after all groups succeeded; a list the caller did not ask for is released
    // with its pointer.
    if (added != nullptr)
        *added = allAdded.Detach();
    if (removed != nullptr)
        *removed = allRemoved.Detach();
    return 1;
}

// Draws count new items from the bucket, then takes the old ones out with their places. With
// capacity 4 and two items of the same bucket to replace, it rises to 6 and falls back to 4.
// Without a bucket nothing is drawn: the old items go, the pool shrinks and out is an empty list.
YOSBOOL YICActivityBucketList::ReplaceItems(int32_t mode, YICActivityBucket* bucket, uint32_t count, YOSList* items,
                                            YOSList** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (items == nullptr || out == nullptr || count == 0)
        return 0;
    if (bucket != nullptr)
    {
        const uint32_t capacity = bucket->GetCapacity();
        // Added in 64 bits and capped, since a 32-bit sum would wrap: 4294967295 + 2 would become
        // 1.
        bucket->SetCapacity(uint32_t(std::min<uint64_t>(uint64_t(capacity) + count, UINT32_MAX)));
        YDKPtr<YOSList> picked;
        if (!bucket->SelectItems(mode, &picked))
        {
            bucket->SetCapacity(capacity);
            return 0;
        }
        if (picked->GetCount() < count)
        {
            // Too few were found, so the draw is undone. UnSelect lowers the capacity per item,
            // which is why the old value is restored after it: 4 raised to 6, one item picked,
            // down to 5, then set to 4. Inclusion settings stay, as these items were not rejected
            // by the user.
            UnSelect(picked, false);
            bucket->SetCapacity(capacity);
            return 0;
        }
        *out = picked.Detach();
    }
    else if (!CreateOutList(out))
    {
        return 0;
    }
    // Runs only after the draw succeeded, so a failed replacement leaves the old items in the
    // pool.
    UnSelect(items, true);
    return 1;
}

// Takes one place from the item's bucket per list element without looking at the selected flag, so
// the list should name pooled items, each once. The result counts all elements, including those
// skipped.
uint32_t YICActivityBucketList::UnSelect(YOSList* items, bool reset)
{
    if (items == nullptr)
        return 0;
    for (const YDKPtr<YICActivityItem>& item : YICElementsAs<YICActivityItem>(items))
    {
        item->SetSelected(0);
        // An item left at INCLUDE would be among the first chosen at the next fill; EXCLUDE is
        // kept.
        if (reset && item->GetInclusion() == YIC_INCLUSION_INCLUDE)
            item->SetInclusion(YIC_INCLUSION_EITHER);
        YDKPtr<YICActivityBucket> bucket;
        if (!item->GetBucket(&bucket))
            continue;
        // The capacity is unsigned, so lowering it from 0 would wrap to a huge number of places.
        if (bucket->GetCapacity() == 0)
            YIC_LIST_LOG(YOS_LOG_ERROR, L"Bucket capacity would be negative\n");
        else
            bucket->SetCapacity(bucket->GetCapacity() - 1);
    }
    return items->GetCount();
}
