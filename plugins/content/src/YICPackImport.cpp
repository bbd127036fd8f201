// The content pack import: its order of steps, the version decision, the
// progress reports and the rows each element writes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "YDKObject.h"
#include "YDKVersion.h"
#include "YICDatabase.h"
#include "YICPackImportExport.h"
#include "YICPackSupport.h"

using namespace YICContentPackDTO;
using yicpack::Elements;

namespace
{
// The subjects every import writes; not part of any pack.
const char kSubjectsXML[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<SUBJECTS>\n"
                            "  <SUBJECT MAJOR_ID=\"1\" MINOR_ID=\"0\">SCIENCE</SUBJECT>\n"
                            "  <SUBJECT MAJOR_ID=\"2\" MINOR_ID=\"0\">MATH</SUBJECT>\n"
                            "  <SUBJECT MAJOR_ID=\"3\" MINOR_ID=\"0\">SOCIAL_STUDIES</SUBJECT>\n"
                            "  <SUBJECT MAJOR_ID=\"4\" MINOR_ID=\"0\">MUSIC_AND_ARTS</SUBJECT>\n"
                            "  <SUBJECT MAJOR_ID=\"5\" MINOR_ID=\"0\" LOCALE_ID=\"en_us\">ENGLISH_LANGUAGE</SUBJECT>\n"
                            "</SUBJECTS>\n";

// Held while an import writes rows and files, so that one import's
// recovery never touches the files of another import in flight.
const char kImportLockName[] = "/.import.lock";

// Accepts a text that begins with a number after optional spaces and reports whether one was read.
// Empty text and "abc" give false; "12" gives 12. Parsing ends at the first character that does
// not belong to the number.
bool YICReadInt(const YDKString& text, int32_t& value)
{
    return !text.IsEmpty() && std::swscanf(text.GetBuffer(), L"%d", &value) == 1;
}

// Takes an exclusive flock on a file in the asset folder for the lifetime of the object. The lock
// belongs to the opened file, so importers in different processes, and two importers in one
// process, wait for each other. It is advisory: it restrains code that takes the same lock, not
// other programs that touch the folder.
class YICImportLock
{
public:
    explicit YICImportLock(const std::string& path)
    {
        // O_CREAT makes the first import create the file. O_NOFOLLOW refuses a symbolic link in
        // its place, and O_CLOEXEC keeps the descriptor out of programs started meanwhile, which
        // would otherwise hold the lock longer than the import.
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        // The wait has no time limit. A signal can end it early with EINTR, and the call is then
        // simply repeated.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }
    ~YICImportLock()
    {
        // Closing the descriptor gives up the lock. The file stays in place on purpose of the
        // scheme: if it were deleted, one importer could hold the old file while another locks a
        // new one of the same name.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
} // namespace

YICPackImportExport::YICPackImportExport(const wchar_t* assetFolder)
    : m_assetFolder(assetFolder != nullptr ? assetFolder : L"")
{
    // Trailing slashes are dropped because paths are later built as folder + "/" + rest:
    // "/data/assets//" becomes "/data/assets". The size test keeps a lone "/" intact. A null
    // folder has become empty text and passes through unchanged.
    while (m_assetFolder.size() > 1 && m_assetFolder.back() == L'/')
        m_assetFolder.pop_back();
}

YICPackImportExport::~YICPackImportExport() = default;

bool YICPackImportExport::Export(YICDatabase&, const wchar_t*, const wchar_t*, YICImportProgressCallback)
{
    YDK_LOG(YOS_LOG_ERROR, this, L"Method not implemented\n");
    return false;
}

bool YICPackImportExport::_ReportProgress(int32_t phase, double percent, uint32_t fileCount, int32_t fileNumber)
{
    // The structure lives on the stack and lends the buffer of the pack name, so a callback must
    // copy what it wants to keep after it returns. Without a callback the report is dropped and
    // still counts as done.
    YIC_IMPORT_PROGRESS progress = {phase, percent, m_pack.Name.GetBuffer(), fileCount, fileNumber};
    if (m_callback != nullptr)
        m_callback(&progress);
    return true;
}

// Runs a step on each element and turns the second half of a phase, 50 to 100 percent, into a
// limited number of reports. The first failing step ends the loop and decides the result. The
// closing report of 100 is sent after a failure too, so listeners must not read it as success.
template <class Step>
bool YICPackImportExport::_ForEachWithProgress(const Elements& elements, int32_t phase, uint32_t fileCount,
                                               int32_t fileNumber, Step step)
{
    const size_t n = elements.size();
    // Limits the callbacks for long lists. Up to 49 elements each one reports. With 110 elements a
    // report comes after every 4th, which makes 27 reports of about 1.85 percent each; the last
    // two elements are covered by the final 100. The value is at least 1, so the division and the
    // remainder below are defined for an empty list as well.
    const size_t every = n < 25 ? 1 : n / 25;
    const size_t reports = n / every;
    size_t done = 0;
    size_t reported = 0;
    bool result = true;
    for (const YDKPtr<YOSXMLElement>& element : elements)
    {
        result = step(element.Get());
        if (!result)
            break;
        if (++done % every == 0)
            _ReportProgress(phase, static_cast<double>(++reported) * (50.0 / static_cast<double>(reports)) + 50.0,
                            fileCount, fileNumber);
    }
    _ReportProgress(phase, 100, fileCount, fileNumber);
    return result;
}

// Rejects a pack before anything is written, first for its total size and then for the free space.
// The sizes are those the entries report; the bytes really written are counted again during the
// copy, against m_dataBudget.
bool YICPackImportExport::_CheckPackSize(YOSZipFileIO* archive)
{
    std::vector<YDKString> names;
    uint64_t total = 0;
    bool sized = yicpack::GetEntryNames(archive, names);
    // Stops as soon as the total exceeds the limit, so a pack with very many entries is not opened
    // to its end, and the 64-bit sum stays far from overflow. A total equal to the limit still
    // passes. An entry that cannot be opened or measured also ends the loop and rejects the pack.
    for (size_t i = 0; i < names.size() && sized && total <= YIC_PACK_MAX_TOTAL; ++i)
    {
        uint32_t size = 0;
        sized = archive->OpenEntry(names[i].GetBuffer()) && archive->GetSize(&size);
        archive->CloseEntry();
        total += size;
    }
    if (!sized || total > YIC_PACK_MAX_TOTAL)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Content pack %ls holds more than %llu bytes of data\n", m_pack.Path.GetBuffer(),
                static_cast<unsigned long long>(YIC_PACK_MAX_TOTAL));
        return false;
    }
    // Room for the data files, with a tenth to spare for the database.
    std::string folder = yicpack::ToOS(m_assetFolder);
    struct statvfs space = {};
    // The asset folder may not exist yet, since Import creates it after this check. The loop
    // climbs to the nearest parent that answers: "/data/assets" becomes "/data", then "/", where
    // the 1 keeps the root slash. If nothing answers, the free space is unknown and the import
    // goes on without this check.
    while (::statvfs(folder.c_str(), &space) != 0)
    {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || folder.size() <= 1)
            return true;
        folder.resize(slash > 0 ? slash : 1);
    }
    // Widened to 64 bits before multiplying, so large volumes do not overflow where the block
    // count is a narrower type. f_bavail counts the blocks open to ordinary users, without the
    // reserve for root.
    const uint64_t available = uint64_t(space.f_bavail) * space.f_frsize;
    if (available < total + total / 10)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Not enough free space for content pack %ls in %ls\n", m_pack.Path.GetBuffer(),
                m_assetFolder.c_str());
        return false;
    }
    return true;
}

