#pragma once

#include "YOSSocket.h"
#include "YOSCoreGlobals.h"

class YOSSocketFactoryImpl final : public YOSSocketFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
};
