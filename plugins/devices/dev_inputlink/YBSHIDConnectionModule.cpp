#include "YBSHIDConnectionModule.h"

#include "YBSDevices.h"
#include "YBSHIDConnection.h"
#include "YBSHIDDeviceManager.h"
#include "YDKGlobals.h"

YBSHIDConnectionModule::YBSHIDConnectionModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"HID Connection", L"This module contains the HID connection handler.", nullptr, 0, 0,
                           {IID_YBSDeviceSource}, {}, {}})
{
}

YOSBOOL YBSHIDConnectionModule::HasInterface(const YOSIID& id)
{
    return YOSIsEqualId(id, IID_YBSConnection) || YOSModuleImpl::HasInterface(id);
}

YOSBOOL YBSHIDConnectionModule::CreateServices()
{
    m_devices.Attach(new YBSHIDDeviceManagerImpl());
    YBSSetHIDDeviceManager(m_devices);
    if (!m_devices->Initialize())
        return 0;
    return m_connections.Start(4, [this] { return new YBSHIDConnection(&m_enabled); });
}

YOSBOOL YBSHIDConnectionModule::Shutdown()
{
    m_connections.Stop();
    if (!m_devices.IsNull())
    {
        m_devices->UnInitialize();
        YBSSetHIDDeviceManager(nullptr);
        m_devices.Release();
    }
    return YOSModuleImpl::Shutdown();
}
