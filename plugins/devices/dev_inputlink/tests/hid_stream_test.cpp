// The HID streams and connections on the simulated bus: report lengths from
// the report descriptor, the ring of 63 reports, errors and unplugging,
// closing under a waiting transfer, and the connection's states.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "YBSDevices.h"
#include "YBSFakeConnection.h"
#include "YBSHIDConnection.h"
#include "YBSHIDDeviceManager.h"
#include "YBSHIDIO.h"
#include "YBSHardware.h"
#include "YBSManualClock.h"
#include "YBSSimTest.h"

namespace
{
using ybstest::SimDevice;
using ybstest::SimNode;
using ybstest::WaitUntil;

// In USB endpoint addresses the top bit gives the direction: 0x81 is endpoint 1 towards the host,
// 0x02 is endpoint 2 away from it.
constexpr uint8_t kIn = 0x81;
constexpr uint8_t kOut = 0x02;

std::wstring Node(const SimDevice& device)
{
    const std::string node = SimNode(device.bus, device.address);
    return std::wstring(node.begin(), node.end());
}

// A report descriptor whose bytes 19 and 34 are the report lengths.
std::vector<uint8_t> Descriptor(size_t size, uint8_t input, uint8_t output)
{
    // The filler 0x55 is 85, more than the 32-byte packets used here, so a length read from the
    // wrong byte would not pass for an expected small one.
    std::vector<uint8_t> bytes(size, 0x55);
    // Each length is written only where the descriptor reaches that far, so sizes such as 20 can
    // be built without writing past the end.
    if (size > 19)
        bytes[19] = input;
    if (size > 34)
        bytes[34] = output;
    return bytes;
}

// Threads of this process with the name, as the system lists them.
size_t ThreadsNamed(const std::string& name)
{
    // Stays 0 when the task directory cannot be opened. A thread that ends between the listing and
    // the read yields an empty text, which does not match the name.
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir(tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string text;
            std::getline(comm, text);
            count += text == name ? 1 : 0;
        }
        ::closedir(tasks);
    }
    return count;
}

class HIDStreamTest : public ybstest::SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        m_list.Attach(new YBSHIDDeviceManagerCommonImpl(&m_clock));
        // The streams are not given a list, they take this process-wide one. TearDown clears it
        // again before the list is released.
        YBSSetHIDDeviceManager(m_list);
    }
    void TearDown() override
    {
        YBSSetHIDDeviceManager(nullptr);
        m_list.Release();
        SimTest::TearDown();
    }
    // A HID device of 32-byte packets on the bus and in the list.
    std::shared_ptr<SimDevice> Plug(uint8_t address, uint16_t packet = 32)
    {
        // The device goes on the bus before it goes into the list, so a path handed out by the
        // list already leads to something that can be opened. Its descriptor gives 8-byte reports,
        // smaller than the packet, which lets tests tell the two lengths apart.
        std::shared_ptr<SimDevice> device = SimDevice::Interrupt(1, address, YBS_PRODUCT_HID_A, packet);
        device->reportDescriptor = Descriptor(64, 8, 8);
        m_bus.Plug(device);
        m_list->AddDevice(Node(*device));
        return device;
    }
    YDKPtr<YBSHIDBufferedIOImpl> OpenStream()
    {
        YDKPtr<YBSHIDIOImpl> inner;
        inner.Attach(new YBSHIDIOImpl());
        YDKPtr<YBSHIDBufferedIOImpl> stream;
        stream.Attach(new YBSHIDBufferedIOImpl(inner));
        // A failed open is recorded as a test failure, but the stream is returned all the same, so
        // callers never get a null pointer.
        EXPECT_TRUE(stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE)) << inner->GetLastError();
        return stream;
    }
    bool Available(const SimDevice& device)
    {
        YBSDeviceInfo info{};
        return m_list->Find(Node(device), &info) && info.available == 1;
    }

    ybstest::ManualClock m_clock;
    YDKPtr<YBSHIDDeviceManagerCommonImpl> m_list;
};

