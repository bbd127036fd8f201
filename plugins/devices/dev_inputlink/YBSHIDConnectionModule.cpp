#include "YBSHIDConnectionModule.h"

#include "YBSHIDConnection.h"
#include "YBSHIDDeviceManager.h"

YBSHIDConnectionModule::YBSHIDConnectionModule(YOSRoot* root)
    : YBSConnectionModule(root, L"HID Connection", L"This module contains the HID connection handler.")
{
}

YOSBOOL YBSHIDConnectionModule::CreateServices()
{
    m_devices.Attach(new YBSHIDDeviceManagerImpl());
    YBSSetHIDDeviceManager(m_devices);
    if (!m_devices->Initialize())
        return 0;
    return _OfferConnections([](const std::atomic<bool>* enabled) { return new YBSHIDConnection(enabled); });
}

YOSBOOL YBSHIDConnectionModule::Shutdown()
{
    // The connections go first: their streams give devices back to the list.
    Connections().Stop();
    if (!m_devices.IsNull())
    {
        m_devices->UnInitialize();
        YBSSetHIDDeviceManager(nullptr);
        m_devices.Release();
    }
    return YBSConnectionModule::Shutdown();
}
