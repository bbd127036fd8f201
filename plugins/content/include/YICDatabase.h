// The SQL layer of the local content repository: every statement on
// "contentrepository.db" goes through one YICDatabase, which sits on the
// core's database service.
//
// The file holds a knowledge base (subjects, entities, attributes, values,
// facts, languages, texts, translations) and an asset base (assets, tags,
// groups, asset types). Rows that several content packs bring are stored
// once; the pack-map tables name every pack that brought a row, and removing
// a pack deletes only what no other pack maps.
//
// Every operation answers true for success and never throws. Statements are
// prepared on first use and kept until Close; each use binds, runs and
// resets. Out collections and out texts are the caller's afterwards.
//
// Threads: one thread at a time per object; the object takes no lock. Other
// programs open the file through objects of their own and meet through
// SQLite's file locks: a statement waits for another connection's lock up to
// the core's busy timeout. An import runs between BeginTransaction and
// CommitTransaction, so a crash or a failure leaves the file as it was.
//
// Writes are refused, with one log line, on a file whose schema version is
// not the one this layer writes.
#pragma once

#include <cstdint>

#include "YDKPtr.h"
#include "YDKString.h"
#include "YICContentPackDTO.h"
#include "YOSDatabase.h"
#include "YOSObject.h"

// The one schema version this layer reads and writes.
constexpr const wchar_t* YIC_DATABASE_VERSION = L"1.0";
// The locale whose texts count for every locale.
constexpr const wchar_t* YIC_NEUTRAL_LOCALE = L"xx_xx";
// Ages that facts may cover; GetAges skips ranges outside.
constexpr int32_t YIC_AGE_MIN = 0;
constexpr int32_t YIC_AGE_MAX = 99;

// "D4/E5/<signature>.ink" with a signature of 8 to 64 letters, digits, "_"
// or "-": a stored data file name the caller may join to its asset folder.
bool YICIsDataFileName(const YDKString& name);

class YICDatabase
{
public:
    explicit YICDatabase(const wchar_t* path);
    ~YICDatabase();
    YICDatabase(const YICDatabase&) = delete;
    YICDatabase& operator=(const YICDatabase&) = delete;

    const YDKString& GetPath() const { return m_path; }

    // ---- File, schema and transactions

    // Opens the file in a new database object (made when absent).
    bool Open();
    // Drops the prepared statements, then closes the file.
    bool Close();
    bool ReleaseStatements();
    // An immediate transaction: it waits for another writer from its start,
    // so two imports run one after the other.
    bool BeginTransaction();
    bool CommitTransaction();
    bool RollbackTransaction();
    // Prepares, runs once and drops one statement.
    bool Execute(const wchar_t* sql);
    // Creates the file with every table, view and initial row in one
    // transaction, and leaves it closed. Changes nothing in a complete file.
    bool CreateDatabase();
    // A new empty core array; false, logged, when none could be made.
    bool CreateArray(YDKPtr<YOSArray>& array);
    // Runs a bound statement and reads column 0 of its first row; resets it.
    bool QueryID(YOSDatabaseQuery* query, int32_t& id);

    // ---- Writes and look-ups of a pack's rows
    //
    // Inserts of rows with a natural key skip an existing row without error;
    // the look-up after it answers the existing row, which the pack map then
    // shares. A pack, or a pack-map row that exists already, fails. A
    // Get...ID clears its identifier, and fails leaving 0 when nothing matches.

