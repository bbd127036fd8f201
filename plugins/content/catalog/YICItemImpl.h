// The content model's holders: plain items (entities, attributes, values),
// asset data, asset groups and facts. The repository that makes them fills
// them on its thread and hands them out; callers then only read them.
#pragma once

#include <atomic>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKString.h"
#include "YICContentModel.h"

// Hands out the object retained; false, clearing out, without one.
template <class T> YOSBOOL YICHandOutRetained(T* object, T** out)
{
    // Refused before the object is touched, so no reference is taken that nobody could give back.
    if (out == nullptr)
        return 0;
    *out = object;
    if (object == nullptr)
        return 0;
    // This reference is the caller's to release; the holder keeps its own.
    object->Retain();
    return 1;
}

// The state of an item; embedded in both asset kinds, whose count it is not.
class YICItemCore
{
public:
    // ID, type and owner are fixed here, as there are no setters for them. The type is stored
    // unchecked and should be one of the YIC_ITEM constants.
    YICItemCore(int32_t id, int32_t type, YOSInterface* owner);
    ~YICItemCore();
    // A copied core would point to the same maps, and a property set on one item would then show
    // up in the other.
    YICItemCore(const YICItemCore&) = delete;
    YICItemCore& operator=(const YICItemCore&) = delete;

    int32_t GetID() const { return m_nID; }
    int32_t GetType() const { return m_nType; }
    // The plain and the extended properties are separate sets: a key stored with SetProperty is
    // not found by GetExtendedProperty.
    YOSBOOL GetProperty(const wchar_t* key, YOSString** out) { return Get(m_oProperties, key, out); }
    YOSBOOL GetExtendedProperty(const wchar_t* key, YOSString** out) { return Get(m_oExtended, key, out); }
    YOSBOOL SetProperty(const wchar_t* key, const wchar_t* value) { return Set(m_oProperties, key, value); }
    YOSBOOL SetExtendedProperty(const wchar_t* key, const wchar_t* value) { return Set(m_oExtended, key, value); }
    // Returns 0 and clears out for an item made without an owner.
    YOSBOOL GetRepository(YOSInterface** out);

private:
    // Takes the map by reference so that one body serves both sets and can make the map when it is
    // still null. Reading a fresh item therefore leaves an empty map behind and returns 0.
    static YOSBOOL Get(YDKPtr<YOSMap>& map, const wchar_t* key, YOSString** out);
    // Returns 0 only when the map is missing and cannot be made; otherwise the boxed pair goes to
    // the map and the result is 1.
    static YOSBOOL Set(YDKPtr<YOSMap>& map, const wchar_t* key, const wchar_t* value);

    int32_t m_nID;
    int32_t m_nType;
    // Null until the first read or write of this set, so an item whose properties are left alone
    // has no map.
    YDKPtr<YOSMap> m_oProperties;
    YDKPtr<YOSMap> m_oExtended;
    // A counted reference: an item that a caller still holds keeps its repository alive. A
    // repository that in turn held such items by reference would form a cycle that counting cannot
    // end.
    YDKPtr<YOSInterface> m_oOwner;
};

// The YICItem operations of a class with a YICItemCore member m_item.
#define YIC_FORWARD_ITEM_OPERATIONS                                                                          \
    int32_t GetID() override { return m_item.GetID(); }                                                      \
    int32_t GetType() override { return m_item.GetType(); }                                                  \
    YOSBOOL GetProperty(const wchar_t* key, YOSString** out) override { return m_item.GetProperty(key, out); } \
    YOSBOOL GetExtendedProperty(const wchar_t* key, YOSString** out) override                               \
    {                                                                                                        \
        return m_item.GetExtendedProperty(key, out);                                                         \
    }                                                                                                        \
    YOSBOOL SetProperty(const wchar_t* key, const wchar_t* value) override                                   \
    {                                                                                                        \
        return m_item.SetProperty(key, value);                                                               \
    }                                                                                                        \
    YOSBOOL SetExtendedProperty(const wchar_t* key, const wchar_t* value) override                           \
    {                                                                                                        \
        return m_item.SetExtendedProperty(key, value);                                                       \
    }                                                                                                        \
    YOSBOOL GetRepository(YOSInterface** out) override { return m_item.GetRepository(out); }

// Serves entities, attributes and values alike; only the type given at construction tells them
// apart.
class YICItemImpl final : public YDKCounted<YICItem>
{
public:
    YICItemImpl(int32_t id, int32_t type, YOSInterface* owner) : m_item(id, type, owner) {}

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YIC_FORWARD_ITEM_OPERATIONS

private:
    YICItemCore m_item;
};

// The tags of an asset: strings in order of adding, one copy of each text.
class YICTagList
{
public:
    YICTagList();

