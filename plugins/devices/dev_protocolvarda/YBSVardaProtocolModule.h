// The module "Hardware Varda Protocol 1.0": hands the wireless pen's
// protocol factory to the byte-stream device source, which offers it the
// hub connections of pens.
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"

class YBSDeviceSource;
class YBSProtocolFactory;
class YOMSettingsManager;

class YBSVardaProtocolModule final : public YOSModuleImpl
{
public:
    explicit YBSVardaProtocolModule(YOSRoot* root);

    YOSBOOL Shutdown() override;

protected:
    // Registers the pen event type and the factory; false without a device
    // source.
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YBSDeviceSource> m_deviceSource;
    YDKPtr<YOMSettingsManager> m_settings;
    YDKPtr<YBSProtocolFactory> m_factory;
};
