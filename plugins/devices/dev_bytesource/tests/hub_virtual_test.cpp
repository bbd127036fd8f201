// The hub device on the real hub protocol against the virtual hub: a pen
// asks to bind, the hub model's listener approves it through the hub, its
// connection is made with its address as net id, data travel both ways
// through the connection's stream, the hub reports its polls, and the hub
// going away removes it all.
#include <thread>

#include "HubModelTestSupport.h"
#include "YBSHubBridge.h"
#include "YBSHubProtocolImpl.h"
#include "YBSManualClock.h"
#include "YBSMessage.h"
#include "YBSRecordingSource.h"
#include "YBSSocketConnection.h"
#include "YBSVirtualHub.h"

using namespace hubtest;

namespace
{
constexpr uint32_t kPenProduct = 0x01020031;
} // namespace

class HubVirtualTest : public HubModelTest
{
};

TEST_F(HubVirtualTest, APenBindsAndTalksThroughTheVirtualHub)
{
    ybstest::ManualClock clock;
    ybstest::SocketPair pair;
    YDKPtr<ybstest::SocketIO> stream;
    stream.Attach(new ybstest::SocketIO(pair.TakeHost()));
    YDKPtr<ybstest::StreamConnection> connection;
    connection.Attach(new ybstest::StreamConnection(stream));
    auto virtualHub = std::make_unique<ybstest::VirtualHub>(pair.TakeFar(), ybstest::VirtualHubConfig());
    YDKPtr<YBSHubProtocolImpl> protocol;
    protocol.Attach(new YBSHubProtocolImpl(&clock));
    protocol->SetRandomSource([] { return 0u; });

    YDKPtr<YBSHubSetupCallbackImpl> setup;
    setup.Attach(new YBSHubSetupCallbackImpl(&clock));
    uint32_t product = 0, deviceId = 0;
    YDKPtr<YOSList> firmware;
    ASSERT_TRUE(protocol->Setup(connection, &product, &deviceId, &firmware, setup));
    setup->Finish();
    EXPECT_EQ(product, 0x01010007u);
    EXPECT_EQ(deviceId, 0x12345678u);

    YDKPtr<YHDHub> hub = Hub(product, deviceId, L"Virtual");
    HubRecorder recorder;
    // The settings page's part: every bind request is approved.
    recorder.OnEach([&](YOSEvent* event) {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventGroup(id) == YHD_GROUP_DEVICE && YOSEventCode(id) == YHD_EVENT_BIND_REQUEST)
        {
            YHD_HUB_TWO_VALUES_RECORD record;
            std::memcpy(&record, event->GetData(), sizeof(record));
            static_cast<YHDHub*>(YOSEventData(&record.header))->BindDevice(record.productId, record.deviceId);
        }
    });
    recorder.Listen(SourceOf(hub));
    YDKPtr<ybstest::RecordingSource> source;
    source.Attach(new ybstest::RecordingSource());
    std::atomic<int> released{0};
    auto device = std::make_unique<YBSHubDeviceImpl>(
        product, deviceId, firmware, connection, protocol, hub, source,
        [&](YBSConnection*, YOSInterface*) { ++released; }, nullptr);
    ASSERT_TRUE(device->Start());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return hub->IsConnected() != 0; }));

    ybstest::VirtualDevice pen;
    pen.product = kPenProduct;
    pen.deviceId = 0xA1;
    pen.polls = true;
    virtualHub->AddDevice(pen);
    clock.Advance(5001);
    virtualHub->RequestBind(0xA1);
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_DEVICE, YHD_EVENT_BIND_REQUEST, 1));
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        if (virtualHub->RequestBindUntilBound(0xA1))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !source->Connections().empty();
    }));
    const uint16_t address = virtualHub->Device(0xA1).address;
    ASSERT_NE(address, 0);
    YDKPtr<YBSConnection> penConnection = source->Connections()[0];
    EXPECT_EQ(penConnection->GetNetID(), int32_t(address));
    EXPECT_EQ(penConnection->GetProtocolType(), 0x20002u);

    // Data from the pen reach the connection's stream as group, command,
    // length, payload.
    ASSERT_TRUE(penConnection->Open());
    YDKPtr<YOSIO> io;
    ASSERT_TRUE(penConnection->GetIO(&io));
    virtualHub->SendData(0xA1, 0x05, 0x21, {7, 8, 9});
    uint8_t bytes[16] = {};
    uint32_t done = 0;
    std::vector<uint8_t> got;
    ASSERT_TRUE(yoreltest::WaitFor([&] {
        if (io->Read(bytes, 1, sizeof(bytes), &done))
            got.insert(got.end(), bytes, bytes + done);
        return got.size() >= 6;
    }));
    EXPECT_EQ(got, (std::vector<uint8_t>{0x05, 0x21, 3, 7, 8, 9}));
    // And a write goes to the pen.
    const uint32_t taken = virtualHub->Device(0xA1).framesTaken;
    const uint8_t command[] = {0x05, 0x22, 1, 4};
    ASSERT_TRUE(io->Write(command, 1, sizeof(command), &done));
    EXPECT_TRUE(yoreltest::WaitFor([&] { return virtualHub->Device(0xA1).framesTaken > taken; }));
    // Bound and spoken to, the pen polls: the hub reports polls of its address.
    EXPECT_TRUE(yoreltest::WaitFor([&] {
        for (const ybstest::SessionEntry& entry : virtualHub->Simulator().Session())
            if (!entry.fromHost && entry.frame[YBS_FRAME_GROUP] == YBS_GROUP_HUB &&
                entry.frame[YBS_FRAME_IDENTIFIER] == YBS_MSG_DEVICE_POLLED_2 &&
                YBSGetU16(&entry.frame[YBS_FRAME_PAYLOAD + 2]) == address)
                return true;
        return false;
    }));

    // Unplugged: the connection goes, then the hub.
    virtualHub.reset();
    ASSERT_TRUE(yoreltest::WaitFor([&] { return device->HasEnded(); }));
    EXPECT_TRUE(source->Connections().empty());
    EXPECT_EQ(released.load(), 1);
    EXPECT_FALSE(hub->IsConnected());
    EXPECT_FALSE(io->Read(bytes, 1, 1, &done));
    device.reset();
    recorder.StopAll();
    protocol->Shutdown();
}
