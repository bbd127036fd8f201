// The module "Network Device Module" of the plug-in dev_netclassroom: it
// needs the device stack, the network services and the vote model, provides
// the classroom service (YNDNetworkDeviceManager) while the services run and
// routes the protocol log into the core log.
#pragma once

#include <memory>

#include "YDKModule.h"

class YNDNetworkSettingsDlg;
class YWSWindow;

class YOSNetworkDeviceModuleImpl final : public YOSModuleImpl
{
public:
    explicit YOSNetworkDeviceModuleImpl(YOSRoot* root);
    ~YOSNetworkDeviceModuleImpl() override;

    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

protected:
    YOSBOOL CreateServices() override;

    // The page made at service start, or null.
    YNDNetworkSettingsDlg* GetSettingsPage() const { return m_pSettingsPage.get(); }

private:
    bool m_bMessages = false;
    std::unique_ptr<YNDNetworkSettingsDlg> m_pSettingsPage;
    // The bus host's system window, which holds the settings pages.
    YDKPtr<YWSWindow> m_systemWindow;
};

// The ids the module asks the loader for, in order (after the kit's
// facilities).
std::vector<YOSIID> YNDRequiredInterfaces();
