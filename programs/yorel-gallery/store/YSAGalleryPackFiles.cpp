// Content packs as files: versions, families, paths inside a pack, bounds
// and the extraction of a gallery pack.
#include "YSAGalleryPackFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cwctype>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKWalk.h"
#include "YSAGalleryStorage.h"

namespace
{
// Archive entries are copied in blocks of this size; no entry is held whole.
constexpr uint32_t kPackCopyBlock = 4096;
// "0.xml" is read into memory to tell the family: a larger one is no
// repository's version document.
constexpr uint64_t kPackMaxVersionDocument = 16u << 20;

std::wstring PackSizeText(uint64_t bytes)
{
    return std::to_wstring(bytes) + L" bytes";
}

// Makes the folder, or accepts it when it is one already (never a link).
bool MakePackFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    struct stat info;
    // The order matters: errno is tested before lstat can overwrite it. lstat reports on the name
    // itself, so a link that leads to a folder fails S_ISDIR, where stat would accept it.
    return errno == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Copies the open entry into a new file; a link or a folder in the way
// fails the open rather than being followed.
bool CopyEntryToFile(YOSZipFileIO* zip, const std::string& path, uint64_t limit)
{
    // O_NOFOLLOW covers only the last component; the folders before it have been through
    // MakePackFolder. O_TRUNC empties a regular file that is already there, so of two entries with
    // the same path the later one's bytes remain.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    uint8_t block[kPackCopyBlock];
    uint64_t total = 0;
    bool ok = true;
    for (;;)
    {
        uint32_t read = 0;
        // A failed read ends the loop like the end of the entry does, with ok still true; the
        // caller has to test CloseEntry as well.
        if (!zip->Read(block, 1, sizeof(block), &read) || read == 0)
            break;
        total += read;
        // The declared size bounds the reader already; this holds whatever
        // the archive claims.
        if (total > limit)
        {
            ok = false;
            break;
        }
        // write may take fewer bytes than asked, so the rest of the block is offered again until
        // done reaches read.
        for (uint32_t done = 0; done < read;)
        {
            const ssize_t wrote = ::write(fd, block + done, read - done);
            if (wrote <= 0)
            {
                ok = false;
                break;
            }
            done += static_cast<uint32_t>(wrote);
        }
        if (!ok)
            break;
    }
    // close comes first in the condition so that the descriptor is released even when ok is false.
    // A partly written file stays on disk.
    return ::close(fd) == 0 && ok;
}
} // namespace

bool YSAReadVersion(const wchar_t* text, YDK_VERSION& version)
{
    // The result tells only whether there was a text, not whether it reads as a version.
    version = YDKStringToVersion(text);
    return text != nullptr;
}

int32_t YSACompareVersion(const YDK_VERSION& version, int32_t major, int32_t minor)
{
    return YDKCompareVersions(version, YDK_VERSION{major, minor, 0, 0});
}

YSA_PACK_DOCUMENT_KIND YSAPackDocumentKind(const wchar_t* versionText)
{
    YDK_VERSION version{};
    if (!YSAReadVersion(versionText, version))
        return YSA_PACK_DOCUMENT_NO_VERSION;
    if (YSACompareVersion(version, 3, 0) < 0)
        return YSA_PACK_DOCUMENT_CATALOG;
    // The third number plays no part here: "5,0,7,0" equals 5.0 and still holds descriptors, while
    // "5,0,0,1" is above it and too new.
    if (YSACompareVersion(version, 5, 0) <= 0)
        return YSA_PACK_DOCUMENT_DESCRIPTORS;
    return YSA_PACK_DOCUMENT_TOO_NEW;
}

