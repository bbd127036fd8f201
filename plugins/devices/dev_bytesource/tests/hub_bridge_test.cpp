// The hub device bridge: the hub streams' ring, reads and writes; the hub
// device's handling of connected, data, removed, bind and firmware records
// against a recording source; the set-up callback on the test clock; and a
// hub made by the device source from a hub protocol on a fake connection.
#include <thread>

#include "FakeHubProtocol.h"
#include "HubModelTestSupport.h"
#include "YBSDeviceSourceImpl.h"
#include "YBSFakeConnection.h"
#include "YBSHubBridge.h"
#include "YBSManualClock.h"
#include "YBSRecordingSource.h"
#include "YBSSocketConnection.h"

using namespace hubtest;

namespace
{
// A failed Open is reported here but the stream is still returned, so each caller starts from a
// stream whose opening has been checked. The address is the one the stream puts into the data
// records it writes.
YDKPtr<YBSHubIOImpl> OpenStream(FakeHubProtocol* protocol, uint32_t mode = 3, uint32_t address = 0x1234)
{
    YDKPtr<YBSHubIOImpl> stream;
    stream.Attach(new YBSHubIOImpl(protocol, address));
    EXPECT_TRUE(stream->Open(L"Hub(0x00000001-0x00000002):0", mode));
    return stream;
}

// Values count up from start and wrap at 256: Bytes(300, 7) begins 7, 8 and reaches 0 again at
// index 249. Each byte thus shows its place, so lost or reordered bytes fail a comparison.
std::vector<uint8_t> Bytes(size_t n, uint8_t start = 0)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(start + i);
    return bytes;
}

// Copies instead of casting, since a byte vector promises no alignment for the record type. If the
// size is wrong the test is marked failed, and the copy then stays within the shorter of the two,
// leaving the other fields zero.
YHD_HUB_FOUR_VALUES_RECORD FourValues(const SeenEvent& seen)
{
    YHD_HUB_FOUR_VALUES_RECORD record = {};
    EXPECT_EQ(seen.record.size(), sizeof(record));
    std::memcpy(&record, seen.record.data(), std::min(seen.record.size(), sizeof(record)));
    return record;
}
} // namespace

// Each test runs on a new fixture and so gets its own fake protocol, whose list of written records
// and write result no earlier test has touched.
class HubStreamTest : public HubModelTest
{
protected:
    void SetUp() override
    {
        HubModelTest::SetUp();
        m_protocol.Attach(new FakeHubProtocol());
    }
    // The protocol goes before the base tears down, the reverse of the order in SetUp.
    void TearDown() override
    {
        m_protocol.Release();
        HubModelTest::TearDown();
    }
    YDKPtr<FakeHubProtocol> m_protocol;
};

// A delivery must be smaller than the free space, so the ring of 8192 bytes keeps at most 8191. A
// refused delivery stores nothing, as the reads at the end show.
TEST_F(HubStreamTest, TheRingRefusesADeliveryOfExactlyItsFreeSize)
{
    YDKPtr<YBSHubIOImpl> stream = OpenStream(m_protocol);
    const std::vector<uint8_t> big = Bytes(YBS_HUB_RING_SIZE);
    EXPECT_FALSE(stream->Deliver(big.data(), YBS_HUB_RING_SIZE));
    EXPECT_FALSE(stream->Deliver(big.data(), YBS_HUB_RING_SIZE + 0));
    EXPECT_TRUE(stream->Deliver(big.data(), 100));
    // 8092 free: 8092 is refused, 8091 fits and fills the ring.
    EXPECT_FALSE(stream->Deliver(big.data(), YBS_HUB_RING_SIZE - 100));
    // Continues the pattern where the first 100 bytes stopped, so that the ring's content, 100 +
    // 8091 = 8191 bytes, can be compared with the start of big in one go.
    EXPECT_TRUE(stream->Deliver(big.data() + 100, YBS_HUB_RING_SIZE - 101));
    EXPECT_FALSE(stream->Deliver(big.data(), 1));
    // One byte of space is left, so the size rule alone would let zero bytes pass. An empty
    // delivery is refused all the same.
    EXPECT_FALSE(stream->Deliver(big.data(), 0));
    // Everything kept comes out in order, across the wrap.
    std::vector<uint8_t> out(YBS_HUB_RING_SIZE);
    uint32_t done = 0;
    // Asks for one byte more than the ring holds. A short read succeeds and tells the real count
    // in done.
    ASSERT_TRUE(stream->Read(out.data(), 1, YBS_HUB_RING_SIZE, &done));
    ASSERT_EQ(done, YBS_HUB_RING_SIZE - 1);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + done, big.begin()));
    // 8191 bytes have gone through already, so these 300 run past the end of the 8192-byte ring
    // and continue at its start. The different start value keeps old content from passing for new.
    const std::vector<uint8_t> again = Bytes(300, 7);
    EXPECT_TRUE(stream->Deliver(again.data(), 300));
    ASSERT_TRUE(stream->Read(out.data(), 1, 300, &done));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 300), again);
}

