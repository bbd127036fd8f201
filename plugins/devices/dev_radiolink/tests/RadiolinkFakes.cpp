/*
 * Keeps real device records in a map under one mutex and answers the message processor from them.
 * Each query looks the record up by address; for an address without one, time-outs and disconnects
 * fail, while its frames are accepted.
 */
#include "RadiolinkFakes.h"

#include "YOSThread.h"

namespace ybstest
{
YBSDeviceData* FakeHubProtocol::AddDevice(uint16_t address)
{
    YDKPtr<YBSDeviceData> record;
    record.Attach(new YBSDeviceData(0x01050000u + address, address, m_clock));
    record->SetAddress(address);
    std::lock_guard<std::mutex> guard(m_lock);
    // The map owns the record and the caller gets a borrowed pointer. Adding the same address
    // again replaces the record, so earlier pointers must not be used afterwards.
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
    // Device() took and released m_lock itself; the mutex is not recursive, so it may be locked
    // only after that call.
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
