// A stream wrapper's base: every YOSIO operation goes to a target stream.
// The derived class sets the target and holds its reference; it overrides
// only the operations it changes.
#pragma once

#include "YOSIO.h"

template <class Base> class YOSIOForwarder : public Base
{
public:
    YOSBOOL GetName(YOSString** out) override { return m_pTarget->GetName(out); }
    uint32_t GetMode() override { return m_pTarget->GetMode(); }
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override { return m_pTarget->Open(name, mode); }
    YOSBOOL Close() override { return m_pTarget->Close(); }
    YOSBOOL IsOpen() override { return m_pTarget->IsOpen(); }
    YOSBOOL Lock() override { return m_pTarget->Lock(); }
    YOSBOOL Unlock() override { return m_pTarget->Unlock(); }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override
    {
        return m_pTarget->Read(buffer, elementSize, count, countRead);
    }
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override
    {
        return m_pTarget->Write(data, elementSize, count, countWritten);
    }
    YOSBOOL SeekForward(uint32_t offset, uint32_t* newPosition) override
    {
        return m_pTarget->SeekForward(offset, newPosition);
    }
    YOSBOOL SeekBackward(uint32_t offset, uint32_t* newPosition) override
    {
        return m_pTarget->SeekBackward(offset, newPosition);
    }
    YOSBOOL GetPosition(uint32_t* position) override { return m_pTarget->GetPosition(position); }
    YOSBOOL SetPosition(uint32_t position) override { return m_pTarget->SetPosition(position); }
    YOSBOOL Flush() override { return m_pTarget->Flush(); }
    YOSBOOL GetSize(uint32_t* size) override { return m_pTarget->GetSize(size); }
    uint32_t GetLastError() override { return m_pTarget->GetLastError(); }

protected:
    // Not owned: the derived class keeps it alive for the wrapper's life.
    YOSIO* m_pTarget = nullptr;
};
