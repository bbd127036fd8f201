#include "YNSServiceAdvertiserModule.h"

#include "YNSServiceAdvertiserImpl.h"

YNSServiceAdvertiserModule::YNSServiceAdvertiserModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Service Advertiser",
                           L"This module advertises meetings and other services across the network.", nullptr, 0, 0,
                           {IID_YNSNetworkServices}, {}, {IID_YNSServiceFactory, IID_YNSServiceAdvertiser}})
{
}

YOSBOOL YNSServiceAdvertiserModule::CreateServices()
{
    // A machine without datagram sockets has nothing to advertise with.
    YDKPtr<YOSSocket> probe;
    if (g_oSocketFactory.IsNull() || !g_oSocketFactory->CreateDatagramSocket(&probe) || probe.IsNull())
        return 0;
    probe.Release();
    YDKPtr<YNSNetworkServices> networkServices;
    if (!g_oRoot->GetInterface(&networkServices) || networkServices.IsNull())
        return 0;
    YNSServiceAdvertiserImpl* advertiser = new YNSServiceAdvertiserImpl(networkServices);
    if (!RegisterService(IID_YNSServiceFactory, new YNSServiceFactoryImpl(advertiser->Ids())))
    {
        advertiser->Release();
        return 0;
    }
    m_pAdvertiser = advertiser;
    if (!RegisterService(IID_YNSServiceAdvertiser, advertiser))
    {
        m_pAdvertiser = nullptr;
        return 0;
    }
    return 1;
}

YOSBOOL YNSServiceAdvertiserModule::Shutdown()
{
    // Nothing of this library may go on running once it is unloaded.
    if (m_pAdvertiser != nullptr)
        m_pAdvertiser->Stop();
    m_pAdvertiser = nullptr;
    return YOSModuleImpl::Shutdown();
}

YOSBOOL YNSServiceAdvertiserModule::OnServiceStop()
{
    if (m_pAdvertiser != nullptr)
        m_pAdvertiser->Stop();
    return YOSModuleImpl::OnServiceStop();
}
