// The module "Component Manager" of the plug-in aps_addonmanager: the
// component manager service, the event types of the subsystem and the
// message object that brings check requests to the bus host.
#pragma once

#include "YDKModule.h"

class YCMComponentManagerImpl;
class YCMMessageManager;

class YCMModule final : public YOSModuleImpl
{
public:
    explicit YCMModule(YOSRoot* root);

    // Refuses a second module of the same name in the process.
    YOSBOOL Initialize() override;
    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

private:
    // Registered with the root, which keeps it until Shutdown.
    YCMComponentManagerImpl* m_pManager = nullptr;
    YDKPtr<YCMMessageManager> m_messages;
    uint32_t m_nEventType = 0;
};
