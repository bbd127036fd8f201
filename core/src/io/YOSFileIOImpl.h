#pragma once

#include <cstdio>
#include <string>

#include "YOSCoreGlobals.h"
#include "YOSIO.h"

// A file as a stream, over the platform's buffered file functions. Modes as
// YOSIO.h describes them (3 and 7 truncate). A file this stream creates gets
// the read and write bits its folder has (a folder every user may write gives
// a file every user may write). After a write session, a file that the
// file-type program reports as executable gets the execute bits. One thread at
// a time.
class YOSFileIOImpl final : public YOSIO
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSFileIOImpl() = default;
    ~YOSFileIOImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override { return m_nMode; }
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override { return m_pFile != nullptr ? 1 : 0; }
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

private:
    enum class LastAccess
    {
        None,
        Read,
        Write
    };
    // Standard I/O needs a seek between a write and a read on one stream.
    void _SwitchAccess(LastAccess next);
    YOSBOOL _Seek(int64_t offset, int whence);

    uint32_t m_nMode = 0;
    std::FILE* m_pFile = nullptr;
    std::wstring m_name;
    std::string m_path;
    LastAccess m_lastAccess = LastAccess::None;
    uint32_t m_nLastError = YOS_IO_ERROR_NONE;
};

// Opens (and creates when asked) a file for a stream without touching the
// process's file-creation mask: a file it creates gets the read and write bits
// of the folder that holds it. `flags` are open(2) flags; answers the
// descriptor or -1 with errno set.
int YOSOpenFileForStream(const std::string& path, int flags);

// Whether the file exists and opens for reading: what opening a stream
// without the create flag asks first.
bool YOSCanOpenForReading(const std::string& path);

// The execute-bit rule after a file was written: asks `file -b` about the
// path (no shell) and adds 0711 to a regular file reported as executable.
void YOSMarkExecutableIfReported(const std::string& path);
