#include "YIPDeviceManagerImpl.h"

#include "YDKGlobals.h"

namespace
{
std::wstring DevicePath(YIPDevice* device)
{
    YDKPtr<YOSString> name;
    if (!device->GetName(&name) || name.IsNull())
        return std::wstring();
    return name->GetBuffer();
}
} // namespace

YIPDeviceManagerImpl::~YIPDeviceManagerImpl()
{
    // Devices the monitor never removed stop reading before the callback goes.
    for (auto& entry : m_devices)
    {
        entry.second->Disconnect();
        entry.second->SetCallback(nullptr);
    }
}

YOSBOOL YIPDeviceManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YIPDeviceManager>(this, id, out);
}

YOSBOOL YIPDeviceManagerImpl::GetDevices(YOSList** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (const auto& entry : m_devices)
        (*out)->AddTail(entry.second.Get());
    return 1;
}

YOSBOOL YIPDeviceManagerImpl::DeviceAdded(const wchar_t* path, uint16_t vendorId, uint16_t productId,
                                          int32_t interfaceNumber)
{
    if (path == nullptr)
        return 0;
    YDKPtr<YIPDevice> device;
    device.Attach(YIPCreateDevice(path, vendorId, productId, interfaceNumber));
    if (device.IsNull())
        return 0;
    device->SetCallback(this);
    if (!device->Connect())
    {
        device->SetCallback(nullptr);
        return 0;
    }
    bool taken = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        taken = AddDevice(device);
    }
    if (!taken)
    {
        // Its reader thread goes with it, waited for without the lock.
        device->Disconnect();
        device->SetCallback(nullptr);
    }
    return 1;
}

bool YIPDeviceManagerImpl::AddDevice(YIPDevice* device)
{
    const std::wstring path = DevicePath(device);
    if (m_devices.count(path) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Device '%ls' is already in the device map", path.c_str());
        return false;
    }
    m_devices[path].Assign(device);
    // Listed at once with the versions it has now; later ones come through
    // VersionsArrived.
    YDKPtr<YHDHubFactory> factory;
    YDKPtr<YHDHub> hub;
    YDKPtr<YOSList> versions;
    YDKPtr<YHDDevice> hubDevice;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&factory) || factory.IsNull() ||
        !factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &hub) || hub.IsNull())
        return true;
    device->GetVersions(&versions);
    if (factory->CreateDeviceFromPackage(hub, device->GetProductID(), device->GetDeviceID(), versions, &hubDevice) &&
        !hubDevice.IsNull())
        m_hubDevices.push_back({device, hubDevice});
    return true;
}

void YIPDeviceManagerImpl::DeviceRemoved(const wchar_t* path)
{
    if (path == nullptr)
        return;
    YDKPtr<YIPDevice> device;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        auto found = m_devices.find(path);
        if (found == m_devices.end())
            return;
        device = found->second;
    }
    // Without the lock: the reader thread, which Disconnect waits for, may be
    // handing over versions.
    device->Disconnect();
    device->SetCallback(nullptr);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    RemoveDevice(device);
}

void YIPDeviceManagerImpl::RemoveDevice(YIPDevice* device)
{
    const std::wstring path = DevicePath(device);
    auto found = m_devices.find(path);
    if (found == m_devices.end() || found->second.Get() != device)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Device '%ls' is not in the device map", path.c_str());
        return;
    }
    for (auto listed = m_hubDevices.begin(); listed != m_hubDevices.end(); ++listed)
        if (listed->device == device)
        {
            m_hubDevices.erase(listed);
            break;
        }
    m_devices.erase(found);
}

void YIPDeviceManagerImpl::VersionsArrived(YIPDevice* device)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (const Listed& listed : m_hubDevices)
    {
        if (listed.device != device)
            continue;
        YDKPtr<YOSList> versions;
        YDKPtr<YHDDeviceVersions> late;
        if (device->GetVersions(&versions) && !versions.IsNull() &&
            listed.hubDevice->QueryInterface(IID_YHDDeviceVersions, reinterpret_cast<void**>(late.Receive())) &&
            !late.IsNull())
            late->SetFirmwareVersions(versions);
        return;
    }
}

std::vector<YDKPtr<YHDDevice>> YIPDeviceManagerImpl::HubDevices()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    std::vector<YDKPtr<YHDDevice>> made;
    for (const Listed& listed : m_hubDevices)
        made.push_back(listed.hubDevice);
    return made;
}
