/*
 * Gives tests a device stream without hardware: a socket pair, a stream over one end, a wrapper
 * that injects faults, a connection that hands a stream out, and a player of prepared input bytes.
 * Socket reads and writes share one loop that moves bytes without blocking and polls against a
 * deadline when nothing can move. The fault wrapper queues faults separately for reads and writes
 * and passes calls to an inner stream when none is due. The input player touches no descriptor; in
 * its chunked mode a write can release the next marked chunk. Failed calls return 0 and leave
 * their reason for GetLastError.
 */
#include "YBSSocketConnection.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace ybstest
{
namespace
{
int64_t NowMs()
{
    // The monotonic clock keeps deadlines steady when the system time is changed. 2 s and
    // 500000000 ns give 2500.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
} // namespace

SocketPair::SocketPair()
{
    // On failure both ends become -1, which the destructor skips and the Take methods hand on as
    // they are.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0)
        m_fds[0] = m_fds[1] = -1;
}

SocketPair::~SocketPair()
{
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

int SocketPair::TakeHost()
{
    // The caller now owns the descriptor. The -1 left behind keeps the destructor from closing it
    // too, and a second call returns -1.
    return std::exchange(m_fds[0], -1);
}

int SocketPair::TakeFar()
{
    return std::exchange(m_fds[1], -1);
}

SocketIO::SocketIO(int fd) : m_fd(fd), m_timeout(250), m_lastError(0) {}

SocketIO::~SocketIO()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

YOSBOOL SocketIO::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSDeviceIO, YOSIO>(this, id, out);
}

YOSBOOL SocketIO::GetName(YOSString** out)
{
    *out = nullptr;
    return _Unsupported();
}

uint32_t SocketIO::GetMode()
{
    return YOS_IO_READ | YOS_IO_WRITE;
}

YOSBOOL SocketIO::Open(const wchar_t*, uint32_t)
{
    return _Unsupported();
}

YOSBOOL SocketIO::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd < 0)
        return _Fail(YOS_IO_ERROR_NOT_OPEN);
    // Shut down, not closed: another thread may still wait on the descriptor.
    ::shutdown(m_fd, SHUT_RDWR);
    return 1;
}

YOSBOOL SocketIO::IsOpen()
{
    return m_fd >= 0;
}

YOSBOOL SocketIO::SetTimeout(int32_t milliseconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_timeout = milliseconds;
    return 1;
}

YOSBOOL SocketIO::GetTimeout(int32_t* milliseconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    *milliseconds = m_timeout;
    return 1;
}

// A negative deadline waits without limit. On failure m_lastError is already set, so the caller
// need not set it.
bool SocketIO::_WaitReady(short events, int64_t deadlineMs)
{
    for (;;)
    {
        int wait = -1;
        // Worked out again on each pass, so signals do not stretch the wait: with 250 ms allowed
        // and an interruption after 100, the next poll gets 150. A deadline already past becomes
        // 0, a poll that returns at once, not a negative and endless one.
        if (deadlineMs >= 0)
            wait = static_cast<int>(std::max<int64_t>(0, deadlineMs - NowMs()));
        pollfd entry{m_fd, events, 0};
        const int rc = ::poll(&entry, 1, wait);
        // A hangup or socket error also counts as ready; the next recv or send then reports it.
        if (rc > 0)
            return true;
        if (rc == 0)
        {
            m_lastError = YBS_IO_ERROR_TIMEOUT;
            return false;
        }
        if (errno != EINTR)
        {
            m_lastError = YBS_IO_ERROR_TRANSFER;
            return false;
        }
    }
}

