/*
 * Reads or writes one zip archive through minizip and offers the entry that is open as a byte
 * stream. Open sets either m_pReader or m_pWriter, and most calls test these handles and
 * m_bEntryOpen first, recording a failure in m_nLastError. Reading collects the names, positions
 * and details of the entries at once; after that one entry at a time is selected, opened, read and
 * closed. Writing follows OpenEntry, Write, CloseEntry for each entry, and Close finishes the
 * archive. minizip only moves forward in an entry, so the position calls are built on Read and on
 * opening the entry again.
 */
#include "YOSZipFileIOImpl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "YDKPlatform.h"
#include "YOSFileIOImpl.h"
#include "YOSFileSystemImpl.h"
#include "YOSIOCommon.h"
#include "YOSTextConversion.h"
#include "YOSValueObjects.h"

namespace
{
// Longest archive path and entry name, in UTF-8 bytes.
constexpr size_t kZipMaxName = 4095;
// Forward moves in an entry decompress and discard this much at a time.
constexpr uint32_t kZipSkipChunk = 2048;
// General-purpose flag bit 11: the name is UTF-8.
constexpr uLong kZipUTF8Flag = 0x800;
// General-purpose flag bit 0: the entry is encrypted.
constexpr uLong kZipEncryptedFlag = 0x1;
// Makers' systems of "version made by" whose external attributes hold a
// Unix mode in their high 16 bits.
constexpr uLong kZipUnixSystem = 3;
constexpr uLong kZipDarwinSystem = 19;

// Archives are opened like file streams: close-on-exec, and a new archive
// takes the read and write bits of its folder without touching the umask.
voidpf ZipOpenFile(voidpf, const void* filename, int mode)
{
    const std::string path = static_cast<const char*>(filename);
    // The create bit is tested first because minizip asks for a new archive with the write and
    // create bits together.
    if ((mode & ZLIB_FILEFUNC_MODE_CREATE) != 0)
    {
        const int fd = YOSOpenFileForStream(path, O_WRONLY | O_CREAT | O_TRUNC);
        std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        // fdopen takes over the descriptor only when it succeeds, so after a failure it must be
        // closed here or it would leak.
        if (file == nullptr && fd >= 0)
            ::close(fd);
        return file;
    }
    // The mask keeps just the read and write bits, so this matches pure reading. Any other mode,
    // such as opening an existing archive to append, ends in null, which minizip takes as a failed
    // open.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ)
        return std::fopen(path.c_str(), "rbe");
    return nullptr;
}

// Only the open call is replaced. The read, write, seek and close functions filled in for fopen
// stay in use, so ZipOpenFile has to return a FILE* that they can work on.
zlib_filefunc64_def ZipFileFunctions()
{
    zlib_filefunc64_def functions = {};
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = ZipOpenFile;
    return functions;
}

// Entry names use the host separator outside and "/" inside; both are "/" here.
std::string ZipEncodeName(const wchar_t* name)
{
    return YDKToUTF8(name != nullptr ? name : L"");
}

std::wstring ZipDecodeName(const char* bytes)
{
    // Strict: a name that is not UTF-8 decodes to the empty text.
    const uint32_t length = YOSTextUTF8ToWide(nullptr, bytes);
    // The first call, with no target, only measures; the second fills a text of that size.
    std::wstring name(length, L'\0');
    if (length != 0)
        YOSTextUTF8ToWide(&name[0], bytes);
    return name;
}
} // namespace

// Closing here also completes an archive still being written, since zipClose writes the central
// directory. The result is lost, so a caller who needs to know of a failure calls Close itself.
YOSZipFileIOImpl::~YOSZipFileIOImpl()
{
    if (IsOpen())
        Close();
}

YOSBOOL YOSZipFileIOImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSZipFileIO, YOSIO, YOSZipEntryOptions, YOSZipEntryInfo>(this, id, out);
}

YOSBOOL YOSZipFileIOImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOSStringImpl(m_name.c_str());
    return 1;
}