bool YSAIsRepositoryPack(YOSZipFileIO* zip)
{
    // OpenEntry is tested last, so a return from this line leaves no entry open.
    if (zip == nullptr || g_oXMLFactory.IsNull() || !zip->OpenEntry(L"0.xml"))
        return false;
    uint32_t size = 0;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    // The outcome is kept in a flag instead of returned, because the entry must be closed whether
    // or not the document loads. The size is tested before Load reads anything.
    const bool loaded = zip->GetSize(&size) && size <= kPackMaxVersionDocument &&
                        g_oXMLFactory->CreateDocument(&document) && !document.IsNull() && document->Load(zip);
    zip->CloseEntry();
    std::wstring text;
    if (!loaded || !document->GetDocumentElement(&root) || root.IsNull() ||
        !ydkwalk::AttributeOf(root, L"VERSION", &text))
        return false;
    YDK_VERSION version{};
    YSAReadVersion(text.c_str(), version);
    return YSACompareVersion(version, 8, 0) >= 0;
}

bool YSAResolvePackPath(const std::vector<std::wstring>& base, const std::wstring& name,
                        std::vector<std::wstring>& components, bool* folder)
{
    // The caller's base must be a different vector from components: this clear would empty it
    // before it is copied below.
    components.clear();
    if (folder != nullptr)
        *folder = false;
    if (name.empty())
        return false;
    // Absolute names and drive letters name places outside the pack.
    if (name[0] == L'/' || name[0] == L'\\' ||
        (name.size() >= 2 && name[1] == L':' && std::iswalpha(static_cast<wint_t>(name[0]))))
        return false;
    // The work happens on a copy, so components stays empty whenever the name is refused.
    std::vector<std::wstring> resolved(base);
    size_t start = 0;
    // The test is <= so that the empty part after a final separator gets its turn and is skipped:
    // "a/" gives "a" with start 0, an empty part with start 2, and ends with start 3.
    while (start <= name.size())
    {
        size_t end = name.find_first_of(L"/\\", start);
        if (end == std::wstring::npos)
            end = name.size();
        const std::wstring part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == L".")
            continue;
        if (part == L"..")
        {
            // The climb is tested at each step, not on the final path. With base {a}, "../b" gives
            // {b}, but "../../a/b" fails at its second "..".
            if (resolved.empty())
                return false;
            resolved.pop_back();
            continue;
        }
        if (!IsPlainFileName(part))
            return false;
        resolved.push_back(part);
    }
    if (folder != nullptr)
        *folder = name.back() == L'/' || name.back() == L'\\';
    components.swap(resolved);
    return true;
}

std::wstring YSAJoinPackPath(const std::wstring& root, const std::vector<std::wstring>& components)
{
    const wchar_t separator = g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
    std::wstring path = root;
    for (size_t i = 0; i < components.size(); ++i)
    {
        // The root brings its own final separator, so "/p/" with {a, b} gives "/p/a/b".
        if (i != 0)
            path += separator;
        path += components[i];
    }
    return path;
}

bool YSAPackEntriesInBounds(const std::vector<YOS_ZIP_ENTRY_INFO>& entries, std::wstring* why)
{
    uint64_t total = 0;
    for (const YOS_ZIP_ENTRY_INFO& entry : entries)
    {
        std::wstring reason;
        // The running total grows only in the last test, after the entry passed its own limit, so
        // the sum cannot wrap. Both limits are inclusive: eight entries of 512 MiB make exactly 4
        // GiB and pass, and one more byte is refused.
        if ((entry.unixMode & YOS_ZIP_UNIX_TYPE_MASK) == YOS_ZIP_UNIX_LINK)
            reason = L"it holds a link";
        else if (entry.uncompressedSize > YSA_PACK_MAX_ENTRY)
            reason = L"an entry unpacks to " + PackSizeText(entry.uncompressedSize);
        else if ((total += entry.uncompressedSize) > YSA_PACK_MAX_TOTAL)
            reason = L"its entries unpack to more than " + PackSizeText(YSA_PACK_MAX_TOTAL);
        if (reason.empty())
            continue;
        if (why != nullptr)
            *why = reason;
        return false;
    }
    return true;
}

