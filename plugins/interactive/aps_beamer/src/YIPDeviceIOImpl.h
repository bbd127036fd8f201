// A projector's byte stream: synchronous interrupt transfers of whole
// packets on one USB interface, opened by the device node the monitor
// reported ("/dev/bus/usb/%03d/%03d" gives bus and address). No reader
// thread and no buffer: every Read and Write is one transfer. The lock
// covers the stream's state, not the transfers, so a read and a write may
// be in flight at once; Close stops both (each waits at most one slice of
// 50 ms) before it lets the device go.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "YBSDeviceStream.h"
#include "YBSUsbBackend.h"

// The longest single transfer: what a closing stream waits at most.
constexpr unsigned int YIP_TRANSFER_SLICE = 50;
// The default transfer time-out (ms).
constexpr int32_t YIP_TRANSFER_TIMEOUT = 50;

class YIPDeviceIOImpl final : public YBSDeviceStream
{
public:
    // The ids only name the device; an interface of -1 means 0.
    YIPDeviceIOImpl(uint16_t vendorId, uint16_t productId, int32_t interfaceNumber);

    // Mode bit 0 read, bit 1 write.
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    YOSBOOL Close() override;
    // A whole number of receive packets in one transfer.
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    // Elements of exactly one transmit packet each, in one transfer.
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL Flush() override { return 1; }

    int32_t InterfaceNumber() const { return m_interface; }
    uint32_t ReceivePacketSize();
    uint32_t TransmitPacketSize();

private:
    ~YIPDeviceIOImpl() override;

    // Under the lock.
    bool FindDevice(const wchar_t* path);
    bool AquireAccess(const wchar_t* path);
    bool LocateEndpoints(uint32_t mode);
    void _ReleaseDevice();

    // Counts a transfer in flight for Close; false once Close has begun.
    bool _BeginTransfer();
    void _EndTransfer();
    // A read (in) or a write: the checks under the lock, then the transfer
    // without it; `failure` is the seam's result the caller logs, if any.
    YOSBOOL _Move(bool in, uint8_t* bytes, uint32_t elementSize, uint32_t count, uint32_t* countMoved, int* failure);
    // One transfer in slices until something moves, the time-out passes or
    // the stream closes; the seam's result.
    int _Transfer(uint8_t endpoint, uint8_t* data, int length, int* moved, int32_t timeout);

    std::unique_ptr<YBSUsbBackend> m_usb;
    std::unique_ptr<YBSUsbHandle> m_handle;
    bool m_detached = false;
    const int m_configuration = 1;
    const int32_t m_interface;
    int m_rxEndpoint = -1;
    int m_txEndpoint = -1;
    uint32_t m_rxPacketSize = 0;
    uint32_t m_txPacketSize = 0;

    std::mutex m_flightLock;
    std::condition_variable m_flightDone;
    int m_inFlight = 0;
    std::atomic<bool> m_stopping{false};
};
