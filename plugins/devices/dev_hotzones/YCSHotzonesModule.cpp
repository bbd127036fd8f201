#include "YCSHotzonesModule.h"

#include "YCSHotzonesModel.h"
#include "YDKEventManager.h"
#include "yce/YCEManagers.h"

YCSHotzonesModule::YCSHotzonesModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Control Panel", L"This module adds control panel support for devices.",
                           L"dev_hotzones.yrf", 0,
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
    g_nYCSLocationDoneEventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_LOCATION_DONE);
    g_nYCSLocationTickEventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_LOCATION_TICK);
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
    // A device change that reaches the manager meanwhile follows its device
    // without these panels; the refresh at the start gives them.
    manager->LoadPackages();
    return 1;
}

YOSBOOL YCSHotzonesModule::OnServiceStart()
{
    YCSControlPanelManagerImpl* manager = g_pYCSControlPanelManager;
    if (manager == nullptr)
        return 1;
    // Devices that came before the module get their panels now, not at the
    // next change of some device.
    manager->RequestRefresh();
    // The location wizard opens on the GTK thread through the kit's posted calls.
    if (!m_bMessages)
        m_bMessages = YDKEventManager::InitializeMessages();
    if (m_bMessages)
        manager->StartWizardHost();
    return 1;
}

YOSBOOL YCSHotzonesModule::OnServiceStop()
{
    _StopWizard();
    return 1;
}

void YCSHotzonesModule::_StopWizard()
{
    if (YCSControlPanelManagerImpl* manager = g_pYCSControlPanelManager)
        manager->StopWizardHost();
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
}

YOSBOOL YCSHotzonesModule::Shutdown()
{
    _StopWizard();
    if (YCSControlPanelManagerImpl* manager = g_pYCSControlPanelManager)
    {
        manager->Shutdown();
        g_pYCSControlPanelManager = nullptr;
    }
    return YOSModuleImpl::Shutdown();
}
