// Test stand-ins for a device connection: a connection whose stream is one
// end of a stream socketpair, read and written with poll time-outs like a
// USB stream, and a wrapper stream that injects short writes and errors.
// Time-outs, partial reads and failures come from a real descriptor.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "YBSConnection.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

namespace ybstest
{
// The two ends of a stream socketpair; each end is closed with the object
// unless it was taken.
class SocketPair
{
public:
    SocketPair();
    ~SocketPair();
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    int Host() const { return m_fds[0]; }
    int Far() const { return m_fds[1]; }
    // Hands over the descriptor; the pair no longer closes it.
    int TakeHost();
    int TakeFar();

private:
    int m_fds[2];
};

// A device stream over a descriptor it owns. Read waits for the bytes asked
// for up to the time-out (poll), answering false with last error 2 and the
// bytes that came when they do not all come; the peer closing its end or an
// error of the descriptor gives last error 1.
class SocketIO final : public YDKCounted<YBSDeviceIO>
{
public:
    // Opened on the descriptor (mode 3), time-out 250 ms.
    explicit SocketIO(int fd);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL GetName(YOSString** out) override;
    uint32_t GetMode() override;
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override;
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override;
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL SetTimeout(int32_t milliseconds) override;
    YOSBOOL GetTimeout(int32_t* milliseconds) override;
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return _Unsupported(); }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return _Unsupported(); }
    YOSBOOL GetPosition(uint32_t*) override { return _Unsupported(); }
    YOSBOOL SetPosition(uint32_t) override { return _Unsupported(); }
    YOSBOOL Flush() override { return 1; }
    YOSBOOL GetSize(uint32_t*) override { return _Unsupported(); }
    uint32_t GetLastError() override;
    uint32_t GetReadyBytes() override;

private:
    ~SocketIO() override;
    YOSBOOL _Unsupported();
    YOSBOOL _Fail(uint32_t error);
    // Waits for the descriptor to be ready (POLLIN or POLLOUT) within the
    // time-out left; false on time-out (error 2) or failure (error 1).
    bool _WaitReady(short events, int64_t deadlineMs);
    // Moves the elements with `move` (done, left) -> bytes moved or -1,
    // waiting for readiness when it can move nothing.
    template <class Move>
    YOSBOOL _Transfer(short events, uint32_t elementSize, uint32_t count, uint32_t* moved, Move move);

    std::mutex m_lock;
    int m_fd;
    int32_t m_timeout;
    std::atomic<uint32_t> m_lastError;
};

// What the wrapper does to one call of Read or Write.
struct StreamFault
{
    enum class Kind
    {
        Short,          // moves at most `count` bytes; answers true for error 0,
                        // else false with last error `error`
        Fail,           // answers false with last error `error`, moving nothing
        CompleteButFail // moves everything, then answers false with last error `error`
    };
    Kind kind;
    uint32_t count;
    uint32_t error;
};

// Passes every call to the inner stream, except that queued faults apply to
// the next Write or Read calls in order. Records the byte count each call
// asked for.
class FaultyIO final : public YDKCounted<YBSDeviceIO>
{
public:
    explicit FaultyIO(YBSDeviceIO* inner);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    void AddWriteFault(const StreamFault& fault);
    void AddReadFault(const StreamFault& fault);
    std::vector<uint32_t> WriteCounts();
    std::vector<uint32_t> ReadCounts();

