// Imports one content pack (a zip of "0.xml", "assets.xml", "facts.xml",
// translation files and the data and thumbnail entries they name) into the
// local content repository.
//
// Everything happens in one immediate database transaction, with the assets'
// data files written below the asset folder beside it: an older installed
// version is removed first, the same version only gains new languages, a
// newer installed version refuses the pack. A failed import leaves rows and
// files as they were.
//
// A pack is outside input: signatures, entry sizes, group depth, ages,
// versions and translation file names are checked before they become paths,
// allocations or rows; data files are written under a temporary name without
// following links and renamed into place; paths are absolute and the
// process's working folder is never changed.
//
// Threads: one object per import, used by the caller's thread, which also
// receives the progress calls. Imports of several processes into one
// repository run one after the other (the transaction and a lock file in the
// asset folder).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "YDKString.h"
#include "YICContentPackDTO.h"

class YICDatabase;
class YOSXMLDocument;
class YOSXMLElement;
class YOSZipFileIO;
class YOSArray;

// One progress report, valid only during the call.
struct YIC_IMPORT_PROGRESS
{
    // 1 registering, 2 assets, 3 facts, 4 one translation file, 5 removal of
    // the installed version.
    int32_t Phase;
    // 0 to 100.
    double Percent;
    const wchar_t* PackName;
    // Phase 4 only: the number of translation files and the current one from 1.
    uint32_t FileCount;
    int32_t FileNumber;
};

typedef void (*YICImportProgressCallback)(YIC_IMPORT_PROGRESS* progress);

// Limits on what one pack may bring.
constexpr uint32_t YIC_PACK_MAX_THUMBNAIL = 4u << 20;
constexpr uint32_t YIC_PACK_MAX_DATA_ENTRY = 256u << 20;
constexpr uint64_t YIC_PACK_MAX_TOTAL = uint64_t(2) << 30;
// Nesting of GROUP elements.
constexpr int32_t YIC_PACK_MAX_GROUP_DEPTH = 32;

// Versions of a pack: one to four dot-separated whole numbers of at most nine
// digits; missing parts count 0. False for any other text.
bool YICParseVersion(const wchar_t* text, uint32_t (&parts)[4]);

class YICPackImportExport
{
public:
    // Results of GetPackStatus.
    enum PackStatus : int32_t
    {
        StatusError = 0,
        StatusNew = 1,
        StatusUpgrade = 2,
        StatusSame = 3,
        StatusNewer = 4
    };

    // The full path of the repository's asset folder.
    explicit YICPackImportExport(const wchar_t* assetFolder);
    virtual ~YICPackImportExport();
    YICPackImportExport(const YICPackImportExport&) = delete;
    YICPackImportExport& operator=(const YICPackImportExport&) = delete;

    // True when the pack was imported and the transaction committed. The
    // database is created when needed, opened, and closed again.
    bool Import(YICDatabase& db, const wchar_t* packPath, YICImportProgressCallback callback);
    // Not offered.
    bool Export(YICDatabase& db, const wchar_t* packPath, const wchar_t* name, YICImportProgressCallback callback);

    // ---- Readers: one document or element into a record; log and false on
    // anything the pack format does not allow.

    bool CreateXMLDocument(const wchar_t* entry, YOSZipFileIO* archive, YDKPtr<YOSXMLDocument>& document);
    bool ValidateVersionXML(YOSXMLDocument* document, YDKPtr<YOSXMLElement>& contentPack);
    bool ValidateSubjectsXML(YOSXMLDocument* document, YDKPtr<YOSXMLElement>& root);
    bool ValidateAssetsXML(YOSXMLDocument* document, YDKPtr<YOSXMLElement>& data, YDKPtr<YOSXMLElement>& groups);
    bool ValidateFactsXML(YOSXMLDocument* document, YDKPtr<YOSXMLElement>& root);
    bool ValidateTranslationXML(YOSXMLDocument* document, const wchar_t* entry, YDKPtr<YOSXMLElement>& root);
    // Names of the entries that begin with "strings" and end with ".xml".
    bool GetTranslationEntries(YOSZipFileIO* archive, std::vector<YDKString>& entries);
    bool GetAssetFromXML(YICContentPackDTO::YICAssetDataDTO& asset, YOSXMLElement* element, YOSZipFileIO* archive);
    bool GetAssetTagFromXML(YDKPtr<YICContentPackDTO::YICAssetTagDTO>& tag, YOSXMLElement* element);
    // depth counts the group's own level from 1.
    bool GetAssetGroupFromXML(YICAssetGroupRecord& group, YOSXMLElement* element, int32_t depth = 1);
    bool GetFactFromXML(YICContentPackDTO::YICFactDTO& fact, YOSXMLElement* element);
    // The locale of "strings[ll_cc].xml" (or "xx_xx"); false for any other name.
    static bool GetTranslationLocale(const wchar_t* entry, YDKString& locale);