TEST_F(HubStreamTest, ReadsTakeWholeElementsAndKeepTheEventLatched)
{
    YDKPtr<YBSHubIOImpl> stream = OpenStream(m_protocol);
    const std::vector<uint8_t> seven = Bytes(7, 1);
    ASSERT_TRUE(stream->Deliver(seven.data(), 7));
    uint8_t out[16] = {};
    // A start value that no read here could return, so a read that left done untouched would be
    // noticed.
    uint32_t done = 99;
    // Element size 3, up to 4 elements: the 7 bytes hold two whole elements, so done is 2, counted
    // in elements and not in bytes. Six bytes are taken and the seventh stays in the ring. As the
    // values start at 1, out[5] is 6.
    ASSERT_TRUE(stream->Read(out, 3, 4, &done));
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(out[5], 6);
    // One byte left: the next read does not wait.
    ASSERT_TRUE(stream->SetTimeout(0));
    // Four bytes are asked for and one is there: with data in the ring the read returns what it
    // has, even with a timeout of 0.
    ASSERT_TRUE(stream->Read(out, 1, 4, &done));
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(out[0], 7);

    int32_t timeout = 0;
    ASSERT_TRUE(stream->SetTimeout(-1));
    ASSERT_TRUE(stream->GetTimeout(&timeout));
    EXPECT_EQ(timeout, -1);
    // Without a limit a read waits for the delivery.
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stream->Deliver(seven.data(), 2);
    });
    // The ring is empty here, so the read has to sleep until the other thread delivers. Both bytes
    // come in one delivery, hence a count of 2.
    ASSERT_TRUE(stream->Read(out, 1, 2, &done));
    EXPECT_EQ(done, 2u);
    late.join();

    ASSERT_TRUE(stream->SetTimeout(10));
    // With nothing delivered the read fails after 10 ms and leaves error 2, which tells a timeout
    // apart from the error 7 of a closed stream below.
    EXPECT_FALSE(stream->Read(out, 1, 1, &done));
    EXPECT_EQ(stream->GetLastError(), 2u);
    // A reader waiting without limit wakes when the stream closes.
    ASSERT_TRUE(stream->SetTimeout(-1));
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stream->Close();
    });
    EXPECT_FALSE(stream->Read(out, 1, 1, &done));
    EXPECT_EQ(stream->GetLastError(), 7u);
    closer.join();
    // Closing twice is an error, not a silent success, and sets the same code as a read on a
    // closed stream.
    EXPECT_FALSE(stream->Close());
    EXPECT_EQ(stream->GetLastError(), 7u);
}

TEST_F(HubStreamTest, WritesGoToTheProtocolAsDataRecords)
{
    struct Case
    {
        uint32_t mode;
        uint32_t size;
        bool protocolAccepts;
        bool ok;
        uint32_t error;
    };
    // 116 bytes is the largest write and 117 is refused with error 6. A refusal by the protocol
    // gives 6 as well, while mode 1 does not allow writing and gives 9.
    const Case cases[] = {
        {3, 116, true, true, 0},  {3, 5, true, true, 0},   {1, 5, true, false, 9},
        {3, 117, true, false, 6}, {3, 5, false, false, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.size << " bytes");
        m_protocol->writeResult = c.protocolAccepts;
        YDKPtr<YBSHubIOImpl> stream = OpenStream(m_protocol, c.mode, 0x4321);
        // The protocol is shared by all cases and keeps its records, so only growth during this
        // case counts.
        const size_t before = m_protocol->Written().size();
        const std::vector<uint8_t> bytes = Bytes(c.size, 3);
        uint32_t done = 99;
        EXPECT_EQ(stream->Write(bytes.data(), 1, c.size, &done) != 0, c.ok);
        EXPECT_EQ(stream->GetLastError(), c.error);
        EXPECT_EQ(done, c.ok ? c.size : 0u);
        const auto written = m_protocol->Written();
        const bool reached = written.size() > before;
        // Tells the two kinds of failure apart. A wrong mode or size is stopped in the stream
        // before the protocol is called; a write the protocol refuses has still been recorded by
        // the fake.
        EXPECT_EQ(reached, c.ok || !c.protocolAccepts);
        if (c.ok)
        {
            const auto& record = written.back();
            // Four 32-bit words come before the payload, so a write of 116 bytes makes a record of
            // 132. The type is in word 0, the stream's address in word 2 and the payload's length
            // in word 3.
            ASSERT_EQ(record.size(), 16 + c.size);
            EXPECT_EQ(YBSGetRecordWord(AsRecord(record), 0), HUB_RECORD_DATA);
            EXPECT_EQ(YBSGetRecordWord(AsRecord(record), 2), 0x4321u);
            EXPECT_EQ(YBSGetRecordWord(AsRecord(record), 3), c.size);
            EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), record.begin() + 16));
        }
    }
    // A stream that was never opened answers a write with error 7, the same as one that was
    // closed.
    YDKPtr<YBSHubIOImpl> closed;
    closed.Attach(new YBSHubIOImpl(m_protocol, 1));
    uint32_t done = 0;
    EXPECT_FALSE(closed->Write("a", 1, 1, &done));
    EXPECT_EQ(closed->GetLastError(), 7u);
}

