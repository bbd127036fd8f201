// The camera manager: the map of devices by node path, the hub model's
// registration of each camera, and the thread that follows udev.
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "YDCCameraCommands.h"
#include "YDCDocumentCameraDeviceImpl.h"
#include "YDCDocumentCameraManagerImpl.h"
#include "YDCNodeWatcher.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKUtils.h"
#include "YHDHub.h"
#include "YOSObject.h"

namespace
{
// Keeps a removed device until its removal event is let go.
class YDCHeldDevice final : public YOSEventTriggerCallback
{
public:
    explicit YDCHeldDevice(YDCDocumentCameraDeviceImpl* device) : m_device(device) {}
    // Deletes itself, so it must come from new, as in _Post, and nothing may touch it after this
    // call.
    void OnTrigger() override { delete this; }

private:
    YDKPtr<YDCDocumentCameraDeviceImpl> m_device;
};
} // namespace

// The node is kept by address and not owned, so it must stay valid for as long as the manager may
// hand it to a device. Without an event factory m_events stays null, and GetEventCaster then
// returns 0.
YDCDocumentCameraManagerCommonImpl::YDCDocumentCameraManagerCommonImpl(YDCVideoNode& node, bool busHost)
    : m_pNode(&node), m_bBusHost(busHost)
{
    if (g_oEventFactory.IsNull())
        return;
    m_nEventType = g_oEventFactory->RegisterEventType(&YDC_EVENT_TYPE_CAMERA);
    g_oEventFactory->CreateEventSource(static_cast<YDCDocumentCameraManager*>(this), nullptr, &m_events);
}

YDCDocumentCameraManagerCommonImpl::~YDCDocumentCameraManagerCommonImpl()
{
    DropDevices();
}

// Empties the manager without posting YDC_CAMERA_REMOVED, unlike RemoveDevice. The swap lets other
// threads see an empty map at once, while the references are let go only after m_lock is free.
void YDCDocumentCameraManagerCommonImpl::DropDevices()
{
    std::map<std::wstring, YDKPtr<YDCDocumentCameraDeviceImpl>> devices;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (auto& entry : m_devices)
            entry.second->ClearStreaming();
        devices.swap(m_devices);
        m_hubDevices.clear();
    }
    // Their streams end outside the lock.
    devices.clear();
}

YOSBOOL YDCDocumentCameraManagerCommonImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YDCDocumentCameraManager>(static_cast<YDCDocumentCameraManager*>(this), id, out);
}

// Fills a new list under the lock, so the caller gets a snapshot. Devices come in the text order
// of their paths: /dev/video10 stands before /dev/video2. With no cameras the list is empty and
// the result is still 1.
YOSBOOL YDCDocumentCameraManagerCommonImpl::GetDevices(YOSList** out, uint32_t)
{
    if (out == nullptr || g_oObjectFactory.IsNull())
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (auto& entry : m_devices)
        (*out)->AddTail(static_cast<YDCDocumentCameraDevice*>(entry.second.Get()));
    return 1;
}

YOSBOOL YDCDocumentCameraManagerCommonImpl::GetEventCaster(YOSEventSource** out)
{
    if (out == nullptr || m_events.IsNull())
        return 0;
    // This reference is the caller's, who must release it.
    m_events->Retain();
    *out = m_events.Get();
    return 1;
}

// Affects later AddDevice calls only; devices already made were given the earlier node.
void YDCDocumentCameraManagerCommonImpl::SetVideoNode(YDCVideoNode& node)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_pNode = &node;
}

// Any other product gives 0 and is still registered under it. RemoveDevice finds a registration
// through the same mapping, so both must go on using this function.
uint32_t YDCDocumentCameraManagerCommonImpl::_HubProductId(uint32_t product)
{
    return product == 0x0004 ? 0x01040001u : product == 0x000c ? 0x01040002u : 0u;
}

void YDCDocumentCameraManagerCommonImpl::AddDevice(const std::wstring& path, const std::string& product)
{
    // The product text is hexadecimal: "000c" gives 12, which the log line prints in decimal. Text
    // that is not a number counts as product 0.
    unsigned long productId = 0;
    if (std::sscanf(product.c_str(), "%lx", &productId) != 1)
        productId = 0;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"Adding UVC device: '%ls' %lu", path.c_str(), productId);
    // Only the pointer is read under the lock, so the device is constructed without holding up
    // other callers.
    YDCVideoNode* node = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        node = m_pNode;
    }
    YDKPtr<YDCDocumentCameraDeviceImpl> device;
    device.Attach(new YDCDocumentCameraDeviceImpl(uint32_t(productId), path.c_str(), m_bBusHost, *node, true));
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The key is the path the device reports, and RemoveDevice searches by the path from udev, so
    // the two must be equal. A second add for a path replaces the device stored there.
    m_devices[std::wstring(device->GetDevicePath().GetBuffer())] = device;
    YDKPtr<YHDHubFactory> hubs;
    // The hub model is optional: when a step here fails, the camera stays in the map and its event
    // is still posted.
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(IID_YHDHubFactory, hubs.Receive()) && !hubs.IsNull())
    {
        YDKPtr<YHDHub> wired;
        YDKPtr<YHDDevice> registered;
        if (hubs->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &wired) && !wired.IsNull() &&
            hubs->CreateDevice(wired, _HubProductId(uint32_t(productId)), YHD_NO_DEVICE_ID, nullptr, nullptr, nullptr,
                               &registered) &&
            !registered.IsNull())
            m_hubDevices.push_back(registered);
    }
    // Posted after the map holds the device, so a listener that asks for the devices finds it
    // there.
    _Post(YDC_CAMERA_ADDED, device);
}

