// A simulated USB bus for the connection tests: scripted devices with
// descriptors, endpoints, a report descriptor and a queue of packets or
// results per endpoint, and a fake udev whose events come through a real
// pipe. Installed in place of libusb and libudev for the process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YBSUdevBackend.h"
#include "YBSUsbBackend.h"

namespace ybstest
{
// One scripted device. Set its fields before plugging it in; the scripts
// may be fed at any time.
class SimDevice
{
public:
    SimDevice(uint8_t bus, uint8_t address, uint16_t vendor, uint16_t product);

    // A device of the suite's vendor with an interrupt IN endpoint 0x81 and an
    // OUT endpoint 0x02, both of `packetSize` bytes.
    static std::shared_ptr<SimDevice> Interrupt(uint8_t bus, uint8_t address, uint16_t product, uint16_t packetSize);

    const uint8_t bus;
    const uint8_t address;
    const uint16_t vendor;
    const uint16_t product;
    bool descriptorRead = true;
    bool kernelDriverActive = false;
    int openResult = YBS_USB_SUCCESS;
    int claimResult = YBS_USB_SUCCESS;
    int configResult = YBS_USB_SUCCESS;
    // The configuration the device is in; a set request that succeeds
    // changes it.
    int configuration = 1;
    // The interface whose alternate setting 0 has the endpoints.
    int interfaceNumber = 0;
    std::vector<YBSUsbEndpoint> endpoints;
    // What a GET_DESCRIPTOR of the report descriptor hands back; with
    // `reportAnswers` clear the request times out.
    std::vector<uint8_t> reportDescriptor;
    bool reportAnswers = true;

    // The next IN transfer on the endpoint hands out these bytes (cut to the
    // length asked for).
    void Send(uint8_t endpoint, const std::vector<uint8_t>& packet);
    // `length` bytes cut into packets of at most `packetSize` bytes, queued
    // in order under one lock and one wake.
    void SendPackets(uint8_t endpoint, const uint8_t* bytes, size_t length, size_t packetSize);
    // The next transfer on the endpoint answers `result`, moving nothing.
    void Fail(uint8_t endpoint, int result);
    // While stalled, OUT transfers on the endpoint wait out their time-out
    // and move nothing.
    void Stall(uint8_t endpoint, bool stalled);
    // Every later call answers "no device"; waiting transfers end.
    void Unplug();
    bool Unplugged();

    // OUT transfers on the endpoint also hand their bytes to `sink`, under
    // the device's lock (it must not call the device); empty: none.
    void OnWrite(uint8_t endpoint, std::function<void(const uint8_t*, size_t)> sink);
    // OUT transfers on the endpoint hand their bytes to `answer`, under the
    // device's lock (it must not call the device); what it returns is queued
    // on `reply` in packets of `packetSize` before the transfer ends, as a
    // device that answers at once: no reader waits for a thread of the
    // simulator, however loaded the machine. Empty: none.
    typedef std::function<std::vector<uint8_t>(const uint8_t*, size_t)> Answer;
    void AnswerWrites(uint8_t endpoint, uint8_t reply, size_t packetSize, Answer answer);

    // What the OUT endpoint took, one entry per transfer.
    std::vector<std::vector<uint8_t>> Written(uint8_t endpoint);
    int Transfers(uint8_t endpoint);
    int ClearedHalts(uint8_t endpoint);
    int OpenHandles();
    bool Claimed();
    // Set-configuration requests so far.
    int ConfigurationRequests();
    bool KernelDriverReattached();
    // Waits until a transfer on the endpoint waits for a packet.
    bool WaitForReader(uint8_t endpoint, std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Waits until the endpoint's queue is empty (every packet taken).
    bool WaitForDrained(uint8_t endpoint, std::chrono::milliseconds deadline = std::chrono::seconds(20));

    // The backend's side.
    int Transfer(uint8_t endpoint, uint8_t* data, int length, int* transferred, unsigned int timeout);
    int Control(uint8_t* data, uint16_t length);
    int Open();
    void Close(bool claimed);
    int Claim();
    void Release();
    void ClearHalt(uint8_t endpoint);
    int GetConfiguration();
    int SetConfiguration(int value);
    int Detach();
    void Attach();

private:
    struct Item
    {
        int result;
        uint32_t size;
    };
    // An endpoint's packets in order, their bytes in one buffer: a stream
    // of small packets costs no allocation each.
    struct Queue
    {
        std::deque<Item> items;
        std::vector<uint8_t> bytes;
        size_t head = 0;
        bool empty() const { return items.empty(); }
        void Push(int result, const uint8_t* data, size_t size);
        // The front packet: its result, and its bytes copied (cut to `length`).
        int Pop(uint8_t* data, int length, int* copied);
    };
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<uint8_t, Queue> m_queues;
    std::map<uint8_t, std::vector<std::vector<uint8_t>>> m_written;
    std::map<uint8_t, int> m_transfers;
    std::map<uint8_t, int> m_halts;
    std::map<uint8_t, int> m_waiting;
    std::map<uint8_t, bool> m_stalled;
    std::map<uint8_t, std::function<void(const uint8_t*, size_t)>> m_sinks;
    struct Answering
    {
        uint8_t reply = 0;
        size_t packetSize = 0;
        Answer answer;
    };
    std::map<uint8_t, Answering> m_answers;
    bool m_unplugged = false;
    int m_handles = 0;
    bool m_claimed = false;
    bool m_detached = false;
    bool m_reattached = false;
    int m_configurationRequests = 0;
};

// The bus: devices plugged in, and the contexts made on it. Installs itself
// as the process's USB backend for its lifetime.
class SimBus
{
public:
    SimBus();
    ~SimBus();
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    void Plug(const std::shared_ptr<SimDevice>& device);
    // Takes the device off the list and unplugs it.
    void Remove(const std::shared_ptr<SimDevice>& device);
    std::unique_ptr<YBSUsbBackend> CreateBackend();
    int Contexts();
    // When set, the device list fails with this result.
    void FailDeviceList(int result);

    std::vector<std::shared_ptr<SimDevice>> Devices();

    // What the bus and its contexts share.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

// A udev whose start-up scan lists the entries given and whose monitor is
// the read end of a pipe; installed as the process's udev for its lifetime.
class FakeUdev
{
public:
    FakeUdev();
    ~FakeUdev();
    FakeUdev(const FakeUdev&) = delete;
    FakeUdev& operator=(const FakeUdev&) = delete;

    // An entry of the start-up scan (an interface's parent).
    void AddScanEntry(const YBSUdevDevice& device);
    // Posts an event through the pipe.
    void Post(const std::string& action, const YBSUdevDevice& device);
    // udev cannot be made.
    void FailCreate(bool fail);
    // How many events the list has taken.
    int Received();
    int Backends();

    // A device node and the ids as udev writes them.
    static YBSUdevDevice Device(uint8_t bus, uint8_t address, const std::string& vendor, const std::string& product);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

// "/dev/bus/usb/%03d/%03d".
std::string SimNode(uint8_t bus, uint8_t address);
} // namespace ybstest