// Runs until all bytes have moved, the deadline passes or the socket fails. The count in `moved`
// is set on failure as well, so a caller can see a partial transfer. A request for zero bytes
// succeeds without touching the socket.
template <class Move>
YOSBOOL SocketIO::_Transfer(short events, uint32_t elementSize, uint32_t count, uint32_t* moved, Move move)
{
    *moved = 0;
    if (m_fd < 0)
        return _Fail(YOS_IO_ERROR_NOT_OPEN);
    const size_t total = size_t(elementSize) * count;
    int32_t timeout = 0;
    // Takes m_lock just for this copy. Holding it through the loop would keep Close, which needs
    // the same lock, from shutting down a socket another thread is waiting on.
    GetTimeout(&timeout);
    // One deadline covers the whole transfer, however many pieces it arrives in. A timeout of 0 or
    // less means no limit.
    const int64_t deadline = timeout > 0 ? NowMs() + timeout : -1;
    size_t done = 0;
    bool ok = true;
    while (done < total)
    {
        // Move what can be moved first; wait only when nothing can.
        const ssize_t result = move(done, total - done);
        if (result > 0)
        {
            done += size_t(result);
            continue;
        }
        if (result < 0 && (errno == EINTR || errno == EAGAIN))
        {
            if (errno == EAGAIN && !_WaitReady(events, deadline))
            {
                ok = false;
                break;
            }
            continue;
        }
        // Reached on a real error and also when recv returns 0, meaning that the far end has
        // closed.
        m_lastError = YBS_IO_ERROR_TRANSFER;
        ok = false;
        break;
    }
    *moved = elementSize == 0 ? 0 : static_cast<uint32_t>(done / elementSize);
    return ok ? 1 : 0;
}

uint32_t SocketIO::GetReadyBytes()
{
    int ready = 0;
    return ::ioctl(m_fd, FIONREAD, &ready) == 0 && ready > 0 ? uint32_t(ready) : 0;
}

YOSBOOL SocketIO::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    return _Transfer(POLLIN, elementSize, count, countRead, [&](size_t done, size_t left) {
        // MSG_DONTWAIT leaves the waiting to _WaitReady; a blocking recv would ignore the
        // deadline.
        return ::recv(m_fd, bytes + done, left, MSG_DONTWAIT);
    });
}

YOSBOOL SocketIO::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return _Transfer(POLLOUT, elementSize, count, countWritten, [&](size_t done, size_t left) {
        // Without MSG_NOSIGNAL, writing after the far end has closed would raise SIGPIPE, which by
        // default ends the process.
        return ::send(m_fd, bytes + done, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    });
}

uint32_t SocketIO::GetLastError()
{
    return m_lastError;
}

YOSBOOL SocketIO::_Unsupported()
{
    return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
}

YOSBOOL SocketIO::_Fail(uint32_t error)
{
    m_lastError = error;
    return 0;
}

FaultyIO::FaultyIO(YBSDeviceIO* inner) : m_inner(inner) {}

YOSBOOL FaultyIO::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSDeviceIO, YOSIO>(this, id, out);
}

void FaultyIO::AddWriteFault(const StreamFault& fault)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_writeFaults.push_back(fault);
}

void FaultyIO::AddReadFault(const StreamFault& fault)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_readFaults.push_back(fault);
}

std::vector<uint32_t> FaultyIO::WriteCounts()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writeCounts;
}

std::vector<uint32_t> FaultyIO::ReadCounts()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_readCounts;
}

YOSBOOL FaultyIO::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    // Calls with larger elements go straight through: they use up no fault and are not recorded in
    // the counts.
    if (elementSize != 1)
        return m_inner->Read(buffer, elementSize, count, countRead);
    return _Apply(m_readFaults, m_readCounts, count, countRead, false, buffer, nullptr);
}

YOSBOOL FaultyIO::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    if (elementSize != 1)
        return m_inner->Write(data, elementSize, count, countWritten);
    return _Apply(m_writeFaults, m_writeCounts, count, countWritten, true, nullptr, data);
}

// Takes at most one fault per call, oldest first, and records the count asked for, not the count
// moved.
YOSBOOL FaultyIO::_Apply(std::deque<StreamFault>& faults, std::vector<uint32_t>& counts, uint32_t count,
                         uint32_t* moved, bool write, void* buffer, const void* data)
{
    bool haveFault = false;
    StreamFault fault{};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        counts.push_back(count);
        if (!faults.empty())
        {
            fault = faults.front();
            faults.pop_front();
            haveFault = true;
        }
        // Cleared on each call, so that after a call without a fault GetLastError asks the inner
        // stream again. The lock ends here because the inner call may block.
        m_ownError = false;
    }
    auto pass = [&](uint32_t n) {
        return write ? m_inner->Write(data, 1, n, moved) : m_inner->Read(buffer, 1, n, moved);
    };
    if (!haveFault)
        return pass(count);
    switch (fault.kind)
    {
    case StreamFault::Kind::Short:
        // Without an error code this is a plain short transfer: asked for 8 with a fault count of
        // 3, the inner stream moves 3 and its own result is returned. With a code, the same 3
        // bytes move but the call fails.
        if (fault.error == 0)
            return pass(std::min(count, fault.count));
        pass(std::min(count, fault.count));
        break;
    case StreamFault::Kind::Fail:
        *moved = 0;
        break;
    // The bytes really move and `moved` says so, yet the call reports failure.
    case StreamFault::Kind::CompleteButFail:
        pass(count);
        break;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_ownError = true;
    m_error = fault.error;
    return 0;
}

