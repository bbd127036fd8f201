/*
 * Plays USB devices and udev events in memory, behind the same backend interfaces the real
 * libraries are reached through. A backend call goes through a handle to its SimDevice, whose
 * methods take the device's mutex; the test's calls take the same mutex and signal one condition
 * variable, which is how a queued packet or an unplug reaches a blocked transfer. The bus and the
 * udev each keep their state in a block shared with the backends made from them, so it lives until
 * the last holder is gone. The bus lock is let go before a device method is called, so the two
 * locks are never nested.
 */
#include "YBSSimBus.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "YBSHardware.h"

namespace ybstest
{
SimDevice::SimDevice(uint8_t busNumber, uint8_t deviceAddress, uint16_t vendorId, uint16_t productId)
    : bus(busNumber), address(deviceAddress), vendor(vendorId), product(productId)
{
}

std::shared_ptr<SimDevice> SimDevice::Interrupt(uint8_t busNumber, uint8_t deviceAddress, uint16_t productId,
                                                uint16_t packetSize)
{
    auto device = std::make_shared<SimDevice>(busNumber, deviceAddress, YBS_HARDWARE_VENDOR_ID, productId);
    // Bit 0x80 of the address decides the path in Transfer: 0x81 reads from its queue, 0x02
    // records what is written.
    device->endpoints = {{0x81, YBS_USB_TRANSFER_TYPE_INTERRUPT, packetSize},
                         {0x02, YBS_USB_TRANSFER_TYPE_INTERRUPT, packetSize}};
    return device;
}

void SimDevice::Send(uint8_t endpoint, const std::vector<uint8_t>& packet)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // An empty packet is queued too, and the IN transfer that takes it succeeds with 0 bytes.
    m_queues[endpoint].Push(YBS_USB_SUCCESS, packet.data(), packet.size());
    m_changed.notify_all();
}

void SimDevice::SendPackets(uint8_t endpoint, const uint8_t* bytes, size_t length, size_t packetSize)
{
    // A packet size of 0 would keep the loop below from ever advancing.
    if (length == 0 || packetSize == 0)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    Queue& queue = m_queues[endpoint];
    // 20 bytes in packets of 8 become three packets of 8, 8 and 4 bytes.
    for (size_t at = 0; at < length; at += packetSize)
        queue.Push(YBS_USB_SUCCESS, bytes + at, std::min(length - at, packetSize));
    m_changed.notify_all();
}

void SimDevice::Fail(uint8_t endpoint, int result)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // The result waits its turn behind packets already queued, so a reader gets those first.
    m_queues[endpoint].Push(result, nullptr, 0);
    m_changed.notify_all();
}

void SimDevice::Stall(uint8_t endpoint, bool stalled)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_stalled[endpoint] = stalled;
    m_changed.notify_all();
}

void SimDevice::Unplug()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Nothing clears this again. Packets still queued are no longer handed out, since Transfer
    // looks at this flag before the queue.
    m_unplugged = true;
    m_changed.notify_all();
}

bool SimDevice::Unplugged()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_unplugged;
}

void SimDevice::OnWrite(uint8_t endpoint, std::function<void(const uint8_t*, size_t)> sink)
{
    // Transfer runs the sink under this same lock, so once this returns the former sink is neither
    // running nor called again, and what it captured may be released.
    std::lock_guard<std::mutex> hold(m_lock);
    m_sinks[endpoint] = std::move(sink);
}

void SimDevice::AnswerWrites(uint8_t endpoint, uint8_t reply, size_t packetSize, Answer answer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_answers[endpoint] = {reply, packetSize, std::move(answer)};
}

std::vector<std::vector<uint8_t>> SimDevice::Written(uint8_t endpoint)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_written[endpoint];
}

int SimDevice::Transfers(uint8_t endpoint)
{
    // Transfer calls are counted on entry, so those that time out or fail are included.
    std::lock_guard<std::mutex> hold(m_lock);
    return m_transfers[endpoint];
}

int SimDevice::ClearedHalts(uint8_t endpoint)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_halts[endpoint];
}

int SimDevice::OpenHandles()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_handles;
}

