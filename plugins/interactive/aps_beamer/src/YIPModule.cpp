/*
 * Ties the device monitor and device manager to the module's life. CreateServices fetches the
 * interactive manager, registers the event types and makes both objects; OnServiceStart and
 * OnServiceStop switch the monitoring on and off; Shutdown lets everything go before the base
 * class shuts down. The objects are reached through the globals, and the service calls do nothing
 * while either pointer is null.
 */
#include "YIPModule.h"

#include "YDKFacilities.h"
#include "YIPDeviceManagerImpl.h"
#include "YIPDeviceMonitorImpl.h"
#include "yis/YISManager.h"

namespace
{
const wchar_t* const kModuleName = L"Interactive Projector Service";
// Graphics, window system and device system, all required.
constexpr uint32_t kFacilities = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM | YDK_FACILITY_DEVICE_SYSTEM;
} // namespace

YIPModule::YIPModule(YOSRoot* root)
    : YOSModuleImpl(root, {kModuleName, L"This module provides device management for the interactive projector.",
                           L"aps_beamer.yrf", 0, kFacilities, {IID_YCSDeviceManager, IID_YISManager},
                           {IID_YHDHubFactory}, {IID_YIPDeviceManager}})
{
}

YOSBOOL YIPModule::Initialize()
{
    if (YDKIsModuleNamed(g_oRoot, kModuleName, this))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"The module %ls has already been initialized - abort", kModuleName);
        return 0;
    }
    return YOSModuleImpl::Initialize();
}

YOSBOOL YIPModule::CreateServices()
{
    // Leaving here creates neither object, so both raw pointers keep their earlier values.
    if (g_oEventFactory.IsNull() || g_oRoot.IsNull() || !g_oRoot->GetInterface(&g_oYIPInteractiveManager) ||
        g_oYIPInteractiveManager.IsNull())
        return 0;
    g_nYIPCaptureEventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
    g_nYIPCalibrationEventType = g_oEventFactory->RegisterEventType(&YIP_EVENT_TYPE_CALIBRATION);
    g_nYIPCalibrationWindowEventType = g_oEventFactory->RegisterEventType(&YIP_EVENT_TYPE_CALIBRATION_WINDOW);
    g_pYIPDeviceMonitor = new YIPDeviceMonitorImpl();
    g_pYIPDeviceManager = new YIPDeviceManagerImpl();
    // The registration takes one reference; the module keeps its own. A
    // second copy of the plug-in finds the id taken and fails here.
    g_pYIPDeviceManager->Retain();
    return RegisterService(IID_YIPDeviceManager, g_pYIPDeviceManager);
}

YOSBOOL YIPModule::OnServiceStart()
{
    if (g_pYIPDeviceMonitor == nullptr || g_pYIPDeviceManager == nullptr)
        return 1;
    // Products are registered before the thread starts, because its first scan ignores devices
    // that have no registration yet.
    YIPRegisterProducts(g_pYIPDeviceMonitor, g_pYIPDeviceManager);
    g_pYIPDeviceMonitor->Start();
    return 1;
}

YOSBOOL YIPModule::OnServiceStop()
{
    if (g_pYIPDeviceMonitor == nullptr || g_pYIPDeviceManager == nullptr)
        return 1;
    // The thread is stopped before the manager is unregistered, since the end of Run hands claimed
    // devices back through their managers.
    g_pYIPDeviceMonitor->Stop();
    g_pYIPDeviceMonitor->UnRegisterManager(g_pYIPDeviceManager);
    return 1;
}

// Both raw pointers are tested and then set to null, so a second call does not release them again.
void YIPModule::_Release()
{
    // The monitor first: its remaining registrations hold the manager.
    if (g_pYIPDeviceMonitor != nullptr)
        g_pYIPDeviceMonitor->Release();
    g_pYIPDeviceMonitor = nullptr;
    if (g_pYIPDeviceManager != nullptr)
        g_pYIPDeviceManager->Release();
    g_pYIPDeviceManager = nullptr;
    g_oYIPInteractiveManager.Release();
}

YOSBOOL YIPModule::Shutdown()
{
    _Release();
    return YOSModuleImpl::Shutdown();
}
