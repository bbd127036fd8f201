// The window-system plug-in's module ("Window System"): registers the one
// service object under the factory, window-system and manager ids. It asks
// for the graphics facility, so the loader keeps the graphics plug-in beside
// it, and needs the resource property manager.
#pragma once

#include "YDKModule.h"

class YWSWindowSystemImpl;
class YWSWindowTableFactory;

class YWSModuleImpl final : public YOSModuleImpl
{
public:
    explicit YWSModuleImpl(YOSRoot* root);

    // Destroys the windows left, then unregisters the services.
    YOSBOOL Shutdown() override;
    YOSBOOL OnServiceStart() override { return 1; }
    YOSBOOL OnServiceStop() override { return 1; }

protected:
    YOSBOOL CreateServices() override;

private:
    ~YWSModuleImpl() override;
    void _ReleaseSystem();

    YWSWindowSystemImpl* m_pSystem = nullptr;
    YWSWindowTableFactory* m_pTables = nullptr;
};