// Builds the hub device without starting its thread, so most tests pass records to it directly and
// see the result as soon as Handle returns. Only a test that calls Start needs to wait for another
// thread.
class HubDeviceTest : public HubStreamTest
{
protected:
    void SetUp() override
    {
        HubStreamTest::SetUp();
        m_source.Attach(new ybstest::RecordingSource());
        m_hub = Hub(0x01010007, 0x12345678, L"Hub");
        m_recorderHolder = std::make_unique<HubRecorder>();
        // The recorder listens before the device exists, so no event the device causes can be
        // missed.
        m_recorderHolder->Listen(SourceOf(m_hub));
        m_device = std::make_unique<YBSHubDeviceImpl>(
            0x01010007u, 0x12345678u, nullptr, nullptr, m_protocol, m_hub, m_source,
            [this](YBSConnection*, YOSInterface*) { ++m_released; }, &m_clock);
    }
    // The device goes first: it was given the hub, the source, the clock and a callback that
    // writes to this fixture, and must not outlive them.
    void TearDown() override
    {
        m_device.reset();
        m_recorderHolder.reset();
        m_hub.Release();
        m_source.Release();
        HubStreamTest::TearDown();
    }
    // Gives a null pointer when the index is past the end of the source's list, so a test checks
    // for null or the list's size before using the result.
    YDKPtr<YBSHubConnection> ConnectionAt(size_t index)
    {
        YDKPtr<YBSHubConnection> connection;
        auto connections = m_source->Connections();
        if (index < connections.size())
            connections[index]->QueryInterface(IID_YBSHubConnection, connection.Receive());
        return connection;
    }
    // The record is only a view of the caller's bytes. The tests pass temporaries, which live
    // until this call returns.
    void Handle(const std::vector<uint8_t>& record) { m_device->Handle(AsRecord(record)->type, AsRecord(record)); }

    ybstest::ManualClock m_clock;
    YDKPtr<ybstest::RecordingSource> m_source;
    YDKPtr<YHDHub> m_hub;
    std::unique_ptr<HubRecorder> m_recorderHolder;
    std::unique_ptr<YBSHubDeviceImpl> m_device;
    // Atomic because the device's own thread can run the callback while the test reads the count.
    std::atomic<int> m_released{0};
};