    bool AddContentPack(const YICPackRecord& pack);
    bool GetContentPackID(const wchar_t* name, int32_t& id);
    // Fills ID, Version, Date and DateInstalled from the installed pack of
    // the record's name; an unknown name leaves the record as it was.
    bool GetContentPack(YICPackRecord& pack);
    bool AddSubject(const YICSubjectRecord& subject);
    bool AddSubjectLanguage(const YICSubjectRecord& subject);
    bool AddLanguage(const YICLanguageRecord& language);
    bool GetLanguageID(const wchar_t* locale, YICLanguageRecord& language);
    bool AddLanguagePackMap(const YICPackMapRecord& map);
    // The language of the record's locale that the pack maps; the record's
    // ID stays as it was when there is none.
    bool GetPackLanguageID(int32_t packID, YICLanguageRecord& language);
    bool AddText(const YICTranslationRecord& translation);
    bool GetTextID(const wchar_t* text, int32_t& id);
    // An empty plural is stored as NULL.
    bool AddTranslation(const YICTranslationRecord& translation);
    bool GetTranslationID(int32_t languageID, int32_t textID, int32_t& id);
    bool AddTranslationPackMap(const YICPackMapRecord& map);
    // Stores the asset under the type named by its three type names (no row
    // when they name no type) and its data file DataFolder + DataFile.
    // Refused without thumbnail bytes.
    bool AddAsset(const YICContentPackDTO::YICAssetDataDTO& asset);
    bool GetAssetID(const wchar_t* signature, int32_t& id);
    bool AddAssetPackMap(const YICPackMapRecord& map);
    bool AddAssetTag(int32_t assetID, const YICContentPackDTO::YICAssetTagDTO& tag);
    bool AddAssetGroup(const YICAssetGroupRecord& group);
    bool GetAssetGroupID(int32_t parentID, const wchar_t* name, YICAssetGroupRecord& group);
    bool AddGroupPackMap(const YICPackMapRecord& map);
    bool AddGroupAssetMap(const YICGroupAssetRecord& member);
    bool AddGroupTag(int32_t groupID, const YICContentPackDTO::YICAssetTagDTO& tag);
    bool AddEntity(const YICContentPackDTO::YICEAVDTO& entity);
    bool AddAttribute(const YICContentPackDTO::YICEAVDTO& attribute);
    bool AddValue(const YICContentPackDTO::YICEAVDTO& value);
    // Needs the subject, entity, attribute and value by name; without one of
    // them, or with AgeMax below AgeMin, nothing is inserted and the call
    // still succeeds.
    bool AddFact(const YICContentPackDTO::YICFactDTO& fact);
    bool GetFactID(const wchar_t* subject, const wchar_t* entity, const wchar_t* attribute, const wchar_t* value,
                   int32_t ageMin, int32_t ageMax, int32_t negate, int32_t& id);
    bool AddFactPackMap(const YICPackMapRecord& map);

    // ---- Removal of a pack (only the record's ID is used)
    //
    // Each deletes what only this pack maps; what another pack maps stays.
    // Call in this order inside one transaction: DeletePackGroups,
    // GetPackAssetFiles, DeletePackAssets, DeletePackTranslations,
    // DeletePackFacts, DeleteContentPack. An unknown pack deletes nothing.

    // Appends the data files (below the asset folder) of the assets only this
    // pack maps; the list is made on the first name. A name that is not a
    // data file name of the repository ends the list with false.
    bool GetPackAssetFiles(const YICPackRecord& pack, YDKPtr<YOSList>& files);
    bool DeletePackGroups(const YICPackRecord& pack);
    bool DeletePackAssets(const YICPackRecord& pack);
    // Also every text and language that no translation uses any more.
    bool DeletePackTranslations(const YICPackRecord& pack);
    // Entities, attributes and values used only by this pack's facts, then
    // the facts only this pack maps.
    bool DeletePackFacts(const YICPackRecord& pack);
    bool DeleteContentPack(const YICPackRecord& pack);

    // ---- Knowledge-base and asset queries
    //
    // A fact matches an age range when its own range overlaps it. A row that
    // cannot be read ends the enumeration with false; what came before stays.

