// The module "Vote Device System": the vote device manager and factory as
// services of the root; the manager's message object lives from service
// start to service stop.
#pragma once

#include "YDKModule.h"

class YVDPollModule final : public YOSModuleImpl
{
public:
    explicit YVDPollModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

private:
    const bool m_bHost;
};