YOSBOOL YOSZipFileIOImpl::Open(const wchar_t* name, uint32_t mode)
{
    if (IsOpen())
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_ALREADY_OPEN);
    const bool read = (mode & YOS_IO_READ) != 0;
    const bool write = (mode & YOS_IO_WRITE) != 0;
    const bool create = (mode & YOS_IO_CREATE) != 0;
    // An archive is either read or made anew, never appended to. Writing without creating is
    // refused here, as is reading combined with either other flag. Creating alone passes this test
    // and fails at the end of the method.
    if ((read && (write || create)) || (write && !create))
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    // The mode and name are kept before the path is checked, so GetName answers the latest name
    // tried even when opening it failed.
    m_nMode = mode;
    m_name = name != nullptr ? name : L"";
    const std::string path = YOSPathToOS(m_name);
    if (path.empty() || path.size() > kZipMaxName)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_OPEN);
    // Checked apart from minizip, whose null handle would not tell a file that cannot be read from
    // one that is not a zip archive.
    if (!create && !YOSCanOpenForReading(path))
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_FOUND);
    if (mode == (YOS_IO_WRITE | YOS_IO_CREATE))
    {
        zlib_filefunc64_def functions = ZipFileFunctions();
        m_pWriter = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
        if (m_pWriter == nullptr)
            return YOSIOFail(&m_nLastError, YOS_IO_ERROR_OPEN);
        return 1;
    }
    if (mode == YOS_IO_READ)
        return _OpenForReading(path);
    // Neither reading nor writing.
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
}

