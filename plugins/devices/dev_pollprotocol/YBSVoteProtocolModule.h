// The module "Hardware Vote Protocol 1.0": hands the vote receiver's
// protocol factory to the byte-stream device source, which offers it the
// hub connections of vote receivers.
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"

class YBSDeviceSource;
class YBSVoteProtocolFactory;

class YBSVoteProtocolModule final : public YOSModuleImpl
{
public:
    explicit YBSVoteProtocolModule(YOSRoot* root);

    YOSBOOL Shutdown() override;

protected:
    // Registers the factory; false without a device source or when it
    // refuses.
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YBSDeviceSource> m_deviceSource;
    YDKPtr<YBSVoteProtocolFactory> m_factory;
};