bool SimDevice::Claimed()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_claimed;
}

int SimDevice::ConfigurationRequests()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_configurationRequests;
}

int SimDevice::GetConfiguration()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return configuration;
}

int SimDevice::SetConfiguration(int value)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Refused requests count as well, and so do those that ask for the configuration already set.
    ++m_configurationRequests;
    if (configResult == YBS_USB_SUCCESS)
        configuration = value;
    return configResult;
}

bool SimDevice::KernelDriverReattached()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_reattached;
}

bool SimDevice::WaitForReader(uint8_t endpoint, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // The count goes up under the lock, which the transfer gives up only by waiting, so true means
    // it really is blocked. After a Send the count stays up until the reader has run again; call
    // WaitForDrained first to be sure of seeing a new wait. False means the deadline passed.
    return m_changed.wait_for(hold, deadline, [&] { return m_waiting[endpoint] > 0; });
}

bool SimDevice::WaitForDrained(uint8_t endpoint, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // True at once if nothing was ever queued. It says the packets were taken, not that the reader
    // has finished handling them.
    return m_changed.wait_for(hold, deadline, [&] { return m_queues[endpoint].empty(); });
}

int SimDevice::Transfer(uint8_t endpoint, uint8_t* data, int length, int* transferred, unsigned int timeout)
{
    *transferred = 0;
    std::unique_lock<std::mutex> hold(m_lock);
    ++m_transfers[endpoint];
    if (m_unplugged)
        return YBS_USB_ERROR_NO_DEVICE;
    // This reference stays valid across the waits and the insertions below, because a std::map
    // does not move its elements and no queue is erased.
    Queue& queue = m_queues[endpoint];
    if ((endpoint & YBS_USB_ENDPOINT_IN) == 0)
    {
        // On an OUT endpoint a queued item is a scripted result: it uses up this transfer, and the
        // bytes are neither recorded nor passed on.
        if (!queue.empty())
        {
            const int result = queue.Pop(nullptr, 0, nullptr);
            m_changed.notify_all();
            return result;
        }
        if (m_stalled[endpoint])
        {
            const auto moving = [&] { return m_unplugged || !m_stalled[endpoint]; };
            // As in libusb, a time-out of 0 means waiting without limit.
            if (timeout == 0)
                m_changed.wait(hold, moving);
            else
                m_changed.wait_for(hold, std::chrono::milliseconds(timeout), moving);
            // Clearing the stall ends the wait, but this transfer still reports a time-out and its
            // bytes are not taken; the next one goes through.
            return m_unplugged ? YBS_USB_ERROR_NO_DEVICE : YBS_USB_ERROR_TIMEOUT;
        }
        m_written[endpoint].emplace_back(data, data + length);
        auto sink = m_sinks.find(endpoint);
        // OnWrite with an empty function leaves its entry in the map, and calling an empty
        // std::function would throw.
        if (sink != m_sinks.end() && sink->second)
            sink->second(data, size_t(length));
        auto answering = m_answers.find(endpoint);
        if (answering != m_answers.end() && answering->second.answer && answering->second.packetSize > 0)
        {
            // The answer is made and queued within the same hold of the lock as the write, so a
            // read that follows the write finds it waiting.
            const std::vector<uint8_t> replies = answering->second.answer(data, size_t(length));
            Queue& replyQueue = m_queues[answering->second.reply];
            for (size_t at = 0; at < replies.size(); at += answering->second.packetSize)
                replyQueue.Push(YBS_USB_SUCCESS, replies.data() + at,
                                std::min(replies.size() - at, answering->second.packetSize));
            if (!replies.empty())
                m_changed.notify_all();
        }
        *transferred = length;
        return YBS_USB_SUCCESS;
    }
    // A packet already queued is handed out at once, without the wait and
    // the clock reading it costs: a stream of packets pays for neither.
    if (queue.empty())
    {
        // Raised before the notify so that WaitForReader sees it, and lowered once the wait is
        // over, whatever ended it.
        int& waiting = m_waiting[endpoint];
        ++waiting;
        m_changed.notify_all();
        const auto ready = [&] { return m_unplugged || !queue.empty(); };
        if (timeout == 0)
            m_changed.wait(hold, ready);
        else
            m_changed.wait_for(hold, std::chrono::milliseconds(timeout), ready);
        --waiting;
    }
    // An unplug wins over packets that arrived before it.
    if (m_unplugged)
        return YBS_USB_ERROR_NO_DEVICE;
    if (queue.empty())
        return YBS_USB_ERROR_TIMEOUT;
    int count = 0;
    const int result = queue.Pop(data, length, &count);
    // Wakes WaitForDrained, which watches for the queue running empty.
    m_changed.notify_all();
    // A scripted failure leaves `*transferred` at the 0 set on entry.
    if (result != YBS_USB_SUCCESS)
        return result;
    *transferred = count;
    return YBS_USB_SUCCESS;
}