// Controls the whole import. Checks and schema come first, then the lock, then one transaction in
// which all rows are written while files are copied alongside. Rows and files succeed or fail
// together: each failure after the transaction has begun leads to the same rollback of both. The
// database is closed again on return, and the lock is released last, when the local object goes
// out of scope.
bool YICPackImportExport::Import(YICDatabase& db, const wchar_t* packPath, YICImportProgressCallback callback)
{
    YDK_LOG(YOS_LOG_STATUS, this, L"Importing %ls\n", packPath);
    m_callback = callback;
    YDKPtr<YOSZipFileIO> archive;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&archive) || !archive->Open(packPath, YOS_IO_READ))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to open file %ls\n", packPath);
        return false;
    }
    m_pack.Path = packPath;
    if (!_CheckPackSize(archive))
        return false;
    // Works in a transaction of its own and closes the database, which is why it is opened again
    // further down. The schema therefore stays even if this import fails later.
    if (!db.CreateDatabase())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create database\n");
        return false;
    }
    if (!yicpack::MakeFolders(m_assetFolder, L""))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create folder %ls\n", m_assetFolder.c_str());
        return false;
    }
    // Taken before the transaction, in the same order by every importer.
    YICImportLock lock(yicpack::ToOS(m_assetFolder) + kImportLockName);
    if (!lock.IsHeld())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to lock folder %ls\n", m_assetFolder.c_str());
        return false;
    }
    if (!db.Open())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to open database\n");
        return false;
    }
    if (!db.BeginTransaction())
    {
        db.Close();
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create database transaction\n");
        return false;
    }
    RecoverAssetFiles(db);
    // The allowance for data bytes of this import. Each copied file reduces it by what was really
    // written, so all files together stay within the same limit that the pack size was checked
    // against.
    m_dataBudget = YIC_PACK_MAX_TOTAL;
    int32_t status = StatusError;
    // Subjects go first because facts refer to them, and the pack row comes next because the map
    // rows of assets, facts and translations need its identifier. The status decides which of
    // these follow.
    bool result = ImportSubjects(db) && ImportPack(db, archive, status);
    // A pack of the installed version is not an error: it can still bring languages that are
    // missing. Assets and facts are left alone, and translation files whose language the pack
    // already holds are skipped.
    if (result && status == StatusSame)
        result = ImportTranslations(db, archive, true);
    else if (result)
        result = ImportAssets(db, archive) && ImportFacts(db, archive) && ImportTranslations(db, archive, false);
    if (result)
    {
        // The rows first: until they are committed, the old files must stay
        // where the rows still name them.
        result = db.CommitTransaction();
        if (result)
            CommitFiles();
    }
    // Also reached when the commit itself failed, so the copied files are taken back in that case
    // too. The lock is still held here, which keeps other importers away until files and rows are
    // both restored.
    if (!result)
    {
        RollbackFiles();
        db.RollbackTransaction();
    }
    db.Close();
    return result;
}

