// A simulated capture bar on a simulated USB device: the bar speaks its byte
// protocol on one end of a socketpair, a pump hands what it sends to the
// host as 8-byte packets of the interrupt IN endpoint, and what the host
// writes to the OUT endpoint reaches the bar. Plug `Device()` into a bus;
// removing it from the bus is pulling the cable.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "YBSSimBar.h"
#include "YBSSimBus.h"

namespace ybstest
{
class SimBarDevice
{
public:
    SimBarDevice(uint8_t bus, uint8_t address, const SimBarConfig& config = SimBarConfig());
    ~SimBarDevice();
    SimBarDevice(const SimBarDevice&) = delete;
    SimBarDevice& operator=(const SimBarDevice&) = delete;

    const std::shared_ptr<SimDevice>& Device() const { return m_device; }
    SimBar& Bar() { return *m_bar; }

    static constexpr uint8_t kIn = 0x81;
    static constexpr uint8_t kOut = 0x02;
    static constexpr uint16_t kPacketSize = 8;

private:
    void _Pump();

    std::shared_ptr<SimDevice> m_device;
    int m_near = -1;
    int m_wake[2] = {-1, -1};
    std::unique_ptr<SimBar> m_bar;
    std::thread m_pump;
};
} // namespace ybstest
