// Any bytes as what a hub sends: the first four choose the frame the send
// thread waits an answer for (device address low byte, group, identifier),
// the rest is read as 128-byte frames through the receive path (length and
// checksum checks, the device records' checks and the matcher). Nothing may
// crash or read out of bounds, and every frame handed out is whole.
#include "RadiolinkFakes.h"
#include "RadiolinkFuzzCheck.h"
#include "YBSSocketConnection.h"
#include "YDKGlobals.h"
#include "YOSMemoryIOImpl.h"
#include "YOSThreadImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Made once and kept for the process, as a loaded module keeps them.
    static const bool bound = [] {
        g_oThreadFactory.Attach(new YOSThreadFactoryImpl());
        return true;
    }();
    (void)bound;
    if (size < 4)
        return 0;

    YDKPtr<YOSIO> stream;
    stream.Attach(new YOSMemoryIOImpl());
    uint32_t written = 0;
    YBS_FUZZ_CHECK(stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE));
    if (size > 4)
        YBS_FUZZ_CHECK(stream->Write(data + 4, 1, static_cast<uint32_t>(size - 4), &written));
    stream->SetPosition(0);
    YDKPtr<ybstest::StreamConnection> connection;
    connection.Attach(new ybstest::StreamConnection(stream));

    // Three devices: one plain, one defective, one without the duplicate filter.
    ybstest::FakeHubProtocol protocol;
    for (uint16_t low = 1; low <= 3; ++low)
        protocol.AddDevice(ybstest::kHub | low);
    protocol.Device(ybstest::kHub | 2)->SetState(DEVICE_STATE_DEFECTIVE);
    protocol.Device(ybstest::kHub | 3)->ModifyReadWriteOptions(0, YBS_OPTION_DROP_REPEATS);
    YBSMessageProcessor processor;
    YBS_FUZZ_CHECK(processor.Start(connection, &protocol));
    processor.SetExpectation(static_cast<uint16_t>(ybstest::kHub | data[0]), data[2], data[3]);
    const size_t frames = (size - 4) / YBS_FRAME_SIZE;
    size_t accepted = 0;
    for (size_t i = 0; i <= frames; ++i)
    {
        YDKPtr<YBSMessage> frame;
        const uint32_t result = processor.ReceiveFrame(&frame, false);
        if (result == YBS_RECEIVE_FAILED)
        {
            YBS_FUZZ_CHECK(frame.IsNull());
            break;
        }
        if (result != YBS_RECEIVE_FRAME)
            continue;
        YBS_FUZZ_CHECK(frame->HasValidLength());
        YBS_FUZZ_CHECK(frame->ComputeChecksum() == frame->GetChecksum());
        ++accepted;
    }
    const YBSMessageProcessor::Counters counters = processor.GetCounters();
    YBS_FUZZ_CHECK(accepted + counters.badLength + counters.badChecksum + counters.refused == frames);
    processor.Stop();
    // No procedure outlives its input, nor the process's static state.
    YOSWaitForEndingThreads(10000);
    return 0;
}
