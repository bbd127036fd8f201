// The module "Control Panel": the control-panel manager and its factory
// face as services of the root, and the packages loaded at start.
#pragma once

#include "YDKModule.h"

class YCSHotzonesModule final : public YOSModuleImpl
{
public:
    explicit YCSHotzonesModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;

protected:
    YOSBOOL CreateServices() override;
};
