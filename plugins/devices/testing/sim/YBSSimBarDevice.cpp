#include "YBSSimBarDevice.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>


#include "YBSHardware.h"
#include "YBSSocketConnection.h"

namespace ybstest
{
SimBarDevice::SimBarDevice(uint8_t bus, uint8_t address, const SimBarConfig& config)
    : m_device(SimDevice::Interrupt(bus, address, YBS_PRODUCT_USB_CAPTURE, kPacketSize))
{
    SocketPair pair;
    m_near = pair.TakeHost();
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    const int near = m_near;
    // Under the device's lock: a send to the socket never waits long, and
    // the bar reads on a thread of its own.
    m_device->OnWrite(kOut, [near](const uint8_t* data, size_t length) {
        if (::send(near, data, length, MSG_NOSIGNAL) < 0)
        {
        }
    });
    m_bar = std::make_unique<SimBar>(pair.TakeFar(), config);
    m_pump = std::thread([this] { _Pump(); });
}

SimBarDevice::~SimBarDevice()
{
    m_device->OnWrite(kOut, nullptr);
    if (m_wake[1] >= 0 && ::write(m_wake[1], "x", 1) < 0)
    {
    }
    m_pump.join();
    m_bar.reset();
    for (int fd : {m_wake[0], m_wake[1], m_near})
        if (fd >= 0)
            ::close(fd);
}

void SimBarDevice::_Pump()
{
    uint8_t bytes[4096];
    for (;;)
    {
        pollfd fds[2] = {{m_near, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents != 0)
            return;
        const ssize_t got = ::recv(m_near, bytes, sizeof(bytes), MSG_DONTWAIT);
        if (got == 0)
            return;
        if (got < 0)
            continue;
        // The bar's interrupt endpoint carries at most one packet size a transfer.
        m_device->SendPackets(kIn, bytes, size_t(got), kPacketSize);
    }
}
} // namespace ybstest
