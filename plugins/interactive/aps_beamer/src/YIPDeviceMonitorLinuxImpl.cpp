#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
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
    if (pipe2(m_pipe, O_CLOEXEC) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to create pipe");
        m_pipe[0] = m_pipe[1] = -1;
        return 0;
    }
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(this, L"YIP Manager", kMonitorThreadPriority, 0, &m_thread) || m_thread.IsNull() ||
        !m_thread->Start())
    {
        m_thread.Release();
        for (int& fd : m_pipe)
        {
            close(fd);
            fd = -1;
        }
        return 0;
    }
    return 1;
}

YOSBOOL YIPDeviceMonitorImpl::Stop()
{
    std::lock_guard<std::mutex> hold(m_threadLock);
    if (m_thread.IsNull())
        return 1;
    const char stop = 1;
    if (write(m_pipe[1], &stop, 1) != 1)
        YDK_LOG(YOS_LOG_ERROR, this, L"Failed to write to pipe");
    close(m_pipe[1]);
    m_pipe[1] = -1;
    m_thread->Stop();
    m_thread.Release();
    // The read end lives until now: a byte written into a pipe without a
    // reader would raise SIGPIPE.
    close(m_pipe[0]);
    m_pipe[0] = -1;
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
    const int stopFd = m_pipe[0];
    // The monitor listens from before the scan: a device plugged in during
    // it comes once more as an event, and is found claimed.
    std::unique_ptr<YBSUdevBackend> udev = YBSCreateUdevBackend();
    if (!udev)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Can't create udev");
        return;
    }
    UpdateDeviceList(udev.get());
    const int monitorFd = udev->MonitorFd();
    for (;;)
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(monitorFd, &readable);
        FD_SET(stopFd, &readable);
        if (select(std::max(monitorFd, stopFd) + 1, &readable, nullptr, nullptr, nullptr) < 0)
        {
            if (errno == EINTR)
                continue;
            YDK_LOG(YOS_LOG_ERROR, this, L"select failed: %s", std::strerror(errno));
            break;
        }
        if (FD_ISSET(stopFd, &readable))
            break;
        if (!FD_ISSET(monitorFd, &readable))
            continue;
        std::string action;
        YBSUdevDevice device;
        if (!udev->Receive(&action, &device))
            continue;
        if (action == "add")
            DeviceArrived(device);
        else if (action == "remove" && !device.node.empty())
            DeviceRemoved(std::wstring(device.node.begin(), device.node.end()));
    }
    udev.reset();
    RemoveClaimedDevices();
}