// Reads 0.xml, compares the pack with the installed one and makes sure m_pack.ID is set when it
// returns true. For the same version GetPackStatus has already set it; for a new pack or an
// upgrade a row is added and looked up. An older pack than the installed one gives false, so the
// import ends and is rolled back.
bool YICPackImportExport::ImportPack(YICDatabase& db, YOSZipFileIO* archive, int32_t& status)
{
    status = StatusError;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> contentPack;
    if (!CreateXMLDocument(L"0.xml", archive, document) || !ValidateVersionXML(document, contentPack))
        return false;
    status = GetPackStatus(db);
    if (status == StatusSame)
        return true;
    if (status == StatusError || status == StatusNewer)
        return false;
    // Removal happens for an upgrade alone; a new pack passes through the first operand. The old
    // row has to go before the new one is added, because ContentPack allows one row for a name. It
    // all happens inside the transaction of Import, so a later failure brings the old pack back.
    bool result = status != StatusUpgrade || RemoveContentPack(db);
    _ReportProgress(1, 0);
    if (!result)
        return false;
    // The insert does not answer the identifier, so it is looked up by name right away. Everything
    // written later links its rows to the pack through m_pack.ID.
    if (!db.AddContentPack(m_pack) || !db.GetContentPackID(m_pack.Name.GetBuffer(), m_pack.ID))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls) in content pack file (%ls)\n",
                L"ContentPack", m_pack.Name.GetBuffer(), m_pack.Path.GetBuffer());
        return false;
    }
    return true;
}

int32_t YICPackImportExport::GetPackStatus(YICDatabase& db)
{
    int32_t status = StatusError;
    // A fresh record is needed each time: GetContentPack leaves the ID as it is when no such pack
    // exists, and an ID left from an earlier call would then pass for an installed pack.
    m_installed = YICPackRecord();
    m_installed.Name = m_pack.Name;
    uint32_t installed[4];
    uint32_t incoming[4];
    if (!db.GetContentPack(m_installed))
        status = StatusError;
    else if (m_installed.ID == 0)
        status = StatusNew;
    // Part by part: "1.10" is newer than "1.9", "2" is "2.0".
    else if (!YICParseVersion(m_installed.Version.GetBuffer(), installed) ||
             !YICParseVersion(m_pack.Version.GetBuffer(), incoming))
        status = StatusError;
    else
    {
        // The first differing part decides and ends the loop. Installed 1.9 against incoming 1.10:
        // the first parts are equal, then 9 is less than 10, so it is an upgrade. Installed 2.0
        // against incoming 1.9.5 is decided by the first part as newer.
        status = StatusSame;
        for (int i = 0; i < 4 && status == StatusSame; ++i)
            if (installed[i] != incoming[i])
                status = installed[i] > incoming[i] ? StatusNewer : StatusUpgrade;
        // ImportPack returns early for the same version, without a look-up of its own, so the
        // identifier must be carried over here for the translations that follow.
        if (status == StatusSame)
            m_pack.ID = m_installed.ID;
    }
    _LogPackStatus(status);
    return status;
}

