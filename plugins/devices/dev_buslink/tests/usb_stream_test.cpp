// The USB stream and connection on the simulated bus: claiming devices,
// protocol types, reads through the ring, writes with their retries and
// errors, unplugging; the module's connections and the system shutdown
// event; and libusb on a machine without devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "YBSRecordingSource.h"
#include "YBSDevices.h"
#include "YBSFakeConnection.h"
#include "YBSHardware.h"
#include "YBSSimTest.h"
#include "YBSUSBConnection.h"
#include "YBSUSBConnectionModule.h"
#include "YBSUSBIO.h"
#include "YOSSystem.h"

namespace
{
using ybstest::SimDevice;
using ybstest::WaitUntil;

// Bit 7 of a USB endpoint address gives the direction: 0x81 is endpoint 1 towards the host, 0x02
// is endpoint 2 away from it.
constexpr uint8_t kIn = 0x81;
constexpr uint8_t kOut = 0x02;

class USBConnectionTest : public ybstest::SimTest
{
protected:
    // The bus number is fixed at 1, so the address alone tells devices apart and gives names such
    // as "1 2". The test keeps a share of the device, so it can still script and inspect it after
    // an unplug or a close.
    std::shared_ptr<SimDevice> Plug(uint8_t address, uint16_t packet = 8)
    {
        std::shared_ptr<SimDevice> device = SimDevice::Interrupt(1, address, YBS_PRODUCT_USB_CAPTURE, packet);
        m_bus.Plug(device);
        return device;
    }
    YDKPtr<YBSUSBConnection> Connection()
    {
        YDKPtr<YBSUSBConnection> connection;
        // Attach takes over the reference the new object starts with, so the tests never release a
        // connection themselves.
        connection.Attach(new YBSUSBConnection(&m_enabled));
        return connection;
    }
    // The stream comes through an out parameter together with a reference, which the pointer
    // adopts. A refused GetIO gives a null pointer, so a caller that expects a refusal checks
    // IsNull first.
    static YDKPtr<YOSIO> IO(YBSConnection* connection)
    {
        YOSIO* raw = nullptr;
        YDKPtr<YOSIO> io;
        if (connection->GetIO(&raw))
            io.Attach(raw);
        return io;
    }

