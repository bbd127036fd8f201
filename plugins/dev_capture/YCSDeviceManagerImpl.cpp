#include "YCSDeviceManagerImpl.h"

#include <algorithm>

#include "YCSDeviceClassImpl.h"
#include "YCSDeviceCoreImpl.h"
#include "YCSDeviceRecords.h"
#include "YCSMessageDevice.h"
#include "YDKLog.h"
#include "YCSDeviceParser.h"
#include "YCSSimpleDeviceImpl.h"

// ---- YCSDeviceManagerImpl

YCSDeviceManagerImpl::YCSDeviceManagerImpl()
{
    if (!g_oThreadFactory.IsNull())
    {
        g_oThreadFactory->CreateThreadSync(&m_oDeviceLock);
        g_oThreadFactory->CreateThreadSync(&m_oListLock);
    }
    if (!g_oEventFactory.IsNull())
    {
        g_oEventFactory->CreateEventSource(static_cast<YCSDeviceManager*>(this), nullptr, &m_oEventSource);
        g_oEventFactory->CreateEventListener(this, 0, &m_oListener);
    }
    _UpdateKnownDevices();
}

YCSDeviceManagerImpl::~YCSDeviceManagerImpl()
{
    Shutdown();
}

YOSBOOL YCSDeviceManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCSDeviceManager>(this, id, out);
}

YOSBOOL YCSDeviceManagerImpl::GetDevices(uint32_t required, uint32_t excluded, YOSList** out)
{
    YDKScopedLock lock(m_oListLock);
    return YCSListMatching(
        m_devices, required, excluded, [](YCSDeviceCoreImpl* device) { return device->GetFlags(); },
        [](YCSDeviceCoreImpl* device) { return device->GetDevice(); }, out);
}

void YCSDeviceManagerImpl::OnEvent(YOSEvent* event)
{
    const YOS_EVENT_ID id = event->GetCode();
    if (YOSEventTypeNumber(id) != g_nYCSDeviceEventType)
        return;
    std::shared_ptr<YCSMessageDevice> messages = YCSMessageDeviceInUse();
    if (YOSEventGroup(id) == YCS_EVENT_GROUP_DATA)
    {
        // Forwarded as they are: nothing here reads the device they name.
        if (messages != nullptr)
            messages->ForwardDeviceEvent(event);
        return;
    }
    // The host may deliver an event it took before the device was removed,
    // and a new source may since sit at the old one's address: only a device
    // still listed, and held meanwhile, is touched.
    YDKPtr<YCSDevice> device = _HoldListed(event);
    if (device.IsNull())
        return;
    // Stored before anyone hears of the change: a client reads a placement's
    // parent link back from the records when the change reaches it.
    if (YOSEventGroup(id) == YCS_EVENT_GROUP_CHANGE && g_bYCSOwner)
        YCSDeviceCoreImpl::FromDevice(device)->Save();
    if (messages != nullptr)
        messages->ForwardDeviceEvent(event);
    YCSFireDeviceChangedEvent(m_oEventSource, device, (YCS_EVENT_GROUP_CHANGE << 8) | YOSEventCode(id));
    // Letting go here may remove the device, on this thread, with no lock held.
}

YDKPtr<YCSDevice> YCSDeviceManagerImpl::_HoldListed(YOSEvent* event)
{
    const YOS_EVENT_RECORD* record = event->GetData();
    if (record == nullptr)
        return {};
    void* const sender = YOSEventSender(record);
    void* const about = YOSEventData(record);
    YDKPtr<YCSDevice> held;
    // Only pointers of the event are compared: the listed devices are alive.
    YDKScopedLock lock(m_oListLock);
    for (YCSDeviceCoreImpl* device : m_devices)
    {
        if (device->GetSource() == sender && device->GetDevice() == about)
        {
            // As FindDevice: held under the list lock, a removal that follows
            // sees the count above the system's and leaves the device listed.
            held.Assign(device->GetDevice());
            break;
        }
    }
    return held;
}

void YCSDeviceManagerImpl::AddDevice(YCSDeviceCoreImpl* device)
{
    // Hold and subscription first: once listed, the device may be found and
    // let go of by others, which must not leave it at the system's count.
    device->Retain();
    YDKPtr<YOSEventHost> host = YCSCurrentEventHost();
    if (host.IsNull() || !host->AddSource(device->GetSource(), m_oListener))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Device 0x%08X-0x%08X: no event host to listen to it\n",
                device->GetDeviceID(), device->GetNetID());
    {
        YDKScopedLock lock(m_oListLock);
        device->SetInstanceNumber(m_nNextInstance++);
        device->Retain();
        m_devices.push_back(device);
    }
    _UpdateKnownDevices();
    if (std::shared_ptr<YCSMessageDevice> messages = YCSMessageDeviceInUse())
        messages->AddDevice(device->GetDevice());
    YCSFireDeviceAddedEvent(m_oEventSource, device->GetDevice());
}

