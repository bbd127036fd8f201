#include "YBSHIDDeviceManager.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "YBSClock.h"
#include "YBSHardware.h"
#include "YBSUdevBackend.h"
#include "YDKGlobals.h"

namespace
{
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::mutex g_managerLock;
YDKPtr<YBSHIDDeviceManagerCommonImpl> g_manager;
} // namespace

bool YBSIsHIDProduct(const YBSUdevDevice& device)
{
    char vendor[5];
    YBSHardwareVendorText(vendor);
    return device.hasVendor && device.hasProduct && device.vendor == vendor &&
           (device.product == "0003" || device.product == "0005");
}

YDKPtr<YBSHIDDeviceManagerCommonImpl> YBSGetHIDDeviceManager()
{
    std::lock_guard<std::mutex> hold(g_managerLock);
    return g_manager;
}

void YBSSetHIDDeviceManager(YBSHIDDeviceManagerCommonImpl* manager)
{
    std::lock_guard<std::mutex> hold(g_managerLock);
    g_manager.Assign(manager);
}

YBSHIDDeviceManagerCommonImpl::YBSHIDDeviceManagerCommonImpl(YBSClock* clock)
    : m_clock(clock != nullptr ? clock : YBSGetSystemClock())
{
}

YOSBOOL YBSHIDDeviceManagerCommonImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSInterface>(this, id, out);
}

YOSBOOL YBSHIDDeviceManagerCommonImpl::AllocateDevice(std::wstring* path)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const uint32_t now = m_clock->GetTickCount();
    for (auto& entry : m_devices)
        // The time wraps with the tick count: it has come when now is not
        // before it.
        if (entry.second.available == 1 && int32_t(now - entry.second.time) >= 0)
        {
            entry.second.available = 0;
            YDK_LOG(YOS_LOG_STATUS, this, L"HID device Allocated: '%ls'", entry.first.c_str());
            *path = entry.first;
            return 1;
        }
    return 0;
}

YOSBOOL YBSHIDDeviceManagerCommonImpl::ReleaseDevice(const std::wstring& path)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_devices.find(path);
    if (found != m_devices.end())
    {
        found->second = {1, m_clock->GetTickCount() + kReleasePause};
        YDK_LOG(YOS_LOG_STATUS, this, L"HID device Released: '%ls'", path.c_str());
    }
    return 1;
}

void YBSHIDDeviceManagerCommonImpl::AddDevice(const std::wstring& path)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_devices.find(path);
    if (found != m_devices.end())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"New device '%ls' already in device list", path.c_str());
        // A stream that holds the device keeps it.
        if (found->second.available == 1)
            found->second.time = m_clock->GetTickCount();
        return;
    }
    YDK_LOG(YOS_LOG_STATUS, this, L"Adding HID device: '%ls'", path.c_str());
    m_devices[path] = {1, m_clock->GetTickCount()};
}

void YBSHIDDeviceManagerCommonImpl::RemoveDevice(const std::wstring& path)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_devices.find(path);
    if (found == m_devices.end())
        return;
    YDK_LOG(YOS_LOG_STATUS, this, L"Removing HID device: '%ls'", path.c_str());
    m_devices.erase(found);
}

bool YBSHIDDeviceManagerCommonImpl::Find(const std::wstring& path, YBSDeviceInfo* out)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = m_devices.find(path);
    if (found == m_devices.end())
        return false;
    *out = found->second;
    return true;
}

size_t YBSHIDDeviceManagerCommonImpl::Count()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_devices.size();
}

YBSHIDDeviceManagerImpl::YBSHIDDeviceManagerImpl(YBSClock* clock) : YBSHIDDeviceManagerCommonImpl(clock) {}

YBSHIDDeviceManagerImpl::~YBSHIDDeviceManagerImpl()
{
    UnInitialize();
}

YOSBOOL YBSHIDDeviceManagerImpl::Initialize()
{
    std::lock_guard<std::mutex> hold(m_threadLock);
    if (m_thread)
        return 1;
    if (!m_pipe.Open())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create pipe");
        return 0;
    }
    m_ended = false;
    m_thread.reset(new std::thread([this] {
        pthread_setname_np(pthread_self(), "USB Manager");
        Run();
    }));
    return 1;
}

YOSBOOL YBSHIDDeviceManagerImpl::UnInitialize()
{
    std::lock_guard<std::mutex> hold(m_threadLock);
    if (!m_thread)
        return 1;
    if (!m_pipe.Signal())
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to write to pipe");
    m_thread->join();
    m_thread.reset();
    m_pipe.Close();
    return 1;
}

void YBSHIDDeviceManagerImpl::_Scan(YBSUdevBackend* udev)
{
    std::vector<YBSUdevDevice> found;
    if (!udev->Enumerate(&found))
        return;
    for (const YBSUdevDevice& device : found)
        if (YBSIsHIDProduct(device) && !device.node.empty())
            AddDevice(Wide(device.node));
}

void YBSHIDDeviceManagerImpl::_OnEvent(const std::string& action, const YBSUdevDevice& device)
{
    if (action == "add")
    {
        if (!device.hasVendor || !device.hasProduct || device.node.empty())
            YDK_LOG(YOS_LOG_STATUS, this, L"Ignoring udev '%s' event without ids or node", action.c_str());
        else if (YBSIsHIDProduct(device))
            AddDevice(Wide(device.node));
    }
    else if (action == "remove" && !device.node.empty())
        RemoveDevice(Wide(device.node));
}

void YBSHIDDeviceManagerImpl::Run()
{
    const int stopFd = m_pipe.ReadFd();
    std::unique_ptr<YBSUdevBackend> udev = YBSCreateUdevBackend();
    if (!udev)
        YDK_LOG(YOS_LOG_ERROR, this, L"Can't create udev");
    else
    {
        _Scan(udev.get());
        for (;;)
        {
            std::string action;
            YBSUdevDevice device;
            const int waited = YBSWaitForUdevEvent(udev.get(), stopFd, &action, &device);
            if (waited < 0)
                YDK_LOG(YOS_LOG_ERROR, this, L"select failed: %s", std::strerror(errno));
            if (waited <= 0)
                break;
            _OnEvent(action, device);
        }
    }
    // The read end stays open until UnInitialize has written its byte: a
    // write into a pipe without a reader would raise SIGPIPE.
    udev.reset();
    m_ended = true;
}