// Fills three containers in one pass. m_entryNames and m_entryInfo grow together, so an index into
// the names also fits GetEntryInfo. m_entries is keyed by the stored bytes rather than the decoded
// text, so a name that is not UTF-8 is listed as empty text without disturbing the indexes.
YOSBOOL YOSZipFileIOImpl::_OpenForReading(const std::string& path)
{
    zlib_filefunc64_def functions = ZipFileFunctions();
    m_pReader = unzOpen2_64(path.c_str(), &functions);
    if (m_pReader == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_OPEN);
    // Collect every name, in the central directory's order, and where it is.
    char buffer[kZipMaxName + 1];
    for (int status = unzGoToFirstFile(m_pReader); status == UNZ_OK; status = unzGoToNextFile(m_pReader))
    {
        unz_file_info64 info = {};
        if (unzGetCurrentFileInfo64(m_pReader, &info, buffer, sizeof(buffer), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // minizip ends the name with a zero only when it is shorter than the buffer. A longer one
        // fills all 4096 bytes and is cut to 4095 here.
        buffer[kZipMaxName] = 0;
        unz64_file_pos position = {};
        unzGetFilePos64(m_pReader, &position);
        m_entries.emplace(buffer, EntryPosition{position.pos_in_zip_directory, position.num_of_file});
        m_entryNames.push_back(ZipDecodeName(buffer));
        // The high byte of "version made by" names the maker's system; only
        // a Unix maker's external attributes carry a mode.
        const uLong system = info.version >> 8;
        // For example, a version of 0x031E gives system 3, and external attributes of 0x81A40000
        // then give 0x81A4, octal 100644: a regular file with permissions 644. Other systems get
        // 0.
        const uint32_t mode = system == kZipUnixSystem || system == kZipDarwinSystem
                                  ? static_cast<uint32_t>(info.external_fa >> 16)
                                  : 0;
        m_entryInfo.push_back(YOS_ZIP_ENTRY_INFO{info.uncompressed_size, info.compressed_size, mode});
    }
    return 1;
}

YOSBOOL YOSZipFileIOImpl::Close()
{
    if (!IsOpen())
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    bool ok = true;
    // An entry that fails to close, for instance on a bad checksum, makes the result a failure but
    // does not stop the archive from being closed. CloseEntry clears the flag only on success, so
    // it is cleared by hand here.
    if (m_bEntryOpen && !CloseEntry())
    {
        m_bEntryOpen = false;
        ok = false;
    }
    m_entryNames.clear();
    m_entryInfo.clear();
    m_entries.clear();
    // The closing call stands before "&& ok" so that it runs even after an earlier failure; the
    // other way round the handle would leak.
    if (m_pWriter != nullptr)
        ok = zipClose(m_pWriter, nullptr) == ZIP_OK && ok;
    else
        ok = unzClose(m_pReader) == UNZ_OK && ok;
    m_pWriter = nullptr;
    m_pReader = nullptr;
    m_bEntryOpen = false;
    if (!ok)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    return 1;
}

YOSBOOL YOSZipFileIOImpl::Lock()
{
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSZipFileIOImpl::Unlock()
{
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL YOSZipFileIOImpl::Flush()
{
    return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
}

// Shared precondition of Read, GetPosition and GetSize. A writer gets NOT_ALLOWED, while a closed
// archive and a missing open entry both give NOT_OPEN.
YOSBOOL YOSZipFileIOImpl::_CheckReadingEntry()
{
    if (!IsOpen())
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if (m_pReader == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    if (!m_bEntryOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    return 1;
}

YOSBOOL YOSZipFileIOImpl::GetEntryNames(YOSArray** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!IsOpen())
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if (m_pReader == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    YOSArrayImpl* names = new YOSArrayImpl();
    for (const std::wstring& name : m_entryNames)
    {
        YOSStringImpl* copy = new YOSStringImpl(name.c_str());
        names->Add(copy);
        // Gives up the reference that came with new, now that the array has the string.
        copy->Release();
    }
    *out = names;
    return 1;
}

// Opens the entry minizip has just moved to; `selected` is the status of that move. Running past
// the last entry becomes YOS_IO_ERROR_END, so a loop over the entries can tell its normal end from
// a failure.
YOSBOOL YOSZipFileIOImpl::_OpenSelected(int selected)
{
    if (selected != UNZ_OK)
        return YOSIOFail(&m_nLastError,
                         selected == UNZ_END_OF_LIST_OF_FILE ? YOS_IO_ERROR_END : YOS_IO_ERROR_FAILED);
    // minizip hands out the raw bytes of a method it cannot decompress
    // (bzip2 among them) and of an encrypted entry, with no checksum check:
    // only stored and deflated entries without a password are read.
    unz_file_info64 info = {};
    char name[kZipMaxName + 1] = {};
    if (unzGetCurrentFileInfo64(m_pReader, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    if ((info.compression_method != 0 && info.compression_method != Z_DEFLATED) || (info.flag & kZipEncryptedFlag) != 0)
    {
        name[kZipMaxName] = 0;
        YOS_LOG(YOS_LOG_ERROR, this, L"Cannot read entry '%ls' of '%ls': compression method %lu%ls",
                ZipDecodeName(name).c_str(), m_name.c_str(), static_cast<unsigned long>(info.compression_method),
                (info.flag & kZipEncryptedFlag) != 0 ? L", encrypted" : L"");
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    }
    if (unzOpenCurrentFile(m_pReader) != UNZ_OK)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    m_bEntryOpen = true;
    return 1;
}

YOSBOOL YOSZipFileIOImpl::_CheckCanSelect()
{
    if (!IsOpen())
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if (m_pReader == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    if (m_bEntryOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_ALREADY_OPEN);
    return 1;
}

// Collecting the names leaves minizip at the last entry, so a walk has to start here rather than
// with OpenNextEntry.
YOSBOOL YOSZipFileIOImpl::OpenFirstEntry()
{
    return _CheckCanSelect() && _OpenSelected(unzGoToFirstFile(m_pReader));
}

// Continues from the entry selected last, also when OpenEntry chose it. An entry refused for its
// method or encryption stays selected, so calling again moves on to the one after it.
YOSBOOL YOSZipFileIOImpl::OpenNextEntry()
{
    return _CheckCanSelect() && _OpenSelected(unzGoToNextFile(m_pReader));
}

YOSBOOL YOSZipFileIOImpl::OpenEntry(const wchar_t* name)
{
    if (!IsOpen())
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if (m_bEntryOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_ALREADY_OPEN);
    const std::string encoded = ZipEncodeName(name);
    // Stored names are cut to the same limit, so a longer one cannot match: when reading it counts
    // as not found, when writing as a failure.
    if (encoded.size() > kZipMaxName)
        return YOSIOFail(&m_nLastError, m_pReader != nullptr ? YOS_IO_ERROR_END : YOS_IO_ERROR_FAILED);
    if (m_pWriter != nullptr)
    {
        // The level is taken and reset before the entry is opened, so it serves one attempt even
        // if that fails; -1 is zlib's default level.
        const int level = m_nNextLevel;
        m_nNextLevel = -1;
        // Each entry carries the local time of the write, as zip tools store it.
        zip_fileinfo info{};
        const time_t now = ::time(nullptr);
        struct tm local{};
        if (::localtime_r(&now, &local) != nullptr)
        {
            info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
            info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
            info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
            info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
            info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
            // tm_year counts from 1900, so 124 becomes 2024. The month goes over unchanged, as
            // minizip also counts it from 0.
            info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
        }
        // Level 0 stores the bytes and the other levels deflate them. The negative window size
        // selects raw deflate, without the zlib header, as zip entries need. With a "version made
        // by" of 0, such entries report mode 0 when read back.
        if (zipOpenNewFileInZip4(m_pWriter, encoded.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                 level == 0 ? 0 : Z_DEFLATED, level == 0 ? Z_DEFAULT_COMPRESSION : level, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                 kZipUTF8Flag) != ZIP_OK)
            return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
        m_bEntryOpen = true;
        return 1;
    }
    // Exact, case-sensitive match on the stored bytes.
    const auto found = m_entries.find(encoded);
    if (found == m_entries.end())
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_END);
    // The kept directory position lets minizip jump straight to the entry instead of walking the
    // names again.
    unz64_file_pos position = {found->second.directoryOffset, found->second.fileNumber};
    return _OpenSelected(unzGoToFilePos64(m_pReader, &position));
}

YOSBOOL YOSZipFileIOImpl::SetNextEntryLevel(int32_t level)
{
    if (level < -1 || level > 9)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    m_nNextLevel = level;
    return 1;
}

// Works from the details collected by Open, so no entry needs to be open.
YOSBOOL YOSZipFileIOImpl::GetEntryInfo(uint32_t index, YOS_ZIP_ENTRY_INFO* info)
{
    if (info == nullptr || m_pReader == nullptr || index >= m_entryInfo.size())
        return YOSIOFail(&m_nLastError, m_pReader == nullptr ? YOS_IO_ERROR_NOT_ALLOWED : YOS_IO_ERROR_FAILED);
    *info = m_entryInfo[index];
    return 1;
}

YOSBOOL YOSZipFileIOImpl::CloseEntry()
{
    if (!IsOpen() || !m_bEntryOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    // Reading an entry to its end makes minizip check its checksum here.
    const int status = m_pWriter != nullptr ? zipCloseFileInZip(m_pWriter) : unzCloseCurrentFile(m_pReader);
    // ZIP_OK and UNZ_OK are both 0, so one test serves writer and reader.
    if (status != ZIP_OK)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    m_bEntryOpen = false;
    return 1;
}

YOSBOOL YOSZipFileIOImpl::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    YOSIOStoreCount(countRead, 0);
    if (!_CheckReadingEntry())
        return 0;
    uint32_t bytes = 0;
    if (!YOSIOByteCount(elementSize, count, &bytes) || (buffer == nullptr && bytes != 0))
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    // Asking for nothing succeeds even at the end of the entry, where the loop below would report
    // END.
    if (bytes == 0)
        return 1;
    uint32_t done = 0;
    int status = 0;
    while (done < bytes)
    {
        // unzReadCurrentFile returns its count as an int, so a request is split into pieces of at
        // most 1 GiB.
        const uint32_t chunk = bytes - done < 0x40000000u ? bytes - done : 0x40000000u;
        status = unzReadCurrentFile(m_pReader, static_cast<uint8_t*>(buffer) + done, chunk);
        if (status <= 0)
            break;
        done += static_cast<uint32_t>(status);
    }
    // Bytes already delivered outweigh a later end or error: the call then succeeds with a short
    // count. With elements of 4 bytes and 10 bytes left, the count is 2; with 3 bytes left it
    // succeeds with a count of 0.
    if (done == 0)
        return YOSIOFail(&m_nLastError, status == 0 ? YOS_IO_ERROR_END : YOS_IO_ERROR_FAILED);
    // The bytes of a trailing partial element are consumed all the same.
    YOSIOStoreCount(countRead, done / elementSize);
    return 1;
}

YOSBOOL YOSZipFileIOImpl::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    YOSIOStoreCount(countWritten, 0);
    if (!IsOpen())
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    if (m_pWriter == nullptr)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_ALLOWED);
    if (!m_bEntryOpen)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_NOT_OPEN);
    uint32_t bytes = 0;
    if (!YOSIOByteCount(elementSize, count, &bytes) || (data == nullptr && bytes != 0))
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    // The data goes in whole or the call fails, so the count reported is either `count` or 0.
    if (bytes != 0 && zipWriteInFileInZip(m_pWriter, data, bytes) != ZIP_OK)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    YOSIOStoreCount(countWritten, count);
    return 1;
}

YOSBOOL YOSZipFileIOImpl::GetPosition(uint32_t* position)
{
    if (!_CheckReadingEntry())
        return 0;
    const ZPOS64_T at = unztell64(m_pReader);
    // Positions are 32 bits wide here. Beyond that range this call and the seeks built on it fail,
    // while Read can go on.
    if (at > UINT32_MAX)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    YOSIOStoreCount(position, static_cast<uint32_t>(at));
    return 1;
}

YOSBOOL YOSZipFileIOImpl::GetSize(uint32_t* size)
{
    if (!_CheckReadingEntry())
        return 0;
    unz_file_info64 info = {};
    if (unzGetCurrentFileInfo64(m_pReader, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > UINT32_MAX)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    YOSIOStoreCount(size, static_cast<uint32_t>(info.uncompressed_size));
    return 1;
}

// Read either fails or delivers at least one byte, so the loop always advances. Skipping 5000
// bytes takes reads of 2048, 2048 and 904. An entry that ends sooner than its stated size makes
// this fail with Read's error.
YOSBOOL YOSZipFileIOImpl::_Skip(uint32_t bytes)
{
    uint8_t scratch[kZipSkipChunk];
    while (bytes > 0)
    {
        uint32_t read = 0;
        if (!Read(scratch, 1, bytes < kZipSkipChunk ? bytes : kZipSkipChunk, &read))
            return 0;
        bytes -= read;
    }
    return 1;
}

// The end itself is a valid target. Moving back costs decompression from the start: from 5000 to
// 3000 the entry is opened again and 3000 bytes are skipped.
YOSBOOL YOSZipFileIOImpl::SetPosition(uint32_t position)
{
    uint32_t current = 0;
    uint32_t size = 0;
    if (!GetPosition(&current) || !GetSize(&size))
        return 0;
    if (position > size)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    if (current <= position)
        return _Skip(position - current);
    // A decompressing stream cannot go back: start the entry again. A bad
    // checksum shows again when the entry is read to its end once more.
    unzCloseCurrentFile(m_pReader);
    if (unzOpenCurrentFile(m_pReader) != UNZ_OK)
    {
        // The old stream is closed already, so the entry no longer counts as open.
        m_bEntryOpen = false;
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    }
    return _Skip(position);
}

YOSBOOL YOSZipFileIOImpl::SeekForward(uint32_t offset, uint32_t* newPosition)
{
    uint32_t current = 0;
    uint32_t size = 0;
    if (!GetPosition(&current) || !GetSize(&size))
        return 0;
    // The target must lie before the end: at 40 in an entry of 100 bytes, 59 is accepted and 60
    // refused. The sum is taken in 64 bits because a large offset would wrap around in 32 and pass
    // as a small position.
    if (static_cast<uint64_t>(current) + offset >= size)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    if (!SetPosition(current + offset))
        return 0;
    return GetPosition(newPosition);
}

YOSBOOL YOSZipFileIOImpl::SeekBackward(uint32_t offset, uint32_t* newPosition)
{
    uint32_t current = 0;
    if (!GetPosition(&current))
        return 0;
    // Checked before the unsigned subtraction, which would wrap. An offset equal to the position
    // leads to the start of the entry.
    if (offset > current)
        return YOSIOFail(&m_nLastError, YOS_IO_ERROR_FAILED);
    if (!SetPosition(current - offset))
        return 0;
    return GetPosition(newPosition);
}
