// Any bytes as what a bar sends over its whole connection, cut into
// chunks: a header byte (bit 7: a reply; bits 0-6: the length), then that
// many bytes. A reply arrives only after the host has written since the
// last chunk, as a bar answers requests; other chunks arrive on any read. The handshake reads its
// replies from them and, when it succeeds, ReadEvent reads reports until
// the stream ends, resynchronising whenever the bytes say so. Nothing may
// crash or read out of bounds, reports are of the known kinds, and the
// stream's end reports the device gone.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "YBSBarProtocolImpl.h"
#include "YBSClock.h"
#include "YBSSocketConnection.h"
#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YOSThreadImpl.h"

namespace
{
void CheckAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define Check(condition) CheckAt(condition, __LINE__)

// Time passes by itself: every wait ends at once, unanswered.
class ImpatientClock final : public YBSClock
{
public:
    uint32_t GetTickCount() override { return m_now += 7; }
    bool Wait(YOSThreadEvent*, uint32_t milliseconds) override
    {
        m_now += milliseconds;
        return false;
    }

private:
    uint32_t m_now = 1000;
};

class ChunkIO final : public YDKCounted<YBSDeviceIO>
{
public:
    ChunkIO(const uint8_t* data, size_t size) : m_data(data, data + size) {}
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
    YOSBOOL Close() override { return 1; }
    YOSBOOL IsOpen() override { return 1; }
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL SetTimeout(int32_t) override { return 1; }
    YOSBOOL GetTimeout(int32_t* milliseconds) override
    {
        *milliseconds = 0;
        return 1;
    }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override
    {
        const size_t wanted = size_t(elementSize) * count;
        if (m_released.empty() && m_position < m_data.size() && (m_answer || (m_data[m_position] & 0x80) == 0))
        {
            const size_t length = std::min<size_t>(m_data[m_position] & 0x7F, m_data.size() - m_position - 1);
            m_released.assign(m_data.begin() + long(m_position) + 1, m_data.begin() + long(m_position + 1 + length));
            m_position += 1 + length;
            m_answer = false;
        }
        const size_t moved = std::min(wanted, m_released.size());
        if (moved > 0)
            std::memcpy(buffer, m_released.data(), moved);
        m_released.erase(m_released.begin(), m_released.begin() + long(moved));
        *countRead = uint32_t(moved);
        if (moved == wanted)
            return 1;
        // The end of the bytes is a pulled cable; before it, a time-out.
        m_lastError = m_position >= m_data.size() && m_released.empty() ? YBS_IO_ERROR_TRANSFER : YBS_IO_ERROR_TIMEOUT;
        return 0;
    }
    YOSBOOL Write(const void*, uint32_t, uint32_t count, uint32_t* countWritten) override
    {
        m_answer = true;
        *countWritten = count;
        return 1;
    }
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL GetPosition(uint32_t*) override { return 0; }
    YOSBOOL SetPosition(uint32_t) override { return 0; }
    YOSBOOL Flush() override { return 1; }
    YOSBOOL GetSize(uint32_t*) override { return 0; }
    uint32_t GetLastError() override { return m_lastError; }
    // A reply that waits for a request the reader never sends stays unread.
    bool AtEnd() const { return m_position >= m_data.size() && m_released.empty(); }

private:
    ~ChunkIO() override = default;

    std::vector<uint8_t> m_data;
    size_t m_position = 0;
    std::vector<uint8_t> m_released;
    bool m_answer = false;
    uint32_t m_lastError = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once and kept for the process, as a loaded module keeps them.
    static const bool bound = [] {
        g_oThreadFactory.Attach(new YOSThreadFactoryImpl());
        return true;
    }();
    (void)bound;
    static ImpatientClock clock;

    YDKPtr<ChunkIO> stream;
    stream.Attach(new ChunkIO(data, size));
    YDKPtr<ybstest::StreamConnection> connection;
    connection.Attach(new ybstest::StreamConnection(stream));
    YDKPtr<YBSBarProtocolImpl> protocol;
    protocol.Attach(new YBSBarProtocolImpl(&clock, [](uint32_t) {}));

    uint32_t product = 0, device = 0;
    if (protocol->Setup(connection, &product, &device, nullptr))
    {
        // Each call takes at least one packet or reads; the bytes run out.
        const size_t calls = size + 64;
        bool gone = false;
        for (size_t i = 0; i < calls && !gone; ++i)
        {
            uint32_t index = 0, value = 0;
            YOSPOINT point{0, 0};
            const int32_t code = protocol->ReadEvent(&index, &value, &point);
            Check(code == YBS_REPORT_NONE || code == YBS_REPORT_PEN_DOWN || code == YBS_REPORT_PEN_MOVE ||
                  code == YBS_REPORT_PEN_UP || code == YBS_REPORT_BUTTON || code == YBS_REPORT_DISCONNECTED);
            if (code >= YBS_REPORT_PEN_DOWN && code <= YBS_REPORT_PEN_MOVE)
                Check(index <= 10);
            gone = code == YBS_REPORT_DISCONNECTED;
            if (gone)
                Check(index == 0);
        }
        Check(gone || !stream->AtEnd());
    }
    protocol->Close();
    return 0;
}