TEST_F(HIDStreamTest, ReportLengthsComeFromTheDescriptorOnlyWhenTheyFit)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> descriptor;
        bool answers;
        uint32_t input, output;
    };
    // The packet is 32 bytes, so 32 is the fallback. With 20 bytes the input length at byte 19 is
    // present, yet both lengths fall back because byte 34 is missing. With 33 and 8 only the input
    // falls back: 33 exceeds the packet, while 8 is kept for the output.
    const Case cases[] = {
        {"bytes 19 and 34", Descriptor(64, 8, 8), true, 8, 8},
        {"exactly 35 bytes", Descriptor(35, 16, 4), true, 16, 4},
        {"20 bytes", Descriptor(20, 8, 8), true, 32, 32},
        {"length 0", Descriptor(64, 0, 0), true, 32, 32},
        {"length 200", Descriptor(64, 200, 200), true, 32, 32},
        {"above the packet", Descriptor(64, 33, 8), true, 32, 8},
        {"no answer in 10 ms", Descriptor(64, 8, 8), false, 32, 32},
    };
    uint8_t address = 10;
    for (const Case& c : cases)
    {
        // Each case needs a fresh address. The clock stands still, so the device of the case
        // before is still in its release pause and the next Open gets the new one.
        std::shared_ptr<SimDevice> device = Plug(address++);
        // Replaces what Plug set up; this must happen before Open, which reads the descriptor.
        device->reportDescriptor = c.descriptor;
        device->reportAnswers = c.answers;
        YDKPtr<YBSHIDIOImpl> inner;
        inner.Attach(new YBSHIDIOImpl());
        ASSERT_TRUE(inner->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE)) << c.what;
        EXPECT_EQ(c.input, inner->InputReportLength()) << c.what;
        EXPECT_EQ(c.output, inner->OutputReportLength()) << c.what;
        EXPECT_TRUE(inner->Close());
        EXPECT_FALSE(device->Claimed()) << c.what;
        EXPECT_EQ(0, device->OpenHandles()) << c.what;
    }
    // A packet larger than a slot is cut to it.
    const YBS_HID_REPORT_LENGTHS big = YBSChooseReportLengths(nullptr, 0, 512, 512);
    EXPECT_EQ(128u, big.input);
    EXPECT_EQ(128u, big.output);
}

TEST_F(HIDStreamTest, SixtyFourUnreadReportsDropTheFirst)
{
    std::shared_ptr<SimDevice> device = Plug(2);
    YDKPtr<YBSHIDBufferedIOImpl> stream = OpenStream();
    // Each report is filled with its own index, so the first byte read later tells which one it
    // is. Report 0 is the one dropped, leaving 1 to 63.
    for (uint8_t i = 0; i < 64; ++i)
        device->Send(kIn, std::vector<uint8_t>(8, i));
    ASSERT_TRUE(device->WaitForDrained(kIn));
    // A drained endpoint says that the reports have left the device, not that the reader thread
    // has stored the last one, so the overrun count is waited for as well.
    ASSERT_TRUE(WaitUntil([&] { return stream->Overruns() == 1; }));
    EXPECT_EQ(1u, m_log.Count(L"1 Buffer overrun... count 1"));

    // The 63 kept come in order, each whole; a short request is cut. The
    // stream tells the bytes they hold, as a read would hand them out.
    EXPECT_EQ(63u * 8, stream->GetReadyBytes());
    uint8_t report[128];
    uint32_t got = 0;
    // Four of the eight bytes are copied and the rest of that report is discarded: the ready bytes
    // fall by a whole report, from 504 to 496, and the next read starts with report 2.
    ASSERT_TRUE(stream->Read(report, 1, 4, &got));
    EXPECT_EQ(4u, got);
    EXPECT_EQ(1, report[0]);
    EXPECT_EQ(62u * 8, stream->GetReadyBytes());
    for (uint8_t i = 2; i < 64; ++i)
    {
        ASSERT_TRUE(stream->Read(report, 1, 128, &got));
        EXPECT_EQ(8u, got) << "the report's own length";
        EXPECT_EQ(i, report[0]);
    }
    const auto start = std::chrono::steady_clock::now();
    // With the ring empty the read gives up after a wait, sets the count to 0 and reports a
    // time-out, which tells a quiet device from a reader that has stopped.
    EXPECT_FALSE(stream->Read(report, 1, 128, &got));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(YBS_IO_ERROR_TIMEOUT, stream->GetLastError()) << "the reader runs";
    EXPECT_EQ(0u, got);
    EXPECT_EQ(0u, stream->GetReadyBytes());
    EXPECT_TRUE(stream->Close());
}

