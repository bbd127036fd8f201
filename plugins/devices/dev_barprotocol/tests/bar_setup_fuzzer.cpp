// Any bytes as what a bar sends over its whole connection, as the chunks
// of a chunked InputIO: replies arrive after the host's requests, reports
// on any read. The handshake reads its
// replies from them and, when it succeeds, ReadEvent reads reports until
// the stream ends, resynchronising whenever the bytes say so. Nothing may
// crash or read out of bounds, reports are of the known kinds, and the
// stream's end reports the device gone.
#include <cstdio>
#include <cstdlib>

#include "YBSBarProtocolImpl.h"
#include "YBSClock.h"
#include "YBSSocketConnection.h"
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

    YDKPtr<ybstest::InputIO> stream;
    stream.Attach(new ybstest::InputIO(data, size, true));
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
