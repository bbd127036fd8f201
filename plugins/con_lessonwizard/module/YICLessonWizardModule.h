// The module "Activity Wizard": registers the wizard factory with the root
// and binds the content repository manager and the wizard's drag format
// for the runs. The object view wants the factory, so the core loads this
// plug-in with it.
#pragma once

#include "YDKModule.h"

class YICLessonWizardModule final : public YOSModuleImpl
{
public:
    explicit YICLessonWizardModule(YOSRoot* root);

    YOSBOOL Shutdown() override;

protected:
    YOSBOOL CreateServices() override;

private:
    bool m_bOwnsGlobals = false;
};