void SimDevice::Queue::Push(int result, const uint8_t* data, size_t size)
{
    // The size kept here is what later splits `bytes` into packets again, so both must be appended
    // together and in the same order.
    items.push_back({result, uint32_t(size)});
    bytes.insert(bytes.end(), data, data + size);
}

// The queue must not be empty; Transfer checks before calling. With `copied` null the bytes are
// skipped and `data` is not touched.
int SimDevice::Queue::Pop(uint8_t* data, int length, int* copied)
{
    const Item item = items.front();
    items.pop_front();
    if (copied != nullptr)
    {
        *copied = std::min<int>(length, int(item.size));
        std::copy_n(bytes.data() + head, *copied, data);
    }
    // Moves past the whole packet even if less was copied: reading an 8-byte packet with length 5
    // gives 5 bytes, the other 3 are lost, and the next read starts at the next packet.
    head += item.size;
    // Taken bytes are dropped when the queue empties, or in one move once
    // they are most of the buffer.
    if (items.empty())
    {
        bytes.clear();
        // The next Push writes from the start of the cleared buffer, so a stale `head` would make
        // Pop read past its bytes.
        head = 0;
    }
    else if (head > 65536 && head > bytes.size() / 2)
    {
        // With 70000 bytes taken out of 100000 the remaining 30000 move to the front; out of
        // 200000 nothing moves yet. A move thus never copies more bytes than were taken since the
        // last one, which keeps the cost per byte small.
        bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(head));
        head = 0;
    }
    return item.result;
}

int SimDevice::Control(uint8_t* data, uint16_t length)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_unplugged)
        return YBS_USB_ERROR_NO_DEVICE;
    // The time-out is reported at once, without waiting for it.
    if (!reportAnswers)
        return YBS_USB_ERROR_TIMEOUT;
    // A 50-byte descriptor asked for with length 64 returns 50; with length 20 it is cut to 20.
    const int count = std::min<int>(length, int(reportDescriptor.size()));
    std::copy(reportDescriptor.begin(), reportDescriptor.begin() + count, data);
    return count;
}

int SimDevice::Open()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_unplugged)
        return YBS_USB_ERROR_NO_DEVICE;
    if (openResult != YBS_USB_SUCCESS)
        return openResult;
    // Counted only on success, to match the one Close from the SimHandle that a successful open
    // creates.
    ++m_handles;
    return YBS_USB_SUCCESS;
}

void SimDevice::Close(bool claimed)
{
    std::lock_guard<std::mutex> hold(m_lock);
    --m_handles;
    // `claimed` speaks for the closing handle alone, so closing a handle that never claimed leaves
    // another handle's claim in place.
    if (claimed)
        m_claimed = false;
    m_changed.notify_all();
}

int SimDevice::Claim()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_unplugged)
        return YBS_USB_ERROR_NO_DEVICE;
    if (claimResult != YBS_USB_SUCCESS)
        return claimResult;
    // There is one claim for the whole device, whatever interface was named, so a second claim is
    // busy even from the same handle.
    if (m_claimed)
        return YBS_USB_ERROR_BUSY;
    m_claimed = true;
    return YBS_USB_SUCCESS;
}

void SimDevice::Release()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_claimed = false;
}

void SimDevice::ClearHalt(uint8_t endpoint)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Only counted: a stall set by Stall and the results in the queue stay as they are.
    ++m_halts[endpoint];
}

