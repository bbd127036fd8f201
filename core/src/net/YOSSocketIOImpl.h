// A byte stream over a socket: reads are single receives, writes single
// sends; nothing seeks. Used by one thread at a time.
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSIO.h"

class YOSSocket;

class YOSSocketIOImpl final : public YOSIO
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    // Retains the socket.
    explicit YOSSocketIOImpl(YOSSocket* socket);
    ~YOSSocketIOImpl() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // "a.b.c.d:port" of the local end.
    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override { return YOS_IO_READ | YOS_IO_WRITE; }
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    // Drops the socket (closed when that was its last reference).
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override { return m_pSocket != nullptr ? 1 : 0; }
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
    YOSBOOL _NotSupported();
    // The stream error for the socket's last error.
    YOSBOOL _FailFromSocket();

    YOSSocket* m_pSocket;
    uint32_t m_nLastError = YOS_IO_ERROR_NONE;
};
