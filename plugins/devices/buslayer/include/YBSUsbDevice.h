// One device of the suite opened through the USB seam, as both connection
// plug-ins take it: found by bus number and address, interface 0 claimed
// (a kernel driver detached first and given back at the end), and its
// interrupt endpoints located. Not locked: its owner serialises it.
#pragma once

#include <memory>
#include <string>

#include "YBSUsbBackend.h"

class YBSUsbDevice
{
public:
    // Takes a new context of the seam.
    YBSUsbDevice();
    ~YBSUsbDevice();
    YBSUsbDevice(const YBSUsbDevice&) = delete;
    YBSUsbDevice& operator=(const YBSUsbDevice&) = delete;

    bool HasContext() const { return m_usb != nullptr; }
    YBSUsbBackend* Usb() const { return m_usb.get(); }
    bool IsOpen() const { return m_handle != nullptr; }
    YBSUsbHandle* Handle() const { return m_handle.get(); }

    // Opens the device at bus and address (`name` only names it in the
    // log) and claims interface 0; nothing stays open on failure.
    bool Open(int bus, int address, const std::wstring& name, const void* logObject);
    // The last interrupt endpoint of each direction on interface 0,
    // alternate setting 0, with their halts cleared; false when the
    // configuration cannot be read.
    bool LocateEndpoints(const void* logObject);
    // Releases the interface, re-attaches a detached kernel driver and
    // closes the handle.
    void Release();
    // One interrupt transfer; the seam's result.
    int Transfer(uint8_t endpoint, uint8_t* data, int length, int* moved, unsigned int timeout);

    // -1 when not found.
    int rxEndpoint = -1;
    int txEndpoint = -1;
    uint32_t rxPacketSize = 0;
    uint32_t txPacketSize = 0;

private:
    bool _AquireAccess(const std::wstring& name, const void* logObject);

    std::unique_ptr<YBSUsbBackend> m_usb;
    std::unique_ptr<YBSUsbHandle> m_handle;
    bool m_detached = false;
};

// The traffic line of a transfer: the prefix, then "%02X " per byte, at
// most `limit` characters; a cut line ends with "…".
std::wstring YBSFormatTraffic(const wchar_t* prefix, const uint8_t* bytes, size_t count, size_t limit = 2047);
