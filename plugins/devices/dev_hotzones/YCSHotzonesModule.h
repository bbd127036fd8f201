// The module "Control Panel": the control-panel manager and its factory
// face as services of the root, the packages loaded at start, and while the
// services run the location wizard's host.
#pragma once

#include "YDKModule.h"

class YCSHotzonesModule final : public YOSModuleImpl
{
public:
    explicit YCSHotzonesModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

private:
    void _StopWizard();

    bool m_bMessages = false;
};
