/*
 * Runs the hot-plug thread on udev. Start opens the stop pipe before it makes the thread; Run
 * scans the devices present, then passes "add" and "remove" events to DeviceArrived and
 * DeviceRemoved. Stop signals the pipe, stops the thread and only then closes the pipe Run waits
 * on. Start and Stop exclude each other through m_threadLock, which Run does not take, so the
 * thread can finish while Stop holds it.
 */
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "YBSUdevBackend.h"
#include "YDKGlobals.h"
#include "YIPDeviceMonitorImpl.h"

namespace
{
constexpr int32_t kMonitorThreadPriority = 3;
} // namespace

YIPDeviceMonitorImpl::~YIPDeviceMonitorImpl()
{
    Stop();
}

YOSBOOL YIPDeviceMonitorImpl::Start()
{
    std::lock_guard<std::mutex> hold(m_threadLock);
    if (!m_thread.IsNull())
        return 1;
    if (!m_pipe.Open())
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create pipe");
        return 0;
    }
    // A failure at any of these steps drops both thread and pipe, so a later Start begins afresh.
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(this, L"YIP Manager", kMonitorThreadPriority, 0, &m_thread) || m_thread.IsNull() ||
        !m_thread->Start())
    {
        m_thread.Release();
        m_pipe.Close();
        return 0;
    }
    return 1;
}

YOSBOOL YIPDeviceMonitorImpl::Stop()
{
    std::lock_guard<std::mutex> hold(m_threadLock);
    if (m_thread.IsNull())
        return 1;
    if (!m_pipe.Signal())
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to write to pipe");
    m_thread->Stop();
    m_thread.Release();
    m_pipe.Close();
    return 1;
}

void YIPDeviceMonitorImpl::UpdateDeviceList(YBSUdevBackend* udev)
{
    std::vector<YBSUdevDevice> found;
    if (!udev->Enumerate(&found))
        return;
    for (const YBSUdevDevice& device : found)
        DeviceArrived(device);
}

void YIPDeviceMonitorImpl::Run()
{
    const int stopFd = m_pipe.ReadFd();
    // The monitor listens from before the scan: a device plugged in during
    // it comes once more as an event, and is found claimed.
    std::unique_ptr<YBSUdevBackend> udev = YBSCreateUdevBackend();
    if (!udev)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Can't create udev");
        return;
    }
    UpdateDeviceList(udev.get());
    for (;;)
    {
        std::string action;
        YBSUdevDevice device;
        const int waited = YBSWaitForUdevEvent(udev.get(), stopFd, &action, &device);
        if (waited < 0)
            YDK_LOG(YOS_LOG_ERROR, this, L"select failed: %s", std::strerror(errno));
        // Only a positive result carries an event; zero ends the loop quietly, a negative one
        // after the log entry.
        if (waited <= 0)
            break;
        if (action == "add")
            DeviceArrived(device);
        else if (action == "remove" && !device.node.empty())
            DeviceRemoved(std::wstring(device.node.begin(), device.node.end()));
    }
    udev.reset();
    // A failed wait comes through here too, not just the stop byte.
    RemoveClaimedDevices();
}
