// The module "Diviveve Application Service" of the plug-in aps_notesettings:
// the notebook's page of the settings window while the services run, and
// the suite's version in the machine-wide registry. It takes part in the
// set-up run, so the bus host (the system program) loads it.
#pragma once

#include <memory>

#include "YDKModule.h"

class YOMDeviceManager;
class YOMSettingsManager;
class YSANotebookSettingsDlg;

// The page while the services run, or null.
extern YSANotebookSettingsDlg* g_pNotebookSettingsDlg;

// Writes the version of the installed component "app_yorelsuite" as the
// value "Version" of /Applications/Diviveve in global.reg (16 bytes: four
// 32-bit numbers). Nothing without the component manager, without that
// component, or for a version whose first number is 0.
void YSAWriteNotebookVersion();

class YSANotebookSettingsModule final : public YOSModuleImpl
{
public:
    explicit YSANotebookSettingsModule(YOSRoot* root);
    ~YSANotebookSettingsModule() override;

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

private:
    YDKPtr<YOMSettingsManager> m_settings;
    YDKPtr<YOMDeviceManager> m_devices;
    uint32_t m_nSettingsType = 0;
    uint32_t m_nDeviceManagerType = 0;
    uint32_t m_nCaptureType = 0;
    bool m_bMessages = false;
};