int SimDevice::Detach()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_detached = true;
    return YBS_USB_SUCCESS;
}

void SimDevice::Attach()
{
    std::lock_guard<std::mutex> hold(m_lock);
    // An attach without a detach before it does not count as reattaching. Once set, `m_reattached`
    // stays set.
    if (m_detached)
        m_reattached = true;
    m_detached = false;
}

// Held by the bus, by the installed factory and by each backend. `lock` covers all the fields.
struct SimBus::Shared
{
    std::mutex lock;
    std::vector<std::shared_ptr<SimDevice>> devices;
    int contexts = 0;
    int listResult = YBS_USB_SUCCESS;
};

namespace
{
// Keeps its device alive after the bus has dropped it, and closes it on destruction, giving back a
// claim it still holds.
class SimHandle final : public YBSUsbHandle
{
public:
    explicit SimHandle(std::shared_ptr<SimDevice> device) : m_device(std::move(device)) {}
    ~SimHandle() override { m_device->Close(m_claimed); }
    SimDevice* Device() const { return m_device.get(); }
    bool m_claimed = false;

private:
    std::shared_ptr<SimDevice> m_device;
};

SimHandle* Sim(YBSUsbHandle* handle)
{
    // The cast is unchecked, so the handle must come from SimBackend::Open.
    return static_cast<SimHandle*>(handle);
}

class SimBackend final : public YBSUsbBackend
{
public:
    explicit SimBackend(std::shared_ptr<SimBus::Shared> shared) : m_shared(std::move(shared))
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        ++m_shared->contexts;
    }
    ~SimBackend() override
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        --m_shared->contexts;
    }

    int GetDeviceList(std::vector<YBSUsbDeviceInfo>* out) override
    {
        // Cleared first, so a scripted failure leaves the caller an empty list.
        out->clear();
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (m_shared->listResult != YBS_USB_SUCCESS)
            return m_shared->listResult;
        for (const std::shared_ptr<SimDevice>& device : m_shared->devices)
        {
            YBSUsbDeviceInfo info;
            info.bus = device->bus;
            info.address = device->address;
            info.descriptorRead = device->descriptorRead;
            // With an unread descriptor the device is still listed, but its ids keep the defaults
            // of YBSUsbDeviceInfo.
            if (info.descriptorRead)
            {
                info.vendor = device->vendor;
                info.product = device->product;
            }
            out->push_back(info);
        }
        return int(out->size());
    }
    int Open(uint8_t bus, uint8_t address, std::unique_ptr<YBSUsbHandle>* out) override
    {
        out->reset();
        std::shared_ptr<SimDevice> found;
        {
            std::lock_guard<std::mutex> hold(m_shared->lock);
            // The search runs to the end, so of two devices with the same bus and address the one
            // plugged in last is opened.
            for (const std::shared_ptr<SimDevice>& device : m_shared->devices)
                if (device->bus == bus && device->address == address)
                    found = device;
        }
        if (!found)
            return YBS_USB_ERROR_NOT_FOUND;
        const int result = found->Open();
        if (result == YBS_USB_SUCCESS)
            out->reset(new SimHandle(found));
        return result;
    }
    int KernelDriverActive(YBSUsbHandle* h, int) override { return Sim(h)->Device()->kernelDriverActive ? 1 : 0; }
    int DetachKernelDriver(YBSUsbHandle* h, int) override { return Sim(h)->Device()->Detach(); }
    int AttachKernelDriver(YBSUsbHandle* h, int) override
    {
        Sim(h)->Device()->Attach();
        return YBS_USB_SUCCESS;
    }
    int GetConfiguration(YBSUsbHandle* h, int* configuration) override
    {
        *configuration = Sim(h)->Device()->GetConfiguration();
        return YBS_USB_SUCCESS;
    }
    int SetConfiguration(YBSUsbHandle* h, int value) override { return Sim(h)->Device()->SetConfiguration(value); }
    int ClaimInterface(YBSUsbHandle* h, int) override
    {
        const int result = Sim(h)->Device()->Claim();
        if (result == YBS_USB_SUCCESS)
            Sim(h)->m_claimed = true;
        return result;
    }
    int ReleaseInterface(YBSUsbHandle* h, int) override
    {
        // Releasing without a claim succeeds and does nothing; otherwise one handle could drop the
        // claim of another.
        if (Sim(h)->m_claimed)
            Sim(h)->Device()->Release();
        Sim(h)->m_claimed = false;
        return YBS_USB_SUCCESS;
    }
    int GetActiveConfigEndpoints(YBSUsbHandle* h, int interfaceNumber, int alternate,
                                 std::vector<YBSUsbEndpoint>* out) override
    {
        out->clear();
        if (Sim(h)->Device()->Unplugged())
            return YBS_USB_ERROR_NO_DEVICE;
        // Any other interface or alternate setting gives success with an empty list, not an error.
        if (interfaceNumber == Sim(h)->Device()->interfaceNumber && alternate == 0)
            *out = Sim(h)->Device()->endpoints;
        return YBS_USB_SUCCESS;
    }
    int ClearHalt(YBSUsbHandle* h, uint8_t endpoint) override
    {
        Sim(h)->Device()->ClearHalt(endpoint);
        return YBS_USB_SUCCESS;
    }
    // Queues, stalls and claims survive a reset.
    int ResetDevice(YBSUsbHandle*) override { return YBS_USB_SUCCESS; }
    int InterruptTransfer(YBSUsbHandle* h, uint8_t endpoint, uint8_t* data, int length, int* transferred,
                          unsigned int timeout) override
    {
        return Sim(h)->Device()->Transfer(endpoint, data, length, transferred, timeout);
    }
    int ControlTransfer(YBSUsbHandle* h, uint8_t requestType, uint8_t request, uint16_t value, uint16_t,
                        uint8_t* data, uint16_t length, unsigned int) override
    {
        // Only a standard GET_DESCRIPTOR to an interface is answered, for descriptor type 0x22
        // (report) in the high byte of `value` and index 0 in the low one. Other requests get a
        // pipe error, as from a device that refuses them.
        if (requestType != 0x81 || request != 6 || value != 0x2200)
            return YBS_USB_ERROR_PIPE;
        return Sim(h)->Device()->Control(data, length);
    }

