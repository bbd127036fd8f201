// The module "Interactive System": makes the one interactive manager of the
// process when it initialises (the host in the process that hosts the bus,
// else a client), and connects it while the core's services run.
#pragma once

#include "YDKModule.h"

class YISManagerClient;
class YISManagerHost;

class YOSModuleInteractiveImpl final : public YOSModuleImpl
{
public:
    explicit YOSModuleInteractiveImpl(YOSRoot* root);

    YOSBOOL MergeInterfaces(YOSList* ids, int32_t flag) override;
    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    // The manager made, for tests: one of the two is set after Initialize.
    YISManagerHost* GetHost() const { return m_pHost; }
    YISManagerClient* GetClient() const { return m_pClient; }

protected:
    YOSBOOL CreateServices() override;

private:
    void _ReleaseManager();
    void _OpenSettingsPage();
    void _CloseSettingsPage();

    YISManagerHost* m_pHost = nullptr;
    YISManagerClient* m_pClient = nullptr;
    class YISSettingsDlg* m_pPage = nullptr;
    bool m_bMessages = false;
};
