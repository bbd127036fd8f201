// The module "Hub Device System": the hub manager and the hub factory as
// services of the root.
#pragma once

#include "YDKModule.h"

class YHDRelayModule final : public YOSModuleImpl
{
public:
    explicit YHDRelayModule(YOSRoot* root);

    // Every hub still listed gets its removal first.
    YOSBOOL Shutdown() override;

protected:
    YOSBOOL CreateServices() override;
};