private:
    std::shared_ptr<SimBus::Shared> m_shared;
};
} // namespace

SimBus::SimBus() : m_shared(std::make_shared<Shared>())
{
    // The factory captures the shared block, not `this`, so a backend it makes does not depend on
    // the SimBus object.
    std::shared_ptr<Shared> shared = m_shared;
    YBSSetUsbBackendFactory([shared] { return std::unique_ptr<YBSUsbBackend>(new SimBackend(shared)); });
}

SimBus::~SimBus()
{
    YBSSetUsbBackendFactory(nullptr);
}

void SimBus::Plug(const std::shared_ptr<SimDevice>& device)
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    // A device that was removed stays unplugged, so plugging it in again lists it but Open answers
    // "no device"; a replug needs a new SimDevice.
    m_shared->devices.push_back(device);
}

void SimBus::Remove(const std::shared_ptr<SimDevice>& device)
{
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        m_shared->devices.erase(std::remove(m_shared->devices.begin(), m_shared->devices.end(), device),
                                m_shared->devices.end());
    }
    // Unplugged after leaving the list, so a thread woken by this no longer finds the device when
    // it lists the bus.
    device->Unplug();
}

std::unique_ptr<YBSUsbBackend> SimBus::CreateBackend()
{
    // Goes round the installed factory, but the backend counts in Contexts like any other.
    return std::unique_ptr<YBSUsbBackend>(new SimBackend(m_shared));
}

int SimBus::Contexts()
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->contexts;
}

void SimBus::FailDeviceList(int result)
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    m_shared->listResult = result;
}

std::vector<std::shared_ptr<SimDevice>> SimBus::Devices()
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->devices;
}

