// The module "Component Manager" of the plug-in aps_addonmanager: the
// component manager service, the event types of the subsystem, the message
// object that brings check requests to the bus host and, there, the
// software update page of the settings window. It takes part in the set-up
// run, so the bus host (the system program) loads it.
#pragma once

#include <memory>

#include "YDKModule.h"

class YCMComponentManagerImpl;
class YCMMessageManager;
class YCMUpdateWindow;
class YWSWindow;
class YCMSystemWindowListener;

class YCMModule final : public YOSModuleImpl
{
public:
    explicit YCMModule(YOSRoot* root);
    ~YCMModule() override;

    // Refuses a second module of the same name in the process.
    YOSBOOL Initialize() override;
    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    // The page made at service start, or null.
    YCMUpdateWindow* GetUpdatePage() const { return m_pUpdatePage.get(); }
    // The first of STR_YCM_UPDATE_SITE_1 to _3 the string table names.
    static bool HasUpdateSite();

protected:
    YOSBOOL CreateServices() override;

private:
    // Registered with the root, which keeps it until Shutdown.
    YCMComponentManagerImpl* m_pManager = nullptr;
    YDKPtr<YCMMessageManager> m_messages;
    uint32_t m_nEventType = 0;
    // Made at service start in the bus host when an update site is named.
    std::unique_ptr<YCMUpdateWindow> m_pUpdatePage;
    bool m_bMessagesInitialized = false;
    bool m_bSplashList = false;
    // The bus host's system window, whose command 5 opens the about dialog.
    YDKPtr<YWSWindow> m_systemWindow;
    std::unique_ptr<YCMSystemWindowListener> m_pSystemListener;
    void _StopSystemWindow();
};