bool YCSDeviceManagerImpl::RemoveDevice(YCSDeviceCoreImpl* device)
{
    {
        YDKScopedLock lock(m_oListLock);
        auto found = std::find(m_devices.begin(), m_devices.end(), device);
        if (found == m_devices.end())
            return false;
        // Asked by the releasing holder, whose reference is still counted:
        // found and held again meanwhile, the device stays.
        if (device->GetReferenceCount() > 4)
        {
            device->ReturnRemoval();
            return false;
        }
        m_devices.erase(found);
    }
    YCSDevice* outer = device->GetDevice();
    if (std::shared_ptr<YCSMessageDevice> messages = YCSMessageDeviceInUse())
        messages->RemoveDevice(outer);
    _Unsubscribe(device);
    device->SetParent(nullptr, 0, nullptr);
    // The hold goes to the removed event, which keeps the device alive until
    // every listener has let go of it.
    YCSFireDeviceRemovedEvent(m_oEventSource, outer);
    outer->Release();
    return true;
}

void YCSDeviceManagerImpl::_Unsubscribe(YCSDeviceCoreImpl* device)
{
    YDKPtr<YOSEventHost> host = YCSCurrentEventHost();
    if (!host.IsNull())
        host->RemoveSource(device->GetSource(), m_oListener);
}

YCSDevice* YCSDeviceManagerImpl::FindDevice(YCSDeviceClass* owner, uint32_t deviceId, uint32_t netId)
{
    YDKScopedLock lock(m_oListLock);
    for (YCSDeviceCoreImpl* device : m_devices)
    {
        if (device->GetOwnerClass() == owner && device->GetDeviceID() == deviceId && device->GetNetID() == netId)
        {
            YCSDevice* found = device->GetDevice();
            found->Retain();
            return found;
        }
    }
    return nullptr;
}

uint32_t YCSDeviceManagerImpl::AllocateDeviceID()
{
    YDKScopedLock lock(m_oListLock);
    YDKRegistryKey folder = YCSOpenDeviceRoot(true);
    if (folder.IsNull())
        return 0;
    uint32_t next = 0;
    folder.GetUInt(L"NextID", &next);
    folder.SetUInt(L"NextID", next + 1);
    return next;
}

void YCSDeviceManagerImpl::_UpdateKnownDevices()
{
    if (m_bKnownDevices.load())
        return;
    bool known = false;
    {
        YDKScopedLock lock(m_oListLock);
        known = !m_devices.empty();
    }
    if (!known)
        known = !YCSOpenDeviceRoot(false).GetSubKey(YCS_RECORD_SIMPLE, false).IsNull();
    if (known)
        m_bKnownDevices.store(true);
}

YCSDeviceClass* YCSDeviceManagerImpl::FindOrAddDeviceClass(uint32_t productId,
                                                           const std::function<YCSSimpleDeviceClassImpl*()>& make)
{
    YDKScopedLock lock(m_oListLock);
    if (YCSDeviceClass* found = _FindDeviceClass(productId))
        return found;
    YCSSimpleDeviceClassImpl* made = make();
    if (made == nullptr)
        return nullptr;
    made->Retain();
    m_classes.push_back(made);
    return made;
}

YCSDeviceClass* YCSDeviceManagerImpl::_FindDeviceClass(uint32_t productId)
{
    for (YCSSimpleDeviceClassImpl* deviceClass : m_classes)
    {
        if (deviceClass->GetProductID() == productId)
        {
            deviceClass->Retain();
            return deviceClass;
        }
    }
    return nullptr;
}

bool YCSDeviceManagerImpl::TakeOutDeviceClass(YCSSimpleDeviceClassImpl* deviceClass)
{
    YDKScopedLock lock(m_oListLock);
    auto found = std::find(m_classes.begin(), m_classes.end(), deviceClass);
    if (found == m_classes.end())
        return false;
    m_classes.erase(found);
    return true;
}

void YCSDeviceManagerImpl::Shutdown()
{
    std::vector<YCSDeviceCoreImpl*> devices;
    {
        YDKScopedLock lock(m_oListLock);
        devices.swap(m_devices);
    }
    for (YCSDeviceCoreImpl* device : devices)
    {
        // No removal any more: the manager drops its references itself.
        device->ClaimRemoval();
        _Unsubscribe(device);
    }
    for (YCSDeviceCoreImpl* device : devices)
    {
        YCSDevice* outer = device->GetDevice();
        outer->Release();
        outer->Release();
    }
    std::vector<YCSSimpleDeviceClassImpl*> classes;
    {
        YDKScopedLock lock(m_oListLock);
        classes.swap(m_classes);
    }
    for (YCSSimpleDeviceClassImpl* deviceClass : classes)
        deviceClass->Release();
}

