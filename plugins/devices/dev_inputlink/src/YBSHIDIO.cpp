#include "YBSHIDIO.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwchar>

#include "YBSHIDDeviceManager.h"
#include "YBSUsbBackend.h"
#include "YDKGlobals.h"

namespace
{
constexpr uint16_t kReportDescriptorRequestLength = 64;
constexpr unsigned int kReportDescriptorTimeout = 10;
std::atomic<uint32_t> g_slice{YBS_HID_TRANSFER_SLICE};
} // namespace

void YBSSetHIDTransferSlice(uint32_t milliseconds)
{
    g_slice = milliseconds != 0 ? std::min(milliseconds, YBS_HID_TRANSFER_SLICE) : YBS_HID_TRANSFER_SLICE;
}

uint32_t YBSHIDIOCommonImpl::InputReportLength()
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    return m_inputLength;
}

uint32_t YBSHIDIOCommonImpl::OutputReportLength()
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    return m_outputLength;
}

YBSHIDIOImpl::YBSHIDIOImpl() = default;

YBSHIDIOImpl::~YBSHIDIOImpl()
{
    if (IsOpen())
        Close();
}

YOSBOOL YBSHIDIOImpl::Open(const wchar_t*, uint32_t mode)
{
    std::lock_guard<std::recursive_mutex> hold(m_main);
    if (m_open)
        return _Fail(YOS_IO_ERROR_ALREADY_OPEN);
    YDKPtr<YBSHIDDeviceManagerCommonImpl> devices = YBSGetHIDDeviceManager();
    std::wstring path;
    if (devices.IsNull() || !devices->AllocateDevice(&path))
        return _Fail(YOS_IO_ERROR_NOT_FOUND);
    // A device that does not open goes back to the list, so that it is not
    // lost until it is plugged in again.
    if (!_FindDevice(path))
    {
        devices->ReleaseDevice(path);
        return _Fail(YOS_IO_ERROR_OPEN);
    }
    if (!_LocateEndpoints(mode))
    {
        m_device.Release();
        devices->ReleaseDevice(path);
        return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
    }
    if (mode & YOS_IO_READ)
        m_readBuffer.assign(m_inputLength + 12, 0);
    m_readOffset = m_readCount = 0;
    m_aborted = false;
    m_name = path;
    m_open = true;
    m_mode = mode;
    return 1;
}

bool YBSHIDIOImpl::_FindDevice(const std::wstring& path)
{
    int bus = -1, address = -1;
    if (std::swscanf(path.c_str(), L"/dev/bus/usb/%d/%d", &bus, &address) != 2)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"open device '%ls' failed", path.c_str());
        return false;
    }
    return m_device.Open(bus, address, path, this);
}

bool YBSHIDIOImpl::_LocateEndpoints(uint32_t mode)
{
    if (!m_device.LocateEndpoints(this))
        return false;
    uint8_t descriptor[kReportDescriptorRequestLength] = {};
    const int received = m_device.Usb()->ControlTransfer(m_device.Handle(), 0x81, 6, 0x2200, 0, descriptor,
                                                         kReportDescriptorRequestLength, kReportDescriptorTimeout);
    const YBS_HID_REPORT_LENGTHS lengths = YBSChooseReportLengths(received > 0 ? descriptor : nullptr, received,
                                                                  m_device.rxPacketSize, m_device.txPacketSize);
    m_inputLength = lengths.input;
    m_outputLength = lengths.output;
    if (((mode & YOS_IO_READ) && (m_device.rxEndpoint < 0 || m_inputLength == 0)) ||
        ((mode & YOS_IO_WRITE) && m_device.txEndpoint < 0))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Unable to find required endpoints");
        return false;
    }
    return true;
}

YOSBOOL YBSHIDIOImpl::Close()
{
    // A transfer under way ends within one slice; its locks come first, as
    // Read and Write take them before the main lock.
    m_aborted = true;
    std::lock_guard<std::recursive_mutex> reading(m_readLock);
    std::lock_guard<std::recursive_mutex> writing(m_writeLock);
    std::lock_guard<std::recursive_mutex> hold(m_main);
    if (!m_open)
        return _Fail(YOS_IO_ERROR_NOT_OPEN);
    m_device.Release();
    YDKPtr<YBSHIDDeviceManagerCommonImpl> devices = YBSGetHIDDeviceManager();
    if (!devices.IsNull())
        devices->ReleaseDevice(m_name);
    m_open = false;
    m_readBuffer.clear();
    m_readOffset = m_readCount = 0;
    return 1;
}