TEST_F(HubDeviceTest, AConnectedDeviceGetsANamedConnectionFedWithItsData)
{
    Handle(Connected(0x0042, YBS_PROTOCOL_WIRELESS_PEN, 0x20002, 77));
    Handle(Connected(0x0043, YBS_PROTOCOL_TABLET, 0x40000, 78));
    ASSERT_EQ(m_source->Connections().size(), 2u);
    YDKPtr<YBSHubConnection> pen = ConnectionAt(0);
    ASSERT_FALSE(pen.IsNull());
    EXPECT_EQ(pen->GetNetID(), 0x42);
    EXPECT_EQ(pen->GetProtocolType(), YBS_PROTOCOL_WIRELESS_PEN);
    YDKPtr<YHDHub> hub;
    ASSERT_TRUE(pen->GetHub(&hub));
    EXPECT_EQ(hub.Get(), m_hub.Get());
    ASSERT_TRUE(pen->Open());
    EXPECT_FALSE(pen->Open());
    EXPECT_EQ(pen->GetState(), 8);
    YDKPtr<YOSIO> io;
    ASSERT_TRUE(pen->GetIO(&io));
    YDKPtr<YOSString> name;
    ASSERT_TRUE(io->GetName(&name));
    // The name is made of the product ID, the hub ID and, after the colon, the slot. Slots count
    // from 0, so the second device gets :1.
    EXPECT_EQ(std::wstring(name->GetBuffer()), L"Hub(0x01010007-0x12345678):0");
    ASSERT_TRUE(ConnectionAt(1)->Open());
    YDKPtr<YOSIO> tabletIo;
    ASSERT_TRUE(ConnectionAt(1)->GetIO(&tabletIo));
    ASSERT_TRUE(tabletIo->GetName(&name));
    EXPECT_EQ(std::wstring(name->GetBuffer()), L"Hub(0x01010007-0x12345678):1");

    Handle(Data(0x0042, {1, 2, 3}));
    // No device has address 0x99, so these bytes must reach no stream: the read below gets 3
    // bytes, not 5.
    Handle(Data(0x0099, {9, 9}));
    uint8_t out[8] = {};
    uint32_t done = 0;
    ASSERT_TRUE(io->Read(out, 1, 8, &done));
    ASSERT_EQ(done, 3u);
    EXPECT_EQ(out[2], 3);

    // Removed: the stream ends, the connection leaves the source.
    Handle(Removed(0x0042));
    EXPECT_EQ(m_source->Connections().size(), 1u);
    // The test still holds the stream, which stays usable as an object after the removal. Its read
    // fails at once with the closed error instead of waiting for data that cannot come.
    EXPECT_FALSE(io->Read(out, 1, 1, &done));
    EXPECT_EQ(io->GetLastError(), 7u);
    EXPECT_FALSE(pen->Open());
    const size_t lines = m_log.Records().size();
    // Removing an address a second time only adds a line to the log, which writes the address in
    // hexadecimal.
    Handle(Removed(0x0042));
    EXPECT_GT(m_log.Records().size(), lines);
    EXPECT_TRUE((m_log.Count(L"DeviceHandle 42 has no connection") > 0));
}

TEST_F(HubDeviceTest, SixtyFiveDevicesGetSixtyFourConnectionsUntilOneLeaves)
{
    // One address more than there are slots: 1 to 65 for 64 slots. The last is refused, and the
    // log names it as 41, which is 65 in hexadecimal.
    for (uint32_t address = 1; address <= YBS_HUB_SLOTS + 1; ++address)
        Handle(Connected(address, YBS_PROTOCOL_WIRELESS_PEN, 0x20002, address));
    EXPECT_EQ(m_source->Connections().size(), size_t(YBS_HUB_SLOTS));
    EXPECT_TRUE((m_log.Count(L"No free slot for Device 41") > 0));
    // Address 5 was the fifth to connect and so held slot 4, the number expected in the new
    // device's name below.
    Handle(Removed(5));
    Handle(Connected(YBS_HUB_SLOTS + 1, YBS_PROTOCOL_WIRELESS_PEN, 0x20002, 99));
    ASSERT_EQ(m_source->Connections().size(), size_t(YBS_HUB_SLOTS));
    // The source's list and the slots are ordered differently: the new connection is the last in
    // the list, index 63, although it took slot 4.
    YDKPtr<YBSHubConnection> last = ConnectionAt(YBS_HUB_SLOTS - 1);
    ASSERT_TRUE(last->Open());
    YDKPtr<YOSIO> io;
    ASSERT_TRUE(last->GetIO(&io));
    YDKPtr<YOSString> name;
    ASSERT_TRUE(io->GetName(&name));
    // The freed slot is taken again.
    EXPECT_EQ(std::wstring(name->GetBuffer()), L"Hub(0x01010007-0x12345678):4");
}

