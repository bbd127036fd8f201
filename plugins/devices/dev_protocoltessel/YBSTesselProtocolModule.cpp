/*
 * Starting the module takes the device source from the root and registers a new protocol factory
 * with it; shutting down withdraws the factory before letting go of both.
 */
#include "YBSTesselProtocolModule.h"

#include "YBSTesselProtocolImpl.h"

YBSTesselProtocolModule::YBSTesselProtocolModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Hardware Tessel Protocol 1.0",
                           L"This module contains the tessel hardware protocol version 1.0.", nullptr, 0,
                           YDK_FACILITY_DEVICE_SYSTEM, {IID_YBSDeviceSource}, {}, {IID_YBSProtocolFactory}})
{
}

YOSBOOL YBSTesselProtocolModule::CreateServices()
{
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&m_deviceSource) || m_deviceSource.IsNull())
        return 0;
    m_factory.Attach(new YBSTesselProtocolFactoryImpl());
    if (!m_deviceSource->RegisterTesselProtocolFactory(m_factory))
    {
        m_factory.Release();
        m_deviceSource.Release();
        return 0;
    }
    return 1;
}

YOSBOOL YBSTesselProtocolModule::Shutdown()
{
    // The factory is null after a failed CreateServices, so one that the source refused is not
    // unregistered.
    if (!m_factory.IsNull() && !m_deviceSource.IsNull())
        m_deviceSource->UnregisterTesselProtocolFactory(m_factory);
    m_factory.Release();
    m_deviceSource.Release();
    return YOSModuleImpl::Shutdown();
}
