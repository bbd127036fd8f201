/*
 * Gives access to the entries of an interchange file under size limits, either by reading one into
 * memory or by copying it to a folder on disk. Opening tries the path as a zip archive and
 * otherwise takes the file itself as the content. For an archive, a table of entry names and
 * declared sizes is built first, and later calls test their limits against it. Reading and copying
 * share one running total, and copies must also fit an allowance and the free disk space. An entry
 * once copied is not copied again.
 */
#include "YOMIWBPackage.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOMInkFiles.h"
#include "YOSImageBytes.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr const wchar_t* kPackageContent = L"content.xml";
// Longer file names than this are refused by most file systems.
constexpr size_t kMaxFileName = 255;

std::wstring PackageWide(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? std::wstring(text->GetBuffer(), text->GetLength())
                                                           : std::wstring();
}

// The bytes free to this user on the file system holding the folder; the
// most there is when it cannot be asked.
uint64_t FreeBytes(const std::wstring& folder)
{
    struct statvfs info = {};
    if (::statvfs(YDKToUTF8(folder.c_str()).c_str(), &info) != 0)
        return UINT64_MAX;
    // Both factors are widened before they are multiplied: 1,000,000 blocks of 4096 bytes are
    // 4,096,000,000 bytes, more than a signed 32-bit number holds.
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

// Nothing may follow the declared size.
bool AtEnd(YOSIO* stream)
{
    char extra = 0;
    uint32_t more = 0;
    // Asks for one byte past the expected end. A read that fails counts as the end, just as one
    // that delivers nothing does.
    return !stream->Read(&extra, 1, 1, &more) || more == 0;
}
} // namespace

YOMIWBPackage::YOMIWBPackage(YOMObjectFactory* objects) : m_objects(objects) {}

YOMIWBPackage::~YOMIWBPackage()
{
    m_unpacker.reset();
    // There is no archive to close when the file was read as plain content or never opened.
    if (!m_zip.IsNull())
        m_zip->Close();
}

uint32_t YOMIWBPackage::Open(const wchar_t* path, std::string* content, std::wstring* reason)
{
    if (path == nullptr || *path == 0 || g_oIOFactory.IsNull())
    {
        *reason = L"no file to open";
        return YOM_SERIALIZER_FAILED;
    }
    YDKPtr<YOSZipFileIO> zip;
    if (!g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull())
    {
        *reason = L"no zip archive could be made";
        return YOM_SERIALIZER_FAILED;
    }
    // Not being a zip archive is no error yet, and a path that cannot be opened at all is reported
    // by _ReadPlainFile. m_zip stays null on this way, which tells FindEntry, Read and Unpack that
    // there are no entries.
    if (!zip->Open(path, YOS_IO_READ))
        return _ReadPlainFile(path, content, reason);
    m_zip = zip;
    struct stat info = {};
    // The size on disk is wanted only for CopyAllowance, so a failing stat does not stop the
    // opening.
    if (::stat(YDKToUTF8(path).c_str(), &info) == 0 && info.st_size > 0)
        m_fileBytes = uint64_t(info.st_size);
    return _OpenArchive(content, reason);
}

uint32_t YOMIWBPackage::_OpenArchive(std::string* content, std::wstring* reason)
{
    YDKPtr<YOSArray> names;
    if (!m_zip->GetEntryNames(&names) || names.IsNull())
    {
        *reason = L"the archive lists no entries";
        return YOM_SERIALIZER_INVALID_FORMAT;
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < names->GetCount(); ++i)
    {
        YOSInterface* item = nullptr; // borrowed
        YDKPtr<YOSString> name;
        // An item that is not a string is passed over and does not fail the archive.
        if (!names->GetAt(i, &item) || item == nullptr || !item->QueryInterface(IID_YOSString, name.Receive()) ||
            name.IsNull())
            continue;
        const std::wstring entry = PackageWide(name);
        // The first of equal names is the one the archive opens.
        if (entry.empty() || m_entries.count(entry) != 0)
            continue;
        uint64_t size = 0;
        // Every listed entry is opened once just to learn its size. One that cannot tell it fails
        // the whole file, since the limits could not be tested for it later.
        if (!_Declared(entry, &size))
        {
            *reason = L"the entry " + entry + L" declares no size that reads";
            return YOM_SERIALIZER_INVALID_FORMAT;
        }
        m_entries[entry] = size;
        // The sum cannot wrap: fewer than 2^32 sizes of less than 2^32 bytes each stay below 2^64.
        total += size;
    }
    // A file that claims more than a load may copy out is refused before
    // anything is written.
    if (total > kMaxTotal)
    {
        *reason = L"the archive claims more than " + std::to_wstring(kMaxTotal >> 20) + L" MiB";
        return YOM_SERIALIZER_INVALID_FORMAT;
    }
    // content.xml goes through the same Read as other entries, so its size counts in m_total and
    // leaves less for the media.
    switch (Read(kPackageContent, kMaxContent, content))
    {
    case Entry::Ok:
        return YOM_SERIALIZER_OK;
    case Entry::Missing:
        *reason = L"the archive holds no content.xml";
        break;
    case Entry::TooLarge:
        *reason = L"content.xml is larger than " + std::to_wstring(kMaxContent >> 20) + L" MiB";
        break;
    case Entry::Broken:
        *reason = L"content.xml does not read to its declared size";
        break;
    }
    return YOM_SERIALIZER_INVALID_FORMAT;
}