uint32_t FaultyIO::GetLastError()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_ownError)
            return m_error;
    }
    return m_inner->GetLastError();
}

StreamConnection::StreamConnection(YOSIO* stream) : m_stream(stream) {}

YOSBOOL StreamConnection::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSConnection>(this, id, out);
}

YOSBOOL StreamConnection::GetIO(YOSIO** out)
{
    // The caller gets a reference of its own and must release it. After Close there is no stream,
    // so the result is null and 0.
    std::lock_guard<std::mutex> guard(m_lock);
    *out = m_stream.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

YOSBOOL StreamConnection::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Closed before the reference is dropped, because holders of a pointer from GetIO may keep the
    // stream alive.
    if (!m_stream.IsNull())
        m_stream->Close();
    m_stream.Release();
    return 1;
}

YOSBOOL StreamConnection::SetInUse(uint8_t)
{
    return 1;
}
} // namespace ybstest

namespace ybstest
{
YOSBOOL InputIO::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = false;
    return 1;
}

YOSBOOL InputIO::IsOpen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_open ? 1 : 0;
}

YOSBOOL InputIO::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_chunked)
    {
        const size_t wanted = size_t(elementSize) * count;
        // The next chunk arrives once the last is used up. Bit 7 of its header holds it back until
        // a Write has come since the previous chunk was loaded.
        if (m_arrived.empty() && m_position < m_data.size() && (m_answer || (m_data[m_position] & 0x80) == 0))
        {
            // The low seven bits give the length: 0x83 is a 3-byte chunk that waits for a write. A
            // length running past the data is cut to what remains.
            const size_t length = std::min<size_t>(m_data[m_position] & 0x7F, m_data.size() - m_position - 1);
            m_arrived.assign(m_data.begin() + long(m_position) + 1, m_data.begin() + long(m_position + 1 + length));
            m_position += 1 + length;
            m_answer = false;
        }
        // Moves whole elements only: 10 bytes arrived and three 4-byte elements wanted gives 8
        // bytes, a count of 2, and 2 bytes kept for later. One read never joins two chunks.
        const size_t moved = elementSize == 0 ? 0 : std::min(wanted, m_arrived.size()) / elementSize * elementSize;
        if (moved > 0)
            std::memcpy(buffer, m_arrived.data(), moved);
        m_arrived.erase(m_arrived.begin(), m_arrived.begin() + long(moved));
        if (countRead != nullptr)
            *countRead = elementSize == 0 ? 0 : static_cast<uint32_t>(moved / elementSize);
        if (moved == wanted && m_open)
            return 1;
        // Data still to come reads as a timeout, so the caller may write or try again; a transfer
        // error means the input is finished or the stream closed.
        const bool end = m_position >= m_data.size() && m_arrived.empty();
        m_lastError = end || !m_open ? YBS_IO_ERROR_TRANSFER : YBS_IO_ERROR_TIMEOUT;
        return 0;
    }
    const size_t wanted = size_t(elementSize) * count;
    const size_t left = m_data.size() - m_position;
    const size_t moved = elementSize == 0 ? 0 : std::min(wanted, left) / elementSize * elementSize;
    if (moved > 0)
        std::memcpy(buffer, m_data.data() + m_position, moved);
    m_position += moved;
    if (countRead != nullptr)
        *countRead = elementSize == 0 ? 0 : static_cast<uint32_t>(moved / elementSize);
    // Unchunked input has nothing to wait for, so a short read is a transfer error, not a timeout.
    if (moved < wanted || !m_open)
    {
        m_lastError = YBS_IO_ERROR_TRANSFER;
        return 0;
    }
    return 1;
}

YOSBOOL InputIO::Write(const void*, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_written += size_t(elementSize) * count;
    m_answer = true;
    if (countWritten != nullptr)
        *countWritten = count;
    return m_open ? 1 : 0;
}

bool InputIO::AtEnd()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Chunked input may have its last chunk loaded but not fully read, so the position alone is
    // not enough.
    return m_position >= m_data.size() && m_arrived.empty();
}

size_t InputIO::Written()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_written;
}
} // namespace ybstest
