/*
 * Keeps items, assets and facts in memory and answers text queries with newly made strings.
 * Properties live in maps that are made on first use, with boxed strings as keys and values, while
 * an asset's tags live in a list made together with the asset. Strings, maps and lists come from
 * the global object factory, and operations that need a new one return 0 without it. Nothing here
 * takes a lock, so an object must be filled before it is shared.
 */
#include "YICItemImpl.h"

#include <vector>

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "ygs/YGSGraphics.h"

// A null text gives an empty string, so the receiver cannot tell the two apart. Except for a null
// out, out is cleared first and stays null when there is no object factory.
YOSBOOL YICNewString(const wchar_t* text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text != nullptr ? text : L"", out) &&
           *out != nullptr;
}

YICItemCore::YICItemCore(int32_t id, int32_t type, YOSInterface* owner) : m_nID(id), m_nType(type), m_oOwner(owner)
{
}

// Releases in reverse order of declaration, the order in which the members would be destroyed
// anyway.
YICItemCore::~YICItemCore()
{
    m_oOwner.Release();
    m_oExtended.Release();
    m_oProperties.Release();
}

YOSBOOL YICItemCore::GetRepository(YOSInterface** out)
{
    return YICHandOutRetained(m_oOwner.Get(), out);
}

// The map is keyed by objects, so the key is boxed for the lookup. Out is written only once a
// value was found; for an absent key it keeps what it held, and the caller must go by the result.
YOSBOOL YICItemCore::Get(YDKPtr<YOSMap>& map, const wchar_t* key, YOSString** out)
{
    if (map.IsNull() && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateMap(&map)))
        return 0;
    YDKPtr<YDKObject<YDKString>> box;
    // Attach takes over the reference that came with new, so the box goes away at the end of the
    // call.
    box.Attach(new YDKObject<YDKString>(YDKString(key)));
    // Treated as borrowed from the map: it is read below and not released.
    YOSInterface* found = nullptr;
    if (!map->Lookup(box.Get(), &found) || found == nullptr)
        return 0;
    // Set stores values as this box type, so they must be read back as the same type; anything
    // else ends in 0.
    YDKObject<YDKString>* value = YDKObject<YDKString>::FromElement(found);
    return value != nullptr && YICNewString(value->GetValue().GetBuffer(), out);
}

YOSBOOL YICItemCore::Set(YDKPtr<YOSMap>& map, const wchar_t* key, const wchar_t* value)
{
    if (map.IsNull() && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateMap(&map)))
        return 0;
    YDKPtr<YDKObject<YDKString>> keyBox;
    keyBox.Attach(new YDKObject<YDKString>(YDKString(key)));
    YDKPtr<YDKObject<YDKString>> valueBox;
    valueBox.Attach(new YDKObject<YDKString>(YDKString(value)));
    map->SetAt(keyBox.Get(), valueBox.Get());
    return 1;
}

YOSBOOL YICItemImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICItem>(this, id, out);
}

// Unlike the property maps, the list is not tried again later: if it cannot be made here, the tag
// operations return 0 for the asset's whole life.
YICTagList::YICTagList()
{
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&m_oTags);
}

namespace
{
// The cast is unchecked and relies on AddTag, which puts in only strings from YICNewString. Null
// counts as the empty text, just as it does there, so adding null twice leaves one empty tag.
bool SameText(YOSInterface* element, const wchar_t* text)
{
    return element != nullptr && static_cast<YOSString*>(element)->IsEqual(text != nullptr ? text : L"");
}
} // namespace

// A tag that is already there counts as success: adding "ink" twice returns 1 both times and
// leaves one entry.
YOSBOOL YICTagList::AddTag(const wchar_t* tag)
{
    if (m_oTags.IsNull())
        return 0;
    YDKPtr<YOSEnumeration> tags;
    if (m_oTags->CreateEnumeration(&tags))
        while (tags->HasMore())
        {
            YOSInterface* element = nullptr;
            tags->GetNext(&element);
            if (SameText(element, tag))
                return 1;
        }
    YDKPtr<YOSString> text;
    if (!YICNewString(tag, &text))
        return 0;
    m_oTags->AddTail(text.Get());
    return 1;
}

