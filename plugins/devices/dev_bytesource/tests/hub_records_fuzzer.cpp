// Any bytes as a sequence of hub records for the hub device: connected,
// removed, data, bind, upgrade and unknown kinds, at addresses that churn
// more than the 64 slots, with sizes that may disagree with the kind, and
// reads from the connections made. Nothing may crash or read beyond a
// record; the hub never keeps more than 64 connections, the source holds
// exactly those, and the end removes them all.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "YBSHubBridge.h"
#include "YBSRecordingSource.h"
#include "YDKGlobals.h"
#include "YOSThreadImpl.h"

namespace
{
const uint32_t kKinds[] = {HUB_RECORD_DEVICE_CONNECTED, HUB_RECORD_DEVICE_REMOVED, HUB_RECORD_DATA,
                           HUB_RECORD_BIND_REQUEST,     HUB_RECORD_WIRED_UPGRADE_NEEDED, HUB_RECORD_UPGRADE_BEGIN,
                           HUB_RECORD_UPGRADE_STARTED,  HUB_RECORD_UPGRADE_FINISHED, HUB_RECORD_UPGRADE_PROGRESS,
                           HUB_RECORD_DEVICE_FAILED,    0x70000, 0};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bound = [] {
        g_oThreadFactory.Attach(new YOSThreadFactoryImpl());
        return true;
    }();
    (void)bound;

    YDKPtr<ybstest::RecordingSource> source;
    source.Attach(new ybstest::RecordingSource());
    {
        YBSHubDeviceImpl device(1, 2, nullptr, nullptr, nullptr, nullptr, source, nullptr, nullptr);
        size_t at = 0;
        while (at + 4 <= size)
        {
            const uint8_t op = data[at];
            const uint32_t address = data[at + 1] % 80;
            const uint32_t claimed = data[at + 2];
            const uint32_t length = data[at + 3] % 140;
            at += 4;
            if (op % 16 == 15)
            {
                // A read from one of the connections, opened on first use.
                auto connections = source->Connections();
                if (connections.empty())
                    continue;
                YBSConnection* connection = connections[address % connections.size()].Get();
                connection->Open();
                YDKPtr<YOSIO> io;
                if (!connection->GetIO(&io) || io.IsNull())
                    continue;
                YDKPtr<YBSDeviceIO> timed;
                if (io->QueryInterface(IID_YBSDeviceIO, timed.Receive()))
                    timed->SetTimeout(1);
                uint8_t buffer[300];
                uint32_t done = 0;
                const uint32_t element = 1 + claimed % 7;
                if (io->Read(buffer, element, uint32_t(sizeof(buffer)) / element, &done))
                    Check(done * element <= sizeof(buffer));
                continue;
            }
            const uint32_t kind = kKinds[op % (sizeof(kKinds) / sizeof(kKinds[0]))];
            // Words, then the payload the input still has.
            const size_t payload = std::min<size_t>(length, size - at);
            std::vector<uint8_t> bytes(28 + payload);
            const uint32_t words[7] = {kind, 0, address, claimed, 0x20002, address, claimed};
            std::memcpy(bytes.data(), words, sizeof(words));
            std::memcpy(bytes.data() + 28, data + at, payload);
            at += payload;
            // The size may leave fields out, never claim more than is there.
            auto* record = reinterpret_cast<YBS_HUB_RECORD*>(bytes.data());
            record->size = uint32_t(std::min<size_t>(bytes.size(), (op >> 4) == 0 ? 8 + claimed % 24 : bytes.size()));
            if (kind == HUB_RECORD_DATA)
            {
                // Data after word 3: count the bytes there are, or lie.
                const uint32_t held = record->size > 16 ? record->size - 16 : 0;
                std::memcpy(bytes.data() + 12, (op & 0x20) != 0 ? &claimed : &held, 4);
            }
            Check(device.Handle(kind, record));
            Check(device.Connections() <= YBS_HUB_SLOTS);
            Check(source->Connections().size() == device.Connections());
        }
        device.Finish();
        Check(source->Connections().empty());
    }
    return 0;
}