void YICPackImportExport::_LogPackStatus(int32_t status)
{
    const wchar_t* path = m_pack.Path.GetBuffer();
    switch (status)
    {
    case StatusError:
        YDK_LOG(YOS_LOG_ERROR, this, L"Error exists in content pack %ls\n", path);
        break;
    case StatusUpgrade:
        YDK_LOG(YOS_LOG_STATUS, this, L"Version %ls is an upgrade of content pack %ls\n", m_pack.Version.GetBuffer(),
                path);
        break;
    case StatusSame:
        YDK_LOG(YOS_LOG_STATUS, this, L"Version %ls of content pack %ls already exists\n", m_pack.Version.GetBuffer(),
                path);
        break;
    case StatusNewer:
        YDK_LOG(YOS_LOG_STATUS, this, L"Newer version of content pack %ls already installed\n", path);
        break;
    // A new pack ends here and is not logged; the other four states each have a message.
    default:
        break;
    }
}

// ---- Subjects

bool YICPackImportExport::ImportSubjects(YICDatabase& db)
{
    YDKPtr<YOSIO> memory;
    if (g_oIOFactory.IsNull() || !g_oIOFactory->CreateMemoryIO(&memory) ||
        !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    const uint32_t size = static_cast<uint32_t>(sizeof(kSubjectsXML) - 1);
    uint32_t written = 0;
    // After writing, the position is at the end, so it is set back to 0; otherwise the parser
    // would find nothing to read. The size excludes the terminating null of the array, which is
    // not part of the XML text.
    if (!memory->Write(kSubjectsXML, 1, size, &written) || written != size || !memory->SetPosition(0))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create memory IO\n");
        return false;
    }
    YDKPtr<YOSXMLDocument> document;
    if (g_oXMLFactory.IsNull() || !g_oXMLFactory->CreateDocument(&document) || !document->Load(memory))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to load Subject XML document\n");
        return false;
    }
    YDKPtr<YOSXMLElement> root;
    return ValidateSubjectsXML(document, root) && _CreateSubjects(db, root);
}

bool YICPackImportExport::_CreateSubjects(YICDatabase& db, YOSXMLElement* subjects)
{
    for (const YDKPtr<YOSXMLElement>& subject : yicpack::ChildElements(subjects, L"SUBJECT"))
        if (!_CreateSubject(db, subject))
            return false;
    return true;
}

// Writes one subject and, when it names a locale, a second row that ties the two together.
// ENGLISH_LANGUAGE gives subject (5, 0) and a language row for en_us; SCIENCE gives subject (1, 0)
// alone. The subject goes first because the language row refers to it.
bool YICPackImportExport::_CreateSubject(YICDatabase& db, YOSXMLElement* element)
{
    YICSubjectRecord subject;
    YDKString major;
    YDKString minor;
    const bool present = yicpack::GetAttribute(element, L"MAJOR_ID", major) &&
                         yicpack::GetAttribute(element, L"MINOR_ID", minor) && yicpack::GetText(element, subject.Name);
    // The result is ignored because the attribute is optional: an empty LocaleID later means that
    // no language row is wanted. The two numbers and the name are required.
    yicpack::GetAttribute(element, L"LOCALE_ID", subject.LocaleID);
    if (present && YICReadInt(major, subject.IDMajor) && YICReadInt(minor, subject.IDMinor) && db.AddSubject(subject) &&
        (subject.LocaleID.IsEmpty() || db.AddSubjectLanguage(subject)))
        return true;
    YDK_LOG(YOS_LOG_ERROR, this, L"Error creating subject\n");
    return false;
}

// ---- Assets and groups

bool YICPackImportExport::ImportAssets(YICDatabase& db, YOSZipFileIO* archive)
{
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> data;
    YDKPtr<YOSXMLElement> groups;
    // The order matters: groups name their assets by signature, and those are resolved through
    // m_assetIDs, which _CreateAssets fills. A missing group section is accepted, a missing data
    // section depends on the validation.
    return CreateXMLDocument(L"assets.xml", archive, document) && ValidateAssetsXML(document, data, groups) &&
           _CreateAssets(db, data, archive) && (groups.IsNull() || _ImportGroups(db, groups));
}

bool YICPackImportExport::_CreateAssets(YICDatabase& db, YOSXMLElement* data, YOSZipFileIO* archive)
{
    _ReportProgress(2, 50);
    const Elements assets = yicpack::ChildElements(data, L"ASSET");
    if (assets.empty())
        return true;
    return _ForEachWithProgress(assets, 2, 0, 0,
                                [&](YOSXMLElement* element) { return _CreateAsset(db, element, archive); });
}

