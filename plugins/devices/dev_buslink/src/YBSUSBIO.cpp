#include "YBSUSBIO.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "YBSDevices.h"
#include "YDKGlobals.h"

namespace
{
constexpr size_t kClaimEntries = 10;
// A read that finds the ring empty, when the reader changed it since a read
// looked at most this long ago, watches for the next packet for at most
// kWatch before it sleeps: packets that come back to back then pass without
// a sleep and a wake each. A bar's reports 5 ms apart never watch.
constexpr int64_t kStreaming = 200000;
constexpr int64_t kWatch = 30000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::mutex g_claimLock;
std::array<std::wstring, kClaimEntries> g_claimed;
} // namespace

size_t YBSUSBRingPackets(uint32_t packetSize)
{
    // At least 32 packets; small packets get 4 KB, so that a burst (a bar's
    // stored strokes, a stream of positions) is read ahead far enough for
    // the protocol to take many packets a read instead of one hand-over each.
    constexpr size_t kLeastPackets = 32;
    constexpr size_t kLeastBytes = 4096;
    if (packetSize == 0)
        return kLeastPackets;
    return std::max(kLeastPackets, kLeastBytes / packetSize);
}

uint32_t YBSProtocolTypeForPacketSize(uint32_t packetSize)
{
    if (packetSize == 64)
        return YBS_PROTOCOL_CAPTURE_BAR_64;
    if (packetSize == 8)
        return YBS_PROTOCOL_CAPTURE_BAR;
    return YBS_PROTOCOL_ANY;
}

bool YBSTryClaimDevice(const std::wstring& key)
{
    std::lock_guard<std::mutex> hold(g_claimLock);
    if (std::find(g_claimed.begin(), g_claimed.end(), key) != g_claimed.end())
        return false;
    auto free = std::find(g_claimed.begin(), g_claimed.end(), std::wstring());
    if (free != g_claimed.end())
        *free = key;
    return true;
}

void YBSUnclaimDevice(const std::wstring& key)
{
    std::lock_guard<std::mutex> hold(g_claimLock);
    auto found = std::find(g_claimed.begin(), g_claimed.end(), key);
    if (found != g_claimed.end() && !key.empty())
        found->clear();
}

bool YBSIsDeviceClaimed(const std::wstring& key)
{
    std::lock_guard<std::mutex> hold(g_claimLock);
    return std::find(g_claimed.begin(), g_claimed.end(), key) != g_claimed.end();
}

unsigned int YBSUSBIO::_Slice()
{
    const int32_t timeout = m_timeout.load();
    return timeout > 0 ? unsigned(std::min<int32_t>(timeout, YBS_USB_TRANSFER_SLICE)) : YBS_USB_TRANSFER_SLICE;
}

uint32_t YBSUSBIO::ReceivePacketSize()
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    return m_packetSize;
}

YOSBOOL YBSUSBIO::Open(const wchar_t*, uint32_t mode)
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    if (m_open)
        return _Fail(YOS_IO_ERROR_ALREADY_OPEN);
    m_mode = mode;
    std::wstring key;
    uint32_t packetSize = 0;
    if (!OpenDevice(&key, &packetSize))
        return _Fail(YOS_IO_ERROR_NOT_FOUND);
    m_name = key;
    m_packetSize = packetSize;
    m_open = true;
    {
        std::lock_guard<std::mutex> ring(m_ringLock);
        m_ring.assign(YBSUSBRingPackets(packetSize) * packetSize, 0);
        m_ringRead = m_ringWrite = 0;
        m_ringHeld = 0;
        m_lookedAt = 0;
        m_lookedChanges = m_changes.load();
        m_request = false;
        m_stop = false;
        m_errorSignalled = false;
        m_pendingError = 0;
    }
    m_stopping = false;
    m_reader.reset(new std::thread([this] {
        pthread_setname_np(pthread_self(), "USB Read");
        Run();
    }));
    return 1;
}

void YBSUSBIO::_Wake(bool anyWaiting)
{
    if (anyWaiting)
        m_changed.notify_all();
}

