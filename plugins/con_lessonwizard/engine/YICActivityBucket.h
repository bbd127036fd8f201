// Activity buckets: one category of a sorting activity (or the distractor
// bucket, which has no conditions and takes the items that fit no category),
// its items, how many of them belong in the choice pool, and the rules by
// which the pool is filled: INCLUDE items first in list order, the remaining
// places drawn from the EITHER items with the run's generator, EXCLUDE items
// never. A filter is one condition of a bucket; the bucket's data-access
// handle is what the steps hold, and it refuses to act once the buckets were
// rebuilt.
//
// Used on the wizard's thread only; the counts are atomic. The bucket holds
// its items and they hold it: ClearItems breaks that before the bucket list
// lets go.
#pragma once

#include <cstdint>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityItem.h"
#include "YICActivityTypes.h"
#include "YICContentModel.h"
#include "YICRandom.h"

// One condition: the entity has the attribute's value, or with the Not flag
// has not.
class YICActivityBucketFilter final : public YDKCounted<YOSInterface>
{
public:
    YICActivityBucketFilter(YICItem* attribute, YICItem* value, bool isNot);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    // Retained; false without one.
    virtual YOSBOOL GetAttribute(YICItem** out);
    virtual YOSBOOL GetValue(YICItem** out);

    bool IsNot() const { return m_bNot; }
    // `values`: attribute id (YDKObject<unsigned int>) to a list of value
    // items; none counts as empty.
    bool Matches(YOSMap* values);
    YOSBOOL GetAttributeProperty(const wchar_t* name, YOSString** out);
    YOSBOOL GetValueProperty(const wchar_t* name, YOSString** out);
    YOSBOOL GetValueExtendedProperty(const wchar_t* name, YOSString** out);
    void Print();

private:
    YDKPtr<YICItem> m_oAttribute;
    YDKPtr<YICItem> m_oValue;
    bool m_bNot;
};

class YICActivityBucket final : public YDKCounted<YOSInterface>
{
public:
    // `filters` (YICActivityBucketFilter) is copied; null for the distractor
    // bucket. Items are made with the locale and the asset base; the pool
    // is drawn with `random`.
    YICActivityBucket(const wchar_t* locale, YOSList* filters, YICAssetBase* assets, YICRandom* random);
    ~YICActivityBucket() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }

    // True when every filter matches (and without filters).
    bool Matches(YOSMap* values);
    // Makes the entity's item and appends it.
    YOSBOOL AddItem(YICItem* entity, YOSMap* values, YOSList* attributes);
    uint32_t GetCapacity() const { return m_nCapacity; }
    void SetCapacity(uint32_t capacity) { m_nCapacity = capacity; }

    // Usable items of the mode: 1 per usable individual item, the member
    // count of a group; 0 for an invalid mode.
    uint32_t GetNumItems(int32_t mode);
    // A group's own flag and each member's count.
    uint32_t GetNumSelected();
    // Individual items and group members with the setting.
    uint32_t GetNumWithInclusion(int32_t setting);
    // As GetNumWithInclusion, counting only individual items usable in the
    // mode.
    uint32_t GetNumEligibleWithInclusion(int32_t mode, int32_t setting);
    // Individual items and group members with the setting (-1: any), in
    // list order.
    YOSBOOL GetItems(int32_t mode, YOSList** out, int32_t inclusion);
    // True when an item is a group or has its picture.
    YOSBOOL HasImageItems();
    void ClearSelection();
    // Fills the bucket's places in the pool; out receives what it selected.
    YOSBOOL SelectItems(int32_t mode, YOSList** out);
    // Takes up to n selected items that are not INCLUDE out of the pool, the
    // first in list order, appending them to the list; how many it holds.
    uint32_t ClearSelectedNotIncluded(uint32_t count, YOSList* list);
    // For items of this bucket: EITHER changes no selection, INCLUDE selects
    // them and takes as many others out, EXCLUDE takes them out and draws
    // replacements.
    YOSBOOL SetInclusionSetting(int32_t mode, YOSList* items, int32_t setting, YOSList** added, YOSList** removed);
    YOSBOOL CanSetInclusionSetting(int32_t mode, YOSList* items, int32_t setting);
    // The item the reference names (retained): the first of the entity when
    // the reference has no signature, else the item or group member whose
    // picture has it.
    YOSBOOL FindItem(const YIC_ACTIVITY_ITEM_DTO& reference, YICActivityItem** out);
    // Selects the item found and gives the bucket a place for it.
    YOSBOOL SelectItem(const YIC_ACTIVITY_ITEM_DTO& reference, YICActivityItem** out);
    YOSBOOL SetItemInclusionSetting(int32_t setting, const YIC_ACTIVITY_ITEM_DTO& reference);
    void RemoveTextOnlyItems();
    // In image mode text-only items go; the capacity drops to what the mode
    // can fill.
    void PrepareForMode(bool image);
    // The values' property (for a locale the translated plural) of the
    // filters without the Not flag, joined by ":".
    YOSBOOL GetName(const wchar_t* property, YOSString** out);
    YOSBOOL GetFilters(YOSList** out);
    // "attribute::value::TRUE" for a Not filter, "...::FALSE" otherwise.
    YOSBOOL GetFilterStrings(YOSList** out);
    // The same texts in any order.
    YOSBOOL MatchesFilterStrings(YOSList* texts);
    void Print();
    void ClearItems() { m_items.clear(); }

private:
    typedef std::vector<YDKPtr<YICActivityItem>> Items;
    static bool IsUsable(YICActivityItem* item, int32_t mode);
    uint32_t SelectIncludedItems(int32_t mode, uint32_t count, const Items& items,
                                 std::vector<YICActivityItem*>& candidates, YOSList* out);
    void PickRandomItems(uint32_t places, const std::vector<YICActivityItem*>& candidates, YOSList* out);
    bool TakeOutOfPool(YICActivityItem* item, uint32_t& count, YOSList* list);
    std::vector<YDKPtr<YICActivityItem>> ItemsOf(YOSList* items) const;

    YDKString m_locale;
    std::vector<YDKPtr<YICActivityBucketFilter>> m_filters;
    Items m_items;
    YDKPtr<YICAssetBase> m_oAssets;
    YDKPtr<YICRandom> m_oRandom;
    uint32_t m_nCapacity = 0;
};

// The steps' handle on a bucket. Every guarded operation first checks the
// sequence number it was made under.
class YICActivityBucketDAO final : public YDKCounted<YOSInterface>
{
public:
    // `service` is not held: it owns the handles it makes.
    YICActivityBucketDAO(YICActivityBucket* bucket, YICActivitySequenceSource* service, int32_t sequence);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    int32_t GetSequenceNumber() const { return m_nSequence; }
    // Logs both numbers when they differ.
    bool ValidSequenceNumber();
    uint32_t GetNumSelected();
    // The places the bucket has in the choice pool.
    uint32_t GetCapacity();
    // -1: the bucket's usable items; else those eligible with the setting.
    uint32_t GetNumItems(int32_t mode, int32_t inclusion);
    // Leaves out alone after a rebuild.
    YOSBOOL GetName(const wchar_t* property, YOSString** out);
    YOSBOOL GetFilterStrings(YOSList** out);

private:
    YDKPtr<YICActivityBucket> m_oBucket;
    YICActivitySequenceSource* m_pService;
    int32_t m_nSequence;
};