// Links one asset to the pack. An asset whose signature is already stored is shared: neither its
// row nor its file is written again, and just the pack link and the tags follow. For a new
// signature the row, its identifier and the file are made first.
bool YICPackImportExport::_CreateAsset(YICDatabase& db, YOSXMLElement* element, YOSZipFileIO* archive)
{
    YDKPtr<YICAssetDataDTO> asset;
    asset.Attach(new YICAssetDataDTO());
    if (!GetAssetFromXML(*asset, element, archive))
        return false;
    // The signature becomes a file name below the asset folder.
    if (!yicpack::IsSignature(asset->Signature))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls) in content pack file (%ls)\n",
                L"Asset", asset->Name.GetBuffer(), m_pack.Path.GetBuffer());
        return false;
    }
    if (!db.GetAssetID(asset->Signature.GetBuffer(), asset->ID))
    {
        if (!db.AddAsset(*asset))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls) in content pack file (%ls)\n",
                    L"Asset", asset->Name.GetBuffer(), m_pack.Path.GetBuffer());
            return false;
        }
        // The row comes before its file. If the copy fails, false travels up to Import, whose
        // rollback removes the row, so no asset remains that names a file which was not copied.
        if (!db.GetAssetID(asset->Signature.GetBuffer(), asset->ID) || !_CopyAssetDataToRepository(archive, *asset))
            return false;
    }
    // Recorded for known and new assets alike, so that a group can refer to either by signature.
    m_assetIDs[asset->Signature.GetBuffer()] = asset->ID;
    YICPackMapRecord map;
    map.IDPack = m_pack.ID;
    map.ID = asset->ID;
    if (!db.AddAssetPackMap(map))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls) in content pack file (%ls)\n",
                L"AssetPackMap", asset->Name.GetBuffer(), m_pack.Path.GetBuffer());
        return false;
    }
    return _CreateAssetTags(db, *asset);
}

// Copies one data entry to the asset folder by way of a ".tmp" file beside the target. The final
// name appears after the bytes are written, the file is closed and the checksum of the entry has
// been accepted, so a reader does not meet half a file under that name. Each failure after the
// entry was opened still reaches the closing of the entry and the removal of the temporary file.
bool YICPackImportExport::_CopyAssetDataToRepository(YOSZipFileIO* archive, YICAssetDataDTO& asset)
{
    if (!archive->OpenEntry(asset.DataFileName.GetBuffer()))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failure to open entry (%ls) in content pack file (%ls)\n",
                asset.DataFileName.GetBuffer(), m_pack.Path.GetBuffer());
        return false;
    }
    uint32_t size = 0;
    bool copied = !asset.DataFolder.IsEmpty() && !asset.DataFile.IsEmpty() && archive->GetSize(&size);
    // The smaller of what is left for the whole pack and what one entry may hold: with 10 bytes
    // left and 50 allowed per entry, the limit is 10. The reported size is tested against it
    // first, and the writer receives the same limit for the bytes that really arrive.
    const uint64_t limit = m_dataBudget < YIC_PACK_MAX_DATA_ENTRY ? m_dataBudget : YIC_PACK_MAX_DATA_ENTRY;
    if (copied && size > limit)
    {
        YDK_LOG(YOS_LOG_ERROR, this,
                L"Data entry (%ls) of %u bytes is larger than %llu bytes in content pack file (%ls)\n",
                asset.DataFileName.GetBuffer(), size, static_cast<unsigned long long>(limit), m_pack.Path.GetBuffer());
        copied = false;
    }
    std::string temporary;
    if (copied)
    {
        const std::wstring folder = asset.DataFolder.GetBuffer();
        const std::wstring path = m_assetFolder + L"/" + folder + asset.DataFile.GetBuffer();
        const std::string osPath = yicpack::ToOS(path);
        // Many assets share a folder: each is made and checked once.
        if (m_madeFolders.count(folder) == 0 && yicpack::MakeFolders(m_assetFolder, folder))
            m_madeFolders.insert(folder);
        copied = m_madeFolders.count(folder) != 0 && !yicpack::IsPlanted(osPath);
        if (copied)
        {
            temporary = osPath + ".tmp";
            // Listed before the write: a rollback also removes a partial file.
            _AddCopiedFile(path);
            yicpack::AssetFileWriter file(limit);
            copied = file.Create(temporary) && YDKCopyIO(archive, &file, nullptr, nullptr) && file.Close();
            // Partial files count as well. The subtraction is capped because the value is
            // unsigned: with 100 left and 130 written it takes away 100 and ends at 0 instead of
            // wrapping round to a huge allowance.
            m_dataBudget -= file.GetWritten() < m_dataBudget ? file.GetWritten() : m_dataBudget;
            if (file.LimitReached())
                YDK_LOG(YOS_LOG_ERROR, this, L"Data entry (%ls) is larger than %llu bytes in content pack file (%ls)\n",
                        asset.DataFileName.GetBuffer(), static_cast<unsigned long long>(limit),
                        m_pack.Path.GetBuffer());
        }
    }
    // Closing checks the entry's checksum.
    copied = archive->CloseEntry() && copied;
    // Cutting the last 4 characters removes ".tmp" and gives the final name: "a.png.tmp" becomes
    // "a.png". Both names are in the same folder, so rename replaces the target in one step.
    copied = copied && ::rename(temporary.c_str(), temporary.substr(0, temporary.size() - 4).c_str()) == 0;
    if (!copied)
    {
        // The name is empty when the copy was refused before a target was chosen; then there is no
        // file to remove.
        if (!temporary.empty())
            ::unlink(temporary.c_str());
        YDK_LOG(YOS_LOG_ERROR, this, L"Failure to copy asset (%ls) to repository (%ls) in content pack file (%ls)\n",
                asset.DataFileName.GetBuffer(), m_assetFolder.c_str(), m_pack.Path.GetBuffer());
    }
    return copied;
}

