// Activity items and their data-access handles.
#include "YICActivityItem.h"

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YICActivityBucket.h"

#define YIC_ITEM_LOG(level, ...) YIC_WIZARD_LOG("YICActivityItem", level, __VA_ARGS__)

namespace
{
const wchar_t* TrueOrFalse(bool value)
{
    return value ? L"TRUE" : L"FALSE";
}

// A failed metadata read hands out the empty map.
YOSBOOL EmptyOnFailure(YDKPtr<YOSMap>& result, YOSMap** out)
{
    // Whatever was gathered so far is dropped, so a caller never sees half of an item's metadata.
    // The caller still owns a map after this failure and must release it, although the answer is
    // 0.
    result->RemoveAll();
    *out = result.Detach();
    return 0;
}

// Gives the caller a map it does not share with the source. A null source, a failed clone or a
// clone that is not a map all end in a new empty map, so the result is null only when no map could
// be created.
YDKPtr<YOSMap> CopyOf(YOSMap* map)
{
    YDKPtr<YOSMap> copy;
    YDKPtr<YOSObject> clone;
    if (map != nullptr && map->Clone(&clone) && !clone.IsNull())
        clone.QueryInterface(copy);
    if (copy.IsNull() && !g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateMap(&copy);
    return copy;
}
} // namespace

YICActivityItem::YICActivityItem(const wchar_t* locale, YICItem* entity, YOSMap* values, YOSList* attributes,
                                 YICActivityBucket* bucket, YICAssetBase* assets)
{
    // Hold must run before HasImage, which builds its search from the key, locale and asset base
    // stored there. The search also decides whether this item becomes a group.
    Hold(locale, entity, values, attributes, bucket, assets);
    HasImage();
}

YICActivityItem::YICActivityItem(const wchar_t* locale, YICItem* entity, YOSMap* values, YOSList* attributes,
                                 YICActivityBucket* bucket, YICAssetBase* assets, YICAssetData* image)
{
    Hold(locale, entity, values, attributes, bucket, assets);
    m_oImage.Assign(image);
    // Marks the search as done even when the given image is null. Without this a member's HasImage
    // would search by the same key, find the same several assets and turn the member into a group
    // of its own.
    m_bImageLookedUp = true;
}

// Shared by both constructors. The values are copied, so each member of a group has its own map,
// while entity, attributes, bucket and assets are shared by reference.
void YICActivityItem::Hold(const wchar_t* locale, YICItem* entity, YOSMap* values, YOSList* attributes,
                           YICActivityBucket* bucket, YICAssetBase* assets)
{
    m_locale = YDKString(locale);
    m_oEntity.Assign(entity);
    // Read once and kept, so GetKey, the picture search and Print all use the same text for the
    // item's whole life.
    m_key = YICItemKey(entity);
    m_oValues = CopyOf(values);
    m_oAttributes.Assign(attributes);
    m_oBucket.Assign(bucket);
    m_oAssets.Assign(assets);
}

YICActivityItem::~YICActivityItem()
{
    // The members go first: they hold their own references to the same entity, attributes, bucket
    // and asset base that are released below.
    m_members.clear();
    m_oImage.Release();
    m_oAssets.Release();
    m_oBucket.Release();
    m_oAttributes.Release();
    m_oValues.Release();
    m_oEntity.Release();
    m_locale.Clear();
}

YOSBOOL YICActivityItem::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICActivityItem>(this, id, out);
}

YOSBOOL YICActivityItem::GetValues(YOSMap** out)
{
    if (out == nullptr)
        return 0;
    // Tries again to get an empty map if none could be created earlier, so an item without values
    // hands out an empty map rather than null.
    if (m_oValues.IsNull())
        m_oValues = CopyOf(nullptr);
    *out = CopyOf(m_oValues.Get()).Detach();
    return *out != nullptr ? 1 : 0;
}

YOSBOOL YICActivityItem::SetInclusion(int32_t setting)
{
    // Setting the current value again succeeds at once, before the range check; a refused value
    // leaves the current one in place.
    if (setting == m_nInclusion)
        return 1;
    if (!YICIsValidInclusion(setting))
        return 0;
    m_nInclusion = setting;
    return 1;
}

