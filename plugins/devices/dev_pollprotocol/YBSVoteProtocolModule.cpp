/*
 * Keeps one factory registered with the device source from CreateServices to Shutdown, holding
 * both pointers for that time so that the same factory can be withdrawn.
 */
#include "YBSVoteProtocolModule.h"

#include "YBSVoteProtocolImpl.h"

YBSVoteProtocolModule::YBSVoteProtocolModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Hardware Vote Protocol 1.0", L"This module contains the vote hardware protocol version 1.0.",
                           nullptr, 0, YDK_FACILITY_DEVICE_SYSTEM,
                           {IID_YBSDeviceSource}, {}, {IID_YBSVoteProtocolFactory}})
{
}

YOSBOOL YBSVoteProtocolModule::CreateServices()
{
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&m_deviceSource) || m_deviceSource.IsNull())
        return 0;
    m_factory.Attach(new YBSVoteProtocolFactoryImpl());
    if (!m_deviceSource->RegisterVoteProtocolFactory(m_factory))
    {
        // With both pointers dropped, a later Shutdown has nothing to unregister.
        m_factory.Release();
        m_deviceSource.Release();
        return 0;
    }
    return 1;
}

YOSBOOL YBSVoteProtocolModule::Shutdown()
{
    // Needs both pointers, so it comes before their release.
    if (!m_factory.IsNull() && !m_deviceSource.IsNull())
        m_deviceSource->UnregisterVoteProtocolFactory(m_factory);
    m_factory.Release();
    m_deviceSource.Release();
    return YOSModuleImpl::Shutdown();
}