TEST_F(HubDeviceTest, FirmwareRecordsBecomeHubEventsOncePerUpgrade)
{
    Handle(Connected(0x10, YBS_PROTOCOL_WIRELESS_PEN, 0x20002, 1));
    Handle(Firmware(HUB_RECORD_UPGRADE_STARTED, 0x10, 0x20002, 1));
    Handle(Firmware(HUB_RECORD_UPGRADE_STARTED, 0x10, 0x20002, 1));
    // No start was told for address 0x11, so its progress must not appear among the events.
    Handle(Firmware(HUB_RECORD_UPGRADE_PROGRESS, 0x11, 0x20002, 2, 30));
    Handle(Firmware(HUB_RECORD_UPGRADE_PROGRESS, 0x10, 0x20002, 1, 40));
    Handle(Firmware(HUB_RECORD_UPGRADE_STARTED, 0x12, 0x20002, 3));
    Handle(Firmware(HUB_RECORD_UPGRADE_FINISHED, 0x12, 0x20002, 3));
    Handle(Firmware(HUB_RECORD_UPGRADE_STARTED, 0x13, 0x20002, 4));
    Handle(Firmware(HUB_RECORD_UPGRADE_BEGIN, 0x10, 0x20002, 1));
    Handle(Record({HUB_RECORD_BIND_REQUEST, 0, 0xFFFFFFFF, 0x20002, 0x20002, 5}));
    Handle(Record({HUB_RECORD_WIRED_UPGRADE_NEEDED, 0, 0x10, 0x20002, 0x20002, 1}));
    Handle(Record({HUB_RECORD_DEVICE_FAILED, 0, 0x10, 0x20002, 0x20002, 1}));
    // Records too short for their kind are dropped.
    Handle(Record({HUB_RECORD_UPGRADE_STARTED, 0, 0x14, 0x20002, 0x20002}));
    // The record claims 40 bytes of data but carries 2, so it must be dropped rather than read
    // past its end.
    Handle(Record({HUB_RECORD_DATA, 0, 0x10, 40}, {1, 2}));
    Handle(Record({HUB_RECORD_DEVICE_CONNECTED, 0, 0x15, 0x20002}));
    EXPECT_EQ(m_source->Connections().size(), 1u);
    // The end: pending upgrades are finished before the connections go.
    m_device->Finish();
    EXPECT_TRUE(m_source->Connections().empty());
    EXPECT_FALSE(m_hub->IsConnected());
    Drain();

    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> firmware;
    // Takes the firmware events by their range of codes, which relies on these codes being
    // consecutive.
    for (const SeenEvent& seen : m_recorderHolder->Events())
        if (seen.group == YHD_GROUP_DEVICE && seen.code >= YHD_EVENT_FIRMWARE_STARTED &&
            seen.code <= YHD_EVENT_FIRMWARE_PROGRESS)
        {
            const YHD_HUB_FOUR_VALUES_RECORD r = FourValues(seen);
            firmware.push_back({seen.code, {r.address, r.productId, r.deviceId, r.percent}});
        }
    // A start is told as waiting, and the repeated start for 0x10 adds nothing. 0x12 ends by its
    // own record and keeps its product and device IDs. 0x10 and 0x13 are still pending at Finish,
    // which ends them in the order they began, with both IDs zero.
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> expected = {
        {YHD_EVENT_FIRMWARE_WAITING, {0x10, 0x20002, 1, 0}},
        {YHD_EVENT_FIRMWARE_PROGRESS, {0x10, 0x20002, 1, 40}},
        {YHD_EVENT_FIRMWARE_WAITING, {0x12, 0x20002, 3, 0}},
        {YHD_EVENT_FIRMWARE_FINISHED, {0x12, 0x20002, 3, 100}},
        {YHD_EVENT_FIRMWARE_WAITING, {0x13, 0x20002, 4, 0}},
        {YHD_EVENT_FIRMWARE_FINISHED, {0x10, 0, 0, 100}},
        {YHD_EVENT_FIRMWARE_FINISHED, {0x13, 0, 0, 100}},
    };
    EXPECT_EQ(firmware, expected);
    EXPECT_EQ(m_recorderHolder->Count(YHD_GROUP_DEVICE, YHD_EVENT_BIND_REQUEST), 1u);
    EXPECT_EQ(m_recorderHolder->Count(YHD_GROUP_DEVICE, YHD_EVENT_WIRED_UPGRADE_REQUIRED), 1u);
    EXPECT_EQ(m_recorderHolder->Count(YHD_GROUP_DEVICE, YHD_EVENT_DEVICE_DEFECTIVE), 1u);
    EXPECT_TRUE((m_log.Count(L"Received Invalid Message Type 327680") > 0));
}

