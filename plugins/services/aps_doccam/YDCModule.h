// The module "View Application Service" of the plug-in aps_doccam: the
// camera manager as its one service, its thread running while the
// services run. It takes part in the set-up run, so the bus host (the
// system program, which holds the cameras) loads it; the viewer asks for
// the manager.
#pragma once

#include "YDKModule.h"

class YDCDocumentCameraManagerImpl;

class YDCModule final : public YOSModuleImpl
{
public:
    explicit YDCModule(YOSRoot* root);

    YOSBOOL Initialize() override;
    YOSBOOL OnServiceStart() override;
    YOSBOOL OnServiceStop() override;

    YDCDocumentCameraManagerImpl* GetManager() const { return m_pManager; }

protected:
    YOSBOOL CreateServices() override;

private:
    // Registered with the root, which keeps it until Shutdown.
    YDCDocumentCameraManagerImpl* m_pManager = nullptr;
};
