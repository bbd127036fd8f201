// The module "Tablet Module" of the plug-in aps_pentablet: the tablet
// manager and its hot-key listener while the core's services run. It takes
// part in the set-up run, so the bus host, where the device system runs,
// loads it; it registers no service.
#pragma once

#include "YDKModule.h"

class YSATabletManagerImpl;
class YSATabletEventListener;

class YSATabletModule final : public YOSModuleImpl
{
public:
    explicit YSATabletModule(YOSRoot* root);

    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;
    YOSBOOL Shutdown() override;

protected:
    YOSBOOL CreateServices() override;

private:
    uint32_t m_nTabletType = 0;
    YSATabletManagerImpl* m_pManager = nullptr;
    YSATabletEventListener* m_pListener = nullptr;
};
