// The process's logger: formats log calls into records of the shared ring
// (layout in YOSLogRing.h), takes over GLib's output for the suite's log
// domains and logs fatal signals. Any thread may log.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSLogRing.h"

namespace yosdebugimpl
{
struct RecordFields;
}

// The shared-memory object behind the ring. Created 0600 when missing, its
// creator holding a lock on it until the version is published; otherwise
// opened once its owner (this user) has sized it and published the version.
// An object of this user that is never set up and whose creator is gone is
// removed and made again.
class cSharedMemory
{
public:
    cSharedMemory(const char* name, size_t dataSize);
    ~cSharedMemory();
    cSharedMemory(const cSharedMemory&) = delete;
    cSharedMemory& operator=(const cSharedMemory&) = delete;

    // The data area (4 bytes into the object), or null when not mapped.
    uint8_t* GetData() const { return m_pMapped != nullptr ? m_pMapped + YOSLogHeader::kObjectOffset : nullptr; }
    // Bytes mapped after the address word.
    size_t GetDataSize() const { return m_nMappedSize - YOSLogHeader::kObjectOffset; }
    bool IsCreator() const { return m_pMapped != nullptr && !m_bOpenedExisting; }
    // The creator has published the version: its lock goes.
    void EndSetUp();

private:
    void _Open(bool mayReplace);
    void _Unmap();
    bool _WaitForSize(int fd, size_t objectSize, size_t* actual);
    bool _WaitForVersion() const;
    // Takes over `fd` and answers true when the object was made again (or
    // another process's new one opened).
    bool _ReplaceDead(int fd);

    char m_szName[64];
    size_t m_nDataSize;
    uint8_t* m_pMapped = nullptr;
    size_t m_nMappedSize = 0;
    bool m_bOpenedExisting = false;
    int m_nFd = -1; // the creator's descriptor until the version is out
};

// The ring mutex in the header: process-shared, error-checking and robust,
// so a writer that died holding it costs nobody a time-out.
class cMutex
{
public:
    explicit cMutex(uint8_t* block) : m_pBlock(block) {}
    void InitInfo();
    // Waits at most `milliseconds` (0xFFFFFFFF: no limit).
    bool Lock(uint32_t milliseconds);
    // Bounded polling with no blocking call: for the fatal-signal handler.
    bool LockFromSignal();
    bool Unlock();

private:
    pthread_mutex_t* _Mutex() const;

    uint8_t* m_pBlock;
};

// A manual- or auto-reset event whose state lives in the header.
class cEvent
{
public:
    explicit cEvent(uint8_t* block) : m_pBlock(block) {}
    void InitInfo(bool manualReset, bool initialState);
    bool Wait(uint32_t milliseconds);
    bool Signal();
    bool Reset();

private:
    uint8_t* _Field(size_t headerOffset) const;
    pthread_mutex_t* _Mutex() const;
    pthread_cond_t* _Cond() const;

    uint8_t* m_pBlock; // header offset kEventBlock
};

class YOSDebugImpl final : public YOSDebug
{
public:
    YOSDebugImpl();
    ~YOSDebugImpl() override;

    // Not counted: the core deletes the logger last.
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL LogFormat(const char* file, int32_t line, const char* function, int32_t level, uint32_t flags,
                      uint32_t colour, const void* object, const wchar_t* format, ...) override;
    YOSBOOL Log(const char* file, int32_t line, const char* function, int32_t level, uint32_t flags,
                uint32_t colour, const void* object, const char* text) override;

    // The reader side: copies up to `count` records oldest first after
    // waiting at most `waitMs` (0xFFFFFFFF: no limit) for the ring to fill.
    uint32_t GetRecords(YOS_LOG_RECORD* records, uint32_t count, uint32_t* readIndex, uint32_t* writeIndex,
                        uint32_t waitMs);

    bool IsOpen() const { return m_pHeader != nullptr; }

    // One record written with async-signal-safe code (fatal-signal handler);
    // the line goes to standard error instead when the ring cannot take it.
    void LogFromSignal(const char* function, const char* text);

private:
    void _Initialize();
    void _Close();
    uint32_t* _Index(size_t offset) const { return reinterpret_cast<uint32_t*>(m_pHeader + offset); }
    YOS_LOG_RECORD* _Slot(uint32_t counter) const;
    // Writes a record straight into the next slot of the ring and publishes
    // it, under the ring mutex; false when the mutex could not be had.
    bool _Append(const yosdebugimpl::RecordFields& fields, const char* text, size_t length, bool fromSignal);

    cSharedMemory* m_pSharedMemory = nullptr;
    cMutex* m_pMutex = nullptr;
    cEvent* m_pEvent = nullptr;
    uint8_t* m_pHeader = nullptr;
    uint8_t* m_pRing = nullptr;
};

// The suite's level of a GLib message: 2 for error, critical and warning
// (after masking GLib's fatal and recursion flag bits), 0 otherwise.
int32_t YOSGlibLogLevel(uint32_t glibLevelFlags);

// Wide (UTF-32) text as UTF-8 into `size` bytes, cut on a character
// boundary and NUL-terminated; answers the bytes written. Any locale.
size_t YOSWideToUTF8Cut(const wchar_t* text, char* buffer, size_t size);

// A refusal that ends the program: logged at level 2 through the core's
// logger and, since the ring goes with the process, printed as one line on
// standard error. The format is read as YOSFormatWideV reads it.
void YOSLogRefusal(const char* file, int32_t line, const char* function, const void* object, const wchar_t* format,
                   ...);
#define YOS_REFUSE(object, ...) YOSLogRefusal(YOSSourceBaseName(__FILE__), __LINE__, __FUNCTION__, (object), __VA_ARGS__)
