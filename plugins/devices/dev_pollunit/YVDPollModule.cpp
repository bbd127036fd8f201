/*
 * Ties the vote device manager to the module's life. CreateServices makes it and registers it with
 * the factory, service start and stop put it on and off the message bus, and Shutdown gives up the
 * module's own reference. These steps share g_pYVDDeviceManager, which the device factory also
 * reads.
 */
#include "YVDPollModule.h"

#include "YVDDeviceModel.h"

namespace
{
// Graphics, window system and help, each optional.
constexpr uint32_t kFacilityMask = 0xB000B;

bool HostsMessageBus(YOSRoot* root)
{
    // Bit 0 of the root's flags selects the host role; a null root counts as a client.
    return root != nullptr && (root->GetFlags() & 1) != 0;
}
} // namespace

YVDPollModule::YVDPollModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Vote Device System", L"This module contains the vote device system.",
                           L"dev_pollunitdevice.yrf", 0, kFacilityMask, {}, {},
                           {IID_YVDDeviceManager, IID_YVDDeviceFactory}}),
      m_bHost(HostsMessageBus(root))
{
}

YOSBOOL YVDPollModule::CreateServices()
{
    if (g_oEventFactory.IsNull())
        return 0;
    g_nYVDEventType = g_oEventFactory->RegisterEventType(&YBS_EVENT_TYPE_VOTE);
    auto* manager = new YVDDeviceManagerImpl(m_bHost);
    if (!manager->IsReady())
    {
        manager->Release();
        return 0;
    }
    g_pYVDDeviceManager = manager;
    // A refused registration fails the initialisation, whose shutdown takes
    // back what was registered.
    manager->Retain();
    return RegisterService(IID_YVDDeviceManager, manager) &&
           RegisterService(IID_YVDDeviceFactory, new YVDDeviceFactoryImpl());
}

YOSBOOL YVDPollModule::OnServiceStart()
{
    if (g_pYVDDeviceManager != nullptr)
        g_pYVDDeviceManager->Start();
    return 1;
}

YOSBOOL YVDPollModule::OnServiceStop()
{
    if (g_pYVDDeviceManager != nullptr)
        g_pYVDDeviceManager->Stop();
    return 1;
}

YOSBOOL YVDPollModule::Shutdown()
{
    YVDDeviceManagerImpl* manager = g_pYVDDeviceManager;
    if (manager != nullptr)
    {
        manager->Stop();
        // Cleared before the release, so that a later factory call finds null and returns 0.
        g_pYVDDeviceManager = nullptr;
        manager->Release();
    }
    return YOSModuleImpl::Shutdown();
}
