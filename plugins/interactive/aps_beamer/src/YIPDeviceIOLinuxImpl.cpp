#include <chrono>
#include <climits>
#include <cwchar>
#include <vector>

#include "YDKGlobals.h"
#include "YIPDeviceIOImpl.h"

namespace
{
constexpr uint32_t kIOModeRead = 1;
constexpr uint32_t kIOModeWrite = 2;
} // namespace

YIPDeviceIOImpl::YIPDeviceIOImpl(uint16_t, uint16_t, int32_t interfaceNumber)
    : YBSDeviceStream(YIP_TRANSFER_TIMEOUT), m_usb(YBSCreateUsbBackend()),
      m_interface(interfaceNumber == -1 ? 0 : interfaceNumber)
{
}

YIPDeviceIOImpl::~YIPDeviceIOImpl()
{
    if (IsOpen())
        Close();
}

uint32_t YIPDeviceIOImpl::ReceivePacketSize()
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    return m_rxPacketSize;
}

uint32_t YIPDeviceIOImpl::TransmitPacketSize()
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    return m_txPacketSize;
}

YOSBOOL YIPDeviceIOImpl::Open(const wchar_t* name, uint32_t mode)
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    if (m_open)
        return _Fail(YOS_IO_ERROR_ALREADY_OPEN);
    if (name == nullptr || !FindDevice(name))
        return _Fail(YOS_IO_ERROR_OPEN);
    if (!LocateEndpoints(mode))
    {
        _ReleaseDevice();
        return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
    }
    m_name = name;
    m_open = true;
    m_mode = mode;
    _Succeed();
    return 1;
}

bool YIPDeviceIOImpl::FindDevice(const wchar_t* path)
{
    if (m_handle)
        return true;
    int bus = -1, address = -1;
    if (m_usb && std::swscanf(path, L"/dev/bus/usb/%03d/%03d", &bus, &address) == 2)
    {
        std::vector<YBSUsbDeviceInfo> list;
        if (m_usb->GetDeviceList(&list) <= 0)
            YDK_LOG(YOS_LOG_ERROR, this, L"Unable to get device list");
        for (const YBSUsbDeviceInfo& device : list)
            if (device.bus == bus && device.address == address)
            {
                if (m_usb->Open(device.bus, device.address, &m_handle) != YBS_USB_SUCCESS)
                    YDK_LOG(YOS_LOG_ERROR, this, L"Error opening device '%ls'", path);
                break;
            }
    }
    if (!m_handle)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"open device '%ls' failed", path);
        return false;
    }
    if (AquireAccess(path))
        return true;
    m_handle.reset();
    return false;
}

bool YIPDeviceIOImpl::AquireAccess(const wchar_t* path)
{
    YBSUsbHandle* handle = m_handle.get();
    m_detached = false;
    if (m_usb->KernelDriverActive(handle, m_interface) == 1)
    {
        m_detached = true;
        if (m_usb->DetachKernelDriver(handle, m_interface) != YBS_USB_SUCCESS)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Failed to detach kernel driver for device '%ls'", path);
            m_detached = false;
            return false;
        }
    }
    int current = -1;
    bool ok = true;
    if (m_usb->GetConfiguration(handle, &current) != YBS_USB_SUCCESS)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to get configuration for device '%ls'\n", path);
        ok = false;
    }
    else if (current != m_configuration && m_usb->SetConfiguration(handle, m_configuration) != YBS_USB_SUCCESS)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to set configuration %d for device '%ls'", m_configuration, path);
        ok = false;
    }
    else if (m_usb->ClaimInterface(handle, m_interface) != YBS_USB_SUCCESS)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to claim interface %d for device '%ls'", int(m_interface), path);
        ok = false;
    }
    if (ok)
        return true;
    if (m_detached)
        m_usb->AttachKernelDriver(handle, m_interface);
    m_detached = false;
    return false;
}

bool YIPDeviceIOImpl::LocateEndpoints(uint32_t mode)
{
    m_rxEndpoint = m_txEndpoint = -1;
    m_rxPacketSize = m_txPacketSize = 0;
    std::vector<YBSUsbEndpoint> endpoints;
    if (m_usb->GetActiveConfigEndpoints(m_handle.get(), m_interface, 0, &endpoints) != YBS_USB_SUCCESS)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to retrieve active config descriptor");
        return false;
    }
    for (const YBSUsbEndpoint& endpoint : endpoints)
    {
        if ((endpoint.attributes & YBS_USB_TRANSFER_TYPE_MASK) != YBS_USB_TRANSFER_TYPE_INTERRUPT)
            continue;
        if (endpoint.address & YBS_USB_ENDPOINT_IN)
        {
            m_rxEndpoint = endpoint.address;
            m_rxPacketSize = endpoint.maxPacketSize;
        }
        else
        {
            m_txEndpoint = endpoint.address;
            m_txPacketSize = endpoint.maxPacketSize;
        }
    }
    if (m_txEndpoint >= 0 && m_usb->ClearHalt(m_handle.get(), uint8_t(m_txEndpoint)) != YBS_USB_SUCCESS)
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to clear halt on Tx Endpoint");
    if (m_rxEndpoint >= 0 && m_usb->ClearHalt(m_handle.get(), uint8_t(m_rxEndpoint)) != YBS_USB_SUCCESS)
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to clear halt on Rx Endpoint");
    // A packet size of 0 could never carry a whole packet.
    if (((mode & kIOModeRead) != 0 && (m_rxEndpoint < 0 || m_rxPacketSize == 0)) ||
        ((mode & kIOModeWrite) != 0 && (m_txEndpoint < 0 || m_txPacketSize == 0)))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to find required endpoints");
        return false;
    }
    return true;
}

