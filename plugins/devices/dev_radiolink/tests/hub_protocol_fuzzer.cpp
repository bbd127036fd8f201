// Any bytes as what a hub sends over its whole connection: the hub
// protocol's set-up reads its answers from them and, when the set-up
// succeeds, ReadEvent reads records until the stream ends; data records go
// back through Write and bind requests are approved, as the hub device does.
// Nothing may crash or read out of bounds, every record is whole, and the
// stream's end gives HUB_RECORD_IO_LOST.
#include "RadiolinkFuzzCheck.h"
#include "YBSHubProtocolImpl.h"
#include "YBSSocketConnection.h"
#include "YDKGlobals.h"
#include "YOSThreadImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once and kept for the process, as a loaded module keeps them.
    static const bool bound = [] {
        g_oThreadFactory.Attach(new YOSThreadFactoryImpl());
        return true;
    }();
    (void)bound;

    YDKPtr<ybstest::InputIO> stream;
    stream.Attach(new ybstest::InputIO(data, size));
    YDKPtr<ybstest::StreamConnection> connection;
    connection.Attach(new ybstest::StreamConnection(stream));
    YDKPtr<YBSHubProtocolImpl> protocol;
    protocol.Attach(new YBSHubProtocolImpl());
    protocol->SetRandomSource([] { return 7u; });

    uint32_t product = 0, device = 0;
    if (protocol->Setup(connection, &product, &device, nullptr, nullptr))
    {
        // Each call reads at most one frame; the stream ends after size / 128.
        const size_t calls = size / YBS_FRAME_SIZE + 16;
        bool lost = false;
        for (size_t i = 0; i < calls && !lost; ++i)
        {
            YBS_HUB_RECORD* record = nullptr;
            const uint32_t type = protocol->ReadEvent(&record);
            if (record == nullptr)
            {
                YBS_FUZZ_CHECK(type == 0);
                continue;
            }
            YBS_FUZZ_CHECK(record->type == type && record->size >= 12);
            if (type == HUB_RECORD_DATA)
            {
                const uint32_t count = YBSGetRecordWord(record, 3);
                YBS_FUZZ_CHECK(count >= 3 && count <= YBS_FRAME_MAX_PAYLOAD + 3);
                YBS_FUZZ_CHECK(record->size == 22 + count - 3);
                YBS_FUZZ_CHECK(YBSGetRecordBytes(record)[2] + 3u == count);
                protocol->Write(record);
            }
            else if (type == HUB_RECORD_BIND_REQUEST)
            {
                YBS_FUZZ_CHECK(record->size == 24);
                record->type = HUB_RECORD_BIND_APPROVE;
                protocol->Write(record);
            }
            lost = type == HUB_RECORD_IO_LOST;
            protocol->FreeRecord(record);
        }
        YBS_FUZZ_CHECK(lost);
    }
    protocol->Shutdown();
    // No procedure outlives its input, nor the process's static state.
    YOSWaitForEndingThreads(10000);
    return 0;
}
