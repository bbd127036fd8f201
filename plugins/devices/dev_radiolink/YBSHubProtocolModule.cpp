#include "YBSHubProtocolModule.h"

#include "YBSHubProtocolImpl.h"

YBSHubProtocolModule::YBSHubProtocolModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Hardware Hub Protocol 1.0", L"This module contains the hub hardware protocol version 1.0.",
                           nullptr, 0, 0, {IID_YBSDeviceSource}, {}, {IID_YBSHubProtocolFactory}})
{
}

YOSBOOL YBSHubProtocolModule::CreateServices()
{
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&m_deviceSource) || m_deviceSource.IsNull())
        return 0;
    m_factory.Attach(new YBSHubProtocolFactoryImpl());
    if (!m_deviceSource->RegisterHubProtocolFactory(m_factory))
    {
        m_factory.Release();
        return 0;
    }
    return 1;
}

YOSBOOL YBSHubProtocolModule::Shutdown()
{
    if (!m_factory.IsNull() && !m_deviceSource.IsNull())
        m_deviceSource->UnregisterHubProtocolFactory(m_factory);
    m_factory.Release();
    m_deviceSource.Release();
    return YOSModuleImpl::Shutdown();
}
