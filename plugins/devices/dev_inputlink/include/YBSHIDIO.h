// The HID streams: the inner stream speaks to one device of the HID list
// over libusb (interface 0, one interrupt transfer per report), and the
// buffered stream puts a reader thread in front of it that keeps the last
// 63 reports. The protocol reads whole reports from the buffered one; its
// writes go straight to the device.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YBSConnection.h"
#include "YBSDeviceStream.h"
#include "YBSHIDReports.h"
#include "YBSUsbDevice.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

// Longest single transfer: a closing stream waits at most this long for a
// transfer under way.
constexpr uint32_t YBS_HID_TRANSFER_SLICE = 100;
// Tests that close streams by the thousand shorten it; 0 restores it.
void YBSSetHIDTransferSlice(uint32_t milliseconds);

class YBSHIDIOCommonImpl : public YBSDeviceStream
{
public:
    YOSBOOL Flush() override { return 1; }

    uint32_t InputReportLength();
    uint32_t OutputReportLength();

protected:
    // The transfer time-out starts at 0: without limit.
    YBSHIDIOCommonImpl() : YBSDeviceStream(0) {}
    ~YBSHIDIOCommonImpl() override = default;

    uint32_t m_inputLength = 0;
    uint32_t m_outputLength = 0;
    // The read buffer: one input report and what of it is still unread.
    std::vector<uint8_t> m_readBuffer;
    uint32_t m_readOffset = 0;
    uint32_t m_readCount = 0;
};

class YBSHIDIOImpl final : public YBSHIDIOCommonImpl
{
public:
    YBSHIDIOImpl();

    // Takes a device of the HID list; the name is not used.
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    // Waits for a read or write under way (at most one slice), then gives
    // the device back to the list.
    YOSBOOL Close() override;
    // At most one input report per transfer; whole elements only.
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    // One output report per call.
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;

    // Ends a read waiting for its report within one slice (last error 1),
    // and every read after it until the next Open.
    void Abort() { m_aborted = true; }

private:
    ~YBSHIDIOImpl() override;
    bool _FindDevice(const std::wstring& path);
    bool _LocateEndpoints(uint32_t mode);
    // One interrupt transfer in slices, within the time-out (0: until
    // aborted); the libusb result.
    int _Transfer(uint8_t endpoint, uint8_t* data, int length, int* moved);

    std::recursive_mutex m_readLock;
    std::recursive_mutex m_writeLock;
    YBSUsbDevice m_device;
    std::atomic<bool> m_aborted{false};
};

class YBSHIDBufferedIOImpl final : public YDKCounted<YBSDeviceIO>
{
public:
    explicit YBSHIDBufferedIOImpl(YBSHIDIOImpl* inner);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    // Stops and joins the reader, then closes the inner stream.
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override;
    // The oldest report, cut to `length` bytes; waits up to 250 ms for one.
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t length, uint32_t* countRead) override;
    uint32_t GetLastError() override;

    YOSBOOL GetName(YOSString** out) override { return m_inner->GetName(out); }
    uint32_t GetMode() override { return m_inner->GetMode(); }
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL SetTimeout(int32_t milliseconds) override { return m_inner->SetTimeout(milliseconds); }
    YOSBOOL GetTimeout(int32_t* milliseconds) override { return m_inner->GetTimeout(milliseconds); }
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override
    {
        return m_inner->Write(data, elementSize, count, countWritten);
    }
    YOSBOOL SeekForward(uint32_t offset, uint32_t* position) override { return m_inner->SeekForward(offset, position); }
    YOSBOOL SeekBackward(uint32_t offset, uint32_t* position) override
    {
        return m_inner->SeekBackward(offset, position);
    }
    YOSBOOL GetPosition(uint32_t* position) override { return m_inner->GetPosition(position); }
    YOSBOOL SetPosition(uint32_t position) override { return m_inner->SetPosition(position); }
    YOSBOOL Flush() override { return m_inner->Flush(); }
    YOSBOOL GetSize(uint32_t* size) override { return m_inner->GetSize(size); }
    // The bytes of the reports waiting in the ring.
    uint32_t GetReadyBytes() override;

    YBSHIDIOImpl* Inner() const { return m_inner.Get(); }
    uint32_t Overruns();
    // How long Read waits for a report.
    static constexpr uint32_t kReadWait = 250;

private:
    ~YBSHIDBufferedIOImpl() override;
    void _Run();

    YDKPtr<YBSHIDIOImpl> m_inner;
    std::mutex m_lock;
    std::condition_variable m_data;
    std::mutex m_threadLock;
    std::unique_ptr<std::thread> m_thread;
    bool m_running = false;
    uint32_t m_lastError = 0;
    uint32_t m_overruns = 0;
    YBSHIDReportRing m_ring;
};