YOSBOOL YICTagList::RemoveTag(const wchar_t* tag)
{
    if (m_oTags.IsNull())
        return 0;
    // Collected without references of their own; the list still holds the elements until their
    // turn to be removed.
    std::vector<YOSInterface*> found;
    YDKPtr<YOSEnumeration> tags;
    if (m_oTags->CreateEnumeration(&tags))
        while (tags->HasMore())
        {
            YOSInterface* element = nullptr;
            tags->GetNext(&element);
            if (SameText(element, tag))
                found.push_back(element);
        }
    tags.Release();
    // Removed after the walk: the list must not change under its enumeration.
    for (YOSInterface* element : found)
        m_oTags->Remove(element);
    return found.empty() ? 0 : 1;
}

YOSBOOL YICTagList::GetTags(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOSObject> copy;
    if (m_oTags.IsNull() || !m_oTags->Clone(&copy) || copy.IsNull())
        return 0;
    // The query gives the caller a reference of its own, and the one in copy ends with this call,
    // so the new list belongs to the caller alone.
    return copy->QueryInterface(IID_YOSList, reinterpret_cast<void**>(out)) && *out != nullptr;
}

YICAssetDataImpl::YICAssetDataImpl(int32_t id, uint32_t assetType, const wchar_t* dataFile, YOSInterface* owner)
    : m_item(id, YIC_ITEM_ASSET_DATA, owner), m_nAssetType(assetType), m_sDataFile(dataFile)
{
}

YOSBOOL YICAssetDataImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICAssetData>(this, id, out);
}

YOSBOOL YICAssetDataImpl::GetDataFile(YOSString** out)
{
    return YICNewString(m_sDataFile.GetBuffer(), out);
}

YOSBOOL YICAssetDataImpl::GetSignature(YOSString** out)
{
    return YICNewString(m_sSignature.GetBuffer(), out);
}

YOSBOOL YICAssetDataImpl::SetSignature(const wchar_t* signature)
{
    m_sSignature = YDKString(signature);
    return 1;
}

// Hands out the stored image, not a clone, with a reference from the query. Returns 0 while no
// thumbnail is set.
YOSBOOL YICAssetDataImpl::GetThumbnail(YGSImage** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !m_oThumbnail.IsNull() && m_oThumbnail->QueryInterface(IID_YGSImage, reinterpret_cast<void**>(out)) &&
           *out != nullptr;
}

// Cloning cuts the tie to the caller's image, which may change afterwards without touching the
// asset.
YOSBOOL YICAssetDataImpl::SetThumbnail(YGSImage* image)
{
    if (image == nullptr)
        return 0;
    YDKPtr<YOSObject> copy;
    if (!image->Clone(&copy) || copy.IsNull())
        return 0;
    // Reached only with a finished clone, so a failed call leaves the earlier thumbnail in place.
    m_oThumbnail = copy;
    return 1;
}

YOSBOOL YICAssetDataImpl::GetSource(YOSString** out)
{
    return YICNewString(m_sSource.GetBuffer(), out);
}

YOSBOOL YICAssetDataImpl::SetSource(const wchar_t* source)
{
    m_sSource = YDKString(source);
    return 1;
}

YOSBOOL YICAssetGroupImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICAssetGroup>(this, id, out);
}

YICFactImpl::YICFactImpl(int32_t id, YICItem* entity, YICItem* attribute, YICItem* value, const wchar_t* subject,
                         int32_t minAge, int32_t maxAge, int32_t negate, YOSInterface* owner)
    : m_nID(id), m_oOwner(owner), m_oEntity(entity), m_oAttribute(attribute), m_oValue(value), m_sSubject(subject),
      m_nMinAge(minAge), m_nMaxAge(maxAge), m_nNegate(negate)
{
}

// The owner goes last, so the three items are let go while the fact still holds its repository.
YICFactImpl::~YICFactImpl()
{
    m_oValue.Release();
    m_oAttribute.Release();
    m_oEntity.Release();
    m_oOwner.Release();
}

YOSBOOL YICFactImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YICFact>(this, id, out);
}

YOSBOOL YICFactImpl::GetSubject(YOSString** out)
{
    return YICNewString(m_sSubject.GetBuffer(), out);
}

// Either pointer may be null when only one bound is wanted: for a fact made with ages 3 and 6,
// passing null for minAge just writes 6 to maxAge.
YOSBOOL YICFactImpl::GetAgeRange(int32_t* minAge, int32_t* maxAge)
{
    if (minAge != nullptr)
        *minAge = m_nMinAge;
    if (maxAge != nullptr)
        *maxAge = m_nMaxAge;
    return 1;
}
