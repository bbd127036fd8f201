#pragma once

#include <map>
#include <string>
#include <vector>

#include "YOSCoreGlobals.h"
#include "YOSIO.h"

// A zip archive as a stream (minizip over zlib). Mode 1 reads an existing
// archive, mode 6 writes a new one; Read and Write work on the open entry.
// Written entries are raw deflate at the default level (or the level set
// through YOSZipEntryOptions for one entry; 0 stores it), UTF-8 names flagged
// as such, no time stamps, extra fields, comments or passwords. Entry names
// are UTF-8 in the archive whatever the process locale is. Moving back in an
// entry decompresses it again from its start. One thread at a time; several
// streams may read one archive at once.
class YOSZipFileIOImpl final : public YOSZipFileIO, public YOSZipEntryOptions, public YOSZipEntryInfo
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSZipFileIOImpl() = default;
    ~YOSZipFileIOImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override { return m_nMode; }
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override { return m_pReader != nullptr || m_pWriter != nullptr ? 1 : 0; }
    YOSBOOL Lock() override;
    YOSBOOL Unlock() override;
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t offset, uint32_t* newPosition) override;
    YOSBOOL SeekBackward(uint32_t offset, uint32_t* newPosition) override;
    YOSBOOL GetPosition(uint32_t* position) override;
    YOSBOOL SetPosition(uint32_t position) override;
    YOSBOOL Flush() override;
    YOSBOOL GetSize(uint32_t* size) override;
    uint32_t GetLastError() override { return m_nLastError; }

    YOSBOOL GetEntryNames(YOSArray** out) override;
    YOSBOOL OpenFirstEntry() override;
    YOSBOOL OpenNextEntry() override;
    YOSBOOL OpenEntry(const wchar_t* name) override;
    YOSBOOL CloseEntry() override;

    YOSBOOL SetNextEntryLevel(int32_t level) override;
    YOSBOOL GetEntryInfo(uint32_t index, YOS_ZIP_ENTRY_INFO* info) override;

private:
    struct EntryPosition
    {
        uint64_t directoryOffset;
        uint64_t fileNumber;
    };

    YOSBOOL _OpenForReading(const std::string& path);
    YOSBOOL _CheckReadingEntry();
    // An archive open for reading with no entry open.
    YOSBOOL _CheckCanSelect();
    // Opens the entry the reader has selected; `selected` is minizip's answer
    // to selecting it.
    YOSBOOL _OpenSelected(int selected);
    YOSBOOL _Skip(uint32_t bytes);

    uint32_t m_nMode = 0;
    void* m_pReader = nullptr; // unzFile
    void* m_pWriter = nullptr; // zipFile
    bool m_bEntryOpen = false;
    std::wstring m_name;
    std::vector<std::wstring> m_entryNames;
    // What the central directory declares of each, in the same order.
    std::vector<YOS_ZIP_ENTRY_INFO> m_entryInfo;
    // Where each entry's name (its bytes as stored) is found; the first of
    // equal names wins, as a search from the start would find it.
    std::map<std::string, EntryPosition> m_entries;
    uint32_t m_nLastError = YOS_IO_ERROR_NONE;
    int32_t m_nNextLevel = -1; // of the next entry written
};