TEST_F(HIDStreamTest, UnpluggedTheReportsHeldAreStillReadThenTheStreamFails)
{
    std::shared_ptr<SimDevice> device = Plug(3);
    YDKPtr<YBSHIDBufferedIOImpl> stream = OpenStream();
    device->Send(kIn, {1, 2, 3});
    device->Send(kIn, {4, 5});
    ASSERT_TRUE(device->WaitForDrained(kIn));
    device->Unplug();
    // Waits until the reader has met the lost device. The two reports are still in the ring then,
    // so the reads below show that the error does not hide them.
    ASSERT_TRUE(WaitUntil([&] { return stream->GetLastError() == 4; }));
    EXPECT_EQ(1u, m_log.Count(L"2 Error: LIBUSB_ERROR_NO_DEVICE"));
    uint8_t report[128];
    uint32_t got = 0;
    ASSERT_TRUE(stream->Read(report, 1, 128, &got));
    EXPECT_EQ(3u, got);
    ASSERT_TRUE(stream->Read(report, 1, 128, &got));
    EXPECT_EQ(2u, got);
    EXPECT_EQ(4, report[0]);
    EXPECT_FALSE(stream->Read(report, 1, 128, &got));
    EXPECT_EQ(YBS_IO_ERROR_TRANSFER, stream->GetLastError()) << "the reader has stopped";
    uint32_t written = 0;
    EXPECT_FALSE(stream->Write(report, 1, 8, &written));
    EXPECT_TRUE(stream->Close());
    // Losing the device on the bus does not take it off the list: closing gives it back, and
    // removing it is left to RemoveDevice.
    EXPECT_TRUE(Available(*device));
}

