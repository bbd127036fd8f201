/*
 * Implements the shared behaviour of the content pack's data objects: reference counting,
 * interface lookup and the return to initial values. An object deletes itself in the Release that
 * takes its count to zero. The Reset functions let one object be filled again, and
 * BuildDataLocation derives an asset's folder and file name from its signature.
 */
#include "YICContentPackDTO.h"

#include "YDKGlobals.h"

namespace
{
const wchar_t* const kYICDefaultOwner = L"YOREL";
const wchar_t* const kYICDataFileExtension = L".ink";
const uint32_t kYICShortestSignature = 8;
} // namespace

void YICAssetTypeRecord::Reset()
{
    *this = YICAssetTypeRecord();
}

namespace YICContentPackDTO
{
int32_t YOSInterfaceImpl::Retain()
{
    return ++m_nRefCount;
}

int32_t YOSInterfaceImpl::Release()
{
    // Kept in a local because the member is gone once the object has deleted itself.
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

// Answers for the base interface only. Success hands out a counted reference that the receiver
// must release.
YOSBOOL YOSInterfaceImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    if (!YOSIsEqualId(id, IID_YOSInterface))
    {
        *out = nullptr;
        return 0;
    }
    Retain();
    *out = static_cast<YOSInterface*>(this);
    return 1;
}

void YICEAVDTO::Reset()
{
    ID = 0;
    Name.Clear();
}

void YICFactDTO::Reset()
{
    ID = 0;
    AgeMin = 0;
    AgeMax = 0;
    Subject.Clear();
    Negate = 0;
    Entity.Reset();
    Attribute.Reset();
    Value.Reset();
}

void YICAssetTagDTO::Reset()
{
    ID = 0;
    UserDefined = 0;
    DefaultAsset = 0;
    Value.Clear();
}

YICAssetDataDTO::YICAssetDataDTO() : Owner(kYICDefaultOwner)
{
}

void YICAssetDataDTO::Reset()
{
    ID = 0;
    for (YDKString* text :
         {&Signature, &Name, &NameOverride, &LocaleOverride, &DataFileName, &DataFolder, &DataFile, &Source})
        text->Clear();
    AccessControl = YIC_ACCESS_READ_ONLY;
    Owner = kYICDefaultOwner;
    IsDefault = 0;
    // Thumbnail and tag list are emptied in place, so other holders of the same objects see the
    // change.
    if (!Thumbnail.IsNull())
        Thumbnail->SetData(nullptr, 0);
    Type.Reset();
    if (!Tags.IsNull())
        Tags->RemoveAll();
}

// The signature "0123456789ab" gives the folder "89/ab/" (with '/' as separator) and the file
// "0123456789ab.ink". A signature under eight characters returns false and leaves both fields as
// they were.
bool YICAssetDataDTO::BuildDataLocation()
{
    const uint32_t n = Signature.GetLength();
    if (n < kYICShortestSignature)
        return false;
    const wchar_t separator = g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
    DataFolder = Signature.GetMid(static_cast<int32_t>(n - 4), 2) + separator +
                 Signature.GetMid(static_cast<int32_t>(n - 2), 2) + separator;
    DataFile = Signature + kYICDataFileExtension;
    return true;
}
} // namespace YICContentPackDTO

void YICSubjectRecord::Reset()
{
    *this = YICSubjectRecord();
}

void YICLanguageRecord::Reset()
{
    *this = YICLanguageRecord();
}

void YICTranslationRecord::Reset()
{
    *this = YICTranslationRecord();
}

void YICAssetGroupRecord::Reset()
{
    ID = 0;
    IDParent = 0;
    Name.Clear();
    NameOverride.Clear();
    UserDefined = 0;
    // An existing list is reused; a group without one gets a new list if the object factory is
    // there.
    if (!Assets.IsNull())
        Assets->RemoveAll();
    else if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&Assets);
    Groups.clear();
    if (!Tags.IsNull())
        Tags->RemoveAll();
}
