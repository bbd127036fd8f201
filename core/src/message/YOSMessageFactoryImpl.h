#pragma once

#include "YOSMessage.h"
#include "YOSCoreGlobals.h"

// Makes both sides of message objects; holds nothing but its count.
class YOSMessageFactoryImpl final : public YOSMessageFactory
{
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateMessageObject(const wchar_t* name, int32_t kind, YOSMessageObjectCallback* callback,
                                const int32_t* dataKinds, uint32_t kindCount, YOSMessageObject** out) override;
};