// The events themselves are in `events`; the pipe carries one byte for each, so that a poll on the
// monitor's descriptor wakes up.
struct FakeUdev::Shared
{
    std::mutex lock;
    std::vector<YBSUdevDevice> scan;
    std::deque<std::pair<std::string, YBSUdevDevice>> events;
    bool failCreate = false;
    int received = 0;
    int backends = 0;
    int pipe[2] = {-1, -1};
};

namespace
{
class FakeUdevBackend final : public YBSUdevBackend
{
public:
    explicit FakeUdevBackend(std::shared_ptr<FakeUdev::Shared> shared) : m_shared(std::move(shared))
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        ++m_shared->backends;
    }
    ~FakeUdevBackend() override
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        --m_shared->backends;
    }
    bool Enumerate(std::vector<YBSUdevDevice>* out) override
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        *out = m_shared->scan;
        return true;
    }
    int MonitorFd() override { return m_shared->pipe[0]; }
    bool Receive(std::string* action, YBSUdevDevice* device) override
    {
        char byte = 0;
        // Read before taking the lock: the pipe blocks when empty, and Post needs the lock to
        // queue the event that would end the wait.
        if (read(m_shared->pipe[0], &byte, 1) != 1)
            return false;
        std::lock_guard<std::mutex> hold(m_shared->lock);
        if (m_shared->events.empty())
            return false;
        *action = m_shared->events.front().first;
        *device = m_shared->events.front().second;
        m_shared->events.pop_front();
        ++m_shared->received;
        return true;
    }

private:
    std::shared_ptr<FakeUdev::Shared> m_shared;
};
} // namespace

FakeUdev::FakeUdev() : m_shared(std::make_shared<Shared>())
{
    if (pipe2(m_shared->pipe, O_CLOEXEC) != 0)
        m_shared->pipe[0] = m_shared->pipe[1] = -1;
    std::shared_ptr<Shared> shared = m_shared;
    YBSSetUdevBackendFactory([shared]() -> std::unique_ptr<YBSUdevBackend> {
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            // The inner scope frees the lock before the backend is made, as its constructor takes
            // the same non-recursive mutex.
            if (shared->failCreate)
                return nullptr;
        }
        return std::unique_ptr<YBSUdevBackend>(new FakeUdevBackend(shared));
    });
}

FakeUdev::~FakeUdev()
{
    YBSSetUdevBackendFactory(nullptr);
    // The descriptors close here even if a backend still holds the shared block, so whoever polls
    // or reads the monitor must have stopped by now.
    for (int fd : m_shared->pipe)
        if (fd >= 0)
            close(fd);
}

void FakeUdev::AddScanEntry(const YBSUdevDevice& device)
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    // Enumerate copies the list when called, so add the entries before the code under test scans.
    m_shared->scan.push_back(device);
}

void FakeUdev::Post(const std::string& action, const YBSUdevDevice& device)
{
    {
        std::lock_guard<std::mutex> hold(m_shared->lock);
        m_shared->events.emplace_back(action, device);
    }
    // Written after the event is queued; the other way round a fast reader could use up the byte,
    // find no event and leave this one without a wake-up.
    const char byte = 1;
    if (write(m_shared->pipe[1], &byte, 1) != 1)
        std::perror("FakeUdev::Post");
}

void FakeUdev::FailCreate(bool fail)
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    // Affects backends asked for from now on; those already made carry on.
    m_shared->failCreate = fail;
}

int FakeUdev::Received()
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->received;
}

int FakeUdev::Backends()
{
    std::lock_guard<std::mutex> hold(m_shared->lock);
    return m_shared->backends;
}

YBSUdevDevice FakeUdev::Device(uint8_t bus, uint8_t address, const std::string& vendor, const std::string& product)
{
    YBSUdevDevice device;
    device.node = SimNode(bus, address);
    device.hasVendor = device.hasProduct = true;
    device.vendor = vendor;
    device.product = product;
    return device;
}

std::string SimNode(uint8_t bus, uint8_t address)
{
    char text[32];
    // Bus 1, address 5 gives "/dev/bus/usb/001/005". A uint8_t has at most three digits, so the
    // text is always 20 characters and fits.
    std::snprintf(text, sizeof text, "/dev/bus/usb/%03d/%03d", bus, address);
    return text;
}
} // namespace ybstest