bool YICPackImportExport::_CreateAssetTags(YICDatabase& db, YICAssetDataDTO& asset)
{
    return _AddTags(asset.Tags, L"AssetTag", asset.Name,
                    [&](const YICAssetTagDTO& tag) { return db.AddAssetTag(asset.ID, tag); });
}

// Shared by assets and groups: the caller supplies the insert as a callable, and the table and
// owner names serve the error message alone. A null array means no tags and succeeds. The first
// tag that fails ends the run.
template <class Add>
bool YICPackImportExport::_AddTags(YOSArray* tags, const wchar_t* table, const YDKString& owner, Add add)
{
    for (uint32_t i = 0; tags != nullptr && i < tags->GetCount(); ++i)
    {
        // Elements are lent, not retained.
        YOSInterface* element = nullptr;
        tags->GetAt(i, &element);
        const YICAssetTagDTO* tag = static_cast<YICAssetTagDTO*>(element);
        // The pointer starts as null, so an element that was not delivered is treated as a failure
        // rather than passed on.
        if (tag == nullptr || !add(*tag))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls:%ls) in content pack file (%ls)\n",
                    table, owner.GetBuffer(), tag != nullptr ? tag->Value.GetBuffer() : L"", m_pack.Path.GetBuffer());
            return false;
        }
    }
    return true;
}

bool YICPackImportExport::_ImportGroups(YICDatabase& db, YOSXMLElement* groups)
{
    for (const YDKPtr<YOSXMLElement>& element : yicpack::ChildElements(groups, L"GROUP"))
    {
        YICAssetGroupRecord group;
        if (!GetAssetGroupFromXML(group, element))
            return false;
        // 0 is the root row that the schema inserts into AssetGroup, so the top groups of a pack
        // become its children.
        group.IDParent = 0;
        if (!_CreateGroup(db, group))
            return false;
    }
    return true;
}

// Creates a group and then, by recursion, its children. A group is identified by parent and name,
// so one that exists is reused and shared between packs. The record receives its identifier from
// the look-up, and the pack link, tags, members and children all depend on it.
bool YICPackImportExport::_CreateGroup(YICDatabase& db, YICAssetGroupRecord& group)
{
    if (!db.GetAssetGroupID(group.IDParent, group.Name.GetBuffer(), group))
    {
        if (!db.AddAssetGroup(group))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls) in content pack file (%ls)\n",
                    L"AssetGroup", group.Name.GetBuffer(), m_pack.Path.GetBuffer());
            return false;
        }
        if (!db.GetAssetGroupID(group.IDParent, group.Name.GetBuffer(), group))
            return false;
    }
    YICPackMapRecord map;
    map.IDPack = m_pack.ID;
    map.ID = group.ID;
    if (!db.AddGroupPackMap(map))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls) in content pack file (%ls)\n",
                L"GroupPackMap", group.Name.GetBuffer(), m_pack.Path.GetBuffer());
        return false;
    }
    if (!_CreateGroupTags(db, group) || !_CreateGroupAssets(db, group))
        return false;
    for (YICAssetGroupRecord& child : group.Groups)
    {
        // The child can be set just now, when the identifier of its parent is known. If "Animals"
        // received 7, its child "Birds" is looked up and created under parent 7, apart from a
        // "Birds" elsewhere in the tree.
        child.IDParent = group.ID;
        if (!_CreateGroup(db, child))
            return false;
    }
    return true;
}

bool YICPackImportExport::_CreateGroupTags(YICDatabase& db, YICAssetGroupRecord& group)
{
    return _AddTags(group.Tags, L"GroupTag", group.Name,
                    [&](const YICAssetTagDTO& tag) { return db.AddGroupTag(group.ID, tag); });
}