void YBSUSBIO::Run()
{
    const uint32_t packet = ReceivePacketSize();
    std::vector<uint8_t> buffer(packet);
    // The ring keeps its size while the reader runs.
    const size_t capacity = m_ring.size();
    for (;;)
    {
        if (!m_request.load() && !m_stop.load())
        {
            std::unique_lock<std::mutex> hold(m_ringLock);
            ++m_waiting;
            m_changed.wait(hold, [&] { return m_request.load() || m_stop.load(); });
            --m_waiting;
        }
        if (m_stop.load())
            break;
        // Room for a whole packet: a read that took part of the ring (a
        // partial element) must not keep the next packet out.
        if (m_ringHeld.load() + packet > capacity)
        {
            bool wake = false;
            {
                // Read takes bytes under the lock: room made meanwhile
                // keeps the request standing.
                std::lock_guard<std::mutex> hold(m_ringLock);
                if (m_ringHeld.load() + packet > capacity)
                {
                    m_request = false;
                    wake = m_waiting > 0;
                }
            }
            _Wake(wake);
            continue;
        }
        uint32_t received = 0;
        const Transfer result = _Read(buffer.data(), packet, &received);
        if (result == Transfer::Done && received == 0)
            continue; // one slice passed; the request stands
        if (result == Transfer::Done)
        {
            // The room check above keeps the packet within the ring, and
            // Read never touches the bytes past what is held.
            const size_t at = m_ringWrite;
            const size_t first = std::min<size_t>(received, capacity - at);
            std::memcpy(m_ring.data() + at, buffer.data(), first);
            std::memcpy(m_ring.data(), buffer.data() + first, received - first);
            m_ringWrite = (at + received) % capacity;
            // Held before the waiters are looked at, as a waiter counts
            // itself before it looks at what is held: one of the two sees
            // the other. Packets that keep coming are read ahead while the
            // ring has room (the request stands), so a stream of reports
            // does not wait for one request a packet.
            m_ringHeld.fetch_add(received);
            m_changes.fetch_add(1, std::memory_order_release);
            if (m_waiting.load() > 0)
            {
                // Taken once, so that a waiter that counted itself is asleep
                // before the wake.
                {
                    std::lock_guard<std::mutex> hold(m_ringLock);
                }
                _Wake(true);
            }
            _Received(buffer.data(), received);
            continue;
        }
        bool wake;
        {
            std::lock_guard<std::mutex> hold(m_ringLock);
            if (result == Transfer::Halted)
                m_pendingError = YBS_IO_ERROR_PIPE;
            else
                m_errorSignalled = true;
            m_changes.fetch_add(1, std::memory_order_release);
            m_request = false;
            wake = m_waiting > 0;
        }
        _Wake(wake);
        if (result != Transfer::Halted)
            break;
    }
    if (!m_stop.load())
        m_lastError = YBS_IO_ERROR_TRANSFER;
}

bool YBSUSBIO::_BeginTransfer(uint32_t modeBit, const wchar_t* refusal)
{
    m_inFlight.fetch_add(1);
    if (!IsValid())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Not valid");
        return _Fail(YOS_IO_ERROR_NOT_OPEN);
    }
    if (!(GetMode() & modeBit))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"%ls", refusal);
        return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
    }
    return true;
}

void YBSUSBIO::_EndTransfer()
{
    // Only a closing stream waits for the count; it sets the stopping flag
    // before it looks at the count under the ring lock, so the wake taken
    // under that lock here cannot come before its wait.
    if (m_inFlight.fetch_sub(1) != 1 || !m_stopping.load())
        return;
    bool wake;
    {
        std::lock_guard<std::mutex> hold(m_ringLock);
        wake = m_waiting > 0;
    }
    _Wake(wake);
}

YOSBOOL YBSUSBIO::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    if (countRead != nullptr)
        *countRead = 0;
    struct Flight
    {
        YBSUSBIO* self;
        ~Flight() { self->_EndTransfer(); }
    } flight{this};
    if (!_BeginTransfer(YOS_IO_READ, L"Reads disabled"))
        return 0;
    if (buffer == nullptr || elementSize == 0)
        return _Fail(YOS_IO_ERROR_FAILED);
    // Taken before the ring lock: Open holds the stream's lock while it
    // takes the ring lock.
    int32_t timeout;
    GetTimeout(&timeout);
    std::unique_lock<std::mutex> hold(m_ringLock);
    if (!m_errorSignalled && m_pendingError == 0 && m_ringHeld.load() < elementSize)
    {
        if (!m_request)
        {
            m_request = true;
            const bool wake = m_waiting > 0;
            hold.unlock();
            _Wake(wake);
            hold.lock();
        }
        const auto answered = [&] {
            return m_ringHeld.load() >= elementSize || m_errorSignalled || m_pendingError || m_stop.load();
        };
        if (!answered())
        {
            const int64_t now = SteadyNanoseconds();
            const uint32_t seen = m_changes.load(std::memory_order_acquire);
            const bool streaming = seen != m_lookedChanges && now - m_lookedAt < kStreaming;
            m_lookedAt = now;
            m_lookedChanges = seen;
            if (streaming)
            {
                // The next packet is likely a few microseconds away, less
                // than a sleep and a wake cost.
                hold.unlock();
                const int64_t until = now + kWatch;
                while (m_changes.load(std::memory_order_acquire) == seen && !m_stopping.load() &&
                       SteadyNanoseconds() < until)
                    CpuRelax();
                hold.lock();
            }
        }
        if (!answered())
        {
            ++m_waiting;
            bool got = true;
            if (timeout > 0)
                got = m_changed.wait_for(hold, std::chrono::milliseconds(timeout), answered);
            else
                m_changed.wait(hold, answered);
            --m_waiting;
            // What the reader did up to this wake is seen: only packets
            // that follow it make the next empty ring a stream.
            m_lookedAt = SteadyNanoseconds();
            m_lookedChanges = m_changes.load(std::memory_order_acquire);
            if (!got)
            {
                m_request = false;
                return _Fail(YBS_IO_ERROR_TIMEOUT);
            }
        }
    }
    if (m_pendingError != 0)
    {
        const uint32_t error = m_pendingError;
        m_pendingError = 0;
        return _Fail(error);
    }
    if (m_errorSignalled)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Error signalled");
        return _Fail(YBS_IO_ERROR_TRANSFER);
    }
    if (m_stop)
        return _Fail(YOS_IO_ERROR_NOT_OPEN);
    // Whole elements only: the rest stays for the next read.
    const uint64_t wanted = uint64_t(elementSize) * count;
    const size_t take = size_t(std::min<uint64_t>(wanted, m_ringHeld.load() / elementSize * elementSize));
    const size_t capacity = m_ring.size();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (capacity > 0)
    {
        const size_t first = std::min(take, capacity - m_ringRead);
        std::memcpy(out, m_ring.data() + m_ringRead, first);
        std::memcpy(out + first, m_ring.data(), take - first);
        m_ringRead = (m_ringRead + take) % capacity;
    }
    const size_t left = m_ringHeld.fetch_sub(take) - take;
    if (countRead != nullptr)
        *countRead = uint32_t(take / elementSize);
    // A reader that stopped on a full ring reads on once half of it is
    // free, while these bytes are decoded, rather than when it is empty.
    if (!m_request.load() && left <= capacity / 2 && take > 0)
    {
        m_request = true;
        const bool wake = m_waiting > 0;
        hold.unlock();
        _Wake(wake);
    }
    return 1;
}

