// The module "Hub Device System": the hub manager and the hub factory as
// services of the root, and, in the process that hosts the settings window,
// the "Classroom Devices" page while the services run.
#pragma once

#include <memory>

#include "YDKModule.h"
#include "YDKPtr.h"

class YHDHubSettingsWindow;
class YWSWindow;

class YHDRelayModule final : public YOSModuleImpl
{
public:
    explicit YHDRelayModule(YOSRoot* root);

    // Every hub still listed gets its removal first.
    YOSBOOL Shutdown() override;
    // The page is made and deleted on the GTK thread, whichever thread
    // starts and stops the services.
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    YHDHubSettingsWindow* GetSettingsPage() const { return m_page.get(); }

protected:
    YOSBOOL CreateServices() override;

private:
    static YOSBOOL _MakePage(void* module);
    static YOSBOOL _DeletePage(void* module);

    std::unique_ptr<YHDHubSettingsWindow> m_page;
    YDKPtr<YWSWindow> m_systemWindow;
    bool m_bMessages = false;
};