YOSBOOL YICActivityItem::GetBucket(YICActivityBucket** out)
{
    return YDKHandOut(m_oBucket.Get(), out);
}

YOSBOOL YICActivityItem::GetEntityProperty(const wchar_t* name, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Success needs both a true answer and a string. A property that is reported as read but comes
    // back null counts as missing.
    return !m_oEntity.IsNull() && m_oEntity->GetProperty(name, out) && *out != nullptr ? 1 : 0;
}

YOSBOOL YICActivityItem::GetSignature(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Reads the picture as it stands and starts no search. A group has no picture of its own and
    // therefore answers 0.
    return !m_oImage.IsNull() && m_oImage->GetSignature(out) && *out != nullptr ? 1 : 0;
}

YIC_ACTIVITY_ITEM_IDS YICActivityItem::GetIds() const
{
    YIC_ACTIVITY_ITEM_IDS ids;
    // 0 stands for a missing picture or entity, so a text-only item and a group both carry image
    // ID 0.
    ids.imageID = m_oImage.IsNull() ? 0 : m_oImage->GetID();
    ids.entityID = m_oEntity.IsNull() ? 0 : m_oEntity->GetID();
    return ids;
}

// Searches at most once and then answers from the stored picture. The search has three outcomes:
// no asset leaves a text-only item, one asset becomes the picture, and several turn the item into
// a group. Only the second answers 1.
YOSBOOL YICActivityItem::HasImage()
{
    if (m_bImageLookedUp)
        return m_oImage.IsNull() ? 0 : 1;
    // Set before the search, so that an early return below also counts as an answer and the asset
    // base is not asked again.
    m_bImageLookedUp = true;
    if (m_oAssets.IsNull())
        return 0;
    // The brackets delimit the key within the tag: the key CAT is searched as [CAT].
    const YDKString tag = YDKString(L"[") + m_key + L"]";
    YDKPtr<YOSList> assets;
    if (!m_oAssets->GetAssets(tag.GetBuffer(), YIC_ACTIVITY_PICTURE_TYPE, 0, m_locale.GetBuffer(), &assets) ||
        assets.IsNull() || assets->IsEmpty())
        return 0;
    if (assets->GetCount() == 1)
    {
        YDKPtr<YOSInterface> only;
        // An element that is not an asset leaves the picture null, and the item then stays an
        // individual one without a picture.
        if (assets->PopHead(&only) && !only.IsNull())
            only.QueryInterface(m_oImage);
        return m_oImage.IsNull() ? 0 : 1;
    }
    // One member per picture; a group has no single picture.
    m_nKind = YIC_ITEM_KIND_GROUP;
    m_members.clear();
    YDKPtr<YOSEnumeration> walk;
    if (assets->CreateEnumeration(&walk) && !walk.IsNull())
        while (walk->HasMore())
        {
            YOSInterface* element = nullptr;
            walk->GetNext(&element);
            YDKPtr<YICAssetData> asset;
            // Elements that are not assets are skipped, so a group can have fewer members than the
            // search returned.
            if (element == nullptr || !element->QueryInterface(IID_YICAssetData, asset.Receive()))
                continue;
            YDKPtr<YICActivityItem> member;
            // The member gets this item's own data and one asset. It goes through the constructor
            // that does not search, so groups are never nested.
            member.Attach(new YICActivityItem(m_locale.GetBuffer(), m_oEntity.Get(), m_oValues.Get(),
                                              m_oAttributes.Get(), m_oBucket.Get(), m_oAssets.Get(), asset.Get()));
            m_members.push_back(member);
        }
    return 0;
}

YOSBOOL YICActivityItem::GetImageData(YGSImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Also guards the call below, because a true answer guarantees that the picture is not null.
    if (!HasImage())
        return 0;
    return m_oImage->GetThumbnail(out) && *out != nullptr ? 1 : 0;
}

YOSBOOL YICActivityItem::LoadImageObject(YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (m_oAssets.IsNull() || m_oImage.IsNull())
        return 0;
    // Unlike the thumbnail, the object is made by the asset base from the picture, so both are
    // needed.
    return m_oAssets->LoadAssetObject(m_oImage.Get(), out);
}

