// The USB connection's stream: one capture device of the suite claimed by
// bus and address, read through a ring that a reader thread fills one
// packet at a time when the protocol asks, and written straight to its
// interrupt OUT endpoint.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "YBSConnection.h"
#include "YBSDeviceStream.h"
#include "YBSUsbDevice.h"

// Longest single transfer: a closing stream waits at most this long.
constexpr uint32_t YBS_USB_TRANSFER_SLICE = 100;
// Retries of a write whose transfers time out, after the first attempt.
constexpr int YBS_USB_WRITE_RETRIES = 5;
// A transfer refused by a halted endpoint ends with YBS_IO_ERROR_PIPE (the
// halt is cleared; the stream goes on).

// The capture protocol a receive packet size calls for: 8 bytes 0x20000,
// 64 bytes 0x20001, else none (-1).
uint32_t YBSProtocolTypeForPacketSize(uint32_t packetSize);

// How many packets of this size a stream's receive ring holds.
size_t YBSUSBRingPackets(uint32_t packetSize);

// The devices claimed in this process, by key "%d %d" (bus, address), in a
// table of 10 entries under one lock. TryClaim is false when the key is
// claimed already; with the table full it claims without an entry.
bool YBSTryClaimDevice(const std::wstring& key);
void YBSUnclaimDevice(const std::wstring& key);
bool YBSIsDeviceClaimed(const std::wstring& key);

class YBSUSBIO : public YBSDeviceStream
{
public:
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    YOSBOOL Close() override;
    // Whole elements of what the ring holds; asks the reader for one packet
    // when it is empty and waits up to the time-out.
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL Flush() override;
    // What the ring holds: the reader alone adds to it.
    uint32_t GetReadyBytes() override { return uint32_t(m_ringHeld.load()); }

    uint32_t ReceivePacketSize();

    // Results of _Read and _Write.
    enum class Transfer
    {
        Done,
        TimedOut,
        Halted,
        Failed
    };

protected:
    // Transfers wait 200 ms unless told otherwise.
    YBSUSBIO() : YBSDeviceStream(200) {}
    ~YBSUSBIO() override = default;
    // Counts a Read or Write in flight for Close, and refuses it (false with
    // the last error set) when the stream is not valid or the mode lacks
    // `modeBit`.
    bool _BeginTransfer(uint32_t modeBit, const wchar_t* refusal);
    void _EndTransfer();
    // The time-out of one transfer: the stream's, at most one slice.
    unsigned int _Slice();
    bool Stopping() const { return m_stopping.load(); }

    virtual void Run();
    virtual bool OpenDevice(std::wstring* key, uint32_t* packetSize) = 0;
    virtual bool AbortRead() { return true; }
    virtual bool AbortWrite() { return true; }
    virtual bool ResetDevice() = 0;
    virtual bool CloseDevice() = 0;
    virtual bool IsValid() = 0;
    // One packet at most, within one slice; Done with 0 bytes on a time-out.
    virtual Transfer _Read(uint8_t* buffer, uint32_t length, uint32_t* received) = 0;
    virtual Transfer _Write(const uint8_t* data, uint32_t length, uint32_t* written) = 0;
    // Bytes of one _Read, once they are in the ring and the reader is told:
    // the traffic line is written while the protocol already decodes them.
    virtual void _Received(const uint8_t*, uint32_t) {}

    uint32_t m_packetSize = 0;

private:

    // Wakes the threads waiting on m_changed, if any; called after the
    // change, outside the lock (a waiter woken under it would only block on
    // the lock again).
    void _Wake(bool anyWaiting);

    // The ring, the request and the reader's state, under m_ringLock. The
    // reader appends at m_ringWrite (its own) and Read takes from
    // m_ringRead (taken under the lock); the bytes between them are counted
    // atomically, so a packet passes from the reader to Read without the
    // lock while neither side has to wait. The request and the stop are
    // changed under the lock and read by the reader without it. What the
    // reader changes for each packet sits on a cache line of its own, apart
    // from what Read changes for each read: a read watching for the next
    // packet does not take the reader's line away at every write of its own.
    std::mutex m_ringLock;
    std::condition_variable m_changed;
    std::vector<uint8_t> m_ring;
    std::atomic<bool> m_request{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stopping{false};
    bool m_errorSignalled = false;
    uint32_t m_pendingError = 0;
    // Counted without the ring lock: a read or write in flight need not
    // meet the reader on it twice more.
    std::atomic<int> m_inFlight{0};
    // Threads blocked on m_changed, counted under the lock before they look
    // at what they wait for: nobody is woken when nobody waits.
    std::atomic<int> m_waiting{0};
    // The reader's line: where it appends, what is held, and a count of its
    // changes to the ring and errors, readable without the ring lock.
    alignas(64) size_t m_ringWrite = 0;
    std::atomic<size_t> m_ringHeld{0};
    std::atomic<uint32_t> m_changes{0};
    // Read's line, under the lock: where it takes, and when a read last
    // looked at the ring and found it empty or was woken, with the change
    // count it saw then. A read that finds the ring empty while the reader
    // changed it since a look a moment ago watches it before it sleeps
    // (see Read): the reader's packets cost no clock reading each.
    alignas(64) size_t m_ringRead = 0;
    int64_t m_lookedAt = 0;
    uint32_t m_lookedChanges = 0;
    alignas(64) std::unique_ptr<std::thread> m_reader;
};

class LinuxUSBIO final : public YBSUSBIO
{
public:
    LinuxUSBIO() = default;

protected:
    bool OpenDevice(std::wstring* key, uint32_t* packetSize) override;
    bool ResetDevice() override;
    bool CloseDevice() override;
    bool IsValid() override;
    Transfer _Read(uint8_t* buffer, uint32_t length, uint32_t* received) override;
    Transfer _Write(const uint8_t* data, uint32_t length, uint32_t* written) override;
    void _Received(const uint8_t* bytes, uint32_t count) override;

private:
    ~LinuxUSBIO() override;
    // The keys of the capture devices on the bus, in bus order.
    std::vector<std::wstring> _GetDevicePool();
    bool _FindDevice(const std::wstring& key);
    bool _LocateEndpoints();
    void _ReleaseDevice();

    // With the handle lock held alone, after the endpoints changed.
    void _NoteValid();

    // Shared by transfers, which may overlap; taken alone to open, reset
    // and release the device.
    std::shared_mutex m_handleLock;
    YBSUsbDevice m_device;
    // Whether both endpoints are located, so that each Read and Write checks
    // it without the handle lock.
    std::atomic<bool> m_valid{false};
    std::wstring m_key;
};
