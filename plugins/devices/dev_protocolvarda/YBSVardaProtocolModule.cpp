/*
 * Ties the pen protocol's factory to the module's life: CreateServices finds the device source and
 * registers the factory there, and Shutdown withdraws it before letting go of both.
 */
#include "YBSVardaProtocolModule.h"

#include "YBSVardaProtocolImpl.h"
#include "YOMObjectView.h"

YBSVardaProtocolModule::YBSVardaProtocolModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Hardware Varda Protocol 1.0", L"This module contains the varda hardware protocol version 1.0.",
                           nullptr, 0, YDK_FACILITY_DEVICE_SYSTEM,
                           {IID_YBSDeviceSource}, {IID_YOMSettingsManager}, {IID_YBSProtocolFactory}})
{
}

YOSBOOL YBSVardaProtocolModule::CreateServices()
{
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&m_deviceSource) || m_deviceSource.IsNull())
        return 0;
    // Without the object view in the process the option is off.
    g_oRoot->GetInterface(&m_settings);
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_VARDA);
    YBSVardaButtonOption option;
    if (!m_settings.IsNull())
    {
        // The lambda holds its own reference to the settings and asks them anew on every call, so
        // a changed option takes effect without a new factory.
        YDKPtr<YOMSettingsManager> settings = m_settings;
        option = [settings] { return settings->GetOption10() != 0; };
    }
    m_factory.Attach(new YBSVardaProtocolFactoryImpl(option));
    if (!m_deviceSource->RegisterProtocolFactory(m_factory))
    {
        // A factory that was not registered is dropped, so Shutdown has nothing to unregister.
        m_factory.Release();
        return 0;
    }
    return 1;
}

YOSBOOL YBSVardaProtocolModule::Shutdown()
{
    if (!m_factory.IsNull() && !m_deviceSource.IsNull())
        m_deviceSource->UnregisterProtocolFactory(m_factory);
    m_factory.Release();
    m_settings.Release();
    m_deviceSource.Release();
    return YOSModuleImpl::Shutdown();
}
