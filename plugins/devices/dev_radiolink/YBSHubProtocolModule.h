// The module "Hardware Hub Protocol 1.0": hands the hub protocol factory to
// the byte-stream device source, which uses it for every hub connection.
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"

class YBSDeviceSource;
class YBSHubProtocolFactory;

class YBSHubProtocolModule final : public YOSModuleImpl
{
public:
    explicit YBSHubProtocolModule(YOSRoot* root);

    YOSBOOL Shutdown() override;

protected:
    // Registers the factory with the device source; false without one.
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YBSDeviceSource> m_deviceSource;
    YDKPtr<YBSHubProtocolFactory> m_factory;
};
