#pragma once

#include "YOSJSON.h"
#include "YOSCoreGlobals.h"

class YOSJSONFactoryImpl final : public YOSJSONFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
};