uint32_t YOMIWBPackage::_ReadPlainFile(const wchar_t* path, std::string* content, std::wstring* reason)
{
    YDKPtr<YOSIO> file;
    uint32_t size = 0;
    if (!g_oIOFactory->CreateFileIO(&file) || file.IsNull() || !file->Open(path, YOS_IO_READ))
    {
        *reason = L"the file cannot be opened";
        return YOM_SERIALIZER_FAILED;
    }
    if (!file->GetSize(&size) || size > kMaxContent)
    {
        file->Close();
        *reason = L"the file is larger than " + std::to_wstring(kMaxContent >> 20) + L" MiB";
        return YOM_SERIALIZER_INVALID_FORMAT;
    }
    // The file must hold exactly the size asked for above; one that shrank or grew in the meantime
    // is refused.
    const bool read = YOSReadExactly(file, size, content) && AtEnd(file);
    file->Close();
    if (!read)
    {
        *reason = L"the file does not read to its end";
        return YOM_SERIALIZER_INVALID_FORMAT;
    }
    return YOM_SERIALIZER_OK;
}

bool YOMIWBPackage::_Declared(const std::wstring& entry, uint64_t* size)
{
    uint32_t declared = 0;
    if (!m_zip->OpenEntry(entry.c_str()))
        return false;
    const bool sized = m_zip->GetSize(&declared) != 0;
    // Closed whether or not the size could be read, so that the next entry can be opened. The
    // caller must test the result before using the size, which is written in both cases.
    m_zip->CloseEntry();
    *size = declared;
    return sized;
}

bool YOMIWBPackage::FindEntry(const std::wstring& reference, std::wstring* entry) const
{
    if (m_zip.IsNull() || reference.empty())
        return false;
    std::wstring slashed = reference;
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    // The spellings are tried from the closest to the loosest: .\images\a.png is looked up as
    // written, then as ./images/a.png, then as images/a.png. The written form comes first so that
    // an entry with a real backslash in its name is found.
    const std::wstring plain = slashed.compare(0, 2, L"./") == 0 ? slashed.substr(2) : slashed;
    for (const std::wstring& candidate : {reference, slashed, plain})
        if (m_entries.count(candidate) != 0)
        {
            *entry = candidate;
            return true;
        }
    return false;
}

YOMIWBPackage::Entry YOMIWBPackage::Read(const std::wstring& entry, uint64_t limit, std::string* bytes)
{
    bytes->clear();
    const auto found = m_entries.find(entry);
    if (m_zip.IsNull() || found == m_entries.end())
        return Entry::Missing;
    const uint64_t declared = found->second;
    // Both limits are tested on the declared size before the entry is opened, so a refusal costs
    // no reading and leaves m_total as it was.
    if (declared > limit || m_total + declared > kMaxTotal)
        return Entry::TooLarge;
    if (!m_zip->OpenEntry(entry.c_str()))
        return Entry::Broken;
    // The entry must deliver its declared size and not a byte more. After a failed read it is
    // still closed, because CloseEntry stands before ok in the next statement.
    bool ok = YOSReadExactly(m_zip, declared, bytes) && AtEnd(m_zip);
    // Closing an entry read to its end checks its checksum.
    ok = m_zip->CloseEntry() && ok;
    // Counted for a broken entry too, and again each time the same entry is read, so repeated
    // reads also use up kMaxTotal.
    m_total += declared;
    if (!ok)
    {
        bytes->clear();
        return Entry::Broken;
    }
    return Entry::Ok;
}

