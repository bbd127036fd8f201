// What a content pack carries between the pack reader, the content database
// and the local repository: four counted transfer objects (asset, asset tag,
// entity/attribute/value, fact) and the plain records of a pack, subject,
// language, translation, asset group and pack-map row.
//
// Texts start empty, numbers and flags (0 or 1) at 0. A transfer object is
// owned by whoever holds a reference; a record by whoever built it. Objects
// are used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "YDKPtr.h"
#include "YDKString.h"
#include "YOSObject.h"

// The three levels of an asset type: names as a pack gives them, numbers as
// the database stores them (0: no further level).
struct YICAssetTypeRecord
{
    YDKString NamePrimary;
    YDKString NameSecondary;
    YDKString NameTertiary;
    int32_t IDPrimary = 0;
    int32_t IDSecondary = 0;
    int32_t IDTertiary = 0;

    void Reset();
};

namespace YICContentPackDTO
{
// The counted base of the transfer objects; answers only YOSInterface.
class YOSInterfaceImpl : public YOSInterface
{
public:
    YOSInterfaceImpl() = default;
    YOSInterfaceImpl(const YOSInterfaceImpl&) = delete;
    YOSInterfaceImpl& operator=(const YOSInterfaceImpl&) = delete;
    ~YOSInterfaceImpl() override = default;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

private:
    std::atomic<int32_t> m_nRefCount{1};
};

// One named entity, attribute or value.
class YICEAVDTO : public YOSInterfaceImpl
{
public:
    void Reset();

    // Row of the Entity, Attribute or Value table; 0 until looked up.
    int32_t ID = 0;
    YDKString Name;
};

class YICFactDTO : public YOSInterfaceImpl
{
public:
    void Reset();

    int32_t ID = 0;
    int32_t AgeMin = 0;
    int32_t AgeMax = 0;
    // The subject's name.
    YDKString Subject;
    int32_t Negate = 0;
    // Members built and destroyed with the fact; their counts are never used.
    YICEAVDTO Entity;
    YICEAVDTO Attribute;
    YICEAVDTO Value;
};

class YICAssetTagDTO : public YOSInterfaceImpl
{
public:
    void Reset();

    // AssetTag row when read from the database; 0 otherwise.
    int32_t ID = 0;
    int32_t UserDefined = 0;
    // The asset is this tag's default asset.
    int32_t DefaultAsset = 0;
    YDKString Value;
};

// Access of an asset's object.
constexpr int32_t YIC_ACCESS_READ_ONLY = 0;
constexpr int32_t YIC_ACCESS_COPY_ON_WRITE = 1;
constexpr int32_t YIC_ACCESS_WRITABLE = 2;

class YICAssetDataDTO : public YOSInterfaceImpl
{
public:
    YICAssetDataDTO();

    // Back to the initial values; the thumbnail and tag objects stay, emptied.
    void Reset();
    // DataFolder and DataFile from the signature: "D4/E5/" and
    // "A1B2C3D4E5.ink" for A1B2C3D4E5. False, changing nothing, for a
    // signature of 7 characters or fewer.
    bool BuildDataLocation();

    int32_t ID = 0;
    YDKString Signature;
    YDKString Name;
    // Localised name in place of Name, and its locale.
    YDKString NameOverride;
    YDKString LocaleOverride;
    // In an import the pack's data entry; read from the database, the file
    // below the repository's asset folder.
    YDKString DataFileName;
    // Folder of the data file below the asset folder, ending with "/".
    YDKString DataFolder;
    YDKString DataFile;
    int32_t AccessControl = YIC_ACCESS_READ_ONLY;
    YDKString Owner;
    YDKString Source;
    int32_t IsDefault = 0;
    YDKPtr<YOSData> Thumbnail;
    YICAssetTypeRecord Type;
    // YICAssetTagDTO elements; none until made.
    YDKPtr<YOSArray> Tags;
};
} // namespace YICContentPackDTO

struct YICPackRecord
{
    // ContentPack row; 0 when not installed.
    int32_t ID = 0;
    // The pack file, for the import's messages only.
    YDKString Path;
    YDKString Name;
    YDKString Version;
    YDKString Date;
    YDKString DateInstalled;
};

struct YICSubjectRecord
{
    YDKString Name;
    YDKString LocaleID;
    int32_t IDMajor = 0;
    int32_t IDMinor = 0;

    void Reset();
};

struct YICLanguageRecord
{
    int32_t ID = 0;
    YDKString LocaleID;

    void Reset();
};

struct YICTranslationRecord
{
    int32_t IDLanguage = 0;
    int32_t IDText = 0;
    int32_t ID = 0;
    YDKString DefaultText;
    YDKString TranslatedText;
    // Empty: the text has no plural.
    YDKString TranslatedTextPlural;

    void Reset();
};

// A pack and one row that it brought.
struct YICPackMapRecord
{
    int32_t IDPack = 0;
    int32_t ID = 0;
};

struct YICGroupAssetRecord
{
    int32_t IDGroup = 0;
    int32_t IDAsset = 0;
};

// An asset group of a pack with its child groups, owned and destroyed with it.
struct YICAssetGroupRecord
{
    int32_t ID = 0;
    int32_t IDParent = 0;
    YDKString Name;
    YDKString NameOverride;
    int32_t UserDefined = 0;
    // Signatures (boxed YDKString) of the group's assets; none until used.
    YDKPtr<YOSList> Assets;
    std::vector<YICAssetGroupRecord> Groups;
    // YICAssetTagDTO elements, when the group has tags.
    YDKPtr<YOSArray> Tags;

    // Empties the signature list (making it when absent) and the tags, and
    // destroys the child groups.
    void Reset();
};
