// The module "Interactive Projector Service": the process's device monitor
// and device manager, made at initialisation; while the core's services run
// the manager is registered for the projector products and the monitor
// follows the bus.
#pragma once

#include "YDKModule.h"
#include "YIPGlobals.h"

class YIPModule : public YOSModuleImpl
{
public:
    explicit YIPModule(YOSRoot* root);

    YOSBOOL Initialize() override;
    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

private:
    void _Release();
};