    // Subjects that have facts, as strings appended to the list.
    bool GetSubjects(YOSList* subjects);
    bool GetSubjectLocales(const wchar_t* subject, YOSList* locales);
    // The ages the subject's facts cover, ascending, as unsigned boxes; age 0
    // is never listed. The array is made on the first age.
    bool GetAges(const wchar_t* subject, YDKPtr<YOSArray>& ages);
    // Attributes (YICEAVDTO) of the subject's facts in the age range that
    // have at least minCount distinct values named in the locale or the
    // neutral locale.
    bool GetAttributes(const wchar_t* locale, const wchar_t* subject, int32_t minAge, int32_t maxAge, int32_t minCount,
                       YDKPtr<YOSArray>& attributes);
    bool GetAttributeValues(const wchar_t* subject, int32_t minAge, int32_t maxAge, int32_t attributeID,
                            YDKPtr<YOSArray>& values);
    bool GetEntities(const wchar_t* subject, int32_t minAge, int32_t maxAge, int32_t attributeID, int32_t valueID,
                     YDKPtr<YOSArray>& entities);
    // YICFactDTO objects without Subject and Attribute.
    bool GetFacts(const wchar_t* subject, int32_t minAge, int32_t maxAge, int32_t attributeID, YDKPtr<YOSArray>& facts);
    // Assets (YICAssetDataDTO, ascending by ID, each with its matching tags)
    // carrying the tag, of the type word's type: primary number in bits 16
    // to 23, secondary in 8 to 15, tertiary in 0 to 7; a level of 0 takes
    // any type below the levels before it.
    bool GetAssets(const wchar_t* tag, uint32_t typeWord, bool& hasDefault, YDKPtr<YOSArray>& assets);
    // Without a translation the texts stay as passed and the result is true.
    bool GetTranslation(const wchar_t* locale, const wchar_t* text, YDKString& translated, YDKString& plural);
    // The stored locales of the locale's language ("en_us": en_gb, en_us),
    // sorted; false for a locale that is not "ll_cc" or when none matches.
    bool GetMatchingLocales(const wchar_t* locale, YDKPtr<YOSArray>& locales);

    // One cache slot per statement.
    enum class Statement : int32_t
    {
        SystemVersion,
        AddContentPack,
        GetContentPackID,
        GetContentPack,
        AddSubject,
        AddSubjectLanguage,
        AddLanguage,
        GetLanguageID,
        AddLanguagePackMap,
        GetPackLanguageID,
        AddText,
        GetTextID,
        AddTranslation,
        GetTranslationID,
        AddTranslationPackMap,
        AddAsset,
        GetAssetID,
        AddAssetPackMap,
        AddAssetTag,
        AddAssetGroup,
        GetAssetGroupID,
        AddGroupPackMap,
        AddGroupAssetMap,
        AddGroupTag,
        AddEntity,
        AddAttribute,
        AddValue,
        AddFact,
        GetFactID,
        AddFactPackMap,
        GetPackAssetFiles,
        DeletePackGroups,
        DeletePackAssets,
        DeletePackTranslations,
        DeleteOrphanTexts,
        DeleteOrphanLanguages,
        DeletePackEntities,
        DeletePackAttributes,
        DeletePackValues,
        DeletePackFacts,
        DeleteContentPack,
        GetSubjects,
        GetSubjectLocales,
        GetAges,
        GetAttributes,
        GetAttributeValues,
        GetEntities,
        GetFacts,
        GetAssetsOfAnyType,
        GetAssetsOfPrimaryType,
        GetAssetsOfSecondaryType,
        GetAssetsOfTertiaryType,
        GetTranslation,
        GetMatchingLocales,
        Count
    };
    // The statement's text.
    static const wchar_t* GetStatementText(Statement statement);

private:
    class Scope;

    // The slot's prepared statement, prepared into the slot when empty.
    bool _Prepare(Statement statement, YDKPtr<YOSDatabaseQuery>& query);
    template <class... Values> bool _Write(Statement statement, const Values&... values);
    template <class... Values> bool _LookUp(Statement statement, int32_t& id, const Values&... values);
    // Binds and runs; calls read(row) for each row while it succeeds.
    template <class Read, class... Values> bool _ReadRows(Statement statement, Read read, const Values&... values);
    // Into a new array: read(row, array) appends one element per row.
    template <class Read, class... Values>
    bool _ReadArray(Statement statement, YDKPtr<YOSArray>& out, Read read, const Values&... values);
    // add(string) with column 0 of each row.
    template <class Add, class... Values> bool _ReadStrings(Statement statement, Add add, const Values&... values);
    // Statements that run in order while each succeeds.
    template <class... Statements> bool _DeleteForPack(const YICPackRecord& pack, Statements... statements);
    // False, logged, on a file of another schema version.
    bool _IsWritable();
    // The stored version (empty without one); false when it cannot be read.
    bool _ReadVersion(YDKString& version);

    enum class Version
    {
        Unknown,
        Supported,
        Unsupported
    };

    YDKString m_path;
    YDKPtr<YOSDatabase> m_database;
    YDKPtr<YOSDatabaseQuery> m_statements[static_cast<int32_t>(Statement::Count)];
    // Read on the first write of each open period.
    Version m_version = Version::Unknown;
    YDKString m_versionText;
};