    YOSBOOL GetName(YOSString** out) override { return m_inner->GetName(out); }
    uint32_t GetMode() override { return m_inner->GetMode(); }
    YOSBOOL Open(const wchar_t* name, uint32_t mode) override { return m_inner->Open(name, mode); }
    YOSBOOL Close() override { return m_inner->Close(); }
    YOSBOOL IsOpen() override { return m_inner->IsOpen(); }
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL SetTimeout(int32_t milliseconds) override { return m_inner->SetTimeout(milliseconds); }
    YOSBOOL GetTimeout(int32_t* milliseconds) override { return m_inner->GetTimeout(milliseconds); }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t offset, uint32_t* position) override { return m_inner->SeekForward(offset, position); }
    YOSBOOL SeekBackward(uint32_t offset, uint32_t* position) override
    {
        return m_inner->SeekBackward(offset, position);
    }
    YOSBOOL GetPosition(uint32_t* position) override { return m_inner->GetPosition(position); }
    YOSBOOL SetPosition(uint32_t position) override { return m_inner->SetPosition(position); }
    YOSBOOL Flush() override { return m_inner->Flush(); }
    YOSBOOL GetSize(uint32_t* size) override { return m_inner->GetSize(size); }
    uint32_t GetLastError() override;

private:
    ~FaultyIO() override = default;
    YOSBOOL _Apply(std::deque<StreamFault>& faults, std::vector<uint32_t>& counts, uint32_t count, uint32_t* moved,
                   bool write, void* buffer, const void* data);

    YDKPtr<YBSDeviceIO> m_inner;
    std::mutex m_lock;
    std::deque<StreamFault> m_writeFaults;
    std::deque<StreamFault> m_readFaults;
    std::vector<uint32_t> m_writeCounts;
    std::vector<uint32_t> m_readCounts;
    bool m_ownError = false;
    uint32_t m_error = 0;
};

// A connection handing out one stream, open from the start.
class StreamConnection final : public YDKCounted<YBSConnection>
{
public:
    explicit StreamConnection(YOSIO* stream);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Open() override { return 1; }
    YOSBOOL GetIO(YOSIO** out) override;
    YOSBOOL Close() override;
    YOSBOOL SetInUse(uint8_t flag) override;
    int32_t GetNetID() override { return 0; }
    uint32_t GetProtocolType() override { return 0x10000; }
    int32_t GetState() override { return 0; }

private:
    ~StreamConnection() override = default;

    std::mutex m_lock;
    YDKPtr<YOSIO> m_stream;
};
} // namespace ybstest

namespace ybstest
{
// A device stream over bytes in memory, for fuzzing: reads hand out the
// bytes in order and fail (last error 1) at their end; writes are taken and
// counted, never read back.
//
// Chunked, the bytes are cut into chunks (a header byte, bit 7: a reply,
// bits 0-6: the length, then that many bytes) and a read hands out only
// what arrived: a reply arrives once the host has written since the last
// chunk, as a device answers requests, other chunks on any read. A read
// asking for more than arrived is a time-out (last error 2) until the bytes
// end.
class InputIO final : public YDKCounted<YBSDeviceIO>
{
public:
    InputIO(const uint8_t* data, size_t size, bool chunked = false) : m_data(data, data + size), m_chunked(chunked)
    {
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSDeviceIO, YOSIO>(this, id, out);
    }
    YOSBOOL GetName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetMode() override { return YOS_IO_READ | YOS_IO_WRITE; }
    YOSBOOL Open(const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL Close() override;
    YOSBOOL IsOpen() override;
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL SetTimeout(int32_t) override { return 1; }
    YOSBOOL GetTimeout(int32_t* milliseconds) override
    {
        *milliseconds = 0;
        return 1;
    }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override;
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override;
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL GetPosition(uint32_t*) override { return 0; }
    YOSBOOL SetPosition(uint32_t) override { return 0; }
    YOSBOOL Flush() override { return 1; }
    YOSBOOL GetSize(uint32_t*) override { return 0; }
    uint32_t GetLastError() override { return m_lastError.load(); }
    size_t Written();
    // Every byte was handed out.
    bool AtEnd();

private:
    ~InputIO() override = default;

    std::mutex m_lock;
    std::vector<uint8_t> m_data;
    size_t m_position = 0;
    size_t m_written = 0;
    bool m_open = true;
    const bool m_chunked;
    std::vector<uint8_t> m_arrived;
    bool m_answer = false;
    std::atomic<uint32_t> m_lastError{0};
};
} // namespace ybstest