// Works in three steps: look up under the lock, shut the device down without it, then lock again
// to erase. A path that is not in the map ends at the first step, which is usual, since Run passes
// on removals of other video nodes too.
void YDCDocumentCameraManagerCommonImpl::RemoveDevice(const std::wstring& path)
{
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"Removing UVC device: '%ls'", path.c_str());
    YDKPtr<YDCDocumentCameraDeviceImpl> device;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        const auto found = m_devices.find(path);
        if (found == m_devices.end())
            return;
        device = found->second;
    }
    // An Open waiting on it lets go now, not after its ten seconds.
    device->MarkGone();
    device->Close();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    device->ClearStreaming();
    // Registrations of two equal cameras cannot be told apart, so one match is erased, whichever
    // it is, and the other camera keeps one. The break is also needed because erase invalidates
    // the iterator.
    const uint32_t registration = _HubProductId(device->GetProductId());
    for (auto it = m_hubDevices.begin(); it != m_hubDevices.end(); ++it)
        if ((*it)->GetProductID() == registration && (*it)->GetDeviceID() == YHD_NO_DEVICE_ID)
        {
            m_hubDevices.erase(it);
            break;
        }
    // Searched again because the lock was free during Close and the map may have changed; if the
    // entry is gone, no event is posted.
    const auto found = m_devices.find(path);
    if (found == m_devices.end())
        return;
    m_devices.erase(found);
    _Post(YDC_CAMERA_REMOVED, device);
}

void YDCDocumentCameraManagerCommonImpl::_Post(uint32_t code, YDCDocumentCameraDeviceImpl* device)
{
    // The event holds the device until its last listener lets it go.
    YDCPostEvent(m_events, m_nEventType, YDC_MANAGER_EVENT_GROUP, code, true,
                 static_cast<YDCDocumentCameraDevice*>(device), new YDCHeldDevice(device));
}

// ---- the thread

YDCDocumentCameraManagerImpl::YDCDocumentCameraManagerImpl(YDCVideoNode& node, bool busHost,
                                                           WatcherFactory watchers, void* context)
    : YDCDocumentCameraManagerCommonImpl(node, busHost), m_watchers(watchers), m_pContext(context)
{
}

// The thread must end here: Run uses this class's members, which are already gone when the base
// destructor drops the devices.
YDCDocumentCameraManagerImpl::~YDCDocumentCameraManagerImpl()
{
    Stop();
}

YOSBOOL YDCDocumentCameraManagerImpl::Start()
{
    if (!m_thread.IsNull())
        return 1;
    // The pipe comes before the thread because Run waits on its read end from the start.
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Failed to create pipe");
        m_wake[0] = m_wake[1] = -1;
        return 0;
    }
    if (g_oThreadFactory.IsNull() ||
        !g_oThreadFactory->CreateThread(static_cast<YOSThreadCallback*>(this), L"UVC Manager", 3, 0, &m_thread) ||
        m_thread.IsNull() || !m_thread->Start())
    {
        // Also lets go of a thread that was created but did not start; a null m_thread and closed
        // pipe ends let Start be tried again.
        m_thread.Release();
        for (int& end : m_wake)
        {
            ::close(end);
            end = -1;
        }
        return 0;
    }
    return 1;
}

// Ends the thread but leaves the devices in the map. Once m_thread is null, a second Stop does
// nothing and Start may be called again.
YOSBOOL YDCDocumentCameraManagerImpl::Stop()
{
    if (m_thread.IsNull())
        return 1;
    const uint8_t stop = 1;
    if (::write(m_wake[1], &stop, 1) != 1)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Failed to write to pipe");
    ::close(m_wake[1]);
    // Closing the write end makes the read end readable as well, so the wait wakes even if the
    // write failed.
    m_wake[1] = -1;
    m_thread->Stop();
    m_thread.Release();
    if (m_wake[0] >= 0)
        ::close(m_wake[0]);
    // The read end is closed last, after the thread was stopped, because Run waits on it until
    // then.
    m_wake[0] = -1;
    return 1;
}

void YDCDocumentCameraManagerImpl::Run()
{
    std::unique_ptr<YDCNodeWatcher> watcher = m_watchers(m_pContext);
    if (!watcher)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Can't create udev");
        return;
    }
    std::vector<YDC_VIDEO_NODE_INFO> nodes;
    // Cameras plugged in before the thread started are added from this list; later ones arrive as
    // events in the loop below.
    watcher->Enumerate(&nodes);
    for (const YDC_VIDEO_NODE_INFO& node : nodes)
        if (YDCIsSuiteCamera(node))
            AddDevice(YDKFromUTF8(node.node.c_str()), node.product);
    const int monitor = watcher->MonitorFd();
    while (YDCWaitReadable(monitor, m_wake[0]) > 0)
    {
        std::string action;
        YDC_VIDEO_NODE_INFO node;
        if (!watcher->Receive(&action, &node))
            continue;
        // Only additions are filtered; for a removal the map itself decides whether the path was
        // one of ours. Other actions are ignored.
        if (action == "add" && YDCIsSuiteCamera(node))
            AddDevice(YDKFromUTF8(node.node.c_str()), node.product);
        else if (action == "remove")
            RemoveDevice(YDKFromUTF8(node.node.c_str()));
    }
}