TEST_F(HubDeviceTest, TheThreadBindsThroughTheHubAndEndsWithTheHub)
{
    ASSERT_TRUE(m_device->Start());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_hub->IsConnected() != 0; }));
    ASSERT_TRUE(m_hub->BindDevice(0x20002, 5));
    const auto written = m_protocol->Written();
    ASSERT_EQ(written.size(), 1u);
    // The second word is the record's length in bytes: six words of four bytes make 24.
    const std::vector<uint32_t> approve = {HUB_RECORD_BIND_APPROVE, 24, 0xFFFFFFFF, 0xFFFFFFFF, 0x20002, 5};
    EXPECT_EQ(written[0], Record(approve));

    m_protocol->Push(Connected(0x20, YBS_PROTOCOL_WIRELESS_PEN, 0x20002, 5));
    m_protocol->Push(Firmware(HUB_RECORD_UPGRADE_STARTED, 0x20, 0x20002, 5));
    // The device's thread handles what was pushed, so without this wait the check of the
    // connections could run too early.
    ASSERT_TRUE(m_protocol->WaitHandled());
    ASSERT_EQ(m_source->Connections().size(), 1u);
    // A device still running on the connection holds the end up to 5 s on
    // the clock, then it is let go with a line in the log.
    ConnectionAt(0)->SetInUse(1);
    m_protocol->End();
    uint32_t wait = 0;
    // Waits until the device's thread sleeps on the manual clock. Expiring the wait before that
    // would have nothing to end; this way the 5 s pass without real time.
    ASSERT_TRUE(m_clock.WaitForWaiter(&wait));
    EXPECT_EQ(wait, YBS_HUB_SHUTDOWN_WAIT);
    ASSERT_TRUE(m_clock.ExpireWait());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return m_device->HasEnded(); }));
    EXPECT_EQ(m_released.load(), 1);
    EXPECT_TRUE(m_source->Connections().empty());
    EXPECT_FALSE(m_hub->IsConnected());
    EXPECT_TRUE((m_log.Count(L"did not end within 5000 ms") > 0));
    EXPECT_TRUE(m_recorderHolder->WaitCount(YHD_GROUP_DEVICE, YHD_EVENT_FIRMWARE_FINISHED, 1));
}

TEST_F(HubStreamTest, TheSetupCallbackTakesTheWiredHubWhileUpgradesRun)
{
    ybstest::ManualClock clock;
    YDKPtr<YBSHubSetupCallbackImpl> setup;
    setup.Attach(new YBSHubSetupCallbackImpl(&clock));
    HubRecorder recorder;
    YDKPtr<YHDHub> wired = Hub(YHD_WIRED_HUB, YHD_WIRED_HUB);
    recorder.Listen(SourceOf(wired));
    const auto started = Firmware(HUB_RECORD_UPGRADE_STARTED, 0x30, 0x20002, 7);
    // The first message blocks in its pause on the clock, so it needs a thread of its own while
    // the test lets the pause expire.
    std::thread first([&] { setup->OnSetupMessage(AsRecord(started)); });
    uint32_t wait = 0;
    ASSERT_TRUE(clock.WaitForWaiter(&wait));
    EXPECT_EQ(wait, YBS_HUB_SETUP_PAUSE);
    ASSERT_TRUE(clock.ExpireWait());
    first.join();
    EXPECT_TRUE(setup->HoldsHub());
    // The hub is already held, so this message and the next return without a pause and can run on
    // the test's thread. The count of two waits below confirms it.
    setup->OnSetupMessage(AsRecord(Firmware(HUB_RECORD_UPGRADE_PROGRESS, 0x30, 0x20002, 7, 50)));
    setup->OnSetupMessage(AsRecord(Firmware(HUB_RECORD_UPGRADE_FINISHED, 0x30, 0x20002, 7)));
    // The list is empty: the hub goes, and the next message pauses again.
    EXPECT_FALSE(setup->HoldsHub());
    std::thread second([&] { setup->OnSetupMessage(AsRecord(started)); });
    ASSERT_TRUE(clock.WaitForWaiter(&wait));
    ASSERT_TRUE(clock.ExpireWait());
    second.join();
    EXPECT_EQ(clock.Waits().size(), 2u);
    // The second upgrade is still listed, so Finish tells its end before it lets the hub go.
    setup->Finish();
    EXPECT_FALSE(setup->HoldsHub());
    Drain();
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> seen;
    for (const SeenEvent& event : recorder.Events())
        if (event.group == YHD_GROUP_DEVICE)
        {
            const YHD_HUB_FOUR_VALUES_RECORD r = FourValues(event);
            seen.push_back({event.code, {r.address, r.productId, r.deviceId, r.percent}});
        }
    // Finished events carry zero IDs here even when a finished record came in, unlike those of the
    // hub device, which passes on the IDs from the record.
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> expected = {
        {YHD_EVENT_FIRMWARE_WAITING, {0x30, 0x20002, 7, 0}},
        {YHD_EVENT_FIRMWARE_PROGRESS, {0x30, 0x20002, 7, 50}},
        {YHD_EVENT_FIRMWARE_FINISHED, {0x30, 0, 0, 100}},
        {YHD_EVENT_FIRMWARE_WAITING, {0x30, 0x20002, 7, 0}},
        {YHD_EVENT_FIRMWARE_FINISHED, {0x30, 0, 0, 100}},
    };
    EXPECT_EQ(seen, expected);
    recorder.StopAll();
}

