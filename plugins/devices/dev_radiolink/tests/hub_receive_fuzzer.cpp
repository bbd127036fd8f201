// Any bytes as what a hub sends: the first four choose the frame the send
// thread waits an answer for (device address low byte, group, identifier),
// the rest is read as 128-byte frames through the receive path (length and
// checksum checks, the device records' checks and the matcher). Nothing may
// crash or read out of bounds, and every frame handed out is whole.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "YBSDeviceData.h"
#include "YBSMessageProcessor.h"
#include "YBSSocketConnection.h"
#include "YDKGlobals.h"
#include "YOSMemoryIOImpl.h"
#include "YOSThreadImpl.h"

namespace
{
constexpr uint16_t kFuzzHub = 0x5600;

#define HUB_FUZZ_CHECK(condition)                                                                  \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
        {                                                                                          \
            std::fprintf(stderr, "hub_receive_fuzzer: check failed: %s\n", #condition);            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Three devices: one plain, one defective, one without the duplicate filter.
class FuzzHubProtocol final : public YBSMessageProcessorCallback
{
public:
    FuzzHubProtocol()
    {
        for (uint16_t low = 1; low <= 3; ++low)
        {
            YDKPtr<YBSDeviceData> record;
            record.Attach(new YBSDeviceData(0x01050000u + low, low));
            record->SetAddress(kFuzzHub | low);
            m_devices[kFuzzHub | low] = record;
        }
        m_devices[kFuzzHub | 2]->SetState(DEVICE_STATE_DEFECTIVE);
        m_devices[kFuzzHub | 3]->ModifyReadWriteOptions(0, YBS_OPTION_DROP_REPEATS);
    }
    uint16_t GetPanId() override { return 0x3412; }
    uint16_t GetHubAddress() override { return kFuzzHub; }
    bool GetTimeouts(uint16_t address, uint32_t* poll, uint32_t* wake, uint32_t* response) override
    {
        const auto found = m_devices.find(address);
        if (found == m_devices.end())
            return false;
        found->second->GetTimeouts(poll, wake, response);
        return true;
    }
    bool IsAddressKnown(uint16_t address) override { return m_devices.count(address) != 0; }
    bool SetDisconnect(uint16_t address) override { return IsAddressKnown(address); }
    bool IsFrameAccepted(const YBSMessage& frame) override
    {
        const auto found = m_devices.find(frame.GetSource());
        return found == m_devices.end() || found->second->IsMessageValid(frame.GetData());
    }

private:
    std::map<uint16_t, YDKPtr<YBSDeviceData>> m_devices;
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
    if (size < 4)
        return 0;

    YDKPtr<YOSIO> stream;
    stream.Attach(new YOSMemoryIOImpl());
    uint32_t written = 0;
    HUB_FUZZ_CHECK(stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE));
    if (size > 4)
        HUB_FUZZ_CHECK(stream->Write(data + 4, 1, static_cast<uint32_t>(size - 4), &written));
    stream->SetPosition(0);
    YDKPtr<ybstest::StreamConnection> connection;
    connection.Attach(new ybstest::StreamConnection(stream));

    FuzzHubProtocol protocol;
    YBSMessageProcessor processor;
    HUB_FUZZ_CHECK(processor.Start(connection, &protocol));
    processor.SetExpectation(static_cast<uint16_t>(kFuzzHub | data[0]), data[2], data[3]);
    const size_t frames = (size - 4) / YBS_FRAME_SIZE;
    size_t accepted = 0;
    for (size_t i = 0; i <= frames; ++i)
    {
        YDKPtr<YBSMessage> frame;
        const uint32_t result = processor.ReceiveFrame(&frame, false);
        if (result == YBS_RECEIVE_FAILED)
        {
            HUB_FUZZ_CHECK(frame.IsNull());
            break;
        }
        if (result != YBS_RECEIVE_FRAME)
            continue;
        HUB_FUZZ_CHECK(frame->HasValidLength());
        HUB_FUZZ_CHECK(frame->ComputeChecksum() == frame->GetChecksum());
        ++accepted;
    }
    const YBSMessageProcessor::Counters counters = processor.GetCounters();
    HUB_FUZZ_CHECK(accepted + counters.badLength + counters.badChecksum + counters.refused == frames);
    processor.Stop();
    return 0;
}
