// What the facility-probe test plug-in found bound in its own kit globals
// when it initialised with the window-system facility.
#pragma once

#include "YOSInterface.h"

YOS_DEFINE_IID(YWSFacilityProbe, 0x826FBF36, 0x11CC, 0x4B34, 0xBB, 0x65, 0xFA, 0x77, 0x15, 0x8F, 0x95, 0xDB);

class YWSFacilityProbe : public YOSInterface
{
public:
    // The plug-in's g_oWindowFactory, g_oWindowManager, g_oWindowSystem and
    // g_oWindowTable as they were at its initialisation (not retained).
    virtual YOSInterface* Bound(int which) = 0;
};
