// The module "Network Services": registers the network services object.
#pragma once

#include "YDKModule.h"

class YNSNetworkServicesModule final : public YOSModuleImpl
{
public:
    explicit YNSNetworkServicesModule(YOSRoot* root);

protected:
    YOSBOOL CreateServices() override;
};