bool YICPackImportExport::_CreateGroupAssets(YICDatabase& db, YICAssetGroupRecord& group)
{
    if (group.Assets.IsNull())
        return true;
    YDKPtr<YOSEnumeration> enumeration;
    if (!group.Assets->CreateEnumeration(&enumeration))
        return false;
    while (enumeration->HasMore())
    {
        YOSInterface* element = nullptr;
        enumeration->GetNext(&element);
        YDKObject<YDKString>* boxed = YDKObject<YDKString>::FromElement(element);
        // An element that holds no text object is looked up as an empty signature, so it ends in
        // the same error as an unknown one.
        const YDKString signature = boxed != nullptr ? boxed->GetValue() : YDKString();
        // Searches the assets this importer has handled, not the database. A group that names an
        // asset stored by another pack, but absent from this one, makes the import fail.
        const auto found = m_assetIDs.find(signature.GetBuffer());
        if (found == m_assetIDs.end())
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Group referenced Asset (%ls:%ls) not found in content pack file %ls",
                    group.Name.GetBuffer(), signature.GetBuffer(), m_pack.Path.GetBuffer());
            return false;
        }
        YICGroupAssetRecord member;
        member.IDGroup = group.ID;
        member.IDAsset = found->second;
        if (!db.AddGroupAssetMap(member))
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls:%ls) in content pack file (%ls)\n",
                    L"GroupAssetMap", group.Name.GetBuffer(), signature.GetBuffer(), m_pack.Path.GetBuffer());
            return false;
        }
    }
    return true;
}

// ---- Facts

bool YICPackImportExport::ImportFacts(YICDatabase& db, YOSZipFileIO* archive)
{
    _ReportProgress(3, 0);
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    return CreateXMLDocument(L"facts.xml", archive, document) && ValidateFactsXML(document, root) &&
           _CreateFacts(db, root);
}

bool YICPackImportExport::_CreateFacts(YICDatabase& db, YOSXMLElement* facts)
{
    const Elements elements = yicpack::ChildElements(facts, L"FACT");
    // A pack without facts is valid: the phase then ends with its first report of 0.
    if (elements.empty())
        return true;
    _ReportProgress(3, 50);
    return _ForEachWithProgress(elements, 3, 0, 0, [&](YOSXMLElement* element) { return _CreateFact(db, element); });
}

// Writes the three names, then the fact that joins them, then the link to the pack. AddFact
// receives names, so their rows must exist before it. The chain stops at the first failure and
// remembers the table, which lets one message serve five cases.
bool YICPackImportExport::_CreateFact(YICDatabase& db, YOSXMLElement* element)
{
    YDKPtr<YICFactDTO> fact;
    fact.Attach(new YICFactDTO());
    if (!GetFactFromXML(*fact, element))
        return false;
    const wchar_t* failed = nullptr;
    if (!db.AddEntity(fact->Entity))
        failed = L"Entity";
    else if (!db.AddAttribute(fact->Attribute))
        failed = L"Attribute";
    else if (!db.AddValue(fact->Value))
        failed = L"Value";
    else if (!db.AddFact(*fact))
        failed = L"Fact";
    if (failed == nullptr)
    {
        // The look-up repeats the values the fact was stored with, because the insert does not
        // answer an identifier and the pack link needs one.
        if (!db.GetFactID(fact->Subject.GetBuffer(), fact->Entity.Name.GetBuffer(), fact->Attribute.Name.GetBuffer(),
                          fact->Value.Name.GetBuffer(), fact->AgeMin, fact->AgeMax, fact->Negate, fact->ID))
            return false;
        YICPackMapRecord map;
        map.IDPack = m_pack.ID;
        map.ID = fact->ID;
        if (db.AddFactPackMap(map))
            return true;
        failed = L"FactPackMap";
    }
    YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls:%ls:%ls) in content pack file (%ls)\n",
            failed, fact->Entity.Name.GetBuffer(), fact->Attribute.Name.GetBuffer(), fact->Value.Name.GetBuffer(),
            m_pack.Path.GetBuffer());
    return false;
}

// ---- Translations

bool YICPackImportExport::ImportTranslations(YICDatabase& db, YOSZipFileIO* archive, bool skipKnown)
{
    std::vector<YDKString> entries;
    if (!GetTranslationEntries(archive, entries))
        return false;
    const uint32_t count = static_cast<uint32_t>(entries.size());
    for (uint32_t i = 0; i < count; ++i)
    {
        // Files are numbered from 1 for the listener: with three files the reports carry 1 of 3, 2
        // of 3 and 3 of 3, and each file runs through its own 0 to 100 percent.
        const int32_t number = static_cast<int32_t>(i + 1);
        _ReportProgress(4, 0, count, number);
        YDKPtr<YOSXMLDocument> document;
        YDKPtr<YOSXMLElement> root;
        // Each file is loaded, validated and written before the next is opened. A failure in a
        // later file makes the whole import fail, and the rollback in Import also takes back the
        // languages written before it.
        if (!CreateXMLDocument(entries[i].GetBuffer(), archive, document) ||
            !ValidateTranslationXML(document, entries[i].GetBuffer(), root) ||
            !_CreateLanguageTranslations(db, entries[i], root, skipKnown, count, number))
            return false;
    }
    return true;
}