std::string YOMIWBPackage::_CopyName(const std::wstring& entry)
{
    // Only the last part of the entry's name is used, so folders in it do not decide where the
    // copy goes: ../../a.png gives a.png.
    const size_t slash = entry.find_last_of(L"/\\");
    const std::wstring base = slash == std::wstring::npos ? entry : entry.substr(slash + 1);
    if (base.empty() || base == L"." || base == L".." || base.find(L'\0') != std::wstring::npos)
        return std::string();
    const std::string name = YDKToUTF8(base.c_str());
    // Measured in UTF-8 bytes. Eight are kept back for the number added below: 247 bytes, a hyphen
    // and seven digits make 255.
    if (name.empty() || name.size() > kMaxFileName - 8)
        return std::string();
    if (m_names.insert(name).second)
        return name;
    // A second photo.png becomes photo-2.png and a third photo-3.png, passing over numbers already
    // taken. A dot in first place starts no extension, so a second .cfg becomes .cfg-2.
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (uint32_t n = 2;; ++n)
    {
        const std::string unique = stem + "-" + std::to_string(n) + extension;
        if (m_names.insert(unique).second)
            return unique;
    }
}

YOMIWBPackage::Entry YOMIWBPackage::Unpack(const std::wstring& entry, uint64_t limit, std::wstring* path)
{
    // Looked up before the limits, so a copy once made is handed out again whatever limit this
    // call brings.
    const auto copied = m_copies.find(entry);
    if (copied != m_copies.end())
    {
        *path = copied->second;
        return Entry::Ok;
    }
    const auto found = m_entries.find(entry);
    if (m_zip.IsNull() || found == m_entries.end())
        return Entry::Missing;
    // This refusal is not remembered, so a later call with a higher limit can still succeed. What
    // _Copy refuses is remembered, a full disk included.
    if (found->second > limit || m_total + found->second > kMaxTotal)
        return Entry::TooLarge;
    // An entry not copied once is not tried (nor logged) again.
    const auto refused = m_refused.find(entry);
    if (refused != m_refused.end())
        return refused->second;
    const Entry made = _Copy(entry, found->second, path);
    if (made != Entry::Ok)
        m_refused.emplace(entry, made);
    return made;
}

YOMIWBPackage::Entry YOMIWBPackage::_Copy(const std::wstring& entry, uint64_t declared, std::wstring* path)
{
    if (m_copied + declared > CopyAllowance())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"The interchange file's entry %ls (%llu bytes) is not copied: its copies may take %llu bytes, "
                L"%llu are taken",
                entry.c_str(), (unsigned long long)declared, (unsigned long long)CopyAllowance(),
                (unsigned long long)m_copied);
        return Entry::TooLarge;
    }
    // An entry whose last part cannot serve as a file name is treated as missing.
    const std::string name = _CopyName(entry);
    if (name.empty())
        return Entry::Missing;
    // The folder is made only for the first entry to be copied, so a file with nothing to copy
    // creates none and has no keeper.
    if (!m_unpacker)
    {
        YDKPtr<YOSString> folder;
        if (m_objects.IsNull() || !m_objects->CreateUnpackFolder(&folder, &m_keeper) || m_keeper.IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"No folder to copy the interchange file's media into");
            return Entry::Broken;
        }
        m_folder = PackageWide(folder);
        m_unpacker.reset(new yomink::Unpacker(YDKToUTF8(m_folder.c_str())));
    }
    if (!m_unpacker->IsOpen())
        return Entry::Broken;
    const uint64_t free = FreeBytes(m_folder);
    // Two tests, because the numbers are unsigned and the subtraction would wrap with less free
    // than the margin. With 10 bytes free beyond the margin, an entry of 10 bytes is copied and
    // one of 11 is refused.
    if (free < kFreeMargin || free - kFreeMargin < declared)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr,
                L"The interchange file's entry %ls (%llu bytes) is not copied: the disk keeps %llu bytes free",
                entry.c_str(), (unsigned long long)declared, (unsigned long long)free);
        // Nothing was written under this name, so another entry may have it.
        m_names.erase(name);
        return Entry::TooLarge;
    }
    // The declared size bounds what the copy writes (the unpacker stops
    // at it), so it is what the allowance counts.
    m_copied += declared;
    // After a failed copy the declared size stays counted in m_copied and the name stays taken.
    // Only a success is entered in m_copies.
    if (!m_unpacker->Extract(m_zip, entry, name, m_total, kMaxTotal))
    {
        // What the failed copy left goes; the name is one we made.
        ::unlink((m_unpacker->Folder() + "/" + name).c_str());
        return Entry::Broken;
    }
    *path = m_folder + L"/" + YDKFromUTF8(name.c_str());
    m_copies.emplace(entry, *path);
    return Entry::Ok;
}

uint64_t YOMIWBPackage::CopyAllowance() const
{
    // The division tests for overflow before the multiplication, which would otherwise wrap to a
    // small allowance for a huge file. A small file whose product stays under kCopyFloor gets the
    // floor instead.
    const uint64_t ratio = m_fileBytes > UINT64_MAX / kCopyRatio ? UINT64_MAX : m_fileBytes * kCopyRatio;
    return std::max(kCopyFloor, ratio);
}
