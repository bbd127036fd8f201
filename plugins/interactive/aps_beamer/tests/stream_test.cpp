// The projector's USB stream on the simulated bus: whole packets only, the
// quiet time-out, the configuration and interface it takes, the errors of a
// device that goes, and Close while another thread's read waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "YBSSimTest.h"
#include "YIPDeviceIOImpl.h"

namespace
{
using ybstest::SimDevice;
using Clock = std::chrono::steady_clock;

// In a USB endpoint address the top bit gives the direction: 0x81 is endpoint 1 towards the host,
// 0x02 is endpoint 2 away from it.
constexpr uint8_t kIn = 0x81;
constexpr uint8_t kOut = 0x02;

// Widens the node character by character, which keeps the text intact only while it is plain
// ASCII.
std::wstring Node(uint8_t address)
{
    const std::string node = ybstest::SimNode(1, address);
    return std::wstring(node.begin(), node.end());
}

class ProjectorStream : public ybstest::SimTest
{
protected:
    // A touch projector: 64-byte interrupt endpoints on interface 1.
    std::shared_ptr<SimDevice> Plug(uint8_t address, int interfaceNumber = 1)
    {
        // The product id 0x0010 and the packet size of 64 have to agree with what Stream() passes
        // and with the sizes the tests read and write.
        std::shared_ptr<SimDevice> device = SimDevice::Interrupt(1, address, 0x0010, 64);
        device->interfaceNumber = interfaceNumber;
        m_bus.Plug(device);
        return device;
    }
    // The stream comes back unopened, so each test picks the node and the access itself. The
    // interface number is chosen apart from the device's, which lets a test ask for one the device
    // does not have.
    YDKPtr<YIPDeviceIOImpl> Stream(int32_t interfaceNumber = 1)
    {
        YDKPtr<YIPDeviceIOImpl> stream;
        stream.Attach(new YIPDeviceIOImpl(0xF0E1, 0x0010, interfaceNumber));
        return stream;
    }
};

TEST_F(ProjectorStream, OnlyWholePacketsPassAndEachRefusalHasItsError)
{
    std::shared_ptr<SimDevice> device = Plug(5);
    YDKPtr<YIPDeviceIOImpl> stream = Stream();
    yoreltest::ExpectInterfaceContract(static_cast<YOSIO*>(stream.Get()), {IID_YOSIO, IID_YBSDeviceIO});
    uint8_t buffer[128] = {};
    // Starts at a value no transfer here gives, so the zero checked further down must have been
    // written by a refused read.
    uint32_t moved = 99;
    EXPECT_FALSE(stream->Read(buffer, 1, 64, &moved));
    EXPECT_EQ(7u, stream->GetLastError()) << "not open";
    ASSERT_TRUE(stream->Open(Node(5).c_str(), 3)) << stream->GetLastError();
    // A second Open is refused with its own error and leaves the first one working: the transfers
    // below still pass.
    EXPECT_FALSE(stream->Open(Node(5).c_str(), 3));
    EXPECT_EQ(8u, stream->GetLastError());
    EXPECT_EQ(64u, stream->ReceivePacketSize());

    EXPECT_FALSE(stream->Read(buffer, 1, 10, &moved));
    EXPECT_EQ(6u, stream->GetLastError());
    EXPECT_EQ(0u, moved);
    // 32 times 2 is 64 bytes, a whole packet in total, yet it is refused: for a write the item
    // size itself has to be whole packets. The read further down passes with 64 items of one byte.
    EXPECT_FALSE(stream->Write(buffer, 32, 2, &moved));
    EXPECT_EQ(6u, stream->GetLastError());
    EXPECT_FALSE(stream->Read(nullptr, 1, 64, &moved));
    EXPECT_EQ(1u, stream->GetLastError());
    EXPECT_EQ(0, device->Transfers(kIn)) << "refused before any transfer";
    EXPECT_EQ(0, device->Transfers(kOut));

    // Two packets in one read, two packets in one write.
    device->Send(kIn, std::vector<uint8_t>(64, 0x11));
    ASSERT_TRUE(stream->Read(buffer, 1, 64, &moved));
    EXPECT_EQ(64u, moved);
    EXPECT_EQ(0x11, buffer[63]);
    ASSERT_TRUE(stream->Write(buffer, 64, 2, &moved));
    // The count is in items, not bytes: two items of 64 here, where the read above counted 64
    // items of one byte. Both packets leave as a single transfer of 128 bytes.
    EXPECT_EQ(2u, moved);
    ASSERT_EQ(1u, device->Written(kOut).size());
    EXPECT_EQ(128u, device->Written(kOut)[0].size());
    EXPECT_EQ(0u, stream->GetLastError());

    // A stream opened for reading only writes nothing.
    ASSERT_TRUE(stream->Close());
    EXPECT_FALSE(stream->Close());
    EXPECT_EQ(7u, stream->GetLastError());
    ASSERT_TRUE(stream->Open(Node(5).c_str(), 1));
    EXPECT_FALSE(stream->Write(buffer, 64, 1, &moved));
    EXPECT_EQ(9u, stream->GetLastError());
}

TEST_F(ProjectorStream, NothingArrivingTimesOutAfterTheTimeOutWithoutALogLine)
{
    Plug(6);
    YDKPtr<YIPDeviceIOImpl> stream = Stream();
    ASSERT_TRUE(stream->Open(Node(6).c_str(), 3));
    int32_t timeout = 0;
    ASSERT_TRUE(stream->GetTimeout(&timeout));
    EXPECT_EQ(50, timeout);
    // Taken after Open, so whatever opening logs does not count against the silent time-outs.
    const size_t logged = m_log.Records().size();
    uint8_t buffer[64];
    uint32_t moved = 0;
    // 50 repeats the default; 130 is no multiple of it, so a wait cut short to two rounds of 50
    // would end at 100 and fail. Only the lower bound is checked, since a busy machine can
    // lengthen a wait but not shorten it.
    for (int32_t wait : {50, 130})
    {
        stream->SetTimeout(wait);
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(stream->Read(buffer, 1, 64, &moved));
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(wait));
        EXPECT_EQ(2u, stream->GetLastError());
    }
    EXPECT_EQ(logged, m_log.Records().size());
}

