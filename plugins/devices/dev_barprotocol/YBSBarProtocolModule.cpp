#include "YBSBarProtocolModule.h"

#include "YBSBarProtocolImpl.h"
#include "YDKEventManager.h"
#include "YDKFacilities.h"

namespace
{
// The device system, and graphics and the window system when they load.
constexpr uint32_t kOptional = YDK_FACILITY_GRAPHICS | YDK_FACILITY_WINDOW_SYSTEM;
constexpr uint32_t kFacilities = kOptional | YDK_FACILITY_DEVICE_SYSTEM | (kOptional << YDK_FACILITY_OPTIONAL_SHIFT);
} // namespace

YBSBarProtocolModule::YBSBarProtocolModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Hardware Protocol Version 3.0", L"This module contains the hardware protocol version 3.0.",
                           L"dev_barprotocol.yrf", 0, kFacilities,
                           {IID_YBSDeviceSource}, {}, {IID_YBSProtocolFactory}})
{
}

YOSBOOL YBSBarProtocolModule::CreateServices()
{
    YBSBarEnvironmentTestEventType();
    YBSBarProtocolClosedEventType();
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_STORAGE);
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&m_deviceSource) || m_deviceSource.IsNull())
        return 0;
    m_factory.Attach(new YBSBarProtocolFactoryImpl());
    if (!m_deviceSource->RegisterProtocolFactory(m_factory))
    {
        m_factory.Release();
        return 0;
    }
    return 1;
}

YOSBOOL YBSBarProtocolModule::OnServiceStart()
{
    if (!m_bMessages && !g_oWindowSystem.IsNull())
        m_bMessages = YDKEventManager::InitializeMessages();
    return 1;
}

YOSBOOL YBSBarProtocolModule::OnServiceStop()
{
    if (m_bMessages)
        YDKEventManager::UninitializeMessages();
    m_bMessages = false;
    return 1;
}

YOSBOOL YBSBarProtocolModule::Shutdown()
{
    if (!m_factory.IsNull() && !m_deviceSource.IsNull())
        m_deviceSource->UnregisterProtocolFactory(m_factory);
    m_factory.Release();
    m_deviceSource.Release();
    return YOSModuleImpl::Shutdown();
}