    YOSBOOL AddTag(const wchar_t* tag);
    YOSBOOL RemoveTag(const wchar_t* tag);
    // The list is a clone, so the caller may add to it or remove from it without changing the
    // asset's tags.
    YOSBOOL GetTags(YOSList** out);

private:
    // Made once in the constructor and not replaced later.
    YDKPtr<YOSList> m_oTags;
};

// The YICAsset operations of a class with a YICTagList member m_tags. This is a macro because the
// two asset classes derive from different interfaces and share no implementing base, so the
// overrides must stand in each class.
#define YIC_FORWARD_TAG_OPERATIONS                                                  \
    YOSBOOL AddTag(const wchar_t* tag) override { return m_tags.AddTag(tag); }       \
    YOSBOOL RemoveTag(const wchar_t* tag) override { return m_tags.RemoveTag(tag); } \
    YOSBOOL GetTags(YOSList** out) override { return m_tags.GetTags(out); }

// Asset type and data file are fixed at construction; signature, source and thumbnail start empty
// and are set afterwards.
class YICAssetDataImpl final : public YDKCounted<YICAssetData>
{
public:
    YICAssetDataImpl(int32_t id, uint32_t assetType, const wchar_t* dataFile, YOSInterface* owner);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YIC_FORWARD_ITEM_OPERATIONS
    YIC_FORWARD_TAG_OPERATIONS
    uint32_t GetAssetType() override { return m_nAssetType; }
    YOSBOOL GetDataFile(YOSString** out) override;
    YOSBOOL GetSignature(YOSString** out) override;
    YOSBOOL SetSignature(const wchar_t* signature) override;
    YOSBOOL GetThumbnail(YGSImage** out) override;
    YOSBOOL SetThumbnail(YGSImage* image) override;
    YOSBOOL GetSource(YOSString** out) override;
    YOSBOOL SetSource(const wchar_t* source) override;

private:
    YICItemCore m_item;
    YICTagList m_tags;
    // Three type levels packed into one word: 0x020305 is primary 2, secondary 3 and tertiary 5.
    uint32_t m_nAssetType;
    YDKString m_sDataFile;
    YDKString m_sSignature;
    // Held as YOSObject because that is what Clone gives; GetThumbnail asks it for the image
    // interface.
    YDKPtr<YOSObject> m_oThumbnail;
    YDKString m_sSource;
};

// Carries only item state and tags. The assets that belong to the group cannot be reached through
// it.
class YICAssetGroupImpl final : public YDKCounted<YICAssetGroup>
{
public:
    YICAssetGroupImpl(int32_t id, YOSInterface* owner) : m_item(id, YIC_ITEM_ASSET_GROUP, owner) {}

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YIC_FORWARD_ITEM_OPERATIONS
    YIC_FORWARD_TAG_OPERATIONS

private:
    YICItemCore m_item;
    YICTagList m_tags;
};

// A fact is not an item: it has no type and no properties. Its fields are set in the constructor
// and have no setters, so it reads the same for its whole life, though the items it refers to can
// still change.
class YICFactImpl final : public YDKCounted<YICFact>
{
public:
    YICFactImpl(int32_t id, YICItem* entity, YICItem* attribute, YICItem* value, const wchar_t* subject,
                int32_t minAge, int32_t maxAge, int32_t negate, YOSInterface* owner);
    ~YICFactImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // Hands out the shared item itself: a property set on it shows through other facts that refer
    // to the same object. A fact made without an entity gives 0 and clears out; attribute and
    // value work the same way.
    YOSBOOL GetEntity(YICItem** out) override { return YICHandOutRetained(m_oEntity.Get(), out); }
    YOSBOOL GetAttribute(YICItem** out) override { return YICHandOutRetained(m_oAttribute.Get(), out); }
    YOSBOOL GetValue(YICItem** out) override { return YICHandOutRetained(m_oValue.Get(), out); }
    YOSBOOL GetSubject(YOSString** out) override;
    YOSBOOL GetAgeRange(int32_t* minAge, int32_t* maxAge) override;
    // The number is returned as it was given. The other getters do not take it into account, so a
    // caller must ask here before reading the fact as a positive statement.
    int32_t IsNegated() override { return m_nNegate; }

private:
    int32_t m_nID;
    // Keeps the repository alive as long as the fact.
    YDKPtr<YOSInterface> m_oOwner;
    YDKPtr<YICItem> m_oEntity;
    YDKPtr<YICItem> m_oAttribute;
    YDKPtr<YICItem> m_oValue;
    YDKString m_sSubject;
    // Both bounds are kept as given, neither checked nor put in order.
    int32_t m_nMinAge;
    int32_t m_nMaxAge;
    int32_t m_nNegate;
};

// A new core string with the text; false when none was made.
YOSBOOL YICNewString(const wchar_t* text, YOSString** out);