TEST_F(ProjectorStream, AConfigurationAlreadyInUseIsNotAskedForAgain)
{
    struct Case
    {
        int current;
        int result;
        bool opens;
        int requests;
    };
    // Already in configuration 1: no request, so the result set for it plays no part. Unconfigured
    // (0): one request, which succeeds. In configuration 2 and busy: one request, whose failure
    // fails the open.
    const Case cases[] = {{1, YBS_USB_SUCCESS, true, 0}, {0, YBS_USB_SUCCESS, true, 1}, {2, YBS_USB_ERROR_BUSY, false, 1}};
    uint8_t address = 10;
    for (const Case& c : cases)
    {
        std::shared_ptr<SimDevice> device = SimDevice::Interrupt(1, address, 0x0010, 64);
        device->interfaceNumber = 1;
        device->configuration = c.current;
        device->configResult = c.result;
        m_bus.Plug(device);
        YDKPtr<YIPDeviceIOImpl> stream = Stream();
        EXPECT_EQ(c.opens, stream->Open(Node(address).c_str(), 3) != 0) << c.current;
        EXPECT_EQ(c.requests, device->ConfigurationRequests()) << c.current;
        if (!c.opens)
        {
            EXPECT_EQ(6u, stream->GetLastError());
            EXPECT_EQ(0, device->OpenHandles()) << "the handle goes with a failed open";
            EXPECT_EQ(1u, m_log.Count(L"Failed to set configuration 1 for device '" + Node(address) + L"'"));
        }
        // Earlier devices stay plugged in, so each case needs a node of its own; the log line
        // counted above names that node too.
        ++address;
    }
}

TEST_F(ProjectorStream, InterfaceMinusOneIsInterfaceZeroAndMissingEndpointsRefuseTheOpen)
{
    std::shared_ptr<SimDevice> device = Plug(7, 0);
    // With a kernel driver on the interface, Close has to give it back as well as release the
    // claim.
    device->kernelDriverActive = true;
    YDKPtr<YIPDeviceIOImpl> stream = Stream(-1);
    EXPECT_EQ(0, stream->InterfaceNumber());
    ASSERT_TRUE(stream->Open(Node(7).c_str(), 3)) << stream->GetLastError();
    EXPECT_TRUE(device->Claimed());
    ASSERT_TRUE(stream->Close());
    EXPECT_FALSE(device->Claimed());
    EXPECT_TRUE(device->KernelDriverReattached());
    EXPECT_EQ(0, device->OpenHandles());

    // On interface 1 that device has no endpoints.
    YDKPtr<YIPDeviceIOImpl> other = Stream(1);
    EXPECT_FALSE(other->Open(Node(7).c_str(), 1));
    EXPECT_EQ(9u, other->GetLastError());
    EXPECT_EQ(1u, m_log.Count(L"Unable to find required endpoints"));
    EXPECT_EQ(0, device->OpenHandles());
    // No device at the node.
    EXPECT_FALSE(other->Open(Node(99).c_str(), 3));
    EXPECT_EQ(6u, other->GetLastError());
    EXPECT_EQ(1u, m_log.Count(L"open device '" + Node(99) + L"' failed"));
}

