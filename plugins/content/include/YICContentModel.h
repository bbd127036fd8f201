// The content model: the vocabulary in which a content repository answers
// the activity wizard and the gallery. Items (entities, attributes, values,
// assets) and facts are small counted holders made by the item factory; the
// repository manager lists the repository factories and repositories; a
// repository answers through three views (repository, asset base, knowledge
// base).
//
// Operations answer true for success, except YICRepository::Open (0 open,
// 1 failed) and YICKnowledgeBase::GetAttributes (a status code). Every
// query hands out a new list that the caller owns. Texts are wide texts.
#pragma once

#include <cstdint>

#include "YOSObject.h"

class YGSImage;
class YOMObject;
struct YIC_IMPORT_PROGRESS;

// Item types (YICItem::GetType).
constexpr int32_t YIC_ITEM_ASSET_DATA = 1;
constexpr int32_t YIC_ITEM_ASSET_GROUP = 2;
constexpr int32_t YIC_ITEM_ENTITY = 3;
constexpr int32_t YIC_ITEM_ATTRIBUTE = 4;
constexpr int32_t YIC_ITEM_VALUE = 5;

// Status codes of YICKnowledgeBase::GetAttributes.
constexpr int32_t YIC_ATTRIBUTES_FOUND = 0;
constexpr int32_t YIC_ATTRIBUTES_UNNAMED = 1;
constexpr int32_t YIC_ATTRIBUTES_NO_LIST = 0x10000;
constexpr int32_t YIC_ATTRIBUTES_DATABASE_ERROR = 0x20000;
constexpr int32_t YIC_ATTRIBUTES_NONE = 0x30000;

// Type and name of the local repository factory.
constexpr int32_t YIC_LOCAL_REPOSITORY_TYPE = 65;
constexpr const wchar_t* YIC_LOCAL_REPOSITORY_NAME = L"Local Repository for Yorel Content Model";

// The property key of an item's untranslated name.
constexpr const wchar_t* YIC_PROPERTY_KEY = L"KEY";

class YICItem : public YOSInterface
{
public:
    virtual int32_t GetID() = 0;
    virtual int32_t GetType() = 0;
    // A new string with the value; false when the key is absent.
    virtual YOSBOOL GetProperty(const wchar_t* key, YOSString** out) = 0;
    virtual YOSBOOL GetExtendedProperty(const wchar_t* key, YOSString** out) = 0;
    virtual YOSBOOL SetProperty(const wchar_t* key, const wchar_t* value) = 0;
    virtual YOSBOOL SetExtendedProperty(const wchar_t* key, const wchar_t* value) = 0;
    // The owner (the repository that made the item), retained.
    virtual YOSBOOL GetRepository(YOSInterface** out) = 0;
};

class YICAsset : public YICItem
{
public:
    // Keeps one copy of a text; compares case-sensitively.
    virtual YOSBOOL AddTag(const wchar_t* tag) = 0;
    // Removes every copy; true when one was removed.
    virtual YOSBOOL RemoveTag(const wchar_t* tag) = 0;
    // A new list holding the tag strings.
    virtual YOSBOOL GetTags(YOSList** out) = 0;
};

// An asset hands out no data of its own: the activity wizard's library shows
// its thumbnail, and the page gets its object from the data file through
// YICAssetBase::LoadAssetObject.
class YICAssetData : public YICAsset
{
public:
    // Primary type number in bits 16 to 23, secondary 8 to 15, tertiary 0 to 7.
    virtual uint32_t GetAssetType() = 0;
    virtual YOSBOOL GetDataFile(YOSString** out) = 0;
    virtual YOSBOOL GetSignature(YOSString** out) = 0;
    virtual YOSBOOL SetSignature(const wchar_t* signature) = 0;
    virtual YOSBOOL GetThumbnail(YGSImage** out) = 0;
    // Stores a clone; false for no image.
    virtual YOSBOOL SetThumbnail(YGSImage* image) = 0;
    virtual YOSBOOL GetSource(YOSString** out) = 0;
    virtual YOSBOOL SetSource(const wchar_t* source) = 0;
};

class YICAssetGroup : public YICAsset
{
};

// An entity has (or, negated, has not) an attribute's value for a subject
// and an age range.
class YICFact : public YOSInterface
{
public:
    virtual YOSBOOL GetEntity(YICItem** out) = 0;
    virtual YOSBOOL GetAttribute(YICItem** out) = 0;
    virtual YOSBOOL GetValue(YICItem** out) = 0;
    virtual YOSBOOL GetSubject(YOSString** out) = 0;
    virtual YOSBOOL GetAgeRange(int32_t* minAge, int32_t* maxAge) = 0;
    virtual int32_t IsNegated() = 0;
};

