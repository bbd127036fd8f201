// The module "Scheduler" of the plug-in sys_taskrunner: the scheduler and
// its factory as services, the thread running while the services run. It
// takes part in the set-up run, so the bus host loads it.
#pragma once

#include "YDKModule.h"

class YCETaskManagerImpl;

class YCESchedulerModule final : public YOSModuleImpl
{
public:
    explicit YCESchedulerModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    YCETaskManagerImpl* GetScheduler() const { return m_pScheduler; }

protected:
    YOSBOOL CreateServices() override;

private:
    // Registered with the root, which keeps it until Shutdown.
    YCETaskManagerImpl* m_pScheduler = nullptr;
};