    // Every connection from Connection() keeps the address of this flag. As a fixture member it
    // outlives the connections, which are locals of the test bodies.
    std::atomic<bool> m_enabled{true};
};

TEST_F(USBConnectionTest, ConnectionsClaimDifferentDevicesAndTellTheirProtocol)
{
    YDKPtr<YBSUSBConnection> first = Connection();
    EXPECT_FALSE(first->Open()) << "no device";
    // State 5 is what an Open leaves when it finds no free device; the third connection below ends
    // in it again.
    EXPECT_EQ(5, first->GetState());
    EXPECT_EQ(YBS_PROTOCOL_ANY, first->GetProtocolType());

    // Foreign, unreadable and other products are not candidates.
    auto foreign = std::make_shared<SimDevice>(1, 30, 0x1234, YBS_PRODUCT_USB_CAPTURE);
    // Device 31 is plugged only to borrow its endpoints, so that 0x1234 is what sets the foreign
    // device apart. The next line takes it off the bus again, relying on it being the last in the
    // list; left there, it would be a real candidate for Open.
    foreign->endpoints = Plug(31)->endpoints;
    m_bus.Remove(m_bus.Devices().back());
    m_bus.Plug(foreign);
    auto unreadable = SimDevice::Interrupt(1, 32, YBS_PRODUCT_USB_CAPTURE, 8);
    unreadable->descriptorRead = false;
    m_bus.Plug(unreadable);
    m_bus.Plug(SimDevice::Interrupt(1, 33, YBS_PRODUCT_HID_A, 8));
    EXPECT_FALSE(first->Open());

    std::shared_ptr<SimDevice> eight = Plug(2, 8);
    std::shared_ptr<SimDevice> sixtyFour = Plug(3, 64);
    YDKPtr<YBSUSBConnection> second = Connection(), third = Connection(), fourth = Connection();
    // The order of opening matters: the first connection gets the 8-byte device at address 2 and
    // the second the 64-byte one at address 3, which the protocol types below confirm. The third
    // finds both taken.
    ASSERT_TRUE(first->Open());
    ASSERT_TRUE(second->Open());
    EXPECT_FALSE(third->Open());
    EXPECT_EQ(5, third->GetState());
    EXPECT_TRUE(eight->Claimed());
    EXPECT_TRUE(sixtyFour->Claimed());
    EXPECT_TRUE(YBSIsDeviceClaimed(L"1 2"));
    EXPECT_EQ(YBS_PROTOCOL_CAPTURE_BAR, first->GetProtocolType());
    EXPECT_EQ(YBS_PROTOCOL_CAPTURE_BAR_64, second->GetProtocolType());
    // Opening an open connection fails without disturbing it, and its state then reads 8 rather
    // than the 5 of a missing device.
    EXPECT_FALSE(first->Open());
    EXPECT_EQ(8, first->GetState());

    // A released device goes to the next connection at once.
    EXPECT_TRUE(first->Close());
    // Close has to give back both the claim under the device's name and the handle; with either
    // left behind, the next connection could not have the device.
    EXPECT_FALSE(YBSIsDeviceClaimed(L"1 2"));
    EXPECT_FALSE(eight->Claimed());
    EXPECT_EQ(0, eight->OpenHandles());
    EXPECT_FALSE(first->Close()) << "nothing open";
    std::shared_ptr<SimDevice> other = Plug(4, 32);
    ASSERT_TRUE(third->Open());
    ASSERT_TRUE(fourth->Open());
    // Two devices are free now, the released 8-byte one and the new 32-byte one. Which connection
    // gets which is left open: the types must differ, and each must be one of the two that these
    // sizes give.
    EXPECT_NE(third->GetProtocolType(), fourth->GetProtocolType());
    for (YBSUSBConnection* c : {third.Get(), fourth.Get()})
        EXPECT_TRUE(c->GetProtocolType() == YBS_PROTOCOL_CAPTURE_BAR || c->GetProtocolType() == YBS_PROTOCOL_ANY);
    YDKPtr<YOSIO> io = IO(second);
    ASSERT_FALSE(io.IsNull());
    YOSString* name = nullptr;
    ASSERT_TRUE(io->GetName(&name));
    // The second connection has stayed open throughout and still names its device by bus and
    // address. GetName hands out a reference, hence the Release.
    EXPECT_STREQ(L"1 3", name->GetBuffer());
    name->Release();
}

TEST_F(USBConnectionTest, TheProtocolTypeFollowsThePacketSize)
{
    // Only the exact sizes 8 and 64 select a protocol. 32 lies between them and is not rounded
    // either way, and a size of 0 is answered like any other unknown one.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {8, YBS_PROTOCOL_CAPTURE_BAR}, {64, YBS_PROTOCOL_CAPTURE_BAR_64}, {32, YBS_PROTOCOL_ANY}, {0, YBS_PROTOCOL_ANY}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, YBSProtocolTypeForPacketSize(c.first)) << c.first;
}

TEST_F(USBConnectionTest, ReadsTakeWholeElementsAndKeepTheRest)
{
    std::shared_ptr<SimDevice> device = Plug(2);
    YDKPtr<YBSUSBConnection> connection = Connection();
    ASSERT_TRUE(connection->Open());
    YDKPtr<YOSIO> io = IO(connection);
    // A short time-out lets the read of an empty ring end quickly; it is raised below, before the
    // reads that must succeed.
    static_cast<YBSDeviceIO*>(io.Get())->SetTimeout(50);

    uint8_t buffer[64] = {};
    // Starts at 99 so that the 0 checked below proves a failed read sets the count too.
    uint32_t got = 99;
    EXPECT_FALSE(io->Read(buffer, 1, 8, &got)) << "nothing arrives";
    EXPECT_EQ(YBS_IO_ERROR_TIMEOUT, io->GetLastError());
    EXPECT_EQ(0u, got);

    device->Send(kIn, {1, 2, 3, 4, 5, 6, 7});
    static_cast<YBSDeviceIO*>(io.Get())->SetTimeout(5000);
    // Four elements of 3 bytes are asked for and 7 bytes are there: the read does not wait for the
    // rest but returns 2 elements, 6 bytes, and keeps the seventh.
    ASSERT_TRUE(io->Read(buffer, 3, 4, &got));
    EXPECT_EQ(2u, got);
    EXPECT_EQ(6, buffer[5]);
    EXPECT_EQ(1u, static_cast<YBSDeviceIO*>(io.Get())->GetReadyBytes()) << "the byte kept is ready";
    // The byte kept and the next packet make the next element.
    device->Send(kIn, {8, 9});
    ASSERT_TRUE(io->Read(buffer, 3, 1, &got));
    EXPECT_EQ(1u, got);
    EXPECT_EQ(7, buffer[0]);
    EXPECT_EQ(9, buffer[2]);
    // The log shows the packet as it arrived, all seven bytes on one line, although the read took
    // only six of them.
    EXPECT_GE(m_log.Count(L"0 Rx: 01 02 03 04 05 06 07 "), 1u);

    // Packets that keep coming are read ahead while the ring has room: 20
    // leave the device after one read; of a ring and 28 more, those past a
    // full ring wait on the device, and none is lost.
    const size_t ring = YBSUSBRingPackets(8);
    // 4096 / 8 gives 512 packets and 4096 / 64 gives 64. For 512-byte packets the division gives
    // only 8, so the lower bound of 32 applies.
    EXPECT_EQ(512u, ring) << "4 KB of 8-byte packets";
    EXPECT_EQ(64u, YBSUSBRingPackets(64));
    EXPECT_EQ(32u, YBSUSBRingPackets(512)) << "never fewer than 32";
    const size_t total = ring + 28;
    // The index goes into the first two bytes, low byte first, because 540 packets do not fit one
    // byte: packet 300 starts with 44, 1.
    auto packet = [](size_t i) { return std::vector<uint8_t>{uint8_t(i), uint8_t(i >> 8), 0, 0, 0, 0, 0, 7}; };
    for (size_t i = 0; i < 20; ++i)
        device->Send(kIn, packet(i));
    // Only one packet is asked for, yet the device must run dry afterwards: the other 19 move into
    // the ring with no read waiting for them.
    ASSERT_TRUE(io->Read(buffer, 8, 1, &got));
    EXPECT_EQ(0, buffer[0]);
    EXPECT_TRUE(device->WaitForDrained(kIn)) << "read ahead";
    for (size_t i = 20; i < total; ++i)
        device->Send(kIn, packet(i));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The ring fills in the background, so its level is polled until it reaches 512 * 8 = 4096
    // bytes. The 19 packets kept and the 520 just sent make 539, which is 27 more than fit. The
    // deadline turns a stalled reader into a failed check instead of a hang.
    while (static_cast<YBSDeviceIO*>(io.Get())->GetReadyBytes() < ring * 8 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ring * 8, static_cast<YBSDeviceIO*>(io.Get())->GetReadyBytes()) << "the ring fills";
    EXPECT_FALSE(device->WaitForDrained(kIn, std::chrono::milliseconds(100))) << "a full ring reads no further";
    // Starts at 1 because packet 0 was read above. Each read frees room in the ring, so the
    // packets held back on the device follow, and the index shows any gap or repeat at once.
    for (size_t i = 1; i < total; ++i)
    {
        ASSERT_TRUE(io->Read(buffer, 8, 1, &got)) << i;
        ASSERT_EQ(i, size_t(buffer[0]) | size_t(buffer[1]) << 8);
    }
    EXPECT_TRUE(connection->Close());
}

// The reader hands packets on without the ring lock: whatever the sizes of
// the reads, bursts that fill the ring and pauses that empty it, every byte
// arrives once and in order.
TEST_F(USBConnectionTest, AStreamOfPacketsArrivesWholeAndInOrderWhateverTheReadSizes)
{
    std::shared_ptr<SimDevice> device = Plug(2);
    YDKPtr<YBSUSBConnection> connection = Connection();
    ASSERT_TRUE(connection->Open());
    YDKPtr<YOSIO> io = IO(connection);
    static_cast<YBSDeviceIO*>(io.Get())->SetTimeout(5000);
    constexpr size_t kBytes = 8 * 4000;
    // A prime period: a packet out of place shows.
    auto byteAt = [](size_t at) { return uint8_t(at % 251); };
    // Sending from a thread of its own makes arrivals and reads overlap, which is the case under
    // test.
    std::thread sender([&] {
        std::vector<uint8_t> burst;
        // Bursts of 1 to 70 packets, and one of twice the ring.
        const size_t longBurst = 8 * 2 * YBSUSBRingPackets(8);
        // Bursts need not end exactly at packet 1000, so the first one to start at or after it
        // becomes the long one, and this flag keeps it from happening twice.
        bool longSent = false;
        for (size_t at = 0; at < kBytes;)
        {
            burst.clear();
            const bool makeLong = !longSent && at >= 8 * 1000;
            longSent = longSent || makeLong;
            // The length follows from the position: starting at packets 0, 1, 3 and 7, the bursts
            // are 1, 2, 4 and 8 packets long. The minimum trims the last burst to what is left,
            // still a multiple of 8, so every packet is full.
            const size_t length = std::min<size_t>(kBytes - at, makeLong ? longBurst : 8 * (1 + (at / 8) % 70));
            for (size_t i = 0; i < length; ++i)
                burst.push_back(byteAt(at + i));
            device->SendPackets(kIn, burst.data(), burst.size(), 8);
            at += length;
            if ((at / 8) % 5 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    // The sizes lie below, at and above the 8-byte packet, and several are no multiple of it, so
    // reads begin and end in the middle of packets. The largest, 200, fits the buffer of 256.
    static const uint32_t kSizes[] = {1, 3, 8, 13, 64, 136, 200, 7};
    std::vector<uint8_t> buffer(256);
    size_t got = 0;
    bool inOrder = true;
    for (size_t turn = 0; got < kBytes && inOrder; ++turn)
    {
        uint32_t count = 0;
        // With elements of one byte the count is in bytes, and it may be less than asked for; the
        // loop goes on from what really came.
        ASSERT_TRUE(io->Read(buffer.data(), 1, kSizes[turn % 8], &count)) << "at byte " << got;
        for (uint32_t i = 0; i < count && inOrder; ++i, ++got)
            inOrder = buffer[i] == byteAt(got);
        if (turn % 97 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(500)); // the ring fills
    }
    // The sender works on this function's locals by reference, so it must have ended before they
    // go away.
    sender.join();
    EXPECT_TRUE(inOrder) << "byte " << got << " out of place";
    EXPECT_EQ(kBytes, got);
    // All bytes are accounted for by now, so a packet still waiting on the device would be one too
    // many.
    EXPECT_TRUE(device->WaitForDrained(kIn));
    EXPECT_TRUE(connection->Close());
}

TEST_F(USBConnectionTest, WritesRetryTimeOutsAndReportEveryFailure)
{
    std::shared_ptr<SimDevice> device = Plug(2);
    YDKPtr<YBSUSBConnection> connection = Connection();
    ASSERT_TRUE(connection->Open());
    YDKPtr<YOSIO> io = IO(connection);
    static_cast<YBSDeviceIO*>(io.Get())->SetTimeout(10);

    uint32_t written = 99;
    // Writing no elements succeeds even with a null buffer, and it still sets the count, which
    // held 99.
    EXPECT_TRUE(io->Write(nullptr, 1, 0, &written));
    EXPECT_EQ(0u, written);
    EXPECT_EQ(1u, m_log.Count(L"0 Tx: ")) << "the line of no bytes";

    // Twelve bytes go out as two packets.
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The count is in elements, not bytes: 3 elements of 4 bytes are 12 bytes, sent as a packet of
    // 8 and one of 4.
    ASSERT_TRUE(io->Write(data, 4, 3, &written));
    EXPECT_EQ(3u, written);
    ASSERT_EQ(2u, device->Written(kOut).size());
    EXPECT_EQ(4u, device->Written(kOut)[1].size());

    // Every attempt timing out: six attempts, then a time-out the protocol
    // retries; the stream goes on.
    const int before = device->Transfers(kOut);
    // Stall makes every transfer time out until it is switched off, while Fail, used further down,
    // spoils a single one. The attempts are counted as a difference because the writes above
    // already made transfers.
    device->Stall(kOut, true);
    EXPECT_FALSE(io->Write(data, 1, 4, &written));
    EXPECT_EQ(YBS_IO_ERROR_TIMEOUT, io->GetLastError());
    EXPECT_EQ(6, device->Transfers(kOut) - before);
    EXPECT_EQ(6u, m_log.Count(L"2 Error: LIBUSB_ERROR_TIMEOUT"));
    device->Stall(kOut, false);
    // One time-out then success is a success.
    device->Fail(kOut, YBS_USB_ERROR_TIMEOUT);
    EXPECT_TRUE(io->Write(data, 1, 4, &written));

    // A halted endpoint: cleared, error 4, and the stream goes on.
    device->Fail(kOut, YBS_USB_ERROR_PIPE);
    // Only one transfer was set to fail, so an attempt repeated within the call would have
    // succeeded. The failure shows that a halt, unlike a time-out, is reported at once and left to
    // the caller to retry.
    EXPECT_FALSE(io->Write(data, 1, 4, &written));
    EXPECT_EQ(YBS_IO_ERROR_PIPE, io->GetLastError());
    EXPECT_EQ(2, device->ClearedHalts(kOut)) << "once when opened, once now";
    EXPECT_TRUE(io->Write(data, 1, 4, &written));

    // Any other failure ends the stream.
    device->Fail(kOut, YBS_USB_ERROR_IO);
    EXPECT_FALSE(io->Write(data, 1, 4, &written));
    // The write that meets the failure reports a different error from those after it: this one
    // gives the open error, and the next gives the transfer error because the stream has already
    // ended.
    EXPECT_EQ(YOS_IO_ERROR_OPEN, io->GetLastError());
    EXPECT_EQ(1u, m_log.Count(L"2 _Write failure"));
    EXPECT_FALSE(io->Write(data, 1, 4, &written));
    EXPECT_EQ(YBS_IO_ERROR_TRANSFER, io->GetLastError());
    EXPECT_TRUE(connection->Close());
}

TEST_F(USBConnectionTest, AHaltedReadFailsOnceAndAnUnpluggedDeviceEndsTheStream)
{
    std::shared_ptr<SimDevice> device = Plug(2);
    YDKPtr<YBSUSBConnection> connection = Connection();
    ASSERT_TRUE(connection->Open());
    YDKPtr<YOSIO> io = IO(connection);
    static_cast<YBSDeviceIO*>(io.Get())->SetTimeout(5000);
    uint8_t buffer[8];
    uint32_t got = 0;

    device->Fail(kIn, YBS_USB_ERROR_PIPE);
    EXPECT_FALSE(io->Read(buffer, 1, 8, &got));
    EXPECT_EQ(YBS_IO_ERROR_PIPE, io->GetLastError());
    // One clearing comes from opening and one from this failure. The byte sent next arrives
    // normally, so the halt did not end the stream.
    EXPECT_EQ(2, device->ClearedHalts(kIn));
    device->Send(kIn, {5});
    ASSERT_TRUE(io->Read(buffer, 1, 8, &got));
    EXPECT_EQ(1u, got);

    device->Unplug();
    EXPECT_FALSE(io->Read(buffer, 1, 8, &got));
    EXPECT_EQ(YBS_IO_ERROR_TRANSFER, io->GetLastError());
    EXPECT_EQ(1u, m_log.Count(L"2 Error signalled"));
    EXPECT_EQ(1u, m_log.Count(L"2 Error: LIBUSB_ERROR_NO_DEVICE"));
    // Once the read has met the missing device, writes fail with the same error. Close must still
    // succeed and give the handle back, though the device is gone.
    EXPECT_FALSE(io->Write(buffer, 1, 1, &got));
    EXPECT_EQ(YBS_IO_ERROR_TRANSFER, io->GetLastError());
    EXPECT_TRUE(connection->Close());
    EXPECT_EQ(0, device->OpenHandles());
}

TEST_F(USBConnectionTest, CloseUnderAWaitingReadReturnsSoon)
{
    std::shared_ptr<SimDevice> device = Plug(2);
    // All rounds use the same device, so a close that kept the claim or the handle would make the
    // next round's Open fail.
    for (int i = 0; i < 10; ++i)
    {
        YDKPtr<YBSUSBConnection> connection = Connection();
        ASSERT_TRUE(connection->Open());
        YDKPtr<YOSIO> io = IO(connection);
        // A time-out of 0 sets no limit, so with no packet sent only the close can end this read.
        static_cast<YBSDeviceIO*>(io.Get())->SetTimeout(0);
        std::thread reader([&] {
            uint8_t buffer[8];
            uint32_t got = 0;
            io->Read(buffer, 1, 8, &got);
        });
        // Without this wait the close could come before the read has begun, and the test would
        // miss the case it is for.
        ASSERT_TRUE(device->WaitForReader(kIn));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(connection->Close());
        reader.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << i;
        ASSERT_EQ(0, device->OpenHandles());
    }
}

// A read that finds the ring empty just after a packet watches for the next
// one before it sleeps: a packet a little later still wakes it, and a close
// under such a read ends it as under any other; every packet is logged.
TEST_F(USBConnectionTest, AReadRightAfterAPacketStillSleepsWakesAndCloses)
{
    std::shared_ptr<SimDevice> device = Plug(2);
    for (int i = 0; i < 20; ++i)
    {
        YDKPtr<YBSUSBConnection> connection = Connection();
        ASSERT_TRUE(connection->Open());
        YDKPtr<YOSIO> io = IO(connection);
        static_cast<YBSDeviceIO*>(io.Get())->SetTimeout(0);
        uint8_t buffer[8] = {};
        uint32_t got = 0;
        // The packet is filled with the round's number, and the later one with 100 more, so a
        // packet left over from another round cannot pass for the expected one.
        device->Send(kIn, std::vector<uint8_t>(8, uint8_t(i)));
        ASSERT_TRUE(io->Read(buffer, 8, 1, &got));
        ASSERT_EQ(i, buffer[0]);
        // Streaming now: this read watches, then sleeps, and a packet 2 ms
        // later wakes it.
        std::thread late([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            device->Send(kIn, std::vector<uint8_t>(8, uint8_t(100 + i)));
        });
        ASSERT_TRUE(io->Read(buffer, 8, 1, &got));
        late.join();
        EXPECT_EQ(1u, got);
        EXPECT_EQ(100 + i, buffer[0]);
        // And closed right after a packet, at any moment of the watch.
        device->Send(kIn, std::vector<uint8_t>(8, 1));
        ASSERT_TRUE(io->Read(buffer, 8, 1, &got));
        std::thread reader([&] {
            uint8_t more[8];
            uint32_t none = 0;
            io->Read(more, 8, 1, &none);
        });
        // The delay grows by 3 microseconds a round, from 0 to 57, so that the closes fall at
        // different moments of the read.
        std::this_thread::sleep_for(std::chrono::microseconds(i * 3));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(connection->Close());
        reader.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000)) << i;
        ASSERT_EQ(0, device->OpenHandles());
    }
    // 119 is 100 + 19, the filling of the late packet of the last round. The test waits for its
    // line because it need not be in the log as soon as the read returns.
    std::vector<uint8_t> last(8, uint8_t(119));
    EXPECT_TRUE(WaitUntil([&] { return m_log.Count(YBSFormatTraffic(L"0 Rx: ", last.data(), last.size())) >= 1; }));
}

TEST(USBTrafficLineTest, TheTrafficLineIsBoundedAndMarksACut)
{
    std::vector<uint8_t> bytes(1000, 0xAB);
    const std::wstring line = YBSFormatTraffic(L"Rx: ", bytes.data(), bytes.size());
    // Each byte takes three characters, two digits and a space, so 1000 bytes would need 3000 and
    // have to be cut.
    EXPECT_LE(line.size(), 2047u);
    EXPECT_EQ(L'\u2026', line.back());
    EXPECT_EQ(L"Rx: AB AB ", line.substr(0, 10));
    EXPECT_EQ(L"Tx: 00 FF ", YBSFormatTraffic(L"Tx: ", std::vector<uint8_t>{0x00, 0xFF}.data(), 2));
    // Exactly what fits is not cut.
    const std::wstring full = YBSFormatTraffic(L"", bytes.data(), 3, 9);
    EXPECT_EQ(L"AB AB AB ", full);
    // Four bytes need 12 characters and the limit is 9. A third byte would fill the 9 and leave no
    // room for the mark, so two bytes and the mark remain, 7 characters.
    EXPECT_EQ(L"AB AB \u2026", YBSFormatTraffic(L"", bytes.data(), 4, 9));
}

TEST_F(USBConnectionTest, TheModuleOffersFourConnectionsAndTheShutdownEventClosesThem)
{
    YDKPtr<ybstest::RecordingSource> source;
    source.Attach(new ybstest::RecordingSource());
    // The source has to be registered before Initialize, which hands the connections to it and
    // fails without one, as the end of this test shows.
    ASSERT_TRUE(m_core->Root()->RegisterInterface(IID_YBSDeviceSource, source));
    std::shared_ptr<SimDevice> device = Plug(2);
    YBSUSBConnectionModule* module = new YBSUSBConnectionModule(m_core->Root());
    ASSERT_TRUE(module->Initialize()) << ::testing::PrintToString(m_log.Records());
    ASSERT_EQ(4u, source->Connections().size());
    ASSERT_FALSE(g_oStringTable.IsNull()) << "from the plug-in's archive";
    EXPECT_STREQ(L"USB Connection", g_oStringTable->GetString(L"STR_USB_CONNECTION"));
    YBSConnection* connection = source->Connections()[0];
    ASSERT_TRUE(connection->Open());

    // The listener is on the system service; the first event of a
    // shutdown leaves the connections, the second closes them.
    YOSEventListener* listener = module->Connections().SystemListener();
    ASSERT_NE(nullptr, listener);
    EXPECT_TRUE(g_oSystem->HasListener(listener));
    // The event id is built from the number the factory gives this type, so the type is registered
    // before the records are filled in.
    const uint32_t type = g_oEventFactory->RegisterEventType(&YOS_EVENT_TYPE_SYSTEM);
    for (uint32_t code : {YOS_SYSTEM_EVENT_SHUTDOWN, YOS_SYSTEM_EVENT_SHUTDOWN_NEXT})
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_SHORT_SIZE;
        record.id = YOSMakeEventId(type, 0, code);
        YOSEvent* event = nullptr;
        ASSERT_TRUE(g_oEventFactory->CreateEvent(&record, &event));
        // The event goes straight to the listener rather than through the system service, so its
        // effect can be checked as soon as the call returns.
        listener->OnEvent(event);
        event->Release();
        if (code == YOS_SYSTEM_EVENT_SHUTDOWN)
        {
            EXPECT_EQ(1, device->OpenHandles());
        }
    }
    EXPECT_EQ(0, device->OpenHandles());
    // The device is still plugged in and free, yet Open is refused: after the shutdown event the
    // state is 1, not the 5 of a missing device.
    EXPECT_FALSE(connection->Open());
    EXPECT_EQ(1, connection->GetState());

    // Shutdown takes the connections out of the source, so it comes before the module's last
    // reference is released and before the source is unregistered.
    module->Shutdown();
    EXPECT_TRUE(source->Connections().empty());
    module->Release();
    m_core->Root()->UnregisterInterface(IID_YBSDeviceSource);

    // Without a device source it is not kept.
    module = new YBSUSBConnectionModule(m_core->Root());
    // The source was unregistered just above, so Initialize finds none and fails; the module is
    // then only released, without a Shutdown.
    EXPECT_FALSE(module->Initialize());
    module->Release();
}

TEST(LibusbNoDeviceTest, WithoutDevicesTheListIsEmpty)
{
    std::unique_ptr<YBSUsbBackend> usb = YBSCreateLibusbBackend();
    // A machine without a USB bus may not even give a context.
    if (usb)
    {
        std::vector<YBSUsbDeviceInfo> list;
        const int count = usb->GetDeviceList(&list);
        // Besides an empty list, two error codes are accepted, since a machine without usable USB
        // may fail to list at all. In each case the list must stay empty.
        EXPECT_TRUE(count == 0 || count == YBS_USB_ERROR_IO || count == YBS_USB_ERROR_OTHER) << count;
        EXPECT_TRUE(list.empty());
        std::unique_ptr<YBSUsbHandle> handle;
        // A failed Open must also leave the handle null, so that a caller never holds a
        // half-opened device.
        EXPECT_NE(YBS_USB_SUCCESS, usb->Open(1, 1, &handle));
        EXPECT_EQ(nullptr, handle);
    }
    // Stands outside the condition because looking up an error name needs no backend, so it is
    // checked even where none could be created.
    EXPECT_STREQ(L"LIBUSB_ERROR_TIMEOUT", YBSUsbErrorName(YBS_USB_ERROR_TIMEOUT));
}
} // namespace