// Each operation hands out a new object (one reference) and returns true;
// the arguments are not checked.
class YICItemFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateAssetData(int32_t id, uint32_t assetType, const wchar_t* dataFile, YOSInterface* owner,
                                    YICAssetData** out) = 0;
    virtual YOSBOOL CreateAssetGroup(int32_t id, YOSInterface* owner, YICAssetGroup** out) = 0;
    virtual YOSBOOL CreateFact(int32_t id, YICItem* entity, YICItem* attribute, YICItem* value, const wchar_t* subject,
                               int32_t minAge, int32_t maxAge, int32_t negate, YOSInterface* owner,
                               YICFact** out) = 0;
    virtual YOSBOOL CreateEntity(int32_t id, YOSInterface* owner, YICItem** out) = 0;
    virtual YOSBOOL CreateAttribute(int32_t id, YOSInterface* owner, YICItem** out) = 0;
    virtual YOSBOOL CreateValue(int32_t id, YOSInterface* owner, YICItem** out) = 0;
};

// The process's repository factories and repositories, in order of
// registration. The Get operations hand out copies; threads may add,
// remove and copy at the same time.
class YICRepositoryManager : public YOSInterface
{
public:
    virtual YOSBOOL AddRepositoryFactory(YOSInterface* factory) = 0;
    // Removes the first entry that is this object.
    virtual YOSBOOL RemoveRepositoryFactory(YOSInterface* factory) = 0;
    virtual YOSBOOL GetRepositoryFactories(YOSList** out) = 0;
    virtual YOSBOOL AddRepository(YOSInterface* repository) = 0;
    virtual YOSBOOL RemoveRepository(YOSInterface* repository) = 0;
    virtual YOSBOOL GetRepositories(YOSList** out) = 0;
};

class YICRepository;

class YICRepositoryFactory : public YOSInterface
{
public:
    virtual int32_t GetType() = 0;
    virtual YOSBOOL GetName(YOSString** out) = 0;
    // A new repository on the database path, not opened.
    virtual YOSBOOL OpenRepository(const wchar_t* databasePath, YICRepository** out) = 0;
};

class YICAssetBase;
class YICKnowledgeBase;

typedef void (*YICImportProgressCallback)(YIC_IMPORT_PROGRESS* progress);

class YICRepository : public YOSInterface
{
public:
    // 0 when open afterwards, 1 when the database could not be opened.
    virtual int32_t Open() = 0;
    virtual int32_t Close() = 0;
    virtual YOSBOOL IsOpen() = 0;
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual int32_t GetType() = 0;
    virtual YOSBOOL GetAssetBase(YICAssetBase** out) = 0;
    virtual YOSBOOL GetKnowledgeBase(YICKnowledgeBase** out) = 0;
    virtual YOSBOOL ImportContentPack(const wchar_t* packPath, YICImportProgressCallback callback) = 0;
    virtual YOSBOOL ExportContentPack(int32_t a, int32_t b, int32_t c) = 0;
};

class YICAssetBase : public YOSInterface
{
public:
    virtual YOSBOOL GetRepository(YICRepository** out) = 0;
    // The object an asset's data file holds; out stays empty when none.
    virtual YOSBOOL LoadAssetObject(YICAssetData* asset, YOMObject** out) = 0;
    // The assets (YICAssetData) carrying the tag, of the type word's type
    // (0 at a level: any); only the tag's default assets when it has any.
    virtual YOSBOOL GetAssets(const wchar_t* tag, uint32_t assetType, int32_t unused, const wchar_t* locale,
                              YOSList** out) = 0;
};

class YICKnowledgeBase : public YOSInterface
{
public:
    // Subjects (YOSString) listed for the locale or for no locale.
    virtual YOSBOOL GetSubjects(const wchar_t* locale, int32_t minAge, int32_t maxAge, YOSList** out) = 0;
    // Ascending ages (YDKObject<unsigned int>) of the subject's facts.
    virtual YOSBOOL GetAges(const wchar_t* subject, YOSArray** out) = 0;
    // Attribute items with at least minValues values; a status code.
    virtual int32_t GetAttributes(const wchar_t* locale, const wchar_t* subject, int32_t minAge, int32_t maxAge,
                                  int32_t minValues, YOSList** out) = 0;
    virtual YOSBOOL GetAttributeValues(const wchar_t* locale, const wchar_t* subject, int32_t minAge, int32_t maxAge,
                                       YICItem* attribute, YOSList** out) = 0;
    // Facts (YICFact) of the attribute; entity and value must be empty.
    virtual YOSBOOL GetFacts(const wchar_t* locale, YICItem* entity, YICItem* attribute, YICItem* value,
                             const wchar_t* subject, int32_t minAge, int32_t maxAge, YOSList** out) = 0;
    virtual YOSBOOL GetEntities(const wchar_t* locale, YICItem* attribute, YICItem* value, const wchar_t* subject,
                                int32_t minAge, int32_t maxAge, YOSList** out) = 0;
    virtual YOSBOOL GetRepository(YICRepository** out) = 0;
};
