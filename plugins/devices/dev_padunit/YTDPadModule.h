// The module "Tablet Device System": the tablet device factory and manager
// as services of the root.
#pragma once

#include "YDKModule.h"

class YTDPadModule final : public YOSModuleImpl
{
public:
    explicit YTDPadModule(YOSRoot* root);

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;

protected:
    YOSBOOL CreateServices() override;

private:
    const bool m_bOwner;
};
