// What the USB and HID streams share: name, mode, time-out, open flag and
// last error under one lock, and the operations a device stream does not
// have (seeking, positions, sizes: last error 9).
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "YBSConnection.h"
#include "YDKCounted.h"

class YBSDeviceStream : public YDKCounted<YBSDeviceIO>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // A new string with the device's name.
    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override;
    YOSBOOL IsOpen() override;
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL SetTimeout(int32_t milliseconds) override;
    YOSBOOL GetTimeout(int32_t* milliseconds) override;
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return _Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return _Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    YOSBOOL GetPosition(uint32_t*) override { return _Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    YOSBOOL SetPosition(uint32_t) override { return _Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    YOSBOOL GetSize(uint32_t*) override { return _Fail(YOS_IO_ERROR_NOT_ALLOWED); }
    uint32_t GetLastError() override { return m_lastError.load(); }
    // The error of this thread's last read or write: a stream read by one
    // thread and written by another shares its last error between them.
    static uint32_t CallError() { return s_callError; }

protected:
    explicit YBSDeviceStream(int32_t timeout) : m_timeout(timeout) {}
    ~YBSDeviceStream() override = default;
    YOSBOOL _Fail(uint32_t error);
    void _Succeed();

    // The main lock, over the fields below but the last error. Mode and
    // time-out are also read without it: a stream's reads ask for them on
    // every call, beside its own reader thread.
    std::recursive_mutex m_main;
    std::wstring m_name;
    std::atomic<uint32_t> m_mode{0};
    std::atomic<int32_t> m_timeout;
    bool m_open = false;
    std::atomic<uint32_t> m_lastError{0};
    static thread_local uint32_t s_callError;
};
