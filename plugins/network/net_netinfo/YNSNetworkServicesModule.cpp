#include "YNSNetworkServicesModule.h"

#include "YNSNetworkServicesImpl.h"

YNSNetworkServicesModule::YNSNetworkServicesModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Network Services",
                           L"This module provides basic network services like name resolution and host IP addresses.",
                           nullptr, 0, 0, {}, {}, {IID_YNSNetworkServices}})
{
}

YOSBOOL YNSNetworkServicesModule::CreateServices()
{
    return RegisterService(IID_YNSNetworkServices, new YNSNetworkServicesImpl());
}
