#pragma once

#include "YOSEncryption.h"
#include "YOSCoreGlobals.h"

class YOSEncryptionFactoryImpl final : public YOSEncryptionFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
};