bool YICPackImportExport::_CreateLanguageTranslations(YICDatabase& db, const YDKString& entry, YOSXMLElement* root,
                                                      bool skipKnown, uint32_t fileCount, int32_t fileNumber)
{
    YICLanguageRecord language;
    if (!GetTranslationLocale(entry.GetBuffer(), language.LocaleID))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Error extracting locale ID from file name [%ls]\n", entry.GetBuffer());
        return false;
    }
    // Applies when the same version is imported again. If the pack holds en_us and the archive now
    // has en_us and fr_fr, the first is reported as finished without writing, and the second is
    // written in full.
    if (skipKnown && db.GetPackLanguageID(m_pack.ID, language))
    {
        _ReportProgress(4, 100, fileCount, fileNumber);
        return true;
    }
    _ReportProgress(4, 50, fileCount, fileNumber);
    if (!_CreateLanguage(db, language))
        return false;
    const Elements strings = yicpack::ChildElements(root, L"STRING");
    // Checked after the language was created, so a file without strings still links its language
    // to the pack.
    if (strings.empty())
        return true;
    return _ForEachWithProgress(strings, 4, fileCount, fileNumber, [&](YOSXMLElement* element) {
        return _CreateTranslationFromXML(db, language, element);
    });
}

bool YICPackImportExport::_CreateLanguage(YICDatabase& db, YICLanguageRecord& language)
{
    const wchar_t* failed = nullptr;
    // The insert is followed by a look-up because the identifier is needed twice: for the pack
    // link below and, through the record, for each translation of this file.
    if (!db.AddLanguage(language) || !db.GetLanguageID(language.LocaleID.GetBuffer(), language))
        failed = L"Language";
    else
    {
        YICPackMapRecord map;
        map.IDPack = m_pack.ID;
        map.ID = language.ID;
        if (!db.AddLanguagePackMap(map))
            failed = L"LanguagePackMap";
    }
    if (failed == nullptr)
        return true;
    YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls) in content pack file (%ls)\n", failed,
            language.LocaleID.GetBuffer(), m_pack.Path.GetBuffer());
    return false;
}

bool YICPackImportExport::_CreateTranslationFromXML(YICDatabase& db, YICLanguageRecord& language,
                                                    YOSXMLElement* element)
{
    YICTranslationRecord translation;
    translation.IDLanguage = language.ID;
    // The plural is optional, so its result is ignored and an absent one stays empty, which
    // AddTranslation stores as NULL. NAME and VALUE are required, and a string without either ends
    // the import.
    yicpack::GetAttribute(element, L"PLURAL", translation.TranslatedTextPlural);
    if (!yicpack::GetAttribute(element, L"NAME", translation.DefaultText) ||
        !yicpack::GetAttribute(element, L"VALUE", translation.TranslatedText))
        return false;
    return _CreateTranslation(db, translation);
}

// Writes the default text, its translation and the link to the pack, each needing the identifier
// of the one before. The text row is shared between languages: a default text is unique in Text,
// and Translation holds one row for each pair of language and text.
bool YICPackImportExport::_CreateTranslation(YICDatabase& db, YICTranslationRecord& translation)
{
    if (!db.AddText(translation))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls) in content pack file (%ls)\n",
                L"Text", translation.DefaultText.GetBuffer(), m_pack.Path.GetBuffer());
        return false;
    }
    // Fills IDText, which AddTranslation binds below; without this step the translation would not
    // point to its text.
    if (!db.GetTextID(translation.DefaultText.GetBuffer(), translation.IDText))
        return false;
    const wchar_t* failed = nullptr;
    if (!db.AddTranslation(translation))
        failed = L"Translation";
    else if (!db.GetTranslationID(translation.IDLanguage, translation.IDText, translation.ID))
        return false;
    else
    {
        YICPackMapRecord map;
        map.IDPack = m_pack.ID;
        map.ID = translation.ID;
        if (!db.AddTranslationPackMap(map))
            failed = L"TranslationPackMap";
    }
    if (failed == nullptr)
        return true;
    YDK_LOG(YOS_LOG_ERROR, this, L"Failed to import entry (%ls) with ID (%ls:%ls) in content pack file (%ls)\n", failed,
            translation.DefaultText.GetBuffer(), translation.TranslatedText.GetBuffer(), m_pack.Path.GetBuffer());
    return false;
}
