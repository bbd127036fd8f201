// The module "Tablet Device System": the tablet device factory and manager
// as services of the root, and in the process that hosts the bus, while the
// services run, the hand-off window and the tablet settings page.
#pragma once

#include <memory>

#include "YDKModule.h"

class YTDDevicesWindow;
class YTDDeviceSettingsDlg;

class YTDPadModule final : public YOSModuleImpl
{
public:
    explicit YTDPadModule(YOSRoot* root);
    ~YTDPadModule() override;

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    // The windows while the services run (null otherwise or without a display).
    YTDDevicesWindow* GetDevicesWindow() const { return m_pDevices.get(); }
    YTDDeviceSettingsDlg* GetSettingsPage() const { return m_pSettings.get(); }

protected:
    YOSBOOL CreateServices() override;

private:
    // On the GTK thread.
    static YOSBOOL _OpenWindows(void* module);
    static YOSBOOL _CloseWindows(void* module);
    void _Close();

    const bool m_bOwner;
    bool m_bMessages = false;
    std::unique_ptr<YTDDevicesWindow> m_pDevices;
    std::unique_ptr<YTDDeviceSettingsDlg> m_pSettings;
};
