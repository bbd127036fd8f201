#include "YBSUsbDevice.h"

#include <cwchar>
#include <vector>

#include "YDKGlobals.h"

namespace
{
constexpr int kInterface = 0;
}

YBSUsbDevice::YBSUsbDevice() : m_usb(YBSCreateUsbBackend()) {}

YBSUsbDevice::~YBSUsbDevice()
{
    Release();
}

bool YBSUsbDevice::Open(int bus, int address, const std::wstring& name, const void* logObject)
{
    if (m_handle)
        return true;
    if (!m_usb)
        return false;
    std::vector<YBSUsbDeviceInfo> list;
    if (m_usb->GetDeviceList(&list) <= 0)
        YDK_LOG(YOS_LOG_ERROR, logObject, L"Unable to get device list");
    for (const YBSUsbDeviceInfo& device : list)
        if (device.bus == bus && device.address == address)
        {
            if (m_usb->Open(device.bus, device.address, &m_handle) != YBS_USB_SUCCESS)
                YDK_LOG(YOS_LOG_ERROR, logObject, L"Error opening device '%ls'", name.c_str());
            break;
        }
    if (!m_handle)
    {
        YDK_LOG(YOS_LOG_ERROR, logObject, L"open device '%ls' failed", name.c_str());
        return false;
    }
    if (_AquireAccess(name, logObject))
        return true;
    m_handle.reset();
    return false;
}

bool YBSUsbDevice::_AquireAccess(const std::wstring& name, const void* logObject)
{
    m_detached = false;
    if (m_usb->KernelDriverActive(m_handle.get(), kInterface) == 1)
    {
        m_detached = true;
        if (m_usb->DetachKernelDriver(m_handle.get(), kInterface) != YBS_USB_SUCCESS)
        {
            YDK_LOG(YOS_LOG_ERROR, logObject, L"Failed to detach kernel driver for device '%ls'", name.c_str());
            m_detached = false;
            return false;
        }
    }
    if (m_usb->SetConfiguration(m_handle.get(), 1) != YBS_USB_SUCCESS)
        YDK_LOG(YOS_LOG_ERROR, logObject, L"Failed to set configuration for device '%ls'", name.c_str());
    else if (m_usb->ClaimInterface(m_handle.get(), kInterface) != YBS_USB_SUCCESS)
        YDK_LOG(YOS_LOG_ERROR, logObject, L"Unable to claim interface for device '%ls'", name.c_str());
    else
        return true;
    if (m_detached)
        m_usb->AttachKernelDriver(m_handle.get(), kInterface);
    m_detached = false;
    return false;
}

bool YBSUsbDevice::LocateEndpoints(const void* logObject)
{
    rxEndpoint = txEndpoint = -1;
    rxPacketSize = txPacketSize = 0;
    std::vector<YBSUsbEndpoint> endpoints;
    if (!m_handle || m_usb->GetActiveConfigEndpoints(m_handle.get(), kInterface, 0, &endpoints) != YBS_USB_SUCCESS)
    {
        YDK_LOG(YOS_LOG_ERROR, logObject, L"Unable to retrieve active config descriptor");
        return false;
    }
    for (const YBSUsbEndpoint& endpoint : endpoints)
    {
        if ((endpoint.attributes & YBS_USB_TRANSFER_TYPE_MASK) != YBS_USB_TRANSFER_TYPE_INTERRUPT)
            continue;
        if (endpoint.address & YBS_USB_ENDPOINT_IN)
        {
            rxEndpoint = endpoint.address;
            rxPacketSize = endpoint.maxPacketSize;
        }
        else
        {
            txEndpoint = endpoint.address;
            txPacketSize = endpoint.maxPacketSize;
        }
    }
    if (txEndpoint >= 0 && m_usb->ClearHalt(m_handle.get(), uint8_t(txEndpoint)) != YBS_USB_SUCCESS)
        YDK_LOG(YOS_LOG_ERROR, logObject, L"Failed to clear halt on Tx Endpoint");
    if (rxEndpoint >= 0 && m_usb->ClearHalt(m_handle.get(), uint8_t(rxEndpoint)) != YBS_USB_SUCCESS)
        YDK_LOG(YOS_LOG_ERROR, logObject, L"Failed to clear halt on Rx Endpoint");
    return true;
}

void YBSUsbDevice::Release()
{
    if (!m_handle)
        return;
    m_usb->ReleaseInterface(m_handle.get(), kInterface);
    if (m_detached)
        m_usb->AttachKernelDriver(m_handle.get(), kInterface);
    m_detached = false;
    m_handle.reset();
    rxEndpoint = txEndpoint = -1;
}

int YBSUsbDevice::Transfer(uint8_t endpoint, uint8_t* data, int length, int* moved, unsigned int timeout)
{
    *moved = 0;
    if (!m_handle)
        return YBS_USB_ERROR_NO_DEVICE;
    return m_usb->InterruptTransfer(m_handle.get(), endpoint, data, length, moved, timeout);
}

std::wstring YBSFormatTraffic(const wchar_t* prefix, const uint8_t* bytes, size_t count, size_t limit)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring line(prefix);
    for (size_t i = 0; i < count; ++i)
    {
        // Room for this byte and, should more follow, the cut mark.
        const size_t need = line.size() + 3 + (i + 1 < count ? 1 : 0);
        if (need > limit)
        {
            line += L"\u2026";
            break;
        }
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 0xF];
        line += L' ';
    }
    return line;
}
