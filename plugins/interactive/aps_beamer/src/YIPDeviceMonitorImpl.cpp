#include "YIPDeviceMonitorImpl.h"

#include <cwctype>
#include <vector>

#include "YBSUdevBackend.h"
#include "YDKGlobals.h"

namespace
{
std::wstring WideNode(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// One to four hexadecimal digits and nothing else.
bool ReadId(const std::string& text, uint16_t* id)
{
    if (text.empty() || text.size() > 4)
        return false;
    unsigned value = 0;
    for (char ch : text)
    {
        const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                          : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                   : -1;
        if (digit < 0)
            return false;
        value = value * 16 + unsigned(digit);
    }
    *id = uint16_t(value);
    return true;
}
} // namespace

YIPDeviceMonitorCommonImpl::~YIPDeviceMonitorCommonImpl() = default;

YOSBOOL YIPDeviceMonitorCommonImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YIPDeviceMonitor>(this, id, out);
}

YOSBOOL YIPDeviceMonitorCommonImpl::RegisterOEMDevice(uint16_t vendorId, uint16_t productId, uint32_t productCode)
{
    YDK_LOG(YOS_LOG_STATUS, this, L"Registered OEM device %04X:%04X as %08X", vendorId, productId, productCode);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_oemTable[{vendorId, productId}] = productCode;
    return 1;
}

YOSBOOL YIPDeviceMonitorCommonImpl::RegisterManager(uint16_t vendorId, uint16_t productId, int32_t interfaceNumber,
                                                    YIPDeviceManager* manager)
{
    if (manager == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const Triple key{vendorId, productId, interfaceNumber};
    if (m_registrations.count(key) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Device %04X:%04X:%02X has already been claimed", vendorId, productId,
                unsigned(interfaceNumber));
        return 0;
    }
    YDK_LOG(YOS_LOG_STATUS, this, L"Manager %p registered for device %04X:%04X:%02X", static_cast<void*>(manager),
            vendorId, productId, unsigned(interfaceNumber));
    m_registrations[key].Assign(manager);
    return 1;
}

YOSBOOL YIPDeviceMonitorCommonImpl::UnRegisterManager(YIPDeviceManager* manager)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto registration = m_registrations.begin();
    while (registration != m_registrations.end() && registration->second.Get() != manager)
        ++registration;
    if (registration == m_registrations.end())
        return 0;
    std::vector<std::wstring> paths;
    for (const auto& claim : m_claimed)
        if (claim.second == manager)
            paths.push_back(claim.first);
    for (const std::wstring& path : paths)
        DeviceRemoved(path);
    YDK_LOG(YOS_LOG_STATUS, this, L"Manager %p unregistered", static_cast<void*>(manager));
    // The registration's reference goes last: the manager may end with it.
    YDKPtr<YIPDeviceManager> held = registration->second;
    m_registrations.erase(registration);
    return 1;
}

YIPDeviceManager* YIPDeviceMonitorCommonImpl::_FindManager(uint16_t vendorId, uint16_t productId,
                                                           int32_t* interfaceNumber)
{
    auto found = m_registrations.find(Triple{vendorId, productId, *interfaceNumber});
    if (found != m_registrations.end())
        return found->second.Get();
    if (*interfaceNumber != -1)
        return nullptr;
    for (const auto& registration : m_registrations)
        if (std::get<0>(registration.first) == vendorId && std::get<1>(registration.first) == productId)
        {
            *interfaceNumber = std::get<2>(registration.first);
            return registration.second.Get();
        }
    return nullptr;
}

void YIPDeviceMonitorCommonImpl::DeviceArrived(const YBSUdevDevice& device)
{
    uint16_t vendorId = 0, productId = 0;
    if (device.node.empty() || !device.hasVendor || !device.hasProduct || !ReadId(device.vendor, &vendorId) ||
        !ReadId(device.product, &productId))
        return;
    int32_t interfaceNumber = -1;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_oemTable.count({vendorId, productId}) != 0 || _FindManager(vendorId, productId, &interfaceNumber) != nullptr)
        DeviceAdded(WideNode(device.node), vendorId, productId, interfaceNumber);
}

bool YIPDeviceMonitorCommonImpl::DeviceAdded(const std::wstring& path, uint16_t vendorId, uint16_t productId,
                                             int32_t interfaceNumber)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The OEM table comes first: a pair listed there never reaches a manager.
    if (m_oemTable.count({vendorId, productId}) != 0)
    {
        _AddOEMDevice(path, vendorId, productId);
        return true;
    }
    if (m_claimed.count(path) != 0)
        return false;
    YIPDeviceManager* manager = _FindManager(vendorId, productId, &interfaceNumber);
    if (manager == nullptr || !manager->DeviceAdded(path.c_str(), vendorId, productId, interfaceNumber))
        return false;
    m_claimed[path] = manager;
    YDK_LOG(YOS_LOG_STATUS, this, L"Device '%ls' added (%04X:%04X:%02X)", path.c_str(), vendorId, productId,
            unsigned(interfaceNumber));
    return true;
}

void YIPDeviceMonitorCommonImpl::_AddOEMDevice(const std::wstring& path, uint16_t vendorId, uint16_t productId)
{
    const uint32_t productCode = m_oemTable[{vendorId, productId}];
    YDKPtr<YHDHubFactory> factory;
    YDKPtr<YHDHub> hub;
    YDKPtr<YHDDevice> device;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&factory) || factory.IsNull() ||
        !factory->CreateHub(YHD_WIRED_HUB, YHD_WIRED_HUB, nullptr, &hub) || hub.IsNull() ||
        !factory->CreateDeviceFromPackage(hub, productCode, 1, nullptr, &device) || device.IsNull())
        return;
    YDK_LOG(YOS_LOG_STATUS, this, L"OEM device '%ls' added", path.c_str());
    m_oemPresent[path] = device;
}

void YIPDeviceMonitorCommonImpl::DeviceRemoved(const std::wstring& path)
{
    YDKPtr<YHDDevice> oem;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        auto present = m_oemPresent.find(path);
        if (present != m_oemPresent.end())
        {
            YDK_LOG(YOS_LOG_STATUS, this, L"OEM device '%ls' removed", path.c_str());
            // Released after the lock: the hub model posts its removal.
            oem = present->second;
            m_oemPresent.erase(present);
        }
        else
        {
            auto claim = m_claimed.find(path);
            if (claim == m_claimed.end())
                return;
            claim->second->DeviceRemoved(path.c_str());
            YDK_LOG(YOS_LOG_STATUS, this, L"Device '%ls' removed", path.c_str());
            m_claimed.erase(path);
        }
    }
}

void YIPDeviceMonitorCommonImpl::RemoveClaimedDevices()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    while (!m_claimed.empty())
    {
        const std::wstring path = m_claimed.begin()->first;
        DeviceRemoved(path);
    }
}

bool YIPDeviceMonitorCommonImpl::IsClaimed(const std::wstring& path)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_claimed.count(path) != 0;
}

bool YIPDeviceMonitorCommonImpl::IsOEMDevicePresent(const std::wstring& path)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_oemPresent.count(path) != 0;
}
