// The bucket list of one activity: its category buckets in the order they
// were made and the distractor bucket, which has no filters and takes every
// entity that fits no category. It shares the number of category items out
// over the categories and carries out every change of the choice pool that
// spans buckets: a fresh selection, the selection of a saved activity,
// inclusion changes and replacements.
//
// The data service makes one list per build of the buckets. Used on the
// wizard's thread only; the count is atomic. Buckets and items hold each
// other: the list empties every bucket before it lets go of them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityBucket.h"
#include "YICContentModel.h"
#include "YICRandom.h"

// What AddItem did with an entity.
constexpr int32_t YIC_ITEM_PLACED = 1;
constexpr int32_t YIC_ITEM_DISTRACTOR = 2;
constexpr int32_t YIC_ITEM_UNUSED = 3;

class YICActivityBucketList final : public YDKCounted<YOSInterface>
{
public:
    // Buckets and items with each of their buckets' items, in the order
    // in which the buckets first appear among the items.
    typedef std::vector<std::pair<YDKPtr<YICActivityBucket>, YDKPtr<YOSList>>> BucketItems;

    // The buckets' pools are drawn with `random`, the run's generator.
    YICActivityBucketList(const wchar_t* locale, YICAssetBase* assets, uint32_t categoryCapacity,
                          uint32_t distractorCapacity, YICRandom* random);
    ~YICActivityBucketList() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // A category bucket of the filters (YICActivityBucketFilter); the
    // category capacity is shared out again over every category bucket:
    // T over n gives T div n each and one more to the first T mod n, and
    // every bucket 1 when there are more buckets than items.
    YOSBOOL AddBucket(YOSList* filters);
    // The category buckets, then the distractor bucket.
    YOSBOOL GetBuckets(YOSList** out);
    uint32_t GetNumBuckets() const { return uint32_t(m_buckets.size()) + 1; }
    // Places the entity in the one category it matches (YIC_ITEM_PLACED), in
    // the distractor bucket when it matches none (YIC_ITEM_DISTRACTOR), or
    // nowhere when it matches two or the item cannot be made
    // (YIC_ITEM_UNUSED). `values`: attribute id (YDKObject<unsigned int>) to
    // a list of value items.
    int32_t AddItem(YICItem* entity, YOSMap* values, YOSList* attributes);
    // The capacities given at construction, together.
    uint64_t GetTotalCapacity() const { return uint64_t(m_nCategoryCapacity) + m_nDistractorCapacity; }
    YOSBOOL HasImageItems();
    // Every bucket for image mode when any bucket has an image item, else
    // for text mode; the distractor bucket first.
    void PrepareForMode();
    // Nothing selected, every capacity 0.
    void ClearAllSelections();
    // A new selection in every bucket, the distractor bucket last; the
    // inclusion settings stay. False when both capacities are 0.
    YOSBOOL SelectAll(int32_t mode, YOSList** out);
    // A saved activity's item references (YDKObject<YIC_ACTIVITY_ITEM_DTO>):
    // the included and excluded ones get their settings, then the selected
    // ones are selected, each bucket's capacity becoming the number of its
    // saved items. The result of selecting: false when a selected reference
    // names no item (the others are still applied).
    YOSBOOL LoadSelection(int32_t mode, YOSArray* included, YOSArray* excluded, YOSArray* selected, YOSList** out);
    // True when every reference named an item of some bucket.
    YOSBOOL SetInclusionSetting(int32_t mode, int32_t setting, YOSArray* references);
    YOSBOOL SetSelected(int32_t mode, YOSArray* references, YOSList** out);
    // The steps' inclusion change of activity items of any buckets: every
    // bucket concerned is asked first, and nothing changes when one refuses.
    // `added` and `removed` receive the items that joined and left the pool.
    YOSBOOL SetInclusionSetting(int32_t mode, YOSList* items, int32_t setting, YOSList** added, YOSList** removed);
    YOSBOOL CanSetInclusionSetting(const BucketItems& groups, int32_t mode, int32_t setting);
    // Replaces the items of the pool by `count` new items of the bucket; with
    // no bucket only takes the items out. Nothing changes when the bucket
    // cannot supply them all.
    YOSBOOL ReplaceItems(int32_t mode, YICActivityBucket* bucket, uint32_t count, YOSList* items, YOSList** out);
    // Takes the items out of the pool, each bucket losing a place; with
    // `reset` INCLUDE items become EITHER. The list's count.
    uint32_t UnSelect(YOSList* items, bool reset);

private:
    YICActivityBucket* FindBucket(const YIC_ACTIVITY_ITEM_DTO& reference, bool select, YDKPtr<YICActivityItem>& item);
    std::vector<YICActivityBucket*> AllBuckets() const;

    YDKString m_locale;
    uint32_t m_nCategoryCapacity;
    uint32_t m_nDistractorCapacity;
    YDKPtr<YICAssetBase> m_oAssets;
    YDKPtr<YICRandom> m_oRandom;
    std::vector<YDKPtr<YICActivityBucket>> m_buckets;
    YDKPtr<YICActivityBucket> m_oDistractor;
};
