// The module "Vote View Model": the vote view factory as a service of the
// root in every process that votes; from service start to service stop the
// shared vote settings, and in the process that hosts the message bus also
// a manager of its own and the anonymous class.
#pragma once

#include "YDKModule.h"

class YVMVoteViewModule final : public YOSModuleImpl
{
public:
    explicit YVMVoteViewModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

private:
    bool m_bMessages = false;
};
