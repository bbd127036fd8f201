// An interchange file being opened: its zip archive (or none, for a bare
// content.xml), the names and declared sizes of its entries, and the folder
// its media and linked files are copied into. Nothing is ever written
// outside that folder, and the file's own names never name a file: a copy
// takes the entry's base name, made unique.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "YDKPtr.h"
#include "YOSIO.h"

class YOMObjectFactory;
class YOSObject;
namespace yomink
{
class Unpacker;
}

class YOMIWBPackage
{
public:
    // What a reader takes at most: content.xml, one picture, one file a
    // link opens, and all that is copied out in one load.
    static constexpr uint64_t kMaxContent = 256ull << 20;
    static constexpr uint64_t kMaxImage = 64ull << 20;
    static constexpr uint64_t kMaxLinkedFile = 64ull << 20;
    static constexpr uint64_t kMaxTotal = 4ull << 30;
    // What one load copies out at most: this many times the file's own
    // size (media hardly shrink in an archive), and never less than the
    // floor; and only while the disk keeps the margin free after the copy.
    static constexpr uint64_t kCopyRatio = 32;
    static constexpr uint64_t kCopyFloor = 32ull << 20;
    static constexpr uint64_t kFreeMargin = 512ull << 20;

    enum class Entry
    {
        Ok,
        // No such entry (or no archive).
        Missing,
        // Larger than the limit asked for, or than what is left of the total.
        TooLarge,
        // Shorter or longer than declared, a bad checksum, a write that failed.
        Broken,
    };

    explicit YOMIWBPackage(YOMObjectFactory* objects);
    ~YOMIWBPackage();
    YOMIWBPackage(const YOMIWBPackage&) = delete;
    YOMIWBPackage& operator=(const YOMIWBPackage&) = delete;

    // Opens the file and reads content.xml: the entry of a zip archive, or
    // the whole file when it is no archive. YOM_SERIALIZER_OK; _FAILED when
    // the file cannot be opened; _INVALID_FORMAT (with the reason) for an
    // archive without content.xml, one that claims more than the limits, or
    // content that cannot be read.
    uint32_t Open(const wchar_t* path, std::string* content, std::wstring* reason);

    bool IsArchive() const { return !m_zip.IsNull(); }
    // The entry a file's reference names: as written, or with "\" read as
    // "/", without a leading "./"; false when the archive has none.
    bool FindEntry(const std::wstring& reference, std::wstring* entry) const;
    // The entry's bytes, when they are at most `limit`.
    Entry Read(const std::wstring& entry, uint64_t limit, std::string* bytes);
    // The entry copied into the unpack folder (made at the first copy) under
    // its base name, once; the copy's absolute path. A copy larger than
    // `limit`, than what is left of the copy allowance, or than the disk
    // holds beside its margin is refused (TooLarge, logged).
    Entry Unpack(const std::wstring& entry, uint64_t limit, std::wstring* path);
    // The bytes all copies of one load may take (kCopyRatio, kCopyFloor).
    uint64_t CopyAllowance() const;
    // The keeper of the unpack folder (YOMObjectFactory::CreateUnpackFolder),
    // null while nothing was copied.
    YOSObject* Keeper() const { return m_keeper.Get(); }
    const std::wstring& Folder() const { return m_folder; }

private:
    uint32_t _OpenArchive(std::string* content, std::wstring* reason);
    uint32_t _ReadPlainFile(const wchar_t* path, std::string* content, std::wstring* reason);
    // The declared size of an entry; false when it has none that reads.
    bool _Declared(const std::wstring& entry, uint64_t* size);
    // A file name of the folder for the entry: its base name, "-2", "-3" ...
    // before the extension when taken; empty for a name that cannot be one.
    std::string _CopyName(const std::wstring& entry);
    // Unpack's copy of an entry within the limits, not tried before.
    Entry _Copy(const std::wstring& entry, uint64_t declared, std::wstring* path);

    YDKPtr<YOMObjectFactory> m_objects;
    YDKPtr<YOSZipFileIO> m_zip;
    std::map<std::wstring, uint64_t> m_entries; // declared sizes
    uint64_t m_total = 0;                       // copied and read so far
    uint64_t m_fileBytes = 0;                   // the file's own size
    uint64_t m_copied = 0;                      // copied out so far
    YDKPtr<YOSObject> m_keeper;
    std::wstring m_folder;
    std::unique_ptr<yomink::Unpacker> m_unpacker;
    std::map<std::wstring, std::wstring> m_copies; // entry -> path of its copy
    std::map<std::wstring, Entry> m_refused;      // entry -> why it was not copied
    std::set<std::string> m_names;                 // file names taken in the folder
};
