#include "YCSHotzonesModule.h"

#include "YCSHotzonesModel.h"
#include "yce/YCEManagers.h"

YCSHotzonesModule::YCSHotzonesModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Control Panel", L"This module adds control panel support for devices.", nullptr, 0,
                           YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_DEVICE_SYSTEM,
                           {IID_YCSDeviceManager},
                           {IID_YCECommandManager},
                           {IID_YCSControlPanelManager, IID_YCSControlPanelFactory}})
{
}

YOSBOOL YCSHotzonesModule::CreateServices()
{
    if (g_oEventFactory.IsNull())
        return 0;
    g_nYCSControlPanelDeviceEventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    auto* manager = new YCSControlPanelManagerImpl();
    g_pYCSControlPanelManager = manager;
    // A refused registration fails the initialisation, whose shutdown takes
    // back what was registered.
    manager->Retain();
    if (!RegisterService(IID_YCSControlPanelManager, static_cast<YCSControlPanelManager*>(manager)))
    {
        g_pYCSControlPanelManager = nullptr;
        manager->Release();
        return 0;
    }
    if (!RegisterService(IID_YCSControlPanelFactory, static_cast<YCSControlPanelFactory*>(manager)))
        return 0;
    // Every panel is in the table before any device is attached.
    manager->LoadPackages();
    return 1;
}

YOSBOOL YCSHotzonesModule::OnServiceStart()
{
    // Devices that came before the module get their panels now, not at the
    // next change of some device.
    if (YCSControlPanelManagerImpl* manager = g_pYCSControlPanelManager)
        manager->RequestRefresh();
    return 1;
}

YOSBOOL YCSHotzonesModule::Shutdown()
{
    if (YCSControlPanelManagerImpl* manager = g_pYCSControlPanelManager)
    {
        manager->Shutdown();
        g_pYCSControlPanelManager = nullptr;
    }
    return YOSModuleImpl::Shutdown();
}