TEST_F(HIDStreamTest, WritesGoOutOneReportEachWithTheirErrors)
{
    std::shared_ptr<SimDevice> device = Plug(4);
    YDKPtr<YBSHIDBufferedIOImpl> stream = OpenStream();
    const uint8_t report[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    uint32_t written = 0;
    ASSERT_TRUE(stream->Write(report, 1, 8, &written));
    EXPECT_EQ(8u, written);
    // The device keeps one entry for each transfer, so a size of 1 shows that the report was not
    // split.
    ASSERT_EQ(1u, device->Written(kOut).size());
    EXPECT_EQ(std::vector<uint8_t>(report, report + 8), device->Written(kOut)[0]);

    struct Case
    {
        int result;
        uint32_t error;
        const wchar_t* line;
    };
    // Time-out and pipe errors share code 2 and are told apart by their log lines. The I/O error
    // gives code 1, and its null line means that no log text is checked.
    const Case cases[] = {{YBS_USB_ERROR_TIMEOUT, 2, L"2 Error: LIBUSB_ERROR_TIMEOUT"},
                          {YBS_USB_ERROR_PIPE, 2, L"2 Error: LIBUSB_ERROR_PIPE"},
                          {YBS_USB_ERROR_IO, 1, nullptr}};
    // A short time-out, as the stalled endpoint below makes the write wait for its full length.
    stream->SetTimeout(50);
    for (const Case& c : cases)
    {
        // The time-out is produced for real by an endpoint that does not answer; the other results
        // are injected.
        if (c.result == YBS_USB_ERROR_TIMEOUT)
            device->Stall(kOut, true);
        else
            device->Fail(kOut, c.result);
        EXPECT_FALSE(stream->Write(report, 1, 8, &written)) << c.result;
        EXPECT_EQ(c.error, YBSHIDIOImpl::CallError()) << c.result;
        if (c.line != nullptr)
        {
            EXPECT_EQ(1u, m_log.Count(c.line));
        }
        // Lifts the stall so that the next case meets its own error and not another time-out.
        device->Stall(kOut, false);
    }
    EXPECT_TRUE(stream->Close());
}

TEST_F(HIDStreamTest, AnInnerTimeOutDoesNotStopTheReader)
{
    std::shared_ptr<SimDevice> device = Plug(5);
    YDKPtr<YBSHIDBufferedIOImpl> stream = OpenStream();
    stream->SetTimeout(20);
    // With no report sent, the reader's own transfer runs out first. The report that follows
    // arrives only if the reader went on after that.
    ASSERT_TRUE(WaitUntil([&] { return stream->GetLastError() == YBS_IO_ERROR_TIMEOUT; }));
    device->Send(kIn, {42});
    uint8_t report[128];
    uint32_t got = 0;
    // A single read may time out before the report has passed through the reader, so it is
    // repeated until one succeeds.
    ASSERT_TRUE(WaitUntil([&] { return stream->Read(report, 1, 128, &got) != 0; }));
    EXPECT_EQ(42, report[0]);
    // Named, so that a look at the process tells what each thread is.
    EXPECT_EQ(1u, ThreadsNamed("HID Read"));
    // Close must not return before the reader thread has ended, as the thread count right after it
    // is checked without waiting.
    EXPECT_TRUE(stream->Close());
    EXPECT_EQ(0u, ThreadsNamed("HID Read"));
    EXPECT_FALSE(stream->Close()) << "closed already";
    EXPECT_FALSE(stream->Read(report, 1, 128, &got));
    // After Close the error is the transfer one and not a time-out, since no reader is left that
    // could bring a report.
    EXPECT_EQ(YBS_IO_ERROR_TRANSFER, stream->GetLastError());
}

TEST_F(HIDStreamTest, CloseUnderAWaitingTransferReturnsSoon)
{
    std::shared_ptr<SimDevice> device = Plug(6);
    YDKPtr<YBSHIDBufferedIOImpl> stream = OpenStream();
    // Makes sure that the reader is inside a transfer, so that Close has something to interrupt.
    ASSERT_TRUE(device->WaitForReader(kIn));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(stream->Close());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(device->Claimed());
    EXPECT_EQ(0, device->OpenHandles());

    // Many times over, with readers in every state of their transfer.
    YBSSetHIDTransferSlice(2);
    // Every third round also sends a report, so Close meets a transfer that is completing as well
    // as idle ones.
    for (int i = 0; i < 1000; ++i)
    {
        // Each Close starts the release pause, and without this step the list would refuse the
        // device to the next round.
        m_clock.Advance(YBSHIDDeviceManagerCommonImpl::kReleasePause);
        YDKPtr<YBSHIDBufferedIOImpl> again = OpenStream();
        if (i % 3 == 0)
            device->Send(kIn, {uint8_t(i)});
        ASSERT_TRUE(again->Close()) << i;
        ASSERT_EQ(0, device->OpenHandles()) << i;
    }
    // The slice is not tied to a stream, so it is reset here and not left at 2 for the tests that
    // follow.
    YBSSetHIDTransferSlice(0);
}

TEST_F(HIDStreamTest, DevicesThatDoNotOpenGoBackToTheList)
{
    struct Case
    {
        const char* what;
        void (*spoil)(SimDevice&);
        uint32_t error;
        const wchar_t* line;
    };
    // Each case breaks a later step of opening: the open itself, the claim, then the endpoint
    // search. The lambdas capture nothing, which lets them convert to plain function pointers.
    const Case cases[] = {
        {"open fails", [](SimDevice& d) { d.openResult = YBS_USB_ERROR_ACCESS; }, 6, L"Error opening device"},
        {"claim fails", [](SimDevice& d) { d.claimResult = YBS_USB_ERROR_BUSY; }, 6, L"Unable to claim interface"},
        {"no endpoints", [](SimDevice& d) { d.endpoints.clear(); }, 9, L"Unable to find required endpoints"},
    };
    uint8_t address = 20;
    for (const Case& c : cases)
    {
        std::shared_ptr<SimDevice> device = Plug(address++);
        c.spoil(*device);
        YDKPtr<YBSHIDConnection> connection;
        std::atomic<bool> enabled{true};
        connection.Attach(new YBSHIDConnection(&enabled));
        EXPECT_FALSE(connection->Open()) << c.what;
        EXPECT_EQ(int32_t(c.error), connection->GetState()) << c.what;
        EXPECT_EQ(1u, m_log.Count(c.line)) << c.what;
        // A failed Open must undo what it had done so far: the list entry is free again and no
        // handle stays open, even when the failure comes after the device was opened.
        EXPECT_TRUE(Available(*device)) << c.what;
        EXPECT_EQ(0, device->OpenHandles()) << c.what;
        // Takes the failed device off the list so that the next case cannot be given it.
        m_list->RemoveDevice(Node(*device));
    }
}

TEST_F(HIDStreamTest, TheConnectionOpensClosesAndReportsWhy)
{
    std::atomic<bool> enabled{true};
    YDKPtr<YBSHIDConnection> connection;
    connection.Attach(new YBSHIDConnection(&enabled));
    EXPECT_EQ(YBS_PROTOCOL_HUB, connection->GetProtocolType());
    EXPECT_FALSE(connection->Open()) << "no device";
    EXPECT_EQ(5, connection->GetState());
    EXPECT_FALSE(connection->Close()) << "nothing open";

    std::shared_ptr<SimDevice> device = Plug(7);
    // Pretends that a kernel driver holds the interface, so Open has to detach it and Close has to
    // give it back, as checked below.
    device->kernelDriverActive = true;
    ASSERT_TRUE(connection->Open());
    // A second Open is refused but leaves the state at 8, so the running stream is not disturbed.
    EXPECT_FALSE(connection->Open());
    EXPECT_EQ(8, connection->GetState());
    YOSIO* raw = nullptr;
    ASSERT_TRUE(connection->GetIO(&raw));
    YDKPtr<YOSIO> io;
    // GetIO hands over a reference; Attach takes it without adding another, and the pointer drops
    // it at the end.
    io.Attach(raw);
    YOSString* name = nullptr;
    ASSERT_TRUE(io->GetName(&name));
    ASSERT_NE(nullptr, name);
    name->Release();
    device->Send(kIn, {7, 7});
    uint8_t report[128];
    uint32_t got = 0;
    ASSERT_TRUE(io->Read(report, 1, 128, &got));
    EXPECT_EQ(2u, got);
    EXPECT_EQ(YBS_PROTOCOL_HUB, connection->GetProtocolType());
    EXPECT_TRUE(connection->Close());
    EXPECT_TRUE(device->KernelDriverReattached());
    // The test still holds the stream, so the object lives on, but closing the connection has
    // closed it.
    EXPECT_FALSE(io->IsOpen());

    // The connection was given the address of this flag, so the change reaches it without a call.
    enabled = false;
    // With the pause over the device could be allocated again, so the refusal with state 1 comes
    // from the flag and not from a lack of devices, which gave state 5 above.
    m_clock.Advance(YBSHIDDeviceManagerCommonImpl::kReleasePause);
    EXPECT_FALSE(connection->Open());
    EXPECT_EQ(1, connection->GetState());
}
} // namespace
