#pragma once

#include "YOSMessage.h"
#include "YOSCoreGlobals.h"

class YOSMessageFactoryImpl final : public YOSMessageFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
};