void YIPDeviceIOImpl::_ReleaseDevice()
{
    if (!m_handle)
        return;
    m_usb->ReleaseInterface(m_handle.get(), m_interface);
    if (m_detached)
        m_usb->AttachKernelDriver(m_handle.get(), m_interface);
    m_detached = false;
    m_handle.reset();
    m_rxEndpoint = m_txEndpoint = -1;
}

YOSBOOL YIPDeviceIOImpl::Close()
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    if (!m_open)
        return _Fail(YOS_IO_ERROR_NOT_OPEN);
    // New transfers wait for the lock and then find the stream closed; those
    // in flight end within their slice.
    {
        std::unique_lock<std::mutex> flight(m_flightLock);
        m_stopping = true;
        m_flightDone.wait(flight, [this] { return m_inFlight == 0; });
    }
    _ReleaseDevice();
    m_open = false;
    m_stopping = false;
    return 1;
}

bool YIPDeviceIOImpl::_BeginTransfer()
{
    std::lock_guard<std::mutex> flight(m_flightLock);
    if (m_stopping)
        return false;
    ++m_inFlight;
    return true;
}

void YIPDeviceIOImpl::_EndTransfer()
{
    std::lock_guard<std::mutex> flight(m_flightLock);
    if (--m_inFlight == 0)
        m_flightDone.notify_all();
}

int YIPDeviceIOImpl::_Transfer(uint8_t endpoint, uint8_t* data, int length, int* moved, int32_t timeout)
{
    typedef std::chrono::steady_clock Clock;
    // The clock is read only once a slice has passed empty.
    Clock::time_point end;
    bool started = false;
    for (;;)
    {
        unsigned int slice = YIP_TRANSFER_SLICE;
        if (timeout > 0 && started)
        {
            // Rounded up: the whole time-out is waited, never a part of a
            // millisecond less.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return YBS_USB_ERROR_TIMEOUT;
            slice = unsigned(std::min<long long>(left, YIP_TRANSFER_SLICE));
        }
        else if (timeout > 0)
            slice = unsigned(std::min<int32_t>(timeout, int32_t(YIP_TRANSFER_SLICE)));
        const int result = m_usb->InterruptTransfer(m_handle.get(), endpoint, data, length, moved, slice);
        if (result != YBS_USB_ERROR_TIMEOUT || *moved > 0 || m_stopping)
            return result;
        if (timeout > 0 && !started)
        {
            started = true;
            end = Clock::now() + std::chrono::milliseconds(timeout - int32_t(slice));
        }
    }
}

YOSBOOL YIPDeviceIOImpl::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    int failure = YBS_USB_SUCCESS;
    const YOSBOOL done = _Move(true, static_cast<uint8_t*>(buffer), elementSize, count, countRead, &failure);
    if (failure != YBS_USB_SUCCESS)
        YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(failure));
    return done;
}

YOSBOOL YIPDeviceIOImpl::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    int failure = YBS_USB_SUCCESS;
    // The seam does not write into an OUT transfer's buffer.
    const YOSBOOL done =
        _Move(false, static_cast<uint8_t*>(const_cast<void*>(data)), elementSize, count, countWritten, &failure);
    if (failure != YBS_USB_SUCCESS)
        YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(failure));
    return done;
}

YOSBOOL YIPDeviceIOImpl::_Move(bool in, uint8_t* bytes, uint32_t elementSize, uint32_t count, uint32_t* countMoved,
                               int* failure)
{
    if (countMoved != nullptr)
        *countMoved = 0;
    uint8_t endpoint = 0;
    int length = 0;
    int32_t timeout = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(m_main);
        if (!m_open)
            return _Fail(YOS_IO_ERROR_NOT_OPEN);
        if ((m_mode & (in ? kIOModeRead : kIOModeWrite)) == 0)
            return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
        // A read is any number of whole packets; a write's element is one.
        const uint64_t total = uint64_t(elementSize) * count;
        const bool whole = in ? m_rxPacketSize != 0 && total % m_rxPacketSize == 0 : elementSize == m_txPacketSize;
        if (!whole || total > uint64_t(INT_MAX))
            return _Fail(YOS_IO_ERROR_OPEN);
        if (bytes == nullptr)
            return _Fail(YBS_IO_ERROR_TRANSFER);
        if (!_BeginTransfer())
            return _Fail(YOS_IO_ERROR_NOT_OPEN);
        endpoint = uint8_t(in ? m_rxEndpoint : m_txEndpoint);
        length = int(total);
        timeout = m_timeout;
    }
    int moved = 0;
    const int result = _Transfer(endpoint, bytes, length, &moved, timeout);
    const bool stopped = m_stopping;
    _EndTransfer();
    // What moved before a time-out is kept: nothing read or sent is lost.
    if (moved > 0 && (result == YBS_USB_SUCCESS || result == YBS_USB_ERROR_TIMEOUT))
    {
        if (countMoved != nullptr)
            *countMoved = uint32_t(moved) / elementSize;
        _Succeed();
        return 1;
    }
    if (stopped)
        return _Fail(YOS_IO_ERROR_NOT_OPEN);
    // A read's time-out is the quiet answer of an idle projector.
    if (result == YBS_USB_ERROR_TIMEOUT && in)
        return _Fail(YBS_IO_ERROR_TIMEOUT);
    if (result == YBS_USB_ERROR_TIMEOUT || result == YBS_USB_ERROR_NO_DEVICE || result == YBS_USB_ERROR_PIPE)
    {
        *failure = result;
        return _Fail(result == YBS_USB_ERROR_TIMEOUT ? YBS_IO_ERROR_TIMEOUT : YBS_IO_ERROR_PIPE);
    }
    return _Fail(YBS_IO_ERROR_TRANSFER);
}
