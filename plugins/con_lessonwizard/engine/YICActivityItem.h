// Activity items: one entity of the knowledge base placed in a bucket of the
// activity, with its values for the chosen topics, its inclusion setting,
// its selected flag and its picture; and the data-access handle on an item
// that the wizard's steps hold, which refuses to act once the buckets were
// rebuilt.
//
// Pictures are found by the entity's key once, when the item is made: one
// tagged asset makes an individual item with that picture, several a group
// whose members are individual items (one per picture), none a text-only
// item. The library shows a picture's thumbnail; the page gets its object
// through the asset base.
//
// Items and their handles are used on the wizard's thread only; the counts
// are atomic. An item holds its bucket and the bucket its items: the bucket
// list breaks that cycle (YICActivityBucket::ClearItems) before it lets go.
#pragma once

#include <cstdint>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICActivityTypes.h"
#include "YICContentModel.h"

class YICActivityBucket;
class YICActivityBucketDAO;

class YICActivityItem final : public YDKCounted<YOSInterface>
{
public:
    // An entity's item; `values` maps attribute ids (YDKObject<unsigned int>)
    // to lists of value items and is copied. Looks the picture up.
    YICActivityItem(const wchar_t* locale, YICItem* entity, YOSMap* values, YOSList* attributes,
                    YICActivityBucket* bucket, YICAssetBase* assets);
    // A member of a group, with its picture.
    YICActivityItem(const wchar_t* locale, YICItem* entity, YOSMap* values, YOSList* attributes,
                    YICActivityBucket* bucket, YICAssetBase* assets, YICAssetData* image);
    ~YICActivityItem() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // A copy of the values map.
    YOSBOOL GetValues(YOSMap** out);
    // True when the setting is the current one; false, keeping the current
    // one, for a value outside 1 to 3.
    YOSBOOL SetInclusion(int32_t setting);
    int32_t GetInclusion() const { return m_nInclusion; }
    void SetSelected(uint8_t selected) { m_nSelected = selected; }
    bool IsSelected() const { return m_nSelected != 0; }
    YOSBOOL GetBucket(YICActivityBucket** out);
    YOSBOOL GetEntityProperty(const wchar_t* name, YOSString** out);
    // The entity's key, as read when the item was made.
    const YDKString& GetKey() const { return m_key; }
    // The picture's signature; false without a single picture.
    YOSBOOL GetSignature(YOSString** out);
    YIC_ACTIVITY_ITEM_IDS GetIds() const;
    // True when the item has its single picture; runs the search the first
    // time.
    YOSBOOL HasImage();
    // The picture's thumbnail, for the library.
    YOSBOOL GetImageData(YGSImage** out);
    // The picture's object, for the page.
    YOSBOOL LoadImageObject(YOMObject** out);
    int32_t GetType() const { return m_nKind; }
    // A copy of a group's members; false for an individual item.
    YOSBOOL GetGroupItems(YOSList** out);
    // The members themselves, for the bucket's walks (empty for an
    // individual item).
    const std::vector<YDKPtr<YICActivityItem>>& GetMembers() const { return m_members; }
    // Each chosen attribute's key (YDKObject<YDKString>) to a list of the
    // keys (YOSString) of the entity's values for it; an entity without
    // values gives an empty map.
    YOSBOOL GetMetaData(YOSMap** out);
    void Print();

private:
    void Hold(const wchar_t* locale, YICItem* entity, YOSMap* values, YOSList* attributes, YICActivityBucket* bucket,
              YICAssetBase* assets);

    YDKString m_locale;
    YDKPtr<YICItem> m_oEntity;
    YDKString m_key;
    YDKPtr<YOSMap> m_oValues;
    YDKPtr<YOSList> m_oAttributes;
    YDKPtr<YICActivityBucket> m_oBucket;
    YDKPtr<YICAssetBase> m_oAssets;
    int32_t m_nInclusion = YIC_INCLUSION_EITHER;
    uint8_t m_nSelected = 0;
    YDKPtr<YICAssetData> m_oImage;
    bool m_bImageLookedUp = false;
    int32_t m_nKind = YIC_ITEM_KIND_INDIVIDUAL;
    std::vector<YDKPtr<YICActivityItem>> m_members;
};

// The steps' handle on an item. Every operation first checks the sequence
// number it was made under and, after a rebuild, does nothing and answers
// false or 0.
class YICActivityItemDAO final : public YDKCounted<YOSInterface>
{
public:
    // `service` is not held: it owns the handles it makes.
    YICActivityItemDAO(YICActivityItem* item, YICActivityBucketDAO* bucket, YICActivitySequenceSource* service,
                       int32_t sequence);
    ~YICActivityItemDAO() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    int32_t GetSequenceNumber() const { return m_nSequence; }
    // Logs both numbers when they differ.
    bool ValidSequenceNumber();
    int32_t GetInclusion();
    YOSBOOL GetProperty(const wchar_t* name, YOSString** out);
    YOSBOOL GetSignature(YOSString** out);
    YIC_ACTIVITY_ITEM_IDS GetIds();
    YOSBOOL LoadImageObject(YOMObject** out);
    YOSBOOL GetBucketDAO(YICActivityBucketDAO** out);
    YOSBOOL GetImageData(YGSImage** out);
    YOSBOOL HasImage();
    YOSBOOL GetMetaData(YOSMap** out);

private:
    YDKPtr<YICActivityItem> m_oItem;
    YDKPtr<YICActivityBucketDAO> m_oBucket;
    YICActivitySequenceSource* m_pService;
    int32_t m_nSequence;
};