// The device source makes the hub from a hub protocol that takes a USB
// connection: the hub is modelled, the USB hub listed behind the wired hub,
// each remote device's connection offered like any other, and the end of
// the hub removes them all.
TEST_F(HubStreamTest, TheSourceMakesAHubDeviceOfAHubConnection)
{
    ybstest::ManualClock clock;
    HubRecorder recorder;
    recorder.Listen(ManagerSource());
    YDKPtr<YBSDeviceSourceImpl> source;
    source.Attach(new YBSDeviceSourceImpl(&clock));
    YDKPtr<FakeHubProtocolFactory> factory;
    factory.Attach(new FakeHubProtocolFactory(m_protocol));
    ASSERT_TRUE(source->RegisterHubProtocolFactory(factory));
    YDKPtr<ybstest::FakeConnection> usb;
    usb.Attach(new ybstest::FakeConnection(YBS_PROTOCOL_HUB, 0));
    // The connection is added before the service starts, so the start has to pick up what is
    // already waiting.
    ASSERT_TRUE(source->AddConnection(usb));
    ASSERT_TRUE(source->OnServiceStart());
    ASSERT_TRUE(yoreltest::WaitFor([&] { return usb->InUse(); }));

    YDKPtr<YHDHub> hub = Hub(0x01010007, 0x12345678);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return hub->IsConnected() != 0; }));
    YDKPtr<YHDHub> wired = Hub(YHD_WIRED_HUB, YHD_WIRED_HUB);
    YDKPtr<YOSList> devices;
    ASSERT_TRUE(wired->GetDevices(&devices));
    ASSERT_EQ(devices->GetCount(), 1u);
    YOSInterface* head = nullptr;
    ASSERT_TRUE(devices->GetHead(&head));
    YDKPtr<YHDDevice> usbHub;
    ASSERT_TRUE(head->QueryInterface(IID_YHDDevice, usbHub.Receive()));
    EXPECT_EQ(usbHub->GetProductID(), 0x01010007u);
    EXPECT_EQ(usbHub->GetDeviceID(), 0x12345678u);
    // The test drops its own references to the listed device before the hub ends, so that they do
    // not keep it alive.
    usbHub.Release();
    devices.Release();

    m_protocol->Push(Connected(0x42, YBS_PROTOCOL_WIRELESS_PEN, 0x20002, 9));
    ASSERT_TRUE(m_protocol->WaitHandled());
    // Unplugged: everything goes, the hub last.
    m_protocol->End();
    // Both conditions are needed: the USB connection is free again, and the source has let go of
    // its devices.
    ASSERT_TRUE(yoreltest::WaitFor([&] { return !usb->InUse() && source->LiveDevices() == 0; }));
    EXPECT_FALSE(hub->IsConnected());
    hub.Release();
    wired.Release();
    ASSERT_TRUE(recorder.WaitCount(YHD_GROUP_MANAGER, YHD_EVENT_HUB_REMOVED, 2));
    EXPECT_TRUE(source->OnServiceStop());
    EXPECT_GE(m_protocol->shutdowns, 1);
    recorder.StopAll();
}

