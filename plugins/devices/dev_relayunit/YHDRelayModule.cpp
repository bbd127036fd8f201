#include "YHDRelayModule.h"

#include "YHDModel.h"

namespace
{
// Graphics, window system and help, each optional.
constexpr uint32_t kFacilityMask = 0xB000B;
} // namespace

YHDRelayModule::YHDRelayModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Hub Device System", L"This module contains the hub device system.",
                           L"dev_relayunitdevice.yrf", 0, kFacilityMask, {}, {IID_YOMEditorToolsManager},
                           {IID_YHDHubManager, IID_YHDHubFactory}})
{
}

YOSBOOL YHDRelayModule::CreateServices()
{
    if (g_oEventFactory.IsNull())
        return 0;
    g_nYHDEventType = g_oEventFactory->RegisterEventType(&YHD_EVENT_TYPE);
    auto* manager = new YHDHubManagerImpl();
    if (!manager->IsReady())
    {
        manager->Release();
        return 0;
    }
    g_pYHDHubManager = manager;
    // A refused registration fails the initialisation, whose shutdown takes
    // back what was registered.
    manager->Retain();
    return RegisterService(IID_YHDHubManager, manager) &&
           RegisterService(IID_YHDHubFactory, new YHDHubFactoryImpl());
}

YOSBOOL YHDRelayModule::Shutdown()
{
    YHDHubManagerImpl* manager = g_pYHDHubManager;
    if (manager != nullptr)
    {
        manager->RemoveAllHubs();
        g_pYHDHubManager = nullptr;
        manager->Release();
    }
    return YOSModuleImpl::Shutdown();
}
