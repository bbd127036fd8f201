#pragma once

#include "YOSXML.h"
#include "YOSCoreGlobals.h"

class YOSXMLFactoryImpl final : public YOSXMLFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
};