// While the hub's own stream still holds a whole frame, the thread delivers
// without waking the pens' readers; they wake once the frames ready are
// read, or after a batch of records, so no data wait for the hub.
TEST_F(HubStreamTest, ReadersWakeOnceTheFramesReadyAreRead)
{
    // The test writes to the far end to make frames look ready in the hub's stream. Records reach
    // the device only through the fake protocol, so those bytes stay until the test reads them.
    ybstest::SocketPair pair;
    YDKPtr<ybstest::SocketIO> hubStream;
    hubStream.Attach(new ybstest::SocketIO(pair.TakeHost()));
    YDKPtr<ybstest::StreamConnection> hubConnection;
    hubConnection.Attach(new ybstest::StreamConnection(hubStream));
    YDKPtr<ybstest::RecordingSource> source;
    source.Attach(new ybstest::RecordingSource());
    YDKPtr<YHDHub> hub = Hub(0x01010007, 0x12345678, L"Hub");
    ybstest::ManualClock clock;
    auto device = std::make_unique<YBSHubDeviceImpl>(0x01010007u, 0x12345678u, nullptr, hubConnection, m_protocol,
                                                     hub, source, nullptr, &clock);
    ASSERT_TRUE(device->Start());
    m_protocol->Push(Connected(0x42, YBS_PROTOCOL_WIRELESS_PEN, 0x20002, 5));
    ASSERT_TRUE(m_protocol->WaitHandled());
    ASSERT_EQ(source->Connections().size(), 1u);
    YBSConnection* pen = source->Connections()[0];
    ASSERT_TRUE(pen->Open());
    YDKPtr<YOSIO> io;
    ASSERT_TRUE(pen->GetIO(&io));
    YDKPtr<YBSDeviceIO> penStream;
    ASSERT_TRUE(io.QueryInterface(penStream));
    // Without a time limit only a wake or the stream's end can finish the read, so a timeout
    // cannot pass for a wake.
    ASSERT_TRUE(penStream->SetTimeout(-1));
    // The pointer is captured by value because the parameter is gone once startReader returns,
    // while the thread runs on. The count is stored only after a successful read, so a value other
    // than 0 means data arrived.
    const auto startReader = [&](std::atomic<uint32_t>* got) {
        return std::thread([&, got] {
            uint8_t bytes[1024];
            uint32_t done = 0;
            if (io->Read(bytes, 1, sizeof(bytes), &done))
                got->store(done);
        });
    };
    // A reader asleep on the empty ring: a delivery now needs a wake.
    auto* stream = dynamic_cast<YBSHubIOImpl*>(io.Get());
    ASSERT_NE(stream, nullptr);
    // The reader must be asleep before data are pushed. If it came later it would find the bytes
    // in the ring and return without any wake, and the test would prove nothing.
    const auto waitForReader = [&] { ASSERT_TRUE(yoreltest::WaitFor([&] { return stream->Waiting() == 1; })); };

    // Two frames wait in the hub's stream: data for the pen are held back.
    std::vector<uint8_t> frames(2 * 128, 0x55);
    ASSERT_EQ(ssize_t(frames.size()), ::write(pair.Far(), frames.data(), frames.size()));
    std::atomic<uint32_t> got{0};
    std::thread reader = startReader(&got);
    waitForReader();
    m_protocol->Push(Data(0x42, {1, 2, 3}));
    m_protocol->Push(Data(0x42, {4, 5}));
    ASSERT_TRUE(m_protocol->WaitHandled());
    // That no wake comes can only be seen by giving a wrong one time to happen. Both records have
    // been delivered by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(got.load(), 0u) << "woken while the hub had frames ready";
    // The frames are read: the reader wakes with both records' bytes.
    uint8_t drain[256];
    uint32_t drained = 0;
    // Takes both frames, 256 bytes, so no whole frame is left. No further record is pushed, so it
    // is the emptied stream that must cause the wake.
    ASSERT_TRUE(hubStream->Read(drain, 1, sizeof(drain), &drained));
    ASSERT_EQ(drained, 256u);
    ASSERT_TRUE(yoreltest::WaitFor([&] { return got.load() != 0; }));
    reader.join();
    // 3 + 2 bytes in a single read show that both deliveries were kept in the ring while the wake
    // was held back.
    EXPECT_EQ(got.load(), 5u);

    // With frames ready all the time, a full batch still wakes it.
    ASSERT_EQ(ssize_t(frames.size()), ::write(pair.Far(), frames.data(), frames.size()));
    got = 0;
    reader = startReader(&got);
    waitForReader();
    // One byte per record, and just as many records as make a batch, so the wake is due with the
    // last of them at the latest.
    for (uint32_t i = 0; i < YBS_HUB_WAKE_BATCH; ++i)
        m_protocol->Push(Data(0x42, {uint8_t(i)}));
    ASSERT_TRUE(yoreltest::WaitFor([&] { return got.load() != 0; }));
    reader.join();
    // The reader takes what the ring holds when it runs, so only the lower bound is checked.
    EXPECT_GE(got.load(), 1u);
    // With the frames still unread, the wake must have come from the batch and not from an emptied
    // stream.
    EXPECT_EQ(hubStream->GetReadyBytes(), 256u) << "the frames are still there";

    m_protocol->End();
    ASSERT_TRUE(yoreltest::WaitFor([&] { return device->HasEnded(); }));
    device.reset();
}
