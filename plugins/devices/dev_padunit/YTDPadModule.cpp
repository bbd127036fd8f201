#include "YTDPadModule.h"

#include "YTDModel.h"
#include "yis/YISManager.h"

namespace
{
// Graphics, window system and help, each optional: the owner process may
// run without a display.
constexpr uint32_t kFacilityMask = 0xB000B;

bool HostsMessageBus(YOSRoot* root)
{
    return root != nullptr && (root->GetFlags() & 1) != 0;
}
} // namespace

YTDPadModule::YTDPadModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Tablet Device System", L"This module contains the tablet device system.",
                           L"dev_padunit.yrf", 0, kFacilityMask, {IID_YISManager}, {},
                           {IID_YTDDeviceFactory, IID_YTDDeviceManager}}),
      m_bOwner(HostsMessageBus(root))
{
}

YOSBOOL YTDPadModule::CreateServices()
{
    if (g_oEventFactory.IsNull())
        return 0;
    auto* manager = new YTDDeviceManagerImpl(m_bOwner);
    if (!manager->IsReady())
    {
        manager->Release();
        return 0;
    }
    g_pYTDDeviceManager = manager;
    // The factory first, as devices are made through it; a refused
    // registration fails the initialisation, whose shutdown takes back what
    // was registered.
    if (!RegisterService(IID_YTDDeviceFactory, new YTDDeviceFactoryImpl()))
        return 0;
    manager->Retain();
    return RegisterService(IID_YTDDeviceManager, manager);
}

YOSBOOL YTDPadModule::OnServiceStart()
{
    if (m_bOwner)
        YDK_LOG(0, static_cast<YOSModule*>(this), L"The tablet devices window and settings are not available");
    return 1;
}

YOSBOOL YTDPadModule::Shutdown()
{
    YTDDeviceManagerImpl* manager = g_pYTDDeviceManager;
    if (manager != nullptr)
    {
        manager->RemoveAllDevices();
        g_pYTDDeviceManager = nullptr;
        manager->Release();
    }
    return YOSModuleImpl::Shutdown();
}
