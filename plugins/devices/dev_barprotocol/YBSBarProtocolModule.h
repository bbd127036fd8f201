// The module "Hardware Protocol Version 3.0": hands the capture-bar protocol
// factory to the byte-stream device source, which offers it every free USB
// and HID connection; with the window system, the bar's dialogs hear their
// events through the kit's event managers while the services run.
#pragma once

#include "YDKModule.h"
#include "YDKPtr.h"

class YBSDeviceSource;
class YBSProtocolFactory;

class YBSBarProtocolModule final : public YOSModuleImpl
{
public:
    explicit YBSBarProtocolModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    // Registers the event types and the factory; false without a device source.
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YBSDeviceSource> m_deviceSource;
    YDKPtr<YBSProtocolFactory> m_factory;
    bool m_bMessages = false;
};