int YBSHIDIOImpl::_Transfer(uint8_t endpoint, uint8_t* data, int length, int* moved)
{
    int32_t timeout;
    GetTimeout(&timeout);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout > 0 ? timeout : 0);
    for (;;)
    {
        if (m_aborted)
            return YBS_USB_ERROR_IO;
        // A time-out set while the transfer waits counts from then on.
        int32_t now = timeout;
        GetTimeout(&now);
        if (now != timeout)
        {
            timeout = now;
            end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout > 0 ? timeout : 0);
        }
        unsigned int slice = g_slice.load();
        if (timeout > 0)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return YBS_USB_ERROR_TIMEOUT;
            slice = unsigned(std::min<long long>(left, slice));
        }
        const int result = m_device.Transfer(endpoint, data, length, moved, slice);
        if (result == YBS_USB_ERROR_TIMEOUT && *moved > 0)
            return YBS_USB_SUCCESS;
        if (result != YBS_USB_ERROR_TIMEOUT)
            return result;
    }
}

YOSBOOL YBSHIDIOImpl::Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead)
{
    if (countRead != nullptr)
        *countRead = 0;
    std::lock_guard<std::recursive_mutex> reading(m_readLock);
    uint32_t inputLength;
    {
        std::lock_guard<std::recursive_mutex> hold(m_main);
        if (!m_open)
            return _Fail(YOS_IO_ERROR_NOT_OPEN);
        if (!(m_mode & YOS_IO_READ))
            return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
        if (buffer == nullptr || elementSize == 0)
            return _Fail(YOS_IO_ERROR_FAILED);
        inputLength = m_inputLength;
    }
    uint64_t wanted = uint64_t(elementSize) * count;
    if (wanted > inputLength)
        wanted = inputLength - inputLength % elementSize;
    if (m_readCount < elementSize)
    {
        int moved = 0;
        const int result = _Transfer(uint8_t(m_device.rxEndpoint), m_readBuffer.data(), int(inputLength), &moved);
        if (result == YBS_USB_ERROR_TIMEOUT)
            return _Fail(YBS_IO_ERROR_TIMEOUT);
        if (result == YBS_USB_ERROR_NO_DEVICE || result == YBS_USB_ERROR_PIPE)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(result));
            return _Fail(4);
        }
        if (result != YBS_USB_SUCCESS || moved <= 0)
            return _Fail(YOS_IO_ERROR_FAILED);
        _Succeed();
        m_readOffset = 0;
        m_readCount = uint32_t(moved);
    }
    const uint32_t take = uint32_t(std::min<uint64_t>(wanted, m_readCount / elementSize * elementSize));
    std::memcpy(buffer, m_readBuffer.data() + m_readOffset, take);
    m_readOffset += take;
    m_readCount -= take;
    if (countRead != nullptr)
        *countRead = take / elementSize;
    return 1;
}

YOSBOOL YBSHIDIOImpl::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    if (countWritten != nullptr)
        *countWritten = 0;
    std::lock_guard<std::recursive_mutex> writing(m_writeLock);
    {
        std::lock_guard<std::recursive_mutex> hold(m_main);
        if (!m_open)
            return _Fail(YOS_IO_ERROR_NOT_OPEN);
        if (!(m_mode & YOS_IO_WRITE))
            return _Fail(YOS_IO_ERROR_NOT_ALLOWED);
        if (data == nullptr || elementSize == 0)
            return _Fail(YOS_IO_ERROR_FAILED);
    }
    std::vector<uint8_t> report(static_cast<const uint8_t*>(data),
                                static_cast<const uint8_t*>(data) + size_t(elementSize) * count);
    int moved = 0;
    const int result = _Transfer(uint8_t(m_device.txEndpoint), report.data(), int(report.size()), &moved);
    if (result == YBS_USB_ERROR_TIMEOUT)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(result));
        return _Fail(YBS_IO_ERROR_TIMEOUT);
    }
    if (result == YBS_USB_ERROR_NO_DEVICE)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(result));
        return _Fail(4);
    }
    if (result == YBS_USB_ERROR_PIPE)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Error: %ls", YBSUsbErrorName(result));
        return 0;
    }
    if (result != YBS_USB_SUCCESS || moved <= 0)
        return _Fail(YOS_IO_ERROR_FAILED);
    _Succeed();
    if (countWritten != nullptr)
        *countWritten = uint32_t(moved) / elementSize;
    return 1;
}