    // The pack as read from "0.xml" and registered.
    const YICPackRecord& GetPack() const { return m_pack; }
    void SetPackPath(const wchar_t* path) { m_pack.Path = path; }

    // ---- Steps of the import (the database is open, inside the transaction)

    bool ImportSubjects(YICDatabase& db);
    bool ImportPack(YICDatabase& db, YOSZipFileIO* archive, int32_t& status);
    int32_t GetPackStatus(YICDatabase& db);
    bool ImportAssets(YICDatabase& db, YOSZipFileIO* archive);
    bool ImportFacts(YICDatabase& db, YOSZipFileIO* archive);
    bool ImportTranslations(YICDatabase& db, YOSZipFileIO* archive, bool skipKnown);
    bool RemoveContentPack(YICDatabase& db);
    // Deletes the set-aside files; the written ones stay.
    bool CommitFiles();
    // Deletes the written files (and their temporary names), then moves the
    // set-aside files back.
    bool RollbackFiles();
    // Puts back a set-aside data file that the database still names and
    // removes other set-aside and temporary files that a crashed import left.
    bool RecoverAssetFiles(YICDatabase& db);

private:
    bool _RootOf(YOSXMLDocument* document, const wchar_t* file, const wchar_t* expected, YDKPtr<YOSXMLElement>& root);
    // The TAG children into a new array (none made without a TAG).
    bool _GetTagsFromXML(YOSXMLElement* tags, YDKPtr<YOSArray>& out);
    bool _ReadThumbnail(YICContentPackDTO::YICAssetDataDTO& asset, const YDKString& entry, YOSZipFileIO* archive);
    bool _CheckPackSize(YOSZipFileIO* archive);
    void _LogPackStatus(int32_t status);
    bool _ReportProgress(int32_t phase, double percent, uint32_t fileCount = 0, int32_t fileNumber = 0);

    bool _CreateSubjects(YICDatabase& db, YOSXMLElement* subjects);
    bool _CreateSubject(YICDatabase& db, YOSXMLElement* subject);
    bool _CreateAssets(YICDatabase& db, YOSXMLElement* data, YOSZipFileIO* archive);
    bool _CreateAsset(YICDatabase& db, YOSXMLElement* element, YOSZipFileIO* archive);
    bool _CopyAssetDataToRepository(YOSZipFileIO* archive, YICContentPackDTO::YICAssetDataDTO& asset);
    bool _CreateAssetTags(YICDatabase& db, YICContentPackDTO::YICAssetDataDTO& asset);
    // add(tag) for each tag; the first failure is logged with the table.
    template <class Add> bool _AddTags(YOSArray* tags, const wchar_t* table, const YDKString& owner, Add add);
    bool _ImportGroups(YICDatabase& db, YOSXMLElement* groups);
    bool _CreateGroup(YICDatabase& db, YICAssetGroupRecord& group);
    bool _CreateGroupTags(YICDatabase& db, YICAssetGroupRecord& group);
    bool _CreateGroupAssets(YICDatabase& db, YICAssetGroupRecord& group);
    bool _CreateFacts(YICDatabase& db, YOSXMLElement* facts);
    bool _CreateFact(YICDatabase& db, YOSXMLElement* element);
    bool _CreateLanguageTranslations(YICDatabase& db, const YDKString& entry, YOSXMLElement* root, bool skipKnown,
                                     uint32_t fileCount, int32_t fileNumber);
    bool _CreateLanguage(YICDatabase& db, YICLanguageRecord& language);
    bool _CreateTranslationFromXML(YICDatabase& db, YICLanguageRecord& language, YOSXMLElement* element);
    bool _CreateTranslation(YICDatabase& db, YICTranslationRecord& translation);

    bool _RenamePackAssetFiles(YICDatabase& db);
    void _AddCopiedFile(const std::wstring& path) { m_copiedFiles.push_back(path); }

    // Calls step(element) for each element while it succeeds, with the
    // intermediate reports of the phase; then reports the phase at 100.
    template <class Step>
    bool _ForEachWithProgress(const std::vector<YDKPtr<YOSXMLElement>>& elements, int32_t phase, uint32_t fileCount,
                              int32_t fileNumber, Step step);

    std::wstring m_assetFolder;
    // Full paths of the data files this import wrote.
    std::vector<std::wstring> m_copiedFiles;
    // Full paths (without ".delete") of the data files set aside.
    std::vector<std::wstring> m_setAsideFiles;
    // Signature to Asset row of every asset of this pack.
    std::unordered_map<std::wstring, int32_t> m_assetIDs;
    YICPackRecord m_pack;
    YICPackRecord m_installed;
    YICImportProgressCallback m_callback = nullptr;
    // Folders below the asset folder made (or found) by this import.
    std::set<std::wstring> m_madeFolders;
    // Uncompressed bytes the data files of this import may still take.
    uint64_t m_dataBudget = YIC_PACK_MAX_TOTAL;
};
