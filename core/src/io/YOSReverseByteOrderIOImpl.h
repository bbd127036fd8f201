#pragma once

#include "YOSCoreGlobals.h"
#include "YOSIO.h"

// Reverses the bytes of every element read or written through it; single
// bytes pass unchanged. Every other operation goes to the wrapped stream,
// which the wrapper holds for its whole life and closes when it goes.
class YOSReverseByteOrderIOImpl final : public YOSIO
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    explicit YOSReverseByteOrderIOImpl(YOSIO* stream);
    ~YOSReverseByteOrderIOImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override { return m_pStream->GetName(out); }
    uint32_t GetMode() override { return m_pStream->GetMode(); }
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override { return m_pStream->Open(name, mode); }
    YOSBOOL Close() override { return m_pStream->Close(); }
    YOSBOOL IsOpen() override { return m_pStream->IsOpen(); }
    YOSBOOL Lock() override { return m_pStream->Lock(); }
    YOSBOOL Unlock() override { return m_pStream->Unlock(); }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t offset, uint32_t* newPosition) override
    {
        return m_pStream->SeekForward(offset, newPosition);
    }
    YOSBOOL SeekBackward(uint32_t offset, uint32_t* newPosition) override
    {
        return m_pStream->SeekBackward(offset, newPosition);
    }
    YOSBOOL GetPosition(uint32_t* position) override { return m_pStream->GetPosition(position); }
    YOSBOOL SetPosition(uint32_t position) override { return m_pStream->SetPosition(position); }
    YOSBOOL Flush() override { return m_pStream->Flush(); }
    YOSBOOL GetSize(uint32_t* size) override { return m_pStream->GetSize(size); }
    uint32_t GetLastError() override { return m_pStream->GetLastError(); }

private:
    YOSIO* m_pStream;
};

// Reverses the bytes of each of `count` elements of `width` bytes in place.
void YOSReverseElements(uint8_t* bytes, uint32_t width, size_t count);