YBSHIDBufferedIOImpl::YBSHIDBufferedIOImpl(YBSHIDIOImpl* inner) : m_inner(inner) {}

YBSHIDBufferedIOImpl::~YBSHIDBufferedIOImpl()
{
    Close();
}

YOSBOOL YBSHIDBufferedIOImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSDeviceIO, YOSIO>(this, id, out);
}

YOSBOOL YBSHIDBufferedIOImpl::Open(const wchar_t* name, uint32_t mode)
{
    std::lock_guard<std::mutex> threadHold(m_threadLock);
    if (m_thread || !m_inner->Open(name, mode))
        return 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ring.Clear();
        m_running = true;
        m_lastError = 0;
    }
    m_thread.reset(new std::thread([this] {
        // The system keeps 15 characters of a thread's name; a longer one is
        // refused and the thread stays unnamed.
        pthread_setname_np(pthread_self(), "HID Read");
        _Run();
    }));
    return 1;
}

void YBSHIDBufferedIOImpl::_Run()
{
    for (;;)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!m_running)
                break;
        }
        uint32_t got = 0;
        // Only this thread moves the write index, and Read never copies the
        // write slot: it is filled without the lock.
        const bool ok = m_inner->Read(m_ring.WriteSlot(), 1, YBS_HID_SLOT_SIZE, &got) != 0;
        std::lock_guard<std::mutex> hold(m_lock);
        if (ok)
        {
            if (m_ring.Commit(got))
            {
                ++m_overruns;
                YDK_LOG(YOS_LOG_TRACE, this, L"Buffer overrun... count %d", int(m_overruns));
            }
        }
        else
        {
            m_lastError = YBSHIDIOImpl::CallError();
            if (m_lastError != YBS_IO_ERROR_TIMEOUT)
                m_running = false;
        }
        m_data.notify_all();
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_data.notify_all();
}

YOSBOOL YBSHIDBufferedIOImpl::Read(void* buffer, uint32_t, uint32_t length, uint32_t* countRead)
{
    if (countRead != nullptr)
        *countRead = 0;
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_ring.Empty())
        m_data.wait_for(hold, std::chrono::milliseconds(kReadWait), [&] { return !m_ring.Empty() || !m_running; });
    if (m_ring.Empty())
    {
        m_lastError = m_running ? YBS_IO_ERROR_TIMEOUT : YBS_IO_ERROR_TRANSFER;
        return 0;
    }
    if (buffer == nullptr)
    {
        m_lastError = YOS_IO_ERROR_FAILED;
        return 0;
    }
    const uint32_t copied = m_ring.Take(buffer, length);
    if (countRead != nullptr)
        *countRead = copied;
    return 1;
}

uint32_t YBSHIDBufferedIOImpl::GetReadyBytes()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_ring.Bytes();
}

YOSBOOL YBSHIDBufferedIOImpl::Close()
{
    std::unique_ptr<std::thread> thread;
    {
        std::lock_guard<std::mutex> threadHold(m_threadLock);
        thread = std::move(m_thread);
    }
    if (!thread)
        return 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_running = false;
        m_data.notify_all();
    }
    // The reader leaves its transfer within one slice; only then does the
    // device go.
    m_inner->Abort();
    thread->join();
    if (!m_inner->Close())
        YDK_LOG(YOS_LOG_ERROR, this, L"YOSIO failed to close properly");
    return 1;
}

YOSBOOL YBSHIDBufferedIOImpl::IsOpen()
{
    std::lock_guard<std::mutex> threadHold(m_threadLock);
    return m_thread != nullptr;
}

uint32_t YBSHIDBufferedIOImpl::GetLastError()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lastError;
}

uint32_t YBSHIDBufferedIOImpl::Overruns()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_overruns;
}