YSA_EXTRACT_RESULT YSAExtractPack(YOSZipFileIO* zip, const std::wstring& folder,
                                  const std::function<void()>& entryDone, std::wstring* why)
{
    auto refuse = [why](const std::wstring& reason, YSA_EXTRACT_RESULT result) {
        if (why != nullptr)
            *why = reason;
        return result;
    };
    YDKPtr<YOSArray> names;
    YDKPtr<YOSZipEntryInfo> declared;
    if (zip == nullptr || !zip->GetEntryNames(&names) || names.IsNull() ||
        !zip->QueryInterface(IID_YOSZipEntryInfo, declared.Receive()) || declared.IsNull())
        return refuse(L"its entries cannot be listed", YSA_EXTRACT_FAILED);
    const std::vector<std::wstring> entries = ydkwalk::Texts(names);
    // Names, declared infos and the opening order are matched by index, so a single missing text
    // would shift every later entry.
    if (entries.size() != names->GetCount())
        return refuse(L"an entry's name is no text", YSA_EXTRACT_REFUSED);

    // Everything is checked before the first file is written.
    std::vector<YOS_ZIP_ENTRY_INFO> infos(entries.size());
    std::vector<std::vector<std::wstring>> paths(entries.size());
    std::vector<bool> folders(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        bool isFolder = false;
        // An empty path is accepted only for a folder name: "./" stands for the root itself and
        // makes nothing, while "a/.." is refused.
        if (!YSAResolvePackPath({}, entries[i], paths[i], &isFolder) ||
            (paths[i].empty() && !isFolder))
            return refuse(L"the entry '" + entries[i] + L"' names a place outside the pack", YSA_EXTRACT_REFUSED);
        folders[i] = isFolder;
        if (!declared->GetEntryInfo(static_cast<uint32_t>(i), &infos[i]))
            return refuse(L"the entry '" + entries[i] + L"' declares nothing", YSA_EXTRACT_FAILED);
        // The declared mode can also make an entry a folder when its name has no final separator.
        if ((infos[i].unixMode & YOS_ZIP_UNIX_TYPE_MASK) == YOS_ZIP_UNIX_FOLDER)
            folders[i] = true;
    }
    std::wstring bounds;
    if (!YSAPackEntriesInBounds(infos, &bounds))
        return refuse(bounds, YSA_EXTRACT_REFUSED);

    const std::string root = YDKToUTF8(folder.c_str());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The archive is walked in step with i, so folder entries are opened and closed too.
        if (!(i == 0 ? zip->OpenFirstEntry() : zip->OpenNextEntry()))
            return refuse(L"the entry '" + entries[i] + L"' does not open", YSA_EXTRACT_FAILED);
        // Each folder on the way is made here, below the root, and is no link.
        std::string path = root;
        bool made = true;
        // The subtraction cannot wrap, since a non-folder with an empty path was refused above.
        // "a/b/c.txt" gives 2: "a" and "a/b" are made, then the file is written.
        const size_t folderParts = folders[i] ? paths[i].size() : paths[i].size() - 1;
        for (size_t part = 0; part < folderParts && made; ++part)
        {
            path += (part == 0 ? "" : "/") + YDKToUTF8(paths[i][part].c_str());
            made = MakePackFolder(path);
        }
        bool copied = made;
        if (made && !folders[i])
        {
            path += (folderParts == 0 ? "" : "/") + YDKToUTF8(paths[i].back().c_str());
            copied = CopyEntryToFile(zip, path, YSA_PACK_MAX_ENTRY);
        }
        // The checksum is checked as the entry closes.
        const bool closed = zip->CloseEntry() != 0;
        if (!copied || !closed)
            return refuse(L"the entry '" + entries[i] + L"' could not be written", YSA_EXTRACT_FAILED);
        if (entryDone)
            entryDone();
    }
    return YSA_EXTRACT_DONE;
}
