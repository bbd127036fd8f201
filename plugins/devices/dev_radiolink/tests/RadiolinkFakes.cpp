#include "RadiolinkFakes.h"

#include "YOSThread.h"

namespace ybstest
{
uint32_t ManualClock::GetTickCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_now;
}

bool ManualClock::Wait(YOSThreadEvent* event, uint32_t milliseconds)
{
    uint32_t start;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        start = m_now;
        m_waiting = true;
        ++m_generation;
        m_waitStart = start;
        m_waitLength = milliseconds;
        m_waits.push_back(milliseconds);
    }
    m_changed.notify_all();
    bool set = false;
    for (;;)
    {
        // Short real slices: the event is a core object the clock cannot
        // wait on together with its own condition.
        if (event->Wait(2))
        {
            set = true;
            break;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_polls;
        if (m_now - start >= milliseconds)
            break;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_waiting = false;
    }
    m_changed.notify_all();
    return set;
}

bool ManualClock::Waiting()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waiting;
}

uint64_t ManualClock::Polls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_polls;
}

void ManualClock::Advance(uint32_t milliseconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_now += milliseconds;
}

bool ManualClock::WaitForWaiter(uint32_t* milliseconds, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_changed.wait_for(guard, deadline, [&] { return m_waiting; }))
        return false;
    if (milliseconds != nullptr)
        *milliseconds = m_waitLength;
    return true;
}

bool ManualClock::WaitForWaits(size_t count, std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, deadline, [&] { return m_waits.size() >= count && m_waiting; });
}

bool ManualClock::ExpireWait(uint32_t* milliseconds)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_waiting; }))
        return false;
    const uint64_t generation = m_generation;
    if (milliseconds != nullptr)
        *milliseconds = m_waitLength;
    if (m_now - m_waitStart < m_waitLength)
        m_now = m_waitStart + m_waitLength;
    return m_changed.wait_for(guard, std::chrono::seconds(20),
                              [&] { return !m_waiting || m_generation != generation; });
}

std::vector<uint32_t> ManualClock::Waits()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waits;
}

YBSDeviceData* FakeHubProtocol::AddDevice(uint16_t address)
{
    YDKPtr<YBSDeviceData> record;
    record.Attach(new YBSDeviceData(0x01050000u + address, address, m_clock));
    record->SetAddress(address);
    std::lock_guard<std::mutex> guard(m_lock);
    m_devices[address] = record;
    return record.Get();
}

YBSDeviceData* FakeHubProtocol::Device(uint16_t address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_devices.find(address);
    return found == m_devices.end() ? nullptr : found->second.Get();
}

std::vector<uint16_t> FakeHubProtocol::Disconnected()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_disconnected;
}

bool FakeHubProtocol::GetTimeouts(uint16_t address, uint32_t* poll, uint32_t* wake, uint32_t* response)
{
    YBSDeviceData* record = Device(address);
    if (record == nullptr)
        return false;
    record->GetTimeouts(poll, wake, response);
    return true;
}

bool FakeHubProtocol::IsAddressKnown(uint16_t address)
{
    return Device(address) != nullptr;
}

bool FakeHubProtocol::SetDisconnect(uint16_t address)
{
    YBSDeviceData* record = Device(address);
    if (record == nullptr)
        return false;
    record->SetDisconnect();
    std::lock_guard<std::mutex> guard(m_lock);
    m_disconnected.push_back(address);
    return true;
}

bool FakeHubProtocol::IsFrameAccepted(const YBSMessage& frame)
{
    YBSDeviceData* record = Device(frame.GetSource());
    return record == nullptr || record->IsMessageValid(frame.GetData());
}
} // namespace ybstest