YOSBOOL YBSUSBIO::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    if (countWritten != nullptr)
        *countWritten = 0;
    struct Flight
    {
        YBSUSBIO* self;
        ~Flight() { self->_EndTransfer(); }
    } flight{this};
    if (!_BeginTransfer(YOS_IO_WRITE, L"Writes disabled"))
        return 0;
    {
        std::lock_guard<std::mutex> hold(m_ringLock);
        if (m_errorSignalled)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Error signalled");
            return _Fail(YBS_IO_ERROR_TRANSFER);
        }
    }
    if ((data == nullptr && count > 0) || elementSize == 0)
        return _Fail(YOS_IO_ERROR_FAILED);
    uint32_t written = 0;
    switch (_Write(static_cast<const uint8_t*>(data), elementSize * count, &written))
    {
    case Transfer::Done:
        if (countWritten != nullptr)
            *countWritten = written / elementSize;
        return 1;
    case Transfer::TimedOut:
        // The capture protocol retries: the stream goes on.
        return _Fail(YBS_IO_ERROR_TIMEOUT);
    case Transfer::Halted:
        return _Fail(YBS_IO_ERROR_PIPE);
    case Transfer::Failed:
        break;
    }
    bool wake;
    {
        std::lock_guard<std::mutex> hold(m_ringLock);
        m_errorSignalled = true;
        m_changes.fetch_add(1, std::memory_order_release);
        wake = m_waiting > 0;
    }
    _Wake(wake);
    YDK_LOG(YOS_LOG_ERROR, this, L"_Write failure");
    return _Fail(YOS_IO_ERROR_OPEN);
}

YOSBOOL YBSUSBIO::Flush()
{
    if (!IsValid())
        return _Fail(YOS_IO_ERROR_NOT_OPEN);
    AbortRead();
    AbortWrite();
    ResetDevice();
    return 1;
}

YOSBOOL YBSUSBIO::Close()
{
    std::unique_ptr<std::thread> reader;
    {
        std::lock_guard<std::recursive_mutex> hold(m_main);
        if (!m_open)
            return _Fail(YOS_IO_ERROR_NOT_OPEN);
        reader = std::move(m_reader);
    }
    m_stopping = true;
    bool wake;
    {
        std::lock_guard<std::mutex> hold(m_ringLock);
        m_stop = true;
        m_changes.fetch_add(1, std::memory_order_release);
        wake = m_waiting > 0;
    }
    _Wake(wake);
    if (!AbortRead() || !AbortWrite())
        ResetDevice();
    if (reader)
        reader->join();
    {
        // Reads and writes under way end within one slice.
        std::unique_lock<std::mutex> hold(m_ringLock);
        ++m_waiting;
        m_changed.wait(hold, [&] { return m_inFlight == 0; });
        --m_waiting;
        m_ring.clear();
        m_ringRead = m_ringWrite = 0;
        m_ringHeld = 0;
    }
    CloseDevice();
    std::lock_guard<std::recursive_mutex> hold(m_main);
    m_open = false;
    return 1;
}
