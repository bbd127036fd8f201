#pragma once

#include "YOSGeometry.h"
#include "YOSCoreGlobals.h"

class YOSGeometryFactoryImpl final : public YOSGeometryFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
};
