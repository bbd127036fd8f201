// The plug-in gui_manual ("Help"): the help manager, and in the bus host the
// unpacking of the installed help archive. It takes part in the set-up so
// that the bus host, which loads only set-up and window-system modules,
// loads it.
#pragma once

#include "YDKModule.h"

class YHSHelpModule final : public YOSModuleImpl
{
public:
    explicit YHSHelpModule(YOSRoot* root);

protected:
    YOSBOOL CreateServices() override;
};
