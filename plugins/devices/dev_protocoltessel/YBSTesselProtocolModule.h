// The module "Hardware Tessel Protocol 1.0": hands the wireless tablet's
// protocol factory to the byte-stream device source.
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"

class YBSDeviceSource;
class YBSTesselProtocolFactory;

class YBSTesselProtocolModule final : public YOSModuleImpl
{
public:
    explicit YBSTesselProtocolModule(YOSRoot* root);

    YOSBOOL Shutdown() override;

protected:
    // False without a device source, or when it refuses the factory.
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YBSDeviceSource> m_deviceSource;
    YDKPtr<YBSTesselProtocolFactory> m_factory;
};
