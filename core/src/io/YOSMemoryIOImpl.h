#pragma once

#include "YOSCoreGlobals.h"
#include "YOSIO.h"

// A growing memory buffer as a stream. Closing discards the contents. One
// thread at a time.
class YOSMemoryIOImpl final : public YOSIO
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSMemoryIOImpl() = default;
    ~YOSMemoryIOImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override { return m_nMode; }
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override { return m_bOpen; }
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

    // The bytes written so far (valid until the next write or Close).
    const uint8_t* GetBuffer() const { return m_pData; }

private:
    // Grows the allocation to hold at least `size` bytes.
    bool _Reserve(uint32_t size);
    void _Free();

    uint32_t m_nMode = 0;
    uint8_t* m_pData = nullptr;
    // Bytes of data; the allocation may be larger so that many small writes
    // do not reallocate each time.
    uint32_t m_nSize = 0;
    uint32_t m_nCapacity = 0;
    uint32_t m_nPosition = 0;
    YOSBOOL m_bOpen = 0;
    uint32_t m_nLastError = YOS_IO_ERROR_NONE;
};