// ---- YCSDeviceFactoryImpl

YOSBOOL YCSDeviceFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCSDeviceFactory>(this, id, out);
}

YOSBOOL YCSDeviceFactoryImpl::CreateVirtualDevice(const wchar_t* name, const wchar_t* description, YOSShape* shape,
                                                  uint32_t deviceId, uint32_t netId, uint32_t flags,
                                                  YCSDevice** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YCSDeviceManagerImpl* manager = g_pYCSDeviceManager;
    if (manager == nullptr)
        return 0;
    // Finding and making are one step: the device lock is the one that
    // restoring a parent link already holds when it asks for its parent.
    YCSDeviceLockScope lock(manager->GetDeviceLock());
    if (YCSDevice* found = manager->FindDevice(nullptr, deviceId, netId))
    {
        *out = found;
        return 1;
    }
    if (deviceId == 0xFFFFFFFFu)
        deviceId = manager->AllocateDeviceID();
    YCSDeviceImpl* device = new YCSDeviceImpl(name, description, deviceId, netId, flags);
    device->Initialize(device, shape, YCS_RECORD_VIRTUAL, nullptr);
    *out = device;
    return 1;
}

YOSBOOL YCSDeviceFactoryImpl::CreateSimpleDevice(const wchar_t* name, const wchar_t* description,
                                                 YCSDeviceClass* deviceClass, uint32_t deviceId, uint32_t netId,
                                                 uint32_t flags, YCSDevice** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YCSDeviceManagerImpl* manager = g_pYCSDeviceManager;
    if (manager == nullptr || deviceClass == nullptr)
        return 0;
    // Finding and making are one step, as for virtual devices.
    YCSDeviceLockScope lock(manager->GetDeviceLock());
    if (YCSDevice* found = manager->FindDevice(deviceClass, deviceId, netId))
    {
        *out = found;
        return 1;
    }
    *out = YCSSimpleDeviceImpl::Create(name, description, deviceClass, deviceId, netId, flags);
    return *out != nullptr;
}

YOSBOOL YCSDeviceFactoryImpl::CreateDevice(uint32_t productId, uint32_t deviceId, uint32_t netId, YCSDevice** out)
{
    if (out == nullptr)
        return 0;
    std::unique_ptr<YCSDeviceParser> package = YCSDeviceParser::Load(productId, netId);
    if (!package)
        return 0;
    YDKPtr<YCSDeviceClass> deviceClass;
    if (!CreateDeviceClass(productId, package->GetName().c_str(), package->GetDescription().c_str(),
                           package->GetIcon(), package->GetDisplayImage(), package->GetStyle(), package->GetShape(),
                           package->GetBounds(), package->GetMountingStyles(), package->GetPens(),
                           package->GetDefaultStyle(), &deviceClass) ||
        deviceClass.IsNull())
        return 0;
    const uint32_t flags = YCS_DEVICE_ENABLED | YCS_DEVICE_PERSISTENT | (netId == 0 ? YCS_DEVICE_DIRECT : 0);
    YCSDevice* device = nullptr;
    if (!CreateSimpleDevice(L"", L"", deviceClass, deviceId, netId, flags, &device) || device == nullptr)
        return 0;
    *out = device;
    return 1;
}

YOSBOOL YCSDeviceFactoryImpl::CreateDeviceClass(uint32_t productId, const wchar_t* name, const wchar_t* description,
                                                YOSObject* icon, YOSObject* displayImage, uint32_t style,
                                                YOSShape* shape, YOSShape* bounds, YOSArray* mountingStyles,
                                                YOSArray* pens, uint32_t defaultStyle, YCSDeviceClass** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (g_pYCSDeviceManager == nullptr)
        return 0;
    *out = g_pYCSDeviceManager->FindOrAddDeviceClass(productId, [&] {
        return new YCSSimpleDeviceClassImpl(productId, name, description, icon, displayImage, style, shape, bounds,
                                            mountingStyles, pens, defaultStyle);
    });
    return *out != nullptr;
}

YOSBOOL YCSDeviceFactoryImpl::CreateMountingStyle(const wchar_t* name, uint32_t alignment, YOSTransform* transform,
                                                  YOSArray* surfaceShapes, int32_t defaultShape, float minimumWidth,
                                                  float minimumHeight, float maximumWidth, float maximumHeight,
                                                  YCSMountingStyle** out)
{
    if (out == nullptr)
        return 0;
    *out = new YCSMountingStyleImpl(name, alignment, transform, surfaceShapes, defaultShape,
                                    {minimumWidth, minimumHeight}, {maximumWidth, maximumHeight});
    return 1;
}