TEST_F(ProjectorStream, ADeviceThatGoesEndsReadsAndWritesWithErrorFour)
{
    std::shared_ptr<SimDevice> device = Plug(8);
    YDKPtr<YIPDeviceIOImpl> stream = Stream();
    ASSERT_TRUE(stream->Open(Node(8).c_str(), 3));
    uint8_t buffer[64] = {};
    uint32_t moved = 0;
    device->Fail(kOut, YBS_USB_ERROR_PIPE);
    EXPECT_FALSE(stream->Write(buffer, 64, 1, &moved));
    EXPECT_EQ(4u, stream->GetLastError()) << "a halted endpoint";
    m_bus.Remove(device);
    EXPECT_FALSE(stream->Read(buffer, 1, 64, &moved));
    EXPECT_EQ(4u, stream->GetLastError());
    EXPECT_FALSE(stream->Write(buffer, 64, 1, &moved));
    EXPECT_EQ(4u, stream->GetLastError());
    // One line for the read and one for the write after the removal; the halted endpoint before it
    // logged its own.
    EXPECT_EQ(2u, m_log.Count(L"Error: LIBUSB_ERROR_NO_DEVICE"));
    EXPECT_EQ(1u, m_log.Count(L"Error: LIBUSB_ERROR_PIPE"));
}

// Ten streams at once, a hundred rounds each: a read that would wait without
// limit is ended by Close within its slice, and the device is let go.
TEST_F(ProjectorStream, CloseDuringABlockedReadReturnsAtOnce)
{
    constexpr int kDevices = 10;
    constexpr int kRounds = 100;
    // Sized before any thread starts. Each worker appends only to its own element, so no lock is
    // needed.
    std::vector<std::vector<double>> closes(kDevices);
    std::vector<std::thread> workers;
    for (int d = 0; d < kDevices; ++d)
    {
        std::shared_ptr<SimDevice> device = Plug(uint8_t(20 + d));
        workers.emplace_back([this, d, device, &closes] {
            YDKPtr<YIPDeviceIOImpl> stream = Stream();
            for (int round = 0; round < kRounds; ++round)
            {
                ASSERT_TRUE(stream->Open(Node(uint8_t(20 + d)).c_str(), 3));
                stream->SetTimeout(0);
                uint32_t error = 0;
                std::thread reader([&] {
                    uint8_t buffer[64];
                    uint32_t moved = 0;
                    EXPECT_FALSE(stream->Read(buffer, 1, 64, &moved));
                    error = stream->GetLastError();
                });
                // Close must find the read already waiting, or the time measured would say nothing
                // about ending a blocked read.
                ASSERT_TRUE(device->WaitForReader(kIn));
                const Clock::time_point start = Clock::now();
                EXPECT_TRUE(stream->Close());
                closes[d].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                // The join comes before the check of error, which the reader thread writes;
                // without it the two would race.
                reader.join();
                EXPECT_EQ(7u, error);
                EXPECT_EQ(0, device->OpenHandles());
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::vector<double> all;
    for (const std::vector<double>& some : closes)
        all.insert(all.end(), some.begin(), some.end());
    // A worker that stops at a failed assertion leaves fewer than 1000 times. This also keeps the
    // median and the last element below from being taken of an empty list.
    ASSERT_EQ(size_t(kDevices * kRounds), all.size());
    std::sort(all.begin(), all.end());
    // One slice is 50 ms; the worst case is only bounded far above it, as a
    // loaded machine may not run the reader for a while.
    EXPECT_LT(all[all.size() / 2], 100.0) << "median";
    EXPECT_LT(all.back(), 5000.0) << "longest";
}
} // namespace
