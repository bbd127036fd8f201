// The module "Service Advertiser": registers the service factory and the
// advertiser, which sends to and listens on port 46145.
#pragma once

#include "YDKModule.h"

class YNSServiceAdvertiserImpl;

class YNSServiceAdvertiserModule final : public YOSModuleImpl
{
public:
    explicit YNSServiceAdvertiserModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    // Stops the advertiser; a later first use starts it again.
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

private:
    // Registered with the root, which keeps it alive until Shutdown.
    YNSServiceAdvertiserImpl* m_pAdvertiser = nullptr;
};
