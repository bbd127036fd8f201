// 100,000 64-byte reports from a simulated HID device through the buffered
// HID stream (the device's transfers, the reader thread, the ring of 63
// reports) to a reader, beside the same reports through a plain
// SOCK_SEQPACKET socketpair. Both sides keep at most 32 reports in flight, so
// a reader that keeps up never drops one; a drop fails the run. Goal: ours
// at least a third of the plain rate (ratio = ours / reference time <= 3).
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BenchRatio.h"
#include "YBSHIDDeviceManager.h"
#include "YBSHIDIO.h"
#include "YBSHardware.h"
#include "YBSSimBus.h"

namespace
{
constexpr int kReports = 100000;
constexpr int kWindow = 32;
constexpr uint32_t kSize = 64;

// Sends each report once fewer than the window are unread.
template <class Send> void Produce(std::atomic<int>& received, Send send)
{
    for (int i = 0; i < kReports; ++i)
    {
        while (i - received.load(std::memory_order_acquire) >= kWindow)
            std::this_thread::yield();
        send(i);
    }
}

bool ThroughTheStream(ybstest::SimBus& bus)
{
    std::shared_ptr<ybstest::SimDevice> device =
        ybstest::SimDevice::Interrupt(1, 2, YBS_PRODUCT_HID_A, uint16_t(kSize));
    bus.Plug(device);
    YDKPtr<YBSHIDDeviceManagerCommonImpl> list;
    list.Attach(new YBSHIDDeviceManagerCommonImpl());
    YBSSetHIDDeviceManager(list);
    list->AddDevice(L"/dev/bus/usb/001/002");
    YDKPtr<YBSHIDIOImpl> inner;
    inner.Attach(new YBSHIDIOImpl());
    YDKPtr<YBSHIDBufferedIOImpl> stream;
    stream.Attach(new YBSHIDBufferedIOImpl(inner));
    if (!stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE))
        return false;
    std::atomic<int> received{0};
    std::vector<uint8_t> report(kSize, 0x5A);
    std::thread producer([&] { Produce(received, [&](int) { device->Send(0x81, report); }); });
    uint8_t buffer[128];
    bool ok = true;
    while (received.load() < kReports && ok)
    {
        uint32_t got = 0;
        if (stream->Read(buffer, 1, sizeof buffer, &got))
            received.fetch_add(1, std::memory_order_release);
        else
            ok = stream->GetLastError() == YBS_IO_ERROR_TIMEOUT;
    }
    producer.join();
    ok = ok && stream->Overruns() == 0;
    stream->Close();
    YBSSetHIDDeviceManager(nullptr);
    bus.Remove(device);
    return ok;
}

bool ThroughASocketpair()
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0)
        return false;
    std::atomic<int> received{0};
    std::vector<uint8_t> report(kSize, 0x5A);
    std::thread producer([&] {
        Produce(received, [&](int) {
            if (::send(fds[1], report.data(), report.size(), MSG_NOSIGNAL) != ssize_t(kSize))
                received.store(kReports);
        });
    });
    uint8_t buffer[128];
    bool ok = true;
    while (received.load() < kReports && ok)
    {
        const ssize_t got = ::recv(fds[0], buffer, sizeof buffer, 0);
        ok = got == ssize_t(kSize);
        received.fetch_add(1, std::memory_order_release);
    }
    producer.join();
    ::close(fds[0]);
    ::close(fds[1]);
    return ok;
}

void BM_HIDBufferedStream(benchmark::State& state)
{
    ybstest::SimBus bus;
    RunRatio(state, [&] { return ThroughTheStream(bus); }, [] { return ThroughASocketpair(); });
    state.counters["reports"] = kReports;
}
BENCHMARK(BM_HIDBufferedStream)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