YOSBOOL YICActivityItem::GetGroupItems(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The kind is tested first, so no list is created for an individual item.
    if (m_nKind != YIC_ITEM_KIND_GROUP || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) ||
        *out == nullptr)
        return 0;
    // The list is new but its elements are the members themselves, so a change made through the
    // list reaches this item's members.
    for (const YDKPtr<YICActivityItem>& member : m_members)
        (*out)->AddTail(member.Get());
    return 1;
}

// Turns the map from attribute id to value items into one from attribute key to value keys. For
// example, id 7 with the key COLOR and the values RED and BLUE gives COLOR with the list RED,
// BLUE. An unknown attribute or a missing value list fails the whole call with an empty map, while
// a map or list that cannot be created leaves the result null.
YOSBOOL YICActivityItem::GetMetaData(YOSMap** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSMap> result;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateMap(&result))
        return 0;
    // Walks a copy of its own, so the lookups below and the enumeration see the same entries.
    const YDKPtr<YOSMap> values = CopyOf(m_oValues.Get());
    YDKPtr<YOSEnumeration> ids;
    if (!values.IsNull() && values->CreateEnumeration(&ids) && !ids.IsNull())
        while (ids->HasMore())
        {
            YOSInterface* key = nullptr;
            ids->GetNext(&key);
            YDKObject<unsigned int>* id = YDKObject<unsigned int>::FromElement(key);
            // A key that is not an unsigned integer object cannot name an attribute and is passed
            // over without failing the call.
            if (id == nullptr)
                continue;
            YICItem* attribute = nullptr;
            YDKPtr<YOSEnumeration> attributes;
            // A linear search that stops at the first attribute with this ID. The plain pointer
            // outlives the candidate only because the attribute list keeps the item.
            if (!m_oAttributes.IsNull() && m_oAttributes->CreateEnumeration(&attributes) && !attributes.IsNull())
                while (attribute == nullptr && attributes->HasMore())
                {
                    YOSInterface* element = nullptr;
                    attributes->GetNext(&element);
                    YDKPtr<YICItem> candidate;
                    if (element != nullptr && element->QueryInterface(IID_YICItem, candidate.Receive()) &&
                        uint32_t(candidate->GetID()) == id->GetValue())
                        attribute = candidate.Get();
                }
            if (attribute == nullptr)
            {
                YIC_ITEM_LOG(YOS_LOG_ERROR, L"Attribute not found for ID [%d]\n", int(id->GetValue()));
                return EmptyOnFailure(result, out);
            }
            YOSInterface* listed = nullptr;
            YDKPtr<YOSList> valueList;
            if (!values->Lookup(id, &listed) || listed == nullptr ||
                !listed->QueryInterface(IID_YOSList, valueList.Receive()))
            {
                YIC_ITEM_LOG(YOS_LOG_ERROR, L"NULL value list for ID [%d]\n", int(id->GetValue()));
                return EmptyOnFailure(result, out);
            }
            YDKPtr<YOSList> keys;
            if (!g_oObjectFactory->CreateList(&keys))
                return 0;
            YDKPtr<YOSEnumeration> walk;
            if (valueList->CreateEnumeration(&walk) && !walk.IsNull())
                while (walk->HasMore())
                {
                    YOSInterface* element = nullptr;
                    walk->GetNext(&element);
                    YDKPtr<YICItem> value;
                    YDKPtr<YOSString> text;
                    // A value that is not an item, or whose key string cannot be created, is left
                    // out of the list; the attribute keeps its entry even if the list ends up
                    // empty.
                    if (element != nullptr && element->QueryInterface(IID_YICItem, value.Receive()) &&
                        g_oObjectFactory->CreateString(YICItemKey(value).GetBuffer(), &text))
                        keys->AddTail(text.Get());
                }
            YDKPtr<YDKObject<YDKString>> name;
            name.Attach(new YDKObject<YDKString>(YICItemKey(attribute)));
            result->SetAt(name.Get(), keys.Get());
        }
    *out = result.Detach();
    return 1;
}

