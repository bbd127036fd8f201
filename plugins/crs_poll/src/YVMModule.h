// The module "Vote Model": opens the gradebook, registers the vote manager
// and gives it its message object while the core's services run. Takes part
// in the set-up run, so the process that hosts the bus owns the shared state.
#pragma once

#include "YDKModule.h"

class YVMModule final : public YOSModuleImpl
{
public:
    explicit YVMModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;
};
