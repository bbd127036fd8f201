// The module "Network Device Module" of the plug-in dev_netclassroom: it
// needs the device stack, the network services and the vote model, provides
// the classroom service (YNDNetworkDeviceManager) while the services run and
// routes the protocol log into the core log.
#pragma once

#include "YDKModule.h"

class YOSNetworkDeviceModuleImpl final : public YOSModuleImpl
{
public:
    explicit YOSNetworkDeviceModuleImpl(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

private:
    bool m_bMessages = false;
};

// The ids the module asks the loader for, in order (after the kit's
// facilities).
std::vector<YOSIID> YNDRequiredInterfaces();