void YICActivityItem::Print()
{
    YDKString bucketName;
    if (!m_oBucket.IsNull())
        m_oBucket->GetName(YIC_PROPERTY_KEY, bucketName.Reset());
    const wchar_t* inclusion = m_nInclusion == YIC_INCLUSION_INCLUDE   ? L"INCLUDE"
                               : m_nInclusion == YIC_INCLUSION_EXCLUDE ? L"EXCLUDE"
                                                                       : L"EITHER";
    YIC_ITEM_LOG(YOS_LOG_STATUS,
                 L"ActivityItem [Entity=%ls] [Bucket=%ls] [Inclusion=%ls] [Selected=%ls] [HasImage=%ls] [Type=%ls]\n",
                 m_key.GetBuffer(), bucketName.IsEmpty() ? L"Invalid" : bucketName.GetBuffer(), inclusion,
                 TrueOrFalse(IsSelected()), m_bImageLookedUp ? TrueOrFalse(!m_oImage.IsNull()) : L"NoIdea",
                 m_nKind == YIC_ITEM_KIND_INDIVIDUAL ? L"INDIVIDUAL" : L"GROUP");
    // Each member prints its own line after its group's. This goes one level deep, as members have
    // none of their own.
    for (const YDKPtr<YICActivityItem>& member : m_members)
        member->Print();
}

// Holds the item and the bucket handle, but keeps the service as a plain pointer that must outlive
// every call made through this handle.
YICActivityItemDAO::YICActivityItemDAO(YICActivityItem* item, YICActivityBucketDAO* bucket,
                                       YICActivitySequenceSource* service, int32_t sequence)
    : m_oItem(item), m_oBucket(bucket), m_pService(service), m_nSequence(sequence)
{
}

YICActivityItemDAO::~YICActivityItemDAO()
{
    m_oBucket.Release();
    m_oItem.Release();
}

YOSBOOL YICActivityItemDAO::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICActivityItemDAO>(this, id, out);
}

// The gate for each operation below. The item is tested first, so a handle without an item is
// refused without consulting the service.
bool YICActivityItemDAO::ValidSequenceNumber()
{
    return !m_oItem.IsNull() && YICValidSequenceNumber("YICActivityItemDAO", m_pService, m_nSequence);
}

int32_t YICActivityItemDAO::GetInclusion()
{
    // 0 lies outside the valid settings 1 to 3, so a caller can tell a stale handle from a real
    // setting.
    return ValidSequenceNumber() ? m_oItem->GetInclusion() : 0;
}

YOSBOOL YICActivityItemDAO::GetProperty(const wchar_t* name, YOSString** out)
{
    // A stale handle returns before the item is reached, so the out pointer is not even cleared.
    // This goes for the other reads here too: callers should set their pointer to null first or go
    // by the answer.
    return ValidSequenceNumber() ? m_oItem->GetEntityProperty(name, out) : 0;
}

YOSBOOL YICActivityItemDAO::GetSignature(YOSString** out)
{
    return ValidSequenceNumber() ? m_oItem->GetSignature(out) : 0;
}

YIC_ACTIVITY_ITEM_IDS YICActivityItemDAO::GetIds()
{
    return ValidSequenceNumber() ? m_oItem->GetIds() : YIC_ACTIVITY_ITEM_IDS();
}

YOSBOOL YICActivityItemDAO::LoadImageObject(YOMObject** out)
{
    return ValidSequenceNumber() ? m_oItem->LoadImageObject(out) : 0;
}

YOSBOOL YICActivityItemDAO::GetBucketDAO(YICActivityBucketDAO** out)
{
    return ValidSequenceNumber() ? YDKHandOut(m_oBucket.Get(), out) : 0;
}

YOSBOOL YICActivityItemDAO::GetImageData(YGSImage** out)
{
    return ValidSequenceNumber() ? m_oItem->GetImageData(out) : 0;
}

YOSBOOL YICActivityItemDAO::HasImage()
{
    // 0 can mean a stale handle as well as an item without a single picture.
    return ValidSequenceNumber() ? m_oItem->HasImage() : 0;
}

YOSBOOL YICActivityItemDAO::GetMetaData(YOSMap** out)
{
    return ValidSequenceNumber() ? m_oItem->GetMetaData(out) : 0;
}
