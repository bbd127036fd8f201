#pragma once

#include "YOSDatabase.h"
#include "YOSCoreGlobals.h"

class YOSDatabaseManagerImpl final : public YOSDatabaseManager, public YOSDatabaseFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
};
