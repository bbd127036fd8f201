// What the plug-ins of the device stack share about connections: a
// connection is one source of bytes (a USB or HID device, or one remote
// device behind a hub), and its byte stream is a YOSIO whose reads wait a
// bounded time.
#pragma once

#include "YOSIO.h"

// Last errors of device streams: 2 means a read or write timed out; any
// other non-zero value is a failure.
constexpr uint32_t YBS_IO_ERROR_TRANSFER = 1;
constexpr uint32_t YBS_IO_ERROR_TIMEOUT = 2;
// The device went, or its endpoint is halted.
constexpr uint32_t YBS_IO_ERROR_PIPE = 4;

// The stream of a device connection, opened for reading and writing. Read
// waits at most the time-out for the bytes asked for; when they do not all
// come it answers false with last error 2 and hands out the bytes that came
// (possibly fewer than asked, possibly none). Write waits the same way.
class YBSDeviceIO : public YOSIO
{
public:
    // Milliseconds; 0 or less waits without limit.
    virtual YOSBOOL SetTimeout(int32_t milliseconds) = 0;
    virtual YOSBOOL GetTimeout(int32_t* milliseconds) = 0;
    // Bytes a read would hand out now without waiting, where the stream can
    // tell; 0 when it cannot. A reader that alone reads the stream may rely
    // on a read of at most that many bytes not waiting.
    virtual uint32_t GetReadyBytes() { return 0; }
};

// One source of bytes, opened by the device source and handed to the
// protocol that takes it.
class YBSConnection : public YOSInterface
{
public:
    // Creates and opens the byte stream (mode 3). False with a state code
    // when a stream is open already (8), the plug-in is disabled (1) or the
    // stream cannot be opened (its last error).
    virtual YOSBOOL Open() = 0;
    // The open stream, retained; false without one. Protocols call it from
    // their set-up.
    virtual YOSBOOL GetIO(YOSIO** out) = 0;
    virtual YOSBOOL Close() = 0;
    // 1 while a protocol has the connection, 0 when its device has ended.
    virtual YOSBOOL SetInUse(uint8_t flag) = 0;
    // The net id for the capture device factory; -1 for none.
    virtual int32_t GetNetID() = 0;
    virtual uint32_t GetProtocolType() = 0;
    virtual int32_t GetState() = 0;
};
